// The engine's shortcuts (direct search of plain ASCII text, skipping start
// positions that cannot begin a match) against the engine alone: every
// pattern over every text gives the same matches, stretch by stretch.

#include "engine/cmd/find_pattern/find_pattern.h"
#include "engine/cmd/find_pattern/regex.h"

#include <gtest/gtest.h>

namespace brivel::engine::cmd::find_pattern {
namespace {

// All matches as "start-end" items, the text cut into stretches at `cuts`
// (the whole text stays visible to assertions); empty matches step one byte
// further, as the search steps one character.
std::string all_matches(const Regex& regex, std::string_view text, std::vector<size_t> cuts) {
  cuts.push_back(text.size());
  std::string out;
  size_t stretch_start = 0;
  for (size_t stretch_end : cuts) {
    for (size_t at = stretch_start; at < stretch_end;) {
      auto m = regex.find(text, at, stretch_end);
      if (!m) return "error: " + m.error();
      if (!*m) break;
      if (!out.empty()) out += ' ';
      out += std::to_string((*m)->start) + "-" + std::to_string((*m)->end);
      for (const auto& g : (*m)->groups)
        out += g ? "(" + std::to_string(g->first) + "-" + std::to_string(g->second) + ")" : "(-)";
      at = (*m)->end > (*m)->start ? (*m)->end : (*m)->start + 1;
    }
    stretch_start = stretch_end;
  }
  return out;
}

TEST(FindShortcuts, AgreeWithTheEngine) {
  Options plain;
  Options match_case;
  match_case.match_case = true;
  Options whole;
  whole.whole_word = true;
  Options prefix;
  prefix.match_prefix = true;
  Options suffix;
  suffix.match_suffix = true;
  Options literal;
  literal.special = false;
  Options wild;
  wild.wildcards = true;
  Options regex;
  regex.regex = true;
  Options regex_case = regex;
  regex_case.match_case = true;
  Options ignore;
  ignore.ignore_punct = true;
  struct Case {
    const char* text;
    Options options;
  };
  const Case patterns[] = {
      {"the", plain},      {"the", match_case}, {"THE", plain},         {"k", plain},
      {"s", plain},        {"the", whole},      {"the", prefix},        {"the", suffix},
      {"-x", whole},       {"e^p", match_case}, {"^t", plain},          {"a.b", literal},
      {"t", ignore},       {"<(s*)>", wild},    {"c?t", wild},          {"[a-z]+ing\\b", regex},
      {"k", regex},        {"\\bcat", regex_case}, {"\u00e9", regex},   {"x*", regex},
      {"e\u0301", plain},  {"(a+)b", regex_case}, {"(*COMMIT)ab", regex_case},
  };
  const char* const texts[] = {
      "The theme: the THE tHe there",
      "\u212Aelvin kelvin K",           // KELVIN SIGN folds to k
      "\u017Fun sun SUN",               // LONG S folds to s
      "caf\u00e9the the\u00e9 \u00e9the _the_ the9 9the",
      "a-x -x x-x",
      "one\rtwo\tthree\r",
      "sing string seeing sun",
      "cat\xE2\x80\x83" "cat concat",
      "aab ab b aaab",
      "",
      "the",
      "e\u0301 \u00e9",
      // Long ASCII stretches around one other character, so that the
      // direct search passes over many bytes at a time before and after it.
      "a long line of plain words with THE end and the\u212Ahe then more plain words, the last",
      "plain words for a while, tHe, then \u017Fo on and the rest",
      "xxxxxxxxxxxxxxxxxxxxxxxxthe\u00e9",
  };
  for (const Case& p : patterns) {
    auto compiled = compile(p.text, p.options);
    ASSERT_TRUE(compiled) << p.text;
    auto fast = Regex::build(*compiled, Shortcuts::On);
    auto slow = Regex::build(*compiled, Shortcuts::Off);
    ASSERT_TRUE(fast && slow) << p.text;
    for (std::string_view text : texts) {
      for (const std::vector<size_t>& cuts : {std::vector<size_t>{}, std::vector<size_t>{text.size() / 2},
                                              std::vector<size_t>{2, text.size() > 6 ? text.size() - 3 : 2}}) {
        if (!cuts.empty() && cuts.back() > text.size()) continue;
        EXPECT_EQ(all_matches(*fast, text, cuts), all_matches(*slow, text, cuts))
            << "pattern " << p.text << " in \"" << text << "\" cut at " << (cuts.empty() ? 0 : cuts[0]);
      }
    }
  }
}

TEST(FindShortcuts, LiteralFormOfCompiledText) {
  Options plain;
  Options whole;
  whole.whole_word = true;
  Options ignore;
  ignore.ignore_space = true;
  Options wild;
  wild.wildcards = true;
  struct Case {
    const char* text;
    Options options;
    const char* literal;  // nullptr: none
  };
  const Case cases[] = {
      {"the", plain, "the"},     {"e^p", plain, "e\r"},  {"^#", plain, nullptr}, {"a^w", plain, nullptr},
      {"the", whole, "the"},     {"a b", ignore, nullptr}, {"ab", ignore, nullptr},   {"a", ignore, "a"},
      {"c?t", wild, nullptr},    {"^u8212", plain, "\u2014"},
  };
  for (const Case& c : cases) {
    auto compiled = compile(c.text, c.options);
    ASSERT_TRUE(compiled) << c.text;
    if (!c.literal) {
      EXPECT_FALSE(compiled->literal) << c.text;
      continue;
    }
    ASSERT_TRUE(compiled->literal) << c.text;
    EXPECT_EQ(*compiled->literal, c.literal) << c.text;
  }
}

}  // namespace
}  // namespace brivel::engine::cmd::find_pattern
