/*
 * Checks a file-backed key-value store for strings and 64-bit integers: defaults, overwriting,
 * changing kind, deleting, reopening, sharing one file between handles, and choosing the data
 * folder. The fixture gives each test its own folder, and file() names the store inside it. The
 * last test forks a writer that stores a numbered payload, then a counter, then reports the number
 * through a pipe. The parent kills it, reopens the same file and compares what is stored with the
 * last number reported.
 */
#include "engine/storage/key_value_store.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tests/engine/storage/store_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using KeyValueStoreTest = StoreFolder;

TEST_F(KeyValueStoreTest, MissingKeysAnswerTheDefault) {
  KeyValueStore store(file());
  EXPECT_FALSE(store.HasKey("player_account"));
  EXPECT_EQ(store.GetString("player_account"), "");
  EXPECT_EQ(store.GetString("player_account", "{}"), "{}");
  EXPECT_EQ(store.GetInt("auto_cut"), 0);
  EXPECT_EQ(store.GetInt("auto_cut", -7), -7);
}

TEST_F(KeyValueStoreTest, ValuesRoundTripAndOverwrite) {
  KeyValueStore store(file());
  struct Case {
    std::string key;
    std::string text;
  };
  // These values break naive storage: an empty text that must differ from a missing key,
  // multi-byte characters, a NUL in the middle (the explicit length 3 keeps the "b"), and quotes
  // in both key and text that must stay plain data.
  const Case cases[] = {
      {"empty", ""},
      {"json", R"({"sound":true,"vibrate":false})"},
      {"chinese", "红包券 0.30元"},
      {"embedded nul", std::string("a\0b", 3)},
      {"quote's", "it's \"quoted\"; DROP TABLE kv; --"},
  };
  for (const auto& c : cases) ASSERT_TRUE(store.SetString(c.key, c.text)) << c.key;
  // Reading starts only after every write, so a key that overwrote another would show up. The
  // non-empty default tells a stored "" from an absent key.
  for (const auto& c : cases) {
    EXPECT_TRUE(store.HasKey(c.key)) << c.key;
    EXPECT_EQ(store.GetString(c.key, "default"), c.text) << c.key;
  }
  ASSERT_TRUE(store.SetString("json", "{}"));
  EXPECT_EQ(store.GetString("json"), "{}");

  // Zero and -1 are ordinary values, not signs of absence, and 1 << 40 does not fit in 32 bits, so
  // a narrowed integer would be caught. The default 99 is not among them.
  for (std::int64_t v : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{20261223},
                         std::int64_t{1} << 40}) {
    ASSERT_TRUE(store.SetInt("n", v));
    EXPECT_EQ(store.GetInt("n", 99), v);
  }
}

TEST_F(KeyValueStoreTest, ReadingTheOtherKindAnswersTheDefault) {
  KeyValueStore store(file());
  // The text looks like a number on purpose: GetInt must answer -1 here, not convert it to 12.
  ASSERT_TRUE(store.SetString("text", "12"));
  ASSERT_TRUE(store.SetInt("number", 12));
  EXPECT_EQ(store.GetInt("text", -1), -1);
  EXPECT_EQ(store.GetString("number", "none"), "none");
  // A key changes kind when written as the other kind.
  ASSERT_TRUE(store.SetInt("text", 5));
  EXPECT_EQ(store.GetInt("text", -1), 5);
  EXPECT_EQ(store.GetString("text", "none"), "none");
}

TEST_F(KeyValueStoreTest, DeleteKeyAndDeleteAll) {
  KeyValueStore store(file());
  ASSERT_TRUE(store.SetString("a", "1"));
  ASSERT_TRUE(store.SetInt("b", 2));
  ASSERT_TRUE(store.SetInt("c", 3));
  ASSERT_TRUE(store.DeleteKey("a"));
  // Deleting an absent key counts as success, so callers need no HasKey check first.
  ASSERT_TRUE(store.DeleteKey("never-there"));
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_TRUE(store.HasKey("b"));
  ASSERT_TRUE(store.DeleteAll());
  EXPECT_FALSE(store.HasKey("b"));
  EXPECT_FALSE(store.HasKey("c"));
  ASSERT_TRUE(store.SetInt("c", 4));  // still usable afterwards
  EXPECT_EQ(store.GetInt("c"), 4);
}

TEST_F(KeyValueStoreTest, ValuesSurviveReopening) {
  {
    // The inner scope destroys this store before the file is opened again, so the later reads
    // can't be answered from its memory.
    KeyValueStore store(file());
    ASSERT_TRUE(store.SetString("sign_in", R"({"days":[1,2,3]})"));
    ASSERT_TRUE(store.SetInt("app_first_login", 1));
    ASSERT_TRUE(store.SetInt("gone", 1));
    ASSERT_TRUE(store.DeleteKey("gone"));
  }
  KeyValueStore again(file());
  EXPECT_EQ(again.GetString("sign_in"), R"({"days":[1,2,3]})");
  EXPECT_EQ(again.GetInt("app_first_login"), 1);
  EXPECT_FALSE(again.HasKey("gone"));
}

TEST_F(KeyValueStoreTest, TwoHandlesOnOneFileSeeEachOthersWrites) {
  KeyValueStore writer(file());
  KeyValueStore reader(file());
  // Both handles are already open, so each read must notice a write made through the other one
  // without reopening.
  ASSERT_TRUE(writer.SetInt("k", 1));
  EXPECT_EQ(reader.GetInt("k"), 1);
  ASSERT_TRUE(reader.SetInt("k", 2));
  EXPECT_EQ(writer.GetInt("k"), 2);
}

TEST_F(KeyValueStoreTest, OpenFailsLoudlyOnAFileThatIsNotAStore) {
  {
    std::FILE* f = std::fopen(file().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not an SQLite database, just some text long enough to be read", f);
    std::fclose(f);
  }
  EXPECT_THROW(KeyValueStore store(file()), std::runtime_error);
}

TEST_F(KeyValueStoreTest, OpenCreatesMissingFolders) {
  const fs::path nested = folder_ / "a" / "b" / KeyValueStore::kFileName;
  KeyValueStore store(nested);
  ASSERT_TRUE(store.SetInt("x", 1));
  EXPECT_TRUE(fs::exists(nested));
}

TEST_F(KeyValueStoreTest, DataFolderFollowsTheSetting) {
  const char* saved = std::getenv("LUNAVEO_DATA");
  // The text is copied because a later setenv may invalidate the pointer from getenv. After this,
  // the pointer serves only to tell whether the variable was set at all.
  const std::string savedValue = saved ? saved : "";
  ::setenv("LUNAVEO_DATA", folder_.c_str(), 1);
  EXPECT_EQ(KeyValueStore::DataFolder(), folder_);
  ::setenv("LUNAVEO_DATA", "", 1);
  // An empty setting counts as no setting: the answer is some other folder, neither the empty path
  // nor the one set before.
  EXPECT_NE(KeyValueStore::DataFolder(), fs::path());
  EXPECT_NE(KeyValueStore::DataFolder(), folder_);
  if (saved) ::setenv("LUNAVEO_DATA", savedValue.c_str(), 1); else ::unsetenv("LUNAVEO_DATA");
}

TEST_F(KeyValueStoreTest, OpenInstanceRepointsTheProcessWideStore) {
  const fs::path first = folder_ / "first";
  const fs::path second = folder_ / "second";
  // OpenInstance takes a folder and adds kFileName itself, as the path() check at the end shows.
  // The object stays the same when repointed, so references taken earlier now read the new folder.
  KeyValueStore& store = KeyValueStore::OpenInstance(first);
  ASSERT_TRUE(store.SetInt("where", 1));
  KeyValueStore& moved = KeyValueStore::OpenInstance(second);
  EXPECT_EQ(&store, &moved);
  EXPECT_EQ(&KeyValueStore::Instance(), &store);
  EXPECT_FALSE(store.HasKey("where"));
  // Reopening the first folder is what a restart of the process looks like.
  KeyValueStore::OpenInstance(first);
  EXPECT_EQ(KeyValueStore::Instance().GetInt("where"), 1);
  EXPECT_EQ(KeyValueStore::Instance().path(), first / KeyValueStore::kFileName);
}

// ---------------------------------------------------------------------------------------------
// A real child process writes in a loop and is killed with SIGKILL in the middle of a write.
// The payload is large enough that a write spans many pages, so a torn write would show as a
// payload whose pages disagree about their sequence number.

std::string Payload(std::uint32_t seq) {
  // The number is repeated through the whole text, so stale bytes in any part betray themselves.
  // For seq 7 the block is the 6 bytes "seq=7;", repeated 43691 times to reach 262146 bytes, and
  // "end" makes it 262149.
  std::string block = "seq=" + std::to_string(seq) + ";";
  std::string out;
  out.reserve(256 * 1024 + block.size());
  while (out.size() < 256 * 1024) out += block;
  out += "end";
  return out;
}

// The sequence number a payload was written with, or -1 when the payload is not intact.
long long DecodePayload(const std::string& text) {
  if (text.rfind("seq=", 0) != 0) return -1;
  const auto semi = text.find(';');
  if (semi == std::string::npos) return -1;
  const long long seq = std::stoll(text.substr(4, semi - 4));
  // Only the first block is parsed; rebuilding the full payload and comparing it whole proves the
  // rest, including the length and the closing "end".
  return text == Payload(static_cast<std::uint32_t>(seq)) ? seq : -1;
}

// Runs in the forked child and leaves only through _exit, so the child never returns into the
// test, runs the fixture's TearDown or flushes output buffers copied from the parent. Exit codes:
// 2 for an exception, 3 for a refused write, 4 for a failed acknowledgement.
[[noreturn]] void RunWriter(const fs::path& file, int ackFd) {
  try {
    KeyValueStore store(file);
    for (std::uint32_t seq = 1;; ++seq) {
      // The order matters to the parent: blob, counter, acknowledgement. At any instant the
      // counter is level with the blob or one behind it.
      if (!store.SetString("blob", Payload(seq))) ::_exit(3);
      if (!store.SetInt("counter", seq)) ::_exit(3);
      // Only a returned write is acknowledged: the parent checks it is never lost.
      if (::write(ackFd, &seq, sizeof seq) != sizeof seq) ::_exit(4);
    }
  } catch (...) {
    ::_exit(2);
  }
}

TEST_F(KeyValueStoreTest, WriterKilledMidWriteLeavesOldOrNewValueAndKeepsReturnedWrites) {
  // The fixed seed repeats the same targets on every run, though the exact moment of each kill
  // still depends on scheduling.
  std::mt19937 rng(1234);
  for (int round = 0; round < 6; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      // The store is opened after the fork, in the child alone; the parent opens the file only
      // once the child is dead.
      RunWriter(file(), fds[1]);
    }
    ::close(fds[1]);

    // Wait for a varying number of acknowledged writes, then kill without warning.
    const std::uint32_t target = 3 + rng() % 20;
    // The target lies between 3 and 22, so by the time of the kill both keys have been overwritten
    // by this round and no value from an earlier round can pass. The parent closed its write end,
    // which lets read report the end once the child is gone.
    std::uint32_t acked = 0;
    std::uint32_t seq = 0;
    while (acked < target && ::read(fds[0], &seq, sizeof seq) == sizeof seq) acked = seq;
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // Reaping the child first guarantees that nothing more enters the pipe, so the drain below
    // ends and sees every acknowledgement.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Acknowledgements already in the pipe were returned writes too.
    while (::read(fds[0], &seq, sizeof seq) == sizeof seq) acked = seq;
    ::close(fds[0]);
    // A writer that had already exited by itself would still accept the kill as an unreaped child;
    // only the status tells the two apart.
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, status " << status;
    ASSERT_GE(acked, target);

    KeyValueStore store(file());
    const long long blob = DecodePayload(store.GetString("blob"));
    const std::int64_t counter = store.GetInt("counter", -1);
    SCOPED_TRACE("round " + std::to_string(round) + ", acknowledged " + std::to_string(acked));
    // Each round's writer starts again at 1, so the acknowledged write or the one in flight.
    EXPECT_TRUE(blob == acked || blob == acked + 1) << "blob " << blob;
    EXPECT_TRUE(counter == acked || counter == acked + 1) << "counter " << counter;
    // With 7 acknowledged, a kill during the next blob write leaves blob 7 or 8 with counter 7,
    // and one during the counter write leaves blob 8 with counter 7 or 8. A damaged blob decodes
    // to -1 and fails the check on the blob above.
    EXPECT_TRUE(counter == blob || counter + 1 == blob) << "blob " << blob << " counter " << counter;
  }
}

}  // namespace
}  // namespace engine
