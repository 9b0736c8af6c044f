// The text of citations and bibliography entries, the citation field, and
// the order of a bibliography.

#include "engine/cmd/citations/citations.h"

#include "base/ascii.h"
#include "doc/core/source.h"
#include "doc/document/document.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <unordered_map>

namespace brivel::engine::cmd::citations {
namespace {

// Each marker takes three bytes in UTF-8, so entry() steps over them by size() and not by 1.
constexpr std::string_view OPEN = "⟦";
constexpr std::string_view CLOSE = "⟧";
constexpr std::string_view CITATION = "CITATION";
constexpr std::string_view PAGES_SWITCH = "\\p";

// The value of a placeholder of the entry templates.
std::string value_of(std::string_view key, const doc::Source& s, const CiteStyle& style, uint64_t number) {
  if (key == "n") return std::to_string(number);
  if (key == "names") return name_list(style.names, authors(s.author));
  // A missing year still gives text, so it never makes an optional piece vanish.
  if (key == "year") return s.year.empty() ? std::string("n.d.") : s.year;
  if (key == "title") return s.title;
  if (key == "pub") {
    if (s.city.empty()) return s.publisher;
    if (s.publisher.empty()) return s.city;
    return s.city + ": " + s.publisher;
  }
  if (key == "publisher") return s.publisher;
  if (key == "city") return s.city;
  if (key == "journal") return s.journal;
  if (key == "volume") return s.volume;
  if (key == "pages") return s.pages;
  if (key == "url") return s.url;
  if (key == "type") return type_code(s);
  return {};
}

// One piece of a template filled in; nothing when an optional piece meets
// an empty value.
std::optional<std::string> fill(std::string_view piece, bool optional, const doc::Source& s, const CiteStyle& style,
                                 uint64_t number) {
  std::string out;
  while (!piece.empty()) {
    const size_t open = piece.find('{');
    if (open == std::string_view::npos) break;
    push_text(out, piece.substr(0, open));
    size_t close = piece.find('}', open + 1);
    // A brace that is never closed takes the rest of the piece as its key. close then equals the
    // size, which is why the step past it below is capped.
    if (close == std::string_view::npos) close = piece.size();
    const std::string value = value_of(piece.substr(open + 1, close - open - 1), s, style, number);
    // One empty value discards the whole piece, with the text gathered so far; in a piece that
    // isn't optional it just adds nothing.
    if (value.empty() && optional) return std::nullopt;
    push_text(out, value);
    piece.remove_prefix(std::min(close + 1, piece.size()));
  }
  push_text(out, piece);
  return out;
}

// The words of a field instruction, split at runs of white space.
std::vector<std::string_view> instr_words(std::string_view text, size_t most) {
  std::vector<std::string_view> out;
  size_t start = std::string_view::npos;
  for (size_t at = 0; at < text.size() && out.size() < most;) {
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    if (unicode::is_white_space(d.cp)) {
      if (start != std::string_view::npos) out.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
    at += d.len;
  }
  if (start != std::string_view::npos && out.size() < most) out.push_back(text.substr(start));
  return out;
}

}  // namespace

// Merges the full stop that ends a value with the one a template puts after it: “n.d.” followed by
// “. Title” gives “n.d. Title”. Entry text has to go through here, both within a piece and between
// pieces, or doubled stops appear.
void push_text(std::string& out, std::string_view text) {
  if (text.starts_with('.') && out.ends_with('.')) text.remove_prefix(1);
  out += text;
}

// A journal outranks every kind but the web ones, a missing kind counts as a book, and an unknown
// one gives “Z”. With a URL a report becomes “R/OL”; the web code returns early, as it already has
// that ending.
std::string type_code(const doc::Source& s) {
  const std::string kind = ascii::to_lower(s.kind);
  if (kind == "web" || kind == "website") return "EB/OL";
  std::string letter = "Z";
  if (!s.journal.empty() || kind == "article") {
    letter = "J";
  } else if (kind.empty() || kind == "book") {
    letter = "M";
  } else if (kind == "report") {
    letter = "R";
  }
  if (!s.url.empty()) letter += "/OL";
  return letter;
}

std::string cite(const doc::Source& s, std::string_view style_name, uint64_t number, std::string_view pages) {
  const CiteStyle& style = style_or_first(style_name);
  const std::vector<Author> list = authors(s.author);
  const size_t n = list.size();
  // The author count from which only the first is named, with “et al.”; settings below 3 all mean
  // 2.
  const size_t t = style.et_al_from >= 3 ? style.et_al_from : 2;
  std::string who;
  const std::string conj = " " + std::string(style.conj) + " ";
  if (n == 0) {
    who = s.title;
  } else if (n == 1) {
    who = list[0].last;
  } else if (n >= t) {
    // Tested before the case of two, so that a threshold of 2 shortens pairs as well. With 3, two
    // authors are both named and three become “Doe et al.”.
    who = list[0].last + " et al.";
  } else if (n == 2) {
    who = list[0].last + conj + list[1].last;
  } else {
    // Three or more authors below the threshold: a style with threshold 4 and “and” gives “Doe,
    // Roe and Poe”.
    for (size_t k = 0; k + 1 < n; ++k) {
      if (k > 0) who += ", ";
      who += list[k].last;
    }
    who += conj + list.back().last;
  }
  const CiteForm& form = style.form;
  switch (form.kind) {
    case FormKind::AuthorDate: {
      std::string out = "(" + who + std::string(form.year_sep) + s.year;
      if (!pages.empty()) out += std::string(form.page_prefix.value_or("")) + std::string(pages);
      return out + ")";
    }
    case FormKind::AuthorPage:
      return pages.empty() ? "(" + who + ")" : "(" + who + " " + std::string(pages) + ")";
    case FormKind::Numeric: {
      std::string out = std::string(form.open_bracket) + std::to_string(number);
      // Pages need both a prefix in the style and a value: number 3 and page 12 give “[3, p. 12]”
      // under GOST but “[3]” under IEEE.
      if (form.page_prefix && !pages.empty()) out += std::string(*form.page_prefix) + std::string(pages);
      return out + std::string(form.close_bracket);
    }
  }
  return who;
}

// Cuts the template from left to right into plain and optional pieces and fills each in turn. A
// GOST book numbered 2 with title Maps, publisher Press and year 2020, but no author, city or URL,
// comes out as “2. Maps. – Press, 2020.”.
std::string entry(const doc::Source& s, std::string_view style_name, uint64_t number) {
  const CiteStyle& style = style_or_first(style_name);
  std::string_view rest = s.journal.empty() ? style.book : style.article;
  std::string out;
  while (!rest.empty()) {
    std::string_view piece;
    bool optional = false;
    if (rest.starts_with(OPEN)) {
      optional = true;
      rest.remove_prefix(OPEN.size());
      const size_t close = rest.find(CLOSE);
      piece = rest.substr(0, close);
      rest.remove_prefix(close == std::string_view::npos ? rest.size() : close + CLOSE.size());
    } else {
      const size_t open = rest.find(OPEN);
      piece = rest.substr(0, open);
      // The marker stays in rest, so the next round sees it and treats what follows as optional.
      rest.remove_prefix(open == std::string_view::npos ? rest.size() : open);
    }
    if (auto filled = fill(piece, optional, s, style, number)) push_text(out, *filled);
  }
  return out;
}

// Null unless the first word is exactly CITATION, in capitals, and a tag follows.
std::optional<CitationRef> citation_ref(std::string_view instr) {
  const std::vector<std::string_view> first = instr_words(instr, 2);
  if (first.size() < 2 || first[0] != CITATION) return std::nullopt;
  CitationRef ref{std::string(first[1]), {}};
  if (const size_t at = instr.find(PAGES_SWITCH); at != std::string_view::npos) {
    std::string_view after = instr.substr(at + PAGES_SWITCH.size());
    // The pages run to the next switch or the end, so the first of several wins.
    after = after.substr(0, after.find(PAGES_SWITCH));
    ref.pages = std::string(unicode::trim(after));
  }
  return ref;
}

// Writes what citation_ref() reads back. The tag must hold no white space, since only the one word
// after CITATION is taken as the tag.
std::string citation_instr(std::string_view tag, std::string_view pages) {
  std::string out = std::string(CITATION) + " " + std::string(tag);
  if (!pages.empty()) out += " \\p " + std::string(pages);
  return out;
}

// Returns indexes into d.sources. It gathers the tags cited in the body, picks the matching
// sources and sorts them unless the order is that of citation.
std::vector<size_t> bib_order(const doc::Document& d, BibOrder order) {
  std::vector<std::string> cited;
  std::unordered_map<std::string, size_t> seen;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
    if (!para) continue;
    for (const doc::InlineObject& object : para->objects) {
      const auto* field = object.as<doc::obj::Field>();
      if (!field) continue;
      // emplace succeeds only for a tag not met before, so each keeps the place of its first
      // citation. The map gets a copy of the tag, which leaves ref's own free to be moved.
      if (auto ref = citation_ref(field->instr); ref && seen.emplace(ref->tag, cited.size()).second) {
        cited.push_back(std::move(ref->tag));
      }
    }
  }
  std::vector<size_t> list;
  if (cited.empty()) {
    for (size_t k = 0; k < d.sources.size(); ++k) list.push_back(k);
  } else if (order == BibOrder::Cited) {
    // emplace keeps the first source of a tag, and a cited tag without a source is left out below.
    // The views point into d.sources, which doesn't change here.
    std::unordered_map<std::string_view, size_t> first_with;
    for (size_t k = 0; k < d.sources.size(); ++k) first_with.emplace(d.sources[k].tag, k);
    for (const std::string& tag : cited) {
      if (auto found = first_with.find(tag); found != first_with.end()) list.push_back(found->second);
    }
  } else {
    for (size_t k = 0; k < d.sources.size(); ++k) {
      if (seen.contains(d.sources[k].tag)) list.push_back(k);
    }
  }
  if (order == BibOrder::Cited || list.size() < 2) return list;
  std::vector<std::pair<std::string, size_t>> keyed;
  keyed.reserve(list.size());
  for (size_t k : list) {
    keyed.emplace_back(order == BibOrder::Author ? author_key(d.sources[k]) : unicode::to_lower(d.sources[k].title),
                       k);
  }
  // The sort is stable, so sources with equal keys keep their stored order. Keys compare by byte,
  // which for UTF-8 is code point order: “é” comes after “z”.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t k = 0; k < keyed.size(); ++k) list[k] = keyed[k].second;
  return list;
}

}  // namespace brivel::engine::cmd::citations
