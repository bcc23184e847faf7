#pragma once
// The lenient record reader, on simdjson's DOM (a login answer is read on the main thread in
// a few tens of microseconds). Included only by the wire library's own sources, where every
// record type is instantiated once (json_interface_*.cpp).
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

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include <simdjson.h>

#include "client/net/wire/json_lenient.h"
#include "client/net/wire/wire_types.h"

namespace wire::detail {

using Element = simdjson::dom::element;
using ElementType = simdjson::dom::element_type;

// Thrown inside a read to abandon it; JsonInterface turns it into "no record".
struct ReadFault {};

template <class T>
void Read(Element json, T& out);

template <class Integer>
void ReadInteger(Element json, Integer& out) {
  constexpr int64_t kMin = std::numeric_limits<Integer>::min();
  constexpr int64_t kMax = std::numeric_limits<Integer>::max();
  switch (json.type()) {
    case ElementType::INT64: {
      const int64_t value = json.get_int64().value_unsafe();
      if (value < kMin || value > kMax) throw ReadFault{};
      out = static_cast<Integer>(value);
      return;
    }
    case ElementType::UINT64: {
      const uint64_t value = json.get_uint64().value_unsafe();
      if (value > static_cast<uint64_t>(kMax)) throw ReadFault{};
      out = static_cast<Integer>(value);
      return;
    }
    case ElementType::STRING:
      out = static_cast<Integer>(ParseLenientInteger(json.get_string().value_unsafe(), kMin, kMax));
      return;
    case ElementType::NULL_VALUE:
      return;
    default:
      throw ReadFault{};
  }
}

template <class Real>
void ReadReal(Element json, Real& out) {
  switch (json.type()) {
    case ElementType::INT64:
      out = static_cast<Real>(json.get_int64().value_unsafe());
      return;
    case ElementType::UINT64:
      out = static_cast<Real>(json.get_uint64().value_unsafe());
      return;
    case ElementType::DOUBLE:
      out = static_cast<Real>(json.get_double().value_unsafe());
      return;
    case ElementType::STRING:
      out = static_cast<Real>(ParseLenientReal(json.get_string().value_unsafe()));
      return;
    case ElementType::NULL_VALUE:
      return;
    default:
      throw ReadFault{};
  }
}

inline void ReadText(Element json, std::string& out) {
  switch (json.type()) {
    case ElementType::STRING:
      out = json.get_string().value_unsafe();
      return;
    case ElementType::INT64:
      out = std::to_string(json.get_int64().value_unsafe());
      return;
    case ElementType::UINT64:
      out = std::to_string(json.get_uint64().value_unsafe());
      return;
    case ElementType::DOUBLE:
      out = RealToText(json.get_double().value_unsafe());
      return;
    case ElementType::BOOL:
      out = json.get_bool().value_unsafe() ? "true" : "false";
      return;
    case ElementType::NULL_VALUE:
      return;
    default:
      throw ReadFault{};
  }
}

inline void ReadBool(Element json, bool& out) {
  switch (json.type()) {
    case ElementType::BOOL:
      out = json.get_bool().value_unsafe();
      return;
    case ElementType::STRING:
      out = ParseLenientBool(json.get_string().value_unsafe());
      return;
    case ElementType::NULL_VALUE:
      return;
    default:
      throw ReadFault{};
  }
}

// A repeated key keeps its first position and takes its last value. Large maps (test groups,
// cash-out counts) index their keys, so reading stays linear.
template <class Map>
void ReadMap(simdjson::dom::object object, Map& out) {
  using Value = typename Map::mapped_type;
  out.clear();
  constexpr size_t kLinearLimit = 16;
  if (object.size() <= kLinearLimit) {
    for (const auto member : object) {
      Value value{};
      Read(member.value, value);
      out[std::string(member.key)] = std::move(value);
    }
    return;
  }
  out.reserve(object.size());
  std::unordered_map<std::string_view, size_t> index;
  index.reserve(object.size());
  for (const auto member : object) {
    const auto [slot, inserted] = index.try_emplace(member.key, out.size());
    if (inserted) {
      out.emplace_back(std::string(member.key), Value{});
      Read(member.value, out.back().second);
    } else {
      Value value{};
      Read(member.value, value);
      (out.begin() + static_cast<std::ptrdiff_t>(slot->second))->second = std::move(value);
    }
  }
}

template <Record R>
void ReadRecord(Element json, R& out) {
  if (json.type() != ElementType::OBJECT) throw ReadFault{};
  static constexpr auto fields = R::Fields();
  simdjson::dom::object object;
  if (json.get(object) != simdjson::SUCCESS) throw ReadFault{};
  for (const auto member : object) {
    const std::string_view key = member.key;
    std::apply(
        [&](const auto&... field) {
          // The first field with this key takes the value; a key no field declares is skipped.
          (void)((key == field.key ? (field.local ? void() : Read(member.value, out.*(field.member)), true)
                                   : false) ||
                 ...);
        },
        fields);
  }
}

template <class T>
void Read(Element json, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    ReadBool(json, out);
  } else if constexpr (std::is_integral_v<T>) {
    ReadInteger(json, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    ReadReal(json, out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    ReadText(json, out);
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
    if (json.type() != ElementType::ARRAY) throw ReadFault{};
    simdjson::dom::array array;
    if (json.get(array) != simdjson::SUCCESS) throw ReadFault{};
    out.clear();
    out.reserve(array.size());
    for (const Element element : array) {
      out.emplace_back();
      Read(element, out.back());
    }
  } else if constexpr (IsOrderedMap<T>::value) {
    if (json.is_null()) return;
    if (json.type() != ElementType::OBJECT) throw ReadFault{};
    simdjson::dom::object object;
    if (json.get(object) != simdjson::SUCCESS) throw ReadFault{};
    ReadMap(object, out);
  } else {
    static_assert(Record<T>, "no JSON reading rule for this member type");
    ReadRecord(json, out);
  }
}

// One parser per thread keeps its buffers between answers.
simdjson::dom::parser& ThreadParser();

// Parses `text` and reads it as a T; null on any fault.
template <class T>
std::shared_ptr<T> ReadDocument(std::string_view text) {
  simdjson::dom::element root;
  if (ThreadParser().parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return nullptr;
  try {
    auto record = std::make_shared<T>();
    Read(root, *record);
    return record;
  } catch (const ReadFault&) {
    return nullptr;
  }
}

}  // namespace wire::detail
