// English grammar: five plain rules over the text and its words. No
// dictionary, no state.

#include "proof/proof.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>

namespace brivel::proof {

namespace {

// Setting bit 0x20 folds ASCII upper case onto lower case, so one range test covers both; the
// neighbours "@" and "[" become "`" and "{" and still fail it.
bool gr_alphabetic(char32_t c) {
  return c < 0x80 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') : unicode::is_alphabetic(c);
}

// An empty word passes, because there is no character to fail the test; callers that need a first
// letter must check for emptiness themselves.
bool gr_all(std::string_view word, bool (*test)(char32_t)) {
  for (auto [cp, off, len] : unicode::Utf8Chars(word))
    if (!test(cp)) return false;
  return true;
}

bool gr_upper(char32_t c) { return c < 0x80 ? (c >= 'A' && c <= 'Z') : unicode::is_uppercase(c); }
bool gr_lower(char32_t c) { return c < 0x80 ? (c >= 'a' && c <= 'z') : unicode::is_lowercase(c); }

// Only ASCII letters are folded, so "The" equals "the" but "Été" and "été" differ. Comparing byte
// lengths first keeps the index into b in range.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// start and end are byte offsets, end exclusive, and the single suggestion replaces that whole
// range.
Issue grammar_issue(uint64_t start, uint64_t end, std::string message, std::string suggestion) {
  return Issue{std::move(message), {std::move(suggestion)}, start, end, IssueKind::Grammar, ProofLang::English};
}

// Reports both words as one range and offers the first as replacement, so in "The the" bytes 0 to
// 7 become "The" and the capital survives.
void repeated_word(std::string_view text, std::pair<uint64_t, uint64_t> w1, std::pair<uint64_t, uint64_t> w2,
                   std::vector<Issue>& out) {
  // Anything but white space between the words, such as a comma or a full stop, means they are not
  // a plain repetition.
  if (!unicode::trim(text.substr(w1.second, w2.first - w1.second)).empty()) return;
  const std::string_view a = text.substr(w1.first, w1.second - w1.first);
  const std::string_view b = text.substr(w2.first, w2.second - w2.first);
  if (!ascii_iequal(a, b) || !gr_all(a, gr_alphabetic)) return;
  const std::string lower = unicode::to_lower(a);
  // These words can properly stand twice in a row, as in "he had had enough".
  if (lower == "so" || lower == "that" || lower == "had" || lower == "bye") return;
  out.push_back(grammar_issue(w1.first, w2.second, "Repeated word: \"" + std::string(b) + "\"", std::string(a)));
}

void article(std::string_view text, std::pair<uint64_t, uint64_t> w1, std::pair<uint64_t, uint64_t> w2,
             std::vector<Issue>& out) {
  // The words must be exactly one space apart. The last test also ensures that the next word has a
  // first character to decode.
  if (w2.first != w1.second + 1 || text[w1.second] != ' ' || w2.first >= w2.second) return;
  const std::string_view a = text.substr(w1.first, w1.second - w1.first);
  const std::string_view next = text.substr(w2.first, w2.second - w2.first);
  const char32_t c = unicode::decode_utf8(next, 0).cp;
  // The test v < 0x80 keeps accented letters out: they never count as vowels here, so "a" before
  // one is not reported.
  auto vowel = [](char32_t v) {
    const char32_t l = v | 0x20;
    return v < 0x80 && (l == 'a' || l == 'e' || l == 'i' || l == 'o' || l == 'u');
  };
  if (a == "an" || a == "An") {
    // "h" counts as a vowel sound ("an hour"); an abbreviation is read by
    // its letters ("an FBI agent").
    const bool consonant = c < 0x80 ? (gr_alphabetic(c) && !vowel(c) && (c | 0x20) != 'h') : unicode::is_alphabetic(c);
    // A next word wholly in capitals is taken as an abbreviation and left alone, since the sound
    // of its first letter's name decides the article.
    if (consonant && !gr_all(next, gr_upper))
      out.push_back(grammar_issue(w1.first, w1.second, "Use \"a\" before a consonant sound", a == "An" ? "A" : "a"));
  } else if (a == "a" || a == "A") {
    if (!vowel(c)) return;
    const std::string l = unicode::to_lower(next);
    // The prefix test below needs three letters, so the bare word "eu" has to be let through here.
    if (l == "eu") return;
    // Beginnings that are written with a vowel but spoken with a consonant: "a university" and "a
    // European" match and stay unreported.
    static constexpr std::array<std::string_view, 8> SOUNDS_LIKE_YOU = {"uni", "use", "usu", "eu",
                                                                        "one", "uti", "ure", "uro"};
    if (l.size() >= 3 && std::ranges::any_of(SOUNDS_LIKE_YOU, [&](std::string_view p) { return l.starts_with(p); }))
      return;
    // "once" is not covered by the "one" prefix above, and "ubiq" lets "a ubiquitous" pass.
    if (l.size() >= 4 && (l.starts_with("once") || l.starts_with("ubiq"))) return;
    out.push_back(grammar_issue(w1.first, w1.second, "Use \"an\" before a vowel sound", a == "A" ? "An" : "an"));
  }
}

void space_before_punctuation(std::string_view text, std::vector<Issue>& out) {
  // Each mark gets its own pass over the text, so issues come out grouped by mark and rely on the
  // later sort for text order.
  for (std::string_view pair : {" ,", " .", " ;"}) {
    for (size_t p = text.find(pair); p != std::string_view::npos; p = text.find(pair, p + 2)) {
      // The range covers the space and the mark: in "word , next" bytes 4 to 6 are replaced by
      // ",".
      const size_t q = p + 2;
      // An ellipsis or a doubled mark after a space is left alone.
      if (q == text.size() || (text[q] != '.' && text[q] != ','))
        out.push_back(grammar_issue(p, q, "Remove the space before the punctuation", std::string(1, pair[1])));
    }
  }
}

void extra_spaces(std::string_view text, std::vector<Issue>& out) {
  // Steps of two would hit a long run several times; the test on the preceding byte keeps only the
  // hit at the run's start. Four spaces at byte 1 are found at 1 and 3, and only 1 is reported.
  for (size_t p = text.find("  "); p != std::string_view::npos; p = text.find("  ", p + 2))
    if (p == 0 || text[p - 1] != ' ') out.push_back(grammar_issue(p, p + 2, "Extra space", " "));
}

/// Whether the word after text[after..] starts a sentence: a ".", "!" or
/// "?" (maybe after closing quotes or brackets), then marks of the second
/// set, then a space.
bool starts_sentence_after(std::string_view text, size_t after) {
  const std::string_view r = text.substr(after);
  if (r.empty()) return false;
  size_t at = 0;
  while (at < r.size()) {
    const unicode::Decoded d = unicode::decode_utf8(r, at);
    if (d.cp != '"' && d.cp != '\'' && d.cp != ')' && d.cp != 0x201D) break;
    at += d.len;
  }
  if (at >= r.size()) return false;
  const char next = r[at];
  if (next != '.' && next != '!' && next != '?') return false;
  // The scan restarts at the beginning because closing marks and end marks may be mixed, as in
  // "?!" or a full stop followed by a quote. The first scan only proved that an end mark comes
  // right after any closers.
  at = 0;
  while (at < r.size()) {
    const unicode::Decoded d = unicode::decode_utf8(r, at);
    if (d.cp != '!' && d.cp != '"' && d.cp != ')' && d.cp != '.' && d.cp != '?' && d.cp != 0x201D) break;
    at += d.len;
  }
  return at < r.size() && r[at] == ' ';
}

void sentence_starts(std::string_view text, const std::vector<std::pair<uint64_t, uint64_t>>& ws,
                     std::vector<Issue>& out) {
  // The first word of the text counts as a sentence start without any mark before it.
  bool start = true;
  for (auto [s, e] : ws) {
    const std::string_view w = text.substr(s, e - s);
    if (start && !w.empty()) {
      const unicode::Decoded first = unicode::decode_utf8(w, 0);
      // A word holding a digit, an apostrophe or another non-letter is not reported, even at a
      // sentence start.
      if (gr_lower(first.cp) && gr_all(w, gr_alphabetic)) {
        std::string fixed;
        unicode::append_upper(fixed, first.cp);
        // The rest is taken from the first character's byte length, so a multi-byte first letter
        // is replaced whole.
        fixed += w.substr(first.len);
        out.push_back(grammar_issue(s, e, "Capitalize the first word of a sentence", std::move(fixed)));
      }
    }
    // Recomputed after every word, reported or not, so the flag always describes the gap just
    // before the next word.
    start = starts_sentence_after(text, e);
  }
}

}  // namespace

std::vector<Issue> check_grammar(std::string_view text) {
  const auto ws = words(text);
  std::vector<Issue> out;
  // Writing the bound as i + 1 < size keeps an empty word list from wrapping around, as size - 1
  // would.
  for (size_t i = 0; i + 1 < ws.size(); ++i) {
    repeated_word(text, ws[i], ws[i + 1], out);
    article(text, ws[i], ws[i + 1], out);
  }
  space_before_punctuation(text, out);
  extra_spaces(text, out);
  sentence_starts(text, ws, out);
  // The rules append one after another, so the list must be sorted by position. Stability keeps
  // issues with the same start in the order the rules ran.
  std::stable_sort(out.begin(), out.end(), [](const Issue& a, const Issue& b) { return a.start < b.start; });
  return out;
}

}  // namespace brivel::proof
