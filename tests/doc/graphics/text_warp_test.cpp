// Text warp: presets, adjust values and their limits, cleaning, and the
// JSON form.
#include "doc/graphics/text_warp.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "json/codec.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

// Builds warps straight from their fields, without checks, so the tests can compare against plain
// data and also hold values that make() and set_adj() would refuse. make() admits only known
// presets, set_adj() guards the adjust values one at a time, and sanitized() puts a warp built or
// read without checks through the same limits. JSON reading does no such checking, so a warp from
// a document must be sanitized before its preset and values can be relied on.
TextWarp warp(std::string preset, std::vector<WarpAdj> adj) { return TextWarp{std::move(preset), std::move(adj)}; }

TEST(TextWarpMake, OnlyThe41PresetsExactly) {
  EXPECT_EQ(TEXT_WARP_PRESETS.size(), 41u);
  // The set drops repeats, so an equal count proves the 41 names are distinct. The fixed positions
  // checked next would reveal a reordered list.
  EXPECT_EQ(std::set<std::string_view>(TEXT_WARP_PRESETS.begin(), TEXT_WARP_PRESETS.end()).size(), 41u);
  EXPECT_EQ(TEXT_WARP_PRESETS.front(), "textNoShape");
  EXPECT_EQ(TEXT_WARP_PRESETS[21], "textWave1");
  EXPECT_EQ(TEXT_WARP_PRESETS.back(), "textCascadeDown");
  for (std::string_view name : TEXT_WARP_PRESETS) EXPECT_EQ(TextWarp::make(name), warp(std::string(name), {}));
  EXPECT_EQ(json::to_compact(*TextWarp::make("textArchUp")), R"({"preset":"textArchUp"})");
  // Near misses must fail: wrong case, a bare prefix and a trailing space are neither corrected
  // nor trimmed.
  for (const char* name : {"textarchup", "", "textArch", "textArchUp ", "TextArchUp"}) {
    EXPECT_FALSE(TextWarp::make(name)) << name;
  }
}

TEST(TextWarpAdj, SetReplaceAndLimits) {
  TextWarp w = *TextWarp::make("textArchUp");
  w.set_adj("adj", 10'800'000);
  EXPECT_EQ(w.adj, (std::vector<WarpAdj>{{"adj", 10'800'000}}));
  // Setting a name that is already there overwrites its value in place and adds no second entry.
  w.set_adj("adj", 5);
  EXPECT_EQ(w.adj, (std::vector<WarpAdj>{{"adj", 5}}));
  EXPECT_EQ(w.adj_value("adj"), 5);
  EXPECT_FALSE(w.adj_value("adj1"));

  // Values clamped to +-100,000,000.
  w.set_adj("big", 2'000'000'000);
  // This value does not fit in 32 bits, so it also shows that the argument is wide enough to reach
  // the limit without wrapping first.
  w.set_adj("small", -5'000'000'000);
  EXPECT_EQ(w.adj_value("big"), 100'000'000);
  EXPECT_EQ(w.adj_value("small"), -100'000'000);

  // Names: 1 to 16 ASCII letters and digits.
  const std::string sixteen(16, 'a');
  const std::string seventeen(17, 'b');
  // The accented name is made of letters, but its UTF-8 bytes lie outside ASCII, so it is refused
  // like the names with a hyphen, a space or a tab.
  for (const std::string& bad : {std::string(), seventeen, std::string("a-b"), std::string("a b"),
                                 std::string("\xc3\xa9t\xc3\xa9"), std::string("x\ty")}) {
    // A refused name is ignored without an error, and the copy proves that the warp is left
    // exactly as it was.
    TextWarp before = w;
    w.set_adj(bad, 1);
    EXPECT_EQ(w, before) << bad;
  }
  w.set_adj(sixteen, 16);
  EXPECT_EQ(w.adj_value(sixteen), 16);
  // The four are adj, big, small and the sixteen-letter name; neither the refused names nor the
  // repeated adj added an entry.
  EXPECT_EQ(w.adj.size(), 4u);
}

TEST(TextWarpAdj, EightNamesAtMost) {
  TextWarp w = *TextWarp::make("textWave1");
  for (int k = 1; k <= 8; ++k) w.set_adj("adj" + std::to_string(k), k);
  // A new name is dropped once eight are present, while an existing one can still be changed, as
  // adj3 shows by keeping its place at index 2.
  w.set_adj("adj9", 9);
  EXPECT_EQ(w.adj.size(), 8u);
  EXPECT_FALSE(w.adj_value("adj9"));
  w.set_adj("adj3", 33);
  EXPECT_EQ(w.adj[2], (WarpAdj{"adj3", 33}));
}

TEST(TextWarpSanitized, EntriesReappliedInOrder) {
  // The first adj1 enters cut to 100,000,000, the bad name is skipped, and the second adj1
  // replaces the first, leaving 3.
  TextWarp messy = warp("textWave1", {{"adj1", 5'000'000'000}, {"bad name", 1}, {"adj1", 3}});
  EXPECT_EQ(messy.sanitized(), warp("textWave1", {{"adj1", 3}}));

  std::vector<WarpAdj> ten;
  // The LL suffix is needed: from k = 3 on, the product no longer fits in a 32-bit int. Entries n8
  // and n9 fall to the limit of eight, and n7 is cut from -7,000,000,000 to -100,000,000.
  for (int k = 0; k < 10; ++k) ten.push_back({"n" + std::to_string(k), -k * 1'000'000'000LL});
  auto cut = warp("textPlain", ten).sanitized();
  ASSERT_TRUE(cut);
  ASSERT_EQ(cut->adj.size(), 8u);
  EXPECT_EQ(cut->adj.front(), (WarpAdj{"n0", 0}));
  EXPECT_EQ(cut->adj.back(), (WarpAdj{"n7", -100'000'000}));

  // An unknown preset cannot be repaired, so the whole warp is given up.
  EXPECT_FALSE(warp("textWiggle", {}).sanitized());
  EXPECT_FALSE(warp("TEXTWAVE1", {}).sanitized());
}

TEST(TextWarpEquality, OrderMatters) {
  EXPECT_NE(warp("textWave1", {{"a", 1}, {"b", 2}}), warp("textWave1", {{"b", 2}, {"a", 1}}));
  EXPECT_EQ(warp("textWave1", {{"a", 1}}), warp("textWave1", {{"a", 1}}));
  EXPECT_NE(warp("textWave1", {}), warp("textWave2", {}));
}

using source_cases::expect_outcomes;
using source_cases::SourceCase;

TEST(TextWarpJson, WrittenAndReadFromEverySource) {
  // The preset is required, but a missing adj list reads as empty, and an empty list is not
  // written back. An explicit null for it is still an error.
  const SourceCase cases[] = {
      {R"({"preset": "textWave1"})", R"({"preset":"textWave1"})"},
      {R"({"preset": "textArchUp", "adj": [["adj", 10800000]]})", R"({"preset":"textArchUp","adj":[["adj",10800000]]})"},
      {R"({"preset": "textWave1", "adj": []})", R"({"preset":"textWave1"})"},
      {R"(["textWave1"])", R"({"preset":"textWave1"})"},
      {R"(["textWave1", [["a", -1]]])", R"({"preset":"textWave1","adj":[["a",-1]]})"},
      // Not checked on reading: cleaning comes later.
      {R"({"preset": "nothing", "adj": [["bad name", 9000000000], ["bad name", 1]], "other": 1})",
       R"({"preset":"nothing","adj":[["bad name",9000000000],["bad name",1]]})"},
      {R"({"adj": []})", "missing field `preset`"},
      {R"({"preset": "textWave1", "adj": [["adj", 1.5]]})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"preset": "textWave1", "adj": [["adj"]]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"preset": "textWave1", "adj": [{"adj": 1}]})", "invalid type: map, expected a tuple of size 2"},
      {R"({"preset": "textWave1", "adj": [[1, 1]]})", "invalid type: integer `1`, expected a string"},
      {R"({"preset": "textWave1", "adj": null})", "invalid type: null, expected a sequence"},
      // A value tree (command parameters) keeps the last of a repeated key.
      {R"({"preset": "a", "preset": "b"})", "duplicate field `preset`", nullptr, R"({"preset":"b"})"},
      {R"({"preset": 7})", "invalid type: integer `7`, expected a string"},
      {"[]", "invalid length 0, expected struct TextWarp with 2 elements"},
      {R"("textWave1")", R"(invalid type: string "textWave1", expected struct TextWarp)"},
  };
  expect_outcomes<TextWarp>(cases);
  // The text reader stops at the first surplus value, the 3 in column 19; in the next check it is
  // the 2 in column 42, inside a name and value pair.
  EXPECT_EQ(json_test::text_result<TextWarp>(R"(["textWave1", [], 3])"), "trailing characters at line 1 column 19");
  EXPECT_EQ(json_test::text_result<TextWarp>(R"({"preset": "textWave1", "adj": [["a", 1, 2]]})"),
            "trailing characters at line 1 column 42");
  EXPECT_EQ(json_test::content_result<TextWarp>(R"(["textWave1", [], 3])"),
            "invalid length 3, expected 2 elements in sequence");
  EXPECT_EQ(json_test::value_result<TextWarp>(R"(["textWave1", [], 3])"),
            "invalid length 3, expected fewer elements in array");
  // An optional warp reads null as absent.
  EXPECT_EQ(json::from_text<std::optional<TextWarp>>("null").value(), std::nullopt);
}

}  // namespace
}  // namespace brivel::doc
