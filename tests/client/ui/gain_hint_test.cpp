/*
 * Checks the floating reward hints from start to return. A hint takes a text, and for money also
 * an effect, from a pool, animates it and puts it back about two seconds later. The tests step the
 * virtual clock past that point and read the idle counts of the pools. They also cover the surplus
 * beyond a pool's size, rewards that show nothing and a layer destroyed while a return is pending.
 */
#include "client/ui/gain_hint.h"

#include "client_ui_fixture.h"
#include "engine/core/object_ops.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "engine/ui/text.h"

namespace {

class GainHintTest : public clientuitest::ClientUIFixture {
 protected:
  void SetUp() override {
    ClientUIFixture::SetUp();
    // A fixed seed makes the random part of the hints' movement the same in every run.
    engine::Random::Seed(7);
    layer = engine::GameObject::Create("Hints", root);
    layer->AddComponent<engine::RectTransform>()->SetSizeDelta({1080, 1920});
    hints = layer->AddComponent<GainHint>();
    Step();
  }
  // Counts only texts visible in the hierarchy; templates and pooled copies are inactive and add
  // 0.
  size_t ActiveTexts() const {
    size_t n = 0;
    for (auto* t : layer->GetComponentsInChildren<engine::Text>()) n += t->gameObject()->activeInHierarchy();
    return n;
  }
  engine::GameObject* layer = nullptr;
  GainHint* hints = nullptr;
};

TEST_F(GainHintTest, MoneyHintFloatsItsAmountAndComesBackAfterTwoSeconds) {
  hints->Hint(RewardConfig(RewardType::Money, 0.3f), glm::vec3(0));
  ASSERT_EQ(ActiveTexts(), 1u);
  engine::Text* text = nullptr;
  // Relies on the search leaving out inactive texts, so that the one hint counted above is what
  // remains in the variable.
  for (auto* t : layer->GetComponentsInChildren<engine::Text>()) text = t;
  // The nearest float to 0.3 is not exactly 0.3, so this also checks that the amount is shown
  // rounded.
  EXPECT_EQ(text->text(), "+0.3");
  EXPECT_EQ(text->transform()->localScale(), glm::vec3(0.1f, 0.1f, 1));
  const float y0 = text->transform()->localPosition().y;
  engine::Time::SetTimeScale(0);  // runs under a paused game
  StepFor(1.1);
  EXPECT_NEAR(text->transform()->localScale().x, 1, 1e-4f);
  EXPECT_GE(text->transform()->localPosition().y, 80 - 0.01f);  // rose to L.y + h, h >= 80
  EXPECT_LE(text->transform()->localPosition().y - y0, 120 + 120);
  // 1.1 + 1.0 = 2.1 s in all, just past the return.
  StepFor(1.0);
  EXPECT_EQ(ActiveTexts(), 0u);
  EXPECT_EQ(hints->moneyHintPool()->IdleCount(), 1u);
  EXPECT_EQ(hints->moneyEffectPool()->IdleCount(), 1u);
}

TEST_F(GainHintTest, PoolsOfEightKeepEightAndDestroyTheRest) {
  // All eleven are out at once, so none can be reused and eleven texts exist. On return eight fit
  // the pool and three are destroyed.
  for (int i = 0; i < 11; ++i) hints->MoneyHint(RewardConfig(RewardType::Money, 1), glm::vec3(0));
  EXPECT_EQ(ActiveTexts(), 11u);
  StepFor(2.1);
  EXPECT_EQ(hints->moneyHintPool()->IdleCount(), 8u);
  Step();  // destruction happens at the end of the frame
  // The flag includes inactive objects, without which the pooled copies and templates would not be
  // counted.
  size_t texts = layer->GetComponentsInChildren<engine::Text>(true).size();
  EXPECT_EQ(texts, 8u + 2u);  // pooled copies plus the two templates
  // The next burst reuses them: no new objects.
  for (int i = 0; i < 8; ++i) hints->MoneyHint(RewardConfig(RewardType::Money, 1), glm::vec3(0));
  EXPECT_EQ(layer->GetComponentsInChildren<engine::Text>(true).size(), texts);
}

TEST_F(GainHintTest, OnlyMoneyAndChipsShowHints) {
  hints->Hint(RewardConfig(1003, 1), glm::vec3(0));  // a collection item
  hints->Hint(RewardConfig(RewardType::None, 1), glm::vec3(0));
  EXPECT_EQ(ActiveTexts(), 0u);
  hints->Hint(RewardConfig(RewardType::Chips, 20), glm::vec3(0));
  EXPECT_EQ(ActiveTexts(), 1u);
  StepFor(2.1);
  EXPECT_EQ(hints->chipsHintPool()->IdleCount(), 1u);
  // Each kind returns to its own pool; a chips text among the money hints would show up here.
  EXPECT_EQ(hints->moneyHintPool()->IdleCount(), 0u);
}

TEST_F(GainHintTest, NeutralBurstRestartsItsParticles) {
  hints->OtherHint(glm::vec3(1, 2, 3));
  StepFor(0.1);
  std::vector<engine::ParticleSystem*> bursts;
  // Searches all objects rather than the layer's children. The "(Clone)" in the name keeps the
  // template itself out.
  for (auto* go : engine::GameObject::AllObjects()) {
    if (go->name().find("RegularEffectModel(Clone)") == 0 && go->activeInHierarchy()) {
      bursts.push_back(go->GetComponent<engine::ParticleSystem>());
      EXPECT_EQ(go->transform()->position(), glm::vec3(1, 2, 3));
      EXPECT_EQ(go->transform()->localScale(), glm::vec3(0.1f));
    }
  }
  ASSERT_EQ(bursts.size(), 1u);
  // A copy that was placed but never started would have no particles after 0.1 s.
  EXPECT_GT(bursts[0]->particleCount(), 0);
  StepFor(2.0);
  EXPECT_EQ(hints->regularEffectPool()->IdleCount(), 1u);
}

TEST_F(GainHintTest, HintsOfADestroyedLayerAreNotReturned) {
  hints->MoneyHint(RewardConfig(RewardType::Money, 1), glm::vec3(0));
  engine::Destroy(layer);
  // Destroy takes effect at the end of the frame, so this step removes the layer while the hint's
  // return is still pending.
  Step();
  StepFor(2.1);  // the delayed return finds its layer gone and does nothing
  EXPECT_EQ(engine::GameObject::Find("Hints"), nullptr);
}

}  // namespace
