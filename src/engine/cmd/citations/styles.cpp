// The built-in citation styles, finding one by name, and author names.

#include "engine/cmd/citations/citations.h"

#include "base/ascii.h"
#include "doc/core/source.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

namespace brivel::engine::cmd::citations {
namespace {

// cite() writes the round brackets of this form itself, so the bracket fields stay empty.
constexpr CiteForm author_date(std::string_view year_sep, std::string_view page_prefix) {
  return {FormKind::AuthorDate, year_sep, page_prefix, "", ""};
}
// A page_prefix of nullopt makes cite() leave the pages out altogether, while an empty one would
// join them straight to the number.
constexpr CiteForm numeric(std::optional<std::string_view> page_prefix, std::string_view open,
                           std::string_view close) {
  return {FormKind::Numeric, "", page_prefix, open, close};
}
constexpr CiteForm AUTHOR_PAGE{FormKind::AuthorPage, "", std::nullopt, "", ""};

// In a template {key} stands for a value from value_of(), and a ⟦…⟧ piece vanishes whole when a
// value inside it is empty. So each such piece must carry its own spaces and punctuation: without
// a city, “–⟦ {city} :⟧⟦ {publisher},⟧ {year}” gives “– Press, 2020”.
constexpr std::string_view GOST_BOOK =
    "{n}. ⟦{names} ⟧{title}. –⟦ {city} :⟧⟦ {publisher},⟧ {year}.⟦ – URL: {url}.⟧";
constexpr std::string_view GOST_ARTICLE =
    "{n}. ⟦{names} ⟧{title} // {journal}. – {year}.⟦ – Vol. {volume}.⟧⟦ – P. {pages}.⟧⟦ – URL: {url}.⟧";

// The first row is the one style_or_first() falls back on. The three numbers in the name rules are
// the most names shown (0 for no limit) and the name() codes of the first author and of the
// others. The number before the BibOrder is the author count from which cite() shortens to “et
// al.”.
const std::array<CiteStyle, 12> STYLES = {{
    {"APA",
     {"apa", ""},
     author_date(", ", ", p. "),
     {", ", ", & ", ", & ", "", 0, 2, 2},
     "&",
     "⟦{names} ⟧({year}). {title}.⟦ {publisher}.⟧⟦ {url}⟧",
     "⟦{names} ⟧({year}). {title}. {journal}⟦, {volume}⟧⟦, {pages}⟧.⟦ {url}⟧",
     "References",
     3,
     BibOrder::Author},
    {"Chicago",
     {"chicago", ""},
     author_date(" ", ", "),
     {", ", ", and ", ", and ", "", 0, 0, 1},
     "and",
     "⟦{names}. ⟧{year}. {title}.⟦ {pub}.⟧⟦ {url}⟧",
     "⟦{names}. ⟧{year}. {title}. {journal}⟦, {volume}⟧⟦, {pages}⟧.⟦ {url}⟧",
     "References",
     3,
     BibOrder::Author},
    {"GB/T 7714",
     {"gb", ""},
     numeric(", ", "[", "]"),
     {", ", ", ", ", ", ", et al.", 3, 6, 6},
     "and",
     "[{n}] ⟦{names}. ⟧{title}[{type}].⟦ {pub},⟧ {year}.⟦ {url}.⟧",
     "[{n}] ⟦{names}. ⟧{title}[{type}]. {journal}, {year}⟦, {volume}⟧⟦: {pages}⟧.⟦ {url}.⟧",
     "References",
     3,
     BibOrder::Cited},
    {"GOST (name sort)",
     {"gost", "gostname"},
     numeric(", p. ", "[", "]"),
     {", ", ", ", ", ", "", 0, 4, 4},
     "and",
     GOST_BOOK,
     GOST_ARTICLE,
     "References",
     3,
     BibOrder::Author},
    {"GOST (title sort)",
     {"gosttitle", ""},
     numeric(", p. ", "[", "]"),
     {", ", ", ", ", ", "", 0, 4, 4},
     "and",
     GOST_BOOK,
     GOST_ARTICLE,
     "References",
     3,
     BibOrder::Title},
    {"Harvard (Anglia)",
     {"harvard", ""},
     author_date(", ", ", p. "),
     {", ", " and ", " and ", "", 0, 2, 2},
     "and",
     "⟦{names}, ⟧{year}. {title}.⟦ {pub}.⟧⟦ Available at: <{url}>.⟧",
     "⟦{names}, ⟧{year}. {title}. {journal}⟦, {volume}⟧⟦, pp. {pages}⟧.⟦ Available at: <{url}>.⟧",
     "References",
     4,
     BibOrder::Author},
    {"IEEE",
     {"ieee", ""},
     numeric(std::nullopt, "[", "]"),
     {", ", ", ", ", ", "", 0, 3, 3},
     "and",
     "[{n}] ⟦{names}, ⟧“{title},”⟦ {pub},⟧ {year}.⟦ {url}⟧",
     "[{n}] ⟦{names}, ⟧“{title},” {journal}⟦, {volume}⟧⟦, {pages}⟧, {year}.⟦ {url}⟧",
     "References",
     3,
     BibOrder::Cited},
    {"ISO 690 (author-date)",
     {"iso690", ""},
     author_date(" ", ", p. "),
     {", ", " and ", " and ", "", 0, 5, 5},
     "and",
     "⟦{names}, ⟧{year}. {title}.⟦ {pub}.⟧⟦ Available from: {url}⟧",
     "⟦{names}, ⟧{year}. {title}. {journal}⟦, {volume}⟧⟦, {pages}⟧.⟦ Available from: {url}⟧",
     "References",
     4,
     BibOrder::Author},
    {"ISO 690 (numerical)",
     {"iso690num", "iso690nmerical"},
     numeric(", p. ", "(", ")"),
     {", ", " and ", " and ", "", 0, 5, 5},
     "and",
     "{n}. ⟦{names}. ⟧{title}.⟦ {pub},⟧ {year}.⟦ Available from: {url}⟧",
     "{n}. ⟦{names}. ⟧{title}. {journal}. {year}⟦, {volume}⟧⟦, {pages}⟧.⟦ Available from: {url}⟧",
     "References",
     4,
     BibOrder::Cited},
    {"MLA",
     {"mla", ""},
     AUTHOR_PAGE,
     {", ", ", ", ", ", ", et al.", 1, 0, 0},
     "and",
     "⟦{names}. ⟧“{title}.”⟦ {publisher},⟧ {year}.⟦ {url}⟧",
     "⟦{names}. ⟧“{title}.” {journal}⟦, {volume}⟧⟦, {pages}⟧, {year}.⟦ {url}⟧",
     "Works Cited",
     3,
     BibOrder::Author},
    {"SIST02",
     {"sist", ""},
     numeric(", p. ", "(", ")"),
     {"; ", "; ", "; ", "", 0, 0, 0},
     "and",
     "{n}) ⟦{names}. ⟧{title}.⟦ {city},⟧⟦ {publisher},⟧ {year}.⟦ {url}⟧",
     "{n}) ⟦{names}. ⟧{title}. {journal}. {year}⟦, vol. {volume}⟧⟦, p. {pages}⟧.⟦ {url}⟧",
     "References",
     3,
     BibOrder::Cited},
    {"Turabian",
     {"turabian", ""},
     author_date(" ", ", "),
     {", ", ", and ", ", and ", "", 0, 0, 1},
     "and",
     "⟦{names}. ⟧{title}.⟦ {pub},⟧ {year}.⟦ {url}.⟧",
     "⟦{names}. ⟧“{title}.” {journal}⟦ {volume}⟧ ({year})⟦: {pages}⟧.⟦ {url}.⟧",
     "Bibliography",
     4,
     BibOrder::Author},
}};

// Splits at runs of white space, ignoring it at both ends.
std::vector<std::string_view> words(std::string_view text) {
  // The views point into text, so they last only as long as the caller's text does.
  std::vector<std::string_view> out;
  size_t start = std::string_view::npos;
  for (size_t at = 0; at < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    if (unicode::is_white_space(d.cp)) {
      if (start != std::string_view::npos) out.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
    at += d.len;
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

std::string upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    unicode::append_upper(out, d.cp);
    at += d.len;
  }
  return out;
}

// The two parts with the separator between them only when both are there.
std::string joined(std::string_view a, std::string_view sep, std::string_view b) {
  // A name with one part missing thus shows no stray comma or space: an author without a first
  // name prints as “Plato”, not “Plato, ”.
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  out += sep;
  out += b;
  return out;
}

}  // namespace

std::span<const CiteStyle> styles() { return STYLES; }

// Tries the full name first, ignoring ASCII case, then reduces the text to a key and takes the
// style with the longest alias that begins it. Null means that neither pass found a style.
const CiteStyle* find_style(std::string_view given) {
  const std::string_view trimmed = unicode::trim(given);
  for (const CiteStyle& style : STYLES) {
    if (ascii::iequals(style.name, trimmed)) return &style;
  }
  std::string key;
  // Only ASCII letters, put in lower case, and digits survive, so spaces, slashes and dots make no
  // difference: “GostTitle.XSL” becomes “gosttitlexsl” and loses its ending below.
  for (char c : given) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
    if (c >= 'A' && c <= 'Z') key += ascii::to_lower(c);
  }
  // Style files are named after their style ("GostTitle.XSL").
  if (key.size() > 2 && key.ends_with("xsl")) key.resize(key.size() - 3);
  // The longest alias has to win because some begin others: “gosttitle” starts with both “gost”
  // and “gosttitle”, and the shorter would pick the sort by name.
  const CiteStyle* best = nullptr;
  size_t best_len = 0;
  for (const CiteStyle& style : STYLES) {
    for (std::string_view alias : style.aliases) {
      // Every key starts with an empty alias, so one that got through would turn an unknown name
      // into a match.
      if (alias.empty() || !key.starts_with(alias)) continue;
      if (!best || alias.size() >= best_len) {
        best = &style;
        best_len = alias.size();
      }
    }
  }
  return best;
}

// Lets cite() and entry() produce text even for an unknown style, by using the APA row.
const CiteStyle& style_or_first(std::string_view name) {
  const CiteStyle* style = find_style(name);
  return style ? *style : STYLES[0];
}

// Reads “Doe, Jane; Ann Lee Roe; Plato” as Doe with first name Jane, Roe with first name Ann Lee,
// and Plato with none. The order is kept, and empty text gives an empty list.
std::vector<Author> authors(std::string_view text) {
  std::vector<Author> out;
  size_t start = 0;
  // start goes one past the size after the final piece, which ends the loop. It equals the size
  // only for empty text or after a trailing semicolon, and then the empty piece is skipped.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = unicode::trim(text.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    // Only the first comma divides, so “Doe, Jane, Jr.” keeps “Jane, Jr.” as the first name.
    if (const size_t comma = piece.find(','); comma != std::string_view::npos) {
      out.push_back({std::string(unicode::trim(piece.substr(0, comma))),
                     std::string(unicode::trim(piece.substr(comma + 1)))});
    } else if (const size_t space = piece.rfind(' '); space != std::string_view::npos) {
      out.push_back({std::string(unicode::trim(piece.substr(space + 1))),
                     std::string(unicode::trim(piece.substr(0, space)))});
    } else {
      out.push_back({std::string(piece), std::string()});
    }
  }
  return out;
}

// “Jane Ann” gives “J. A.” with dots and “J A” without. Each dot but the last is written with the
// space before the next word, and an empty name gets no dot.
std::string initials(std::string_view given, bool dots) {
  std::string out;
  for (std::string_view word : words(given)) {
    if (!out.empty()) out += dots ? ". " : " ";
    // Takes the whole first code point, since a single byte would cut a letter outside ASCII
    // apart.
    out += word.substr(0, unicode::decode_utf8(word, 0).len);
  }
  if (dots && !out.empty()) out += '.';
  return out;
}

// For Doe and Jane Ann the codes give: 1 “Jane Ann Doe”, 2 “Doe, J. A.”, 3 “J. A. Doe”, 4 “Doe J.
// A.”, 5 “DOE, Jane Ann”, 6 “DOE J A”. Any other code, 0 among them, gives “Doe, Jane Ann”.
std::string name(uint8_t code, std::string_view last, std::string_view first) {
  switch (code) {
    case 1: return joined(first, " ", last);
    case 2: return joined(last, ", ", initials(first, true));
    case 3: return joined(initials(first, true), " ", last);
    case 4: return joined(last, " ", initials(first, true));
    case 5: return joined(upper(last), ", ", first);
    case 6: return joined(upper(last), " ", initials(first, false));
    default: return joined(last, ", ", first);
  }
}

std::string name_list(const NameRules& rules, const std::vector<Author>& list) {
  const size_t n = list.size();
  // A limit of 0 shows every author. With a limit of 3 and four authors, shown is 3 and et_al is
  // added at the end.
  const size_t shown = rules.max != 0 && rules.max < n ? rules.max : n;
  std::vector<std::string> names;
  for (size_t k = 0; k < shown; ++k) {
    // The first author can have a format of its own: codes 0 and 1 with “, and ” give “Doe, Jane,
    // and John Roe”.
    names.push_back(name(k == 0 ? rules.first_format : rules.other_format, list[k].last, list[k].first));
  }
  std::string out;
  if (shown == 1) {
    out = names[0];
  } else if (shown == 2) {
    out = names[0] + std::string(rules.pair) + names[1];
  } else if (shown > 2) {
    for (size_t k = 0; k + 1 < shown; ++k) {
      if (k > 0) out += rules.sep;
      out += names[k];
    }
    out += rules.final;
    out += names.back();
  }
  if (shown < n) out += rules.et_al;
  return out;
}

// The key is the first author's last name alone, or the title when there is no author, in lower
// case so that capitals don't affect the order. Sources with the same first last name therefore
// tie.
std::string author_key(const doc::Source& source) {
  const std::vector<Author> list = authors(source.author);
  return unicode::to_lower(list.empty() ? std::string_view(source.title) : std::string_view(list[0].last));
}

}  // namespace brivel::engine::cmd::citations
