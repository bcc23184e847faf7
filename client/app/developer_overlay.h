// DeveloperOverlay: puts the developer overlay (DebugViewer) into a run and wires its
// commands to the game. Builds for players leave it out; it is the only way to the slot
// machine.
#pragma once

#include <string>

class DebugViewer;

class DeveloperOverlay {
 public:
  // The overlay, made and kept across scene loads on the first call.
  static DebugViewer* Install();
  // Runs one of the overlay's commands by name ("runSlots", "resetSignIn", "resetSignInBox",
  // "openCommands"); false for an unknown name or with no overlay.
  static bool Run(const std::string& command);
};
