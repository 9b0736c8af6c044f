/*
 * Turns a count and a number format into text, and a format name back into a format. format starts
 * an empty string and hands it to append_format, whose switch either builds decimal text here or
 * appends what a routine of number_words.h or cjk_numbers.h returns. The name lookup uses a
 * position in NUM_FORMAT_NAMES as the enum value, so the array and the enum must stay in the same
 * order. Nothing is remembered between calls.
 */
#include "doc/style/num_format.h"

#include <charconv>

#include "doc/style/cjk_numbers.h"
#include "doc/style/number_words.h"
#include "json/codec.h"

namespace brivel::doc {

namespace {

// The largest 32-bit count, 4294967295, has ten digits, so the buffer holds every value and the
// error code of to_chars needs no check. No terminating zero is written; the returned end pointer
// alone marks the length.
void append_decimal(std::string& out, uint32_t n) {
  char digits[10];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// The roman and letter routines produce lower case only, so the upper-case formats pass their
// result through here. The explicit a to z test does not depend on the locale, and other bytes are
// copied as they are.
void append_upper_ascii(std::string& out, const std::string& lower) {
  for (char c : lower) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The teens must be tested before the last digit: 111 ends in 1, but 111 % 100 is 11, so it takes
// "th". 121 leaves 21, passes that test and takes "st" from its last digit. 0 falls to the default
// and gives "th".
std::string_view ordinal_suffix(uint32_t n) {
  const uint32_t last_two = n % 100;
  if (last_two >= 11 && last_two <= 13) return "th";
  switch (n % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

}  // namespace

NumFormat num_format_from_ooxml(std::string_view name) {
  for (size_t k = 0; k < NUM_FORMAT_NAMES.size(); ++k) {
    // The cast relies on names and enumerators sharing one order. The static_assert in the header
    // compares only how many there are, so a swapped pair would compile and silently map to the
    // wrong format.
    if (NUM_FORMAT_NAMES[k] == name) return static_cast<NumFormat>(k);
  }
  // A caller cannot tell an unknown name from "decimal" by the result; one that needs the
  // difference has to compare the name itself.
  return NumFormat::Decimal;
}

std::string format(NumFormat f, uint32_t n) {
  std::string out;
  append_format(out, f, n);
  return out;
}

// Text already in `out` is kept, so a label can be built from several pieces. The switch has no
// default case on purpose of coverage: a compiler that warns about unhandled enumerators can then
// point at a newly added format.
void append_format(std::string& out, NumFormat f, uint32_t n) {
  namespace cjk = cjk_numbers;
  switch (f) {
    case NumFormat::Decimal:
    case NumFormat::Hex:  // decimal digits, not hexadecimal
    case NumFormat::DecimalHalfWidth:
    case NumFormat::VietnameseCounting:
    case NumFormat::RussianLower:
    case NumFormat::RussianUpper:
    case NumFormat::Hebrew1:
    case NumFormat::Hebrew2:
    case NumFormat::ArabicAlpha:
    case NumFormat::ArabicAbjad:
    case NumFormat::HindiVowels:
    case NumFormat::HindiConsonants:
    case NumFormat::HindiNumbers:
    case NumFormat::HindiCounting:
    case NumFormat::ThaiLetters:
    case NumFormat::ThaiNumbers:
    case NumFormat::ThaiCounting:
    case NumFormat::BahtText:
    case NumFormat::DollarText:
      append_decimal(out, n);
      return;
    case NumFormat::DecimalZero:
      // Pads to two digits and no further: 0 gives "00", 7 gives "07", 10 and 123 stay as they
      // are.
      if (n < 10) out += '0';
      append_decimal(out, n);
      return;
    case NumFormat::Ordinal:
      append_decimal(out, n);
      // The suffix follows the digits directly: 22 becomes "22nd", 13 becomes "13th".
      out += ordinal_suffix(n);
      return;
    case NumFormat::NumberInDash:
      // The spaces belong to the format: 5 becomes "- 5 -".
      out += "- ";
      append_decimal(out, n);
      out += " -";
      return;
    case NumFormat::Bullet:
    case NumFormat::None:
      return;
    // 4 comes back as "iv" and is written as "IV". For 0 the routine returns empty text, so
    // nothing is appended.
    case NumFormat::UpperRoman: append_upper_ascii(out, section::roman(n)); return;
    case NumFormat::LowerRoman: out += section::roman(n); return;
    case NumFormat::UpperLetter: append_upper_ascii(out, section::letters(n)); return;
    case NumFormat::LowerLetter: out += section::letters(n); return;
    case NumFormat::CardinalText: out += section::cardinal_text(n); return;
    case NumFormat::OrdinalText: out += section::ordinal_text(n); return;
    case NumFormat::Chicago: out += section::chicago(n); return;
    case NumFormat::IdeographDigital:
    case NumFormat::TaiwaneseDigital:
    case NumFormat::KoreanDigital2:
      out += cjk::ideograph_digital(n);
      return;
    case NumFormat::JapaneseCounting: out += cjk::japanese_counting(n); return;
    case NumFormat::Aiueo: out += cjk::aiueo(n); return;
    case NumFormat::Iroha: out += cjk::iroha(n); return;
    case NumFormat::DecimalFullWidth:
    case NumFormat::DecimalFullWidth2:
      out += cjk::decimal_full_width(n);
      return;
    case NumFormat::JapaneseLegal: out += cjk::japanese_legal(n); return;
    case NumFormat::JapaneseDigitalTenThousand: out += cjk::japanese_digital_ten_thousand(n); return;
    case NumFormat::DecimalEnclosedCircle: out += cjk::decimal_enclosed_circle(n); return;
    case NumFormat::AiueoFullWidth: out += cjk::aiueo_full_width(n); return;
    case NumFormat::IrohaFullWidth: out += cjk::iroha_full_width(n); return;
    case NumFormat::Ganada: out += cjk::ganada(n); return;
    case NumFormat::Chosung: out += cjk::chosung(n); return;
    case NumFormat::DecimalEnclosedFullstop: out += cjk::decimal_enclosed_fullstop(n); return;
    case NumFormat::DecimalEnclosedParen: out += cjk::decimal_enclosed_paren(n); return;
    case NumFormat::DecimalEnclosedCircleChinese: out += cjk::decimal_enclosed_circle_chinese(n); return;
    case NumFormat::IdeographEnclosedCircle: out += cjk::ideograph_enclosed_circle(n); return;
    case NumFormat::IdeographTraditional: out += cjk::ideograph_traditional(n); return;
    case NumFormat::IdeographZodiac: out += cjk::ideograph_zodiac(n); return;
    case NumFormat::IdeographZodiacTraditional: out += cjk::ideograph_zodiac_traditional(n); return;
    case NumFormat::TaiwaneseCounting: out += cjk::taiwanese_counting(n); return;
    case NumFormat::IdeographLegalTraditional: out += cjk::ideograph_legal_traditional(n); return;
    case NumFormat::TaiwaneseCountingThousand: out += cjk::taiwanese_counting_thousand(n); return;
    case NumFormat::ChineseCounting: out += cjk::chinese_counting(n); return;
    case NumFormat::ChineseLegalSimplified: out += cjk::chinese_legal_simplified(n); return;
    case NumFormat::ChineseCountingThousand: out += cjk::chinese_counting_thousand(n); return;
    case NumFormat::KoreanDigital: out += cjk::korean_digital(n); return;
    case NumFormat::KoreanCounting: out += cjk::korean_counting(n); return;
    case NumFormat::KoreanLegal: out += cjk::korean_legal(n); return;
  }
  // Not reached for a declared value; anything else writes its digits.
  append_decimal(out, n);
}

}  // namespace brivel::doc

// Stands outside the namespace, hence the qualified names, and pairs with the declaration at the
// end of the header. It is given the same name array that num_format_from_ooxml searches, so a
// renamed entry changes both.
BRIVEL_JSON_ENUM_IMPL(brivel::doc::NumFormat, brivel::doc::NUM_FORMAT_NAMES, "enum NumFormat")
