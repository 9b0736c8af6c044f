#include "unicode/bidi.h"

#include "bidi_character_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace u = brivel::unicode;

namespace {

// Lines of the committed test file where ICU (72) resolves a direction
// other than the file's, all from the clarifications of Unicode 8.0: an
// override outside an isolate that embeddings flank tightly (lines 59-88),
// and a non-spacing mark after a bracket whose type the pair rule changed
// (102-120). Paragraph layout takes ICU's answer there.
bool icu_differs(int line) { return (line >= 59 && line <= 88) || line == 102 || line == 108 || line == 113 || line == 120; }

// The direction (level parity) of every character of every line of the
// Unicode bidi character test file, resolved at the paragraph level the
// file gives (lines that ask for detection give the level detected, which
// is what a caller hands in). The level numbers themselves may differ where
// no order depends on them: ICU leaves text without right-to-left
// characters at the paragraph level even inside an embedding.
TEST(Bidi, LevelsOfEveryLineOfTheUnicodeTestFile) {
  const std::string path = std::string(BRIVEL_TEST_DATA) + "/BidiCharacterTest.txt";
  const auto cases = brivel::test_files::read_bidi_character_file(path);
  ASSERT_TRUE(cases) << path << " is missing";
  ASSERT_GT(cases->size(), 90000u);
  size_t failures = 0;
  for (const auto& c : *cases) {
    const std::vector<uint8_t> levels = u::bidi_levels_of_bytes(c.text, c.para_level);
    ASSERT_EQ(levels.size(), c.text.size());
    bool ok = true;
    for (size_t i = 0; i < c.levels.size(); ++i)
      if (c.levels[i] >= 0 && levels[c.offsets[i]] % 2 != c.levels[i] % 2) ok = false;
    if (icu_differs(c.line)) {
      EXPECT_FALSE(ok) << "line " << c.line << " now agrees: drop it from the known differences";
      continue;
    }
    if (!ok && ++failures <= 20) ADD_FAILURE() << "line " << c.line;
  }
  EXPECT_EQ(failures, 0u);
}

TEST(Bidi, EveryByteOfACharacterSharesItsLevel) {
  // "a" then two Hebrew letters (two bytes each) then a space and "b".
  const std::string text = "a\xD7\x90\xD7\x91 b";
  EXPECT_EQ(u::bidi_levels_of_bytes(text, 0), (std::vector<uint8_t>{0, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(u::bidi_levels_of_bytes(text, 1), (std::vector<uint8_t>{2, 1, 1, 1, 1, 1, 2}));
  EXPECT_TRUE(u::bidi_levels_of_bytes("", 1).empty());
  // An ill-formed byte is a U+FFFD (neutral) between two Hebrew letters.
  EXPECT_EQ(u::bidi_levels_of_bytes("\xD7\x90\xFF\xD7\x91", 0), (std::vector<uint8_t>{1, 1, 1, 1, 1}));
}

}  // namespace
