// Clipboard: the device's text clipboard, as the native part's "setClipText" reaches it.
//
// The window build uses SDL's clipboard (the system's own, shared with other programs); the
// headless build keeps the text in memory, so a test or the bot can read what was copied.
#pragma once

#include <mutex>
#include <string>

namespace engine {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void SetText(const std::string& text) = 0;
  // The empty text when nothing (or nothing textual) is on it.
  virtual std::string Text() = 0;
};

// The system clipboard through SDL; brings SDL's video subsystem up on first use.
class SdlClipboard : public Clipboard {
 public:
  void SetText(const std::string& text) override;
  std::string Text() override;
};

// A clipboard of this process only. Safe from any thread (SDK callbacks copy too).
class MemoryClipboard : public Clipboard {
 public:
  void SetText(const std::string& text) override;
  std::string Text() override;

 private:
  std::mutex mutex_;
  std::string text_;
};

// SDL's clipboard and browser calls need the video subsystem, which a window-less run has not
// started; false (and a log line) when it cannot come up.
bool EnsureSdlVideo();

}  // namespace engine
