// GameScene: the objects of one level and their editor references.
#include "client/app/game_scene.h"

#include "client/config/config_manager.h"
#include "client/game/camera_controller.h"
#include "client/game/game_controller.h"
#include "client/game/line_painter.h"
#include "client/game/model_factory.h"
#include "client/game/tap_to_play.h"
#include "client/ui/audio_manager.h"
#include "client/ui/gain_hint.h"
#include "client/ui/topbar.h"
#include "client/ui/ui_manager.h"
#include "engine/core/camera.h"
#include "engine/core/game_object.h"
#include "engine/mesh/material.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/mesh_shapes.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

engine::GameObject* UIObject(const char* name, engine::GameObject* parent) {
  engine::GameObject* go = engine::GameObject::Create(name, parent);
  go->AddComponent<engine::RectTransform>();
  return go;
}

engine::GameObject* BuildCameraRig() {
  engine::GameObject* rig = engine::GameObject::Create("CameraRig");
  rig->transform()->SetPosition(glm::vec3(0.0f, GameScene::kCameraHeight, 0.0f));
  auto* controller = rig->AddComponent<CameraController>();
  // The rig's collider is what flyer gates and the finish line react to.
  rig->SetTag("Role");
  auto* box = rig->AddComponent<engine::BoxCollider>();
  box->SetSize(glm::vec3(0.2f));
  box->SetIsTrigger(true);
  auto* body = rig->AddComponent<engine::Rigidbody>();
  body->SetIsKinematic(true);
  body->SetUseGravity(false);

  engine::GameObject* eye = engine::GameObject::Create("Main Camera", rig);
  eye->SetTag("MainCamera");
  auto* camera = eye->AddComponent<engine::Camera>();
  camera->SetFieldOfView(GameScene::kCameraFieldOfView);
  camera->SetNearClipPlane(0.05f);
  camera->SetFarClipPlane(200.0f);
  (void)controller;
  return rig;
}

}  // namespace

void GameScene::Build() {
  engine::GameObject* rig = BuildCameraRig();

  // Meadow under the road sections, out to the horizon; it only catches the eye.
  engine::GameObject* ground = engine::GameObject::Create("Ground");
  ground->transform()->SetPosition(glm::vec3(0.0f, 0.25f, 400.0f));
  ground->AddComponent<engine::MeshFilter>()->SetSharedMesh(
      std::make_shared<engine::Mesh>(engine::MeshShapes::Box(glm::vec3(600.0f, 0.02f, 1200.0f))));
  ground->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
      engine::MakeMaterial("Ground", glm::vec4(0.50f, 0.78f, 0.42f, 1.0f)));

  engine::GameObject* trail = engine::GameObject::Create("LinePainter");
  auto* painter = trail->AddComponent<LinePainter>();
  painter->uiCamera = engine::Camera::main();

  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>();
  // Laid out for a 1080-wide phone; other widths scale the whole canvas.
  canvas->AddComponent<engine::CanvasScaler>()->referenceResolution = glm::vec2(1080.0f, 1920.0f);
  auto* ui = canvas->AddComponent<UIManager>();
  auto* hints = canvas->AddComponent<GainHint>();
  engine::GameObject* audio = engine::GameObject::Create("AudioManager");
  audio->AddComponent<AudioManager>()->LoadDefaultClips();

  engine::GameObject* hud = UIObject("Topbar", canvas);
  auto* topbar = hud->AddComponent<Topbar>();
  engine::GameObject* hit = UIObject("Hit", hud);
  engine::GameObject* hitLabel = UIObject("HitText", hit);
  topbar->hit = hit;
  topbar->hitText = hitLabel->AddComponent<engine::Text>();
  // The counter is read, not touched: swipes pass through it.
  topbar->hitText->SetRaycastTarget(false);
  topbar->redeem = UIObject("Redeem", hud);

  engine::GameObject* prompt = UIObject("TapToPlay", canvas);
  auto* tap = prompt->AddComponent<TapToPlay>();
  tap->text = prompt->AddComponent<engine::Text>();
  // Taps go to the blank space around the prompt, not to its words.
  tap->text->SetRaycastTarget(false);
  tap->text->SetText("<b>点击开始</b>");
  // Big and low on the screen, where the thumb rests, outlined so it reads over any road.
  auto* promptRect = prompt->GetComponent<engine::RectTransform>();
  promptRect->SetAnchors(glm::vec2(0.0f, 0.18f), glm::vec2(1.0f, 0.18f));
  promptRect->SetSizeDelta(glm::vec2(0.0f, 240.0f));
  tap->text->SetFontSize(96);
  tap->text->SetAlignment(engine::TextAnchor::MiddleCenter);
  auto* promptOutline = prompt->AddComponent<engine::Outline>();
  promptOutline->SetEffectColor(glm::vec4(0.55f, 0.12f, 0.05f, 0.9f));
  promptOutline->SetEffectDistance(glm::vec2(3.0f, -3.0f));
  engine::GameObject* heart = UIObject("HeartBroken", canvas);
  heart->SetActive(false);
  tap->heartBroken = heart;

  engine::GameObject* hub = engine::GameObject::Create("GameController");
  // Added inactive so every reference is in place before its Awake generates the level.
  hub->SetActive(false);
  auto* game = hub->AddComponent<GameController>();
  game->flyerTriggerModel = ModelFactory::FlyerTriggerTemplate();
  game->weaponModel = ModelFactory::WeaponTemplate();
  game->speedLineModel = ModelFactory::SpeedLineTemplate();
  game->cameraController = rig->GetComponent<CameraController>();
  game->linePainter = painter;
  game->gainHint = hints;
  game->topbar = topbar;
  game->uiManager = ui;
  game->material = engine::MakeMaterial("CrossSection", glm::vec4(1.0f, 0.93f, 0.75f, 1.0f));
  hub->SetActive(true);
}
