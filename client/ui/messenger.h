// Messenger: the string-keyed event bus of the client.
//
// A handler is a member function bound to its target object. Delivery matches the handler's
// parameter list against the exact run-time types of the sent arguments: same count, and at
// each position the decayed parameter type must be the argument's type (a double does not
// reach a float parameter, a derived object does not reach a base parameter). Handlers whose
// list does not match are skipped silently, so one key can carry differently-shaped payloads.
//
// Main thread only. Post() defers delivery to the main thread's next drain of posted work.
#pragma once

#include "engine/core/object.h"

#include <any>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

class Messenger {
 public:
  using Args = std::vector<std::any>;

  // One registered handler. Identity is (target, method): the same pair is listed once per key.
  struct Handler {
    const void* target = nullptr;         // null for a static function: listed, never called
    std::type_index methodType = typeid(void);
    std::vector<unsigned char> methodBits;  // the member or function pointer, for identity
    std::vector<std::type_index> params;  // decayed parameter types, in order
    std::function<void(const Args&)> invoke;
    std::function<bool()> alive;  // set for engine objects: false once destroyed

    bool SameAs(const Handler& other) const {
      return target == other.target && methodType == other.methodType &&
             methodBits == other.methodBits;
    }
  };

  template <class T, class... P>
  static void Register(const std::string& key, T* target, void (T::*method)(P...)) {
    Add(key, MakeHandler(target, method));
  }
  template <class T, class... P>
  static void Register(const std::string& key, const T* target, void (T::*method)(P...) const) {
    Add(key, MakeHandler(target, method));
  }
  // A static function has no target object; it is listed like any handler but never called.
  template <class... P>
  static void Register(const std::string& key, void (*fn)(P...)) {
    Add(key, MakeStaticHandler(fn));
  }

  template <class T, class... P>
  static void UnRegister(const std::string& key, T* target, void (T::*method)(P...)) {
    Remove(key, MakeHandler(target, method));
  }
  template <class T, class... P>
  static void UnRegister(const std::string& key, const T* target, void (T::*method)(P...) const) {
    Remove(key, MakeHandler(target, method));
  }
  template <class... P>
  static void UnRegister(const std::string& key, void (*fn)(P...)) {
    Remove(key, MakeStaticHandler(fn));
  }
  // Drops the key with every handler listed under it.
  static void UnRegister(const std::string& key);
  // Drops every key; the restart uses it before the scenes register again.
  static void UnRegisterAll();

  // Delivers at once, on the calling thread. A string literal travels as std::string, the
  // text type handlers declare; every other argument keeps its own type.
  template <class... A>
  static void Send(const std::string& key, A&&... args) {
    SendArgs(key, Args{Wrap(std::forward<A>(args))...});
  }
  static void SendArgs(const std::string& key, const Args& args);

  // Delivers in a later turn of the main thread's loop.
  template <class... A>
  static void Post(const std::string& key, A&&... args) {
    PostArgs(key, Args{Wrap(std::forward<A>(args))...});
  }
  static void PostArgs(const std::string& key, Args args);

  static bool HasKey(const std::string& key);
  static std::size_t HandlerCount(const std::string& key);

 private:
  static std::map<std::string, std::vector<Handler>>& Events();
  static void Add(const std::string& key, Handler handler);
  static void Remove(const std::string& key, const Handler& handler);

  template <class A>
  static std::any Wrap(A&& a) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
      return std::any(std::string(a));
    } else {
      return std::any(D(std::forward<A>(a)));
    }
  }

  template <class M>
  static std::vector<unsigned char> Bits(M m) {
    std::vector<unsigned char> bits(sizeof(M));
    std::memcpy(bits.data(), &m, sizeof(M));
    return bits;
  }

  template <class... P>
  static std::vector<std::type_index> Params() {
    return {std::type_index(typeid(std::decay_t<P>))...};
  }

  template <class... P, std::size_t... I, class F>
  static void Call(const Args& args, std::index_sequence<I...>, F&& f) {
    f(std::any_cast<const std::decay_t<P>&>(args[I])...);
  }

  template <class Target, class M, class... P>
  static Handler Make(Target* target, M method) {
    Handler h;
    h.target = target;
    h.methodType = typeid(M);
    h.methodBits = Bits(method);
    h.params = Params<P...>();
    if constexpr (std::is_base_of_v<engine::Object, std::remove_const_t<Target>>) {
      // An engine object that died without unregistering is skipped, never called.
      engine::Ref<std::remove_const_t<Target>> ref(const_cast<std::remove_const_t<Target>*>(target));
      h.alive = [ref]() { return static_cast<bool>(ref); };
    }
    h.invoke = [target, method](const Args& args) {
      Call<P...>(args, std::index_sequence_for<P...>{},
                 [&](const auto&... a) { (target->*method)(a...); });
    };
    return h;
  }
  template <class T, class... P>
  static Handler MakeHandler(T* target, void (T::*method)(P...)) {
    return Make<T, void (T::*)(P...), P...>(target, method);
  }
  template <class T, class... P>
  static Handler MakeHandler(const T* target, void (T::*method)(P...) const) {
    return Make<const T, void (T::*)(P...) const, P...>(target, method);
  }
  template <class... P>
  static Handler MakeStaticHandler(void (*fn)(P...)) {
    Handler h;
    h.methodType = typeid(fn);
    h.methodBits = Bits(fn);
    h.params = Params<P...>();
    h.invoke = [fn](const Args& args) {
      Call<P...>(args, std::index_sequence_for<P...>{}, [&](const auto&... a) { fn(a...); });
    };
    return h;
  }
};
