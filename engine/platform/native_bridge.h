// NativeBridge: the game's door into the device's native part, by class and method name.
//
//   auto ua = NativeBridge::CallStatic("com.vorn.common.korvel.Utils", "getUserAgent").AsString();
//   auto activity = NativeBridge::GetStatic(NativeBridge::kPlayerClass, "currentActivity").AsObject();
//   auto pm = NativeBridge::Call(activity, "getPackageManager").AsObject();
//
// The native part installed decides what the classes do: the desktop part does each thing a
// desktop can do, the headless part answers from the settings and records every call. An
// unknown class, method or field is a NativeBridgeError, as a failed lookup on a phone is;
// callers catch it where the design tolerates a missing facility.
//
// Calls are made from the main thread. Callbacks into proxies arrive on the SDK worker
// thread (SdkWorker) and go through CallBack, so they are recorded too.
#pragma once

#include "engine/platform/native_value.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// One call made across the bridge, as recorded.
struct NativeCall {
  std::string className;  // class, object class or proxy interface
  std::string method;     // method or field name
  std::vector<std::string> args;
  bool callback = false;  // a native-to-game call into a proxy
};

class NativePart;

class NativeBridge {
 public:
  // The class whose static field "currentActivity" is the running activity.
  static constexpr const char* kPlayerClass = "com.unity3d.player.UnityPlayer";

  // Replaces the native part and its classes. Without one, the headless part is installed on
  // first use.
  static void Install(std::shared_ptr<NativePart> part);
  static NativePart& Part();

  // Used by native parts to declare a class's statics.
  static NativeObject& DefineClass(const std::string& className);
  static bool HasClass(const std::string& className);

  static NativeValue CallStatic(const std::string& className, const std::string& method, const NativeArgs& args = {});
  static NativeValue GetStatic(const std::string& className, const std::string& field);
  static NativeValue Call(const NativeObjectPtr& object, const std::string& method, const NativeArgs& args = {});
  static NativeValue Get(const NativeObjectPtr& object, const std::string& field);
  // The native side calling a proxy back (on the worker thread).
  static NativeValue CallBack(const NativeProxyPtr& proxy, const std::string& method, const NativeArgs& args = {});

  // Opens an address in the system browser; only http and https addresses are opened.
  static bool OpenURL(const std::string& url);
  static bool IsWebAddress(const std::string& url);

  // The record of calls, kept while the installed part records (headless); thread-safe.
  static std::vector<NativeCall> Calls();
  static size_t CountCalls(const std::string& className, const std::string& method);
  static void ClearCalls();
  // The record keeps the latest calls up to this many.
  static constexpr size_t kMaxRecordedCalls = 20000;
};

}  // namespace engine
