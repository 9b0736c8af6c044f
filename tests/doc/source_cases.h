#pragma once
// Reading one JSON text through each of the three sources of the JSON layer
// (text as parsed, buffered content, a value tree), for tables of cases that
// state what every source gives.

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "json/codec.h"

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

/// Reads `text` as a T from the source.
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
