/*
 * Answers questions about the device by calling Java through the native bridge, and turns bridge
 * errors into an empty text or 0 so that callers need no handler. Several answers are kept in
 * file-level variables, which are read and written without a lock; the OAID, which arrives through
 * a listener, is posted to the main thread before it is stored. The device id is the exception: it
 * is made here and lives in the key-value store.
 */
#include "client/startup/utils.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/native_bridge.h"
#include "engine/platform/native_part.h"
#include "engine/storage/key_value_store.h"

#include <nlohmann/json.hpp>

#include <sys/utsname.h>

#include <cstdlib>
#include <optional>
#include <random>

namespace {

using engine::NativeBridge;
using engine::NativePart;

// 0 doubles as the unset mark, so a failed lookup, which leaves it at 0, is tried again at the
// next call.
int32_t sVersionCode = 0;
std::optional<std::string> sVersionName;
std::optional<std::string> sTimeZone;
std::optional<std::string> sLanguage;
std::optional<std::string> sDeviceInfo;
std::optional<std::string> oaid;  // none: the lookup has not been started

// Draws 32 random hex digits and puts a dash before digits 8, 12, 16 and 20 (counted from 0),
// which gives 36 characters.
std::string NewGuid() {
  std::random_device device;
  std::uniform_int_distribution<int> nibble(0, 15);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
    int v = nibble(device);
    if (i == 12) v = 4;            // version 4: random
    // Keeps the two low random bits, so the digit is 8, 9, a or b: a drawn 14 gives 14 & 3 = 2,
    // then 8 + 2 = 10, written as a.
    if (i == 16) v = 8 + (v & 3);  // RFC 4122 variant
    out.push_back(kHex[v]);
  }
  return out;
}

engine::NativeObjectPtr Activity() {
  return NativeBridge::GetStatic(NativeBridge::kPlayerClass, "currentActivity").AsObject();
}

// Does not catch bridge errors itself; the version lookups that call it do.
engine::NativeObjectPtr PackageInfo() {
  auto pm = NativeBridge::Call(Activity(), "getPackageManager").AsObject();
  return NativeBridge::Call(pm, "getPackageInfo", {Utils::GetBundleId(), 0}).AsObject();
}

// A text from the native Utils class; empty when the native part cannot answer.
std::string NativeText(const char* method) {
  try {
    auto value = NativeBridge::CallStatic(NativePart::kUtilsClass, method);
    // A Java null is turned into the empty text before AsString is reached.
    return value.IsNull() ? "" : value.AsString();
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("device: {} failed: {}", method, e.what());
    return "";
  }
}

void CallNative(const char* method, const engine::NativeArgs& args) {
  try {
    NativeBridge::CallStatic(NativePart::kUtilsClass, method, args);
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("device: {} failed: {}", method, e.what());
  }
}

}  // namespace

bool Utils::App_Vibrate = false;

void Utils::Init() { (void)GetUserAgent(); }

std::string Utils::GetUserAgent() { return NativeText("getUserAgent"); }

std::string Utils::GetBundleId() {
  try {
    return NativeBridge::Call(Activity(), "getPackageName").AsString();
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("device: package name unknown: {}", e.what());
    return "";
  }
}

int32_t Utils::GetVersionCode() {
  if (sVersionCode != 0) return sVersionCode;
  try {
    sVersionCode = static_cast<int32_t>(NativeBridge::Get(PackageInfo(), "versionCode").AsInt());
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("device: version code unknown: {}", e.what());
  }
  return sVersionCode;
}

std::string Utils::GetVersionName() {
  if (sVersionName) return *sVersionName;
  try {
    // Assigned only after AsString has returned, so an exception leaves the name unset and the
    // next call asks again.
    sVersionName = NativeBridge::Get(PackageInfo(), "versionName").AsString();
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("device: version name unknown: {}", e.what());
    return "";
  }
  return *sVersionName;
}

// A stored id wins; a new one is written to the store before it is returned, so later calls read
// the same one back.
std::string Utils::GetUUID() {
  auto& store = engine::KeyValueStore::Instance();
  std::string id = store.GetString(kUdidKey, "");
  if (!id.empty()) return id;
  id = NewGuid();
  store.SetString(kUdidKey, id);
  return id;
}

std::string Utils::GetTimeZone() {
  if (sTimeZone) return *sTimeZone;
  try {
    auto zone = NativeBridge::CallStatic(NativePart::kTimeZoneClass, "getDefault").AsObject();
    sTimeZone = NativeBridge::Call(zone, "getID").AsString();
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("device: time zone unknown: {}", e.what());
    // The empty text counts as an answer: unlike the version lookups, a failed one is not repeated
    // until ResetForTests.
    sTimeZone = "";
  }
  return *sTimeZone;
}

std::string Utils::GetLanguage() {
  if (sLanguage) return *sLanguage;
  try {
    auto resources = NativeBridge::Call(Activity(), "getResources").AsObject();
    auto configuration = NativeBridge::Call(resources, "getConfiguration").AsObject();
    const int64_t sdk = NativeBridge::GetStatic(NativePart::kBuildVersionClass, "SDK_INT").AsInt();
    // Android has the locale list from API level 24 on, and its first entry is the preferred one;
    // level 23 and below use the single locale field.
    engine::NativeObjectPtr locale =
        sdk > 23 ? NativeBridge::Call(NativeBridge::Call(configuration, "getLocales").AsObject(), "get", {0}).AsObject()
                 : NativeBridge::Get(configuration, "locale").AsObject();
    // Joined as they come: zh and CN give zh-CN, while a locale without a country ends in the
    // dash, as in "en-".
    sLanguage = NativeBridge::Call(locale, "getLanguage").AsString() + "-" +
                NativeBridge::Call(locale, "getCountry").AsString();
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("device: language unknown: {}", e.what());
    sLanguage = "";
  }
  return *sLanguage;
}

std::string Utils::GetDeviceInfo() {
  if (sDeviceInfo) return *sDeviceInfo;
  utsname host{};
  // These values stand when uname fails.
  std::string os = "Linux", name = "desktop", model = "Desktop";
  if (uname(&host) == 0) {
    os = std::string(host.sysname) + " " + host.release;
    name = host.nodename;
    model = host.machine;
  }
  // ordered_json writes the keys in the order they are added; the plain json type would sort them.
  nlohmann::ordered_json info;
  info["os"] = os;
  info["name"] = name;
  info["model"] = model;
  info["ua"] = GetUserAgent();
  sDeviceInfo = info.dump();
  return *sDeviceInfo;
}

std::string Utils::GetOaid() {
  if (oaid) return *oaid;
  // Marks the lookup as started, so later calls return at the top instead of passing another
  // listener. After a bridge error it stays empty and is not tried again until ResetForTests.
  oaid = "";
  auto listener = std::make_shared<engine::FunctionProxy>("com.vorn.sdk.oaid.IdentifierListener");
  listener->On("onGetIdentifier", [](const engine::NativeArgs& args) {
    const std::string value = (!args.empty() && !args[0].IsNull()) ? args[0].AsString() : "";
    // The text is captured by value, because the posted task can run after the arguments are gone.
    engine::MainThread::Post([value] { oaid = value; });
    return engine::NativeValue();
  });
  try {
    NativeBridge::CallStatic(NativePart::kOaidClass, "getOaid", {listener});
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("device: no OAID lookup: {}", e.what());
  }
  return *oaid;
}

std::string Utils::GetMacAddress() { return NativeText("getDeviceMac"); }
std::string Utils::GetImei() { return NativeText("getImei"); }
std::string Utils::GetAndroidId() { return NativeText("getAndroidId"); }

void Utils::BigVibrate() {
  if (!App_Vibrate) return;
  CallNative("vibrate", {20, 1});
}

std::string Utils::Email() {
  const char* v = std::getenv("LUNAVEO_SUPPORT_EMAIL");
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  return v ? v : "";
}

void Utils::ContaceUs(const std::string& param) { CallNative("contactUs", {Email(), param}); }

// The id under kUdidKey is in the store and is not touched here, nor is App_Vibrate.
void Utils::ResetForTests() {
  sVersionCode = 0;
  sVersionName.reset();
  sTimeZone.reset();
  sLanguage.reset();
  sDeviceInfo.reset();
  oaid.reset();
}
