// East Asian counting systems: the counting schemes with their zero and
// one rules, digit schemes, padding of the ten-thousand groups, sequences
// that end instead of wrapping, enclosed numbers, and the counting schemes
// checked against ICU's rule-based number formatting where it has them.
#include "doc/style/cjk_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "unicode/unicode.h"

namespace brivel::doc {
namespace {

using namespace cjk_numbers;

struct Case {
  uint32_t n;
  const char* expected;
};

void expect_cases(std::string (*scheme)(uint32_t), std::initializer_list<Case> cases, const char* what) {
  for (const Case& c : cases) EXPECT_EQ(scheme(c.n), c.expected) << what << " " << c.n;
}

TEST(CjkCounting, ZeroAndOneRules) {
  expect_cases(japanese_counting,
               {{0, "〇"},
                {1, "一"},
                {10, "十"},
                {11, "十一"},
                {20, "二十"},
                {100, "百"},
                {110, "百十"},
                {1000, "千"},
                {1001, "千一"},
                {10000, "一万"},
                {11000, "一万千"},
                {12345, "一万二千三百四十五"},
                {100000000, "一億"},
                {4294967295u, "四十二億九千四百九十六万七千二百九十五"}},
               "japaneseCounting");
  expect_cases(chinese_counting_thousand,
               {{0, "零"},
                {10, "十"},
                {11, "十一"},
                {110, "一百一十"},
                {1001, "一千零一"},
                {1010, "一千零一十"},
                {100000, "十万"},
                {100010000, "一亿零一万"},
                // A run of zeros across a group boundary writes one zero.
                {101000, "十万零一千"},
                {100000001, "一亿零一"},
                {4294967295u, "四十二亿九千四百九十六万七千二百九十五"}},
               "chineseCountingThousand");
  expect_cases(taiwanese_counting_thousand, {{0, "零"}, {10, "十"}, {10001, "一萬零一"}, {200000000, "二億"}},
               "taiwaneseCountingThousand");
  expect_cases(chinese_legal_simplified, {{0, "零"}, {10, "壹拾"}, {101, "壹佰零壹"}, {20000, "贰万"}, {1000, "壹仟"}},
               "chineseLegalSimplified");
  expect_cases(ideograph_legal_traditional, {{0, "零"}, {10, "壹拾"}, {10001, "壹萬零壹"}, {100000000, "壹億"}},
               "ideographLegalTraditional");
  // No zero character: zeros inside the number are never written.
  expect_cases(japanese_legal, {{0, "〇"}, {10, "壱拾"}, {1001, "壱阡壱"}, {10000, "壱萬"}, {23, "弐拾参"}},
               "japaneseLegal");
  expect_cases(korean_counting,
               {{0, "〇"}, {1, "일"}, {10, "십"}, {11, "십일"}, {100, "백"}, {10000, "일만"}, {1111, "천백십일"}},
               "koreanCounting");
}

TEST(CjkCounting, CountingBelowAHundredDigitsAbove) {
  for (auto scheme : {chinese_counting, taiwanese_counting}) {
    expect_cases(scheme, {{0, "零"}, {10, "十"}, {99, "九十九"}, {100, "一〇〇"}, {2024, "二〇二四"}}, "counting");
  }
  // The two differ only in units that numbers below 100 never reach.
  for (uint32_t n : {0u, 5u, 50u, 99u, 100u, 100000u, 4294967295u}) {
    EXPECT_EQ(chinese_counting(n), taiwanese_counting(n)) << n;
  }
}

TEST(CjkDigits, DigitByDigitAndTenThousandGroups) {
  expect_cases(ideograph_digital, {{0, "〇"}, {2024, "二〇二四"}}, "ideographDigital");
  expect_cases(korean_digital, {{0, "영"}, {2024, "이영이사"}}, "koreanDigital");
  expect_cases(decimal_full_width, {{0, "０"}, {2024, "２０２４"}}, "decimalFullWidth");
  expect_cases(japanese_digital_ten_thousand,
               {{0, "〇"},
                {5, "五"},
                {12345, "一万二三四五"},
                {10000, "一万〇〇〇〇"},
                {10005, "一万〇〇〇五"},
                {100000000, "一億〇〇〇〇万〇〇〇〇"},
                {100000005, "一億〇〇〇〇万〇〇〇五"},
                {123456789, "一億二三四五万六七八九"},
                {4294967295u, "四二億九四九六万七二九五"}},
               "japaneseDigitalTenThousand");
}

TEST(CjkWords, NativeKoreanAndStemsAndBranches) {
  expect_cases(korean_legal,
               {{0, "0"}, {1, "하나"}, {10, "열"}, {11, "열하나"}, {20, "스물"}, {99, "아흔아홉"}, {100, "100"}},
               "koreanLegal");
  expect_cases(ideograph_zodiac_traditional,
               {{0, "0"}, {1, "甲子"}, {2, "乙丑"}, {11, "甲戌"}, {60, "癸亥"}, {61, "61"}}, "zodiacTraditional");
}

TEST(CjkSequences, EndInsteadOfWrapping) {
  expect_cases(aiueo, {{0, "0"}, {1, "ｱ"}, {44, "ﾜ"}, {45, "ｦ"}, {46, "ﾝ"}, {47, "47"}}, "aiueo");
  expect_cases(aiueo_full_width, {{0, "0"}, {1, "ア"}, {46, "ン"}, {47, "47"}}, "aiueoFullWidth");
  // Two kana without a half-width form stay full-width.
  expect_cases(iroha, {{0, "0"}, {1, "ｲ"}, {24, "ｳ"}, {25, "ヰ"}, {43, "ヱ"}, {47, "ｽ"}, {48, "48"}}, "iroha");
  expect_cases(iroha_full_width, {{0, "0"}, {1, "イ"}, {25, "ヰ"}, {47, "ス"}, {48, "48"}}, "irohaFullWidth");
  expect_cases(ganada, {{0, "0"}, {1, "가"}, {14, "하"}, {15, "15"}}, "ganada");
  expect_cases(chosung, {{0, "0"}, {1, "ㄱ"}, {14, "ㅎ"}, {15, "15"}}, "chosung");
  expect_cases(ideograph_traditional, {{0, "0"}, {1, "甲"}, {10, "癸"}, {11, "11"}}, "ideographTraditional");
  expect_cases(ideograph_zodiac, {{0, "0"}, {1, "子"}, {12, "亥"}, {13, "13"}}, "ideographZodiac");
  for (auto scheme : {aiueo, iroha, ganada, ideograph_zodiac}) EXPECT_EQ(scheme(4294967295u), "4294967295");
}

TEST(CjkSequences, EveryHalfWidthKanaIsTheFullWidthOnesNarrowForm) {
  // The iroha order is a permutation of the aiueo kana plus the two old
  // kana; each half-width entry must be the narrow form of the full-width
  // one at the same place. The narrow forms are laid out in aiueo order.
  std::vector<std::string> full_aiueo, half_aiueo;
  for (uint32_t n = 1; n <= 46; ++n) {
    full_aiueo.push_back(aiueo_full_width(n));
    half_aiueo.push_back(aiueo(n));
  }
  for (uint32_t n = 1; n <= 47; ++n) {
    const std::string full = iroha_full_width(n);
    const std::string half = iroha(n);
    if (full == "ヰ" || full == "ヱ") {
      EXPECT_EQ(half, full) << n;
      continue;
    }
    size_t k = 0;
    while (k < full_aiueo.size() && full_aiueo[k] != full) ++k;
    ASSERT_LT(k, full_aiueo.size()) << n;
    EXPECT_EQ(half, half_aiueo[k]) << n;
  }
}

TEST(CjkEnclosed, OnlyWithinTheirCount) {
  expect_cases(decimal_enclosed_circle, {{0, "0"}, {1, "\u2460"}, {20, "\u2473"}, {21, "21"}}, "circle");
  expect_cases(decimal_enclosed_circle_chinese, {{1, "\u2460"}, {10, "\u2469"}, {11, "11"}}, "circleChinese");
  expect_cases(decimal_enclosed_paren, {{1, "\u2474"}, {20, "\u2487"}, {21, "21"}}, "paren");
  expect_cases(decimal_enclosed_fullstop, {{1, "\u2488"}, {20, "\u249B"}, {21, "21"}}, "fullstop");
  expect_cases(ideograph_enclosed_circle, {{0, "0"}, {1, "\u3280"}, {10, "\u3289"}, {11, "11"}}, "ideograph");
}

TEST(CjkBuildingBlocks, NthAndDigits) {
  const char32_t list[] = {U'x', U'\u00E9', U'\U0001F600'};
  EXPECT_EQ(nth(list, 0), "0");
  EXPECT_EQ(nth(list, 2), "\u00E9");
  EXPECT_EQ(nth(list, 3), "\U0001F600");
  EXPECT_EQ(nth(list, 4), "4");
  EXPECT_EQ(nth_of("x\u00E9\U0001F600", 3), "\U0001F600");
  EXPECT_EQ(nth_of("x\u00E9\U0001F600", 4), "4");
  EXPECT_EQ(nth_of("", 1), "1");
  EXPECT_EQ(digits(907, HANGUL_DIGITS), "구영칠");
  EXPECT_EQ(enclosed(3, U'a', 3), "c");
  EXPECT_EQ(enclosed(4, U'a', 3), "4");
}

// ----------------------------------------------------------------- against ICU

// ICU has spell-out rules for Japanese, Chinese and Korean. Where its rules
// and ours differ, ours stay: each comparison says how the two differ.
// (Its Japanese financial rules write other unit characters, 千 for the
// thousands among them, so japaneseLegal is checked by its table alone.)

std::vector<uint32_t> sample() {
  std::vector<uint32_t> out;
  for (uint32_t n = 0; n <= 20000; ++n) out.push_back(n);
  for (uint64_t n = 20001; n <= 4294967295u; n += 1000003) out.push_back(static_cast<uint32_t>(n));
  for (uint32_t n : {100000000u, 100000001u, 100010000u, 101000000u, 110000000u, 4294967295u}) out.push_back(n);
  return out;
}

std::optional<std::string> icu(std::string_view locale, std::string_view rule_set, uint32_t n) {
  return unicode::rule_based_number(unicode::NumberRules::SpellOut, locale, rule_set, n);
}

// `ours` with the first occurrence of `what` that follows `after` (or
// stands at the start, for an empty `after`) taken out; nothing when there
// is none.
std::optional<std::string> without(const std::string& ours, std::string_view after, std::string_view what) {
  const std::string pattern = std::string(after) + std::string(what);
  if (after.empty()) {
    if (!ours.starts_with(what)) return std::nullopt;
    return ours.substr(what.size());
  }
  const size_t at = ours.find(pattern);
  if (at == std::string::npos) return std::nullopt;
  return ours.substr(0, at + after.size()) + ours.substr(at + pattern.size());
}

TEST(CjkCountingAgainstIcu, JapaneseCountingAgreesEverywhere) {
  if (!icu("ja", "%spellout-cardinal", 1)) GTEST_SKIP() << "no Japanese rules in ICU";
  for (uint32_t n : sample()) EXPECT_EQ(japanese_counting(n), icu("ja", "%spellout-cardinal", n)) << n;
}

TEST(CjkCountingAgainstIcu, ChineseCountingWritesOneMoreZeroAfterAGroupUnit) {
  // ICU leaves out the zero that stands for zeros reaching across the end
  // of a ten-thousand or hundred-million group (101000 is 十万一千 there);
  // ours writes one zero for every run of zeros inside the number.
  const struct {
    const char* locale;
    std::string (*scheme)(uint32_t);
    const char* ten_thousand;
    const char* hundred_million;
  } schemes[] = {
      {"zh", chinese_counting_thousand, "万", "亿"},
      {"zh_Hant", taiwanese_counting_thousand, "萬", "億"},
  };
  for (const auto& s : schemes) {
    if (!icu(s.locale, "%spellout-cardinal", 1)) GTEST_SKIP() << "no Chinese rules in ICU";
    size_t differ = 0;
    for (uint32_t n : sample()) {
      const std::string ours = s.scheme(n);
      const std::string theirs = *icu(s.locale, "%spellout-cardinal", n);
      if (ours == theirs) continue;
      ++differ;
      const auto after_ten_thousand = without(ours, s.ten_thousand, "零");
      const auto after_hundred_million = without(ours, s.hundred_million, "零");
      EXPECT_TRUE(after_ten_thousand == theirs || after_hundred_million == theirs)
          << s.locale << " " << n << ": ours " << ours << ", ICU " << theirs;
    }
    EXPECT_GT(differ, 0u) << s.locale;  // 101000 at least
  }
}

TEST(CjkCountingAgainstIcu, LegalCountingKeepsTheLeadingOne) {
  // ICU writes ten as 拾 where ours keeps the one: 壹拾.
  const struct {
    const char* locale;
    std::string (*scheme)(uint32_t);
  } schemes[] = {
      {"zh", chinese_legal_simplified},
      {"zh_Hant", ideograph_legal_traditional},
  };
  for (const auto& s : schemes) {
    if (!icu(s.locale, "%spellout-cardinal-financial", 1)) GTEST_SKIP() << "no Chinese rules in ICU";
    for (uint32_t n : sample()) {
      const std::string ours = s.scheme(n);
      const std::string theirs = *icu(s.locale, "%spellout-cardinal-financial", n);
      if (ours == theirs) continue;
      const auto one_taken = without(ours, "", "壹");
      const bool leading_ten = one_taken && one_taken->starts_with("拾");
      // The same zero after a group unit as in plain counting may come too.
      const bool also_zero = leading_ten && (without(*one_taken, "万", "零") == theirs ||
                                             without(*one_taken, "萬", "零") == theirs ||
                                             without(*one_taken, "亿", "零") == theirs ||
                                             without(*one_taken, "億", "零") == theirs);
      const bool zero_only = without(ours, "万", "零") == theirs || without(ours, "萬", "零") == theirs ||
                             without(ours, "亿", "零") == theirs || without(ours, "億", "零") == theirs;
      EXPECT_TRUE((leading_ten && (one_taken == theirs || also_zero)) || zero_only)
          << s.locale << " " << n << ": ours " << ours << ", ICU " << theirs;
    }
  }
}

TEST(CjkCountingAgainstIcu, KoreanBelowTenThousand) {
  // Above, ICU leaves out the one before 만 and puts spaces between groups
  // (10001 is 만 일), and writes 0 as 영 where ours writes 〇.
  if (!icu("ko", "%spellout-cardinal-sinokorean", 1)) GTEST_SKIP() << "no Korean rules in ICU";
  for (uint32_t n = 1; n < 10000; ++n) EXPECT_EQ(korean_counting(n), icu("ko", "%spellout-cardinal-sinokorean", n)) << n;
  // Native words: ICU puts a space after 열 (열 하나); ours write them together.
  for (uint32_t n = 1; n <= 99; ++n) {
    std::string theirs = *icu("ko", "%spellout-cardinal-native", n);
    if (const size_t space = theirs.find(' '); space != std::string::npos && theirs.starts_with("열"))
      theirs.erase(space, 1);
    EXPECT_EQ(korean_legal(n), theirs) << n;
  }
}

}  // namespace
}  // namespace brivel::doc
