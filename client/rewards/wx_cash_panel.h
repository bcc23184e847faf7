// WXCashPanel: withdrawal of the voucher balance to WeChat. The server owns the rules; the
// panel checks the same ones first so the player reads a precise refusal instead of a
// refused request. The A/B tag "cash_line" picks the layout: "B" gets the tier list, every
// other group the row of fixed tier buttons with one withdraw button.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "client/ads/ui_ad_base.h"
#include "client/net/wire/records.h"
#include "engine/core/object.h"

#include <glm/glm.hpp>

namespace engine {
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

class WXCashPanel : public engine::Behaviour<WXCashPanel, UIAdBase> {
 public:
  static constexpr const char* kTitle = "微信提现";
  static constexpr const char* kNoSelection = "请选择提现金额";
  static constexpr const char* kNoSurplus = "今日提现次数已达上限，\n请明天再提";
  static constexpr const char* kNoBalance = "您的余额不足";
  static constexpr const char* kDailyCap = "今天提现次数已达10次上限";
  static constexpr const char* kProgress = "提现进度未满";
  static constexpr const char* kEarlierFirst = "请先提前面的档次";
  static constexpr const char* kWatchAds = "观看{0}个广告后可提";
  static constexpr const char* kTierCap = "今日该档提现已达上限";
  static constexpr const char* kFailed = "提现失败";
  static constexpr const char* kSucceeded = "提现成功";
  static constexpr const char* kInterType = "101";
  static constexpr int32_t kDailyCashLimit = 10;
  static constexpr int64_t kGuideChips = 3000;

  static const glm::vec4 grey, blue, red;

  // Old layout.
  std::vector<engine::Ref<engine::Button>> items;
  std::string bgNormal = "cash_item_normal", bgSelect = "cash_item_select", bgDisable = "cash_item_disable";
  engine::Ref<engine::Button> selectRect;
  std::shared_ptr<CashItem> selectItem;
  engine::Ref<engine::GameObject> proObj;
  engine::Ref<engine::RectTransform> pro;
  engine::Ref<engine::Text> textPro;
  engine::Ref<engine::Button> cashButton;
  engine::Ref<engine::GameObject> guide;
  bool first = false;

  // New layout.
  engine::Ref<engine::GameObject> oldCash;
  engine::Ref<engine::GameObject> scrollView;
  engine::Ref<engine::RectTransform> scrollContent;
  engine::Ref<engine::GameObject> rowTemplate;
  std::vector<engine::Ref<engine::GameObject>> reuseItems;

  // Common.
  engine::Ref<engine::RectTransform> balanceParent;
  engine::Ref<engine::Text> balance;
  engine::Ref<engine::Text> about;
  bool loading = false;
  bool isCashNew = false;
  // The history, how-to-earn and close buttons of the layout.
  engine::Ref<engine::Button> recordButton;
  engine::Ref<engine::Button> proButton;
  engine::Ref<engine::Button> closeButton;

  std::string GetTitle() override { return kTitle; }
  bool IsBackEnable() override { return true; }
  int GetEnterAniType() override { return 0; }
  int GetExitAniType() override { return 0; }
  bool Block() override { return loading; }
  void OnShow(const std::any& data) override;
  void OnHide() override;
  void OnCloned(const engine::CloneMap& map) override;
  void Awake() override;

  void OnCash();
  void OnRecord();
  void OnGetPro();
  void OnClose();
  void OnCashClicked(std::shared_ptr<CashItem> tier);

  void RefreshBalance();
  void RefreshItems();
  void RefreshProgress();
  void RefreshNewItems();
  void ShowGuide();
  void HideGuide();

  // Tiers that wait until the one below them is used up. The row text and the click check
  // share this so a row never invites a withdrawal its button then refuses.
  static bool NeedsEarlierTier(int32_t id) { return id >= 502; }
  // The toast each layout's withdraw answers `tier` with, in the order the checks run; empty
  // when the withdrawal may go to the server.
  static std::string OldRefusal(const std::shared_ptr<CashItem>& tier);
  static std::string NewRefusal(const std::shared_ptr<CashItem>& tier);

 private:
  void RefreshItem(engine::Button* button, const std::shared_ptr<CashItem>& tier);
  void OnItemClicked(engine::Button* button, std::shared_ptr<CashItem> tier);
  void RefreshNewItem(engine::GameObject* row, const std::shared_ptr<CashItem>& tier);
  void Apply(int32_t id, bool newLayout);
  void OnInfo(const std::shared_ptr<::CashApply>& answer, bool newLayout);
  void OnServer(const std::shared_ptr<::CashApply>& answer, bool newLayout);
  void RefreshAll();
  bool wired_ = false;
};
