// Number formats: every one of the 62 formats on the same chosen numbers,
// each routine's cap and the number past it, the names read from and given
// for WordprocessingML, and the JSON names.
#include "doc/style/num_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "json/codec.h"

namespace brivel::doc {
namespace {

// The numbers every format is tried on.
constexpr std::array<uint32_t, 11> CHOSEN = {0, 1, 9, 10, 11, 99, 100, 101, 1000, 10001, 4294967295u};

// Expected texts of one format, matched to CHOSEN by position: texts[k] belongs to CHOSEN[k]. The
// array length follows CHOSEN, but a row with too few texts still compiles and ends in null
// pointers, so a number added to CHOSEN needs a new text in every row.
struct FormatRow {
  NumFormat format;
  // The row only borrows these pointers. They come from string literals or from c_str() of the
  // constants below, which stay unchanged for the whole run; the c_str() of a temporary would
  // dangle.
  std::array<const char*, CHOSEN.size()> texts;
};

// Appends s whole each time, so a symbol of several UTF-8 bytes is repeated intact; a count of 0
// gives an empty string.
std::string repeated(std::string_view s, size_t count) {
  std::string out;
  for (size_t k = 0; k < count; ++k) out += s;
  return out;
}

// Roman numerals stop growing at 50,000, which is fifty times M since no sign above M is used.
// Larger numbers, up to 4294967295, give this same text.
const std::string M50 = repeated("M", 50);
const std::string M50_LOWER = repeated("m", 50);
// Letters repeat rather than carry: 26 is Z, 27 is AA, and 780 = 26 * 30 is Z thirty times. The
// text stays the same from there on, so 1000, 10001 and 4294967295 share it in the table.
const std::string Z30 = repeated("Z", 30);
const std::string Z30_LOWER = repeated("z", 30);
// Word forms end at 999,999; a larger number is written as that cap, not as digits.
const std::string CARDINAL_CAP = "Nine Hundred Ninety-Nine Thousand Nine Hundred Ninety-Nine";
const std::string ORDINAL_CAP = "Nine Hundred Ninety-Nine Thousand Nine Hundred Ninety-Ninth";
// Below the cap the thousands are plain repeats: 10001 is ten times M followed by I.
const std::string ROMAN_10001 = repeated("M", 10) + "I";
const std::string ROMAN_10001_LOWER = repeated("m", 10) + "i";
// Footnote symbols run in a cycle of four (asterisk, dagger, double dagger, section sign), and
// each full cycle adds one repeat, up to ten. The symbol follows (n - 1) % 4 and goes on changing
// past the cap: 99 gives 98 % 4 = 2, the double dagger, while 100 gives the section sign and 101
// the asterisk, each ten times.
const std::string DOUBLE_DAGGER_10 = repeated("\u2021", 10);
const std::string SECTION_10 = repeated("\u00A7", 10);
const std::string ASTERISK_10 = repeated("*", 10);

// Stands in the order of CHOSEN. The type does not tie its length to CHOSEN, yet the test indexes
// it up to CHOSEN.size(), so both must grow together.
const char* const DECIMAL_ROW[] = {"0", "1", "9", "10", "11", "99", "100", "101", "1000", "10001", "4294967295"};

// Formats that write plain decimal digits.
constexpr NumFormat DECIMAL_FORMATS[] = {
    NumFormat::Decimal,       NumFormat::Hex,          NumFormat::DecimalHalfWidth, NumFormat::VietnameseCounting,
    NumFormat::RussianLower,  NumFormat::RussianUpper, NumFormat::Hebrew1,          NumFormat::Hebrew2,
    NumFormat::ArabicAlpha,   NumFormat::ArabicAbjad,  NumFormat::HindiVowels,      NumFormat::HindiConsonants,
    NumFormat::HindiNumbers,  NumFormat::HindiCounting, NumFormat::ThaiLetters,     NumFormat::ThaiNumbers,
    NumFormat::ThaiCounting,  NumFormat::BahtText,     NumFormat::DollarText,
};

// Built on the first call, which comes from a test body and so after the namespace constants whose
// c_str() it takes are initialized. Many sign-based formats have a short range and fall back to
// decimal digits outside it: Aiueo gives "0" for 0 and "99" for 99. Others change their way of
// writing at a limit, as ChineseCounting does, which uses a sign for ten up to 99 and goes digit
// by digit from 100.
const std::vector<FormatRow>& rows() {
  static const std::vector<FormatRow> table = {
      {NumFormat::UpperRoman, {"", "I", "IX", "X", "XI", "XCIX", "C", "CI", "M", ROMAN_10001.c_str(), M50.c_str()}},
      {NumFormat::LowerRoman,
       {"", "i", "ix", "x", "xi", "xcix", "c", "ci", "m", ROMAN_10001_LOWER.c_str(), M50_LOWER.c_str()}},
      {NumFormat::UpperLetter, {"", "A", "I", "J", "K", "UUUU", "VVVV", "WWWW", Z30.c_str(), Z30.c_str(), Z30.c_str()}},
      {NumFormat::LowerLetter,
       {"", "a", "i", "j", "k", "uuuu", "vvvv", "wwww", Z30_LOWER.c_str(), Z30_LOWER.c_str(), Z30_LOWER.c_str()}},
      {NumFormat::Ordinal,
       {"0th", "1st", "9th", "10th", "11th", "99th", "100th", "101st", "1000th", "10001st", "4294967295th"}},
      {NumFormat::CardinalText,
       {"Zero", "One", "Nine", "Ten", "Eleven", "Ninety-Nine", "One Hundred", "One Hundred One", "One Thousand",
        "Ten Thousand One", CARDINAL_CAP.c_str()}},
      {NumFormat::OrdinalText,
       {"Zeroth", "First", "Ninth", "Tenth", "Eleventh", "Ninety-Ninth", "One Hundredth", "One Hundred First",
        "One Thousandth", "Ten Thousand First", ORDINAL_CAP.c_str()}},
      {NumFormat::DecimalZero, {"00", "01", "09", "10", "11", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::Bullet, {"", "", "", "", "", "", "", "", "", "", ""}},
      {NumFormat::None, {"", "", "", "", "", "", "", "", "", "", ""}},
      {NumFormat::Chicago,
       {"", "*", "***", "\u2020\u2020\u2020", "\u2021\u2021\u2021", DOUBLE_DAGGER_10.c_str(), SECTION_10.c_str(),
        ASTERISK_10.c_str(), SECTION_10.c_str(), ASTERISK_10.c_str(), DOUBLE_DAGGER_10.c_str()}},
      {NumFormat::IdeographDigital,
       {"〇", "一", "九", "一〇", "一一", "九九", "一〇〇", "一〇一", "一〇〇〇", "一〇〇〇一", "四二九四九六七二九五"}},
      {NumFormat::TaiwaneseDigital,
       {"〇", "一", "九", "一〇", "一一", "九九", "一〇〇", "一〇一", "一〇〇〇", "一〇〇〇一", "四二九四九六七二九五"}},
      {NumFormat::KoreanDigital2,
       {"〇", "一", "九", "一〇", "一一", "九九", "一〇〇", "一〇一", "一〇〇〇", "一〇〇〇一", "四二九四九六七二九五"}},
      {NumFormat::JapaneseCounting,
       {"〇", "一", "九", "十", "十一", "九十九", "百", "百一", "千", "一万一",
        "四十二億九千四百九十六万七千二百九十五"}},
      {NumFormat::Aiueo, {"0", "ｱ", "ｹ", "ｺ", "ｻ", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::Iroha, {"0", "ｲ", "ﾘ", "ﾇ", "ﾙ", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::DecimalFullWidth,
       {"０", "１", "９", "１０", "１１", "９９", "１００", "１０１", "１０００", "１０００１", "４２９４９６７２９５"}},
      {NumFormat::DecimalFullWidth2,
       {"０", "１", "９", "１０", "１１", "９９", "１００", "１０１", "１０００", "１０００１", "４２９４９６７２９５"}},
      {NumFormat::JapaneseLegal,
       {"〇", "壱", "九", "壱拾", "壱拾壱", "九拾九", "壱百", "壱百壱", "壱阡", "壱萬壱",
        "四拾弐億九阡四百九拾六萬七阡弐百九拾伍"}},
      {NumFormat::JapaneseDigitalTenThousand,
       {"〇", "一", "九", "一〇", "一一", "九九", "一〇〇", "一〇一", "一〇〇〇", "一万〇〇〇一",
        "四二億九四九六万七二九五"}},
      {NumFormat::DecimalEnclosedCircle,
       {"0", "\u2460", "\u2468", "\u2469", "\u246A", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::AiueoFullWidth, {"0", "ア", "ケ", "コ", "サ", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::IrohaFullWidth, {"0", "イ", "リ", "ヌ", "ル", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::Ganada, {"0", "가", "자", "차", "카", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::Chosung, {"0", "ㄱ", "ㅈ", "ㅊ", "ㅋ", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::DecimalEnclosedFullstop,
       {"0", "\u2488", "\u2490", "\u2491", "\u2492", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::DecimalEnclosedParen,
       {"0", "\u2474", "\u247C", "\u247D", "\u247E", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::DecimalEnclosedCircleChinese,
       {"0", "\u2460", "\u2468", "\u2469", "11", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::IdeographEnclosedCircle,
       {"0", "\u3280", "\u3288", "\u3289", "11", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::IdeographTraditional,
       {"0", "甲", "壬", "癸", "11", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::IdeographZodiac, {"0", "子", "申", "酉", "戌", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::IdeographZodiacTraditional,
       {"0", "甲子", "壬申", "癸酉", "甲戌", "99", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::TaiwaneseCounting,
       {"零", "一", "九", "十", "十一", "九十九", "一〇〇", "一〇一", "一〇〇〇", "一〇〇〇一", "四二九四九六七二九五"}},
      {NumFormat::ChineseCounting,
       {"零", "一", "九", "十", "十一", "九十九", "一〇〇", "一〇一", "一〇〇〇", "一〇〇〇一", "四二九四九六七二九五"}},
      {NumFormat::IdeographLegalTraditional,
       {"零", "壹", "玖", "壹拾", "壹拾壹", "玖拾玖", "壹佰", "壹佰零壹", "壹仟", "壹萬零壹",
        "肆拾貳億玖仟肆佰玖拾陸萬柒仟貳佰玖拾伍"}},
      {NumFormat::TaiwaneseCountingThousand,
       {"零", "一", "九", "十", "十一", "九十九", "一百", "一百零一", "一千", "一萬零一",
        "四十二億九千四百九十六萬七千二百九十五"}},
      {NumFormat::ChineseLegalSimplified,
       {"零", "壹", "玖", "壹拾", "壹拾壹", "玖拾玖", "壹佰", "壹佰零壹", "壹仟", "壹万零壹",
        "肆拾贰亿玖仟肆佰玖拾陆万柒仟贰佰玖拾伍"}},
      {NumFormat::ChineseCountingThousand,
       {"零", "一", "九", "十", "十一", "九十九", "一百", "一百零一", "一千", "一万零一",
        "四十二亿九千四百九十六万七千二百九十五"}},
      {NumFormat::KoreanDigital,
       {"영", "일", "구", "일영", "일일", "구구", "일영영", "일영일", "일영영영", "일영영영일", "사이구사구육칠이구오"}},
      {NumFormat::KoreanCounting,
       {"〇", "일", "구", "십", "십일", "구십구", "백", "백일", "천", "일만일", "사십이억구천사백구십육만칠천이백구십오"}},
      {NumFormat::KoreanLegal,
       {"0", "하나", "아홉", "열", "열하나", "아흔아홉", "100", "101", "1000", "10001", "4294967295"}},
      {NumFormat::NumberInDash,
       {"- 0 -", "- 1 -", "- 9 -", "- 10 -", "- 11 -", "- 99 -", "- 100 -", "- 101 -", "- 1000 -", "- 10001 -",
        "- 4294967295 -"}},
  };
  return table;
}

// Compares both tables with format() and, through seen, checks that together they cover the
// formats. Each failure carries the WordprocessingML name and the number, since the loops alone
// would not show which pair went wrong.
TEST(NumFormat, EveryFormatOnTheChosenNumbers) {
  std::set<NumFormat> seen;
  for (NumFormat f : DECIMAL_FORMATS) {
    // Recorded before rows() is walked, so that a format listed here and again there is caught by
    // the insert below.
    seen.insert(f);
    for (size_t k = 0; k < CHOSEN.size(); ++k) EXPECT_EQ(format(f, CHOSEN[k]), DECIMAL_ROW[k]) << ooxml(f) << " " << CHOSEN[k];
  }
  for (const FormatRow& row : rows()) {
    // insert().second is false when the format was already present, from DECIMAL_FORMATS or from
    // an earlier row. EXPECT lets the loop go on, so the texts of a repeated row are still
    // compared.
    EXPECT_TRUE(seen.insert(row.format).second) << ooxml(row.format) << " twice";
    for (size_t k = 0; k < CHOSEN.size(); ++k)
      EXPECT_EQ(format(row.format, CHOSEN[k]), row.texts[k]) << ooxml(row.format) << " " << CHOSEN[k];
  }
  // 19 plain decimal formats and 43 rows make 62. The count is a literal and does not follow
  // NUM_FORMAT_NAMES, so a new format needs an entry in one of the tables and a higher number
  // here.
  EXPECT_EQ(seen.size(), 62u) << "every format has its row";
}

// Two kinds of limit show up here: a capped routine repeats its last text (UpperLetter 780 and
// 781), while a limited set of signs gives way to decimal digits (Ganada has a syllable for 14 but
// "15" for 15). Other cases cover rules the chosen numbers miss, such as the teens in ordinals:
// 111, 112 and 113 take "th" although 101 takes "st".
TEST(NumFormat, CapsAndOnePastThem) {
  const struct {
    NumFormat format;
    uint32_t n;
    // An owned string, unlike the pointers in FormatRow, because some of these texts are built in
    // place by repeated() and must outlive that expression.
    std::string expected;
  } cases[] = {
      {NumFormat::UpperRoman, 1994, "MCMXCIV"},
      {NumFormat::UpperRoman, 50000, M50},
      {NumFormat::UpperRoman, 50001, M50},
      {NumFormat::LowerRoman, 49999, repeated("m", 49) + "cmxcix"},
      {NumFormat::UpperLetter, 27, "AA"},
      {NumFormat::UpperLetter, 780, Z30},
      {NumFormat::UpperLetter, 781, Z30},
      {NumFormat::LowerLetter, 779, repeated("y", 30)},
      {NumFormat::Chicago, 36, repeated("\u00A7", 9)},
      {NumFormat::Chicago, 37, repeated("*", 10)},
      {NumFormat::Chicago, 40, SECTION_10},
      {NumFormat::Chicago, 41, ASTERISK_10},
      {NumFormat::CardinalText, 999999, CARDINAL_CAP},
      {NumFormat::CardinalText, 1000000, CARDINAL_CAP},
      {NumFormat::CardinalText, 999998, "Nine Hundred Ninety-Nine Thousand Nine Hundred Ninety-Eight"},
      {NumFormat::OrdinalText, 999999, ORDINAL_CAP},
      {NumFormat::OrdinalText, 1000000, ORDINAL_CAP},
      {NumFormat::Ordinal, 111, "111th"},
      {NumFormat::Ordinal, 112, "112th"},
      {NumFormat::Ordinal, 113, "113th"},
      {NumFormat::Ordinal, 1002, "1002nd"},
      {NumFormat::Ordinal, 23, "23rd"},
      {NumFormat::DecimalZero, 7, "07"},
      {NumFormat::Hex, 255, "255"},
      {NumFormat::Aiueo, 46, "ﾝ"},
      {NumFormat::Aiueo, 47, "47"},
      {NumFormat::AiueoFullWidth, 46, "ン"},
      {NumFormat::AiueoFullWidth, 47, "47"},
      {NumFormat::Iroha, 47, "ｽ"},
      {NumFormat::Iroha, 48, "48"},
      {NumFormat::IrohaFullWidth, 47, "ス"},
      {NumFormat::IrohaFullWidth, 48, "48"},
      {NumFormat::Ganada, 14, "하"},
      {NumFormat::Ganada, 15, "15"},
      {NumFormat::Chosung, 14, "ㅎ"},
      {NumFormat::Chosung, 15, "15"},
      {NumFormat::IdeographTraditional, 10, "癸"},
      {NumFormat::IdeographTraditional, 11, "11"},
      {NumFormat::IdeographZodiac, 12, "亥"},
      {NumFormat::IdeographZodiac, 13, "13"},
      {NumFormat::IdeographZodiacTraditional, 60, "癸亥"},
      {NumFormat::IdeographZodiacTraditional, 61, "61"},
      {NumFormat::DecimalEnclosedCircle, 20, "\u2473"},
      {NumFormat::DecimalEnclosedCircle, 21, "21"},
      {NumFormat::DecimalEnclosedFullstop, 20, "\u249B"},
      {NumFormat::DecimalEnclosedFullstop, 21, "21"},
      {NumFormat::DecimalEnclosedParen, 20, "\u2487"},
      {NumFormat::DecimalEnclosedParen, 21, "21"},
      {NumFormat::DecimalEnclosedCircleChinese, 10, "\u2469"},
      {NumFormat::DecimalEnclosedCircleChinese, 11, "11"},
      {NumFormat::IdeographEnclosedCircle, 10, "\u3289"},
      {NumFormat::IdeographEnclosedCircle, 11, "11"},
      {NumFormat::KoreanLegal, 99, "아흔아홉"},
      {NumFormat::KoreanLegal, 100, "100"},
      {NumFormat::ChineseCounting, 99, "九十九"},
      {NumFormat::ChineseCounting, 100, "一〇〇"},
      {NumFormat::TaiwaneseCounting, 2024, "二〇二四"},
      {NumFormat::JapaneseDigitalTenThousand, 100000000, "一億〇〇〇〇万〇〇〇〇"},
  };
  // Two cases traced: LowerLetter 779 has 778 / 26 = 29 full rounds behind it with remainder 24,
  // so the letter is y, written 30 times. LowerRoman 49999 is 49 thousands and then 999 as
  // "cmxcix", the last numeral before the cap.
  for (const auto& c : cases) EXPECT_EQ(format(c.format, c.n), c.expected) << ooxml(c.format) << " " << c.n;

  // The appending form adds to what is there.
  std::string out = "p. ";
  // The "p. " already in out must survive; clearing or assigning the string instead of appending
  // would fail here.
  append_format(out, NumFormat::LowerRoman, 4);
  EXPECT_EQ(out, "p. iv");
}

TEST(NumFormat, NamesOfWordprocessingML) {
  for (size_t k = 0; k < NUM_FORMAT_NAMES.size(); ++k) {
    // The index is taken as the enum value, so NUM_FORMAT_NAMES must list the names in enumerator
    // order, counted from 0 without gaps.
    const auto f = static_cast<NumFormat>(k);
    EXPECT_EQ(ooxml(f), NUM_FORMAT_NAMES[k]);
    // The way back also shows that the names are distinct: of two values sharing a name, only one
    // could be returned.
    EXPECT_EQ(num_format_from_ooxml(NUM_FORMAT_NAMES[k]), f) << NUM_FORMAT_NAMES[k];
  }
  // Literal spellings, because the loop above takes its expected names from the table and pins no
  // spelling of its own.
  EXPECT_EQ(num_format_from_ooxml("upperRoman"), NumFormat::UpperRoman);
  EXPECT_EQ(ooxml(NumFormat::DecimalEnclosedCircleChinese), "decimalEnclosedCircleChinese");
  // Matching is exact: a change of case, a space at either end, or a shortened or lengthened name
  // makes it unknown. An unknown name is not an error but reads as Decimal.
  for (std::string_view other : {"UpperRoman", "", " upperRoman", "upperRoman ", "roman", "DECIMAL", "bullets"}) {
    EXPECT_EQ(num_format_from_ooxml(other), NumFormat::Decimal) << '"' << other << '"';
  }
  // The explicit length 4 keeps the NUL inside the view. Built from the pointer alone, the view
  // would end at the NUL and the check would ask for plain "hex".
  EXPECT_EQ(num_format_from_ooxml(std::string_view("hex\0", 4)), NumFormat::Decimal);
}

TEST(NumFormat, JsonNamesOfEveryValue) {
  for (size_t k = 0; k < NUM_FORMAT_NAMES.size(); ++k) {
    const auto f = static_cast<NumFormat>(k);
    const std::string text = json::to_compact(f);
    EXPECT_EQ(text, "\"" + std::string(NUM_FORMAT_NAMES[k]) + "\"");
    auto back = json::from_text<NumFormat>(text);
    // *back is valid only after a successful parse, so ASSERT leaves the test before the
    // dereference.
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, f);
  }
  // JSON is stricter than num_format_from_ooxml: the wrong-case name that reads as Decimal there
  // is an error here.
  auto unknown = json::from_text<NumFormat>(R"("UpperRoman")");
  ASSERT_FALSE(unknown);
  // Only the start and the end of the message are compared. That pins the first three and last two
  // accepted names, and their order, without repeating the whole list.
  EXPECT_TRUE(unknown.error().message().starts_with(
      "unknown variant `UpperRoman`, expected one of `decimal`, `upperRoman`, `lowerRoman`, "))
      << unknown.error().message();
  EXPECT_TRUE(unknown.error().message().ends_with("`bahtText`, `dollarText`")) << unknown.error().message();
}

}  // namespace
}  // namespace brivel::doc
