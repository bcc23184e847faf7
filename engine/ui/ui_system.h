// UISystem: the per-engine service behind every canvas.
//
// Each frame it fits root canvases to the screen and runs pending layout rebuilds (end of
// LateUpdate, so layout sees the frame's changes), routes the pointer to the top-most
// raycast target (early in the frame, right after input), and hands the canvases' meshes to
// the renderer in draw order. Draw order is canvas order, then hierarchy order; pointer hits
// are the reverse, so what is drawn on top is what the pointer reaches.
#pragma once

#include "engine/core/engine.h"
#include "engine/render/renderer.h"
#include "engine/ui/rect.h"

#include <glm/glm.hpp>

#include <functional>
#include <unordered_map>
#include <vector>

namespace engine {

class Canvas;
class CanvasGroup;
class Graphic;
class RectMask2D;
class GameObject;
class EventSystem;

struct UIDrawItem {
  Graphic* graphic = nullptr;
  float alpha = 1;             // product of the canvas groups above it
  bool blocksRaycasts = true;  // false under a group that lets the pointer through
  bool clip = false;
  Rect clipRect;               // screen pixels, when `clip`
};

class UISystem : public Subsystem {
 public:
  explicit UISystem(Engine& engine);
  ~UISystem() override;

  static UISystem& Current();

  void AddCanvas(Canvas* canvas);
  void RemoveCanvas(Canvas* canvas);
  const std::vector<Canvas*>& canvases() const { return canvases_; }

  // Every visible graphic in draw order (bottom first).
  std::vector<UIDrawItem> CollectDrawList() const;
  // Raycast targets under a screen point, top-most first.
  std::vector<Graphic*> RaycastAll(glm::vec2 screenPoint) const;
  GameObject* RaycastTop(glm::vec2 screenPoint) const;

  // Fits the root canvases and runs pending layout rebuilds now (the frame does it in
  // LateUpdate; tests and benchmarks may call it directly).
  void UpdateCanvases();
  // Submits every canvas to a renderer (the frame does it in its Render phase).
  void Render(Renderer& renderer) const;

  EventSystem& eventSystem() { return *eventSystem_; }

  // The UI parts of one object, kept while they are enabled so the per-frame walk needs no
  // type tests.
  struct Node {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    RectMask2D* mask = nullptr;
  };
  template <class T>
  void Enroll(T* component, T* Node::*slot, bool on) {
    const GameObject* go = component->gameObject();
    if (on) {
      Node& n = nodes_[go];
      if (n.*slot == nullptr) n.*slot = component;
      return;
    }
    auto it = nodes_.find(go);
    if (it == nodes_.end() || it->second.*slot != component) return;
    it->second.*slot = nullptr;
    const Node& n = it->second;
    if (!n.graphic && !n.canvas && !n.group && !n.mask) nodes_.erase(it);
  }
  const Node* FindNode(const GameObject* go) const {
    auto it = nodes_.find(go);
    return it == nodes_.end() ? nullptr : &it->second;
  }

 private:
  Engine& engine_;
  std::vector<Canvas*> canvases_;
  std::unordered_map<const GameObject*, Node> nodes_;
  mutable UIDrawBatch scratch_;
  std::unique_ptr<EventSystem> eventSystem_;
  std::vector<Engine::HookId> hooks_;
  uint64_t renderPass_ = 0;
};

}  // namespace engine
