/*
 * Spells counts as English words, roman numerals, footnote symbols and letter labels. The word
 * routines build on each other: append_words recurses over thousands and hundreds, cardinal_words
 * caps its input, and the two text routines capitalize the result, the ordinal one after changing
 * its last word. The other labels are computed directly from the number. All tables are constant,
 * so calls share no changing state.
 */
#include "doc/style/number_words.h"

#include <algorithm>
#include <array>

#include "unicode/unicode.h"

namespace brivel::doc::section {

namespace {

constexpr std::array<std::string_view, 20> BELOW_TWENTY = {
    "zero",    "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen",
};

// Index 2 to 9.
constexpr std::array<std::string_view, 10> TENS = {
    "", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety",
};

struct Irregular {
  std::string_view word;
  std::string_view ordinal;
};
// Holds the words that the suffix rules in ordinal_of_word would spell wrongly: "five" would
// become "fiveth".
constexpr Irregular IRREGULAR_ORDINALS[] = {
    {"one", "first"}, {"two", "second"}, {"three", "third"}, {"five", "fifth"},
    {"eight", "eighth"}, {"nine", "ninth"}, {"twelve", "twelfth"},
};

struct RomanStep {
  uint32_t value;
  std::string_view text;
};
// The order must stay descending, because roman takes each step as often as it fits before moving
// on. The subtractive pairs are steps of their own, so 4 is taken as "iv" before "i" is reached.
constexpr RomanStep ROMAN_STEPS[] = {
    {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
    {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"},
};

// Asterisk, dagger, double dagger, section sign.
constexpr std::array<std::string_view, 4> FOOTNOTE_SYMBOLS = {"*", "\u2020", "\u2021", "\u00A7"};

// Keeps n / 1000 at 999 or less in append_words, so the recursive call for the thousands never
// writes "thousand" itself.
constexpr uint32_t WORDS_CAP = 999999;
constexpr uint32_t ROMAN_CAP = 50000;
constexpr uint32_t CHICAGO_MAX_COPIES = 10;
// 30 * 26: thirty rounds of the alphabet.
constexpr uint32_t LETTERS_CAP = 780;

// Each range writes its leading part, then recurses on the remainder. 12345 gives "twelve", "
// thousand", then 345 as "three hundred forty-five". A zero remainder is skipped, so "zero"
// appears only when the whole number is 0.
void append_words(std::string& out, uint32_t n) {
  if (n < 20) {
    out += BELOW_TWENTY[n];
  } else if (n < 100) {
    out += TENS[n / 10];
    if (n % 10 != 0) {
      out += '-';
      out += BELOW_TWENTY[n % 10];
    }
  } else if (n < 1000) {
    append_words(out, n / 100);
    out += " hundred";
    if (n % 100 != 0) {
      out += ' ';
      append_words(out, n % 100);
    }
  } else {
    append_words(out, n / 1000);
    out += " thousand";
    if (n % 1000 != 0) {
      out += ' ';
      append_words(out, n % 1000);
    }
  }
}

std::string ordinal_of_word(std::string_view word) {
  for (const Irregular& irregular : IRREGULAR_ORDINALS) {
    if (irregular.word == word) return std::string(irregular.ordinal);
  }
  std::string out(word);
  // "twenty" loses its y and becomes "twentieth"; "four" simply gains "th".
  if (out.ends_with('y')) {
    while (out.ends_with('y')) out.pop_back();
    out += "ieth";
  } else {
    out += "th";
  }
  return out;
}

}  // namespace

std::string cardinal_words(uint32_t n) {
  std::string out;
  append_words(out, std::min(n, WORDS_CAP));
  return out;
}

std::string cardinal_text(uint32_t n) { return capitalize(cardinal_words(n)); }

std::string ordinal_text(uint32_t n) {
  const std::string words = cardinal_words(n);
  // Only the last word takes the ordinal form. In "one hundred twenty-one" the hyphen is the last
  // separator, so the head "one hundred twenty-" is kept and "one" becomes "first". A single word
  // has no separator and is converted whole.
  const size_t split = words.find_last_of(" -");
  const size_t head_len = split == std::string::npos ? 0 : split + 1;
  std::string out = words.substr(0, head_len);
  out += ordinal_of_word(std::string_view(words).substr(head_len));
  return capitalize(out);
}

std::string roman(uint32_t n) {
  uint32_t rest = std::min(n, ROMAN_CAP);
  std::string out;
  for (const RomanStep& step : ROMAN_STEPS) {
    // 1994 takes "m", "cm", "xc" and "iv", leaving 1994, 994, 94, 4 and 0 in turn. For 0 no step
    // fits and the text stays empty.
    while (rest >= step.value) {
      out += step.text;
      rest -= step.value;
    }
  }
  return out;
}

std::string chicago(uint32_t n) {
  if (n == 0) return {};
  const std::string_view symbol = FOOTNOTE_SYMBOLS[(n - 1) % FOOTNOTE_SYMBOLS.size()];
  // For 6, (6 - 1) % 4 picks the dagger and 5 / 4 + 1 gives two copies. The cap applies before the
  // 1 is added, so 41 and above stay at ten copies.
  const uint32_t copies = std::min((n - 1) / 4, CHICAGO_MAX_COPIES - 1) + 1;
  std::string out;
  out.reserve(symbol.size() * copies);
  for (uint32_t k = 0; k < copies; ++k) out += symbol;
  return out;
}

std::string letters(uint32_t n) {
  // Without this return the subtraction below would wrap around for 0.
  if (n == 0) return {};
  const uint32_t b = std::min(n, LETTERS_CAP) - 1;
  // 28 gives b = 27: two letters, each 'a' + 1, so "bb". At the cap b is 779, which gives thirty
  // times "z".
  return std::string(b / 26 + 1, static_cast<char>('a' + b % 26));
}

std::string capitalize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool at_word_start = true;
  // Walks characters, not bytes, because upper-casing may change a character's length. Characters
  // inside a word are copied as their original bytes.
  for (const auto [cp, off, len] : unicode::Utf8Chars(text)) {
    if (at_word_start)
      unicode::append_upper(out, cp);
    else
      out.append(text.substr(off, len));
    at_word_start = cp == U' ' || cp == U'-';
  }
  return out;
}

}  // namespace brivel::doc::section
