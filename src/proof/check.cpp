/*
 * Finds spelling and grammar issues in a UTF-8 text whose byte ranges are marked with languages,
 * and separately tidies language tags. The text is cut into words, and each word is judged by the
 * language at its first byte. The grammar checkers then run over the whole text, and an issue is
 * kept only where its start lies in the checker's own language. Merged holds the cleaned-up ranges
 * that both steps consult; bytes outside them count as English.
 */
#include "proof/proof.h"

#include "proof/english.h"
#include "proof/pl.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::proof {

namespace {

// A UTF-8 continuation byte has the form 10xxxxxx, so a cut just before one would split a
// character. Offsets past the end pass too, so the caller must check the length itself.
bool boundary(std::string_view text, uint64_t at) {
  return at == 0 || at >= text.size() || (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80;
}

bool word_char(char32_t c) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'' || c == '-';
  return c == 0x2019 || unicode::is_alphabetic(c) || unicode::is_numeric(c);
}

bool trims_off(char32_t c) { return c == '\'' || c == 0x2019 || c == '-'; }

/// Whether the white-space-delimited token around text[start, end) looks
/// like a web or e-mail address.
bool in_address(std::string_view text, uint64_t start, uint64_t end) {
  // Grow to the white space on both sides, because a word is only a piece of an address: for "b"
  // in "see a@b now" the token is "a@b".
  size_t from = start;
  while (from > 0) {
    const unicode::Decoded d = unicode::decode_utf8_before(text, from);
    if (unicode::is_white_space(d.cp)) break;
    from -= d.len;
  }
  size_t to = end;
  while (to < text.size()) {
    const unicode::Decoded d = unicode::decode_utf8(text, to);
    if (unicode::is_white_space(d.cp)) break;
    to += d.len;
  }
  const std::string_view token = text.substr(from, to - from);
  return token.find("://") != std::string_view::npos || token.find('@') != std::string_view::npos ||
         token.starts_with("www.");
}

// The given ranges without empty ones, sorted by start, with neighbours of one language joined
// where they touch: Polish [0,4) and [4,9) become [0,9).
struct Merged {
  std::vector<LangRange> ranges;

  explicit Merged(std::span<const LangRange> given) {
    std::vector<LangRange> kept;
    for (const LangRange& r : given)
      if (r.start < r.end) kept.push_back(r);
    std::stable_sort(kept.begin(), kept.end(), [](const LangRange& a, const LangRange& b) { return a.start < b.start; });
    for (const LangRange& r : kept) {
      if (!ranges.empty() && ranges.back().lang == r.lang && ranges.back().end == r.start)
        ranges.back().end = r.end;
      else
        ranges.push_back(r);
    }
  }

  /// The language at byte p: that of the first range ending after p when
  /// it has begun by p, else English.
  ProofLang at(uint64_t p) const {
    // The bisection needs range ends that rise along the list, as they do when sorted ranges do
    // not overlap. With [0,4) and [6,9), byte 5 finds the second range, which has not begun, so
    // English applies.
    const auto it = std::partition_point(ranges.begin(), ranges.end(), [&](const LangRange& r) { return r.end <= p; });
    if (it != ranges.end() && it->start <= p) return it->lang;
    return ProofLang::English;
  }

  /// Whether the ranges leave part of a text of `size` bytes uncovered.
  bool leaves_gap(uint64_t size) const {
    // Counts the stretch covered without a break from byte 0. With [0,4) and [6,9) in 9 bytes it
    // stops at 4, and 4 < 9 reports a gap.
    uint64_t covered = 0;
    for (const LangRange& r : ranges) {
      if (r.start > covered) break;
      covered = std::max(covered, r.end);
    }
    return covered < size;
  }
};

}  // namespace

std::vector<std::pair<uint64_t, uint64_t>> words(std::string_view text) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  // Takes apostrophes and hyphens off both ends of a run but leaves inner ones: "'well-known'"
  // yields "well-known", and "--" yields no word.
  auto close = [&](size_t start, size_t end) {
    while (start < end) {
      const unicode::Decoded d = unicode::decode_utf8(text, start);
      if (!trims_off(d.cp)) break;
      start += d.len;
    }
    while (end > start) {
      const unicode::Decoded d = unicode::decode_utf8_before(text, end);
      if (!trims_off(d.cp)) break;
      end -= d.len;
    }
    if (start < end) out.emplace_back(start, end);
  };
  size_t run = std::string_view::npos;
  for (size_t at = 0; at < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    if (word_char(d.cp)) {
      if (run == std::string_view::npos) run = at;
    } else if (run != std::string_view::npos) {
      close(run, at);
      run = std::string_view::npos;
    }
    at += d.len;
  }
  if (run != std::string_view::npos) close(run, text.size());
  return out;
}

std::optional<Issue> spelling_issue(std::string_view text, uint64_t start, uint64_t end, ProofLang lang,
                                    const ProofOptions& options) {
  // The length test is needed beside boundary(), which accepts offsets past the end; it keeps the
  // scans and substr below within the text.
  if (start > end || end > text.size() || !boundary(text, start) || !boundary(text, end)) return std::nullopt;
  if (options.ignore_internet && in_address(text, start, end)) return std::nullopt;
  const std::string_view word = text.substr(start, end - start);
  switch (lang.value()) {
    case ProofLang::English:
      if (is_correct_with(word, options)) return std::nullopt;
      return Issue{"Possible spelling mistake", {}, start, end, IssueKind::Spelling, ProofLang::English};
    case ProofLang::Polish:
      if (accepted_by_options(word, options.ignore_uppercase, options.ignore_numbers)) return std::nullopt;
      if (pl::is_correct_with(pl::shared_dictionary(), word)) return std::nullopt;
      return Issue{"Możliwy błąd pisowni", {}, start, end, IssueKind::Spelling, ProofLang::Polish};
    case ProofLang::Other: return std::nullopt;
  }
  return std::nullopt;
}

std::vector<Issue> check_text_with(std::string_view text, std::span<const LangRange> ranges,
                                   const ProofOptions& options, bool grammar) {
  const Merged merged(ranges);
  std::vector<Issue> out;
  for (auto [start, end] : words(text))
    if (auto issue = spelling_issue(text, start, end, merged.at(start), options)) out.push_back(std::move(*issue));
  if (grammar) {
    std::vector<ProofLang> langs;
    for (const LangRange& r : merged.ranges) langs.push_back(r.lang);
    // Merged::at answers English for unmarked bytes, so the English checker must run for them even
    // when no range names English.
    if (merged.ranges.empty() || merged.leaves_gap(text.size())) langs.push_back(ProofLang::English);
    // Sorting puts equal languages side by side for unique to drop. Otherwise a language with two
    // ranges would be checked twice and its issues reported twice.
    std::sort(langs.begin(), langs.end(), [](ProofLang a, ProofLang b) { return a.value() < b.value(); });
    langs.erase(std::unique(langs.begin(), langs.end()), langs.end());
    for (ProofLang lang : langs) {
      std::vector<Issue> found;
      if (lang == ProofLang::English) found = check_grammar(text);
      if (lang == ProofLang::Polish) found = pl::grammar::check(text);
      for (Issue& issue : found)
        if (merged.at(issue.start) == lang) out.push_back(std::move(issue));
    }
  }
  // Stable, so of two issues with the same span the spelling issue, added first, stays ahead of
  // the grammar issue.
  std::stable_sort(out.begin(), out.end(), [](const Issue& a, const Issue& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  return out;
}

namespace lang {

// Checks only the shape of a tag, not whether the language exists, and rewrites separators and
// letter case: "ZH_hant_tw" becomes "zh-Hant-TW".
std::optional<std::string> normalize_tag(std::string_view tag) {
  const std::string_view t = unicode::trim(tag);
  if (t.empty() || t.size() > 35) return std::nullopt;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (char c : t)
    if (!letter(c) && !digit(c) && c != '-' && c != '_') return std::nullopt;
  std::vector<std::string> parts;
  // The bound includes t.size() so that a trailing separator gives an empty last part: "en-"
  // splits into "en" and "", which the next check refuses.
  for (size_t at = 0; at <= t.size();) {
    const size_t sep = std::min(t.find_first_of("-_", at), t.size());
    parts.emplace_back(t.substr(at, sep - at));
    at = sep + 1;
  }
  for (const std::string& part : parts)
    if (part.empty() || part.size() > 8) return std::nullopt;
  const std::string& first = parts.front();
  const bool all_letters = std::all_of(first.begin(), first.end(), letter);
  const bool single = first.size() == 1 && (first[0] == 'i' || first[0] == 'I' || first[0] == 'x' || first[0] == 'X');
  if (!single && !(all_letters && first.size() >= 2)) return std::nullopt;
  std::string out;
  bool private_use = false;  // from the first single-character subtag on
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    // Must come before the case rules, since subtags from here on stay lower-case: "en-x-US"
    // becomes "en-x-us".
    if (part.size() == 1) private_use = true;
    const bool letters = std::all_of(part.begin(), part.end(), letter);
    for (char& c : part) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (i > 0 && !private_use && letters && part.size() == 4) {
      part[0] = static_cast<char>(part[0] - 32);
    } else if (i > 0 && !private_use && letters && part.size() == 2) {
      for (char& c : part) c = static_cast<char>(c - 32);
    }
    if (i > 0) out += '-';
    out += part;
  }
  return out;
}

}  // namespace lang

}  // namespace brivel::proof
