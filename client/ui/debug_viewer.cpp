/*
 * Counts frames to show a rate and runs developer commands supplied by other modules. Awake
 * prepares the label and hides the command panel; Update then counts frames and rewrites the label
 * at intervals. Opening the panel records the current level, which OnApply later compares to
 * decide whether a new game is needed. Each command is tested before it is called, so a partly
 * filled set works.
 */
#include "client/ui/debug_viewer.h"

#include "client/config/collection_type.h"
#include "client/util/format_utils.h"
#include "client/util/number_format.h"
#include "engine/core/object_ops.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

#include <charconv>

namespace {

// Accepts a string only if all of it is a number that fits. from_chars takes no leading plus, so
// it is skipped by hand: "+5" gives 5, while "5a" fails because parsing stops before the end.
bool ParseInt(const std::string& s, int32_t& out) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = b + s.size();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

// Seconds between updates of the shown rate.
constexpr double kFpsInterval = 0.1;

}  // namespace

// The frame counter, typed inputs and opened level are not copied, so a clone starts with fresh
// ones.
DebugViewer::DebugViewer(const DebugViewer& other)
    : engine::Behaviour<DebugViewer>(other),
      commands(other.commands),
      commandPanel(other.commandPanel),
      moneyLabel(other.moneyLabel),
      chipsLabel(other.chipsLabel),
      levelLabel(other.levelLabel),
      fpsLabel(other.fpsLabel) {}

void DebugViewer::OnCloned(const engine::CloneMap& map) {
  map.Remap(commandPanel);
  map.Remap(moneyLabel);
  map.Remap(chipsLabel);
  map.Remap(levelLabel);
  map.Remap(fpsLabel);
}

void DebugViewer::Awake() {
  engine::DontDestroyOnLoad(gameObject());
  // Starts the first interval now; left at zero, it would cover all the time since start-up.
  lastUpdate = engine::Time::realtimeSinceStartupAsDouble();
  if (!fpsLabel) {
    // Its own top-most canvas, so the rate reads above every panel.
    auto* canvasGo = engine::GameObject::Create("DebugCanvas", gameObject());
    canvasGo->AddComponent<engine::RectTransform>();
    auto* canvas = canvasGo->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(32000);
    canvas->SetOverrideSorting(true);
    auto* go = engine::GameObject::Create("FPS", canvasGo);
    auto* rt = go->AddComponent<engine::RectTransform>();
    // Anchors and pivot both sit at the top left, so a zero offset pins the label to that corner.
    rt->SetAnchors({0, 1}, {0, 1});
    rt->SetPivot({0, 1});
    rt->SetSizeDelta({100, 100});
    rt->SetAnchoredPosition({0, 0});
    auto* text = go->AddComponent<engine::Text>();
    text->SetFontSize(20);
    text->SetColor({1, 0, 0, 1});
    // Keeps the label from catching clicks meant for the interface beneath it.
    text->SetRaycastTarget(false);
    fpsLabel = engine::Ref<engine::Text>(text);
  }
  if (engine::GameObject* panel = commandPanel.Get()) panel->SetActive(false);
}

void DebugViewer::Update() {
  ++frames;
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  const double elapsed = now - lastUpdate;
  // Frames keep adding up until the interval has passed, so the division below never sees zero.
  // For example, 6 frames in 0.12 seconds show as 50.00.
  if (elapsed < kFpsInterval) return;
  fpsText = NumberFormat::Custom(frames / elapsed, "#0.00");
  frames = 0;
  lastUpdate = now;
  if (engine::Text* t = fpsLabel.Get()) t->SetText("FPS: " + fpsText);
}

void DebugViewer::RefreshPanel() {
  if (engine::Text* t = moneyLabel.Get()) t->SetText(commands.getMoney ? FormatUtils::Format("{0}", commands.getMoney()) : "");
  if (engine::Text* t = chipsLabel.Get()) t->SetText(commands.getChips ? FormatUtils::Format("{0}", commands.getChips()) : "");
  const int level = commands.getLevel ? commands.getLevel() : 0;
  // Levels count from zero, so level 0 reads "LEVEL 1"; the same text appears when getLevel is
  // unset.
  if (engine::Text* t = levelLabel.Get()) t->SetText(FormatUtils::Format("LEVEL {0}", level + 1));
}

void DebugViewer::OpenCommandPanel() {
  openedLevel = commands.getLevel ? commands.getLevel() : 0;
  if (engine::GameObject* panel = commandPanel.Get()) panel->SetActive(true);
  RefreshPanel();
}

void DebugViewer::CloseCommandPanel() {
  if (engine::GameObject* panel = commandPanel.Get()) panel->SetActive(false);
}

void DebugViewer::OnNextLevel() {
  if (commands.nextLevel) commands.nextLevel();
  RefreshPanel();
}

void DebugViewer::OnResetSignIn() {
  if (commands.resetSignIn) commands.resetSignIn();
  // Refreshes after the reset, so the display reads the new state.
  if (commands.refreshSignIn) commands.refreshSignIn();
  CloseCommandPanel();
}

void DebugViewer::OnResetSignInBox() {
  if (commands.resetSignInBox) commands.resetSignInBox();
  if (commands.refreshSignIn) commands.refreshSignIn();
  CloseCommandPanel();
}

void DebugViewer::OnClearAll() {
  if (commands.clearAll) commands.clearAll();
  if (commands.newGame) commands.newGame();
}

void DebugViewer::OnRunSlots() {
  // Does nothing unless isLevelRunning is set and returns true.
  if (commands.isLevelRunning && commands.isLevelRunning() && commands.runSlots) commands.runSlots();
}

void DebugViewer::OnApply() {
  int32_t type = 0, count = 0;
  // Both fields are checked before anything is applied, so a bad count can't leave a half-made
  // change. Counts from 0 to 99999 pass.
  if (ParseInt(collectionTypeInput, type) && ParseInt(collectionCountInput, count) && IsCollectionType(type) &&
      count >= 0 && count < 100000) {
    if (commands.setCollection) commands.setCollection(type, count);
    if (commands.refreshCollections) commands.refreshCollections();
  }
  CloseCommandPanel();
  const int level = commands.getLevel ? commands.getLevel() : 0;
  // Runs even if the collection input was rejected. If the panel opened at level 3 and OnNextLevel
  // raised it to 4, applying starts a new game.
  if (level != openedLevel && commands.newGame) commands.newGame();
}
