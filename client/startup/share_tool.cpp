/*
 * Sends every helper through one Call, which puts the current activity ahead of the arguments and
 * turns a bridge error into a log line and a null value. The void helpers therefore fail quietly,
 * and a failed permission question reads as not granted.
 */
#include "client/startup/share_tool.h"

#include "engine/core/log.h"
#include "engine/platform/native_bridge.h"

namespace {

engine::NativeValue Call(const char* method, engine::NativeArgs extra = {}) {
  using engine::NativeBridge;
  try {
    engine::NativeArgs args{NativeBridge::GetStatic(NativeBridge::kPlayerClass, "currentActivity")};
    args.insert(args.end(), extra.begin(), extra.end());
    return NativeBridge::CallStatic(ShareTool::kClass, method, args);
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("share: {} failed: {}", method, e.what());
    return {};
  }
}

}  // namespace

void ShareTool::SetClipText(const std::string& text) { Call("setClipText", {text}); }

bool ShareTool::IsFilePermission() {
  auto answer = Call("isFilePermission");
  // The null test comes first because a failed call has no string to read.
  return !answer.IsNull() && answer.AsString() == "Y";
}

void ShareTool::ScanFile(const std::string& path) { Call("scanFile", {path}); }

void ShareTool::Jump2QQ() { Call("jump2QQ"); }

void ShareTool::Jump2Wx() { Call("jump2Wx"); }
