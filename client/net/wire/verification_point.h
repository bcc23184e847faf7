#pragma once
// The verification point: where the slider check expects the piece, derived from the seed
// the server hands out. Client and server compute it from the same seven deployment
// constants, so the server can check the point a reward request carries.

#include <array>
#include <cstdint>

namespace wire {

struct VerificationArgs {
  int64_t xStart = 0;
  int64_t xEnd = 0;
  int64_t yStart = 0;
  int64_t yEnd = 0;
  int64_t multiplier = 0;
  int64_t addend = 0;
  int64_t modulus = 0;

  bool operator==(const VerificationArgs&) const = default;
};

class VerificationPoint {
 public:
  VerificationPoint(const VerificationArgs& args, int64_t seed);

  int64_t Width() const { return args_.xEnd - args_.xStart; }
  int64_t Height() const { return args_.yEnd - args_.yStart; }
  int64_t RangeX() const { return rangeX_; }
  int64_t RangeY() const { return rangeY_; }
  int64_t X() const { return args_.xStart + rangeX_; }
  int64_t Y() const { return args_.yStart + rangeY_; }

 private:
  VerificationArgs args_;
  int64_t rangeX_ = 0;
  int64_t rangeY_ = 0;
};

}  // namespace wire
