/*
 * Counts answered requests by path and renders the totals as Prometheus text. Record finds or
 * creates the path's series under the mutex, then updates its atomic counters without it, so
 * requests contend only for the lookup. Render holds the mutex while it walks the map, but
 * counters may still move meanwhile, so its figures are not one exact snapshot.
 */
#include "server/metrics.h"

#include <cstdio>

namespace server {

// The reference outlives the lock: each Series sits behind its own unique_ptr, so later insertions
// do not move it, and no entry is erased.
Metrics::Series& Metrics::SeriesFor(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto& slot = series_[path];
  if (!slot) slot = std::make_unique<Series>();
  return *slot;
}

void Metrics::Record(const std::string& path, int code, double seconds) {
  Series& s = SeriesFor(path);
  // Relaxed order suffices because no counter is used to publish other data.
  s.count.fetch_add(1, std::memory_order_relaxed);
  if (code != 0) s.errors.fetch_add(1, std::memory_order_relaxed);
  // Kept as whole microseconds so that the sum is an integer atomic: 0.0123 s adds about 12300.
  s.microseconds.fetch_add(static_cast<std::uint64_t>(seconds * 1e6), std::memory_order_relaxed);
  // Buckets are cumulative, as Prometheus expects: 0.003 s raises the seven from 0.005 up to 1.0.
  // A request over 1 s raises none and appears only under +Inf.
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    if (seconds <= kBuckets[i]) s.buckets[i].fetch_add(1, std::memory_order_relaxed);
  }
}

std::string Metrics::Render() const {
  std::string out;
  out += "# HELP lunaveo_requests_total Requests answered, by path.\n";
  out += "# TYPE lunaveo_requests_total counter\n";
  std::lock_guard lock(mutex_);
  char line[256];
  for (const auto& [path, s] : series_) {
    std::snprintf(line, sizeof line, "lunaveo_requests_total{path=\"%s\"} %llu\n", path.c_str(),
                  static_cast<unsigned long long>(s->count.load()));
    out += line;
  }
  out += "# HELP lunaveo_request_errors_total Requests answered with a non-zero code, by path.\n";
  out += "# TYPE lunaveo_request_errors_total counter\n";
  for (const auto& [path, s] : series_) {
    std::snprintf(line, sizeof line, "lunaveo_request_errors_total{path=\"%s\"} %llu\n",
                  path.c_str(), static_cast<unsigned long long>(s->errors.load()));
    out += line;
  }
  out += "# HELP lunaveo_request_seconds Time from a request's arrival to its answer, by path.\n";
  out += "# TYPE lunaveo_request_seconds histogram\n";
  for (const auto& [path, s] : series_) {
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
      std::snprintf(line, sizeof line, "lunaveo_request_seconds_bucket{path=\"%s\",le=\"%g\"} %llu\n",
                    path.c_str(), kBuckets[i], static_cast<unsigned long long>(s->buckets[i].load()));
      out += line;
    }
    // Read once so that the +Inf bucket and the _count line agree.
    auto count = static_cast<unsigned long long>(s->count.load());
    std::snprintf(line, sizeof line, "lunaveo_request_seconds_bucket{path=\"%s\",le=\"+Inf\"} %llu\n",
                  path.c_str(), count);
    out += line;
    std::snprintf(line, sizeof line, "lunaveo_request_seconds_sum{path=\"%s\"} %.6f\n", path.c_str(),
                  static_cast<double>(s->microseconds.load()) / 1e6);
    out += line;
    std::snprintf(line, sizeof line, "lunaveo_request_seconds_count{path=\"%s\"} %llu\n",
                  path.c_str(), count);
    out += line;
  }
  return out;
}

}  // namespace server
