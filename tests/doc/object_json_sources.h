#pragma once
// Reading a JSON text through each of the three sources: as text, as
// buffered content (how records inside a document are read), and as a value
// tree (command parameters). Each gives the compact text of what was read,
// or the error message without its place.

#include "json/codec.h"

#include <string>
#include <string_view>

namespace brivel::doc::testing {

template <typename T>
std::string describe(const json::Result<T>& r) {
  return r ? json::to_compact(*r) : r.error().message();
}

template <typename T>
std::string from_text(std::string_view text) {
  return describe(json::from_text<T>(text));
}

template <typename T>
std::string from_content(std::string_view text) {
  json::Reader reader(text);
  auto c = reader.parse_content();
  if (!c) return c.error().message();
  return describe(json::from_content<T>(*c));
}

template <typename T>
std::string from_value(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return v.error().message();
  return describe(json::from_value<T>(*v));
}

}  // namespace brivel::doc::testing
