// NativeClosedListener: told when the native ad it asked for has closed, so it can put back
// what it lifted out of the ad's way. Every panel is one.
#pragma once

class NativeClosedListener {
 public:
  virtual ~NativeClosedListener() = default;
  virtual void onNativeClosed() = 0;
};
