// A fresh engine with one screen-sized canvas, and helpers to build UI objects under it.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace uitest {

class UIFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<engine::Engine>(engine::ClockKind::Virtual);
    engine::Screen::SetResolution(1080, 1920);
    canvasObject = engine::GameObject::Create("Canvas");
    canvasObject->AddComponent<engine::RectTransform>();
    canvas = canvasObject->AddComponent<engine::Canvas>();
    engine::UISystem::Current().UpdateCanvases();
  }
  void TearDown() override { engine_.reset(); }

  // A rectangle of `size` under `parent` (the canvas by default), centred on its anchor.
  engine::RectTransform* MakeRect(const std::string& name, glm::vec2 size, engine::GameObject* parent = nullptr) {
    auto* go = engine::GameObject::Create(name, parent ? parent : canvasObject);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta(size);
    return rt;
  }

  void Step(float dt = 1.0f / 60.0f) { engine_->Step(dt); }

  std::unique_ptr<engine::Engine> engine_;
  engine::GameObject* canvasObject = nullptr;
  engine::Canvas* canvas = nullptr;
};

}  // namespace uitest
