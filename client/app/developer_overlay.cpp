/*
 * Keeps one debug viewer on a named game object, gives it callbacks into the game, and starts its
 * handlers from text commands. Install has to come before Run: Run only looks the viewer up and
 * never makes one. Both find it by the object's name, so no pointer to it is stored here.
 */
#include "client/app/developer_overlay.h"

#include <map>

#include "client/game/game_controller.h"
#include "client/game/topbar.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/ui/debug_viewer.h"
#include "engine/core/game_object.h"

namespace {

constexpr const char* kName = "DebugViewer";

DebugViewer* Find() {
  engine::GameObject* go = engine::GameObject::Find(kName);
  return go ? go->GetComponent<DebugViewer>() : nullptr;
}

// The callbacks capture nothing and ask for the top bar at the moment of the call, so they stay
// usable when it is replaced; while there is none, the two refreshes do nothing.
void Wire(DebugViewer::Commands& c) {
  c.getLevel = [] { return static_cast<int>(LocalPlayer::GetLevel()); };
  c.getChips = [] { return LocalPlayer::GetChips(); };
  // Ten thousand chips make one unit of money: 25000 chips read as 2.5.
  c.getMoney = [] { return static_cast<double>(LocalPlayer::GetChips()) / 10000.0; };
  c.resetSignIn = [] { Player::ResetSign(); };
  c.resetSignInBox = [] { Player::ResetSignBox(); };
  c.refreshSignIn = [] {
    if (Topbar* hud = GameController::GetTopbar()) hud->RefreshSignIn();
  };
  c.newGame = [] { GameController::NewGame(); };
  c.runSlots = [] { GameController::RunSlots(); };
  c.isLevelRunning = [] { return GameController::IsGameStarted() && !GameController::IsCompletedShown(); };
  c.setCollection = [](int32_t type, int32_t count) { Player::SetCollectionCount(type, count); };
  c.refreshCollections = [] {
    if (Topbar* hud = GameController::GetTopbar()) hud->RefreshCollections();
  };
}

}  // namespace

DebugViewer* DeveloperOverlay::Install() {
  // A viewer that is already there comes back as it is, without being wired again, so repeated
  // calls are harmless.
  if (DebugViewer* viewer = Find()) return viewer;
  auto* viewer = engine::GameObject::Create(kName)->AddComponent<DebugViewer>();
  Wire(viewer->commands);
  return viewer;
}

bool DeveloperOverlay::Run(const std::string& command) {
  static const std::map<std::string, void (DebugViewer::*)()> kCommands = {
      {"runSlots", &DebugViewer::OnRunSlots},
      {"resetSignIn", &DebugViewer::OnResetSignIn},
      {"resetSignInBox", &DebugViewer::OnResetSignInBox},
      {"openCommands", &DebugViewer::OpenCommandPanel},
  };
  DebugViewer* viewer = Find();
  const auto it = kCommands.find(command);
  if (viewer == nullptr || it == kCommands.end()) return false;
  (viewer->*(it->second))();
  return true;
}
