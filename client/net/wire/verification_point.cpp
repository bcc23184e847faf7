#include "client/net/wire/verification_point.h"

namespace wire {
namespace {

// Signed 64-bit arithmetic that wraps instead of overflowing: a large seed times the
// multiplier must give the same answer on every build, client and server alike.
int64_t WrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
int64_t WrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
// The remainder takes the dividend's sign; a zero or negative divisor (a broken deployment)
// gives 0 instead of a crash, and INT64_MIN % -1 cannot arise.
int64_t Rem(int64_t a, int64_t b) { return b <= 0 ? 0 : a % b; }

}  // namespace

VerificationPoint::VerificationPoint(const VerificationArgs& args, int64_t seed) : args_(args) {
  const int64_t r1 = Rem(WrapAdd(args.addend, WrapMul(seed, args.multiplier)), args.modulus);
  rangeX_ = Rem(r1, Width());
  const int64_t r2 = Rem(WrapAdd(args.addend, WrapMul(args.multiplier, r1)), args.modulus);
  rangeY_ = Rem(r2, Height());
}

}  // namespace wire
