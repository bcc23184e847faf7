/*
 * Resolves localized text from two static maps, the current language's before the default's, and
 * builds the atlas key for a sprite.
 */
#include "client/ui/language.h"

std::optional<std::string> Language::GetString(const std::string& key) {
  if (auto it = m_Language.find(key); it != m_Language.end()) return it->second;
  if (auto it = m_Default_Language.find(key); it != m_Default_Language.end()) return it->second;
  return std::nullopt;
}

engine::SpriteRef Language::GetSprite(const std::string& path, const std::string& name) {
  if (path.empty()) return engine::SpriteAtlas::Get(name);
  // "ui" and "ui/" both give "ui/a".
  const bool slash = path.back() == '/';
  return engine::SpriteAtlas::Get(slash ? path + name : path + "/" + name);
}
