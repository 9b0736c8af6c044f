// The Developer tab's control commands: the command table, inserting new
// controls, their ids, and the texts, list items and dates the commands
// read.
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/controls/internal.h"

#include "base/box.h"
#include "base/try.h"
#include "doc/document/control.h"
#include "doc/document/document.h"
#include "engine/cmd/insert/date_picture.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/command.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <array>
#include <charconv>
#include <algorithm>
#include <utility>

namespace brivel::engine::cmd::controls {
namespace {

using namespace detail;
using doc::ContentControl;
using doc::ControlKind;
using doc::Pos;

// Puts new content controls into the document and supplies the command table for the Developer
// controls. An inserting row leads to insert(), which builds the control, moves the selection's
// ends to where a control may go, and hands over to one of three routines: around paragraphs,
// around selected text, or at the caret. Each routine writes a start and an end anchor into the
// document and then sets the session's selection. Around existing text the end anchor is written
// first, so that the start position stays valid. The text, item and date helpers further down also
// serve the commands on existing controls.
constexpr int64_t FIRST_ID = 1'000'000;
// Counts characters kept, not bytes: 1024 characters can take up to 4096 bytes of UTF-8.
constexpr size_t MAX_TEXT_CHARS = 1024;
// Counts the elements examined, so entries that are skipped as unusable use up the limit too.
constexpr size_t MAX_ITEMS_LOOKED_AT = 1000;

// ------------------------------------------------------------ insertion

doc::CharProps without_placeholder_style(doc::CharProps props) {
  // Only the named style goes; the rest of the formatting stays. Without this, anchors and real
  // values put next to placeholder text would take on the placeholder's style.
  if (props.style == PLACEHOLDER_STYLE) props.style = std::nullopt;
  return props;
}

// The formatting of the first run with text; the mark when there is none.
const doc::CharProps& first_text_props(const doc::Paragraph& p) {
  for (const doc::Run& r : p.runs) {
    // Runs of length zero are passed over. The reference points into the paragraph's data, so a
    // caller that goes on to edit the paragraph has to copy it first, as around_paragraphs does.
    if (r.len > 0) return *r.props;
  }
  return *p.mark;
}

// Two paths share a block list when they have the same depth and differ at most in their last
// step: {2, 1, 0} and {2, 1, 4} do, {2} and {2, 0} don't. Two equal paths also count; empty ones
// don't.
bool in_one_block_list(const doc::Path& a, const doc::Path& b) {
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t k = 0; k + 1 < a.size(); ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

// Whether the object at `pos` is the mark of the note whose story holds it.
bool own_note_mark(const doc::Document& d, const Pos& pos) {
  if (pos.story.is_body()) return false;
  const doc::Paragraph* p = d.para(pos.story, pos.path);
  const auto found = p ? p->object_at(pos.off) : std::nullopt;
  const auto* ref = found ? found->first->as<doc::InlineObject::NoteRef>() : nullptr;
  // A reference to some other note doesn't count: its id names a different story from the one that
  // holds `pos`.
  return ref && pos.story == doc::StoryRef::part(ref->id);
}

// Where the two anchors go: around whole paragraphs, around selected text inside one paragraph, or
// together at one position with new contents between them.
enum class Placement { Paragraphs, Selection, Caret };

// Chooses the placement from the kind and the selection. With "hello" as the whole paragraph, a
// rich-text control over 0..5 goes around the paragraph, over 1..3 around the selected text, and
// at a bare caret it goes in at the caret. Kinds such as a check box or a list don't wrap a
// selection: they take the caret route, which deletes it.
Placement placement_of(const doc::Document& d, const ControlKind& kind, const Pos& start, const Pos& end) {
  const bool wraps_blocks = kind.is<ControlKind::Gallery>() || kind.is<ControlKind::RepeatingSection>();
  if (kind.is<ControlKind::RichText>() || wraps_blocks) {
    const doc::Paragraph* p = d.para(start.story, start.path);
    // An empty paragraph doesn't count as wholly selected, so a rich-text control at a caret there
    // is placed inside the paragraph and not around it.
    const bool whole_para =
        start.path == end.path && start.off == 0 && p && !p->text.empty() && end.off == p->text.size();
    // Galleries and repeating sections go around paragraphs even when there is only a caret. Rich
    // text does so when the selection crosses paragraphs or covers one completely.
    if (start.path != end.path || wraps_blocks || whole_para) return Placement::Paragraphs;
  }
  if (start.path == end.path && start < end &&
      (kind.is<ControlKind::RichText>() || kind.is<ControlKind::Text>() || kind.is<ControlKind::Picture>())) {
    return Placement::Selection;
  }
  return Placement::Caret;
}

CmdError model_error(const doc::DocError& e) { return CmdError::from(e); }

// Inserts one object and returns the position just after it. The callers rely on that position to
// put contents, or a further anchor, directly behind the one just written.
[[nodiscard]] CmdResult<Pos> put_object(doc::Document& d, const Pos& at, doc::InlineObject object,
                                        const doc::CharProps& props) {
  auto done = d.insert_object(at, std::move(object), props);
  if (!done) return std::unexpected(model_error(done.error()));
  return std::move(*done);
}

// The start anchor carries the whole control, its settings included, so changes to `control` have
// to be made before it is moved in here.
doc::InlineObject start_anchor(ContentControl control) {
  return doc::InlineObject(doc::InlineObject::ControlStart{Box<ContentControl>(std::move(control))});
}

// The end anchor is built without the control or its id, so nested controls depend on their
// anchors being written in the right order.
doc::InlineObject end_anchor() { return doc::InlineObject(doc::InlineObject::ControlEnd{}); }

// Makes a block control around the paragraphs from `start` to `end`. A repeating section also gets
// a first item inside it, which gives the order: section start, item start, contents, item end,
// section end.
[[nodiscard]] CmdResult<void> around_paragraphs(Session& s, ContentControl control, const Pos& start, const Pos& end) {
  doc::Document& d = s.doc;
  control.block = true;
  const doc::Path first = start.path;
  // Both anchors must lie in the same block list. When the selection runs from one list into
  // another, for example out of a table cell, the control goes around the first paragraph alone.
  const doc::Path last = in_one_block_list(start.path, end.path) ? end.path : start.path;
  const doc::Paragraph* fp = d.para(start.story, first);
  if (!fp) return std::unexpected(CmdError::failed("no paragraph at the selection"));
  // Copied before any insertion, because the edits below change the paragraph that this formatting
  // comes from.
  const doc::CharProps start_props = without_placeholder_style(first_text_props(*fp));

  std::optional<ContentControl> item;
  if (control.kind.is<ControlKind::RepeatingSection>()) {
    item = ContentControl::make(ControlKind::RepeatingSectionItem{});
    item->block = true;
    // Counting the section's own id as taken keeps the two ids apart even
    // when the one after the section's is already in use.
    item->id = new_id(s, control.id);
  }

  const std::string placeholder = placeholder_of(control);
  // Placeholder text goes in only when the control would otherwise surround a single empty
  // paragraph. Paragraphs that hold text become the contents as they are.
  if (first == last && fp->text.empty() && !placeholder.empty()) {
    const doc::CharProps props = placeholder_props(s, start_props);
    auto inserted = d.insert_text(Pos{start.story, first, 0}, placeholder, props);
    if (!inserted) return std::unexpected(model_error(inserted.error()));
    control.showing_placeholder = true;
  }

  // Looked up after the placeholder went in, so that the text size used for the end anchor
  // includes it.
  const doc::Paragraph* lp = d.para(start.story, last);
  if (!lp) return std::unexpected(CmdError::failed("no paragraph at the selection"));
  const doc::CharProps end_props = lp->props_at(lp->text.size());
  Pos at{start.story, last, lp->text.size()};
  // The item's end comes first, and the section's end goes at the position after it, which closes
  // the inner control before the outer one.
  if (item) at = TRY(put_object(d, at, end_anchor(), end_props));
  (void)TRY(put_object(d, at, end_anchor(), end_props));

  // Offset 0 is still right because everything written so far lies behind it. The item's start
  // then goes directly after the section's, and the caret ends up inside the innermost control.
  Pos caret = TRY(put_object(d, Pos{start.story, first, 0}, start_anchor(std::move(control)), start_props));
  if (item) caret = TRY(put_object(d, caret, start_anchor(std::move(*item)), start_props));
  s.sel = Selection::caret(caret);
  s.goal_x.reset();
  return {};
}

// Wraps text inside one paragraph; placement_of picks this route only when both ends share a path
// and the selection isn't empty.
[[nodiscard]] CmdResult<void> around_selection(Session& s, ContentControl control, const Pos& start, const Pos& end) {
  doc::Document& d = s.doc;
  const doc::Paragraph* p = d.para(start.story, start.path);
  if (!p) return std::unexpected(CmdError::failed("no paragraph at the selection"));
  // A copy taken before the edits; both anchors get the formatting of the first selected
  // character.
  const doc::CharProps props = without_placeholder_style(props_holding(*p, start.off));
  (void)TRY(put_object(d, end, end_anchor(), props));
  (void)TRY(put_object(d, start, start_anchor(std::move(control)), props));
  // The start anchor pushed the text along by its three bytes, so both ends move by that much: a
  // selection over 4..7 becomes 7..10 and still covers the same text, now inside the control.
  s.sel = Selection{Pos{start.story, start.path, start.off + ANCHOR}, Pos{end.story, end.path, end.off + ANCHOR}};
  return {};
}

// Replaces the selection, if there is one, with a control that holds its first value or its
// placeholder, and leaves the caret at the start of the contents.
[[nodiscard]] CmdResult<void> at_caret(Session& s, ContentControl control, const json::Value& params,
                                       const Pos& start) {
  doc::Document& d = s.doc;
  const doc::Paragraph* para = d.para(start.story, start.path);
  if (!para) return std::unexpected(CmdError::failed("no paragraph at the selection"));
  // Read before the selection is deleted, since the text that carries this formatting may go with
  // it.
  const doc::CharProps anchor_props = without_placeholder_style(props_holding(*para, start.off));

  const Pos deleted = TRY(delete_selection(s));
  // A check box holds only its symbol, a list, a date, a plain text or a
  // picture control only its value: a control meant for one goes just
  // after it, beside it rather than inside.
  const Pos at = past_value_controls(s, d.typing_pos(deleted));

  std::string text;
  doc::CharProps text_props = anchor_props;
  // Refers into `control`, so the kind's fields have to be read and changed before `control` is
  // moved into the start anchor.
  auto& kind = control.kind.value;
  if (auto* box = std::get_if<ControlKind::CheckBox>(&kind)) {
    // A check box shows a symbol from the start, so it doesn't count as showing a placeholder.
    text = utf8(box->checked ? box->checked_char : box->unchecked_char);
  } else if (auto* date = std::get_if<ControlKind::Date>(&kind); date && p::str(params, "date")) {
    std::optional<Ymd> ymd = parse_date(*p::str(params, "date"));
    if (!ymd) return std::unexpected(CmdError::bad_params("date: YYYY-MM-DD"));
    // The stored date and the displayed text are set from the same parsed day, so they agree
    // however the control formats it.
    date->full_date = iso_date(*ymd) + "T00:00:00Z";
    text = format_date_value(date->format, *ymd);
  } else {
    text = placeholder_of(control);
    text_props = placeholder_props(s, anchor_props);
    // Reached by the other kinds, and by a date control when no date was given.
    control.showing_placeholder = true;
  }

  const Pos content = TRY(put_object(d, at, start_anchor(std::move(control)), anchor_props));
  // When the text is empty, the end anchor goes directly after the start anchor.
  Pos after = content;
  if (!text.empty()) {
    auto inserted = d.insert_text(content, text, text_props);
    if (!inserted) return std::unexpected(model_error(inserted.error()));
    after = std::move(*inserted);
  }
  (void)TRY(put_object(d, after, end_anchor(), anchor_props));
  s.sel = Selection::caret(content);
  s.goal_x.reset();
  return {};
}

// ------------------------------------------------------------ the table

template <typename K>
[[nodiscard]] CmdResult<json::Value> insert_kind(Session& s, const json::Value& params) {
  // K{} supplies the kind's default settings; insert() then applies the parameters that this kind
  // understands.
  return insert(s, params, ControlKind(K{}));
}

[[nodiscard]] CmdResult<json::Value> insert_gallery(Session& s, const json::Value& params) {
  // Passes the gallery settings explicitly instead of relying on the kind's defaults.
  return insert(s, params,
                ControlKind(ControlKind::Gallery{
                    .list = true, .gallery = "Quick Parts", .category = "General", .unique = false}));
}

[[nodiscard]] CmdResult<json::Value> insert_date(Session& s, const json::Value& params) {
  // The full date stays empty until a date is given. insert() replaces the format here when the
  // parameters hold one that isn't blank.
  return insert(
      s, params,
      ControlKind(ControlKind::Date{
          .full_date = {}, .format = "M/d/yyyy", .lid = "en-US", .calendar = "gregorian", .store_as = "dateTime"}));
}

constexpr std::string_view LOCATION = "Developer › Controls";
constexpr std::string_view NAMED = R"~({"title"?: string, "tag"?: string})~";
constexpr std::string_view LISTED =
    R"~({"title"?: string, "tag"?: string, "items"?: [string | {"display": string, "value"?: string}]})~";
constexpr std::string_view AT = R"~({"control"?: tag or title, "at"?: pos})~";

// Nine rows insert controls and end up in insert(); the other seven work on an existing control or
// on design mode. The row count is part of the type, so a new row needs the number raised as well.
const std::array<CommandSpec, 16> SPECS = {{
    {"developer.richText", "Rich Text Content Control", LOCATION, "", NAMED, always, insert_kind<ControlKind::RichText>,
     true, refused("inserting a content control")},
    {"developer.plainText", "Plain Text Content Control", LOCATION, "", NAMED, always, insert_kind<ControlKind::Text>,
     true, refused("inserting a content control")},
    {"developer.picture", "Picture Content Control", LOCATION, "", NAMED, always, insert_kind<ControlKind::Picture>,
     true, refused("inserting a content control")},
    {"developer.buildingBlock", "Building Block Gallery Content Control", LOCATION, "", NAMED, always, insert_gallery,
     true, refused("inserting a content control")},
    {"developer.checkBox", "Check Box Content Control", LOCATION, "",
     R"~({"title"?: string, "tag"?: string, "checked"?: bool})~", always, insert_kind<ControlKind::CheckBox>, true, refused("inserting a content control")},
    {"developer.comboBox", "Combo Box Content Control", LOCATION, "", LISTED, always,
     insert_kind<ControlKind::ComboBox>, true, refused("inserting a content control")},
    {"developer.dropDown", "Drop-Down List Content Control", LOCATION, "", LISTED, always,
     insert_kind<ControlKind::DropDown>, true, refused("inserting a content control")},
    {"developer.datePicker", "Date Picker Content Control", LOCATION, "",
     R"~({"title"?: string, "tag"?: string, "format"?: "M/d/yyyy", "date"?: "YYYY-MM-DD"})~", always, insert_date,
     true, refused("inserting a content control")},
    {"developer.repeatingSection", "Repeating Section Content Control", LOCATION, "", NAMED, always,
     insert_kind<ControlKind::RepeatingSection>, true, refused("inserting a content control")},
    {"developer.designMode", "Design Mode", LOCATION, "", R"~({"value"?: bool})~", always, design_mode, false},
    {"developer.properties", "Properties", LOCATION, "",
     R"~({"control"?: tag or title, "title"?: string, "tag"?: string, "lockDelete"?: bool, "lockEdit"?: bool, "temporary"?: bool, "multiLine"?: bool, "placeholder"?: string, "items"?: [string | {"display", "value"}], "format"?: "M/d/yyyy", "checkedSymbol"?: char, "uncheckedSymbol"?: char})~",
     always, properties, true, outside(Untracked::Bookmarks)},
    {"developer.control", "Content Control at Selection", LOCATION, "", AT, always, info, false},
    {"developer.toggleCheckBox", "Toggle Check Box", LOCATION, "",
     R"~({"control"?: tag or title, "at"?: pos, "value"?: bool})~", always, toggle_check_box, true, refused("setting a content control")},
    {"developer.chooseItem", "Choose List Item", LOCATION, "",
     R"~({"control"?: tag or title, "at"?: pos, "index"?: number, "value"?: string, "text"?: string})~", always,
     choose_item, true, refused("setting a content control")},
    {"developer.setDate", "Set Date", LOCATION, "", R"~({"control"?: tag or title, "at"?: pos, "date": "YYYY-MM-DD"})~",
     always, set_date, true, refused("setting a content control")},
    {"developer.removeControl", "Remove Content Control", LOCATION, "", AT, always, remove_control, true, refused("removing a content control")},
}};

// Days from 1970-01-01 to the date, proleptic Gregorian.
int64_t days_from_civil(int64_t y, uint32_t m, uint32_t d) {
  // Years are counted from March, so that a leap day falls at the end of the year: January and
  // February belong to the year before.
  y -= m <= 2 ? 1 : 0;
  // An era is 400 years, after which the calendar repeats. The subtraction makes the division
  // round down for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (m + 9) % 12;
  // Gives the day within the March-based year. April has mp 1, and (153 + 2) / 5 is 31, the length
  // of March.
  const int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 gives era 4 and doe 135080; 4 * 146097 + 135080 is 719468, so the result is 0. In
  // the same way 2024-03-01 gives 19783.
  return era * 146097 + doe - 719468;
}

// A decimal number of the whole text, which may start with "+" (and with
// "-" when `sign` allows it); nothing else.
std::optional<int32_t> read_number(std::string_view text, bool minus) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || (minus && text[0] == '-'))) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // A sign on its own is no number.
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // There is no overflow check here. parse_date passes at most four characters, which keeps the
    // value within 9999.
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// Finds an id that no control in the body or in another part has. It starts at FIRST_ID plus the
// number of distinct ids in use, then steps past ids already taken. With 5 and 1000002 in use it
// starts at 1000002, finds that taken and returns 1000003.
int64_t new_id(const Session& session, std::optional<int64_t> also_taken) {
  // A sorted list rather than a hash set: one allocation for thousands of
  // controls instead of one per id.
  std::vector<int64_t> used;
  auto collect = [&](const ContentControl& c) {
    if (c.id) used.push_back(*c.id);
  };
  doc::control::walk_controls(session.doc.body, collect);
  for (const auto& [id, part] : session.doc.parts) doc::control::walk_controls(part.blocks, collect);
  if (also_taken) used.push_back(*also_taken);
  std::sort(used.begin(), used.end());
  // Duplicates have to go before the walk below: a repeated id would raise `id` past its equal and
  // then end the loop too early.
  used.erase(std::unique(used.begin(), used.end()), used.end());
  int64_t id = FIRST_ID + static_cast<int64_t>(used.size());
  // The list is sorted and free of duplicates, so one pass from the lower bound is enough: the
  // first gap ends it.
  for (auto at = std::lower_bound(used.begin(), used.end(), id); at != used.end() && *at == id; ++at) ++id;
  return id;
}

// Drops control characters, tabs and line breaks among them, and U+FFFC, the character that stands
// for an anchor in paragraph text. Dropped characters don't count towards the limit, and "a\nb"
// becomes "ab".
std::string clean_text(std::string_view text) {
  std::string out;
  size_t kept = 0;
  for (size_t k = 0; k < text.size() && kept < MAX_TEXT_CHARS;) {
    const unicode::Decoded d = unicode::decode_utf8(text, k);
    const std::string_view bytes = text.substr(k, d.len);
    k += d.len;
    if (d.cp < 0x20 || (d.cp >= 0x7F && d.cp <= 0x9F) || d.cp == 0xFFFC) continue;
    out.append(bytes);
    ++kept;
  }
  return out;
}

// Turns a JSON array into list entries. ["Red", {"display": "Blue", "value": "b"}, 7, ""] gives
// two entries: Red with the value Red, and Blue with the value b. Anything but an array gives an
// empty list, and duplicates are kept.
std::vector<doc::ListItem> items_param(const json::Value& value) {
  std::vector<doc::ListItem> out;
  const json::Array* elements = value.as_array();
  if (!elements) return out;
  const size_t n = std::min(elements->size(), MAX_ITEMS_LOOKED_AT);
  for (size_t k = 0; k < n; ++k) {
    const json::Value& e = (*elements)[k];
    doc::ListItem item;
    if (const std::string* s = e.as_string()) {
      item.display = clean_text(*s);
      item.value = item.display;
    } else if (const json::Value* display = e.is_object() ? e.get("display") : nullptr;
               display && display->is_string()) {
      item.display = clean_text(display->string_value());
      const json::Value* v = e.get("value");
      item.value = v && v->is_string() ? clean_text(v->string_value()) : item.display;
    } else {
      continue;
    }
    // Tested after cleaning, so an entry made up of dropped characters alone is left out as well.
    if (item.display.empty()) continue;
    out.push_back(std::move(item));
  }
  return out;
}

// Reads the day from the first ten characters and ignores what follows, so a stored
// "2024-02-29T00:00:00Z" can be read back too. Returns nothing for a day that doesn't exist.
std::optional<Ymd> parse_date(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::optional<int32_t> year = read_number(text.substr(0, 4), true);
  const std::optional<int32_t> month = read_number(text.substr(5, 2), false);
  const std::optional<int32_t> day = read_number(text.substr(8, 2), false);
  if (!year || !month || !day) return std::nullopt;
  if (*year < 1 || *year > 9999 || *month < 1 || *month > 12) return std::nullopt;
  constexpr std::array<int32_t, 12> LENGTHS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // By this rule 2000 and 2024 are leap years, but 1900 and 2023 aren't, so 2023-02-29 is refused.
  const bool leap = *year % 400 == 0 || (*year % 4 == 0 && *year % 100 != 0);
  const int32_t length = *month == 2 && leap ? 29 : LENGTHS[static_cast<size_t>(*month - 1)];
  if (*day < 1 || *day > length) return std::nullopt;
  return Ymd{*year, static_cast<uint32_t>(*month), static_cast<uint32_t>(*day)};
}

// Fills in the date fields only; the remaining parts keep their defaults. `days` is derived from
// the same date, so the parts can't disagree.
std::string format_date_value(std::string_view picture, const Ymd& date) {
  insert::DateParts parts;
  parts.year = date.year;
  parts.month = date.month;
  parts.day = date.day;
  parts.days = days_from_civil(date.year, date.month, date.day);
  return insert::format_date_parts(picture, parts);
}

// Builds the control from the parameters, settles where it may go, and writes it there. The order
// matters: the position is first moved out of value-only controls, and the lock and paragraph
// checks then judge the final position.
CmdResult<json::Value> insert(Session& s, const json::Value& params, ControlKind kind) {
  ContentControl control = ContentControl::make(std::move(kind));
  control.id = new_id(s);
  if (params.is_object()) {
    if (auto title = p::str(params, "title")) control.title = clean_text(*title);
    if (auto tag = p::str(params, "tag")) control.tag = clean_text(*tag);
    auto& k = control.kind.value;
    if (auto* combo = std::get_if<ControlKind::ComboBox>(&k)) {
      // An "items" that isn't an array leaves the entries as they were made, while an empty array
      // gives an empty list.
      if (const json::Value* items = p::get(params, "items"); items && items->is_array())
        combo->items = items_param(*items);
    } else if (auto* list = std::get_if<ControlKind::DropDown>(&k)) {
      if (const json::Value* items = p::get(params, "items"); items && items->is_array())
        list->items = items_param(*items);
    } else if (auto* box = std::get_if<ControlKind::CheckBox>(&k)) {
      if (auto checked = p::boolean(params, "checked")) box->checked = *checked;
    } else if (auto* date = std::get_if<ControlKind::Date>(&k)) {
      if (auto format = p::str(params, "format")) {
        std::string cleaned = clean_text(*format);
        // A blank format is ignored, which keeps the default picture.
        if (!is_blank(cleaned)) date->format = std::move(cleaned);
      }
    }
  }

  auto [start, end] = s.sel.ordered();
  // Both ends must lie in one story and lead to paragraphs that exist; the code below relies on
  // this.
  if (start.story != end.story || !s.doc.para(start.story, start.path) || !s.doc.para(end.story, end.path)) {
    return std::unexpected(CmdError::failed("no paragraph at the selection"));
  }
  // Wrapping text of such a control (a check box's symbol, a list's entry)
  // would put the new control inside it, or across its edge: the new
  // control goes just after it instead, and the value stays.
  if (const Pos past = past_value_controls(s, end); past != end || past_value_controls(s, start) != start) {
    // The end's corrected position wins, so the new control lands after the last control involved.
    // The selection collapses there, and the selected text isn't deleted.
    const Pos after = past != end ? past : past_value_controls(s, start);
    s.sel = Selection::caret(after);
    start = end = after;
  }
  // The lock of the control around the start decides, and this runs before anything in the
  // document is changed.
  if (auto around = control_around(s, start); around && contents_locked(around->control)) {
    return std::unexpected(locked(s, std::string(CONTENTS_LOCKED)));
  }
  // A control of one value, or of text on one line, never takes several
  // paragraphs: deleting them to make room would lose them.
  const bool holds_blocks = control.kind.is<ControlKind::RichText>() || control.kind.is<ControlKind::Gallery>() ||
                            control.kind.is<ControlKind::RepeatingSection>();
  if (!holds_blocks && start.path != end.path) {
    return std::unexpected(CmdError::failed("only a rich-text content control goes around several paragraphs"));
  }
  // A note's own mark opens its text and stays outside any control:
  // another program takes a note whose mark lies in one for a broken file.
  if (own_note_mark(s.doc, start)) {
    start.off += ANCHOR;
    // A caret in front of the mark has both ends at 0. The start moves to 3, and the end has to
    // follow or the range would be reversed.
    if (end < start) end = start;
  }

  // `control` is moved into whichever routine runs, so it can't be used after this.
  switch (placement_of(s.doc, control.kind, start, end)) {
    case Placement::Paragraphs:
      TRY(around_paragraphs(s, std::move(control), start, end));
      break;
    case Placement::Selection:
      TRY(around_selection(s, std::move(control), start, end));
      break;
    case Placement::Caret:
      TRY(at_caret(s, std::move(control), params, start));
      break;
  }
  return sel_result(s);
}

}  // namespace brivel::engine::cmd::controls
