// DeviceRisk: starts the device-risk SDKs in the native part, keeps the device token each
// produces and sends it to the game server ("api/anti/fraud") once the player is logged in.
//
// Tokens arrive on the SDK worker thread; the listener only posts them to the main thread,
// where they are stored and sent. A token that arrives before login is kept and sent by the
// next TriggerAllSend (after every successful login); an empty token is never sent.
#pragma once

#include <string>

class DeviceRisk {
 public:
  static constexpr const char* kListener = "com.vorn.sdk.devicerisk.Listener";

  static std::string aliyun;
  static std::string shuzilm;
  static std::string tongdun;

  // Each SDK starts only with its key setting (ALIYUN_DEVICE, SHUZILM_APIKEY).
  static void InitAliyunDevice();
  static void InitShuzilm();
  // The third SDK stays off in this configuration.
  static void InitTongdun();

  static void TriggerAllSend();
  // 1 "ali", 2 "shuzilm", 3 "tongdun"; posted to the main thread.
  static void TriggerSend(int kind);
  static const char* TypeText(int kind);

  static void ResetForTests();

 private:
  static void Init(const char* className, const std::string& key, int kind);
  static std::string* TokenOf(int kind);
};
