// UIEvent<Args...>: the listener list behind a widget's event (a button's click, a toggle's
// value change).
//
// Listeners added as (target, member function) have an identity, so they can be removed one
// by one and a second AddListener of the same pair is refused; plain callables get a handle.
// Invoke walks a copy, so a listener that removes itself (or another) mid-call is safe.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {

using ListenerId = uint64_t;

template <class... Args>
class UIEvent {
 public:
  ListenerId AddListener(std::function<void(Args...)> fn) {
    if (!fn) return 0;
    Entry e;
    e.id = nextId_++;
    e.fn = std::move(fn);
    entries_.push_back(std::move(e));
    return entries_.back().id;
  }

  template <class T>
  ListenerId AddListener(T* target, void (T::*method)(Args...)) {
    if (target == nullptr || method == nullptr) return 0;
    Entry e = Make(target, method);
    for (const auto& x : entries_) {
      if (x.SameAs(e)) return x.id;
    }
    e.id = nextId_++;
    e.fn = [target, method](Args... a) { (target->*method)(a...); };
    entries_.push_back(std::move(e));
    return entries_.back().id;
  }

  void RemoveListener(ListenerId id) {
    std::erase_if(entries_, [&](const Entry& e) { return e.id == id; });
  }
  template <class T>
  void RemoveListener(T* target, void (T::*method)(Args...)) {
    const Entry key = Make(target, method);
    std::erase_if(entries_, [&](const Entry& e) { return e.SameAs(key); });
  }
  void RemoveAllListeners() { entries_.clear(); }

  void Invoke(Args... args) const {
    const std::vector<Entry> snapshot = entries_;
    for (const auto& e : snapshot) {
      if (!Contains(e.id)) continue;  // removed by an earlier listener in this call
      e.fn(args...);
    }
  }

  int listenerCount() const { return static_cast<int>(entries_.size()); }

 private:
  struct Entry {
    ListenerId id = 0;
    const void* target = nullptr;
    std::type_index methodType = typeid(void);
    std::vector<unsigned char> methodBits;
    std::function<void(Args...)> fn;
    bool SameAs(const Entry& o) const {
      return target != nullptr && target == o.target && methodType == o.methodType && methodBits == o.methodBits;
    }
  };

  template <class T, class M>
  static Entry Make(T* target, M method) {
    Entry e;
    e.target = target;
    e.methodType = typeid(M);
    e.methodBits.resize(sizeof(M));
    std::memcpy(e.methodBits.data(), &method, sizeof(M));
    return e;
  }

  bool Contains(ListenerId id) const {
    for (const auto& e : entries_) {
      if (e.id == id) return true;
    }
    return false;
  }

  std::vector<Entry> entries_;
  ListenerId nextId_ = 1;
};

}  // namespace engine
