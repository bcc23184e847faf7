/*
 * Starts the SDKs with a native listener, keeps each token in a static slot and sends it to the
 * server. Two events can complete a send, a token's arrival and a successful login; both end in
 * TriggerSend, which returns quietly while the other half is missing. The kind number ties an SDK
 * to its slot (TokenOf) and to its server type (TypeText), so a new kind needs both switches.
 */
#include "client/startup/device_risk.h"

#include "client/config/constants.h"
#include "client/net/slice_service.h"
#include "client/player/local_player.h"
#include "client/startup/ad_service_hook.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/native_bridge.h"
#include "engine/platform/native_part.h"

std::string DeviceRisk::aliyun;
std::string DeviceRisk::shuzilm;
std::string DeviceRisk::tongdun;

const char* DeviceRisk::TypeText(int kind) {
  switch (kind) {
    case 1: return "ali";
    case 2: return "shuzilm";
    case 3: return "tongdun";
    default: return "";
  }
}

std::string* DeviceRisk::TokenOf(int kind) {
  switch (kind) {
    case 1: return &aliyun;
    case 2: return &shuzilm;
    case 3: return &tongdun;
    default: return nullptr;
  }
}

void DeviceRisk::Init(const char* className, const std::string& key, int kind) {
  if (key.empty()) {
    engine::Log::Debug("device risk: no key for {}; not started", TypeText(kind));
    return;
  }
  auto listener = std::make_shared<engine::FunctionProxy>(kListener);
  listener->On("handler", [kind](const engine::NativeArgs& args) {
    // A callback with no argument or a null one becomes an empty token, which clears the slot and
    // is then held back by TriggerSend.
    const std::string token = (!args.empty() && !args[0].IsNull()) ? args[0].AsString() : "";
    engine::MainThread::Post([kind, token] {
      if (std::string* slot = TokenOf(kind)) *slot = token;
      TriggerSend(kind);
    });
    return engine::NativeValue();
  });
  try {
    engine::NativeBridge::CallStatic(className, "init", {key, listener});
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("device risk: {} did not start: {}", TypeText(kind), e.what());
  }
}

void DeviceRisk::InitAliyunDevice() { Init(engine::NativePart::kAliyunClass, Constants::ALIYUN_DEVICE(), 1); }

void DeviceRisk::InitShuzilm() { Init(engine::NativePart::kShuzilmClass, Constants::SHUZILM_APIKEY(), 2); }

void DeviceRisk::InitTongdun() {}

void DeviceRisk::TriggerAllSend() {
  TriggerSend(1);
  TriggerSend(2);
  TriggerSend(3);
}

void DeviceRisk::TriggerSend(int kind) {
  // Login and token are checked inside the posted action rather than by the caller, so both are
  // read on the main thread with the values current at that moment.
  AdServiceHook::RunActionInMainThread([kind] {
    if (LocalPlayer::GetUserId() <= 0) return;
    const std::string* token = TokenOf(kind);
    if (token == nullptr || token->empty()) return;
    SliceService::AntiFraud(TypeText(kind), *token);
  });
}

void DeviceRisk::ResetForTests() {
  aliyun.clear();
  shuzilm.clear();
  tongdun.clear();
}
