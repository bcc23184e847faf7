// Persistent key-value store of texts and integers, on SQLite.
//
// Every write is its own transaction in WAL mode with full syncing, so a Set or Delete that has
// returned survives a crash of the process or the machine, and a process killed in the middle of
// a write leaves either the previous value or the new one, never a torn mix. Each key holds
// either a text or an integer; reading it as the other kind answers the default, the way the
// game's saved-state code expects.
//
// The process-wide store lives in the data folder (LUNAVEO_DATA, else a per-user default) and is
// opened on first use. Tests open their own store on a path, or re-point the process-wide one at
// a temporary folder with OpenInstance. Calls are serialised internally, so the image cache's
// worker may use the store beside the main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {

class KeyValueStore {
 public:
  // The file name inside a data folder.
  static constexpr std::string_view kFileName = "store.sqlite";

  // Opens (creating when missing) the store file at `file`; the parent folder is created too.
  // Throws std::runtime_error when the file cannot be opened as a store.
  explicit KeyValueStore(const std::filesystem::path& file);
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // The process-wide store, opened on DataFolder() the first time it is asked for.
  static KeyValueStore& Instance();
  // Re-opens the process-wide store on `folder` (tests, and a restart on another folder).
  // References obtained earlier from Instance() stay valid and follow the new folder.
  static KeyValueStore& OpenInstance(const std::filesystem::path& folder);
  // LUNAVEO_DATA when set and not empty; else $XDG_DATA_HOME/lunaveo, ~/.local/share/lunaveo,
  // or ./lunaveo-data when no home is known.
  static std::filesystem::path DataFolder();

  bool HasKey(std::string_view key) const;

  // The text under `key`, or `defaultValue` when the key is missing or holds an integer.
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  // The integer under `key`, or `defaultValue` when the key is missing or holds a text.
  std::int64_t GetInt(std::string_view key, std::int64_t defaultValue = 0) const;

  // Writes return false (and change nothing) when the disk refused the write; the reason is in
  // lastError().
  bool SetString(std::string_view key, std::string_view value);
  bool SetInt(std::string_view key, std::int64_t value);
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

  // The file this store is open on.
  const std::filesystem::path& path() const { return path_; }
  // The message of the last failed call, empty when none failed yet.
  std::string lastError() const;

 private:
  struct Db;

  void Reopen(const std::filesystem::path& file);

  mutable std::mutex mutex_;
  std::filesystem::path path_;
  std::unique_ptr<Db> db_;
  mutable std::string lastError_;
};

}  // namespace engine
