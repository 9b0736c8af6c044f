#pragma once
// Reading one JSON text through each of the three sources: the text itself,
// buffered content (records inside blocks) and a parsed value (command
// parameters). One reader serves every test; the helpers differ only in how
// they show an error: with its place (`json_test`), or by its message alone
// (`source_messages`, `source_cases`), since most faults give the same
// message from each source but not the same place.

#include "json/codec.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace brivel::doc::source_cases {

enum class Source { Text, Content, Value };

constexpr Source ALL_SOURCES[] = {Source::Text, Source::Content, Source::Value};

inline const char* source_name(Source s) {
  switch (s) {
    case Source::Text:
      return "text";
    case Source::Content:
      return "buffered content";
    case Source::Value:
      return "value tree";
  }
  return "?";
}

/// Reads `text` as a T from the source; a text that does not parse gives
/// the parser's error.
template <typename T>
json::Result<T> read_from(Source s, std::string_view text) {
  switch (s) {
    case Source::Text:
      return json::from_text<T>(text);
    case Source::Content: {
      json::Reader reader(text);
      auto c = reader.parse_content();
      if (!c) return std::unexpected(std::move(c).error());
      return json::from_content<T>(*c);
    }
    case Source::Value: {
      auto v = json::parse(text);
      if (!v) return std::unexpected(std::move(v).error());
      return json::from_value<T>(*v);
    }
  }
  return std::unexpected(json::Error("no such source"));
}

/// The compact text of what was read, or the error's message without its
/// place in the text.
template <typename T>
std::string outcome(Source s, std::string_view text) {
  auto r = read_from<T>(s, text);
  return r ? json::to_compact(*r) : r.error().message();
}

/// One input and what each source gives; a null content or value outcome
/// means the same as from text.
struct SourceCase {
  const char* input;
  const char* text;
  const char* content = nullptr;
  const char* value = nullptr;

  std::string expected(Source s) const {
    if (s == Source::Content && content) return content;
    if (s == Source::Value && value) return value;
    return text;
  }
};

/// Checks every case against every source.
template <typename T, typename Cases>
void expect_outcomes(const Cases& cases) {
  for (const SourceCase& c : cases) {
    for (Source s : ALL_SOURCES) {
      EXPECT_EQ(outcome<T>(s, c.input), c.expected(s)) << c.input << " from " << source_name(s);
    }
  }
}

}  // namespace brivel::doc::source_cases

namespace brivel::doc::source_messages {

/// The compact text of what was read, or the error's message without its place.
template <typename T>
std::string describe(const json::Result<T>& r) {
  return r ? json::to_compact(*r) : r.error().message();
}

template <typename T>
std::string from_text(std::string_view text) {
  return source_cases::outcome<T>(source_cases::Source::Text, text);
}

template <typename T>
std::string from_content(std::string_view text) {
  return source_cases::outcome<T>(source_cases::Source::Content, text);
}

template <typename T>
std::string from_value(std::string_view text) {
  return source_cases::outcome<T>(source_cases::Source::Value, text);
}

}  // namespace brivel::doc::source_messages

namespace brivel::doc::json_test {

/// The compact text of what was read, or the error's display text (with its
/// place, where the source has one).
template <typename T>
std::string placed_outcome(source_cases::Source s, std::string_view text) {
  auto r = source_cases::read_from<T>(s, text);
  return r ? json::to_compact(*r) : r.error().to_string();
}

template <typename T>
std::string text_result(std::string_view text) {
  return placed_outcome<T>(source_cases::Source::Text, text);
}

template <typename T>
std::string content_result(std::string_view text) {
  return placed_outcome<T>(source_cases::Source::Content, text);
}

template <typename T>
std::string value_result(std::string_view text) {
  return placed_outcome<T>(source_cases::Source::Value, text);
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

/// An error's display text with its " at line L column C" taken off.
inline std::string without_place(std::string s) {
  auto at = s.rfind(" at line ");
  return at == std::string::npos ? s : s.substr(0, at);
}

/// Every source gives `expected` (the text source with its place stripped).
template <typename T>
void expect_all_sources(std::string_view text, const std::string& expected) {
  SourceResults r = source_results<T>(text);
  EXPECT_EQ(without_place(r.text), expected) << text << r;
  EXPECT_EQ(r.content, expected) << text << r;
  EXPECT_EQ(r.value, expected) << text << r;
}

}  // namespace brivel::doc::json_test
