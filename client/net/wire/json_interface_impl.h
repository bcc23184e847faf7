#pragma once
// Definitions behind JsonInterface, instantiated per record type by json_interface_*.cpp.

#include "client/net/wire/json_interface.h"
#include "client/net/wire/json_reader.h"
#include "client/net/wire/json_text_writer.h"

template <class T>
std::shared_ptr<T> JsonInterface::ToObject(std::string_view text) {
  return wire::detail::ReadDocument<T>(text);
}

template <class T>
std::string JsonInterface::ToString(const T& value) {
  std::string text;
  wire::detail::AppendJson(text, value);
  return text;
}

// Both directions for a record T and for the envelope carrying it.
#define LUNAVEO_WIRE_RECORD(T)                                                          \
  template std::shared_ptr<T> JsonInterface::ToObject<T>(std::string_view);            \
  template std::string JsonInterface::ToString<T>(const T&);
#define LUNAVEO_WIRE_ANSWER(T)                                                          \
  LUNAVEO_WIRE_RECORD(T)                                                                \
  LUNAVEO_WIRE_RECORD(ServerBean<T>)
