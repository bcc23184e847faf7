// AdViewer: what the player sees of a full-screen ad: a dark screen over everything with the
// seconds left and a close button. Closing before a video's end forfeits its reward, as the
// mediation SDK decides. Built on the main thread when an ad goes on screen, gone when it
// closes; headless runs build the same objects, which the null renderer never draws.
#pragma once

#include "engine/core/object.h"

namespace engine {

class AdMediationSdk;
class Button;
class GameObject;
class Text;

class AdViewer {
 public:
  static constexpr int kSortingOrder = 1000;

  explicit AdViewer(AdMediationSdk& sdk) : sdk_(sdk) {}
  // Once a frame, on the main thread: follows the SDK's full-screen ad.
  void Sync();
  // The overlay while an ad shows (tests press its button).
  GameObject* overlay() const { return overlay_.Get(); }
  Button* closeButton() const { return close_.Get(); }
  Text* countdown() const { return countdown_.Get(); }

 private:
  void Build();
  AdMediationSdk& sdk_;
  Ref<GameObject> overlay_;
  Ref<Button> close_;
  Ref<Text> countdown_;
  int shownSeconds_ = -1;
};

}  // namespace engine
