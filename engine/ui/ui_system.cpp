/*
 * Turns the registered canvases into one ordered list of graphics that serves both drawing and
 * pointer hits, so what is drawn on top is also hit first. The constructor ties it to the engine:
 * pointer events run in EarlyUpdate, canvas fitting and layout in LateUpdate, and drawing in a
 * render pass. CollectDrawList rebuilds the list on each call; Render walks it forwards and
 * RaycastAll backwards.
 */
#include "engine/ui/ui_system.h"

#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>

namespace engine {

namespace {

// A run of graphics sorted as a unit. seq is the order of creation and settles ties between equal
// sorting orders.
struct Group {
  int order;
  size_t seq;
  std::vector<UIDrawItem> items;
};

// What a node inherits from its ancestors. It is passed by value, so a change made for one subtree
// never reaches its siblings.
struct VisitState {
  float alpha;
  bool blocks;
  bool clip;
  Rect clipRect;
};

// Rects that do not overlap give an empty rect, not a negative one: for 0..10 and 20..30 lo is 20
// and hi is raised from 10 to 20, so the width is 0.
Rect Intersect(const Rect& a, const Rect& b) {
  const glm::vec2 lo = glm::max(a.min(), b.min());
  const glm::vec2 hi = glm::max(lo, glm::min(a.max(), b.max()));
  return Rect::MinMax(lo, hi);
}

// Adds a node before its children, so children draw over their parent and later siblings over
// earlier ones. The group is passed as an index because groups can grow, and reallocate, during
// the walk.
void Visit(const UISystem& ui, Transform* t, size_t group, std::vector<Group>& groups, VisitState state,
           bool isCanvasRoot) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return;
  if (const UISystem::Node* node = ui.FindNode(go)) {
    if (node->canvas && !isCanvasRoot && node->canvas->overrideSorting()) {
      // A nested canvas with its own sorting starts a new group for its subtree. Siblings that
      // follow still use the caller's index and stay in the outer group.
      groups.push_back(Group{node->canvas->sortingOrder(), groups.size(), {}});
      group = groups.size() - 1;
    }
    if (const CanvasGroup* cg = node->group) {
      // Alphas multiply down the tree: 0.5 inside 0.5 gives 0.25, or 0.5 again if the inner group
      // ignores its parents.
      state.alpha = (cg->ignoreParentGroups ? 1.0f : state.alpha) * cg->alpha();
      state.blocks = (cg->ignoreParentGroups ? true : state.blocks) && cg->blocksRaycasts;
    }
    // Handled before the node's own graphic is added, so the mask clips that graphic as well as
    // the children.
    if (node->mask) {
      if (auto* rt = go->GetComponent<RectTransform>()) {
        const Rect r = rt->worldRect();
        state.clipRect = state.clip ? Intersect(state.clipRect, r) : r;
        state.clip = true;
      }
    }
    if (node->graphic) {
      groups[group].items.push_back(UIDrawItem{node->graphic, state.alpha, state.blocks, state.clip, state.clipRect});
    }
  }
  for (Transform* child : t->children()) Visit(ui, child, group, groups, state, false);
}

}  // namespace

UISystem::UISystem(Engine& engine) : engine_(engine), eventSystem_(std::make_unique<EventSystem>(*this)) {
  hooks_.push_back(engine_.AddHook(FramePhase::EarlyUpdate, [this] { eventSystem_->Process(); }, -100));
  hooks_.push_back(engine_.AddHook(FramePhase::LateUpdate, [this] { UpdateCanvases(); }, 1000));
  renderPass_ = engine_.GetSubsystem<RenderSystem>().AddPass([this](Renderer& r) { Render(r); }, 1000);
  // The pointer is mouse button 0, which the first touch also drives.
  eventSystem_->SetPointerSource([] {
    PointerSample s;
    s.down = Input::GetMouseButtonDown(0);
    s.held = Input::GetMouseButton(0);
    s.up = Input::GetMouseButtonUp(0);
    s.position = glm::vec2(Input::mousePosition());
    return s;
  });
  // Game code asks the input module whether a touch belongs to the UI; the answer is the
  // running engine's raycast, looked up on each call so no engine outlives its query.
  Input::SetOverUIQuery([](const glm::vec2& p, int) {
    if (!Engine::HasCurrent()) return false;
    UISystem* ui = Engine::Current().FindSubsystem<UISystem>();
    return ui != nullptr && ui->RaycastTop(p) != nullptr;
  });
}

UISystem::~UISystem() = default;

UISystem& UISystem::Current() { return Engine::Current().GetSubsystem<UISystem>(); }

void UISystem::AddCanvas(Canvas* canvas) {
  if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end()) canvases_.push_back(canvas);
}

void UISystem::RemoveCanvas(Canvas* canvas) { std::erase(canvases_, canvas); }

std::vector<UIDrawItem> UISystem::CollectDrawList() const {
  std::vector<Group> groups;
  for (Canvas* c : canvases_) {
    // Nested canvases are reached by Visit from their root; starting from them too would list
    // their graphics twice.
    if (!c->isRootCanvas()) continue;
    groups.push_back(Group{c->sortingOrder(), groups.size(), {}});
    Visit(*this, c->transform(), groups.size() - 1, groups, VisitState{1, true, false, Rect()}, true);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  std::vector<UIDrawItem> out;
  for (auto& g : groups) out.insert(out.end(), g.items.begin(), g.items.end());
  return out;
}

// The draw list is walked from the end, so the topmost graphic comes first, which RaycastTop
// relies on.
std::vector<Graphic*> UISystem::RaycastAll(glm::vec2 p) const {
  std::vector<Graphic*> hits;
  const auto items = CollectDrawList();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->graphic->raycastTarget() || !it->blocksRaycasts) continue;
    if (it->clip && !it->clipRect.Contains(p)) continue;
    if (it->graphic->Raycast(p)) hits.push_back(it->graphic);
  }
  return hits;
}

GameObject* UISystem::RaycastTop(glm::vec2 p) const {
  auto hits = RaycastAll(p);
  return hits.empty() ? nullptr : hits.front()->gameObject();
}

void UISystem::UpdateCanvases() {
  const int w = engine_.screen().width, h = engine_.screen().height;
  // Fitting may enable nothing, but keep the walk safe against changes to the list.
  const auto canvases = canvases_;
  // Canvases are fitted before pending layouts are rebuilt, so the layouts work from this frame's
  // canvas sizes.
  for (Canvas* c : canvases) c->FitToScreen(w, h);
  LayoutRebuilder::RebuildPending();
}

void UISystem::Render(Renderer& renderer) const {
  // One scratch batch, cleared between submissions, so a steady frame allocates nothing.
  UIDrawBatch& batch = scratch_;
  const std::string* texture = nullptr;
  bool clip = false;
  Rect clipRect;
  bool open = false;
  auto flush = [&] {
    // A graphic may append no geometry, and a batch left without indices is dropped instead of
    // drawn.
    if (open && !batch.indices.empty()) renderer.DrawUI(batch);
    batch.vertices.clear();
    batch.indices.clear();
    open = false;
  };
  for (const auto& item : CollectDrawList()) {
    const std::string& tex = item.graphic->textureName();
    Rect hole;
    const bool holed = item.graphic->HoleRect(hole);
    // Consecutive graphics with the same picture and clipping share one batch; a graphic
    // with a hole has one of its own.
    if (!open || holed || batch.hole || tex != *texture || item.clip != clip || !(item.clipRect == clipRect)) {
      flush();
      texture = &tex;
      clip = item.clip;
      clipRect = item.clipRect;
      batch.texture = tex;
      batch.clip = clip;
      batch.clipRect = glm::vec4(clipRect.x, clipRect.y, clipRect.width, clipRect.height);
      batch.hole = holed;
      batch.holeRect = glm::vec4(hole.x, hole.y, hole.width, hole.height);
      open = true;
    }
    item.graphic->AppendWorldMesh(batch, item.alpha);
  }
  // The loop submits a batch only when the next one starts, so the last is still waiting here.
  flush();
}

}  // namespace engine
