/*
 * Checks a pool of reusable objects with a fixed maximum of idle entries. Offer hands out the
 * oldest idle object or has the factory make one; Into takes an object back, or passes it to the
 * release callback when the pool is full. Clear releases from the old end down to a given number.
 * Numbered items show which object went where.
 */
#include "client/ui/object_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Item {
  int id;
};

class ObjectPoolTest : public ::testing::Test {
 protected:
  // Both are declared before the pool and so outlive it, since its callbacks write to them.
  int made = 0;
  std::vector<int> released;
  ObjectPool<std::shared_ptr<Item>> pool{
      [this] { return std::make_shared<Item>(Item{made++}); },
      [this](std::shared_ptr<Item> t) { released.push_back(t->id); }, 8};
};

TEST_F(ObjectPoolTest, PoolOfEightKeepsEightAndReleasesTheNinth) {
  std::vector<std::shared_ptr<Item>> out;
  for (int i = 0; i < 9; ++i) out.push_back(pool.Offer());
  EXPECT_EQ(made, 9);
  // Ids 0 to 7 fill the eight places, and id 8 finds none and is released.
  for (auto& t : out) pool.Into(t);
  EXPECT_EQ(pool.IdleCount(), 8u);
  EXPECT_EQ(released, std::vector<int>{8});
}

TEST_F(ObjectPoolTest, OfferIsFirstInFirstOut) {
  auto x = pool.Offer();
  auto y = pool.Offer();
  // y has id 1 but goes in first, so it must come out before x with id 0; a stack would swap them.
  pool.Into(y);
  pool.Into(x);
  EXPECT_EQ(pool.Offer()->id, y->id);
  EXPECT_EQ(pool.Offer()->id, x->id);
  EXPECT_EQ(pool.Offer()->id, 2);  // empty again: the factory makes a new one
}

TEST_F(ObjectPoolTest, AbsentObjectsAreNeverPooled) {
  pool.Into(nullptr);
  EXPECT_EQ(pool.IdleCount(), 0u);
  EXPECT_TRUE(released.empty());
}

TEST_F(ObjectPoolTest, ClearReleasesOldestUntilSurplusRemains) {
  std::vector<std::shared_ptr<Item>> out;
  for (int i = 0; i < 5; ++i) out.push_back(pool.Offer());
  for (auto& t : out) pool.Into(t);
  // Five idle less the two to keep leaves three to release, oldest first: 0, 1 and 2. Ids 3 and 4
  // stay until the next Clear.
  pool.Clear(2);
  EXPECT_EQ(released, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(pool.IdleCount(), 2u);
  pool.Clear(-4);  // a negative surplus means none kept
  EXPECT_EQ(pool.IdleCount(), 0u);
  EXPECT_EQ(released, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Entries that went away while idle (weak handles to destroyed objects) are skipped.
TEST(ObjectPoolWeak, DeadIdleEntriesAreSkipped) {
  struct Weak {
    std::weak_ptr<Item> w;
    // The pool sees through this conversion whether an entry is still alive.
    explicit operator bool() const { return !w.expired(); }
  };
  auto alive = std::make_shared<Item>(Item{1});
  int made = 0;
  ObjectPool<Weak> pool([&] { ++made; return Weak{alive}; }, nullptr, 8);
  {
    auto dying = std::make_shared<Item>(Item{2});
    pool.Into(Weak{dying});
  }
  // The item has died with its scope but still counts as idle; it is dropped only when Offer comes
  // across it and turns to the factory.
  EXPECT_EQ(pool.IdleCount(), 1u);
  Weak got = pool.Offer();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(got.w.lock()->id, 1);
}

TEST(ObjectPoolZero, ZeroMaximumReleasesEverything) {
  std::vector<int> released;
  ObjectPool<int*> pool(nullptr, [&](int* p) { released.push_back(*p); }, 0);
  int v = 5;
  // With no room at all, the object goes straight to the release callback.
  pool.Into(&v);
  EXPECT_EQ(pool.IdleCount(), 0u);
  EXPECT_EQ(released, std::vector<int>{5});
  EXPECT_EQ(pool.Offer(), nullptr);  // no factory: an empty value
}

}  // namespace
