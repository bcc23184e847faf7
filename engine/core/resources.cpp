/*
 * Keeps a process-wide table of prefab builders and, per engine, a cache of the templates they
 * made. Load answers from the cache or else runs the builder in the world's asset mode, marks the
 * root persistent and caches it; Instantiate copies whatever Load returns. Register touches the
 * cache only if an engine is current, so names can be registered before one exists.
 */
#include "engine/core/resources.h"

#include <map>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// std::less<> allows lookup by string_view without building a std::string.
std::map<std::string, Resources::Builder, std::less<>>& Builders() {
  static std::map<std::string, Resources::Builder, std::less<>> builders;
  return builders;
}

// Templates built for one engine; a fresh engine builds its own.
struct TemplateCache final : Subsystem {
  explicit TemplateCache(Engine&) {}
  std::map<std::string, Ref<GameObject>, std::less<>> templates;
};

}  // namespace

void Resources::Register(std::string name, Builder builder) {
  if (Engine::HasCurrent()) {
    auto& cache = Engine::Current().GetSubsystem<TemplateCache>().templates;
    if (auto it = cache.find(name); it != cache.end()) {
      // Live copies are separate objects and stay as they are; the next Load runs the new builder.
      if (GameObject* old = it->second.Get()) World::Current().DestroyImmediate(old);
      cache.erase(it);
    }
  }
  Builders()[std::move(name)] = std::move(builder);
}

bool Resources::IsRegistered(std::string_view name) { return Builders().find(name) != Builders().end(); }

void Resources::Unregister(std::string_view name) {
  auto it = Builders().find(name);
  // Only the builder goes. A template already cached is still returned by Load, which looks there
  // first.
  if (it != Builders().end()) Builders().erase(it);
}

void Resources::ClearRegistry() { Builders().clear(); }

std::vector<std::string> Resources::RegisteredNames() {
  std::vector<std::string> names;
  for (const auto& entry : Builders()) names.push_back(entry.first);
  return names;
}

GameObject* Resources::Load(std::string_view name) {
  auto& cache = Engine::Current().GetSubsystem<TemplateCache>().templates;
  if (auto it = cache.find(name); it != cache.end()) {
    if (GameObject* go = it->second.Get()) return go;
    // The template was destroyed elsewhere. The dead entry must go, because emplace below would
    // not overwrite an existing key.
    cache.erase(it);
  }
  auto builder = Builders().find(name);
  // An empty builder counts as unknown, since calling it would throw.
  if (builder == Builders().end() || !builder->second) {
    Log::Error("Resources::Load: no resource named '{}'", name);
    return nullptr;
  }
  World& world = World::Current();
  world.BeginAssetMode();
  GameObject* root = nullptr;
  try {
    root = builder->second();
  } catch (...) {
    // Asset mode has to end on this path too, or it would still be on for objects created later.
    world.EndAssetMode();
    throw;
  }
  world.EndAssetMode();
  if (root == nullptr) {
    Log::Error("Resources::Load: the builder of '{}' made nothing", name);
    return nullptr;
  }
  world.MarkPersistent(root);
  cache.emplace(std::string(name), Ref<GameObject>(root));
  return root;
}

GameObject* Resources::Instantiate(std::string_view name, Transform* parent) {
  GameObject* prefab = Load(name);
  if (prefab == nullptr) return nullptr;
  return engine::Instantiate(prefab, parent);
}

}  // namespace engine
