#pragma once
// Numbers in the Chinese, Japanese and Korean numbering systems: counting
// with unit characters for ten, hundred, thousand, ten thousand and hundred
// million (the seven Counting schemes), digit-by-digit ideographic and
// Hangul digits, full-width digits, enclosed numbers, kana, Hangul and
// stem-and-branch sequences, and native Korean number words.
//
// Every operation takes an unsigned 32-bit number and returns new UTF-8
// text; none fails. Where a scheme has no form for a number it writes the
// number's ASCII decimal digits instead (0 gives "0"): the sequences do not
// wrap around.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivel::doc::cjk_numbers {

/// When the digit one before a unit is left out.
enum class OneRule : uint8_t {
  /// Never.
  Keep,
  /// Before the tens unit, only while nothing has been written yet.
  DropLeadingTen,
  /// Before the thousands, hundreds and tens units, wherever they stand.
  DropBeforeUnits,
};

using DigitTable = std::array<char32_t, 10>;

/// One counting scheme with unit characters.
struct Counting {
  /// The characters of the digits 0 to 9; format uses 1 to 9.
  DigitTable digits;
  char32_t ten;
  char32_t hundred;
  char32_t thousand;
  /// Written after a nonzero group of ten thousands.
  char32_t ten_thousand;
  /// Written after a nonzero group of hundred millions.
  char32_t hundred_million;
  /// Written once for a run of zeros inside the number; without it zeros
  /// are never written inside a number.
  std::optional<char32_t> zero;
  OneRule one_rule;

  /// n in this scheme: groups of hundred millions, ten thousands and units,
  /// each written position by position with its unit. 0 gives `zero`, or
  /// U+3007 when the scheme has none.
  std::string format(uint32_t n) const;
};

/// Ideographic digits 0 to 9 (U+3007, U+4E00 ...).
inline constexpr DigitTable IDEOGRAPHIC_DIGITS = {0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB,
                                                  0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};
/// Hangul digits 0 to 9 (the digits of the Korean counting scheme).
inline constexpr DigitTable HANGUL_DIGITS = {0xC601, 0xC77C, 0xC774, 0xC0BC, 0xC0AC,
                                             0xC624, 0xC721, 0xCE60, 0xD314, 0xAD6C};

inline constexpr Counting JAPANESE_COUNTING = {
    IDEOGRAPHIC_DIGITS, 0x5341, 0x767E, 0x5343, 0x4E07, 0x5104, std::nullopt, OneRule::DropBeforeUnits};
inline constexpr Counting JAPANESE_LEGAL = {
    {0x3007, 0x58F1, 0x5F10, 0x53C2, 0x56DB, 0x4F0D, 0x516D, 0x4E03, 0x516B, 0x4E5D},
    0x62FE, 0x767E, 0x9621, 0x842C, 0x5104, std::nullopt, OneRule::Keep};
inline constexpr Counting KOREAN_COUNTING = {
    HANGUL_DIGITS, 0xC2ED, 0xBC31, 0xCC9C, 0xB9CC, 0xC5B5, std::nullopt, OneRule::DropBeforeUnits};
inline constexpr Counting CHINESE_COUNTING_THOUSAND = {
    IDEOGRAPHIC_DIGITS, 0x5341, 0x767E, 0x5343, 0x4E07, 0x4EBF, 0x96F6, OneRule::DropLeadingTen};
inline constexpr Counting TAIWANESE_COUNTING_THOUSAND = {
    IDEOGRAPHIC_DIGITS, 0x5341, 0x767E, 0x5343, 0x842C, 0x5104, 0x96F6, OneRule::DropLeadingTen};
inline constexpr Counting CHINESE_LEGAL_SIMPLIFIED = {
    {0x96F6, 0x58F9, 0x8D30, 0x53C1, 0x8086, 0x4F0D, 0x9646, 0x67D2, 0x634C, 0x7396},
    0x62FE, 0x4F70, 0x4EDF, 0x4E07, 0x4EBF, 0x96F6, OneRule::Keep};
inline constexpr Counting IDEOGRAPH_LEGAL_TRADITIONAL = {
    {0x96F6, 0x58F9, 0x8CB3, 0x53C3, 0x8086, 0x4F0D, 0x9678, 0x67D2, 0x634C, 0x7396},
    0x62FE, 0x4F70, 0x4EDF, 0x842C, 0x5104, 0x96F6, OneRule::Keep};

// ----------------------------------------------------------------- building blocks

/// The decimal digits of n, most significant first, each replaced by its
/// entry in `table`; 0 gives the entry for 0.
std::string digits(uint32_t n, const DigitTable& table);
/// 0 gives "0"; 1 to the list's length the entry at n - 1; beyond it the
/// ASCII decimal digits.
std::string nth(std::span<const char32_t> list, uint32_t n);
/// The same over the characters of a UTF-8 text.
std::string nth_of(std::string_view text, uint32_t n);
/// 1 to count give the single character base + n - 1; 0 and above count
/// the ASCII decimal digits.
std::string enclosed(uint32_t n, char32_t base, uint32_t count);

// ----------------------------------------------------------------- schemes

std::string japanese_counting(uint32_t n);
std::string japanese_legal(uint32_t n);
std::string korean_counting(uint32_t n);
std::string chinese_counting_thousand(uint32_t n);
std::string taiwanese_counting_thousand(uint32_t n);
std::string chinese_legal_simplified(uint32_t n);
std::string ideograph_legal_traditional(uint32_t n);
/// Counting below 100 (chineseCountingThousand), ideographic digits above.
std::string chinese_counting(uint32_t n);
/// The same text as chinese_counting for every number (the schemes differ
/// only in units that numbers below 100 never reach).
std::string taiwanese_counting(uint32_t n);
std::string ideograph_digital(uint32_t n);
std::string korean_digital(uint32_t n);
/// Full-width digits U+FF10 to U+FF19.
std::string decimal_full_width(uint32_t n);
/// Ideographic digits grouped by U+5104 and U+4E07, inner groups padded to
/// four digits with U+3007.
std::string japanese_digital_ten_thousand(uint32_t n);
/// Native Korean words, 1 to 99 (tens word and unit word); ASCII digits
/// otherwise.
std::string korean_legal(uint32_t n);
/// The ten heavenly stems.
std::string ideograph_traditional(uint32_t n);
/// The twelve earthly branches.
std::string ideograph_zodiac(uint32_t n);
/// The sixty stem-and-branch pairs.
std::string ideograph_zodiac_traditional(uint32_t n);
/// Half-width katakana in aiueo order (46).
std::string aiueo(uint32_t n);
std::string aiueo_full_width(uint32_t n);
/// Half-width katakana in iroha order (47; two kana without a half-width
/// form stay full-width).
std::string iroha(uint32_t n);
std::string iroha_full_width(uint32_t n);
/// The 14 Hangul syllables ga, na, da ...
std::string ganada(uint32_t n);
/// The 14 Hangul initial consonants.
std::string chosung(uint32_t n);
/// Circled 1 to 20.
std::string decimal_enclosed_circle(uint32_t n);
/// Circled 1 to 10.
std::string decimal_enclosed_circle_chinese(uint32_t n);
/// Parenthesized 1 to 20.
std::string decimal_enclosed_paren(uint32_t n);
/// 1 to 20 with a full stop.
std::string decimal_enclosed_fullstop(uint32_t n);
/// Circled ideographs one to ten.
std::string ideograph_enclosed_circle(uint32_t n);

}  // namespace brivel::doc::cjk_numbers
