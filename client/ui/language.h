// Language: the minimal localization. Texts are looked up in the current language's map,
// then in the default (Chinese) one.
#pragma once

#include "engine/ui/sprite.h"

#include <map>
#include <optional>
#include <string>

class Language {
 public:
  static inline std::map<std::string, std::string> m_Default_Language = {{"Help", "帮助"}, {"Like", "点赞"}};
  static inline std::map<std::string, std::string> m_Language = {{"Help", "Help"}};
  static inline bool zh = false;

  // The current map's entry, else the default map's, else none.
  static std::optional<std::string> GetString(const std::string& key);
  // "ZH" or "US".
  static std::string GetLanguageCode() { return zh ? "ZH" : "US"; }
  // The sprite resource at path/name; none when it does not exist.
  static engine::SpriteRef GetSprite(const std::string& path, const std::string& name);
};
