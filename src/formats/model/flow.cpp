/*
 * Implements the queries and edits on flow values that readers and writers share: looking up list
 * levels and styles, reducing run formats, joining and trimming text, and laying out table spans.
 * Tables nest through their cells, so the bookmark search and the cell text walk blocks
 * recursively, in document order. Lookups return pointers into the vectors they search, which hold
 * only while those vectors are unchanged. Column arithmetic goes through grid_span, so that cols
 * and insert_covered count a span alike.
 */
#include "formats/model/flow.h"

#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>

namespace brivel::formats::model {
namespace {

bool in_set(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// The text without the set's characters at its start.
void trim_front(std::string& text, std::u32string_view set) {
  // Counts whole code points first and erases once, so a multi-byte character is not split and the
  // text is moved a single time.
  size_t cut = 0;
  while (cut < text.size()) {
    const unicode::Decoded d = unicode::decode_utf8(text, cut);
    if (!in_set(set, d.cp)) break;
    cut += d.len;
  }
  text.erase(0, cut);
}

void trim_back(std::string& text, std::u32string_view set) {
  size_t end = text.size();
  while (end > 0) {
    const unicode::Decoded d = unicode::decode_utf8_before(text, end);
    if (!in_set(set, d.cp)) break;
    end -= d.len;
  }
  text.resize(end);
}

void append_cell_text(const Cell& cell, std::string& out);

}  // namespace

const ListLevelDef* Flow::level_of(const ListInfo& info) const {
  // Lists count from 1, with 0 for none, hence the subtraction below. A level the list does not
  // define gives null; it is not clamped to the last one.
  if (info.list == 0 || info.list > lists.size()) return nullptr;
  const ListDef& def = lists[info.list - 1];
  return info.level < def.levels.size() ? &def.levels[info.level] : nullptr;
}

std::optional<std::string> Flow::level_text(const ListInfo& info) const {
  // Bullets leave here. An unnumbered item goes on, since its level's text is a literal label.
  if (!info.ordered && !info.unnumbered()) return std::nullopt;
  const ListLevelDef* def = level_of(info);
  if (!def) return std::nullopt;
  return def->text;
}

const StyleDef* style_def(const std::vector<StyleDef>& styles, std::string_view name) {
  // With duplicate names the first definition wins.
  for (const StyleDef& style : styles) {
    if (style.name == name) return &style;
  }
  return nullptr;
}

Fmt beyond_style(const Fmt& fmt, const Fmt& style) {
  Fmt out = fmt;
  // Code in the style's own font shows as the style does.
  if (out.code && style.font && fmt.font == style.font) out.code = false;
  // Unsets a field only when the style gives the same value. A size that is NaN equals nothing, so
  // it stays.
  const auto drop = [](auto& field, const auto& given) {
    if (given && field == given) field.reset();
  };
  drop(out.font, style.font);
  drop(out.size, style.size);
  drop(out.color, style.color);
  drop(out.highlight, style.highlight);
  out.bold = out.bold && !style.bold;
  out.italic = out.italic && !style.italic;
  out.underline = out.underline && !style.underline;
  out.strike = out.strike && !style.strike;
  out.code = out.code && !style.code;
  // A position is one setting: the run's stays unless it is the style's.
  if (out.superscript == style.superscript && out.subscript == style.subscript) {
    out.superscript = false;
    out.subscript = false;
  }
  return out;
}

std::string Para::text() const {
  std::string out;
  for (const Inline& item : inlines) {
    // Pictures, their descriptions and bookmarks add nothing to the text.
    if (const auto* t = item.as<Inline::Text>()) out += t->text;
    else if (const auto* e = item.as<Inline::Equation>()) out += e->text;
  }
  return out;
}

namespace {

// `started` is shared through the recursion, so an anchor opened before a table can end inside one
// of its cells. An end met before its start is not counted, which is why the order of the walk
// matters.
void find_ranges(const std::vector<FBlock>& blocks, NameSet& started, NameSet& out) {
  for (const FBlock& block : blocks) {
    if (const FTable* table = block.table()) {
      for (const auto& row : table->rows) {
        for (const Cell& cell : row) find_ranges(cell.blocks, started, out);
      }
      continue;
    }
    for (const Inline& item : block.para()->inlines) {
      if (const auto* mark = item.as<Inline::Bookmark>()) {
        started.insert(mark->name);
      } else if (const auto* end = item.as<Inline::BookmarkEnd>()) {
        if (started.contains(end->name)) out.insert(end->name);
      }
    }
  }
}

}  // namespace

NameSet ranged_bookmarks(const std::vector<FBlock>& blocks) {
  NameSet started;
  NameSet out;
  find_ranges(blocks, started, out);
  return out;
}

bool Para::is_empty() const {
  // True for a paragraph without inlines. A space counts as content, and so does a picture or a
  // bookmark.
  return std::ranges::all_of(inlines, [](const Inline& item) {
    const auto* t = item.as<Inline::Text>();
    return t && t->text.empty();
  });
}

void Para::push_text(std::string_view text, const Fmt& fmt) {
  if (text.empty()) return;
  if (!inlines.empty()) {
    // Merging needs the whole format equal, link included; text after a bookmark or picture starts
    // a new inline.
    if (auto* last = inlines.back().as<Inline::Text>(); last && last->fmt == fmt) {
      last->text += text;
      return;
    }
  }
  inlines.push_back(Inline{Inline::Text{std::string(text), fmt}});
}

void Para::trim_with(std::u32string_view leading, std::u32string_view trailing) {
  // An inline trimmed to nothing is removed and the next one is tried, so white space split over
  // several formats goes too: " " followed by " a" leaves "a".
  while (!inlines.empty()) {
    auto* first = inlines.front().as<Inline::Text>();
    if (!first) break;
    trim_front(first->text, leading);
    if (!first->text.empty()) break;
    inlines.erase(inlines.begin());
  }
  while (!inlines.empty()) {
    auto* last = inlines.back().as<Inline::Text>();
    if (!last) break;
    trim_back(last->text, trailing);
    if (!last->text.empty()) break;
    inlines.pop_back();
  }
}

void Para::trim() {
  // Page and column breaks (U+000C, U+000E) are not in the set, so they survive the trim and also
  // stop it.
  constexpr std::u32string_view SPACES = U" \t\r\n";
  trim_with(SPACES, SPACES);
}

namespace {

// Separators go only between items. A paragraph "a" followed by a nested table of 1, 2 over 3, 4
// gives "a", a line feed and "1 2 3 4": the end of a nested row is a space as well.
void append_cell_text(const Cell& cell, std::string& out) {
  bool first = true;
  for (const FBlock& block : cell.blocks) {
    if (!first) out += '\n';
    first = false;
    if (const Para* p = block.para()) {
      out += p->text();
      continue;
    }
    bool first_cell = true;
    for (const auto& row : block.table()->rows) {
      for (const Cell& inner : row) {
        if (!first_cell) out += ' ';
        first_cell = false;
        append_cell_text(inner, out);
      }
    }
  }
}

}  // namespace

std::string Cell::text() const {
  std::string out;
  append_cell_text(*this, out);
  return out;
}

// Spans of 2 and 0 count as 3 columns. Before insert_covered, a row lying under a row span counts
// short, because its covered positions have no cells yet.
uint32_t FTable::cols() const {
  uint32_t widest = 0;
  for (const auto& row : rows) {
    uint32_t sum = 0;
    for (const Cell& cell : row) sum += grid_span(cell.colspan);
    widest = std::max(widest, sum);
  }
  return widest;
}

void FTable::insert_covered() {
  // Rows hold at most this many cells after placeholders go in, so a
  // hostile table can't grow a row without end.
  constexpr size_t MAX_ROW_CELLS = 64;
  // Rows go from top to bottom, so a row already holds the placeholders from above when its own
  // columns are counted. Call this once per table: spanning cells keep their rowspan, and a second
  // call would insert their placeholders again.
  for (size_t r = 0; r < rows.size(); ++r) {
    uint64_t col = 0;
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const Cell& cell = rows[r][c];
      const uint32_t span = grid_span(cell.colspan);
      const uint32_t down = cell.rowspan == 0 ? 1 : std::min(cell.rowspan, MAX_FLOW_ROWSPAN);
      // Placeholders don't spread further; the cell they stand for has already reached all its
      // rows.
      const bool spans = !cell.covered && down >= 2;
      if (spans) {
        for (uint32_t k = 1; k < down; ++k) {
          if (r + k >= rows.size()) break;
          // Always a row below r, so inserting into it leaves `cell`, a reference into row r,
          // valid.
          std::vector<Cell>& target = rows[r + k];
          if (target.size() >= MAX_ROW_CELLS) continue;
          // Finds the first index whose preceding spans reach `col`. With A and B both spanning
          // two rows above a lone C, A's placeholder goes in at 0 and B's, at column 1, after it:
          // two placeholders, then C. In a row too short to reach the column it goes at the end.
          size_t at = 0;
          uint64_t sum = 0;
          while (at < target.size() && sum < col) sum += grid_span(target[at++].colspan);
          Cell placeholder;
          placeholder.colspan = span;
          placeholder.covered = true;
          target.insert(target.begin() + static_cast<std::ptrdiff_t>(at), std::move(placeholder));
        }
      }
      col += span;
    }
  }
}

ParaLook level_look(const ListLevelDef* def, uint8_t level) {
  // The two indents fall back separately, and a value that is not finite counts as missing.
  // Without a definition, level 2 gives 36 * 3 = 108 points left and -18 for the first line;
  // levels above 8 indent like 8.
  ParaLook look;
  look.indent_left = def && def->indent && std::isfinite(*def->indent) ? *def->indent
                                                                      : 36.0f * static_cast<float>(std::min<uint8_t>(level, 8) + 1);
  look.indent_first = def && def->hanging && std::isfinite(*def->hanging) ? -*def->hanging : -18.0f;
  return look;
}

}  // namespace brivel::formats::model
