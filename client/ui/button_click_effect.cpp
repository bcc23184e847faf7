/*
 * Keeps the listener's id, so a repeated call replaces the click sound instead of adding a second
 * one.
 */
#include "client/ui/button_click_effect.h"

#include "client/ui/audio_manager.h"
#include "engine/ui/button.h"

void ButtonClickEffect::ResetClickSound() {
  auto* button = GetComponent<engine::Button>();
  if (!button || !button->enabled()) return;
  if (listener_ != 0) button->onClick.RemoveListener(listener_);
  listener_ = button->onClick.AddListener([] { AudioManager::PlayBtnClick(); });
}
