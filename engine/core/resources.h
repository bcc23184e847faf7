// Named prefabs: builders registered by name (usually at start-up, from designer data),
// built once per engine into a template that is never active, never updated and never
// found by Find. Load gives the template; Instantiate makes live copies of it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Transform;

class Resources {
 public:
  // The builder creates the template's root (and its children) and returns the root.
  using Builder = std::function<GameObject*()>;

  // Registering a known name replaces its builder (and drops a template already built).
  static void Register(std::string name, Builder builder);
  static bool IsRegistered(std::string_view name);
  static void Unregister(std::string_view name);
  static void ClearRegistry();
  static std::vector<std::string> RegisteredNames();

  // The template, built on first use; nullptr (and an error) for an unknown name.
  static GameObject* Load(std::string_view name);
  // A live copy of the named template, under `parent` if given.
  static GameObject* Instantiate(std::string_view name, Transform* parent = nullptr);
};

}  // namespace engine
