/*
 * Keeps a static list of awake images so a language change can make each fetch its sprite again.
 */
#include "client/ui/localization_image.h"

#include "client/ui/language.h"

// registered_ is not copied: the copy is not in the list until its own Awake adds it.
LocalizationImage::LocalizationImage(const LocalizationImage& other)
    : engine::Behaviour<LocalizationImage, engine::Image>(other), m_SearchPath(other.m_SearchPath),
      spriteName_(other.spriteName_) {}

LocalizationImage::~LocalizationImage() {
  if (registered_) std::erase(m_AllInstance, this);
}

void LocalizationImage::Awake() {
  engine::Image::Awake();
  if (!registered_) {
    m_AllInstance.push_back(this);
    registered_ = true;
  }
}

void LocalizationImage::Start() { Reload(); }

void LocalizationImage::OnDestroy() {
  if (registered_) std::erase(m_AllInstance, this);
  registered_ = false;
}

void LocalizationImage::SetSpriteName(const std::string& name) {
  if (name == spriteName_) return;
  spriteName_ = name;
  Reload();
}

void LocalizationImage::Reload() {
  if (m_SearchPath.empty()) return;
  // A failed lookup leaves the current sprite showing.
  if (auto sprite = Language::GetSprite(m_SearchPath, spriteName_)) SetSprite(sprite);
}

void LocalizationImage::DispatchLanguageChanged() {
  // Walks a copy, so list changes during a reload cannot invalidate the loop.
  for (LocalizationImage* i : std::vector<LocalizationImage*>(m_AllInstance)) i->Reload();
}
