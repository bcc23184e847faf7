// SeckillPanel: the flash sale's panel. It hosts SeckillBehaviour and answers its IInterface
// with the facade, the ad service, the panel stack and the player model; every registration
// after the free ones, and every grab, first plays a rewarded video.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>

#include "client/activities/seckill_behaviour.h"
#include "client/ads/ui_ad_base.h"
#include "engine/core/object.h"

namespace CustomSeckill {

class SeckillPanel : public engine::Behaviour<SeckillPanel, UIAdBase>, public IInterface {
 public:
  static constexpr const char* kRegisterVideo = "20";
  static constexpr const char* kClaimVideo = "21";

  engine::Ref<SeckillBehaviour> behaviour;

  void Awake() override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnShow(const std::any& data) override;
  void OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                             double network_worth) override;

  std::shared_ptr<CustomSeckillInfo> GetServerData() override;
  void GetServerData(InfoCallback callback) override;
  int64_t GetTimestamp() override;
  void Register(std::function<void()> loading, InfoCallback callback) override;
  void Register(InfoCallback callback) override;
  void Claim(const std::string& type, std::function<void()> loading, ClaimCallback callback) override;
  void SignGo() override;
  void Loading(float delay) override;
  void DisLoading() override;
  void Message(const std::string& text) override;
  void Close() override;
  void ShowInterstitial(const std::string& type) override;
  int32_t GetLimitCount() override;

 private:
  void Attach();
  std::function<void()> loading_;
  InfoCallback registered_;
  ClaimCallback claimed_;
  std::string type_;  // the packet a video is being watched for; empty: a registration
};

}  // namespace CustomSeckill
