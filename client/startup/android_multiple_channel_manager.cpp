/*
 * Reads the channel from the application's meta-data over the native bridge, trying the activity's
 * own application info before the package manager. A missing value and a bridge error both end as
 * nullopt, so the splash keeps the install source it already had.
 */
#include "client/startup/android_multiple_channel_manager.h"

#include "engine/core/log.h"
#include "engine/platform/native_bridge.h"

std::optional<std::string> AndroidMultipleChannelManager::GetChannelName() {
  using engine::NativeBridge;
  try {
    auto activity = NativeBridge::GetStatic(NativeBridge::kPlayerClass, "currentActivity").AsObject();
    if (!activity) return std::nullopt;
    auto info = NativeBridge::Call(activity, "getApplicationInfo").AsObject();
    engine::NativeObjectPtr meta = info ? NativeBridge::Get(info, "metaData").AsObject() : nullptr;
    // Info taken straight from the activity may carry no meta-data bundle, so the same package is
    // looked up again with the flag that fills it.
    if (!meta) {
      auto pm = NativeBridge::Call(activity, "getPackageManager").AsObject();
      const std::string package = NativeBridge::Call(activity, "getPackageName").AsString();
      // 128: the flag that asks for the meta-data.
      info = NativeBridge::Call(pm, "getApplicationInfo", {package, 128}).AsObject();
      meta = info ? NativeBridge::Get(info, "metaData").AsObject() : nullptr;
    }
    if (!meta) return std::nullopt;
    auto value = NativeBridge::Call(meta, "getString", {kChannelKey});
    if (value.IsNull()) return std::nullopt;
    return value.AsString();
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("channel: lookup failed: {}", e.what());
    return std::nullopt;
  }
}
