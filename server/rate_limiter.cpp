#include "server/rate_limiter.h"

#include <algorithm>

namespace server {

RateLimiter::RateLimiter(std::int32_t burst, std::int32_t perHour, std::size_t maxKeys)
    : burst_(burst), perSecond_(perHour / 3600.0), maxKeys_(maxKeys) {}

double RateLimiter::Refilled(const Bucket& bucket, std::int64_t now) const {
  // A clock that steps back refills nothing rather than draining the bucket.
  const double elapsed = static_cast<double>(std::max<std::int64_t>(0, now - bucket.at));
  return std::min(burst_, bucket.tokens + elapsed * perSecond_);
}

bool RateLimiter::Take(const std::string& key, std::int64_t now) {
  if (perSecond_ <= 0) return true;
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxKeys_) {
      // A full bucket holds nothing worth keeping: drop those first. A flood of fresh keys
      // still cannot grow the map past its bound, at worst it forgets partial buckets.
      std::erase_if(buckets_, [&](const auto& entry) { return Refilled(entry.second, now) >= burst_; });
      if (buckets_.size() >= maxKeys_) buckets_.clear();
    }
    it = buckets_.emplace(key, Bucket{burst_, now}).first;
  }
  Bucket& bucket = it->second;
  bucket.tokens = Refilled(bucket, now);
  bucket.at = std::max(bucket.at, now);
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

}  // namespace server
