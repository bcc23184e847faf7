// Toast: the short message every user-facing error uses. One per scene, created on first use
// from the "Toast" layout; a message stays until 1.8 s of unscaled time after the last one.
#pragma once

#include <string>

class Toast {
 public:
  static void Message(const std::string& msg);
};
