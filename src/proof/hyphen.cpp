/*
 * Finds the places where words may be hyphenated, as character indices into the text. The text is
 * decoded to code points and cut into words, and each word is lower-cased one character for one so
 * that positions in it map straight back to the text. For each word, the language's sources are
 * asked in turn, and the first that gives an answer, even an empty one, decides. The candidates
 * carry their word's range, which lets the limits be applied afterwards from running totals over
 * the original text, where the capitals are still visible.
 */
#include "proof/hyphen.h"

#include "proof/dictionary.h"
#include "proof/patterns.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <string>

namespace brivel::proof {

namespace {

bool is_apostrophe(char32_t c) { return c == U'\'' || c == 0x02BC || c == 0x2019; }

bool is_letter(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return unicode::is_alphabetic(c);
}

// No character between 0x80 and 0xBF is upper case, so the property lookup is skipped for them.
bool is_upper(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z';
  return c >= 0xC0 && unicode::is_uppercase(c);
}

// The first character of the full lower-case mapping; the character itself
// when it has none. Keeps one character per character.
char32_t lower_first(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c < 0xC0) return c;
  std::string lowered;
  unicode::append_lower(lowered, c);
  if (lowered.empty()) return c;
  // Some letters lower-case to several characters: "İ" gives "i" and a combining dot. Keeping only
  // the first leaves the word's length, and so every index, unchanged.
  return unicode::decode_utf8(lowered, 0).cp;
}

// Typographic apostrophes become "'", the form in which core_breaks strips the "'s" ending.
char32_t lower_for_word(char32_t c) { return is_apostrophe(c) ? U'\'' : lower_first(c); }

std::string utf8_of(std::span<const char32_t> chars) {
  std::string out;
  for (char32_t c : chars) unicode::append_utf8(out, c);
  return out;
}

std::vector<char32_t> chars_of(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) out.push_back(cp);
  return out;
}

// A half-open range of character indices, not bytes.
struct Span {
  size_t start = 0;
  size_t end = 0;
};

// Runs of letters and apostrophes, apostrophes trimmed at both ends.
std::vector<Span> word_spans(std::span<const char32_t> chars) {
  std::vector<Span> out;
  for (size_t i = 0; i < chars.size();) {
    if (!is_letter(chars[i]) && !is_apostrophe(chars[i])) {
      ++i;
      continue;
    }
    size_t e = i;
    while (e < chars.size() && (is_letter(chars[e]) || is_apostrophe(chars[e]))) ++e;
    size_t s = i;
    const size_t run_end = e;
    while (s < e && is_apostrophe(chars[s])) ++s;
    while (e > s && is_apostrophe(chars[e - 1])) --e;
    if (s < e) out.push_back({s, e});
    // Scanning resumes after the untrimmed run, so trimmed apostrophes are not looked at again. In
    // "'tis'" the run is 0 to 5 and the word 1 to 4; a run of apostrophes alone gives no word.
    i = run_end;
  }
  return out;
}

// Each source is tested for having an answer, not for having breaks: an exception listed without
// breaks keeps the word whole and stops the search.
std::vector<uint32_t> polish_breaks(std::span<const char32_t> w) {
  const patterns::Patterns& pl = patterns::Patterns::pl();
  if (pl.exception_count() > 0)
    if (auto points = pl.exception(utf8_of(w))) return std::move(*points);
  if (pl.pattern_count() > 0)
    if (auto points = pl.points(w)) return std::move(*points);
  return hyphen::heuristic_points_pl(w);
}

std::vector<uint32_t> english_breaks(std::span<const char32_t> w) {
  // The list is asked first and its empty answer is final; the patterns see only words for which
  // core_breaks returns none.
  if (auto listed = core_breaks(utf8_of(w))) return std::move(*listed);
  const patterns::Patterns& en = patterns::Patterns::en_us();
  if (en.pattern_count() > 0)
    if (auto points = en.points(w)) return std::move(*points);
  return hyphen::heuristic_points(w);
}

// Candidate breaks with the word each falls in.
struct Candidate {
  // Index into the whole text, not into the word.
  uint64_t at = 0;
  Span word;
};

std::vector<Candidate> candidates(std::span<const char32_t> chars, ProofLang lang) {
  std::vector<Candidate> out;
  // Only English (untagged text included) and Polish have rules.
  if (lang == ProofLang::Other) return out;
  std::vector<char32_t> w;
  for (const Span& word : word_spans(chars)) {
    // The buffer is reused from word to word, so it must be emptied before each one.
    w.clear();
    for (size_t k = word.start; k < word.end; ++k) w.push_back(lower_for_word(chars[k]));
    if (w.size() < 2) continue;
    const std::vector<uint32_t> points = lang == ProofLang::Polish ? polish_breaks(w) : english_breaks(w);
    for (uint32_t k : points) {
      // Drops breaks at either end of the word and breaks that touch an apostrophe on either side.
      if (k == 0 || k >= w.size() || w[k - 1] == U'\'' || w[k] == U'\'') continue;
      // Adding the word's start is right only because w has one character per character of the
      // text: a break at 2 in a word starting at 4 becomes 6.
      out.push_back({word.start + k, word});
    }
  }
  return out;
}

// Pairs that stay together at the start of a syllable. The caller passes lower-cased letters;
// upper case would not match.
bool is_onset(char32_t a, char32_t b) {
  static constexpr std::array<std::pair<char, char>, 26> ONSETS = {{
      {'c', 'h'}, {'g', 'h'}, {'p', 'h'}, {'s', 'h'}, {'t', 'h'}, {'w', 'h'}, {'b', 'l'},
      {'c', 'l'}, {'f', 'l'}, {'g', 'l'}, {'k', 'l'}, {'p', 'l'}, {'s', 'l'}, {'b', 'r'},
      {'c', 'r'}, {'d', 'r'}, {'f', 'r'}, {'g', 'r'}, {'k', 'r'}, {'p', 'r'}, {'t', 'r'},
      {'q', 'u'}, {'s', 'c'}, {'s', 'k'}, {'s', 'p'}, {'s', 't'},
  }};
  for (auto [x, y] : ONSETS)
    if (a == char32_t(x) && b == char32_t(y)) return true;
  return false;
}

bool all_letters(std::span<const char32_t> w) {
  return std::all_of(w.begin(), w.end(), [](char32_t c) { return is_letter(c); });
}

size_t utf8_len(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

}  // namespace

std::optional<std::vector<uint32_t>> core_breaks(std::string_view word) {
  const dict::Dictionary& list = dict::Dictionary::en_us();
  std::optional<uint64_t> mask = list.get(word);
  std::string_view form = word;
  if (!mask) {
    // The first ending whose stem is listed wins. "boxes" is tried as "boxe" before "box", and
    // stripping "'s" ahead of "s" avoids trying a stem that still ends in an apostrophe.
    for (std::string_view ending : {"'s", "s", "es", "ed", "d"}) {
      if (!word.ends_with(ending)) continue;
      const std::string_view stem = word.substr(0, word.size() - ending.size());
      if (unicode::count_chars(stem) < 2) continue;
      if ((mask = list.get(stem))) {
        // From here on the mask belongs to the stem, so length and spelling are checked on the
        // stem, and no break is ever given inside or before the stripped ending.
        form = stem;
        break;
      }
    }
  }
  if (!mask) return std::nullopt;
  // The list's breaks were found by the English patterns, which cannot
  // spell a letter outside their alphabet ("ñ", "ü"): for such a word the
  // list holds no answer (an empty or partial mask), so the caller falls
  // through to the patterns and then the vowel heuristic.
  const patterns::Patterns& en = patterns::Patterns::en_us();
  if (en.pattern_count() > 0)
    for (auto [cp, off, len] : unicode::Utf8Chars(form))
      if (en.code(cp) == 0) return std::nullopt;
  std::vector<uint32_t> out;
  // The mask has 64 bits, and shifting by 64 or more is undefined, so later positions are not
  // examined.
  const size_t end = std::min<size_t>(64, unicode::count_chars(form));
  // Bit i stands for a break before character i; bit 0 is skipped, as no break can precede the
  // word. A mask of 36 has bits 2 and 5 set and gives 2 and 5 for a seven-letter word.
  for (size_t i = 1; i < end; ++i)
    if ((*mask >> i) & 1) out.push_back(static_cast<uint32_t>(i));
  return out;
}

namespace hyphen {

bool is_vowel(char32_t c) {
  // The consonants with diacritics that would otherwise count as vowels.
  static constexpr std::u32string_view CONSONANTS = U"łńśćźżçčďđğģķļľĺňñņřŕšşșťţțžßŋðþ";
  const char32_t l = lower_first(c);
  // "y" counts as a vowel in every position.
  if (l < 0x80) return l == U'a' || l == U'e' || l == U'i' || l == U'o' || l == U'u' || l == U'y';
  return unicode::is_alphabetic(l) && CONSONANTS.find(l) == std::u32string_view::npos;
}

std::vector<uint32_t> heuristic_points(std::span<const char32_t> w) {
  std::vector<uint32_t> out;
  const size_t n = w.size();
  if (n < 4 || !all_letters(w)) return out;
  std::vector<bool> v(n);
  for (size_t k = 0; k < n; ++k) v[k] = is_vowel(w[k]);
  // next_vowel[k] is the index of the first vowel at or after k, or n when there is none. It is
  // filled from the back, and the extra last entry spares a bounds check.
  std::vector<size_t> next_vowel(n + 1, n);
  for (size_t k = n; k-- > 0;) next_vowel[k] = v[k] ? k : next_vowel[k + 1];
  // An "-ed"/"-es" ending, or a final "e", is no syllable of its own.
  const bool ends_ed_es = w[n - 2] == U'e' && (w[n - 1] == U'd' || w[n - 1] == U's');
  const bool ends_e = w[n - 1] == U'e';
  bool vowel_before = false;
  // Two shapes make a candidate. A vowel followed by a consonant or onset pair and another vowel
  // breaks before the consonant: "lemon" gives 2, "le-mon". Two consonants after a vowel break
  // between them, unless they form an onset: "winter" gives 3, "win-ter". Doubled consonants are
  // always a candidate.
  for (size_t i = 1; i < n; ++i) {
    // Updated before any continue, so it covers all letters in front of i even when earlier
    // positions were rejected.
    vowel_before = vowel_before || v[i - 1];
    bool candidate = false;
    if (v[i - 1] && !v[i] && i + 1 < n)
      candidate = v[i + 1] || (i + 2 < n && is_onset(w[i], w[i + 1]) && v[i + 2]);
    else if (!v[i - 1] && !v[i] && i >= 2 && v[i - 2])
      candidate = (i + 1 < n && v[i + 1] && !is_onset(w[i - 1], w[i])) || w[i - 1] == w[i];
    if (!candidate) continue;
    size_t allowance = 0;
    if (ends_ed_es)
      allowance = n - i >= 2 ? 2 : 0;
    else if (ends_e)
      allowance = 1;
    // The part after the break must contain a vowel before this end. In "baked" the break at 2 has
    // end 3, but the next vowel is at 3, so it is dropped; "stage" loses its break at 3 in the
    // same way.
    const size_t end = n - allowance;
    if (next_vowel[i] >= end) continue;
    size_t bytes = 0;
    for (size_t k = i; k < end; ++k) bytes += utf8_len(w[k]);
    if (bytes > 1 && vowel_before) out.push_back(static_cast<uint32_t>(i));
  }
  return out;
}

// Places one break between each two neighbouring syllable vowels that have consonants between
// them, choosing the spot from how those consonants group.
std::vector<uint32_t> heuristic_points_pl(std::span<const char32_t> w) {
  std::vector<uint32_t> out;
  const size_t n = w.size();
  if (n < 4 || !all_letters(w)) return out;
  std::vector<bool> v(n), nucleus(n);
  for (size_t k = 0; k < n; ++k) v[k] = is_vowel(w[k]);
  for (size_t k = 0; k < n; ++k)
    // An "i" between a consonant and a vowel only softens the consonant.
    nucleus[k] = v[k] && !(k >= 1 && w[k] == U'i' && !v[k - 1] && k + 1 < n && v[k + 1]);
  // Letter pairs written for one sound; they count as one unit and are never split.
  auto digraph = [](char32_t a, char32_t b) {
    return (a == U'c' && (b == U'z' || b == U'h')) || (a == U'd' && (b == U'z' || b == U'ź' || b == U'ż')) ||
           ((a == U'r' || a == U's') && b == U'z');
  };
  auto sonorant = [](char32_t c) { return std::u32string_view(U"jlłmnńr").find(c) != std::u32string_view::npos; };
  // a is the previous syllable vowel, with n meaning that none has been seen yet.
  size_t a = n;
  for (size_t b = 0; b < n; ++b) {
    if (!nucleus[b]) continue;
    // Two syllable vowels side by side get no break between them.
    if (a != n && b > a + 1) {
      size_t units = 0, first_len = 0;
      for (size_t u = a + 1; u < b;) {
        size_t len = u + 1 < b && u + 1 < n && digraph(w[u], w[u + 1]) ? 2 : 1;
        // A softening "i" belongs to the consonant before it, so it joins that unit instead of
        // counting as another.
        if (u + len < b && w[u + len] == U'i') ++len;
        if (units == 0) first_len = len;
        ++units;
        u += len;
      }
      // The default break stands before all the consonants: "matka" becomes "ma-tka".
      size_t at = a + 1;
      // With two or more units, a single first letter closes the earlier syllable if it is a
      // sonorant or is doubled: "lampa" becomes "lam-pa". A first unit of several letters always
      // moves on whole.
      if (units >= 2 && first_len == 1 && a + 1 < n) {
        const char32_t c = w[a + 1];
        if (sonorant(c) || (a + 2 < n && c == w[a + 2])) at = a + 2;
      }
      out.push_back(static_cast<uint32_t>(at));
    }
    a = b;
  }
  return out;
}

std::vector<uint64_t> word_breaks_in(std::string_view text, ProofLang lang) {
  const std::vector<char32_t> chars = chars_of(text);
  std::vector<uint64_t> out;
  for (const Candidate& c : candidates(chars, lang)) out.push_back(c.at);
  return out;
}

std::vector<uint64_t> hyphen_points_in(std::string_view text, const HyphenLimits& limits, ProofLang lang) {
  const std::vector<char32_t> chars = chars_of(text);
  const std::vector<Candidate> found = candidates(chars, lang);
  std::vector<uint64_t> out;
  if (found.empty()) return out;
  // Running totals: letters[k] and uppers[k] count characters before k.
  std::vector<uint32_t> letters(chars.size() + 1, 0), uppers(chars.size() + 1, 0);
  // Any range is then counted by one subtraction, letters[e] - letters[s], so apostrophes do not
  // add to a length: "don't" counts as 4 letters.
  for (size_t k = 0; k < chars.size(); ++k) {
    letters[k + 1] = letters[k] + (is_letter(chars[k]) ? 1 : 0);
    uppers[k + 1] = uppers[k] + (is_upper(chars[k]) ? 1 : 0);
  }
  // Caller limits below these floors are raised, so a break always has a letter on each side.
  const unsigned min_word = std::max(limits.min_word, 2u);
  const unsigned min_before = std::max(limits.min_before, 1u);
  const unsigned min_after = std::max(limits.min_after, 1u);
  for (const Candidate& c : found) {
    const auto [s, e] = c.word;
    if (c.at >= chars.size()) continue;
    const uint32_t word_letters = letters[e] - letters[s];
    if (word_letters < min_word) continue;
    // Capitals are compared with letters, not characters, so an apostrophe does not keep a word
    // from counting as all capitals.
    if (!limits.all_capitals && uppers[e] - uppers[s] >= word_letters) continue;
    // s is always a letter here, because apostrophes were trimmed from the word's start.
    if (!limits.capitalized && is_upper(chars[s])) continue;
    // With limits of 2 and 2, a five-letter word keeps breaks at 2 and 3 and loses those at 1 and
    // 4.
    if (letters[c.at] - letters[s] < min_before || letters[e] - letters[c.at] < min_after) continue;
    out.push_back(c.at);
  }
  return out;
}

std::vector<uint64_t> hyphen_points(std::string_view text, const HyphenLimits& limits) {
  return hyphen_points_in(text, limits, ProofLang::English);
}

}  // namespace hyphen
}  // namespace brivel::proof
