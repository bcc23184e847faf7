// LocalizationText: a text that shows a localized string for its key. Without a key it is
// a plain text; with one it shows the explicitly set text, else the key's string (looked up
// once and remembered), else its plain text.
#pragma once

#include "engine/ui/text.h"

#include <string>
#include <vector>

class LocalizationText : public engine::Behaviour<LocalizationText, engine::Text> {
 public:
  static inline std::vector<LocalizationText*> m_AllInstance;

  LocalizationText() = default;
  LocalizationText(const LocalizationText& other);
  ~LocalizationText() override;

  const std::string& m_KeyString() const { return key_; }
  // Changing the key forgets the remembered text.
  void SetKey(const std::string& key);
  // With a key this text wins over the lookup; without one it is the plain text.
  void SetLocalizedText(const std::string& text);
  void SetPlainText(const std::string& text);
  const std::string& m_TempText() const { return temp_; }
  // The text it shows now.
  std::string DisplayedText();

  // Every live instance forgets its remembered text and redraws.
  static void DispatchLanguageChanged();

  void Awake() override;
  void OnDestroy() override;

 private:
  void Redraw();
  std::string key_;
  std::string temp_;
  std::string plain_;
  bool registered_ = false;
};
