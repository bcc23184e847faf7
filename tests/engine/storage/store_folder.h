/*
 * Test fixture that prepares a folder under the system's temporary path and names a store file
 * inside it, without creating that file.
 */
#pragma once
// A fresh folder per key-value store test, removed afterwards.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/storage/key_value_store.h"

namespace engine {

class StoreFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() /
              ("lunaveo-kv-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // Passing an error_code keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::filesystem::path file() const { return folder_ / KeyValueStore::kFileName; }

  std::filesystem::path folder_;
};

}  // namespace engine
