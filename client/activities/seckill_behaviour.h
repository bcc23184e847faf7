// SeckillBehaviour: the view logic of the flash sale ("秒杀"). Rounds start on the hour; the
// player registers for the next one, and once it has started may try to grab one of three
// cash packets, each behind a video and a streak of daily sign-ins. One of three views shows:
// registration, the grab view (registered) or the result of a grab. The behaviour knows
// nothing of ads, the server or the panel stack: it reaches them through its host's
// IInterface, which SeckillPanel implements.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/net/wire/records.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
class RectTransform;
class Text;
}  // namespace engine

namespace CustomSeckill {

class IInterface {
 public:
  using InfoCallback = std::function<void(std::shared_ptr<CustomSeckillInfo>)>;
  using ClaimCallback = std::function<void(bool hit, std::shared_ptr<CustomSeckillInfo>)>;
  virtual ~IInterface() = default;

  virtual std::shared_ptr<CustomSeckillInfo> GetServerData() = 0;
  virtual void GetServerData(InfoCallback callback) = 0;
  virtual int64_t GetTimestamp() = 0;
  // After a video; `loading` runs once the video has closed, before the request.
  virtual void Register(std::function<void()> loading, InfoCallback callback) = 0;
  virtual void Register(InfoCallback callback) = 0;
  virtual void Claim(const std::string& type, std::function<void()> loading, ClaimCallback callback) = 0;
  virtual void SignGo() = 0;
  virtual void Loading(float delay) = 0;
  virtual void DisLoading() = 0;
  virtual void Message(const std::string& text) = 0;
  virtual void Close() = 0;
  virtual void ShowInterstitial(const std::string& type) = 0;
  virtual int32_t GetLimitCount() = 0;
};

// One grab packet's parts.
struct SeckillItem {
  engine::Ref<engine::Text> desc;
  engine::Ref<engine::RectTransform> title;
  engine::Ref<engine::Button> button;
};

class SeckillBehaviour : public engine::Behaviour<SeckillBehaviour> {
 public:
  static constexpr const char* kRegistered = "报名成功";
  static constexpr float kPopInSeconds = 0.3f;
  static constexpr float kPopOutSeconds = 0.2f;
  static constexpr float kBarBase = 60.0f;
  static constexpr float kBarSpan = 480.0f;
  static constexpr float kBarHeight = 60.0f;

  // The three views.
  engine::Ref<engine::GameObject> register_, seckill, result;
  // Registration view.
  engine::Ref<engine::Text> registerTime, registerCount;
  engine::Ref<engine::Button> registerBtn, registerClose;
  engine::Ref<engine::GameObject> registerProObj;
  engine::Ref<engine::RectTransform> registerPro;
  // Grab view.
  engine::Ref<engine::Text> seckillTime, continueTime;
  engine::Ref<engine::RectTransform> seckillPro;
  engine::Ref<engine::GameObject> seckillProObj, seckillStarted;
  engine::Ref<engine::Button> seckillClose, seckillSign;
  SeckillItem item1, item2, item3;
  // Result view.
  engine::Ref<engine::GameObject> resultTitleFailed, resultTitleSuccess, resultSuccess, resultFailed;
  engine::Ref<engine::Text> resultGetted, resultDesc, resultTime;
  engine::Ref<engine::Button> resultOk;

  bool registerLoading = false;
  bool claimLoading = false;
  bool refetching = false;
  bool reloading = false;
  float timeInterval = 0;
  IInterface* interface = nullptr;
  std::shared_ptr<CustomSeckillInfo> info;

  // The countdown bar's width: the part of the span gone by, over a base.
  static float BarWidth(int64_t left, int64_t span);
  // The packet amount in yuan of grab type 1, 2 or 3.
  static float PacketYuan(int32_t type);

  // Finds the views' parts under `root` by their names.
  void BindViews(engine::GameObject* root);
  void Show(bool refreshed);
  void ShowResult(int32_t type, bool hit);

  void Update() override;
  void OnCloned(const engine::CloneMap& map) override;

  void OnRegisterClicked();
  void OnRegisterClose();
  void OnSeckillClose();
  void OnSignGo();
  void OnGrab(int32_t type);
  void OnResultOk();

 private:
  static void PopIn(engine::GameObject* view, bool ani);
  static void PopOut(engine::GameObject* view, bool ani, std::function<void()> done = {});
  // Pops the view out with animation, then hands over to the host.
  void PopOutThen(engine::GameObject* view, void (IInterface::*then)());
  void RefreshRegister();
  void RefreshRegisterTime();
  void RefreshSeckill();
  void RefreshSeckillTime();
  void RefreshItems();
  void RefreshResultTime();
  void SetBar(engine::GameObject* obj, engine::RectTransform* bar, const CustomSeckillRound* round, int64_t now);
  SeckillItem& Item(int32_t type);

  struct Backoff {
    float seconds = 0;  // the wait after the last fetch; 0: none
    float nextAt = 0;   // on the `timeInterval` clock
  };
  // Asks for the record again (a refetch or a reload, by the flag it sets) and redraws with
  // what comes; backs off while the answers leave the record as `due` as before.
  void FetchAgain(bool SeckillBehaviour::*flag, Backoff& wait, bool (CustomSeckillInfo::*due)(int64_t) const,
                  void (SeckillBehaviour::*refresh)());

  int64_t lastSecond_ = -1;
  Backoff refetchWait_, reloadWait_;
  bool wired_ = false;
};

}  // namespace CustomSeckill
