/*
 * Writes a text file describing a crash, either on request or from the process's terminate
 * handler. Init checks the app id, fixes the report folder and installs the handler, which passes
 * a description of the exception to Report and then aborts. The app id, user id and folder are
 * shared under one mutex. Before a successful Init the folder is empty, so Report only logs.
 */
#include "engine/platform/crash_reporter.h"

#include "engine/core/log.h"
#include "engine/platform/platform_settings.h"
#include "engine/platform/random_text.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace engine {

namespace {

std::mutex gMutex;
bool gStarted = false;
std::string gAppId;
std::string gUserId;
std::string gFolder;

void OnTerminate() {
  std::string what = "terminate without an exception";
  // This is null when std::terminate was called with no exception being handled; the first text
  // then stands.
  if (auto error = std::current_exception()) {
    try {
      // An exception_ptr cannot be inspected directly, so it is thrown again to reach what().
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = std::string("uncaught exception: ") + e.what();
    } catch (...) {
      what = "uncaught exception of an unknown type";
    }
  }
  CrashReporter::Report(what);
  // A terminate handler must not return.
  std::abort();
}

}  // namespace

bool CrashReporter::Init(const std::string& appId, bool debugMode) {
  const bool wellFormed = appId.size() == 10 && appId.find_first_not_of("0123456789abcdef") == std::string::npos;
  if (!wellFormed) {
    Log::Warning("crash reporter: app id refused; crashes go unreported");
    return false;
  }
  std::lock_guard lock(gMutex);
  gAppId = appId;
  const std::string& dir = PlatformSettings::Current().dataDir;
  gFolder = dir.empty() ? "" : (std::filesystem::path(dir) / "crashes").string();
  // A repeated Init updates the app id and folder but installs the handler only once.
  if (!gStarted) std::set_terminate(OnTerminate);
  gStarted = true;
  if (debugMode) Log::Info("crash reporter: started in debug mode");
  return true;
}

bool CrashReporter::started() {
  std::lock_guard lock(gMutex);
  return gStarted;
}

void CrashReporter::SetUserId(const std::string& userId) {
  std::lock_guard lock(gMutex);
  gUserId = userId;
}

std::string CrashReporter::userId() {
  std::lock_guard lock(gMutex);
  return gUserId;
}

std::string CrashReporter::Report(const std::string& what) {
  std::lock_guard lock(gMutex);
  if (gFolder.empty()) {
    Log::Error("crash: {}", what);
    return "";
  }
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::error_code ec;
  std::filesystem::create_directories(gFolder, ec);
  // The random part keeps two reports from the same millisecond in separate files.
  const auto path = std::filesystem::path(gFolder) / ("crash-" + std::to_string(now) + "-" + RandomHex(6) + ".txt");
  std::ofstream out(path);
  out << "app " << gAppId << "\nuser " << gUserId << "\ntime " << now << "\n" << what << "\n";
  return path.string();
}

}  // namespace engine
