// UIBase: the base of every panel. A panel lives inactive under the game scene's UI root
// and is opened and closed through UIManager, which keeps the open panels on a stack. Its
// enter and exit animations (pop or slide) run on unscaled time, so they play while the
// game stands still under the panel.
#pragma once

#include "client/ads/native_closed_listener.h"
#include "engine/core/component.h"
#include "engine/tween/tween.h"

#include <any>
#include <string>

namespace engine {
class RectTransform;
}

class UIBase : public engine::Component, public NativeClosedListener {
 public:
  // Scene data.
  std::string titleStr;   // the title shown while this panel is on top; empty for none
  bool backable = false;  // the manager's back button shows while this panel is on top
  bool noStack = false;   // shown and hidden by its owner, never through the manager
  engine::Ref<engine::RectTransform> aniRect;  // what animates; none: the panel's own rect
  bool Right = false;     // slides in from the right instead of popping in

  // Activates the panel and fills it; with `ani` runs the enter animation, otherwise puts it
  // in place at once and reports the show as finished.
  void Show(const std::any& data, bool ani);
  // OnHide, then the exit animation (or the deactivation at once); re-arms the manager's
  // idle hook unless the panel is not stacked.
  void Hide(bool ani);

  virtual std::string GetTitle();
  virtual void OnShow(const std::any& data) {}
  virtual void OnHide() {}
  virtual bool IsPauseGame() { return true; }
  virtual bool IsBackEnable() { return backable; }
  // True keeps the panel open through the back operation.
  virtual bool Block() { return false; }
  virtual void OnShowAnimatorFinished();
  virtual void OnHideAnimatorFinished();
  // 1 = pop, 0 = slide.
  virtual int GetEnterAniType() { return Right ? 0 : 1; }
  virtual int GetExitAniType() { return Right ? 0 : 1; }
  // The panel is the top again after the one above it closed.
  virtual void Back();
  virtual engine::RectTransform* GetAniRectTransform();
  // The native ad that pushed the panel aside has closed: put it back in place.
  void onNativeClosed() override;

  void OnCloned(const engine::CloneMap& map) override;

 protected:
  // Stops every animation of this panel (on its animated rectangle).
  void StopAnimations();
  void PlayEnter();
  void PlayExit();
};
