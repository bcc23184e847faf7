// LocalizationImage: an image whose sprite comes from a language-dependent folder. Without
// a search path it keeps its own sprite.
#pragma once

#include "engine/ui/image.h"

#include <string>
#include <vector>

class LocalizationImage : public engine::Behaviour<LocalizationImage, engine::Image> {
 public:
  static inline std::vector<LocalizationImage*> m_AllInstance;

  std::string m_SearchPath;

  LocalizationImage() = default;
  LocalizationImage(const LocalizationImage& other);
  ~LocalizationImage() override;

  const std::string& m_SpriteName() const { return spriteName_; }
  void SetSpriteName(const std::string& name);
  // Loads (search path, sprite name) and applies it when found.
  void Reload();

  static void DispatchLanguageChanged();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  std::string spriteName_;
  bool registered_ = false;
};
