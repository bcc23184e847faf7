#pragma once
// The record writer, on nlohmann/json: every declared member except local ones; null members
// are left out, which the reader takes back as the same default. It defines a record's text:
// JsonInterface::ToString writes the same text without building the tree
// (json_text_writer.h), and falls back to this where a record is irregular.

#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "client/net/wire/json_lenient.h"
#include "client/net/wire/wire_types.h"

namespace wire::detail {

using Json = nlohmann::json;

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
              json[std::string(field.key)] = Write(member);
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
