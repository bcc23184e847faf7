// SignBehavious: the streak check-in view. Each day counts toward the streak once the wheel was
// spun enough times; milestones along the streak hold cash the player claims one by one. The
// view draws from, and claims through, the panel that hosts it (its IInterface).
//
// The view lives in CustomSignView rather than a namespace named after the streak: the streak's
// wire record already holds the name CustomSign at global scope.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/net/wire/records.h"
#include "engine/core/component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace CustomSignView {

class IInterface {
 public:
  virtual ~IInterface() = default;
  virtual std::shared_ptr<CustomSign> GetServerData() = 0;
  virtual void GetServerData(std::function<void(std::shared_ptr<CustomSign>)> callback) = 0;
  virtual void Apply(int32_t order, std::function<void(std::shared_ptr<CustomSign>)> callback) = 0;
  virtual void Close() = 0;
  virtual void SignGo() = 0;
  virtual void Loading(float delay) = 0;
  virtual void DisLoading() = 0;
  virtual void Message(const std::string& text) = 0;
  virtual void ShowInterstitial(const std::string& type) = 0;
};

class SignBehavious : public engine::Behaviour<SignBehavious> {
 public:
  static constexpr const char* kClaimed = "领取成功";
  static constexpr const char* kInterType = "102";
  static constexpr float kFillHeight = 18;
  static constexpr float kMinFill = 198;

  std::vector<engine::Ref<engine::GameObject>> rects;
  engine::Ref<engine::Text> days;
  engine::Ref<engine::Text> surpuls;
  bool loading = false;
  IInterface* interface = nullptr;

  // True when some milestone is reached and not yet claimed (the HUD's streak dot).
  static bool CanClaimed(const std::shared_ptr<CustomSign>& record);

  void SetInterface(IInterface* i) { interface = i; }
  void Refresh();
  void Close();
  void Goto();
  // Claims milestone `order` (1-based). Orders without a slot or a milestone are ignored, so a
  // stale button or a record with more milestones than the layout has slots claims nothing.
  void Claim(int32_t order);

  void OnCloned(const engine::CloneMap& map) override;

 private:
  void RefreshSlot(engine::GameObject* slot, int32_t order, const CustomSign& record, const CustomSignItem& m,
                   bool& runningShown);
};

}  // namespace CustomSignView
