// ObjectPool: a bounded first-in first-out pool of idle objects.
//
// Offer() hands out the oldest idle object (or a new one from the factory); Into() takes one
// back while fewer than mMaxCount are idle and hands any surplus to the release action, so a
// burst never leaves more than mMaxCount objects parked.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <type_traits>
#include <utility>

template <class T>
class ObjectPool {
 public:
  using Factory = std::function<T()>;
  using Release = std::function<void(T)>;

  ObjectPool(Factory factory, Release release, int32_t maxCount)
      : mFactoryFunc(std::move(factory)), mReleaseAction(std::move(release)), mMaxCount(maxCount) {}

  T Offer() {
    if (!mPool.empty()) {
      T t = std::move(mPool.front());
      mPool.pop_front();
      // An entry may have been destroyed while it sat idle (a scene object under a dying
      // parent); it is dropped and a new object made in its place.
      if (!IsAbsent(t)) return t;
    }
    return mFactoryFunc ? mFactoryFunc() : T{};
  }

  void Into(T t) {
    if (IsAbsent(t)) return;
    if (static_cast<int64_t>(mPool.size()) < mMaxCount) {
      mPool.push_back(std::move(t));
    } else if (mReleaseAction) {
      mReleaseAction(std::move(t));
    }
  }

  // Releases idle objects, oldest first, until at most max(surplus, 0) remain.
  void Clear(int32_t surplus = 0) {
    const std::size_t keep = static_cast<std::size_t>(std::max<int32_t>(surplus, 0));
    while (mPool.size() > keep) {
      T t = std::move(mPool.front());
      mPool.pop_front();
      if (mReleaseAction && !IsAbsent(t)) mReleaseAction(std::move(t));
    }
  }

  std::size_t IdleCount() const { return mPool.size(); }
  int32_t maxCount() const { return mMaxCount; }

 private:
  static bool IsAbsent(const T& t) {
    if constexpr (std::is_constructible_v<bool, const T&>) {
      return !static_cast<bool>(t);
    } else {
      return false;
    }
  }

  std::deque<T> mPool;
  Factory mFactoryFunc;
  Release mReleaseAction;
  int32_t mMaxCount;
};
