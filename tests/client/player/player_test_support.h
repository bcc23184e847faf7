#pragma once
// Shared set-up for the player tests: a key-value store in a fresh temporary folder and a
// fixed wall clock (dates and Unix time), so saved state and day changes are under control.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "client/util/time_utils.h"
#include "engine/storage/key_value_store.h"

namespace player_test {

// yyyyMMdd at local noon, so a time-zone setting cannot move the day.
inline std::chrono::system_clock::time_point LocalNoon(int dateInt) {
  std::tm tm{};
  tm.tm_year = dateInt / 10000 - 1900;
  tm.tm_mon = (dateInt / 100) % 100 - 1;
  tm.tm_mday = dateInt % 100;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("lunaveo-player-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
               std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    engine::KeyValueStore::OpenInstance(folder_);
    SetNow(std::chrono::system_clock::from_time_t(1766460000));
  }
  void TearDown() override {
    TimeUtils::SetClock(nullptr);
    // Leave the process-wide store on a folder that still exists for later suites.
    engine::KeyValueStore::OpenInstance(folder_.string() + "-closed");
    std::filesystem::remove_all(folder_);
    std::filesystem::remove_all(folder_.string() + "-closed");
  }

  void SetNow(std::chrono::system_clock::time_point now) {
    now_ = now;
    TimeUtils::SetClock([this] { return now_; });
  }
  void SetToday(int dateInt) { SetNow(LocalNoon(dateInt)); }
  void AdvanceSeconds(int64_t seconds) { SetNow(now_ + std::chrono::seconds(seconds)); }

  engine::KeyValueStore& Store() { return engine::KeyValueStore::Instance(); }

  std::filesystem::path folder_;
  std::chrono::system_clock::time_point now_;
};

}  // namespace player_test
