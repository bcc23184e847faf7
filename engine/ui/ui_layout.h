// UILayout: panels and prefabs described as JSON data (assets/ui/*.json) and built into
// object trees, so every child exists under the name and path the code looks it up by.
//
//   { "name": "Toast", "active": true,
//     "rect": { "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
//               "pos": [0, 0], "size": [100, 100], "scale": [1, 1, 1] },
//     "components": [ { "type": "Image", "sprite": "toast_bg", "color": "#000000B0" } ],
//     "children": [ ... ] }
//
// Component types are looked up in a registry; the engine registers its own (Canvas, Image,
// Text, Button, layout groups, ...) and the game adds its panels. A component that names
// other objects ("content": "Viewport/Content") resolves them once the whole tree exists.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Component;
class GameObject;
class Transform;

class UILayoutContext {
 public:
  explicit UILayoutContext(GameObject* root) : root_(root) {}
  GameObject* root() const { return root_; }
  void SetRoot(GameObject* root) { root_ = root; }
  // A path from the component's own object ("Bg/Text"), or from the root when it starts
  // with "/"; nullptr (and a warning) when nothing is there.
  GameObject* Find(GameObject* from, const std::string& path) const;
  // Runs after the whole tree is built, in the order asked.
  void Defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }
  void RunDeferred();
  const std::string& source() const { return source_; }
  void SetSource(std::string s) { source_ = std::move(s); }

 private:
  GameObject* root_;
  std::vector<std::function<void()>> deferred_;
  std::string source_;
};

class UILayout {
 public:
  using Factory = std::function<Component*(GameObject*, const nlohmann::json&, UILayoutContext&)>;

  static void RegisterComponent(const std::string& type, Factory factory);
  static bool IsRegistered(const std::string& type);

  // Builds a tree from JSON text or a file; nullptr (and a log line) on malformed data.
  static GameObject* BuildFromText(const std::string& text, Transform* parent = nullptr,
                                   const std::string& source = "layout");
  static GameObject* BuildFromFile(const std::string& path, Transform* parent = nullptr);

  // Registers every *.json of a folder as a named resource (the file's stem), so
  // Resources::Load / Instantiate build them on demand.
  static int RegisterFolder(const std::string& folder);
  // <assets>/ui, with the assets folder from AssetsFolder().
  static int RegisterDefaultFolder();
  // The engine's assets folder (engine::AssetsFolder), as text.
  static std::string AssetsFolder();
};

// Small readers shared by component factories.
namespace layout_json {
bool Vec2(const nlohmann::json& j, const char* key, float out[2]);
bool Color(const nlohmann::json& j, const char* key, float out[4]);
}  // namespace layout_json

}  // namespace engine
