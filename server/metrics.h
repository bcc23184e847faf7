#pragma once
// Request counts and latencies by path, written in the Prometheus text format.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace server {

class Metrics {
 public:
  // Upper bounds of the latency buckets, in seconds.
  static constexpr std::array<double, 10> kBuckets = {0.0005, 0.001, 0.002, 0.005, 0.01,
                                                      0.025,  0.05,  0.1,   0.5,   1.0};

  void Record(const std::string& path, int code, double seconds);
  std::string Render() const;

 private:
  struct Series {
    std::atomic<std::uint64_t> count{0};
    std::atomic<std::uint64_t> errors{0};       // answers with a non-zero code
    std::atomic<std::uint64_t> microseconds{0};
    std::array<std::atomic<std::uint64_t>, kBuckets.size()> buckets{};
  };
  Series& SeriesFor(const std::string& path);

  mutable std::mutex mutex_;  // guards the map's shape only; counters are atomic
  std::map<std::string, std::unique_ptr<Series>> series_;
};

}  // namespace server
