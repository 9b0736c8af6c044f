/*
 * Reads and writes the nine level definitions behind a numbered list and keeps paragraphs and
 * styles in step with them. A read picks the list by id or from the caret, and `levels_of` fills
 * its gaps with defaults. A write lays the given level objects over base levels with `level_from`,
 * stores them in an abstract definition that nums point at, links styles to the num, and last
 * numbers the selection. Paragraphs refer to a list only by num, so a changed definition leaves
 * them untouched; `touch_where` therefore gives those that depend on it a new stamp.
 */
#include "engine/cmd/lists/lists.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/para/para.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/value.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace brivel::engine::cmd::lists {
namespace {

// The array types below spell this as a literal 9, and `read_restart` caps at 8, so these change
// together.
constexpr size_t LEVEL_COUNT = 9;
// Counted in characters, not bytes; used for the label text, the font name and the list name.
constexpr size_t TEXT_LIMIT = 64;
constexpr size_t STYLE_LIMIT = 253;
// A larger start is lowered rather than refused: 40000 is stored as 32767.
constexpr uint64_t START_LIMIT = 32767;
// In points and applied to both signs, so a label or text position may lie left of zero.
constexpr double POSITION_LIMIT = 1584;

// The first `limit` characters (Unicode scalar values) of the text.
std::string first_chars(std::string_view text, size_t limit) {
  size_t at = 0;
  // `at` moves by whole encoded characters, so the cut never falls inside one: `é1` with limit 1
  // keeps the two bytes of `é`.
  for (size_t chars = 0; at < text.size() && chars < limit; ++chars) at += unicode::decode_utf8(text, at).len;
  return std::string(text.substr(0, at));
}

// True for an empty text too, which lets callers treat an empty and a blank name alike as none.
bool only_white_space(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    if (!unicode::is_white_space(d.cp)) return false;
    at += d.len;
  }
  return true;
}

// A list id: a non-negative number, truncated and capped at 32 bits.
std::optional<uint32_t> list_id(const json::Value& params) {
  // No id is not an error here: `get` then turns to the caret's list and `define` makes a new one.
  const std::optional<uint64_t> id = p::u64(params, "num");
  if (!id) return std::nullopt;
  return static_cast<uint32_t>(std::min<uint64_t>(*id, std::numeric_limits<uint32_t>::max()));
}

// JSON has no infinity or NaN, so such a position is reported as null.
json::Value position_json(float value) { return std::isfinite(value) ? format::f32_value(value) : json::Value(); }

// Clamps as a double before narrowing, so a huge number cannot overflow the float.
float clamp_position(double value) { return static_cast<float>(std::clamp(value, -POSITION_LIMIT, POSITION_LIMIT)); }

// One above the highest id, stopping at the largest 32-bit id.
template <class Records>
uint32_t next_id(const Records& records, uint32_t first) {
  // Ids 3 and 7 give 8: gaps are not filled. The caller's `first` is used only when there are no
  // records.
  if (records.empty()) return first;
  uint32_t highest = 0;
  for (const auto& record : records) highest = std::max(highest, record.id);
  return highest == std::numeric_limits<uint32_t>::max() ? highest : highest + 1;
}

using ParaTest = std::function<bool(const doc::Paragraph&)>;

// The paths of the paragraphs of `blocks` (table cells included, as deep
// as the paragraph walk goes) that pass the test, in reading order. Only
// the matches are collected: a long story costs one pass and no paths.
void collect(const doc::BlockList& blocks, doc::Path& prefix, uint32_t depth, const ParaTest& test,
             std::vector<doc::Path>& out) {
  // Depth grows by one for each nested table, which bounds the recursion.
  if (depth > doc::MAX_WALK_DEPTH) return;
  uint32_t index = 0;
  for (const Arc<doc::Block>& block : blocks) {
    // The index advances for blocks of every kind, because a path counts positions in the block
    // list and not paragraphs.
    prefix.push(index++);
    if (const doc::Paragraph* para = block->para()) {
      if (test(*para)) out.push_back(prefix);
    } else if (const doc::Table* table = block->table()) {
      for (uint32_t r = 0; r < table->rows.size(); ++r) {
        for (uint32_t c = 0; c < table->rows[r].cells.size(); ++c) {
          // A table adds row and cell to the path, so the first paragraph in row 1, cell 0 of
          // block 2 is at 2, 1, 0, 0. Both steps are popped again, leaving the shared prefix as it
          // was.
          prefix.push(r);
          prefix.push(c);
          collect(table->rows[r].cells[c].blocks, prefix, depth + 1, test, out);
          prefix.pop();
          prefix.pop();
        }
      }
    }
    prefix.pop();
  }
}

// A new edit stamp for every paragraph of every story that passes the test.
// Only the stamps change: the paragraphs count as changed for whatever
// keeps work per paragraph.
[[nodiscard]] CmdResult<void> touch_where(Session& session, const ParaTest& test) {
  for (const doc::StoryRef story : session.doc.story_refs()) {
    const doc::BlockList* blocks = std::as_const(session.doc).story(story);
    if (!blocks) continue;
    // Paths are gathered first and paragraphs changed afterwards, so the walk does not run over
    // blocks while `para_mut` works on them.
    std::vector<doc::Path> matches;
    doc::Path prefix;
    collect(*blocks, prefix, 0, test, matches);
    for (const doc::Path& path : matches) {
      auto target = session.doc.para_mut(story, path);
      if (!target) return std::unexpected(CmdError::from(target.error()));
      (*target)->rev = doc::para::next_rev();
    }
  }
  return {};
}

// The ids move into the closure, so the returned test owns them and stays valid after this call.
ParaTest touch_lists(std::vector<uint32_t> nums) {
  return [nums = std::move(nums)](const doc::Paragraph& para) {
    const auto& numbering = para.props->numbering;
    return numbering && std::ranges::find(nums, numbering->num) != nums.end();
  };
}

ParaTest touch_styles(std::vector<std::string> ids) {
  return [ids = std::move(ids)](const doc::Paragraph& para) {
    const auto& style = para.props->style;
    return style && std::ranges::find(ids, *style) != ids.end();
  };
}

std::string_view align_name(doc::Align align) {
  switch (align) {
    case doc::Align::Center: return "center";
    case doc::Align::Right: return "right";
    default: return "left";
  }
}

// "restartAfter": null restarts after the level above (the default); 0
// never restarts; r restarts after level r (capped at 8), where naming the
// level directly above is the default again. Fractions and negative numbers
// are no level number.
void read_restart(doc::Level& level, uint8_t index, const json::Value& value) {
  if (value.is_null()) {
    level.restart = true;
    level.restart_after.reset();
    return;
  }
  if (value.kind() != json::Value::Kind::Unsigned) return;
  const uint64_t r = value.u64_value();
  if (r == 0) {
    level.restart = false;
    level.restart_after.reset();
    return;
  }
  // Numbers from JSON count levels from 1, while `index` counts from 0, so the level directly
  // above has r equal to `index`. For index 3, r = 3 is stored as the default, r = 1 as 1, and r =
  // 20 as 8.
  const auto after = static_cast<uint8_t>(std::min<uint64_t>(r, 8));
  level.restart = true;
  if (after == index) level.restart_after.reset();
  else level.restart_after = after;
}

}  // namespace

doc::Level default_level(size_t index) {
  if (index >= LEVEL_COUNT) return doc::Level();
  return doc::levels_for(doc::ListKind(doc::ListKind::Number))[index];
}

// An id without a list raises no error here, which is why `get` and `define` look the num up
// themselves.
std::array<doc::Level, 9> levels_of(const doc::Document& doc, uint32_t num) {
  std::array<doc::Level, 9> out;
  const std::vector<doc::Level> defaults = doc::levels_for(doc::ListKind(doc::ListKind::Number));
  for (size_t k = 0; k < LEVEL_COUNT; ++k) {
    const doc::Level* level = doc.numbering.level(num, static_cast<uint8_t>(k));
    out[k] = level ? *level : defaults[k];
  }
  return out;
}

std::optional<uint32_t> caret_list(const Session& session) {
  const doc::Pos& focus = session.sel.focus;
  if (!session.doc.para(focus.story, focus.path)) return std::nullopt;
  const doc::ParaPropsRef props = seen_props(session.doc, focus.story, focus.path);
  std::optional<doc::NumRef> numbering = props->numbering;
  // The style is asked only when the paragraph has no numbering of its own. An own num 0 counts as
  // numbering, so it takes a paragraph out of the list its style would give.
  if (!numbering) numbering = session.doc.styles->resolve_para_in(props, nullptr).numbering;
  if (!numbering || numbering->num == 0) return std::nullopt;
  return numbering->num;
}

json::Value level_json(const doc::Level& level) {
  json::Value out = json::Value::object();
  out.set("align", align_name(level.align));
  // The label position is derived, not stored: indent 36 with hanging 18 gives 18. `level_from`
  // does the reverse.
  out.set("alignedAt", position_json(level.indent - level.hanging));
  // An unset bold also reads as false, so handing this object back to `define` stores an explicit
  // false.
  out.set("bold", level.chr.bold.value_or(false));
  const std::optional<doc::Rgb> color = level.chr.color ? level.chr.color->rgb() : std::nullopt;
  out.set("color", color ? json::Value(color->hex()) : json::Value());
  // Indexed by the enum's value, so the name table must follow the order of `LevelSuffix`.
  out.set("follow", doc::LEVEL_SUFFIX_NAMES[static_cast<size_t>(level.suffix)]);
  out.set("font", level.chr.font ? json::Value(*level.chr.font) : json::Value());
  out.set("format", doc::ooxml(level.format));
  out.set("indentAt", position_json(level.indent));
  out.set("italic", level.chr.italic.value_or(false));
  out.set("legal", level.legal);
  json::Value restart_after;
  // Uses the numbers `read_restart` takes: 0 for never, null for the default, else the stored
  // level.
  if (!level.restart) restart_after = 0u;
  else if (level.restart_after) restart_after = static_cast<unsigned>(*level.restart_after);
  out.set("restartAfter", std::move(restart_after));
  out.set("start", level.start);
  out.set("style", level.style ? json::Value(*level.style) : json::Value());
  out.set("tabAt", level.tab && std::isfinite(*level.tab) ? format::f32_value(*level.tab) : json::Value());
  out.set("text", level.text);
  return out;
}

doc::Level level_from(const doc::Level& base, uint8_t index, const json::Value& value) {
  doc::Level level = base;
  if (auto format = p::str(value, "format")) level.format = doc::num_format_from_ooxml(*format);
  if (auto text = p::str(value, "text")) level.text = first_chars(*text, TEXT_LIMIT);
  if (auto start = p::u64(value, "start")) level.start = static_cast<uint32_t>(std::min(*start, START_LIMIT));
  // Keys fetched with `get` tell absent from null: an absent key keeps the base value, while null
  // sets the default or clears the field.
  if (const json::Value* restart = value.get("restartAfter")) read_restart(level, index, *restart);
  if (const json::Value* style = value.get("style")) {
    if (style->is_null()) level.style.reset();
    else if (style->is_string()) {
      std::string id = first_chars(style->string_value(), STYLE_LIMIT);
      if (id.empty()) level.style.reset();
      else level.style = std::move(id);
    }
  }
  // A word other than "right" or "center" gives left, unlike a value that is not a string, which
  // keeps the base.
  if (auto align = p::str(value, "align")) {
    level.align = *align == "right" ? doc::Align::Right : *align == "center" ? doc::Align::Center : doc::Align::Left;
  }

  // The label sits at indent - hanging, the text at indent; either may be
  // given alone and the other stays where it was.
  const json::Value* aligned_at = value.get("alignedAt");
  const json::Value* indent_at = value.get("indentAt");
  const bool has_aligned = aligned_at && aligned_at->is_number();
  const bool has_indent = indent_at && indent_at->is_number();
  if (has_aligned || has_indent) {
    // With base indent 36 and hanging 18 the label is at 18. Giving only alignedAt 0 keeps the
    // text at 36 and makes hanging 36; giving only indentAt 54 keeps the label at 18 and also
    // makes hanging 36. Hanging turns negative when the label lies right of the text.
    const float label = has_aligned ? clamp_position(*aligned_at->as_f64()) : base.indent - base.hanging;
    const float text = has_indent ? clamp_position(*indent_at->as_f64()) : base.indent;
    level.indent = text;
    level.hanging = text - label;
  }

  if (auto follow = p::str(value, "follow")) {
    level.suffix = *follow == "nothing" ? doc::LevelSuffix::Nothing
                   : *follow == "space" ? doc::LevelSuffix::Space
                                        : doc::LevelSuffix::Tab;
  }
  if (const json::Value* tab = value.get("tabAt")) {
    if (tab->is_null()) level.tab.reset();
    else if (tab->is_number()) level.tab = clamp_position(*tab->as_f64());
  }
  if (const json::Value* font = value.get("font")) {
    if (font->is_null()) level.chr.font.reset();
    else if (font->is_string()) {
      std::string name = first_chars(font->string_value(), TEXT_LIMIT);
      if (only_white_space(name)) level.chr.font.reset();
      else level.chr.font = std::move(name);
    }
  }
  if (auto bold = p::boolean(value, "bold")) level.chr.bold = *bold;
  if (auto italic = p::boolean(value, "italic")) level.chr.italic = *italic;
  if (const json::Value* color = value.get("color")) {
    if (color->is_null()) level.chr.color.reset();
    else if (color->is_string()) {
      // A string that does not parse as a color leaves the base color in place; only null removes
      // it.
      if (auto rgb = doc::Rgb::parse(color->string_value())) level.chr.color = doc::TextColor::of(*rgb);
    }
  }
  if (auto legal = p::boolean(value, "legal")) level.legal = *legal;
  return level;
}

CmdResult<json::Value> get(Session& session, const json::Value& params) {
  std::optional<uint32_t> num = list_id(params);
  if (!num) num = caret_list(session);
  if (!num) return std::unexpected(CmdError::failed("not in a list"));
  // Also reached when the caret's paragraph carries a num that the document does not define.
  if (!session.doc.numbering.num(*num)) return std::unexpected(CmdError::bad_params("no such list"));
  json::Value levels = json::Value::array();
  for (const doc::Level& level : levels_of(session.doc, *num)) levels.push(level_json(level));
  json::Value out = json::Value::object();
  out.set("levels", std::move(levels));
  out.set("num", *num);
  return out;
}

CmdResult<json::Value> define(Session& session, const json::Value& params) {
  const json::Value* given = p::get(params, "levels");
  if (!given || !given->is_array()) return std::unexpected(CmdError::bad_params("`levels` (array) is required"));
  const json::Array& objects = *given->as_array();

  doc::Numbering& numbering = session.doc.numbering;
  const std::optional<uint32_t> in_place = list_id(params);
  std::array<doc::Level, 9> levels;
  if (in_place) {
    // Checked before anything is changed, so a bad id leaves the document as it was.
    if (!numbering.num(*in_place)) return std::unexpected(CmdError::bad_params("no such list"));
    levels = levels_of(session.doc, *in_place);
  } else {
    for (size_t k = 0; k < LEVEL_COUNT; ++k) levels[k] = default_level(k);
  }
  // Entries past the ninth are ignored, and one that is not an object keeps its level: [null, {…}]
  // changes only the second.
  for (size_t k = 0; k < LEVEL_COUNT && k < objects.size(); ++k) {
    if (objects[k].is_object()) levels[k] = level_from(levels[k], static_cast<uint8_t>(k), objects[k]);
  }

  std::optional<std::string> name;
  if (auto text = p::str(params, "name")) {
    std::string kept = first_chars(*text, TEXT_LIMIT);
    if (!only_white_space(kept)) name = std::move(kept);
  }

  uint32_t num = 0;
  if (in_place) {
    num = *in_place;
    const uint32_t abstract_id = numbering.num(num)->abstract_id;
    auto abstract = std::ranges::find(numbering.abstracts, abstract_id, &doc::AbstractNum::id);
    if (abstract == numbering.abstracts.end()) {
      // The num points at a definition the document lacks: give it one, so
      // the levels just defined are the ones its paragraphs show.
      numbering.abstracts.push_back(doc::AbstractNum{abstract_id, std::nullopt, {}});
      // `push_back` may move the vector's storage and leave the old iterator invalid, so it is
      // taken again.
      abstract = numbering.abstracts.end() - 1;
    }
    // All nine levels are written, even if fewer were given, and each num on this abstract
    // definition shows them.
    abstract->levels.assign(levels.begin(), levels.end());
    if (name) abstract->name = std::move(name);
    // Overrides on this num would go on hiding the levels just stored. The lookup cannot miss,
    // since the num was checked above.
    std::ranges::find(numbering.nums, num, &doc::Num::id)->level_overrides.clear();
    std::vector<uint32_t> sharing;
    for (const doc::Num& other : numbering.nums) {
      if (other.abstract_id == abstract_id) sharing.push_back(other.id);
    }
    TRY(touch_where(session, touch_lists(std::move(sharing))));
  } else {
    const uint32_t abstract_id = next_id(numbering.abstracts, 0);
    numbering.abstracts.push_back(
        doc::AbstractNum{abstract_id, std::move(name), std::vector<doc::Level>(levels.begin(), levels.end())});
    // Nums start at 1 because `caret_list` reads num 0 as no list; abstract ids may start at 0.
    num = next_id(numbering.nums, 1);
    numbering.nums.push_back(doc::Num{num, abstract_id, {}, {}});
  }

  // Styles linked to levels number their paragraphs at that level.
  std::vector<std::string> linked;
  for (size_t k = 0; k < LEVEL_COUNT; ++k) {
    if (!levels[k].style) continue;
    const doc::Style* found = find_style(session.doc, *levels[k].style);
    // The id is copied out because `found` points into the style sheet, which `make_mut` below may
    // replace.
    const std::string id = found ? found->id : *levels[k].style;
    // A link to a style the sheet lacks stays on the level but changes no style, and the lookup
    // below relies on this check.
    if (!session.doc.styles->get(id)) continue;
    auto style = std::ranges::find(session.doc.styles.make_mut().styles, id, &doc::Style::id);
    // If two levels name the same style, the later one wins, as it overwrites this reference.
    style->para.numbering = doc::NumRef{num, static_cast<uint8_t>(k)};
    linked.push_back(id);
  }
  if (!linked.empty()) TRY(touch_where(session, touch_styles(std::move(linked))));

  // A missing "apply" is an empty optional, which differs from false, so only an explicit false
  // skips the numbering.
  if (p::boolean(params, "apply") != std::optional<bool>(false)) {
    bool styled = false;
    // `styled` gathers over all paragraphs the callback sees whether one ends up in the list
    // paragraph style, including one that had it before.
    TRY(para::fmt(session, [num, &styled](doc::ParaProps& props) {
      para::join_list(props, num);
      styled = styled || props.style == "ListParagraph";
    }));
    // The list paragraph style is built in; an opened document may lack it.
    if (styled) use_builtin_style(session.doc, "ListParagraph");
  }
  // Taken after the edits. The added "num" lets a caller pass the id back to change this list in
  // place.
  json::Value out = sel_result(session);
  out.set("num", num);
  return out;
}

namespace {

// The parameter text only describes; `level_from` decides what is accepted, so a new level key
// needs changes there, in `level_json` and here.
const std::array<CommandSpec, 2> SPECS = {{
    {"list.define", "Define New Multilevel List", "Home › Paragraph › Multilevel List", "",
     R"~({"levels": [{"format"?: "decimal|lowerLetter|upperLetter|lowerRoman|upperRoman|decimalZero|ordinal|bullet|none", "text"?: "%1.%2." (%n = level n's number; the bullet character for bullet), "start"?: n, "restartAfter"?: 0-8 (0 = never; omit = the level above), "style"?: paragraph style linked to the level | null, "align"?: "left|center|right", "alignedAt"?: pt, "indentAt"?: pt, "follow"?: "tab|space|nothing", "tabAt"?: pt | null, "font"?: string | null, "bold"?: bool, "italic"?: bool, "color"?: "RRGGBB" | null, "legal"?: bool}, …] (index = level, up to 9; fields left out keep the base list's), "num"?: list id to change in place (default: a new list), "apply"?: bool (default true: number the selected paragraphs), "name"?: string})~",
     always, define, true, RECORDED},
    {"list.get", "List Definition", "Home › Paragraph › Multilevel List", "",
     R"~({"num"?: list id (default: the caret's list)} → {"num", "levels": [as list.define]})~", always, get, false},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

}  // namespace brivel::engine::cmd::lists
