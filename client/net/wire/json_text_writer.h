#pragma once
// The record writer straight to text, for JsonInterface::ToString. It writes exactly what
// building the nlohmann tree (json_writer.h) and dumping it writes: the same members left out,
// keys in sorted order (the tree's objects are sorted maps), the same number texts and the
// same escapes; it only skips the tree, whose nodes cost an allocation each. The reference
// server writes every answer through it.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/net/wire/json_lenient.h"
#include "client/net/wire/json_writer.h"
#include "client/net/wire/wire_types.h"

namespace wire::detail {

template <class T>
void AppendJson(std::string& out, const T& value);

// Escapes as the tree's dump does (UTF-8 passed through; control characters as \u00xx in
// lower-case hex). Text with bytes past ASCII goes through the tree's own escaping, which
// also refuses malformed UTF-8 the way a dump does.
inline void AppendJsonString(std::string& out, std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) {
      out += nlohmann::json(std::string(text)).dump();
      return;
    }
  }
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

inline void AppendJsonReal(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[64];
  char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

template <class T>
void AppendJsonInteger(std::string& out, T value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

// A record's members in the order of their keys, found once per record type. A record with
// a key twice (the tree keeps one of them by its own rules) is written through the tree.
template <Record R>
struct SortedFields {
  using Writer = bool (*)(std::string&, const R&);  // false when the member is left out
  struct Entry {
    std::string_view key;
    Writer write;
  };

  template <std::size_t I>
  static bool WriteMember(std::string& out, const R& record) {
    static constexpr auto fields = R::Fields();
    const auto& field = std::get<I>(fields);
    if (field.local) return false;
    const auto& member = record.*(field.member);
    using M = std::decay_t<decltype(member)>;
    if constexpr (IsSharedPtr<M>::value || IsOptional<M>::value) {
      if (!member) return false;
    }
    AppendJsonString(out, field.key);
    out += ':';
    AppendJson(out, member);
    return true;
  }

  struct Table {
    std::vector<Entry> entries;
    bool distinct = true;  // no key twice
  };

  static const Table& Get() {
    static const Table table = [] {
      Table t;
      static constexpr auto fields = R::Fields();
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        (t.entries.push_back({std::get<I>(fields).key, &WriteMember<I>}), ...);
      }(std::make_index_sequence<std::tuple_size_v<std::decay_t<decltype(fields)>>>{});
      std::stable_sort(t.entries.begin(), t.entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
      for (std::size_t i = 1; i < t.entries.size(); ++i) {
        if (t.entries[i].key == t.entries[i - 1].key) t.distinct = false;
      }
      return t;
    }();
    return table;
  }
};

template <Record R>
void AppendJsonRecord(std::string& out, const R& record) {
  const auto& table = SortedFields<R>::Get();
  if (!table.distinct) {
    out += WriteRecord(record).dump();
    return;
  }
  out += '{';
  const std::size_t start = out.size();
  for (const auto& field : table.entries) {
    const std::size_t before = out.size();
    if (before > start) out += ',';
    if (!field.write(out, record)) out.resize(before);
  }
  out += '}';
}

template <class T>
void AppendJson(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    AppendJsonInteger(out, value);
  } else if constexpr (std::is_same_v<T, double>) {
    AppendJsonReal(out, value);
  } else if constexpr (std::is_same_v<T, float>) {
    AppendJsonReal(out, FloatToWireDouble(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    AppendJsonString(out, value);
  } else if constexpr (IsSharedPtr<T>::value || IsOptional<T>::value) {
    if (value) AppendJson(out, *value);
    else out += "null";
  } else if constexpr (IsVector<T>::value) {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ',';
      first = false;
      AppendJson(out, element);
    }
    out += ']';
  } else if constexpr (IsOrderedMap<T>::value) {
    // The tree sorts an object's keys whatever order the map keeps.
    std::vector<const typename T::value_type*> entries;
    entries.reserve(value.size());
    for (const auto& entry : value) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    out += '{';
    bool first = true;
    for (const auto* entry : entries) {
      if (!first) out += ',';
      first = false;
      AppendJsonString(out, entry->first);
      out += ':';
      AppendJson(out, entry->second);
    }
    out += '}';
  } else {
    static_assert(Record<T>, "no JSON writing rule for this member type");
    AppendJsonRecord(out, value);
  }
}

}  // namespace wire::detail
