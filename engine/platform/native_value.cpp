/*
 * Carries out the native bridge's by-name calls and its checked value access. A NativeValue holds
 * one alternative of its variant, and the typed readers end in Expect, which throws a
 * NativeBridgeError naming both kinds on a mismatch. NativeObject and FunctionProxy each map names
 * to callables but differ on a missing one: the object throws, the proxy answers nothing. No locks
 * are taken here, so a map has to be filled before another thread invokes through it.
 */
#include "engine/platform/native_value.h"

#include <sstream>

namespace engine {

namespace {

// The cases follow the order of the alternatives in NativeValue::Variant; inserting or moving one
// there means renumbering here, or the error texts name the wrong kind.
const char* KindName(const NativeValue::Variant& v) {
  switch (v.index()) {
    case 0: return "nothing";
    case 1: return "flag";
    case 2: return "integer";
    case 3: return "real";
    case 4: return "text";
    case 5: return "text list";
    case 6: return "integer list";
    case 7: return "object";
    default: return "proxy";
  }
}

// Returns a reference into the variant itself, so what AsString, AsStrings or AsInts gives back
// lasts only while the value it came from is alive and unchanged.
template <class T>
const T& Expect(const NativeValue::Variant& v, const char* wanted) {
  if (const T* p = std::get_if<T>(&v)) return *p;
  throw NativeBridgeError(std::string("native value is a ") + KindName(v) + ", not a " + wanted);
}

}  // namespace

// An empty text or list is not null; only nothing and an empty object or proxy handle are.
bool NativeValue::IsNull() const {
  if (std::holds_alternative<std::monostate>(value_)) return true;
  if (auto* o = std::get_if<NativeObjectPtr>(&value_)) return *o == nullptr;
  if (auto* p = std::get_if<NativeProxyPtr>(&value_)) return *p == nullptr;
  return false;
}

bool NativeValue::AsBool() const { return Expect<bool>(value_, "flag"); }

int64_t NativeValue::AsInt() const { return Expect<int64_t>(value_, "integer"); }

double NativeValue::AsDouble() const {
  // An integer also reads as a real, so 3 gives 3.0; AsInt does not convert and throws for 3.0.
  if (auto* i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
  return Expect<double>(value_, "real");
}

const std::string& NativeValue::AsString() const { return Expect<std::string>(value_, "text"); }

const std::vector<std::string>& NativeValue::AsStrings() const {
  return Expect<std::vector<std::string>>(value_, "text list");
}

const std::vector<int64_t>& NativeValue::AsInts() const { return Expect<std::vector<int64_t>>(value_, "integer list"); }

NativeObjectPtr NativeValue::AsObject() const {
  // Nothing reads as a null handle, so a plain null can stand where an object is wanted.
  if (std::holds_alternative<std::monostate>(value_)) return nullptr;
  return Expect<NativeObjectPtr>(value_, "object");
}

NativeProxyPtr NativeValue::AsProxy() const {
  if (std::holds_alternative<std::monostate>(value_)) return nullptr;
  return Expect<NativeProxyPtr>(value_, "proxy");
}

std::string NativeValue::Describe() const {
  std::ostringstream out;
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out << "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out << (v ? "true" : "false");
        } else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, double>) {
          out << v;
        } else if constexpr (std::is_same_v<T, std::string>) {
          out << '"' << v << '"';
        } else if constexpr (std::is_same_v<T, std::vector<std::string>> || std::is_same_v<T, std::vector<int64_t>>) {
          out << '[';
          // List items are written bare: the texts a and b give [a,b], without the quotes a single
          // text gets.
          for (size_t i = 0; i < v.size(); ++i) out << (i ? "," : "") << v[i];
          out << ']';
        } else if constexpr (std::is_same_v<T, NativeObjectPtr>) {
          out << "<object " << (v ? v->className() : std::string("null")) << '>';
        } else {
          out << "<proxy " << (v ? v->interfaceName() : std::string("null")) << '>';
        }
      },
      value_);
  return out.str();
}

// Declaring a name again replaces the earlier method; returning the object lets declarations be
// chained.
NativeObject& NativeObject::Method(const std::string& name, NativeMethod method) {
  methods_[name] = std::move(method);
  return *this;
}

NativeObject& NativeObject::Field(const std::string& name, NativeValue value) {
  fields_[name] = std::move(value);
  return *this;
}

NativeValue NativeObject::Invoke(const std::string& method, const NativeArgs& args) const {
  auto it = methods_.find(method);
  if (it == methods_.end()) throw NativeBridgeError(className_ + " has no method " + method);
  return it->second(args);
}

NativeValue NativeObject::Get(const std::string& field) const {
  auto it = fields_.find(field);
  if (it == fields_.end()) throw NativeBridgeError(className_ + " has no field " + field);
  return it->second;
}

FunctionProxy& FunctionProxy::On(const std::string& method, NativeMethod handler) {
  handlers_[method] = std::move(handler);
  return *this;
}

NativeValue FunctionProxy::Invoke(const std::string& method, const NativeArgs& args) {
  auto it = handlers_.find(method);
  if (it == handlers_.end()) return {};
  return it->second(args);
}

}  // namespace engine
