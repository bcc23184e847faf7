// NativeValue, NativeObject, NativeProxy: what travels across the native bridge.
//
// A call names a class (a full Android-style class name such as "com.vorn.common.korvel.Utils")
// and a method, passes a list of values and gets one value back. Values are the few kinds the
// native side and the game exchange: nothing, flags, integers, reals, texts, lists of texts or
// integers, handles of native objects (an activity, a package manager), and proxies: objects
// the game implements for a native interface (a listener the native side calls back).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class NativeObject;
class NativeProxy;
using NativeObjectPtr = std::shared_ptr<NativeObject>;
using NativeProxyPtr = std::shared_ptr<NativeProxy>;

// A bridge call that cannot be made: unknown class, method or field, or a value of the wrong kind.
class NativeBridgeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NativeValue {
 public:
  using Variant = std::variant<std::monostate, bool, int64_t, double, std::string, std::vector<std::string>,
                               std::vector<int64_t>, NativeObjectPtr, NativeProxyPtr>;

  NativeValue() = default;
  NativeValue(bool v) : value_(v) {}
  NativeValue(int v) : value_(static_cast<int64_t>(v)) {}
  NativeValue(int64_t v) : value_(v) {}
  NativeValue(double v) : value_(v) {}
  NativeValue(const char* v) : value_(std::string(v)) {}
  NativeValue(std::string v) : value_(std::move(v)) {}
  NativeValue(std::vector<std::string> v) : value_(std::move(v)) {}
  NativeValue(std::vector<int64_t> v) : value_(std::move(v)) {}
  NativeValue(NativeObjectPtr v) : value_(std::move(v)) {}
  NativeValue(NativeProxyPtr v) : value_(std::move(v)) {}
  template <class P>
    requires std::is_base_of_v<NativeProxy, P>
  NativeValue(std::shared_ptr<P> v) : value_(NativeProxyPtr(std::move(v))) {}

  bool IsNull() const;
  // Each accessor throws NativeBridgeError when the value holds another kind; a null object
  // or proxy handle reads as nullptr.
  bool AsBool() const;
  int64_t AsInt() const;
  double AsDouble() const;
  const std::string& AsString() const;
  const std::vector<std::string>& AsStrings() const;
  const std::vector<int64_t>& AsInts() const;
  NativeObjectPtr AsObject() const;
  NativeProxyPtr AsProxy() const;

  // A short readable form for the call record ("text", 12, [1,2], <object Class>, <proxy Iface>).
  std::string Describe() const;

  const Variant& value() const { return value_; }

 private:
  Variant value_;
};

using NativeArgs = std::vector<NativeValue>;
using NativeMethod = std::function<NativeValue(const NativeArgs& args)>;

// An object on the native side: a class's statics, or one instance. Methods and fields are
// looked up by name; a missing one is a NativeBridgeError, as a failed lookup is on a phone.
class NativeObject {
 public:
  explicit NativeObject(std::string className) : className_(std::move(className)) {}

  const std::string& className() const { return className_; }

  NativeObject& Method(const std::string& name, NativeMethod method);
  NativeObject& Field(const std::string& name, NativeValue value);

  bool HasMethod(const std::string& name) const { return methods_.count(name) > 0; }
  NativeValue Invoke(const std::string& method, const NativeArgs& args) const;
  NativeValue Get(const std::string& field) const;

 private:
  std::string className_;
  std::map<std::string, NativeMethod> methods_;
  std::map<std::string, NativeValue> fields_;
};

// The game's implementation of a native interface, handed to the native side as an argument.
// The native side calls it back on its own thread: an implementation must only post work to
// the main thread (engine::MainThread::Post) and touch nothing else.
class NativeProxy {
 public:
  explicit NativeProxy(std::string interfaceName) : interfaceName_(std::move(interfaceName)) {}
  virtual ~NativeProxy() = default;
  const std::string& interfaceName() const { return interfaceName_; }
  virtual NativeValue Invoke(const std::string& method, const NativeArgs& args) = 0;

 private:
  std::string interfaceName_;
};

// A proxy built from one handler per method; methods without a handler answer nothing.
class FunctionProxy : public NativeProxy {
 public:
  explicit FunctionProxy(std::string interfaceName) : NativeProxy(std::move(interfaceName)) {}
  FunctionProxy& On(const std::string& method, NativeMethod handler);
  NativeValue Invoke(const std::string& method, const NativeArgs& args) override;

 private:
  std::map<std::string, NativeMethod> handlers_;
};

}  // namespace engine
