/*
 * Turns an unsigned number into UTF-8 text by three main routes. Counting::format splits it into
 * groups of four decimal digits and writes digits with their units, append_digits swaps each
 * decimal digit for a table entry, and nth and enclosed treat the number as a 1-based position in
 * a list or a run of code points. The public scheme functions mostly bind one of these routes to a
 * table. Positions outside a list or run fall back to ascii_digits. The tables are constant and no
 * state is kept between calls, so calls can come in any order.
 */
#include "doc/style/cjk_numbers.h"

#include "unicode/unicode.h"

namespace brivel::doc::cjk_numbers {

namespace {

using unicode::append_utf8;

// Heavenly stems and earthly branches.
constexpr char32_t STEMS[] = {0x7532, 0x4E59, 0x4E19, 0x4E01, 0x620A, 0x5DF1, 0x5E9A, 0x8F9B, 0x58EC, 0x7678};
// The lengths 10 and 12 are repeated as literal moduli in ideograph_zodiac_traditional, so these
// two tables and that function must change together.
constexpr char32_t BRANCHES[] = {0x5B50, 0x4E11, 0x5BC5, 0x536F, 0x8FB0, 0x5DF3,
                                 0x5348, 0x672A, 0x7533, 0x9149, 0x620C, 0x4EA5};

constexpr char32_t AIUEO_FULL_WIDTH[] = {
    0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7,
    0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD,
    0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F2, 0x30F3,
};
// Guards the length only. Position is meaning here: nth returns entry n - 1, so two swapped
// entries would still compile and give wrong labels.
static_assert(std::size(AIUEO_FULL_WIDTH) == 46);

// U+FF71 to U+FF9C in code-point order, then U+FF66 and U+FF9D.
constexpr auto AIUEO_HALF_WIDTH = [] {
  std::array<char32_t, 46> out{};
  size_t k = 0;
  for (char32_t c = 0xFF71; c <= 0xFF9C; ++c) out[k++] = c;
  // U+FF66 sits before the loop's range in code-point order but comes second to last in the
  // sequence. The loop fills 44 entries, and these two bring the array to 46, matching
  // AIUEO_FULL_WIDTH entry for entry.
  out[k++] = 0xFF66;
  out[k++] = 0xFF9D;
  return out;
}();

constexpr char32_t IROHA_FULL_WIDTH[] = {
    0x30A4, 0x30ED, 0x30CF, 0x30CB, 0x30DB, 0x30D8, 0x30C8, 0x30C1, 0x30EA, 0x30CC, 0x30EB, 0x30F2,
    0x30EF, 0x30AB, 0x30E8, 0x30BF, 0x30EC, 0x30BD, 0x30C4, 0x30CD, 0x30CA, 0x30E9, 0x30E0, 0x30A6,
    0x30F0, 0x30CE, 0x30AA, 0x30AF, 0x30E4, 0x30DE, 0x30B1, 0x30D5, 0x30B3, 0x30A8, 0x30C6, 0x30A2,
    0x30B5, 0x30AD, 0x30E6, 0x30E1, 0x30DF, 0x30B7, 0x30F1, 0x30D2, 0x30E2, 0x30BB, 0x30B9,
};
static_assert(std::size(IROHA_FULL_WIDTH) == 47);

// The same kana half-width, but for U+30F0 and U+30F1, which have no
// half-width form and stay full-width.
constexpr char32_t IROHA_HALF_WIDTH[] = {
    0xFF72, 0xFF9B, 0xFF8A, 0xFF86, 0xFF8E, 0xFF8D, 0xFF84, 0xFF81, 0xFF98, 0xFF87, 0xFF99, 0xFF66,
    0xFF9C, 0xFF76, 0xFF96, 0xFF80, 0xFF9A, 0xFF7F, 0xFF82, 0xFF88, 0xFF85, 0xFF97, 0xFF91, 0xFF73,
    0x30F0, 0xFF89, 0xFF75, 0xFF78, 0xFF94, 0xFF8F, 0xFF79, 0xFF8C, 0xFF7A, 0xFF74, 0xFF83, 0xFF71,
    0xFF7B, 0xFF77, 0xFF95, 0xFF92, 0xFF90, 0xFF7C, 0x30F1, 0xFF8B, 0xFF93, 0xFF7E, 0xFF7D,
};
// Both iroha tables must stay parallel, so that a number names the same kana in either width.
// Entries 25 and 43 are the two that are identical in both.
static_assert(std::size(IROHA_HALF_WIDTH) == 47);

constexpr char32_t GANADA[] = {0xAC00, 0xB098, 0xB2E4, 0xB77C, 0xB9C8, 0xBC14, 0xC0AC,
                               0xC544, 0xC790, 0xCC28, 0xCE74, 0xD0C0, 0xD30C, 0xD558};
constexpr char32_t CHOSUNG[] = {0x3131, 0x3134, 0x3137, 0x3139, 0x3141, 0x3142, 0x3145,
                                0x3147, 0x3148, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};

// Native Korean words for 0 to 9 tens and 0 to 9 units.
constexpr std::string_view KOREAN_TENS[] = {
    "",
    "\uC5F4",
    "\uC2A4\uBB3C",
    "\uC11C\uB978",
    "\uB9C8\uD754",
    "\uC270",
    "\uC608\uC21C",
    "\uC77C\uD754",
    "\uC5EC\uB4E0",
    "\uC544\uD754",
};
constexpr std::string_view KOREAN_UNITS[] = {
    "",
    "\uD558\uB098",
    "\uB458",
    "\uC14B",
    "\uB137",
    "\uB2E4\uC12F",
    "\uC5EC\uC12F",
    "\uC77C\uACF1",
    "\uC5EC\uB35F",
    "\uC544\uD649",
};

constexpr char32_t IDEOGRAPHIC_ZERO = 0x3007;
constexpr char32_t HUNDRED_MILLION_MARK = 0x5104;
constexpr char32_t TEN_THOUSAND_MARK = 0x4E07;

std::string ascii_digits(uint32_t n) { return std::to_string(n); }

// Appends the digits of n by the table, left-padded with `pad` to `width`.
void append_digits(std::string& out, uint32_t n, const DigitTable& table, size_t width = 0, char32_t pad = 0) {
  // Ten places are enough for the largest uint32_t, 4294967295. The digits are collected lowest
  // first and read back from the end; the do-while makes 0 yield one digit instead of none.
  char ascii[10];
  size_t len = 0;
  do {
    ascii[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  // Padding precedes the digits and only fills a shortfall: 40 at width 4 gets two pads. With the
  // default width of 0 the loop never runs, so the default pad of 0 is never written.
  for (size_t k = len; k < width; ++k) append_utf8(out, pad);
  while (len > 0) append_utf8(out, table[static_cast<size_t>(ascii[--len] - '0')]);
}

}  // namespace

std::string Counting::format(uint32_t n) const {
  std::string out;
  if (n == 0) {
    // The fallback matters for schemes without an inner zero, such as JAPANESE_LEGAL. The digit
    // table's own entry for 0 is not consulted.
    append_utf8(out, zero.value_or(IDEOGRAPHIC_ZERO));
    return out;
  }
  // For 100010 the groups are 0, 10 and 10. The first is at most 42, as uint32_t ends at
  // 4294967295.
  const uint32_t groups[3] = {n / 100000000, (n / 10000) % 10000, n % 10000};
  const char32_t group_units[3] = {hundred_million, ten_thousand, 0};
  const char32_t position_units[4] = {thousand, hundred, ten, 0};
  // Remembers zeros met since the last written digit, across group boundaries too. It is set only
  // once something has been written, so leading zeros leave no trace.
  bool pending_zero = false;
  for (size_t g = 0; g < 3; ++g) {
    const uint32_t group = groups[g];
    if (group == 0) {
      if (!out.empty()) pending_zero = true;
      continue;
    }
    const uint32_t position_digits[4] = {group / 1000, (group / 100) % 10, (group / 10) % 10, group % 10};
    for (size_t p = 0; p < 4; ++p) {
      const uint32_t d = position_digits[p];
      if (d == 0) {
        if (!out.empty()) pending_zero = true;
        continue;
      }
      // The zero is written when a later nonzero digit arrives, not when the zero is met. A run
      // therefore collapses to one character and trailing zeros vanish: in
      // CHINESE_COUNTING_THOUSAND, 1005 gives one, thousand, zero, five, while 1500 gives one,
      // thousand, five, hundred.
      if (pending_zero && zero) append_utf8(out, *zero);
      const bool is_tens = p == 2;
      const bool is_units = p == 3;
      bool drop_one = false;
      if (d == 1) {
        switch (one_rule) {
          case OneRule::Keep: break;
          // 12 becomes ten, two, but 112 keeps the one: one, hundred, one, ten, two. For 100000
          // the one is also dropped, since the ten thousands group opens the text.
          case OneRule::DropLeadingTen: drop_one = is_tens && out.empty(); break;
          // The units position of a group keeps its one, so 10000 in JAPANESE_COUNTING is one, ten
          // thousand, whereas 1000 is the thousand character alone.
          case OneRule::DropBeforeUnits: drop_one = !is_units; break;
        }
      }
      if (!drop_one) append_utf8(out, digits[d]);
      if (!is_units) append_utf8(out, position_units[p]);
      pending_zero = false;
    }
    // Empty groups have already been skipped above, so a group unit always follows at least one
    // digit or position unit. The last group has the marker 0 and gets no unit.
    if (group_units[g] != 0) append_utf8(out, group_units[g]);
  }
  return out;
}

std::string digits(uint32_t n, const DigitTable& table) {
  std::string out;
  append_digits(out, n, table);
  return out;
}

std::string nth(std::span<const char32_t> list, uint32_t n) {
  // Rejecting 0 first also keeps n - 1 from wrapping around.
  if (n == 0 || n > list.size()) return ascii_digits(n);
  std::string out;
  append_utf8(out, list[n - 1]);
  return out;
}

std::string nth_of(std::string_view text, uint32_t n) {
  if (n == 0) return "0";
  uint32_t k = 0;
  // Walks from the start on each call, because UTF-8 characters differ in length and the nth
  // cannot be indexed directly. The original bytes are copied, not re-encoded.
  for (const auto [cp, off, len] : unicode::Utf8Chars(text)) {
    if (++k == n) return std::string(text.substr(off, len));
  }
  return ascii_digits(n);
}

std::string enclosed(uint32_t n, char32_t base, uint32_t count) {
  // The count must match the run of code points at base: U+2460 plus 19 is U+2473, and the next
  // code point, U+2474, already begins the parenthesized numbers.
  if (n == 0 || n > count) return ascii_digits(n);
  std::string out;
  append_utf8(out, base + n - 1);
  return out;
}

std::string japanese_counting(uint32_t n) { return JAPANESE_COUNTING.format(n); }
std::string japanese_legal(uint32_t n) { return JAPANESE_LEGAL.format(n); }
std::string korean_counting(uint32_t n) { return KOREAN_COUNTING.format(n); }
std::string chinese_counting_thousand(uint32_t n) { return CHINESE_COUNTING_THOUSAND.format(n); }
std::string taiwanese_counting_thousand(uint32_t n) { return TAIWANESE_COUNTING_THOUSAND.format(n); }
std::string chinese_legal_simplified(uint32_t n) { return CHINESE_LEGAL_SIMPLIFIED.format(n); }
std::string ideograph_legal_traditional(uint32_t n) { return IDEOGRAPH_LEGAL_TRADITIONAL.format(n); }

std::string chinese_counting(uint32_t n) {
  // The switch at 100 changes notation: 99 is nine, ten, nine, while 100 is the three digits one,
  // zero, zero. The zero differs too: 0 gives U+96F6 from the scheme, but zeros from 100 up are
  // U+3007.
  return n < 100 ? CHINESE_COUNTING_THOUSAND.format(n) : digits(n, IDEOGRAPHIC_DIGITS);
}

std::string taiwanese_counting(uint32_t n) {
  return n < 100 ? TAIWANESE_COUNTING_THOUSAND.format(n) : digits(n, IDEOGRAPHIC_DIGITS);
}

std::string ideograph_digital(uint32_t n) { return digits(n, IDEOGRAPHIC_DIGITS); }
std::string korean_digital(uint32_t n) { return digits(n, HANGUL_DIGITS); }

std::string decimal_full_width(uint32_t n) {
  constexpr DigitTable FULL_WIDTH = {0xFF10, 0xFF11, 0xFF12, 0xFF13, 0xFF14,
                                     0xFF15, 0xFF16, 0xFF17, 0xFF18, 0xFF19};
  return digits(n, FULL_WIDTH);
}

std::string japanese_digital_ten_thousand(uint32_t n) {
  std::string out;
  if (n >= 100000000) {
    append_digits(out, n / 100000000, IDEOGRAPHIC_DIGITS);
    append_utf8(out, HUNDRED_MILLION_MARK);
  }
  const uint32_t m = (n / 10000) % 10000;
  // Once the hundred millions are written, this group appears even when it is zero, so that place
  // values stay readable: 100000005 gives one, U+5104, four zeros, U+4E07, three zeros, five.
  if (!out.empty()) {
    append_digits(out, m, IDEOGRAPHIC_DIGITS, 4, IDEOGRAPHIC_ZERO);
    append_utf8(out, TEN_THOUSAND_MARK);
  } else if (m != 0) {
    append_digits(out, m, IDEOGRAPHIC_DIGITS);
    append_utf8(out, TEN_THOUSAND_MARK);
  }
  // Written even when zero: 0 gives a single U+3007, and 10000 gives one, U+4E07 and four zeros.
  const uint32_t r = n % 10000;
  if (!out.empty())
    append_digits(out, r, IDEOGRAPHIC_DIGITS, 4, IDEOGRAPHIC_ZERO);
  else
    append_digits(out, r, IDEOGRAPHIC_DIGITS);
  return out;
}

std::string korean_legal(uint32_t n) {
  // The upper bound keeps n / 10 within the ten entries of KOREAN_TENS. Both word tables are
  // indexed by the digit itself, so their entries for 0 must stay in place.
  if (n == 0 || n > 99) return ascii_digits(n);
  std::string out(KOREAN_TENS[n / 10]);
  out += KOREAN_UNITS[n % 10];
  return out;
}

std::string ideograph_traditional(uint32_t n) { return nth(STEMS, n); }
std::string ideograph_zodiac(uint32_t n) { return nth(BRANCHES, n); }

std::string ideograph_zodiac_traditional(uint32_t n) {
  // 60 is the least common multiple of 10 and 12, so each pair up to there is distinct. Both
  // indices advance together: 13 takes stem 3 and branch 1, and 60 takes the last of each.
  if (n == 0 || n > 60) return ascii_digits(n);
  std::string out;
  append_utf8(out, STEMS[(n - 1) % 10]);
  append_utf8(out, BRANCHES[(n - 1) % 12]);
  return out;
}

std::string aiueo(uint32_t n) { return nth(AIUEO_HALF_WIDTH, n); }
std::string aiueo_full_width(uint32_t n) { return nth(AIUEO_FULL_WIDTH, n); }
std::string iroha(uint32_t n) { return nth(IROHA_HALF_WIDTH, n); }
std::string iroha_full_width(uint32_t n) { return nth(IROHA_FULL_WIDTH, n); }
std::string ganada(uint32_t n) { return nth(GANADA, n); }
std::string chosung(uint32_t n) { return nth(CHOSUNG, n); }

std::string decimal_enclosed_circle(uint32_t n) { return enclosed(n, 0x2460, 20); }
// Shares its base with decimal_enclosed_circle but stops earlier: 11 gives plain "11" here and a
// circled character there.
std::string decimal_enclosed_circle_chinese(uint32_t n) { return enclosed(n, 0x2460, 10); }
std::string decimal_enclosed_paren(uint32_t n) { return enclosed(n, 0x2474, 20); }
std::string decimal_enclosed_fullstop(uint32_t n) { return enclosed(n, 0x2488, 20); }
std::string ideograph_enclosed_circle(uint32_t n) { return enclosed(n, 0x3280, 10); }

}  // namespace brivel::doc::cjk_numbers
