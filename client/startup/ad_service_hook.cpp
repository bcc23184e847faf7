/*
 * Keeps one process-wide set of ad-service functions that Install replaces as a whole; the
 * function-local static builds it on first use, whatever order other static objects start in.
 */
#include "client/startup/ad_service_hook.h"

#include "engine/core/main_thread.h"

namespace {
AdServiceHook& Stored() {
  static AdServiceHook hook;
  return hook;
}
}  // namespace

void AdServiceHook::Install(AdServiceHook hook) { Stored() = std::move(hook); }

const AdServiceHook& AdServiceHook::Current() { return Stored(); }

void AdServiceHook::RunActionInMainThread(std::function<void()> action) {
  if (Stored().runActionInMainThread) {
    Stored().runActionInMainThread(std::move(action));
  } else {
    engine::MainThread::Post(std::move(action));
  }
}
