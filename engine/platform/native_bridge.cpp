/*
 * Routes calls by class and method name to objects that the installed native part has declared,
 * and keeps a bounded log of them when that part asks for it. Lookups install the headless part if
 * none is there, record the call and then invoke it. Callbacks take the same recording path from
 * the worker thread, which is why the log has a mutex and the recording flag is atomic. The class
 * table has no lock and belongs to the main thread.
 */
#include "engine/platform/native_bridge.h"

#include "engine/core/log.h"
#include "engine/platform/headless_native_part.h"
#include "engine/platform/native_part.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <map>
#include <mutex>

namespace engine {

namespace {

struct BridgeState {
  std::shared_ptr<NativePart> part;
  std::atomic<bool> recording{false};  // read by callbacks on the worker thread
  std::map<std::string, std::shared_ptr<NativeObject>> classes;
  std::mutex logMutex;  // proxies are called back on the worker thread
  std::deque<NativeCall> log;
};

BridgeState& State() {
  static BridgeState state;
  return state;
}

void EnsurePart() {
  if (!State().part) NativeBridge::Install(std::make_shared<HeadlessNativePart>());
}

void Record(const std::string& cls, const std::string& method, const NativeArgs& args, bool callback) {
  BridgeState& s = State();
  if (!s.recording) return;
  NativeCall call{cls, method, {}, callback};
  call.args.reserve(args.size());
  // Arguments are turned into text before the lock is taken, so the mutex is held just for the
  // push and the trim.
  for (const auto& a : args) call.args.push_back(a.Describe());
  std::lock_guard lock(s.logMutex);
  s.log.push_back(std::move(call));
  // One entry is added at a time, so dropping one is enough to keep the limit.
  if (s.log.size() > NativeBridge::kMaxRecordedCalls) s.log.pop_front();
}

NativeObject& ClassOf(const std::string& className) {
  EnsurePart();
  auto it = State().classes.find(className);
  if (it == State().classes.end()) throw NativeBridgeError("no native class " + className);
  return *it->second;
}

}  // namespace

void NativeBridge::Install(std::shared_ptr<NativePart> part) {
  BridgeState& s = State();
  // The old part's methods hold a raw pointer to it, so the table is emptied before the part is
  // released.
  s.classes.clear();
  s.part = std::move(part);
  s.recording = s.part && s.part->RecordsCalls();
  {
    std::lock_guard lock(s.logMutex);
    s.log.clear();
  }
  // The part is already stored by now, so a lookup made while it registers does not install
  // another one. Installing null leaves the bridge empty until the next use brings in the headless
  // part.
  if (s.part) s.part->Register();
}

NativePart& NativeBridge::Part() {
  EnsurePart();
  return *State().part;
}

NativeObject& NativeBridge::DefineClass(const std::string& className) {
  // Asking again for a known name returns the same object, so several places can add members to
  // one class. The reference holds until the next Install clears the table.
  auto& slot = State().classes[className];
  if (!slot) slot = std::make_shared<NativeObject>(className);
  return *slot;
}

bool NativeBridge::HasClass(const std::string& className) {
  EnsurePart();
  return State().classes.count(className) > 0;
}

NativeValue NativeBridge::CallStatic(const std::string& className, const std::string& method, const NativeArgs& args) {
  NativeObject& cls = ClassOf(className);
  // Recorded before the invocation, so a call that throws inside still appears in the log. An
  // unknown class has already thrown above and leaves no entry.
  Record(className, method, args, false);
  return cls.Invoke(method, args);
}

NativeValue NativeBridge::GetStatic(const std::string& className, const std::string& field) {
  NativeObject& cls = ClassOf(className);
  Record(className, field, {}, false);
  return cls.Get(field);
}

NativeValue NativeBridge::Call(const NativeObjectPtr& object, const std::string& method, const NativeArgs& args) {
  if (!object) throw NativeBridgeError("call of " + method + " on a null native object");
  Record(object->className(), method, args, false);
  return object->Invoke(method, args);
}

NativeValue NativeBridge::Get(const NativeObjectPtr& object, const std::string& field) {
  if (!object) throw NativeBridgeError("read of " + field + " on a null native object");
  Record(object->className(), field, {}, false);
  return object->Get(field);
}

NativeValue NativeBridge::CallBack(const NativeProxyPtr& proxy, const std::string& method, const NativeArgs& args) {
  // A missing listener is quietly skipped and not recorded, unlike a null object in Call, which
  // throws.
  if (!proxy) return {};
  Record(proxy->interfaceName(), method, args, true);
  return proxy->Invoke(method, args);
}

bool NativeBridge::IsWebAddress(const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https") return false;
  // Something must follow the scheme, and nothing that a shell or launcher could read as more.
  if (url.size() == colon + 3) return false;
  return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

bool NativeBridge::OpenURL(const std::string& url) {
  NativeArgs args{url};
  EnsurePart();
  // Recorded before the check, so refused addresses can be seen in the log too.
  Record("Application", "OpenURL", args, false);
  if (!IsWebAddress(url)) {
    Log::Warning("open address refused: only http and https addresses are opened");
    return false;
  }
  return State().part->OpenUrl(url);
}

std::vector<NativeCall> NativeBridge::Calls() {
  BridgeState& s = State();
  std::lock_guard lock(s.logMutex);
  return {s.log.begin(), s.log.end()};
}

size_t NativeBridge::CountCalls(const std::string& className, const std::string& method) {
  BridgeState& s = State();
  std::lock_guard lock(s.logMutex);
  // Counts calls and callbacks alike, among the entries still kept.
  return static_cast<size_t>(std::count_if(s.log.begin(), s.log.end(), [&](const NativeCall& c) {
    return c.className == className && c.method == method;
  }));
}

void NativeBridge::ClearCalls() {
  BridgeState& s = State();
  std::lock_guard lock(s.logMutex);
  s.log.clear();
}

}  // namespace engine
