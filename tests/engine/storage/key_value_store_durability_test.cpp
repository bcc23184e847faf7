// Durability of the key-value store, seen from below: a killed process cannot tell a durable
// store from one with syncing switched off (the page cache outlives the process), so these
// tests watch the file operations SQLite performs through a recording VFS and check that a
// write returns only after what it wrote was synced to the disk.
#include "engine/storage/key_value_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/storage/store_folder.h"

namespace engine {
namespace {

// ---- a VFS that forwards to the default one and records writes and syncs ----

struct FileEvent {
  enum Kind { kWrite, kSync } kind;
  std::string file;  // the name the file was opened with
};

struct Recorder {
  std::mutex mutex;
  std::vector<FileEvent> events;
  void Add(FileEvent::Kind kind, const std::string& file) {
    std::lock_guard lock(mutex);
    events.push_back({kind, file});
  }
  std::vector<FileEvent> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(events, {});
  }
};

Recorder& TheRecorder() {
  static Recorder recorder;
  return recorder;
}

// Our file object: SQLite allocates szOsFile bytes; the real file follows our header.
struct RecordingFile {
  sqlite3_file base;
  sqlite3_file* real;
  char name[512];
};

sqlite3_vfs* RealVfs() {
  static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  return real;
}

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<RecordingFile*>(f)->real; }

int Close(sqlite3_file* f) { return Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK; }
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), p, n, o); }
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  TheRecorder().Add(FileEvent::kWrite, reinterpret_cast<RecordingFile*>(f)->name);
  return Real(f)->pMethods->xWrite(Real(f), p, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int Sync(sqlite3_file* f, int flags) {
  const int rc = Real(f)->pMethods->xSync(Real(f), flags);
  if (rc == SQLITE_OK) TheRecorder().Add(FileEvent::kSync, reinterpret_cast<RecordingFile*>(f)->name);
  return rc;
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }

// Version 2 methods: memory-mapped reads (version 3) stay off, so every page goes through Read.
const sqlite3_io_methods kMethods = {
    2,        Close,      Read,        Write,    Truncate, Sync,   FileSize,
    Lock,     Unlock,     CheckReservedLock,     FileControl,      SectorSize,
    DeviceCharacteristics, ShmMap,   ShmLock,  ShmBarrier, ShmUnmap, nullptr, nullptr};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<RecordingFile*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  std::snprintf(file->name, sizeof file->name, "%s", name ? name : "");
  const int rc = RealVfs()->xOpen(RealVfs(), name, file->real, flags, outFlags);
  // SQLite calls xClose even when the open failed, once pMethods is set.
  file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
  return rc;
}

// Registers the recording VFS as the default for as long as it lives.
class RecordingVfs {
 public:
  RecordingVfs() {
    vfs_ = *RealVfs();
    vfs_.zName = "lunaveo-recording";
    vfs_.szOsFile = static_cast<int>(sizeof(RecordingFile)) + RealVfs()->szOsFile;
    vfs_.xOpen = Open;
    vfs_.pNext = nullptr;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~RecordingVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(RealVfs(), 1);
  }

 private:
  sqlite3_vfs vfs_{};
};

using KeyValueStoreDurabilityTest = StoreFolder;

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Every write a call made to the log is covered by a later sync of the log, before it returned.
void ExpectWritesSyncedBeforeReturn(const std::vector<FileEvent>& events, const char* what) {
  bool wroteLog = false;
  bool pendingWrite = false;
  for (const FileEvent& e : events) {
    if (!EndsWith(e.file, "-wal")) continue;
    if (e.kind == FileEvent::kWrite) wroteLog = pendingWrite = true;
    if (e.kind == FileEvent::kSync) pendingWrite = false;
  }
  EXPECT_TRUE(wroteLog) << what << ": a write goes to the write-ahead log";
  EXPECT_FALSE(pendingWrite) << what << ": returned before the log was synced";
}

TEST_F(KeyValueStoreDurabilityTest, EveryReturnedWriteWasSyncedToTheLog) {
  RecordingVfs vfs;
  KeyValueStore store(file());
  TheRecorder().Take();

  struct Case {
    const char* what;
    std::function<bool()> write;
  };
  const Case cases[] = {
      {"SetString", [&] { return store.SetString("player_account", "{\"level\":3}"); }},
      {"SetInt", [&] { return store.SetInt("auto_cut", 1); }},
      {"overwrite", [&] { return store.SetInt("auto_cut", 0); }},
      {"DeleteKey", [&] { return store.DeleteKey("auto_cut"); }},
      {"DeleteAll", [&] { return store.DeleteAll(); }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.write()) << c.what;
    ExpectWritesSyncedBeforeReturn(TheRecorder().Take(), c.what);
  }
  // Reads write nothing and need no sync.
  store.GetString("player_account");
  for (const FileEvent& e : TheRecorder().Take()) EXPECT_NE(e.kind, FileEvent::kWrite) << e.file;
}

TEST_F(KeyValueStoreDurabilityTest, TheFileIsInWriteAheadLogMode) {
  { KeyValueStore store(file()); ASSERT_TRUE(store.SetInt("k", 1)); }
  // The journal mode is kept in the file itself, so another connection reads it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  sqlite3_finalize(s);
  sqlite3_close(db);
}

}  // namespace
}  // namespace engine
