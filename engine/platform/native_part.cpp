#include "engine/platform/native_part.h"

#include "engine/core/log.h"
#include "engine/platform/analytics_sdk.h"
#include "engine/platform/device_risk_sdk.h"
#include "engine/platform/edit_text_util.h"
#include "engine/platform/native_bridge.h"
#include "engine/platform/platform_settings.h"
#include "engine/platform/sdk_worker.h"

namespace engine {

namespace {

const NativeValue& Arg(const NativeArgs& args, size_t i, const char* method) {
  // The method name goes into the error so that the failing call can be told from the message
  // alone.
  if (i >= args.size()) throw NativeBridgeError(std::string(method) + ": argument " + std::to_string(i) + " missing");
  return args[i];
}

NativeObjectPtr MakeObject(const std::string& className) { return std::make_shared<NativeObject>(className); }

}  // namespace

void NativePart::Register() {
  RegisterActivity();
  RegisterUtils();
  RegisterSdks();
  RegisterDeviceRisk(kAliyunClass, "ali");
  RegisterDeviceRisk(kShuzilmClass, "shuzilm");
  RegisterDeviceRisk(kTongdunClass, "tongdun");
  RegisterNotifications();
  RegisterShare();
  EditTextUtil::Register();
  // Runs last, when the common classes exist, so a derived part can add to them as well as declare
  // its own.
  RegisterMore();
}

bool NativePart::IsGranted(const std::string& permission) {
  const PlatformSettings& s = PlatformSettings::Current();
  // The settings are read on each call, so a change to them counts at once.
  if (s.allPermissionsGranted || s.grantedPermissions.count(permission) > 0) return true;
  // The set of granted requests is also written by requestPermission, hence the lock.
  std::lock_guard lock(permissionMutex_);
  return requestedGrants_.count(permission) > 0;
}

// Builds the activity from the innermost object outwards, because each closure captures a finished
// object. Package name, versions, channel and SDK level are fixed here, while language, country
// and time zone are asked from the part on each call.
void NativePart::RegisterActivity() {
  const PlatformSettings& s = PlatformSettings::Current();
  // Without a channel in the settings there is no bundle, and metaData holds a null object.
  // Callers have to allow for that before asking for APP_CHANNEL.
  auto bundle = s.channel ? MakeObject("android.os.Bundle") : nullptr;
  if (bundle) {
    // Copied so that the closure does not depend on the settings object after this function
    // returns.
    const std::string channel = *s.channel;
    bundle->Method("getString", [channel](const NativeArgs& args) -> NativeValue {
      if (Arg(args, 0, "getString").AsString() == "APP_CHANNEL") return channel;
      return {};
    });
  }
  auto appInfo = MakeObject("android.content.pm.ApplicationInfo");
  appInfo->Field("metaData", bundle);
  auto packageInfo = MakeObject("android.content.pm.PackageInfo");
  packageInfo->Field("versionCode", static_cast<int64_t>(s.versionCode)).Field("versionName", s.versionName);

  const std::string packageName = s.packageName;
  auto packageManager = MakeObject("android.content.pm.PackageManager");
  packageManager->Method("getPackageInfo", [packageInfo, packageName](const NativeArgs& args) -> NativeValue {
    // Only the app's own package is known. Any other name fails with the exception name Android
    // uses for a missing package.
    if (Arg(args, 0, "getPackageInfo").AsString() != packageName) throw NativeBridgeError("NameNotFoundException");
    return packageInfo;
  });
  packageManager->Method("getApplicationInfo", [appInfo, packageName](const NativeArgs& args) -> NativeValue {
    if (Arg(args, 0, "getApplicationInfo").AsString() != packageName) throw NativeBridgeError("NameNotFoundException");
    return appInfo;
  });

  auto locale = MakeObject("java.util.Locale");
  locale->Method("getLanguage", [this](const NativeArgs&) -> NativeValue { return Language(); });
  locale->Method("getCountry", [this](const NativeArgs&) -> NativeValue { return Country(); });
  auto locales = MakeObject("android.os.LocaleList");
  locales->Method("get", [locale](const NativeArgs& args) -> NativeValue {
    // The list has one entry, so index 0 is the only one that answers.
    if (Arg(args, 0, "get").AsInt() != 0) throw NativeBridgeError("IndexOutOfBoundsException");
    return locale;
  });
  auto configuration = MakeObject("android.content.res.Configuration");
  // The older locale field and the newer getLocales lead to the same object, so both ways of
  // asking agree.
  configuration->Field("locale", locale).Method("getLocales", [locales](const NativeArgs&) -> NativeValue {
    return locales;
  });
  auto resources = MakeObject("android.content.res.Resources");
  resources->Method("getConfiguration", [configuration](const NativeArgs&) -> NativeValue { return configuration; });

  auto activity = MakeObject("android.app.Activity");
  activity->Method("getPackageName", [packageName](const NativeArgs&) -> NativeValue { return packageName; })
      .Method("getPackageManager", [packageManager](const NativeArgs&) -> NativeValue { return packageManager; })
      .Method("getApplicationInfo", [appInfo](const NativeArgs&) -> NativeValue { return appInfo; })
      .Method("getResources", [resources](const NativeArgs&) -> NativeValue { return resources; });
  // A single activity object serves the whole installation, so repeated reads of currentActivity
  // give the same one.
  NativeBridge::DefineClass(NativeBridge::kPlayerClass).Field("currentActivity", activity);

  NativeBridge::DefineClass(kBuildVersionClass).Field("SDK_INT", static_cast<int64_t>(s.sdkLevel));
  NativeBridge::DefineClass(kTimeZoneClass).Method("getDefault", [this](const NativeArgs&) -> NativeValue {
    auto zone = MakeObject("java.util.TimeZone");
    // The id is read when getDefault is called, so a zone object already handed out keeps its
    // answer.
    const std::string id = TimeZoneId();
    zone->Method("getID", [id](const NativeArgs&) -> NativeValue { return id; });
    return zone;
  });
}

void NativePart::RegisterUtils() {
  // The closures hold a raw pointer to this part. The bridge keeps them valid by emptying its
  // class table before it lets go of the part.
  NativeBridge::DefineClass(kUtilsClass)
      .Method("getUserAgent", [this](const NativeArgs&) -> NativeValue { return UserAgent(); })
      .Method("getDeviceMac", [this](const NativeArgs&) -> NativeValue { return DeviceMac(); })
      .Method("getImei", [this](const NativeArgs&) -> NativeValue { return Imei(); })
      .Method("getAndroidId", [this](const NativeArgs&) -> NativeValue { return AndroidId(); })
      .Method("vibrate",
              [this](const NativeArgs& args) -> NativeValue {
                Vibrate(Arg(args, 0, "vibrate").AsInt(), Arg(args, 1, "vibrate").AsInt());
                return {};
              })
      .Method("contactUs", [this](const NativeArgs& args) -> NativeValue {
        ContactUs(Arg(args, 0, "contactUs").AsString(), Arg(args, 1, "contactUs").AsString());
        return {};
      });
}

void NativePart::RegisterSdks() {
  NativeBridge::DefineClass(kOaidClass).Method("getOaid", [this](const NativeArgs& args) -> NativeValue {
    NativeProxyPtr listener = Arg(args, 0, "getOaid").AsProxy();
    // Read now, on the calling thread, so the delayed callback carries its own copy and does not
    // touch this part, which may have been replaced by then.
    const std::string oaid = Oaid();
    // The listener is captured by value, which keeps the proxy alive until the delay is over. The
    // method itself returns an empty value at once.
    SdkWorker::After(PlatformSettings::Current().sdkDelaySeconds, [listener, oaid]() {
      NativeBridge::CallBack(listener, "onGetIdentifier", {oaid, std::string(), std::string()});
    });
    return {};
  });

  NativeBridge::DefineClass(kPermissionClass)
      .Method("checkAppPermission",
              [this](const NativeArgs& args) -> NativeValue {
                return IsGranted(Arg(args, 0, "checkAppPermission").AsString());
              })
      .Method("requestPermission", [this](const NativeArgs& args) -> NativeValue {
        const std::string permission = Arg(args, 0, "requestPermission").AsString();
        NativeProxyPtr listener = Arg(args, 1, "requestPermission").AsProxy();
        // Read once, so the stored grant and the code sent to the listener cannot disagree if the
        // setting changes in between.
        const bool grant = PlatformSettings::Current().grantOnRequest;
        if (grant) {
          std::lock_guard lock(permissionMutex_);
          // Stored before the callback is queued, so a listener that calls checkAppPermission from
          // onResult already finds the permission granted.
          requestedGrants_.insert(permission);
        }
        // Android's codes: 0 granted, -1 denied.
        const std::vector<int64_t> results{grant ? 0 : -1};
        SdkWorker::After(PlatformSettings::Current().sdkDelaySeconds, [listener, permission, results]() {
          // Permissions and results are parallel lists, as in Android's own callback; here each
          // has one entry. A refusal is reported too, so the listener is not left waiting.
          NativeBridge::CallBack(listener, "onResult", {std::vector<std::string>{permission}, results});
        });
        return {};
      });

  NativeBridge::DefineClass(kRangersApplicationClass).Method("initRangersAppLog", [](const NativeArgs& args) {
    AnalyticsSdk::Start(Arg(args, 0, "initRangersAppLog").AsBool());
    // This lambda names no return type, so the value has to be spelled out; empty braces would
    // give the compiler nothing to deduce from.
    return NativeValue();
  });
  NativeBridge::DefineClass(kAppLogClass).Method("onEventV3", [](const NativeArgs& args) {
    AnalyticsSdk::OnEvent(Arg(args, 0, "onEventV3").AsString());
    return NativeValue();
  });
}

void NativePart::RegisterDeviceRisk(const char* className, const char* kind) {
  // The closure takes an owned string, so it does not rely on the lifetime of the pointer passed
  // in. One body serves the three classes, told apart by this value.
  const std::string sdk = kind;
  NativeBridge::DefineClass(className).Method("init", [sdk](const NativeArgs& args) -> NativeValue {
    const std::string key = Arg(args, 0, "init").AsString();
    NativeProxyPtr listener = Arg(args, 1, "init").AsProxy();
    // Returns straight away; a token, if there is one, comes to the listener later from the SDK
    // worker.
    DeviceRiskSdk::Start(sdk, key, listener);
    return {};
  });
}

void NativePart::RegisterNotifications() {
  NativeBridge::DefineClass(kNotificationSettingsClass).Method("GetInstance", [](const NativeArgs&) -> NativeValue {
    auto settings = MakeObject(kNotificationSettingsClass);
    // Shared by the two closures below, so that initialization can unlock checkNotifySetting. Each
    // GetInstance call makes a new object with its own flag, so the caller must use the same
    // instance for both steps.
    auto initialised = std::make_shared<bool>(false);
    settings->Method("initialization", [initialised](const NativeArgs& args) -> NativeValue {
      if (Arg(args, 0, "initialization").IsNull()) throw NativeBridgeError("initialization without an activity");
      *initialised = true;
      return {};
    });
    settings->Method("checkNotifySetting", [initialised](const NativeArgs&) -> NativeValue {
      if (!*initialised) throw NativeBridgeError("checkNotifySetting before initialization");
      // Taken from the settings at the time of the call, so a later change shows without
      // initializing again.
      return PlatformSettings::Current().notificationsAllowed;
    });
    return settings;
  });
  NativeBridge::DefineClass(kNotificationClass).Method("startForegroundNotification", [this](const NativeArgs&) {
    StartForegroundNotification();
    return NativeValue();
  });
}

void NativePart::RegisterShare() {
  // Copied into each closure below, since they outlive this function. It tests just that the first
  // argument is not null, not that it is an activity.
  auto needActivity = [](const NativeArgs& args, const char* method) {
    if (Arg(args, 0, method).IsNull()) throw NativeBridgeError(std::string(method) + " without an activity");
  };
  NativeBridge::DefineClass(kShareClass)
      .Method("setClipText",
              [this, needActivity](const NativeArgs& args) -> NativeValue {
                needActivity(args, "setClipText");
                SetClipboard(Arg(args, 1, "setClipText").AsString());
                return {};
              })
      .Method("isFilePermission",
              [this, needActivity](const NativeArgs& args) -> NativeValue {
                needActivity(args, "isFilePermission");
                // The answer is the text Y or N, not a boolean. It goes through IsGranted, so a
                // permission granted on request during this installation counts as well.
                return std::string(IsGranted("android.permission.WRITE_EXTERNAL_STORAGE") ? "Y" : "N");
              })
      .Method("scanFile",
              [this, needActivity](const NativeArgs& args) -> NativeValue {
                needActivity(args, "scanFile");
                ScanFile(Arg(args, 1, "scanFile").AsString());
                return {};
              })
      .Method("jump2QQ",
              [this, needActivity](const NativeArgs& args) -> NativeValue {
                needActivity(args, "jump2QQ");
                // The app is fixed by the method, so the caller's arguments have no say in what is
                // opened.
                OpenApp("QQ");
                return {};
              })
      .Method("jump2Wx", [this, needActivity](const NativeArgs& args) -> NativeValue {
        needActivity(args, "jump2Wx");
        OpenApp("WeChat");
        return {};
      });
}

}  // namespace engine
