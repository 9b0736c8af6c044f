// Regex mode against Python's re: the same patterns over the same text give
// the same matches. The expected spans are what data/python_re.py prints.

#include "engine/cmd/registry.h"
#include "nav_support.h"

#include <gtest/gtest.h>

namespace brivel::engine {
namespace {

constexpr std::string_view TEXT = "The cat sat on the mat; 12 cats, 3 dogs. \u00c9tude na\u00efve caf\u00e9 THE end";

TEST(FindRegex, AgreesWithPythonRe) {
  struct Case {
    const char* pattern;
    bool caseless;
    // Byte offsets as "start-end" items, left to right without overlap; empty matches are left
    // out, so `\w*` lists only whole words.
    const char* spans;
  };
  const Case cases[] = {
      {"cat", false, "4-7 27-30"},
      {"\\bcat\\b", false, "4-7"},
      {"[a-z]+s\\b", false, "27-31 35-39"},
      {"\\d+", false, "24-26 33-34"},
      {"c.t", false, "4-7 27-30"},
      {"a|the", false, "5-6 9-10 15-18 20-21 28-29 49-50 56-57"},
      {"(\\w+) (\\w+)", false, "0-7 8-14 15-22 24-31 33-39 41-54 55-64"},
      {"t\\w*", false, "6-7 10-11 15-18 21-22 29-31 43-47"},
      {"\u00e9", false, "58-60"},
      {"[^ ]+\\.", false, "35-40"},
      {"\\w+$", false, "65-68"},
      {"^\\w+", false, "0-3"},
      {"s?at", false, "5-7 8-11 20-22 28-30"},
      {"the", true, "0-3 15-18 61-64"},
      {"(?:ca|ma)t", false, "4-7 19-22 27-30"},
      {"\\w*", false, "0-3 4-7 8-11 12-14 15-18 19-22 24-26 27-31 33-34 35-39 41-47 48-54 55-60 61-64 65-68"},
      {"caf\u00c9", true, "55-60"},
  };
  // All cases share this session, and find options persist between runs, so each case passes both
  // `regex` and `matchCase` explicitly.
  Session s(nav_test::paras({TEXT}), std::make_shared<const Registry>(cmd::registry()));
  for (const Case& c : cases) {
    json::Value params = json::Value::object({{"text", json::Value(c.pattern)},
                                              {"regex", json::Value(true)},
                                              {"matchCase", json::Value(!c.caseless)}});
    auto r = s.run("edit.advancedFind", params);
    ASSERT_TRUE(r) << c.pattern << ": " << r.error().to_string();
    std::string spans;
    // The text is a single paragraph, so the offsets alone identify a match and the path can be
    // dropped.
    for (const auto& [start, end] : s.find.hits) {
      if (!spans.empty()) spans += ' ';
      spans += std::to_string(start.off) + "-" + std::to_string(end.off);
    }
    // A mismatch lets the remaining patterns run, whereas a search that fails outright ends the
    // test above.
    EXPECT_EQ(spans, c.spans) << c.pattern;
  }
}

}  // namespace
}  // namespace brivel::engine
