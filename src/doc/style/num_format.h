#pragma once
// NumFormat: how a count is written as text (page numbers, note marks, list
// levels). The names are at once the WordprocessingML number-format values
// and the JSON names; every value keeps its own name through reading and
// writing, also the ones that render like another.
//
// format writes a count in a format: the plain decimal forms itself, the
// Western words, numerals, symbols and letters through number_words.h, the
// East Asian schemes through cjk_numbers.h. Every format accepts every
// 32-bit count; the formats that have no rendering of their own (Hebrew,
// Arabic, Hindi, Thai, Russian and the text formats of currencies) write
// decimal digits.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/fwd.h"

namespace brivel::doc {

enum class NumFormat : uint8_t {
  Decimal,
  UpperRoman,
  LowerRoman,
  UpperLetter,
  LowerLetter,
  Ordinal,
  CardinalText,
  OrdinalText,
  DecimalZero,
  Bullet,
  None,
  Hex,
  Chicago,
  IdeographDigital,
  JapaneseCounting,
  Aiueo,
  Iroha,
  DecimalFullWidth,
  DecimalHalfWidth,
  JapaneseLegal,
  JapaneseDigitalTenThousand,
  DecimalEnclosedCircle,
  DecimalFullWidth2,
  AiueoFullWidth,
  IrohaFullWidth,
  Ganada,
  Chosung,
  DecimalEnclosedFullstop,
  DecimalEnclosedParen,
  DecimalEnclosedCircleChinese,
  IdeographEnclosedCircle,
  IdeographTraditional,
  IdeographZodiac,
  IdeographZodiacTraditional,
  TaiwaneseCounting,
  IdeographLegalTraditional,
  TaiwaneseCountingThousand,
  TaiwaneseDigital,
  ChineseCounting,
  ChineseLegalSimplified,
  ChineseCountingThousand,
  KoreanDigital,
  KoreanCounting,
  KoreanLegal,
  KoreanDigital2,
  VietnameseCounting,
  RussianLower,
  RussianUpper,
  NumberInDash,
  Hebrew1,
  Hebrew2,
  ArabicAlpha,
  ArabicAbjad,
  HindiVowels,
  HindiConsonants,
  HindiNumbers,
  HindiCounting,
  ThaiLetters,
  ThaiNumbers,
  ThaiCounting,
  BahtText,
  DollarText,
};

/// Names in declaration order (the order the JSON reader lists them in).
constexpr std::array<std::string_view, 62> NUM_FORMAT_NAMES = {
    "decimal",
    "upperRoman",
    "lowerRoman",
    "upperLetter",
    "lowerLetter",
    "ordinal",
    "cardinalText",
    "ordinalText",
    "decimalZero",
    "bullet",
    "none",
    "hex",
    "chicago",
    "ideographDigital",
    "japaneseCounting",
    "aiueo",
    "iroha",
    "decimalFullWidth",
    "decimalHalfWidth",
    "japaneseLegal",
    "japaneseDigitalTenThousand",
    "decimalEnclosedCircle",
    "decimalFullWidth2",
    "aiueoFullWidth",
    "irohaFullWidth",
    "ganada",
    "chosung",
    "decimalEnclosedFullstop",
    "decimalEnclosedParen",
    "decimalEnclosedCircleChinese",
    "ideographEnclosedCircle",
    "ideographTraditional",
    "ideographZodiac",
    "ideographZodiacTraditional",
    "taiwaneseCounting",
    "ideographLegalTraditional",
    "taiwaneseCountingThousand",
    "taiwaneseDigital",
    "chineseCounting",
    "chineseLegalSimplified",
    "chineseCountingThousand",
    "koreanDigital",
    "koreanCounting",
    "koreanLegal",
    "koreanDigital2",
    "vietnameseCounting",
    "russianLower",
    "russianUpper",
    "numberInDash",
    "hebrew1",
    "hebrew2",
    "arabicAlpha",
    "arabicAbjad",
    "hindiVowels",
    "hindiConsonants",
    "hindiNumbers",
    "hindiCounting",
    "thaiLetters",
    "thaiNumbers",
    "thaiCounting",
    "bahtText",
    "dollarText",
};

static_assert(NUM_FORMAT_NAMES.size() == static_cast<size_t>(NumFormat::DollarText) + 1);

/// The WordprocessingML (and JSON) name of the format.
constexpr std::string_view ooxml(NumFormat f) { return NUM_FORMAT_NAMES[static_cast<size_t>(f)]; }

/// The format whose name equals `name` byte for byte; any other text (a
/// name in other letter case, the empty text) gives Decimal.
NumFormat num_format_from_ooxml(std::string_view name);

/// The count `n` written in the format; bullet and none give the empty
/// text (a bullet level's glyph is its label text, not a number).
std::string format(NumFormat f, uint32_t n);
/// The same, appended to `out`.
void append_format(std::string& out, NumFormat f, uint32_t n);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::NumFormat)
