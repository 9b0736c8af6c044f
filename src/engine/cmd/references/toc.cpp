// The table of contents field and its commands: finding the table,
// building its instruction, reading level ranges, leaders and heading
// levels, turning a read complex TOC field into the simple form, and the
// insert, update, remove and Add Text commands.

#include "engine/cmd/references/references.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/field_code.h"
#include "engine/cmd/para/para.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/references/support.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace brivel::engine::cmd::references {
namespace {

// This limit counts the members looked at, including those that are then skipped.
constexpr size_t STYLE_LEVELS_MAX = 64;
constexpr size_t STYLE_NAME_MAX = 64;

// "TOCHeading" is left out because insert_toc gives that style to the paragraph holding the field,
// so it can't be taken for an entry of the table above it.
bool is_toc_entry_style(const doc::Paragraph& para) {
  if (!para.props->style) return false;
  const std::string& id = *para.props->style;
  return id.size() >= 3 && id.starts_with("TOC") && id != "TOCHeading";
}

// Forces a number into 1 to 9: 0 becomes 1 and 12 becomes 9.
uint8_t limit_level(uint64_t value) { return value == 0 ? 1 : static_cast<uint8_t>(std::min<uint64_t>(value, 9)); }

// The "1-" range argument of the instruction's level switches.
std::string levels_arg(uint8_t levels) { return fmt::format(" \"1-{}\"", levels); }

// A boolean parameter; anything but a boolean is its default.
bool flag(const json::Value& params, std::string_view key, bool fallback) {
  return p::boolean(params, key).value_or(fallback);
}

// Builds the list that style_pairs later reads back: {"Title": 1, "Sub": 12} gives "Title,1,Sub,9"
// in the object's order. Anything but an object gives an empty string, and toc_instr then leaves
// the switch out.
std::string style_levels_arg(const json::Value& members) {
  const json::Object* object = members.as_object();
  if (!object) return {};
  std::string out;
  size_t seen = 0;
  for (const auto& [key, value] : *object) {
    if (seen++ == STYLE_LEVELS_MAX) break;
    std::string name;
    size_t chars = 0;
    for (size_t at = 0; at < key.size() && chars < STYLE_NAME_MAX;) {
      const unicode::Decoded d = unicode::decode_utf8(key, at);
      // A quotation mark would close the switch's argument and a comma would split the name into
      // two pieces. Dropped characters don't count toward the length limit.
      if (d.cp != '"' && d.cp != ',' && d.cp != '\\') {
        name.append(key, at, d.len);
        ++chars;
      }
      at += d.len;
    }
    const std::string_view trimmed = trim_field_space(name);
    const auto level = value.as_u64();
    if (trimmed.empty() || !level) continue;
    if (!out.empty()) out += ',';
    out += fmt::format("{},{}", trimmed, limit_level(*level));
  }
  return out;
}

// The properties of the run holding `off` (the first run ending beyond
// it), else of the paragraph mark.
doc::CharProps props_of_run_at(const doc::Paragraph& para, uint64_t off) {
  uint64_t end = 0;
  for (const doc::Run& run : para.runs) {
    end += run.len;
    // The strict comparison gives a boundary to the run that starts there: with runs of 4 and 3
    // bytes, offset 4 is in the second, and 7 or more falls to the paragraph mark.
    if (end > off) return *run.props;
  }
  return *para.mark;
}

// Turns a document error into a command error, so document calls can stand inside TRY.
[[nodiscard]] CmdResult<void> from_doc(std::expected<void, doc::DocError> done) {
  if (!done) return std::unexpected(CmdError::from(done.error()));
  return {};
}

template <typename T>
[[nodiscard]] CmdResult<T> from_doc(std::expected<T, doc::DocError> done) {
  if (!done) return std::unexpected(CmdError::from(done.error()));
  return *std::move(done);
}

// Removes the body blocks end, end - 1, …, start.
[[nodiscard]] CmdResult<void> remove_blocks(doc::Document& d, size_t start, size_t end) {
  // The test comes before the decrement, so k runs from end down to start and the unsigned loop
  // still stops when start is 0. Going downward keeps the indices still to be removed valid.
  for (size_t k = end + 1; k-- > start;) {
    TRY(from_doc(d.remove_block(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(k)))));
  }
  return {};
}

}  // namespace

std::optional<std::string> toc_field(const std::vector<doc::InlineObject>& objects) {
  for (const doc::InlineObject& object : objects) {
    const auto* field = object.as<doc::obj::Field>();
    if (!field) continue;
    const FieldCode code = FieldCode::parse(field->instr);
    if (code.name == "TOC" && !code.has('c')) return field->instr;
  }
  return std::nullopt;
}

// Both indices are the same when the table has no entries yet. The range ends at the first block
// that isn't a paragraph with an entry style, so entries are recognised only directly below the
// field.
std::optional<std::pair<size_t, size_t>> toc_range(const doc::BlockList& body) {
  for (size_t k = 0; k < body.size(); ++k) {
    const doc::Paragraph* para = body[k]->para();
    if (!para || para->objects.empty() || !toc_field(para->objects)) continue;
    size_t end = k;
    while (end + 1 < body.size()) {
      const doc::Paragraph* next = body[end + 1]->para();
      if (!next || !is_toc_entry_style(*next)) break;
      ++end;
    }
    return std::pair{k, end};
  }
  return std::nullopt;
}

std::string toc_instr(const json::Value& params) {
  const uint8_t levels = limit_level(p::u64(params, "levels").value_or(3));
  std::string instr = "TOC";
  if (flag(params, "headingStyles", true)) instr += " \\o" + levels_arg(levels);
  if (flag(params, "hyperlinks", true)) instr += " \\h";
  instr += " \\z";
  if (flag(params, "outlineLevels", true)) instr += " \\u";
  if (flag(params, "tcFields", false)) instr += " \\f \\l" + levels_arg(levels);
  // Leaving out page numbers takes precedence over the alignment. The single-space separator
  // contains no tab, so entry_paragraph then sets no tab stop.
  if (!flag(params, "pageNumbers", true)) {
    instr += " \\n" + levels_arg(levels);
  } else if (!flag(params, "rightAlign", true)) {
    instr += " \\p \" \"";
  }
  if (const json::Value* style_levels = p::get(params, "styleLevels")) {
    const std::string pairs = style_levels_arg(*style_levels);
    if (!pairs.empty()) instr += " \\t \"" + pairs + "\"";
  }
  return instr;
}

std::optional<LevelRange> level_range(std::string_view text) {
  // Without a dash both ends are the whole text, so "4" gives 4-4. A second dash cuts off the
  // rest: "1-3-7" reads as 1-3. Ends are limited and put in order, so "5-2" gives 2-5 and "0-12"
  // gives 1-9, while "-3" fails on its empty first half.
  const size_t dash = text.find('-');
  std::string_view first = text;
  std::string_view second = text;
  if (dash != std::string_view::npos) {
    first = text.substr(0, dash);
    second = text.substr(dash + 1);
    second = second.substr(0, second.find('-'));
  }
  const auto a = read_u8(trim_field_space(first));
  const auto b = read_u8(trim_field_space(second));
  if (!a || !b) return std::nullopt;
  const uint8_t lo = limit_level(*a);
  const uint8_t hi = limit_level(*b);
  return LevelRange{std::min(lo, hi), std::max(lo, hi)};
}

// regenerate_toc casts these codes straight to doc::TabLeader, so they must stay in step with that
// type's values.
uint8_t leader(std::string_view name) {
  if (name == "none") return 0;
  if (name == "hyphen") return 2;
  if (name == "underscore") return 3;
  if (name == "middleDot") return 4;
  return 1;
}

std::optional<uint8_t> heading_style_level(const doc::Paragraph& para) {
  if (!para.props->style) return std::nullopt;
  const std::string_view id = *para.props->style;
  if (id.size() < 7 || !id.starts_with("Heading")) return std::nullopt;
  // "Heading2" and "Heading 2" both give 2, while "Heading" alone and "Heading10" give nothing.
  const auto level = read_u8(trim_field_space(id.substr(7)));
  if (!level || *level < 1 || *level > 9) return std::nullopt;
  return level;
}

CmdResult<void> range_toc_to_field(Session& session) {
  doc::Document& d = session.doc;
  if (toc_range(d.body)) return {};
  const doc::FieldRange* found = nullptr;
  // The ranges are held in a local vector that has to outlive the pointer into it: the instruction
  // is still read after the old field is deleted from the document.
  const std::vector<doc::FieldRange> ranges = d.field_ranges(doc::StoryRef::body());
  for (const doc::FieldRange& range : ranges) {
    if (range.depth != 0 || range.locked || range.start.path.size() > 3 || range.end.path.size() > 3) continue;
    const FieldCode code = FieldCode::parse(range.instr);
    if (code.name != "TOC" || code.has('c')) continue;
    found = &range;
    break;
  }
  if (!found) return {};
  if (found->end.off > UINT64_MAX - ANCHOR_BYTES) return {};
  doc::CharProps props;
  // Read before the deletion, so the new field takes on the character formatting found at the old
  // field's start.
  if (const doc::Paragraph* para = d.para(found->start.story, found->start.path)) {
    props = props_of_run_at(*para, found->start.off);
  }
  // The range ends at the closing mark, so its three bytes are added to delete the mark as well.
  doc::Pos past_end = found->end;
  past_end.off += ANCHOR_BYTES;
  const doc::Pos at = TRY(from_doc(d.delete_range(found->start, past_end)));
  const doc::Pos after = TRY(from_doc(d.insert_object(
      at, doc::obj::Field{std::string(trim_field_space(found->instr)), "", false, false}, props)));
  // Entries are written as paragraphs after the one holding the field. Text left behind the field
  // is therefore split off, or it would end up above them.
  if (const doc::Paragraph* para = d.para(after.story, after.path); para && after.off < para->text.size()) {
    TRY(from_doc(d.split_paragraph(after)));
  }
  session.clamp_selection();
  return {};
}

// An existing table is only updated when no parameters are given, keeping its leader; with
// parameters it is replaced at the same place. Without a table, a new one goes in at the
// selection.
CmdResult<json::Value> insert_toc(Session& session, const json::Value& params) {
  TRY(range_toc_to_field(session));
  doc::Document& d = session.doc;
  const json::Object* object = params.as_object();
  const bool given = object && !object->empty();
  bool replacing = false;
  doc::Pos at;
  if (const auto range = toc_range(d.body)) {
    replacing = given;
    if (!replacing) {
      TRY(regenerate_toc(session, KEEP_LEADER));
      return sel_result(session);
    }
    TRY(remove_blocks(d, range->first, range->second));
    // An empty paragraph stands in for the removed table, giving the code below a position to work
    // from. It is taken out again before the new heading goes in.
    TRY(from_doc(d.insert_block(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(range->first)),
                                doc::Block(doc::Paragraph()))));
    at = doc::Pos::body(static_cast<uint32_t>(range->first), 0);
    session.sel = Selection::caret(at);
  } else {
    at = TRY(delete_for_insert(session));
  }
  const std::string title(p::str(params, "title").value_or("Contents"));
  if (!at.story.is_body() || at.path.size() > 3) {
    return std::unexpected(CmdError::failed("a table of contents goes in the main text"));
  }
  use_builtin_style(d, "TOCHeading");
  doc::Paragraph heading = doc::Paragraph::with_text(title, doc::CharProps{}).styled("TOCHeading");
  // The field sits at the end of the title's own paragraph, so toc_range starts at the title, and
  // replacing or removing the table takes the title along.
  TRY(from_doc(heading.insert_object(heading.text.size(), doc::obj::Field{toc_instr(params), "", false, false},
                                     doc::CharPropsRef())));
  uint32_t index = 0;
  const doc::Paragraph* here = d.para(at.story, at.path);
  if (!here || !here->text.empty()) {
    // Splitting puts the table between the two halves. With the caret in block 4, the second half
    // becomes block 5, the heading is inserted there, and that half moves on to 6.
    const doc::Pos second = TRY(from_doc(d.split_paragraph(at)));
    index = second.path.last();
  } else {
    index = at.path.last();
    // When nothing is being replaced, the user's empty paragraph stays and ends up below the
    // table.
    if (replacing) TRY(from_doc(d.remove_block(doc::StoryRef::body(), doc::Path::top(index))));
  }
  TRY(from_doc(d.insert_block(doc::StoryRef::body(), doc::Path::top(index), doc::Block(std::move(heading)))));
  const uint8_t code = leader(p::str(params, "tabLeader").value_or("dot"));
  TRY(regenerate_toc(session, code));
  session.clamp_selection();
  return sel_result(session);
}

CmdResult<json::Value> update_toc(Session& session, const json::Value&) {
  TRY(regenerate_toc(session, KEEP_LEADER));
  return sel_result(session);
}

CmdResult<json::Value> remove_toc(Session& session, const json::Value&) {
  if (const auto range = toc_range(session.doc.body)) {
    // Takes the title with the field and the entries. Bookmarks placed in the headings are left
    // there.
    TRY(remove_blocks(session.doc, range->first, range->second));
    session.clamp_selection();
  }
  return sel_result(session);
}

CmdResult<json::Value> add_text(Session& session, const json::Value& params) {
  // A fraction is cut toward zero; a negative or unreadable level means
  // "not shown".
  const uint64_t level = std::min<uint64_t>(p::u64(params, "level").value_or(0), 9);
  // Level 3 is stored as 2. Level 0 is stored as 9, which para_level reads as explicit body text,
  // so it can hide a paragraph whose style is a heading.
  const uint8_t outline = level == 0 ? 9 : static_cast<uint8_t>(level - 1);
  return para::fmt(session, [outline](doc::ParaProps& props) { props.outline_level = outline; });
}

}  // namespace brivel::engine::cmd::references
