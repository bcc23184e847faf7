// CollectionsPanel ("返利金"): the collection pieces that cuts award are exchanged here, in the
// server's sets, for red packets. Each exchange adds its percentage of progress; once the
// progress is full the rebate money can be withdrawn.
//
// The panel draws from the stored redeem record; the fresh record it asks for on every show is
// only stored, so the next drawing (after an exchange, a withdrawal or the next show) uses it.
// Its parts are the layout's children by fixed names (see the k*Path constants), found when it
// wakes.
#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/ads/ui_ad_base.h"
#include "client/game/red_packet.h"
#include "client/net/wire/config_bean.h"
#include "client/rewards/rule_panel.h"
#include "engine/core/object.h"
#include "glm/vec2.hpp"

namespace engine {
class Button;
class GameObject;
class RectTransform;
class Text;
}  // namespace engine

class CollectionsPanel : public engine::Behaviour<CollectionsPanel, UIAdBase> {
 public:
  static constexpr const char* kTitle = "返利金";
  static constexpr const char* kPacketTitle = "兑换红包";
  static constexpr const char* kAdType = "15";
  static constexpr const char* kNativeType = "2004";
  static constexpr const char* kOpenEvent = "Collections_click_open";
  static constexpr const char* kNotEnough = "所需物品不足";
  static constexpr const char* kExchanged = "兑换成功";
  static constexpr const char* kCashTooLow = "返利金>0.3时才可提现";
  static constexpr const char* kProgressNotFull = "兑换物品至进度满100%即可提现";
  static constexpr const char* kCashFailed = "提现失败";
  static constexpr const char* kCashDone = "提现成功";
  static constexpr double kLeastCash = 0.3;
  static constexpr float kNativeLift = 350.0f;
  static constexpr float kFillWidth = 720.0f;
  static constexpr float kFillStart = 30.0f;
  static constexpr float kFillHeight = 24.0f;
  static constexpr float kOverlayDelay = 2.0f;

  // The layout's names.
  static constexpr const char* kContentPath = "Content/Scroll/List";
  static constexpr const char* kItemPath = "Row";
  static constexpr const char* kTopPath = "Content/Top";
  static constexpr const char* kBalancePath = "Content/Top/Balance";
  static constexpr const char* kDescPath = "Content/Top/Desc";
  static constexpr const char* kProPath = "Content/Top/Bar/Pro";
  static constexpr const char* kRulePath = "Rule";

  // Scene data.
  engine::Ref<engine::RectTransform> content;  // the rows' container
  engine::Ref<engine::GameObject> item;        // the two-exchange row template
  engine::Ref<engine::GameObject> top;
  engine::Ref<engine::Text> balance;
  engine::Ref<engine::Text> desc;
  engine::Ref<engine::RectTransform> pro;
  engine::Ref<RulePanel> rule;

  std::vector<engine::Ref<engine::GameObject>> list;  // rows made so far, reused in order
  std::string order;                                  // the exchange being opened
  bool loading = false;
  bool native = false;  // the rules' native ad is showing

  // Drawing rules, apart from any scene.
  static std::string BalanceText(const std::string& cash);
  static std::string DescText(int32_t progress);
  static glm::vec2 FillSize(int32_t progress);
  // The server's exchange key as the number the exchange call sends; none for a key that is
  // not a whole number from 1 written plainly, which the server would not know again.
  static std::optional<int32_t> ParseOrder(const std::string& key);
  // The rebate money as a number; 0 for text that is no finite number.
  static double ReadCash(const std::string& cash);
  // The toast refusing a withdrawal, or none when it may go to the server.
  static std::optional<std::string> CashRefusal(int32_t progress, const std::string& cash);
  // Every needed item owned in its needed count.
  static bool CanExchange(const RedeemItem& exchange);

  std::string GetTitle() override { return kTitle; }
  bool IsBackEnable() override { return true; }
  bool Block() override { return loading; }
  int GetEnterAniType() override { return 0; }
  int GetExitAniType() override { return 0; }

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;
  void onNativeClosed() override;

  void Draw();
  // A half's button: opens the exchange when its items are (still) enough.
  void OnExchangeClicked(const RedeemItem& exchange);
  // Shows the exchange's red packet; its video pays for the exchange.
  void OpenExchange(const RedeemItem& exchange);
  void OnCash();
  void OnRule();
  void CloseRule();
  void Close();

 private:
  void DrawBalance();
  void DrawContent();
  void DrawHalf(engine::GameObject* half, const RedeemItem& exchange);
  void Exchange(RedPacket& packet);
  void PlaceRule(float y);
  bool wired_ = false;
};
