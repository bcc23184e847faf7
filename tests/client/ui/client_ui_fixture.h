// A fresh engine with a screen canvas, a panel manager and the client's layouts registered.
#pragma once

#include "client/ui/client_layouts.h"
#include "client/ui/ui_base.h"
#include "client/ui/ui_manager.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace clientuitest {

// A panel that records what the manager did to it.
class TestPanel : public engine::Behaviour<TestPanel, UIBase> {
 public:
  std::vector<std::string> shows;  // "null" for an empty show, else the text it carried
  int hides = 0;
  bool block = false;
  // The pointer form of any_cast gives null for another type instead of throwing. The match is
  // exact: a plain character pointer is recorded as "other", so tests must pass a std::string.
  void OnShow(const std::any& data) override {
    if (!data.has_value()) shows.push_back("null");
    else if (auto* s = std::any_cast<std::string>(&data)) shows.push_back(*s);
    else shows.push_back("other");
  }
  void OnHide() override { ++hides; }
  bool Block() override { return block; }
};

// Base for the UI tests: each gets its own engine, canvas and manager, and time moves only through
// Step and StepFor.
class ClientUIFixture : public ::testing::Test {
 protected:
  // The order matters: the engine exists before any object is created and the layouts are
  // registered before the manager is added. The closing step gives the manager its first frame
  // before a test uses it.
  void SetUp() override {
    engine_ = std::make_unique<engine::Engine>(engine::ClockKind::Virtual);
    engine::Screen::SetResolution(1080, 1920);
    ClientLayouts::RegisterAll();
    root = engine::GameObject::Create("Canvas");
    root->AddComponent<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    manager = root->AddComponent<UIManager>();
    Step();
  }
  void TearDown() override {
    // Tweens end while the engine and the objects they move still exist.
    engine::Tweens::KillAll();
    engine_.reset();
  }

  // Makes an inactive panel under the canvas, so that a test sees it become active only when
  // something shows it. It is not handed to the manager here.
  TestPanel* Panel(const std::string& name, bool right = false) {
    auto* go = engine::GameObject::Create(name, root);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta({800, 600});
    auto* p = go->AddComponent<TestPanel>();
    p->Right = right;
    go->SetActive(false);
    return p;
  }

  void Step(float dt = 1.0f / 60.0f) { engine_->Step(dt); }
  void StepFor(double seconds) { engine_->StepFor(seconds); }

  std::unique_ptr<engine::Engine> engine_;
  // Plain pointers without ownership; neither may be used after TearDown has dropped the engine.
  engine::GameObject* root = nullptr;
  UIManager* manager = nullptr;
};

}  // namespace clientuitest
