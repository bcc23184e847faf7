// Clipboard: the device's text clipboard, as the native part's "setClipText" reaches it.
//
// The window build uses SDL's clipboard (the system's own, shared with other programs); the
// headless build keeps the text in memory, so a test or the bot can read what was copied.
#pragma once

#include <mutex>
#include <string>

namespace engine {

// Each native part holds the one it needs; NativePart's SetClipboard and Clipboard are the
// interface callers see. Text() is the empty text when nothing (or nothing textual) is on it.

// The system clipboard through SDL; brings SDL's video subsystem up on first use.
class SdlClipboard {
 public:
  void SetText(const std::string& text);
  std::string Text();
};

// A clipboard of this process only. Safe from any thread (SDK callbacks copy too).
class MemoryClipboard {
 public:
  void SetText(const std::string& text);
  std::string Text();

 private:
  std::mutex mutex_;
  std::string text_;
};

// SDL's clipboard and browser calls need the video subsystem, which a window-less run has not
// started; false (and a log line) when it cannot come up.
bool EnsureSdlVideo();

}  // namespace engine
