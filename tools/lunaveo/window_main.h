// The window mode of `lunaveo play`: a person (or, with --bot, the bot) plays in a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/app/play_session.h"

struct WindowPlayOptions {
  PlayOptions play;  // servers, data folder, seed
  int width = 540;
  int height = 1170;
  bool bot = false;
  // Screenshot k is written after frame screenshotFrames[k] (frames count from 1).
  std::vector<std::string> screenshots;
  std::vector<int64_t> screenshotFrames;
  // Frames to run before closing; 0 runs until the window closes (or, with screenshots,
  // until the last one is written).
  int64_t frames = 0;
  // A panel (by its field on the panel manager, "wxCashPanel") opened over the first level
  // once the game scene is up, so a screenshot shows it.
  std::string openPanel;
  // Developer-overlay commands run after a chosen frame, each "NAME@FRAME" ("runSlots@300");
  // any of them puts the overlay into the run.
  std::vector<std::string> debugCommands;
};

// Parses "WxH"; false when it is not two positive whole numbers.
bool ParseWindowSize(const std::string& text, int& width, int& height);

// Runs the window until it closes; the process's exit code.
int RunWindow(const WindowPlayOptions& options);
