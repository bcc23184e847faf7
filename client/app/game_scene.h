// GameScene: builds the game scene (build index 1), one level: the camera rig, the swipe
// trail, the start prompt, the HUD and panels, and the game controller wired to them.
#pragma once

namespace engine {
class GameObject;
}

class GameScene {
 public:
  static constexpr const char* kName = "Game";
  // The camera rig's height above the road and the distance the flyers' paths were drawn for.
  static constexpr float kCameraHeight = 0.75f;
  static constexpr float kCameraFieldOfView = 60.0f;

  // The scene builder registered with the engine.
  static void Build();
};
