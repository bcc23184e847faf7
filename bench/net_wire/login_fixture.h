#pragma once
// A login answer of about 20 KB, shaped like a long-lived player's: a level with many flyer
// groups and red packets, every side record present, a full set of test groups and a few
// notifications.

#include <string>

namespace bench_wire {

std::string MakeLoginAnswer();

}  // namespace bench_wire
