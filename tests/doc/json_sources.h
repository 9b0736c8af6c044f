#pragma once
// Reading one JSON text through each of the three sources: the text itself,
// buffered content (records inside blocks) and a parsed value (command
// parameters). Each helper gives the compact form of what was read, or the
// error's display text (with its place, where the source has one).

#include "json/codec.h"

#include <string>
#include <ostream>
#include <string_view>

namespace brivel::doc::json_test {

template <typename T>
std::string text_result(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r ? json::to_compact(*r) : r.error().to_string();
}

template <typename T>
std::string content_result(std::string_view text) {
  json::Reader reader(text);
  auto c = reader.parse_content();
  if (!c) return c.error().to_string();
  auto r = json::from_content<T>(*c);
  return r ? json::to_compact(*r) : r.error().to_string();
}

template <typename T>
std::string value_result(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return v.error().to_string();
  auto r = json::from_value<T>(*v);
  return r ? json::to_compact(*r) : r.error().to_string();
}

/// The three results side by side, for comparing with a table row.
struct SourceResults {
  std::string text;
  std::string content;
  std::string value;
  friend bool operator==(const SourceResults&, const SourceResults&) = default;
};

template <typename T>
SourceResults source_results(std::string_view text) {
  return {text_result<T>(text), content_result<T>(text), value_result<T>(text)};
}

inline std::ostream& operator<<(std::ostream& os, const SourceResults& r) {
  return os << "\n  text:    " << r.text << "\n  content: " << r.content << "\n  value:   " << r.value;
}

}  // namespace brivel::doc::json_test
