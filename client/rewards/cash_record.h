// CashRecord: the withdrawal history. It draws the last list it received at once and asks the
// server for a fresh one on every show, so the rows never wait on the network.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/ads/ui_ad_base.h"
#include "client/net/wire/records.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
class RectTransform;
}  // namespace engine

class CashRecord : public engine::Behaviour<CashRecord, UIAdBase> {
 public:
  static constexpr const char* kEmpty = "没有提现记录";
  static constexpr float kRowHeight = 174;

  std::shared_ptr<CashHistoryBean> histories;
  std::vector<engine::Ref<engine::GameObject>> pool;
  engine::Ref<engine::GameObject> item;
  engine::Ref<engine::RectTransform> content;

  // The status words of one withdrawal: paid, failed, and anything still under way.
  static std::string StatusText(int32_t status);

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnHideAnimatorFinished() override;
  engine::RectTransform* GetAniRectTransform() override;
  void OnCloned(const engine::CloneMap& map) override;

  void OnHistory(const std::shared_ptr<CashHistoryBean>& answer);
  void Close();

 private:
  void Draw();
  bool wired_ = false;
};
