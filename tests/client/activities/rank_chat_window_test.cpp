// The ranking's main page and the chat screen in the window: what a part draws lands inside the
// rectangle the layout gives it — the pinned row's place, and the chat box's picture of its text.
//
// The window comes from SDL's offscreen driver when there is no display; the tests skip only
// when no GL ES 3 context can be had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "client/activities/chat_panel.h"
#include "client/activities/invite_rank_panel.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/client/game/server_scene_fixture.h"
#include "tests/support/test_window.h"

namespace {

using Pixel = glm::u8vec4;
constexpr int kWidth = 540;
constexpr int kHeight = 1170;

class RankChatWindowTest : public ServerSceneTest {
 protected:
  void SetUp() override {
    std::string whyNot;
    if (testwindow::Shared(kWidth, kHeight, &whyNot) == nullptr) GTEST_SKIP() << "no GL ES 3 context: " << whyNot;
    InviteRank::InviteRankPanel::ClearCache();
    ServerSceneTest::SetUp();
    engine::Screen::SetResolution(kWidth, kHeight);
    auto renderer = engine::GlRenderer::Create();
    ASSERT_NE(renderer, nullptr);
    gl_ = renderer.get();
    engine::RenderSystem::Current().SetRenderer(std::move(renderer));
  }
  void TearDown() override {
    InviteRank::InviteRankPanel::ClearCache();
    ServerSceneTest::TearDown();
  }

  engine::FramePixels Frame() {
    StepFor(0.1);
    engine::FramePixels f;
    EXPECT_TRUE(gl_->CaptureFrame(f));
    return f;
  }

  // Pixels that turning the part off changes, inside and outside its rectangle (grown by a few
  // pixels). Frames with the part, without it and with it again: only what comes and goes with
  // the part counts, not a HUD timer that ticked in between.
  std::pair<int, int> Changed(const engine::Rect& rect, const std::function<void(bool)>& show) {
    const engine::FramePixels with = Frame();
    show(false);
    const engine::FramePixels without = Frame();
    show(true);
    const engine::FramePixels again = Frame();
    auto differ = [](Pixel a, Pixel b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); };
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Pixel a = with.At(x, y);
        if (differ(a, without.At(x, y)) < 60 || differ(a, again.At(x, y)) >= 20) continue;
        const bool in = x >= rect.xMin() - 3 && x < rect.xMax() + 3 && y >= rect.yMin() - 3 && y < rect.yMax() + 3;
        (in ? inside : outside) += 1;
      }
    }
    return {inside, outside};
  }

  engine::GlRenderer* gl_ = nullptr;
};

TEST_F(RankChatWindowTest, ThePinnedRowsPlaceIsDrawnInsideItsRectangle) {
  ui->ShowInviteRank();
  ASSERT_TRUE(StepUntil([this] { return dynamic_cast<InviteRank::InviteRankPanel*>(ui->Top()) != nullptr; }, 10));
  auto* page = dynamic_cast<InviteRank::InviteRankPanel*>(ui->Top());
  ASSERT_TRUE(StepUntil([page] { return page->index == InviteRank::kPoint && page->request_num == 0; }, 10));
  StepFor(1);
  engine::Text* place = page->mine->rank.Get();
  ASSERT_EQ(place->text(), "500+");
  const engine::Rect rect = place->GetComponent<engine::RectTransform>()->worldRect();
  const auto [inside, outside] = Changed(rect, [place](bool on) { place->SetEnabled(on); });
  EXPECT_GT(inside, 100) << "the place's glyphs are drawn";
  EXPECT_EQ(outside, 0);
}

TEST_F(RankChatWindowTest, TheChatBoxShowsThePictureOfItsTextInsideTheBox) {
  auto* chat = dynamic_cast<ChatPanel*>(ui->GetPanel("chatPanel"));
  ASSERT_NE(chat, nullptr);
  ui->ShowPanel(chat, false, {}, SingleMode::SingleTop);
  StepFor(0.1);
  chat->field->SetText("你好，聊天群\n第二行");
  engine::Image* picture = chat->imageholder.Get();
  ASSERT_TRUE(picture->sprite());
  const engine::Rect box = chat->field->GetComponent<engine::RectTransform>()->worldRect();
  const engine::Rect drawn = picture->GetComponent<engine::RectTransform>()->worldRect();
  EXPECT_GE(drawn.yMin(), box.yMin());
  EXPECT_LE(drawn.yMax(), box.yMax());
  const auto [inside, outside] = Changed(box, [picture](bool on) { picture->SetEnabled(on); });
  EXPECT_GT(inside, 500) << "the text's picture is drawn";
  EXPECT_EQ(outside, 0);
}

}  // namespace
