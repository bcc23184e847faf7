// Object: the base of everything that lives in the scene (GameObject, Component), and
// Ref<T>, the weak handle the rest of the program keeps to such objects.
//
// Objects are owned by the engine's world; code elsewhere never owns them. A Ref reads as
// gone as soon as its object has been destroyed, so holding one across frames is always
// safe, whereas a raw pointer is only good until the end of the current frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

namespace detail {
// Shared by an object and every Ref to it; outlives the object, so a Ref can ask whether
// its object still exists without touching freed memory.
struct LifeToken {
  bool alive = true;
};
}  // namespace detail

class Object {
 public:
  Object();
  explicit Object(std::string name);
  // A copy is a new object: it takes the name but gets its own identity and token.
  Object(const Object& other);
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Unique for the life of the process, never reused.
  int64_t GetInstanceID() const { return instanceId_; }

  // True once the object has actually been destroyed (at the end of the frame that asked).
  bool IsDestroyed() const { return !token_->alive; }
  // True from the moment Destroy was called on it (or on an ancestor).
  bool IsDestroyPending() const { return destroyPending_; }

  const std::shared_ptr<detail::LifeToken>& lifeToken() const { return token_; }

 protected:
  // Called by the world when the object dies; from then on every Ref to it reads as gone.
  void MarkDestroyed() { token_->alive = false; }

 private:
  friend class World;
  std::string name_;
  int64_t instanceId_;
  std::shared_ptr<detail::LifeToken> token_;
  bool destroyPending_ = false;
};

// Weak handle to an Object or subclass. Get() is nullptr once the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : ptr_(object) {
    if (object != nullptr) token_ = static_cast<const Object*>(object)->lifeToken();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const { return (token_ && token_->alive) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  void Reset() {
    ptr_ = nullptr;
    token_.reset();
  }

  // Two refs are equal when they name the same live object, or are both gone.
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
  }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const T* other) const { return Get() == other; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<detail::LifeToken> token_;
};

}  // namespace engine
