// The sign-in box: a fresh copy drops in, opens, shows its reward and removes itself.
#include <gtest/gtest.h>

#include "client/rewards/sign_in_box_panel.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/client/ads/ads_fixture.h"
#include "tests/client/rewards/layout_panel.h"

namespace {

class SignInBoxTest : public adstest::AdsFixture {};

TEST_F(SignInBoxTest, DropsOpensShowsTheRewardAndRemovesItself) {
  struct Case {
    RewardConfig reward;
    const char* text;
  } cases[] = {{RewardConfig(RewardType::Money, 0.5f), "0.5"}, {RewardConfig(RewardType::Chips, 12345), "12,345"}};
  ui->SetPanel("signInBox", rewardtest::FromLayout<SignInBoxPanel>("SignInBoxPanel", canvas));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto* box = dynamic_cast<SignInBoxPanel*>(ui->ShowSignInBox("box_closed", "box_open", c.reward));
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box, ui->GetPanel("signInBox"));  // a copy, the template stays
    engine::Ref<SignInBoxPanel> ref(box);
    EXPECT_TRUE(ui->IsTop(box));
    EXPECT_FLOAT_EQ(box->box->transform()->localPosition().y, 1080);
    StepFor(0.4);
    EXPECT_NEAR(box->box->transform()->localPosition().y, -180, 5);
    StepFor(1.0);  // the bounces are over and the box is open
    EXPECT_FLOAT_EQ(box->box->color().a, 0);
    EXPECT_FALSE(box->tip->activeSelf());
    StepFor(0.7);
    ASSERT_TRUE(box->tip->activeSelf());
    EXPECT_EQ(box->tip->transform()->Find("Text")->gameObject()->GetComponent<engine::Text>()->text(), c.text);
    StepFor(2.2);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(ui->mPages.empty());
  }
}

}  // namespace
