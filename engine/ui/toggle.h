// Toggle: an on/off widget; a click flips it (while interactable) and its graphic shows
// the state. Toggles in a group act as radio buttons: turning one on turns the others off,
// and unless the group allows it the last one on cannot be switched off.
#pragma once

#include "engine/ui/button.h"

namespace engine {

class ToggleGroup;

class Toggle : public Behaviour<Toggle, Selectable>, public IPointerClickHandler {
 public:
  Toggle() = default;
  Toggle(const Toggle& other);

  bool isOn() const { return isOn_; }
  // Fires onValueChanged when the state changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  Graphic* graphic() const { return graphic_.Get(); }
  void SetGraphic(Graphic* g);
  ToggleGroup* group() const { return group_.Get(); }
  void SetGroup(ToggleGroup* group);

  UIEvent<bool> onValueChanged;

  void OnPointerClick(PointerEventData& e) override;
  void OnCloned(const CloneMap& map) override;
  void OnDestroy() override;

 private:
  void Set(bool on, bool notify);
  void ShowState();
  bool isOn_ = true;
  Ref<Graphic> graphic_;
  Ref<ToggleGroup> group_;
};

class ToggleGroup : public Behaviour<ToggleGroup> {
 public:
  bool allowSwitchOff = false;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  // Turns every other toggle of the group off.
  void NotifyToggleOn(Toggle* t, bool notify = true);
  bool AnyTogglesOn() const;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
