#pragma once
// The lenient reader and the writer behind JsonInterface, driven by each record's field table.
//
// Reading rules (the server and older clients are loose about number types):
//   - absent keys and JSON null keep the member's default; unknown keys are skipped;
//   - integers are accepted for int, long, float, double and text members;
//   - reals for float, double and text members;
//   - booleans for bool and text members;
//   - text for int, long, float, double and bool members, parsed; text that does not parse
//     reads as 0 (false);
//   - anything else (an object where a number belongs, a real for an integer, an integer out
//     of range) is a fault, and a fault anywhere makes the whole read yield no record.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "client/net/wire/wire_types.h"

namespace wire::detail {

using Json = nlohmann::json;

// Thrown inside a read to abandon it; JsonInterface turns it into "no record".
struct ReadFault {};

std::string_view TrimBlank(std::string_view text);
int64_t ParseLenientInteger(std::string_view text, int64_t min, int64_t max);
double ParseLenientReal(std::string_view text);
bool ParseLenientBool(std::string_view text);
// Shortest decimal text of a float, so 0.3f travels as 0.3 and not 0.30000001192092896.
double FloatToWireDouble(float value);
std::string RealToText(double value);

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOrderedMap : std::false_type {};
template <class V>
struct IsOrderedMap<OrderedMap<V>> : std::true_type {};

template <class T>
void Read(const Json& json, T& out);

template <class Integer>
void ReadInteger(const Json& json, Integer& out) {
  constexpr int64_t kMin = std::numeric_limits<Integer>::min();
  constexpr int64_t kMax = std::numeric_limits<Integer>::max();
  if (json.is_number_unsigned()) {
    const auto value = json.get<uint64_t>();
    if (value > static_cast<uint64_t>(kMax)) throw ReadFault{};
    out = static_cast<Integer>(value);
  } else if (json.is_number_integer()) {
    const auto value = json.get<int64_t>();
    if (value < kMin || value > kMax) throw ReadFault{};
    out = static_cast<Integer>(value);
  } else if (json.is_string()) {
    out = static_cast<Integer>(ParseLenientInteger(json.get_ref<const std::string&>(), kMin, kMax));
  } else {
    throw ReadFault{};
  }
}

template <class Real>
void ReadReal(const Json& json, Real& out) {
  if (json.is_number()) {
    out = static_cast<Real>(json.get<double>());
  } else if (json.is_string()) {
    out = static_cast<Real>(ParseLenientReal(json.get_ref<const std::string&>()));
  } else {
    throw ReadFault{};
  }
}

inline void ReadText(const Json& json, std::string& out) {
  if (json.is_string()) {
    out = json.get_ref<const std::string&>();
  } else if (json.is_number_unsigned()) {
    out = std::to_string(json.get<uint64_t>());
  } else if (json.is_number_integer()) {
    out = std::to_string(json.get<int64_t>());
  } else if (json.is_number_float()) {
    out = RealToText(json.get<double>());
  } else if (json.is_boolean()) {
    out = json.get<bool>() ? "true" : "false";
  } else {
    throw ReadFault{};
  }
}

inline void ReadBool(const Json& json, bool& out) {
  if (json.is_boolean()) {
    out = json.get<bool>();
  } else if (json.is_string()) {
    out = ParseLenientBool(json.get_ref<const std::string&>());
  } else {
    throw ReadFault{};
  }
}

template <Record R>
void ReadRecord(const Json& json, R& out) {
  if (!json.is_object()) throw ReadFault{};
  static constexpr auto fields = R::Fields();
  for (auto it = json.begin(); it != json.end(); ++it) {
    const std::string& key = it.key();
    std::apply(
        [&](const auto&... field) {
          // The first field with this key takes the value; a key no field declares is skipped.
          (void)((key == field.key ? (field.local ? void() : Read(*it, out.*(field.member)), true)
                                   : false) ||
                 ...);
        },
        fields);
  }
}

template <class T>
void Read(const Json& json, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!json.is_null()) ReadBool(json, out);
  } else if constexpr (std::is_integral_v<T>) {
    if (!json.is_null()) ReadInteger(json, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!json.is_null()) ReadReal(json, out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!json.is_null()) ReadText(json, out);
  } else if constexpr (IsSharedPtr<T>::value) {
    if (json.is_null()) {
      out.reset();
      return;
    }
    auto value = std::make_shared<typename T::element_type>();
    Read(json, *value);
    out = std::move(value);
  } else if constexpr (IsOptional<T>::value) {
    if (json.is_null()) {
      out.reset();
      return;
    }
    typename T::value_type value{};
    Read(json, value);
    out = std::move(value);
  } else if constexpr (IsVector<T>::value) {
    if (json.is_null()) return;
    if (!json.is_array()) throw ReadFault{};
    out.clear();
    out.reserve(json.size());
    for (const auto& element : json) {
      typename T::value_type value{};
      Read(element, value);
      out.push_back(std::move(value));
    }
  } else if constexpr (IsOrderedMap<T>::value) {
    if (json.is_null()) return;
    if (!json.is_object()) throw ReadFault{};
    out.clear();
    for (auto it = json.begin(); it != json.end(); ++it) {
      typename T::mapped_type value{};
      Read(*it, value);
      out[it.key()] = std::move(value);
    }
  } else {
    static_assert(Record<T>, "no JSON reading rule for this member type");
    ReadRecord(json, out);
  }
}

// Writing: every declared member except local ones; null members are left out, which the
// reader takes back as the same default.
template <class T>
Json Write(const T& value);

template <Record R>
Json WriteRecord(const R& record) {
  Json json = Json::object();
  static constexpr auto fields = R::Fields();
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              if (field.local) return;
              const auto& member = record.*(field.member);
              using M = std::decay_t<decltype(member)>;
              if constexpr (IsSharedPtr<M>::value || IsOptional<M>::value) {
                if (!member) return;
              }
              json[field.key] = Write(member);
            }(),
            ...);
      },
      fields);
  return json;
}

template <class T>
Json Write(const T& value) {
  if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_same_v<T, double> ||
                std::is_same_v<T, std::string>) {
    return Json(value);
  } else if constexpr (std::is_same_v<T, float>) {
    return Json(FloatToWireDouble(value));
  } else if constexpr (IsSharedPtr<T>::value || IsOptional<T>::value) {
    return value ? Write(*value) : Json(nullptr);
  } else if constexpr (IsVector<T>::value) {
    Json json = Json::array();
    for (const auto& element : value) json.push_back(Write(element));
    return json;
  } else if constexpr (IsOrderedMap<T>::value) {
    Json json = Json::object();
    for (const auto& [key, element] : value) json[key] = Write(element);
    return json;
  } else {
    static_assert(Record<T>, "no JSON writing rule for this member type");
    return WriteRecord(value);
  }
}

}  // namespace wire::detail
