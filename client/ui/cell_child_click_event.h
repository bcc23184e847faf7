// CellChildClickEvent: forwards a click on a part of a list cell as (cell identifier, path).
#pragma once

#include "engine/core/component.h"
#include "engine/ui/event_system.h"

#include <functional>
#include <string>

// Turns a click on one part of a list cell into a call with two strings, so a single handler can
// serve many cells and parts. The strings are read at click time, and a click without a callback
// is ignored.
class CellChildClickEvent : public engine::Behaviour<CellChildClickEvent>,
                            public engine::IPointerClickHandler,
                            public engine::IPointerDownHandler,
                            public engine::IPointerUpHandler {
 public:
  std::string ReuseIdentifier;
  std::string Path;
  std::function<void(const std::string&, const std::string&)> callback;

  void OnPointerClick(engine::PointerEventData& e) override {
    if (callback) callback(ReuseIdentifier, Path);
  }
  // Press and release are accepted but trigger nothing.
  void OnPointerDown(engine::PointerEventData& e) override {}
  void OnPointerUp(engine::PointerEventData& e) override {}
  uint32_t UpdatePhases() const override { return 0; }
};
