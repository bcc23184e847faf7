#pragma once
// Building blocks shared by every record of the wire: the container shapes the JSON reader
// understands, and the field tables that bind a record's members to their JSON keys. One
// table per record drives both the lenient reader and the writer, so the client and the
// reference server cannot drift apart on a key's spelling.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/ordered_map.hpp>

namespace wire {

// JSON objects keep the order of their keys: redeem options are listed in the server's order
// and the level report writes positions in the order they were first added.
template <class V>
using OrderedMap = nlohmann::ordered_map<std::string, V>;

// A member that the JSON may leave out or send as null. Records are shared, never copied.
template <class T>
using Ptr = std::shared_ptr<T>;
template <class T>
using List = std::optional<std::vector<T>>;
template <class T>
using Map = std::optional<OrderedMap<T>>;

// Binds one member to its JSON key. A local field (the receipt timestamps) belongs to this
// process only: the reader ignores a value under its key and the writer never sends it.
template <class Owner, class Member>
struct FieldDef {
  std::string_view key;
  Member Owner::*member;
  bool local;
};

template <class Owner, class Member>
constexpr FieldDef<Owner, Member> Field(std::string_view key, Member Owner::*member) {
  return {key, member, false};
}

template <class Owner, class Member>
constexpr FieldDef<Owner, Member> LocalField(std::string_view key, Member Owner::*member) {
  return {key, member, true};
}

// A record is any type with a static Fields() table.
template <class T>
concept Record = requires { T::Fields(); };

}  // namespace wire

namespace wire::detail {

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

}  // namespace wire::detail
