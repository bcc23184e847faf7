/*
 * Chains the permission check, the analytics start and the device-risk SDKs over the native
 * bridge, and leaves the event log to engine::AnalyticsSdk. On the request path nothing starts
 * until the native callback has come back and its work has been posted to the main thread. Init
 * and TrackEvent log bridge errors instead of passing them on.
 */
#include "client/startup/ranger_app_log_sdk.h"

#include "client/startup/device_risk.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/analytics_sdk.h"
#include "engine/platform/native_bridge.h"
#include "engine/platform/native_part.h"

namespace {

using engine::NativeBridge;
using engine::NativePart;

void StartDeviceRisk() {
  DeviceRisk::InitAliyunDevice();
  DeviceRisk::InitShuzilm();
  DeviceRisk::InitTongdun();
}

}  // namespace

void RangerAppLogSdk::Init() {
  try {
    if (NativeBridge::CallStatic(NativePart::kPermissionClass, "checkAppPermission", {kPhoneState}).AsBool()) {
      StartDeviceRisk();
      return;
    }
    auto listener = std::make_shared<engine::FunctionProxy>("com.vorn.sdk.rangersapplog.PermissionRequestListener");
    listener->On("onResult", [](const engine::NativeArgs&) {
      engine::MainThread::Post([] {
        // The posted work runs outside Init's try block and needs its own. Catching here also lets
        // the device-risk SDKs start when analytics could not.
        try {
          NativeBridge::CallStatic(NativePart::kRangersApplicationClass, "initRangersAppLog", {true});
        } catch (const engine::NativeBridgeError& e) {
          engine::Log::Warning("analytics: not started: {}", e.what());
        }
        StartDeviceRisk();
      });
      return engine::NativeValue();
    });
    NativeBridge::CallStatic(NativePart::kPermissionClass, "requestPermission", {kPhoneState, listener});
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("analytics: permission question failed: {}", e.what());
  }
}

void RangerAppLogSdk::TrackEvent(const std::string& name) {
  try {
    // Nothing is queued here for a second attempt: an event whose bridge call throws is logged as
    // lost and dropped.
    NativeBridge::CallStatic(NativePart::kAppLogClass, "onEventV3", {name});
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("analytics: event {} lost: {}", name, e.what());
  }
}

void RangerAppLogSdk::SetLogPath(std::string path) { engine::AnalyticsSdk::SetLogPath(std::move(path)); }

std::string RangerAppLogSdk::LogPath() { return engine::AnalyticsSdk::LogPath(); }

std::vector<std::pair<long long, std::string>> RangerAppLogSdk::ReadLog() { return engine::AnalyticsSdk::ReadLog(); }
