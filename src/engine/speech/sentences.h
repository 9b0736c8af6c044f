#pragma once
// The sentences read aloud: a stretch of one story turned into utterances,
// each mapped back to the document positions it came from.
//
// Paragraph by paragraph, in reading order (table cells included), the
// spoken text is built with one source entry per character: objects are
// read by their text (a field's result, an equation's linear form, a ruby's
// base, an opaque object's kept text), tabs and breaks as spaces, and, on
// request, citations and bibliographies are left out (the whole of a
// complex field, across paragraphs, and citation field objects). The text
// is cut at sentence ends (. ! ? … 。！？ followed by closing punctuation
// and then white space or the end), except after abbreviations and
// single-letter initials, and at white space once a sentence has run to
// 600 characters. Each sentence is tidied (white space collapsed, empty
// brackets and spaces before punctuation left by a dropped citation
// removed); one without a letter or digit is not read. A list holds at
// most MAX_UTTERANCES.

#include "engine/speech/read_aloud.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace brivel::doc {
class Document;
}

namespace brivel::engine::speech {

inline constexpr size_t MAX_UTTERANCES = 20000;
/// A sentence is cut at white space once it has this many characters.
inline constexpr size_t SENTENCE_CUT = 600;

/// The utterances of the story of `from`, from `from` up to (not
/// including) `to` when given, in reading order. Never fails: nothing
/// readable gives an empty list.
std::vector<Utterance> sentences(const doc::Document& document, const doc::Pos& from, const std::optional<doc::Pos>& to,
                                 bool skip_citations);

/// A field instruction of a citation or a bibliography: CITATION,
/// BIBLIOGRAPHY, or ADDIN followed by a Zotero, CSL, Mendeley or EndNote
/// code (ASCII letters in any case).
bool is_citation_code(std::string_view instruction);

/// The full stop after `word` (the letters, digits and full stops before
/// it) ends no sentence: a single-letter initial or a known abbreviation.
bool is_abbreviation(std::u32string_view word);

/// Appends [start, end) of `chars` to `ranges` without white space at
/// either end, unless nothing remains.
void push_trimmed(std::u32string_view chars, size_t start, size_t end, std::vector<std::pair<size_t, size_t>>& ranges);

}  // namespace brivel::engine::speech
