// UIManager: the panel stack of the game scene.
//
// Open panels sit on `mPages`, bottom first; only the top one stays visible once its enter
// animation has finished, and the game's time scale is 0 while any panel is open. The title
// bar shows the top panel's title and, when it allows it, a back button. An idle hook runs a
// listener 0.4 s of game time after the last panel closed (the login pop-ups chain this way).
//
// Every panel operation opens its panel through ShowPanel with SingleTop. Panels are scene
// data, attached by field name (SetPanel). Each operation also reports itself on
// onPanelRequested, so tests and the headless bot see what the game asked for; an operation
// whose panel is not in the scene logs that and opens nothing.
#pragma once

#include "client/config/reward_config.h"
#include "client/ui/ui_base.h"
#include "engine/core/component.h"
#include "engine/ui/ui_event.h"

#include <glm/glm.hpp>

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Image;
class Text;
}  // namespace engine

enum class SingleMode { Standard = 0, SingleTop = 1, SingleTask = 2 };

// What the sign-in box opens with: its closed and open sprites and the reward it reveals.
struct SignInBoxReward {
  std::string closedSprite;
  std::string openSprite;
  RewardConfig reward;
};

class UIManager : public engine::Behaviour<UIManager> {
 public:
  static constexpr float kIdleDelay = 0.4f;

  static UIManager* Instance();

  // Title bar (scene data).
  engine::Ref<engine::Text> title;
  engine::Ref<engine::Image> back;

  // Idle hook; set it through SetIdleListener so a listener may install its successor.
  std::function<bool()> idleListener;
  float triggerIdleTime = 0;

  // The stack, bottom first.
  std::vector<engine::Ref<UIBase>> mPages;

  // Hooks into modules that sit above this one. Back() hides the ad service's native ad
  // first; HideSlots resumes the camera; the blind-box and ranking operations read their
  // data through these.
  static inline std::function<void()> hideNative;
  std::function<void()> onHideSlots;
  std::function<std::any()> blindBoxData;
  std::function<bool()> inviteRankConfigLoaded;
  std::function<void(std::function<void()>)> updateInviteRankConfig;

  // Every panel operation: the panel's field name and the data it opens with.
  engine::UIEvent<const std::string&, const std::any&> onPanelRequested;

  // Panels by field name ("wxCashPanel", "limitPanel", ...).
  void SetPanel(const std::string& field, UIBase* panel);
  // The names every panel is registered under, in name order.
  std::vector<std::string> PanelNames() const;
  UIBase* GetPanel(const std::string& field) const;

  virtual void ShowPanel(UIBase* ui, bool ani, const std::any& data, SingleMode mode);

  static void Back(bool ani);
  void OnBack(bool ani);
  void Clear();
  static void Remove(UIBase* panel, bool ani);
  void OnRemove(UIBase* panel, bool ani);
  void Pop(int index);
  int IndexOf(const UIBase* ui) const;
  bool IsTop(const UIBase* ui) const;
  UIBase* Top() const;
  void RefreshTitle();
  static bool IsBackEnabled();

  void SetTitleSibing(engine::Transform* current);
  void ResetTitleSibing();

  void SetIdleListener(std::function<bool()> idle);
  void TryTriggerIdle();

  // Called by a stacked panel whose show has finished.
  void OnPanelShown(UIBase* panel);

  // Panel operations.
  void ShowGuide(std::optional<glm::vec3> pos = std::nullopt);
  void HideGuide();
  void ShowPiggy();
  void ShowLuckyBag();
  void ShowPiggyReward();
  void ShowNewUser();
  UIBase* ShowRedPacket(const std::any& packet);
  UIBase* ShowRedPacketReward(const std::any& packet);
  UIBase* ShowLifeRedPacketReward(const std::any& packet);
  void ShowCommonReward(const std::any& packet);
  void ShowCompleted(const RewardConfig& money, const RewardConfig& chips);
  void ShowSetting();
  void ShowFinalTarget();
  void ShowCollectionsPanel();
  void ShowWXCash();
  void ShowCashHistory();
  void ShowCashPro();
  void ShowWheel();
  void ShowSign();
  void ShowCustomSign();
  // A fresh copy of the box template ("signInBox"), sized to the manager, shown at once.
  UIBase* ShowSignInBox(const std::string& closedSprite, const std::string& openSprite, const RewardConfig& reward);
  void RemoveSignInBox(UIBase* panel);
  void ShowSeckill();
  void ShowBlindBox();
  void ShowInvite();
  void ShowInviteRHistory(bool isRedeem);
  void ShowInviteRedeem();
  void ShowInviteRSuccess(float value);
  void ShowInviteHelp();
  void ShowInviteShare();
  void ShowInviteTips();
  void ShowInviteRecord(bool isSuccess);
  void ShowInviteRank();
  void ShowInviteRankInfo();
  void ShowInviteRankLast();
  void ShowInviteRankReward();
  void ShowInviteRankTips(const std::string& reward);
  void ShowLifeAd();
  void ShowAutoCut();
  void ShowLimit(const std::string& prompt);
  // The slot machine ("slotsPanel"), its win ("slotsRewardPanel") and its prize list
  // ("slotsListPanel"). Only the developer overlay runs the machine. HideSlots closes it and
  // lets the camera travel again.
  void ShowSlots();
  void ShowSlotsReward(const std::any& config);
  void HideSlotsReward();
  void ShowSlotsRewardList();
  void HideSlotsRewardList();
  void HideSlots();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnCloned(const engine::CloneMap& map) override;

 private:
  UIBase* Open(const std::string& field, bool ani, const std::any& data);
  // Closes a panel the slot machine opened: through the back operation when it is on top (so
  // the panel beneath is uncovered), else by removing it from the stack.
  void Close(const std::string& field);
  void Prune();
  std::map<std::string, engine::Ref<UIBase>> panels_;
  uint64_t idleGeneration_ = 0;
};
