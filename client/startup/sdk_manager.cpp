#include "client/startup/sdk_manager.h"

#include "client/startup/ranger_app_log_sdk.h"

namespace {

bool isInit = false;

}  // namespace

void SdkManager::Init() {
  if (isInit) return;
  isInit = true;
  RangerAppLogSdk::Init();
}

void SdkManager::TrackEvent(const std::string& name) { RangerAppLogSdk::TrackEvent(name); }
