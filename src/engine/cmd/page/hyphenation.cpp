// Automatic hyphenation's settings, and the search behind manual
// hyphenation: the next word that wrapped to a line start and whose first
// part, with a hyphen, would still fit at the end of the line before.

#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "engine/cmd/page/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"
#include "layout/page/placed.h"
#include "layout/para/queries.h"
#include "proof/hyphen.h"
#include "proof/proof_lang.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>

namespace brivel::engine::cmd::page {
namespace {

// Builds the reply for both exits of hyphenation. JSON has no NaN or infinity, so a zone that
// isn't finite is written as null.
json::Value hyphenation_result(const doc::Settings& s) {
  return json::Value::object({
      {"value", json::Value(s.auto_hyphenation)},
      {"zone", std::isfinite(s.hyphenation_zone) ? json::Value(s.hyphenation_zone) : json::Value()},
      {"caps", json::Value(s.hyphenate_caps)},
      {"limit", json::Value(static_cast<uint64_t>(s.consecutive_hyphen_limit))},
  });
}

// Digits, spaces and hyphens end a word; both apostrophes, straight and U+2019, stay inside it. A
// soft hyphen (U+00AD) isn't alphabetic, so it ends the run too, which lets candidate look for it
// right after the word.
bool word_char(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'';
  if (c == 0x2019) return true;
  return c >= 0xAA && unicode::is_alphabetic(c);
}

// `points` and `suggest` count characters from the start of `word`, not bytes, while `pos` carries
// a byte offset into the paragraph's text.
struct Found {
  std::string word;
  doc::Pos pos;
  std::vector<uint64_t> points;
  uint64_t suggest = 0;
};

// The candidate at the start of line j (j ≥ 1) of a laid-out paragraph,
// when it passes every test.
std::optional<Found> candidate(const Session& session, const doc::Paragraph& para, const layout::page::Lines& piece,
                               uint64_t j, const doc::Pos& from, const std::optional<Found>& kept) {
  const layout::para::ParaLayout& lay = *piece.layout;
  const layout::para::Line& prev = lay.lines[j - 1];
  const layout::para::Line& line = lay.lines[j];
  // In a left-aligned line the free width lies at the right end, where `room` measures it below. A
  // line that ended for another reason than wrapping pushed no word down.
  if (prev.brk != layout::para::LineEnd::Wrapped || prev.align != doc::Align::Left) return std::nullopt;
  const doc::Pos pos{doc::StoryRef::body(), piece.path, line.start};
  if (pos < from) return std::nullopt;
  // Pieces may be visited in another order than the text's, so a later position never replaces an
  // earlier one. Testing this first also spares the word scan and the hyphenation.
  if (kept && !(pos < kept->pos)) return std::nullopt;

  const std::string_view text = para.text;
  // A line start past the text leaves `chars` at 0, so the length test returns before substr,
  // which would throw on such an offset.
  size_t at = std::min<size_t>(line.start, text.size());
  size_t chars = 0;
  bool upper_only = true;
  while (at < text.size()) {
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    if (!word_char(d.cp)) break;
    if (!unicode::is_uppercase(d.cp)) upper_only = false;
    at += d.len;
    ++chars;
  }
  // A soft hyphen directly after the letters means the word already carries a manual break point,
  // so it is passed over.
  if (at < text.size() && unicode::decode_utf8(text, at).cp == 0xAD) return std::nullopt;
  if (chars < 5) return std::nullopt;
  if (!session.doc.settings.hyphenate_caps && upper_only) return std::nullopt;

  const std::string word(text.substr(line.start, at - line.start));
  // The break points of the word's own language, English without a tag.
  const std::optional<std::string_view> style =
      para.props->style ? std::optional<std::string_view>(*para.props->style) : std::nullopt;
  // The format at the word's first character decides the language for the whole word, even if a
  // later part is tagged differently.
  const doc::ResolvedChar format = session.doc.styles->resolve_char_in(style, nullptr, para.props_at(line.start));
  const proof::ProofLang lang =
      format.lang ? proof::ProofLang::from_tag(*format.lang) : proof::ProofLang::from_tag("en");
  const std::vector<uint64_t> points = proof::hyphen::hyphen_points_in(
      word, proof::HyphenLimits{5, 2, 2, true, session.doc.settings.hyphenate_caps}, lang);
  if (points.empty()) return std::nullopt;

  // The width still blank between the end of the previous line's text and its right edge.
  const float room = prev.right - layout::para::end_x(prev);
  const std::optional<float> x0 = layout::para::x_of(lay, j, line.start);
  const size_t first_len = unicode::decode_utf8(text, line.start).len;
  const std::optional<float> x1 = layout::para::x_of(lay, j, line.start + first_len);
  // The hyphen's width is an estimate, 0.6 of the first character's: a character 10 wide gives 6.
  // The fixed 6 stands in when either edge can't be measured.
  const float hyphen = x0 && x1 ? 0.6f * (*x1 - *x0) : 6.0f;
  std::optional<uint64_t> suggest;
  // Each point is walked from characters to a byte offset, since x_of takes bytes, and the largest
  // one that fits wins. With room 40, hyphen 6 and points 2 and 5 lying 15 and 36 into the word,
  // 21 fits and 42 doesn't, so 2 is suggested. Widths are differences from `x0`, so this line's
  // own indent drops out.
  for (uint64_t p : points) {
    size_t off = line.start;
    for (uint64_t k = 0; k < p && off < text.size(); ++k) off += unicode::decode_utf8(text, off).len;
    const std::optional<float> xp = layout::para::x_of(lay, j, off);
    if (x0 && xp && (*xp - *x0) + hyphen <= room) suggest = std::max(suggest.value_or(0), p);
  }
  if (!suggest) return std::nullopt;
  return Found{word, pos, points, *suggest};
}

}  // namespace

CmdResult<json::Value> hyphenation(Session& session, const json::Value& params) {
  doc::Settings& s = session.doc.settings;
  const json::Object* object = params.as_object();
  // A call without parameters is a plain toggle and leaves the other settings alone.
  if (!object || object->empty()) {
    s.auto_hyphenation = !s.auto_hyphenation;
    return hyphenation_result(s);
  }
  const auto present = [&](std::string_view key) {
    const json::Value* v = p::get(params, key);
    return v && !v->is_null();
  };
  const std::optional<bool> value = p::boolean(params, "value");
  // Giving another setting must not flip hyphenation as a side effect: {"limit": 2} keeps it as it
  // is, while {"limit": null} counts as absent and toggles.
  if (present("zone") || present("caps") || present("limit")) {
    if (value) s.auto_hyphenation = *value;
  } else {
    s.auto_hyphenation = value ? *value : !s.auto_hyphenation;
  }
  if (const std::optional<float> zone = p::f32(params, "zone")) s.hyphenation_zone = std::clamp(*zone, 0.0f, 1584.0f);
  if (const std::optional<bool> caps = p::boolean(params, "caps")) s.hyphenate_caps = *caps;
  if (const json::Value* limit = p::get(params, "limit"); limit && limit->is_number()) {
    const double n = *limit->as_f64();
    // A negative limit is ignored. The cap comes before the cast, which would be undefined for a
    // double too large for 32 bits: 2.9 gives 2 and 40000 gives 32767.
    if (n >= 0) s.consecutive_hyphen_limit = static_cast<uint32_t>(std::min(std::trunc(n), 32767.0));
  }
  return hyphenation_result(s);
}

// Searches without changing the document. A word starting exactly at `from` still qualifies, so a
// caller stepping through the words has to pass a position beyond the last one reported.
CmdResult<json::Value> manual_hyphenation(Session& session, const json::Value& params) {
  doc::Pos from = session.sel.ordered().first;
  if (const json::Value* f = p::get(params, "from"); f && !f->is_null()) {
    const std::optional<doc::Pos> pos = parse_pos(*f);
    if (!pos) return std::unexpected(pos_error("from", *f));
    from = *pos;
  }
  // `laid` keeps the layout alive while the raw pointers taken from it are in use below.
  const std::shared_ptr<const PageLayout> laid = session.layout();
  const layout::page::DocLayout* layout = laid ? laid->doc_layout() : nullptr;
  std::optional<Found> kept;
  if (layout) {
    for (const layout::page::Page& page : layout->pages) {
      for (const layout::page::Placed& placed : page.items) {
        const auto* piece = std::get_if<layout::page::Lines>(&placed.item);
        if (!piece || !piece->layout || piece->story != doc::StoryRef::body()) continue;
        const doc::Paragraph* para = session.doc.para(piece->story, piece->path);
        if (!para) continue;
        const uint64_t end = std::min<uint64_t>(piece->end_line, piece->layout->lines.size());
        // Starts at 1 at the least because candidate reads line j - 1. A piece continued from an
        // earlier page starts at its own first line and still compares with the line before it, as
        // the layout holds the paragraph's lines across pieces.
        for (uint64_t j = std::max<uint64_t>(piece->first_line, 1); j < end; ++j) {
          if (auto found = candidate(session, *para, *piece, j, from, kept)) kept = std::move(found);
        }
      }
    }
  }
  // The same answer serves when there is no layout to search and when no word qualifies.
  if (!kept) return json::Value::object({{"done", json::Value(true)}});
  json::Value points = json::Value::array();
  for (uint64_t p : kept->points) points.push(json::Value(p));
  return json::Value::object({
      {"word", json::Value(kept->word)},
      {"pos", pos_json(kept->pos)},
      {"points", std::move(points)},
      {"suggest", json::Value(kept->suggest)},
  });
}

}  // namespace brivel::engine::cmd::page
