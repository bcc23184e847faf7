/*
 * Chooses between a key's string and plain text, and pushes the choice into the base text after
 * each change. Awake enters the instance in a static list, through which a language change reaches
 * it.
 */
#include "client/ui/localization_text.h"

#include "client/ui/language.h"

#include <algorithm>

LocalizationText::LocalizationText(const LocalizationText& other)
    : engine::Behaviour<LocalizationText, engine::Text>(other), key_(other.key_), temp_(other.temp_),
      plain_(other.plain_) {}

LocalizationText::~LocalizationText() {
  if (registered_) std::erase(m_AllInstance, this);
}

void LocalizationText::Awake() {
  if (!registered_) {
    m_AllInstance.push_back(this);
    registered_ = true;
  }
  Redraw();
}

void LocalizationText::OnDestroy() {
  if (registered_) std::erase(m_AllInstance, this);
  registered_ = false;
}

void LocalizationText::SetKey(const std::string& key) {
  if (key == key_) return;
  key_ = key;
  // temp_ wins over the lookup, so the old key's string would stay on screen without this.
  temp_.clear();
  Redraw();
}

void LocalizationText::SetLocalizedText(const std::string& text) {
  if (key_.empty()) {
    plain_ = text;
  } else {
    temp_ = text;
  }
  Redraw();
}

void LocalizationText::SetPlainText(const std::string& text) {
  plain_ = text;
  Redraw();
}

std::string LocalizationText::DisplayedText() {
  if (key_.empty()) return plain_;
  if (!temp_.empty()) return temp_;
  // A key found in neither map caches nothing, so the next redraw looks it up again.
  if (auto s = Language::GetString(key_)) {
    temp_ = *s;
    return temp_;
  }
  return plain_;
}

void LocalizationText::Redraw() { engine::Text::SetText(DisplayedText()); }

void LocalizationText::DispatchLanguageChanged() {
  for (LocalizationText* t : std::vector<LocalizationText*>(m_AllInstance)) {
    t->temp_.clear();
    t->Redraw();
  }
}
