#pragma once
// Text to records and back. ToObject never throws: text that is not JSON, or JSON that does
// not fit the record, gives no record (null) and the caller treats the answer as unusable.

#include <memory>
#include <string>
#include <string_view>

#include "client/net/wire/json_codec.h"

class JsonInterface {
 public:
  template <class T>
  static std::shared_ptr<T> ToObject(std::string_view text) {
    auto json = wire::detail::Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) return nullptr;
    return FromJson<T>(json);
  }

  // The same from an already parsed value (notification values, nested answers).
  template <class T>
  static std::shared_ptr<T> FromJson(const wire::detail::Json& json) {
    try {
      auto record = std::make_shared<T>();
      wire::detail::Read(json, *record);
      return record;
    } catch (const wire::detail::ReadFault&) {
      return nullptr;
    } catch (const nlohmann::json::exception&) {
      return nullptr;
    }
  }

  template <class T>
  static std::string ToString(const T& value) {
    return wire::detail::Write(value).dump();
  }

  template <class T>
  static wire::detail::Json ToJson(const T& value) {
    return wire::detail::Write(value);
  }
};
