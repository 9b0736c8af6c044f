// Tab, Shift+Tab and the toggle between a character and its code.
#include "engine/cmd/text/text.h"
#include "engine/cmd/text/common.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "engine/cmd/para/para.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace brivel::engine::cmd::text {
namespace {

using doc::Pos;

// List levels run from 0 to 8, so nine in all; change_level clamps to this.
constexpr uint8_t MAX_LEVEL = 8;
// Six digits are enough for the highest code point, 10FFFF, and keep the value in hex_char far
// from overflowing 32 bits.
constexpr size_t MAX_HEX_DIGITS = 6;

CmdError failed(std::string_view message) { return CmdError::failed(std::string(message)); }

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool is_code_prefix(std::string_view two) { return two == "U+" || two == "u+"; }

// At least four upper-case digits, more where needed: U+41 gives 0041, U+1F600 gives 1F600.
// hex_char reads either back to the same character.
std::string code_of(char32_t c) { return fmt::format("{:04X}", static_cast<uint32_t>(c)); }
std::string utf8_of(char32_t c) {
  std::string out;
  unicode::append_utf8(out, c);
  return out;
}

// The path of a cell's first block: for the table at path 4, row 1 and cell 2 give 4, 1, 2, 0.
doc::Path cell_block(const doc::Path& table, size_t row, size_t cell) {
  doc::Path out = table;
  out.push(static_cast<uint32_t>(row));
  out.push(static_cast<uint32_t>(cell));
  out.push(0);
  return out;
}

// Whether the reader sees a list item at the caret: the paragraphs that
// deleted breaks join read as the first of them, which accepting leaves.
bool in_seen_list_item(const Session& s, const Pos& at) {
  if (!s.doc.para(at.story, at.path)) return false;
  const doc::ParaPropsRef shown = seen_props(s.doc, at.story, at.path);
  // A numbering reference with number 0 counts as no list, the same test seen_line makes for
  // AutoFormat.
  return shown->numbering && shown->numbering->num != 0;
}

// Whether the caret stands where the paragraph the reader sees starts:
// nothing but deleted text before it there.
bool at_seen_start(const Session& s, const Pos& at) {
  return past_unseen(s.doc, at, Toward::Before) == Pos{at.story, seen_first(s.doc, at.story, at.path), 0};
}

// Moves the list item the reader sees at the caret by `delta` levels (0 to
// 8): each of its paragraphs in a list takes the level the first shows,
// moved.
[[nodiscard]] CmdResult<void> change_level(Session& s, const Pos& at, int delta) {
  const doc::ParaPropsRef shown = seen_props(s.doc, at.story, at.path);
  if (!shown->numbering) return {};
  // Worked out in int, so that level 0 moved by -1 becomes -1 and is clamped to 0 rather than
  // wrapping round in the unsigned type. An item at level 8 stays there when moved deeper.
  const int level = std::clamp(static_cast<int>(shown->numbering->level) + delta, 0, static_cast<int>(MAX_LEVEL));
  for (const doc::Path& path : seen_range_paths(s.doc, at, at)) {
    const doc::Paragraph* now = s.doc.para(at.story, path);
    // Joined paragraphs without numbering are left alone: only existing items change level, none
    // is made into one.
    if (!now || !now->props->numbering) continue;
    auto para = s.doc.para_mut(at.story, path);
    if (!para) return std::unexpected(doc_error(para.error()));
    (*para)->props.make_mut().numbering->level = static_cast<uint8_t>(level);
    (*para)->rev = doc::para::next_rev();
  }
  return {};
}

[[nodiscard]] CmdResult<json::Value> type_tab(Session& s) {
  if (auto done = type_text(s, "\t"); !done) return std::unexpected(std::move(done).error());
  return sel_result(s);
}

}  // namespace

// Reads one to six hex digits of either case, without a U+ prefix, as a character. Nothing comes
// back for an empty or longer text, another character in it, or a value toggle_unicode must not
// insert.
std::optional<char32_t> hex_char(std::string_view text) {
  if (text.empty() || text.size() > MAX_HEX_DIGITS) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (!is_hex_digit(c)) return std::nullopt;
    // Setting bit 0x20 folds upper case to lower, so E and e both give 14; 00E9 adds up to 233.
    const uint32_t digit = c <= '9' ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>((c | 0x20) - 'a' + 10);
    value = value * 16 + digit;
  }
  // Values past the Unicode range and surrogates have no valid UTF-8 form.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  if (is_control(value) || value == 0xFFFC) return std::nullopt;
  return static_cast<char32_t>(value);
}

// A table cell is looked at first, so Tab moves between cells even when the caret is in a list
// item there.
CmdResult<json::Value> tab(Session& s, const json::Value&) {
  const Pos focus = s.sel.focus;
  if (auto cell = focus.path.cell()) {
    const doc::Table* table = s.doc.table(focus.story, cell->table);
    if (!table || cell->row >= table->rows.size()) return type_tab(s);
    size_t row = cell->row;
    size_t target = cell->cell + 1;
    // Past the last cell of a row the move goes on to the first cell of the next: from row 0, cell
    // 2 of three, target 3 becomes row 1, cell 0.
    if (target >= table->rows[row].cells.size()) {
      row += 1;
      target = 0;
    }
    // Tab in the last cell of the last row adds a row to land in.
    if (row == table->rows.size()) {
      auto grown = s.doc.table_mut(focus.story, cell->table);
      if (!grown) return std::unexpected(doc_error(grown.error()));
      (*grown)->insert_row(row, cell->row);
      // The row count and cells read below must be those of the changed table, not of the pointer
      // taken before the change.
      table = *grown;
      if (row >= table->rows.size()) return std::unexpected(failed("the table can't take another row"));
    }
    // The target cell's whole content is selected, from its first block to the end of its last
    // paragraph, nested tables included. If no paragraph is found the selection stays collapsed at
    // the start.
    const Pos anchor{focus.story, cell_block(cell->table, row, target), 0};
    Pos end = anchor;
    if (target < table->rows[row].cells.size()) {
      doc::Path prefix = cell->table;
      prefix.push(static_cast<uint32_t>(row));
      prefix.push(static_cast<uint32_t>(target));
      if (auto last = last_para_in_blocks(table->rows[row].cells[target].blocks, prefix)) {
        const doc::Paragraph* para = s.doc.para(focus.story, *last);
        end = Pos{focus.story, *last, para ? para->text.size() : 0};
      }
    }
    s.sel = Selection{anchor, end};
    return sel_result(s);
  }
  if (s.sel.is_collapsed()) {
    // Tab changes the level only at the start of the item the reader sees; further along it types
    // a tab character.
    if (at_seen_start(s, focus) && in_seen_list_item(s, focus)) {
      if (auto moved = change_level(s, focus, 1); !moved) return std::unexpected(std::move(moved).error());
      return sel_result(s);
    }
    return type_tab(s);
  }
  const auto [start, end] = s.sel.ordered();
  // A selection over several paragraphs is indented as a whole, while one inside a single
  // paragraph goes to type_text like other typing.
  if (start.story != end.story || start.path != end.path) return para::indent(s, json::Value());
  return type_tab(s);
}

// Unlike tab, this leaves a caret at the start of the cell instead of selecting its content, and
// lowers a list item's level wherever in the item the caret stands.
CmdResult<json::Value> back_tab(Session& s, const json::Value&) {
  const Pos focus = s.sel.focus;
  if (auto cell = focus.path.cell()) {
    size_t row = cell->row;
    size_t target = 0;
    if (cell->cell > 0) {
      target = cell->cell - 1;
    } else if (row == 0) {
      // There is no cell before the first one, so the selection stays and the command is marked as
      // changing nothing.
      s.unchanged = true;
      return sel_result(s);
    } else {
      row -= 1;
      const doc::Table* table = s.doc.table(focus.story, cell->table);
      if (table && row < table->rows.size() && !table->rows[row].cells.empty()) {
        // The count comes from the previous row itself, since rows may differ in their number of
        // cells.
        target = table->rows[row].cells.size() - 1;
      }
    }
    s.sel = Selection::caret(Pos{focus.story, cell_block(cell->table, row, target), 0});
    return sel_result(s);
  }
  if (in_seen_list_item(s, focus)) {
    if (auto moved = change_level(s, focus, -1); !moved) return std::unexpected(std::move(moved).error());
    return sel_result(s);
  }
  return para::outdent(s, json::Value());
}

CmdResult<json::Value> toggle_unicode(Session& s, const json::Value&) {
  const auto [start, end] = s.sel.ordered();
  if (start.story != end.story || start.path != end.path) {
    return std::unexpected(failed("select a character code in one paragraph"));
  }
  const doc::Paragraph* para = s.doc.para(start.story, start.path);
  if (!para) return std::unexpected(failed("no paragraph at the caret"));
  const std::string& text = para->text;
  // The length is tested first, so is_boundary is asked only about offsets inside the text.
  const auto off_boundary = [&](uint64_t off) { return off > text.size() || !para->is_boundary(off); };
  constexpr std::string_view NOT_ON_BOUNDARY = "the caret isn't on a character boundary";

  std::string replacement;
  uint64_t from = start.off;
  const uint64_t to = end.off;
  if (start.off != end.off) {
    if (end.off < start.off || off_boundary(start.off) || off_boundary(end.off)) {
      return std::unexpected(failed(NOT_ON_BOUNDARY));
    }
    const std::string_view selected = std::string_view(text).substr(start.off, end.off - start.off);
    std::string_view code = selected;
    if (selected.size() >= 2 && is_code_prefix(selected.substr(0, 2))) code = selected.substr(2);
    // A code wins over a character: selected 41 becomes A. A lone digit such as 5 is a control
    // code, which hex_char refuses, so it falls through and becomes 0035.
    if (auto c = hex_char(code)) {
      replacement = utf8_of(*c);
    } else {
      const unicode::Decoded one = unicode::decode_utf8(selected, 0);
      // The decoded length must cover the whole selection, which rules out two or more characters.
      if (one.len != selected.size() || is_control(one.cp) || one.cp == 0xFFFC) {
        return std::unexpected(failed("select a character code (like 00E9) or one character"));
      }
      replacement = code_of(one.cp);
    }
  } else {
    const uint64_t o = start.off;
    if (off_boundary(o)) return std::unexpected(failed(NOT_ON_BOUNDARY));
    // Counts the hex digits just before the caret, six at most. They are ASCII, so each step back
    // of one byte stays on a character boundary.
    size_t digits = 0;
    while (digits < MAX_HEX_DIGITS && digits < o && is_hex_digit(text[o - digits - 1])) digits += 1;
    // The longest run that names a character wins. After 110000, six digits are out of range, so
    // 10000 is converted and the first 1 stays.
    for (size_t len = digits; len > 0 && replacement.empty(); --len) {
      const uint64_t candidate = o - len;
      if (auto c = hex_char(std::string_view(text).substr(candidate, len))) {
        replacement = utf8_of(*c);
        from = candidate;
        // A U+ before the digits is replaced with them: in U+00E9 with the caret at 6, the digits
        // start at 2 and the range at 0.
        if (candidate >= 2 && is_code_prefix(std::string_view(text).substr(candidate - 2, 2))) from = candidate - 2;
      }
    }
    // With no usable code the character before the caret turns into its code, so a typed a,
    // refused as control code A, becomes 0061.
    if (replacement.empty()) {
      if (o == 0) return std::unexpected(failed("no character or code before the caret"));
      const unicode::Decoded before = unicode::decode_utf8_before(text, o);
      if (is_control(before.cp) || before.cp == 0xFFFC) {
        return std::unexpected(failed("no character or code before the caret"));
      }
      replacement = code_of(before.cp);
      from = o - before.len;
    }
  }
  // Selecting the old text makes type_text replace it, so the toggle takes the same path as
  // typing.
  s.sel = Selection{Pos{start.story, start.path, from}, Pos{start.story, start.path, to}};
  s.typing.reset();
  if (auto done = type_text(s, replacement); !done) return std::unexpected(std::move(done).error());
  return sel_result(s);
}

}  // namespace brivel::engine::cmd::text
