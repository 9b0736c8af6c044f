#pragma once
// brivel::proof: spelling and grammar checking of a paragraph's text.
//
// How this works. Line layout hands `check_text_with` the proofing text of
// one paragraph (object anchors and excluded text masked as 0x01 bytes, so
// offsets stay those of the paragraph) and the language of each stretch of
// it. Every word (`words`) is spell-checked in the language at its start:
// English against the compiled-in word list with a few inflection and
// prefix rules (english.h), Polish once a Polish dictionary is read (until
// then every Polish word passes), any other language not at all. With the
// grammar flag, each language's grammar check runs over the whole text and
// keeps what starts in that language. Findings are byte ranges, sorted.
// Nothing here fails: input that cannot be judged has no findings.

#include "proof/proof_lang.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::proof {

enum class IssueKind : uint8_t { Spelling = 0, Grammar = 1 };

/// One finding in a checked text.
struct Issue {
  std::string message;
  /// Replacements; spelling findings have none (ask `suggest_in`).
  std::vector<std::string> suggestions;
  /// Byte offsets, start < end, on character boundaries.
  uint64_t start = 0;
  uint64_t end = 0;
  IssueKind kind = IssueKind::Spelling;
  ProofLang lang = ProofLang::English;
  friend bool operator==(const Issue&, const Issue&) = default;
};

/// The user's spelling options.
struct ProofOptions {
  /// A word without a lower-case letter passes.
  bool ignore_uppercase = false;
  /// A word with an ASCII digit passes.
  bool ignore_numbers = false;
  /// A word of an internet or e-mail address passes.
  bool ignore_internet = false;
};

/// A stretch of the text in one language; empty and reversed ones count
/// for nothing, and text outside every range is English.
struct LangRange {
  uint64_t start = 0;
  uint64_t end = 0;
  ProofLang lang = ProofLang::English;
};

/// The findings of a text, sorted by (start, end): spelling of every word
/// and, with `grammar`, the grammar checks of its languages.
std::vector<Issue> check_text_with(std::string_view text, std::span<const LangRange> ranges,
                                   const ProofOptions& options, bool grammar);

/// The spelling finding for the word text[start, end) in `lang`, if any.
std::optional<Issue> spelling_issue(std::string_view text, uint64_t start, uint64_t end, ProofLang lang,
                                    const ProofOptions& options);

/// The byte ranges of the words of a text, in order: runs of letters,
/// digits, apostrophes (' and U+2019) and hyphens, trimmed of apostrophes
/// and hyphens at both ends.
std::vector<std::pair<uint64_t, uint64_t>> words(std::string_view text);

/// The English grammar findings of a text, sorted by start (stable).
std::vector<Issue> check_grammar(std::string_view text);

/// At most `limit` replacements for a misspelt word, best first; none for
/// a language without suggestions.
std::vector<std::string> suggest_in(std::string_view word, size_t limit, ProofLang lang);

namespace lang {
/// The canonical letter case of a language tag ("en_us" gives "en-US"),
/// or none when it is not a well-formed tag.
std::optional<std::string> normalize_tag(std::string_view tag);
}  // namespace lang

}  // namespace brivel::proof
