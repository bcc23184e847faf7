#pragma once
// Text to records and back, for every record of the wire (records.h).
//
// ToObject never throws: text that is not JSON, or JSON that does not fit the record (see the
// reading rules in json_reader.h), gives no record (null), and the caller treats the answer
// as unusable. Reading and writing are compiled once inside the wire library for every record
// type, so including this header stays cheap; a record missing from that list is a link
// error, not a silent gap.

#include <memory>
#include <string>
#include <string_view>

class JsonInterface {
 public:
  template <class T>
  static std::shared_ptr<T> ToObject(std::string_view text);

  // Compact JSON text; floats are written as JSON numbers in their shortest form.
  template <class T>
  static std::string ToString(const T& value);
};
