/*
 * Hands out a per-thread parser; each parse invalidates that parser's previous document.
 */
#include "client/net/wire/json_reader.h"

namespace wire::detail {

simdjson::dom::parser& ThreadParser() {
  thread_local simdjson::dom::parser parser;
  return parser;
}

}  // namespace wire::detail
