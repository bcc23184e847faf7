#pragma once
// Token buckets by key (a device id, an address): a burst at once, then a steady rate.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
 public:
  // `perHour` 0 lets everything through.
  RateLimiter(std::int32_t burst, std::int32_t perHour, std::size_t maxKeys = 100000);

  // Takes one from the key's bucket at `now` (Unix seconds); false when it is empty, and then
  // nothing is taken.
  bool Take(const std::string& key, std::int64_t now);

 private:
  struct Bucket {
    double tokens = 0;
    std::int64_t at = 0;
  };
  double Refilled(const Bucket& bucket, std::int64_t now) const;

  double burst_;
  double perSecond_;
  std::size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server
