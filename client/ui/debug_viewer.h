// DebugViewer: the developer overlay, kept across scene loads. It shows the frame rate in
// the top-left corner and, on request, a command panel for moving a test account along
// (next level, resets, collection counts). What the commands act on belongs to other
// modules, which plug in through `commands`; a command left unset does nothing.
#pragma once

#include "engine/core/component.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Text;
class GameObject;
}  // namespace engine

class DebugViewer : public engine::Behaviour<DebugViewer> {
 public:
  struct Commands {
    std::function<int()> getLevel;
    std::function<double()> getMoney;
    std::function<int64_t()> getChips;
    std::function<void()> nextLevel;          // raise the local level
    std::function<void()> resetSignIn;
    std::function<void()> resetSignInBox;
    std::function<void()> refreshSignIn;      // the HUD's sign-in display
    std::function<void()> clearAll;           // every stored setting
    std::function<void()> newGame;
    std::function<void()> runSlots;
    std::function<bool()> isLevelRunning;
    std::function<void(int32_t, int32_t)> setCollection;
    std::function<void()> refreshCollections;  // the HUD's collections
  };
  Commands commands;

  // Frame counter.
  int frames = 0;
  double lastUpdate = 0;
  std::string fpsText;

  // Command panel (scene data) and its fields.
  engine::Ref<engine::GameObject> commandPanel;
  engine::Ref<engine::Text> moneyLabel, chipsLabel, levelLabel;
  std::string collectionTypeInput, collectionCountInput;
  int openedLevel = 0;

  // The overlay's text (made on Awake when none is given).
  engine::Ref<engine::Text> fpsLabel;

  void OpenCommandPanel();
  void CloseCommandPanel();
  void OnNextLevel();
  void OnResetSignIn();
  void OnResetSignInBox();
  void OnClearAll();
  void OnRunSlots();
  // Validates the two collection fields, applies them, closes the panel.
  void OnApply();

  DebugViewer() = default;
  DebugViewer(const DebugViewer& other);
  void Awake() override;
  void Update() override;
  void OnCloned(const engine::CloneMap& map) override;

 private:
  void RefreshPanel();
};
