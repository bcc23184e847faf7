/*
 * Holds one engine's pointer, touch and key state and advances it through a hook in the Input
 * phase. Queue only appends; Sample first clears what lasts a single frame, then applies events in
 * order. An event for a button, finger or key that already changed in this pass stops the loop,
 * and it and everything behind it wait for the next pass. Last, the oldest touch is mapped onto
 * mouse button 0.
 */
#include "engine/input/input_system.h"

#include <algorithm>

namespace engine {

InputSystem::InputSystem(Engine& engine) : engine_(engine) {
  // The hook captures this, so the destructor has to remove it before the object goes away.
  hook_ = engine_.AddHook(FramePhase::Input, [this] { Sample(); });
}

InputSystem::~InputSystem() { engine_.RemoveHook(hook_); }

InputSystem& InputSystem::Current() { return Engine::Current().GetSubsystem<InputSystem>(); }

Touch* InputSystem::FindTouch(int fingerId) {
  for (Touch& t : touches_) {
    if (t.fingerId == fingerId) return &t;
  }
  return nullptr;
}

bool InputSystem::anyKeyDown() const {
  // Mouse buttons count as well, and so does a touch that drives button 0.
  return std::any_of(keysDown_.begin(), keysDown_.end(), [](bool b) { return b; }) ||
         std::any_of(down_.begin(), down_.end(), [](bool b) { return b; });
}

void InputSystem::Sample() {
  down_.fill(false);
  up_.fill(false);
  keysDown_.fill(false);
  keysUp_.fill(false);
  scroll_ = glm::vec2(0.0f);
  inputString_.clear();
  // Finished touches stay listed for the one frame that reports their end, and go here.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = glm::vec2(0.0f);
  }

  std::array<bool, kButtons> buttonChanged{};
  std::array<bool, kKeys> keyChanged{};
  std::vector<int> fingersChanged;
  auto fingerChanged = [&](int id) { return std::find(fingersChanged.begin(), fingersChanged.end(), id) != fingersChanged.end(); };

  while (!queue_.empty()) {
    const Event& e = queue_.front();
    bool defer = false;
    switch (e.kind) {
      case Event::Kind::MouseDown:
      case Event::Kind::MouseUp: {
        if (!Valid(e.id)) break;
        const size_t b = static_cast<size_t>(e.id);
        // Press, Release, Press queued together give Down in the first frame, Up in the second and
        // Down in the third.
        if (buttonChanged[b]) {
          defer = true;
          break;
        }
        const bool press = e.kind == Event::Kind::MouseDown;
        mouse_ = e.position;
        // A repeated press moves the mouse but raises no second Down and does not block a release
        // in this pass.
        if (held_[b] != press) {
          held_[b] = press;
          (press ? down_ : up_)[b] = true;
          buttonChanged[b] = true;
        }
        break;
      }
      case Event::Kind::MouseMove: mouse_ = e.position; break;
      case Event::Kind::Scroll: scroll_ += e.position; break;
      case Event::Kind::TouchBegin: {
        // A finger id that ended in this pass may begin again only in the next, once its old touch
        // has been erased.
        if (fingerChanged(e.id)) {
          defer = true;
          break;
        }
        if (FindTouch(e.id) != nullptr) break;  // already down
        Touch t;
        t.fingerId = e.id;
        t.position = e.position;
        t.phase = TouchPhase::Began;
        touches_.push_back(t);
        fingersChanged.push_back(e.id);
        break;
      }
      case Event::Kind::TouchMove: {
        Touch* t = FindTouch(e.id);
        if (t == nullptr || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) break;
        // Moves add up over the frame: from x 10 to 14 to 20 gives a delta of 4 + 6 = 10.
        t->deltaPosition += e.position - t->position;
        t->position = e.position;
        // A touch that began in this pass stays Began even if it also moved, so its start is not
        // hidden.
        if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
        break;
      }
      case Event::Kind::TouchEnd:
      case Event::Kind::TouchCancel: {
        if (fingerChanged(e.id)) {
          defer = true;
          break;
        }
        Touch* t = FindTouch(e.id);
        if (t == nullptr) break;
        if (e.kind == Event::Kind::TouchEnd) {
          t->deltaPosition += e.position - t->position;
          t->position = e.position;
          t->phase = TouchPhase::Ended;
        } else {
          t->phase = TouchPhase::Canceled;
        }
        fingersChanged.push_back(e.id);
        break;
      }
      case Event::Kind::KeyDown:
      case Event::Kind::KeyUp: {
        if (e.id < 0 || e.id >= kKeys) break;
        const size_t k = static_cast<size_t>(e.id);
        if (keyChanged[k]) {
          defer = true;
          break;
        }
        const bool press = e.kind == Event::Kind::KeyDown;
        if (keysHeld_[k] != press) {
          keysHeld_[k] = press;
          (press ? keysDown_ : keysUp_)[k] = true;
          keyChanged[k] = true;
        }
        break;
      }
      case Event::Kind::Text:
        inputString_ += e.text;
        break;
    }
    // Leaves before the pop, so the deferred event stays at the front and order is kept.
    if (defer) break;
    queue_.pop_front();
  }

  // The first touch stands in for the primary mouse button.
  if (simulateMouse && !touches_.empty()) {
    // Touches are kept in the order they began, so when the first is erased the mouse position
    // jumps to the next finger.
    const Touch& primary = touches_.front();
    mouse_ = primary.position;
    // If button 0 is already held, the touch does not take it over, and its end will not release
    // it.
    if (primary.phase == TouchPhase::Began && !held_[0]) {
      held_[0] = down_[0] = true;
      mouseFromTouch_ = true;
    } else if ((primary.phase == TouchPhase::Ended || primary.phase == TouchPhase::Canceled) && mouseFromTouch_) {
      held_[0] = false;
      up_[0] = true;
      mouseFromTouch_ = false;
    }
  }
}

void InputSystem::Reset() {
  queue_.clear();
  down_.fill(false);
  held_.fill(false);
  up_.fill(false);
  keysDown_.fill(false);
  keysHeld_.fill(false);
  keysUp_.fill(false);
  touches_.clear();
  scroll_ = glm::vec2(0.0f);
  // A stale flag would let a touch that never pressed button 0 raise an Up when it ends.
  mouseFromTouch_ = false;
}

}  // namespace engine
