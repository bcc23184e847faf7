// One headless frame of a busy UI: 30 open panel objects holding 500 UI elements (images
// and texts, Chinese included), one text change and one layout rebuild per frame, drawn
// into the null renderer. Goal: at most 0.5 ms per frame.
#include "client/ui/ui_base.h"
#include "client/ui/ui_manager.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Gives UIBase a concrete component type that AddComponent can create. It adds no behaviour of its
// own, so no panel logic enters the measurement.
class BenchPanel : public engine::Behaviour<BenchPanel, UIBase> {};

// The engine owns the objects behind the raw pointers, so these are valid only while `engine`
// lives. `lists` and `counters` hold one entry per panel, and the same index means the same panel
// in both.
struct Scene {
  std::unique_ptr<engine::Engine> engine;
  std::vector<engine::RectTransform*> lists;
  std::vector<engine::Text*> counters;
  int elements = 0;
};

engine::RectTransform* Rect(engine::GameObject* parent, const char* name, glm::vec2 size) {
  auto* go = engine::GameObject::Create(name, parent);
  auto* rt = go->AddComponent<engine::RectTransform>();
  rt->SetSizeDelta(size);
  return rt;
}

// Each panel counts 18 elements: its background, its title, and an image and a text for each of
// eight rows. Thirty panels make 540, which is the value reported as `elements`.
std::unique_ptr<Scene> Build() {
  auto s = std::make_unique<Scene>();
  s->engine = std::make_unique<engine::Engine>(engine::ClockKind::Virtual);
  engine::Screen::SetResolution(1080, 1920);
  auto* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>();
  auto* manager = canvas->AddComponent<UIManager>();
  for (int p = 0; p < 30; ++p) {
    auto* panelRt = Rect(canvas, "Panel", {900, 1400});
    // Steps of 20 units in five columns and six rows: panel 7 sits at (40, 20). The largest offset
    // is (80, 100), so the 900 by 1400 panels overlap almost completely.
    panelRt->SetAnchoredPosition({static_cast<float>(p % 5) * 20, static_cast<float>(p / 5) * 20});
    // Panels that stay visible together, as pop-ups over the HUD do.
    auto* panel = panelRt->gameObject()->AddComponent<BenchPanel>();
    panel->noStack = true;
    panelRt->gameObject()->AddComponent<engine::Image>();
    ++s->elements;
    auto* title = Rect(panelRt->gameObject(), "Title", {600, 80})->gameObject()->AddComponent<engine::Text>();
    title->SetFontSize(48);
    title->SetText("<b>每日签到</b> 第" + std::to_string(p + 1) + "天");
    ++s->elements;
    auto* list = Rect(panelRt->gameObject(), "List", {800, 1100});
    auto* group = list->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
    group->spacing = 8;
    group->childControlWidth = true;
    group->childControlHeight = true;
    // Rows keep their preferred height instead of stretching: 8 * 120 plus 7 gaps of 8 is 1016,
    // which fits the list's 1100.
    group->childForceExpandHeight = false;
    s->lists.push_back(list);
    for (int r = 0; r < 8; ++r) {
      auto* row = Rect(list->gameObject(), "Row", {800, 120});
      auto* le = row->gameObject()->AddComponent<engine::LayoutElement>();
      le->preferredHeightValue = 120;
      row->gameObject()->AddComponent<engine::Image>();
      auto* label = Rect(row->gameObject(), "Text", {600, 60})->gameObject()->AddComponent<engine::Text>();
      label->SetFontSize(32);
      label->SetText("红包券 +" + std::to_string((r + 1) * 300) + " 元");
      s->elements += 2;
      // Only the first row's label is kept, as the text the benchmark changes later.
      if (r == 0) s->counters.push_back(label);
    }
    manager->ShowPanel(panel, false, {}, SingleMode::Standard);
  }
  // Warm: first frame builds every mesh and layout once.
  s->engine->Step();
  return s;
}

void BM_UIFrame(benchmark::State& state) {
  auto scene = Build();
  int frame = 0;
  for (auto _ : state) {
    // Walks through the panels in turn, so frame 31 changes panel 1. A panel's turn comes every 30
    // frames with a new number, so the text set always differs from the one it showed.
    const size_t i = static_cast<size_t>(frame % 30);
    scene->counters[i]->SetText("红包券 +" + std::to_string(frame) + " 元");
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(scene->lists[i]);
    scene->engine->Step(1.0f / 60.0f);
    ++frame;
  }
  // Read once after the loop, so fetching the statistics adds nothing to the measured time.
  const auto stats = scene->engine->GetSubsystem<engine::RenderSystem>().renderer().stats();
  state.counters["elements"] = scene->elements;
  state.counters["ui_batches"] = stats.uiBatches;
  state.counters["ui_vertices"] = static_cast<double>(stats.uiVertices);
}
BENCHMARK(BM_UIFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
