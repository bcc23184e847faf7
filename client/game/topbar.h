// Topbar: the in-game HUD. It shows the level, the balance with a rising "+" tip for each
// gain, the score with its bar towards the next score red packet, the piggy-bank tickets and
// keys, the lives with the countdown to the next one and the cuts of this level. It hosts the
// bubble red packet, the score red packet, the auto-cut switch and its reminder, the small
// target and the entry buttons of the side activities; on the first HUD of an app run it pops
// the pending login panels one after another through the panel manager's idle hook.
//
// An entry whose panel this scene does not hold stays hidden: a tap on it would open nothing.
// A login pop-up counts as shown only when its panel really opened, so a missing panel does not
// stall the chain. The HUD lives one level; the static state below lives for the app's run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "client/ads/ui_ad_base.h"
#include "client/ui/object_pool.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

class Topbar : public engine::Behaviour<Topbar, UIAdBase> {
 public:
  static constexpr int32_t kMaxShownHits = 999;
  static constexpr int32_t kMaxShownPackets = 99;
  static constexpr float kBarHeight = 54.0f;
  static constexpr float kBarSpan = 474.0f;
  static constexpr float kBarStart = 60.0f;
  static constexpr float kBarMax = 534.0f;
  static constexpr float kBubbleDelay = 3.0f;
  static constexpr int32_t kSmallCooldown = 60;
  static constexpr float kCutGuideCycle = 30.0f;
  static constexpr float kCutGuideShow = 5.0f;
  static constexpr const char* kLivesFull = "    已满";
  static constexpr const char* kNoLifeChances = "今天加体力机会已用完，明天再来吧。";
  static constexpr const char* kNoScorePackets = "积分不足，继续玩游戏赚取积分!";
  static constexpr const char* kStartHint = "点击任意空白位置开始游戏";

  // The HUD's first show after a start-up; the restart sets it again.
  static inline bool first = true;
  static inline bool cashTipShowed = false;
  static inline float bubbleTime = kBubbleDelay;
  static inline int32_t bubbleType = 8;
  static inline int64_t smallTimestamp = 0;

  // Scene data.
  engine::Ref<engine::GameObject> hit;
  engine::Ref<engine::Text> hitText;
  engine::Ref<engine::Text> money;
  engine::Ref<engine::Text> chips;
  engine::Ref<engine::Text> level;
  engine::Ref<engine::GameObject> redeem;
  engine::Ref<engine::GameObject> moneyCanvas;  // the money display, raised above overlays on request
  engine::Ref<engine::GameObject> moneyTips;  // template of the "+" tip, child "Text"
  engine::Ref<engine::GameObject> cashTips;
  engine::Ref<engine::GameObject> signIn;  // child "Dot"
  engine::Ref<engine::GameObject> collections;
  engine::Ref<engine::GameObject> gainModel;  // children "Icon" and "Text"
  engine::Ref<engine::Text> tickets;
  engine::Ref<engine::Text> keys;
  engine::Ref<engine::Image> scorePro;
  engine::Ref<engine::Button> scoreParent;
  engine::Ref<engine::Text> scoreCount;
  engine::Ref<engine::GameObject> scoreTip;
  engine::Ref<engine::GameObject> lifeObj;
  engine::Ref<engine::Text> life;
  engine::Ref<engine::Text> lifeTime;
  engine::Ref<engine::GameObject> lifeAdd;
  engine::Ref<engine::Image> cutImage;
  engine::Ref<engine::Text> cutText;
  std::string cutNormal = "button_red";
  std::string cutSelect = "button_gold";
  engine::Ref<engine::GameObject> cutGuide;
  engine::Ref<engine::Image> bubblePacket;
  engine::Ref<engine::GameObject> handGuide;
  engine::Ref<engine::GameObject> onlineSmall;
  engine::Ref<engine::Text> smallTime;
  engine::Ref<engine::GameObject> smallTip;
  engine::Ref<engine::GameObject> smallGray;  // child "Pro", a filled image
  // Entry buttons by the panel they open ("signPanel", "spinPanel", ...).
  std::vector<std::pair<std::string, engine::Ref<engine::Button>>> entries;
  bool seckillNormal = false;

  // State.
  int32_t hitCount = 0;
  int64_t lastMoney = -1;
  int64_t lastChips = -1;
  int64_t lastTickets = -1;
  int32_t lastKeys = -1;
  int32_t lastScoreCount = -1;
  float scoreCountTime = 0;
  float lifeTrigger = 0;
  float cutGuideTime = 0;
  glm::vec2 normalPos{0.0f};
  int32_t currentLevel = 0;
  float guideTime = 3;
  double lastCanShowTime = 0;
  bool smallLoding = false;

  // The progress bar's width for a score and its target: empty at 0, full at the target.
  static float ScoreBarWidth(int64_t score, int64_t target);

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool hasFocus) override;
  void OnCloned(const engine::CloneMap& map) override;

  // The spine's calls.
  void StartGame();
  void HitSlice();
  void UpdateHit(int32_t n);
  void SetBossLife(int32_t life) {}
  void AddBossLifeFragment(engine::GameObject* piece) {}
  bool DecreaseBossLife(int32_t total) { return false; }

  void ShowCollectionsGain(int32_t type, int32_t count);
  // Raises the money display to a sorting order above the panels, or lowers it again with 0.
  void SetMoneyCanvas(int order);
  void RefreshSignIn();
  void RefreshCollections();
  void UpdateChips(bool force);
  void RefreshLife();
  void RefreshAutoCut();
  void RefreshSmallTarget();
  // The flash-sale entry plays "seckill" while the registered round can be grabbed in,
  // "normal" otherwise; only a change of state restarts its animation.
  void RefreshSeckillEntry();

  // Button handlers.
  void OnScoreClicked();
  void OnBubbleClick();
  void OnSmallTarget();
  void OnLobbyLifeAdd();
  void AutoCut();
  void OnTokenCLicked();
  void OnRedeemClicked() {}
  // The cash button: the withdrawal panel over whatever is open.
  void OnDollarClicked() { OpenEntry("wxCashPanel"); }

  // Login pop chain, step k; true when a panel popped and the chain waits for it.
  bool PopStep(int32_t step);

  bool bubbleShown() const;
  bool handGuideShown() const;
  bool cutGuideShown() const;

 private:
  // The HUD's own buttons call their handlers.
  void BindButtons();
  void RefreshMoney();
  void ShowMoneyTip(int64_t gain);
  void ShowBubble();
  void HideBubble();
  void ShowGain(int32_t type, int32_t count);
  void OpenEntry(const std::string& field);
  void Bob(engine::Transform* t, float low, float high, float seconds);

  std::shared_ptr<ObjectPool<engine::Ref<engine::GameObject>>> moneyTipsPool_;
  std::shared_ptr<ObjectPool<engine::Ref<engine::GameObject>>> gainPool_;
  engine::Tween scorePulse_;
  bool registered_ = false;
  bool hintShown_ = false;
};
