#include "client/net/wire/local_clock.h"

#include <chrono>
#include <utility>

namespace wire {
namespace {

std::function<double()>& Source() {
  static std::function<double()> source;
  return source;
}

double SteadySeconds() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

float LocalClock::Now() {
  const auto& source = Source();
  return static_cast<float>(source ? source() : SteadySeconds());
}

void LocalClock::SetSource(std::function<double()> source) { Source() = std::move(source); }

}  // namespace wire
