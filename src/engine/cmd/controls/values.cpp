// The commands on an existing control: its description and settings, the
// values a form user gives it (check box, list entry, date), its removal,
// and design mode.
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/controls/internal.h"

#include "base/try.h"
#include "doc/document/control.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace brivel::engine::cmd::controls {
namespace {

using namespace detail;
using doc::ContentControl;
using doc::ControlKind;
using doc::ControlLock;
using doc::ControlRange;
using doc::Pos;

// The kinds' names in descriptions, in the order of the kinds.
constexpr std::array<std::string_view, 10> TYPE_NAMES = {
    "richText", "plainText", "checkBox",      "comboBox",         "dropDown",
    "date",     "picture",   "buildingBlock", "repeatingSection", "repeatingSectionItem"};

// SdtContentLocked counts for both this test and the next one, since that one value stands for
// both locks together.
bool lock_delete(ControlLock lock) { return lock == ControlLock::SdtLocked || lock == ControlLock::SdtContentLocked; }
bool lock_edit(ControlLock lock) { return lock == ControlLock::ContentLocked || lock == ControlLock::SdtContentLocked; }

// The inverse of the two tests above: feeding it their answers for a lock gives the same lock
// back. properties uses this to change one half and keep the other.
ControlLock lock_of(bool no_delete, bool no_edit) {
  if (no_delete && no_edit) return ControlLock::SdtContentLocked;
  if (no_delete) return ControlLock::SdtLocked;
  if (no_edit) return ControlLock::ContentLocked;
  return ControlLock::Unlocked;
}

// A check-box symbol: exactly one printable character that is no anchor.
std::optional<char32_t> symbol_param(const json::Value& params, std::string_view key) {
  // Returns nothing when the parameter is missing or unusable, in which case properties keeps the
  // symbol it has.
  std::optional<std::string_view> text = p::str(params, key);
  if (!text || text->empty()) return std::nullopt;
  const unicode::Decoded d = unicode::decode_utf8(*text, 0);
  // The first character has to use up the whole text. "ab" is refused, and so is a letter followed
  // by a separate combining accent.
  if (d.len != text->size()) return std::nullopt;
  if (d.cp < 0x20 || (d.cp >= 0x7F && d.cp <= 0x9F) || d.cp == 0xFFFC) return std::nullopt;
  // A lone byte that isn't UTF-8 decodes as the replacement character.
  if (d.cp == 0xFFFD && *text != "\xEF\xBF\xBD") return std::nullopt;
  return d.cp;
}

// Returns the entries of a combo box or drop-down list, and null for other kinds, which callers
// also use as the test for a list. The pointer leads into `c` and is good only as long as `c` is.
const std::vector<doc::ListItem>* items_of(const ContentControl& c) {
  if (const auto* combo = std::get_if<ControlKind::ComboBox>(&c.kind.value)) return &combo->items;
  if (const auto* list = std::get_if<ControlKind::DropDown>(&c.kind.value)) return &list->items;
  return nullptr;
}

// An entry without a value of its own counts as having its display text as the value, both in
// descriptions and when an entry is looked up.
const std::string& effective_value(const doc::ListItem& item) { return item.value.empty() ? item.display : item.value; }

// The date part of a full date, when its first ten bytes end at a
// character boundary.
std::string date_part(const std::string& full) {
  // "2024-05-06T00:00:00Z" gives "2024-05-06"; anything shorter than ten bytes gives an empty
  // text.
  if (full.size() < 10) return {};
  // A byte of the form 10xxxxxx continues a UTF-8 character, so cutting in front of it would leave
  // half a character behind.
  if (full.size() > 10 && (static_cast<uint8_t>(full[10]) & 0xC0) == 0x80) return {};
  return full.substr(0, 10);
}

// The position just past a control's end anchor, hence outside the control.
Pos after(const Pos& end_anchor) { return Pos{end_anchor.story, end_anchor.path, end_anchor.off + ANCHOR}; }

// The index an "index" parameter asks for: none when it is missing, not a
// number, negative or not finite.
std::optional<uint64_t> index_param(const json::Value& params) {
  const json::Value* v = p::get(params, "index");
  if (!v || !v->is_number()) return std::nullopt;
  // A whole number is taken exactly. Going through a double would round large values.
  if (auto u = v->as_u64()) return *u;
  const std::optional<double> f = v->as_f64();
  if (!f || !std::isfinite(*f) || *f < 0) return std::nullopt;
  // Converting a double of 2^64 or more to this type is undefined, so such an index becomes the
  // largest value. choose_item then refuses it as lying beyond the list.
  if (*f >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  // A fraction is cut off: 2.7 asks for index 2.
  return static_cast<uint64_t>(*f);
}

// The byte range of a check box's symbol: the first character of its
// contents that is one of its two symbols, else (a file's box showing
// another character) the first character that is no object's anchor;
// nothing when the box holds no character.
std::optional<std::pair<uint64_t, uint64_t>> symbol_in(const doc::Paragraph& para, uint64_t from, uint64_t to,
                                                      const ControlKind::CheckBox& box) {
  // Remembers the first ordinary character as a fallback while the search for a real symbol goes
  // on. With "a☒" in the box, the result is the range 1..4 of the symbol and not that of the "a".
  std::optional<std::pair<uint64_t, uint64_t>> other;
  const std::string_view text(para.text);
  // The caller passes the largest possible number when the control ends in another paragraph, so
  // the limit is cut down to this paragraph's text.
  to = std::min<uint64_t>(to, text.size());
  for (uint64_t k = from; k < to;) {
    const unicode::Decoded d = unicode::decode_utf8(text, k);
    // Moves on by at least one byte, so the loop ends even if the decoder reports a length of
    // zero.
    const uint64_t next = k + std::max<uint32_t>(d.len, 1);
    // U+FFFC is skipped only where an object really stands; without one it is treated as an
    // ordinary character.
    if (!(d.cp == 0xFFFC && para.object_at(k))) {
      if (d.cp == box.checked_char || d.cp == box.unchecked_char) return std::pair{k, next};
      if (!other) other = std::pair{k, next};
    }
    k = next;
  }
  return other;
}

// Puts `symbol` in place of the box's symbol, and of nothing else: a
// bookmark, a comment's anchor, a field or a link that a file (or an
// earlier version of ours) put in the box stays. The new symbol takes the
// old one's formatting, in `font` when that is given; a box without a
// symbol gets one at its content start.
[[nodiscard]] CmdResult<void> put_symbol(Session& session, const ControlRange& range,
                                         const ControlKind::CheckBox& old, std::string_view symbol,
                                         std::string_view font, bool placeholder) {
  const doc::Paragraph* para = session.doc.para_at(range.start);
  // When the control ends in a later paragraph, the whole rest of the first one is searched.
  const uint64_t to = range.end.path == range.start.path ? range.end.off : std::numeric_limits<uint64_t>::max();
  const auto found = para ? symbol_in(*para, range.content_start().off, to, old) : std::nullopt;
  doc::CharProps props = content_base(session, range);
  Pos at = range.content_start();
  if (found) {
    // The old symbol's formatting has to be read before the deletion below, which changes the
    // paragraph.
    props = props_holding(*para, found->first);
    // The symbol counts as a real value here. When the box shows a placeholder, that formatting is
    // applied again further down.
    if (props.style == PLACEHOLDER_STYLE) props.style = std::nullopt;
    at.off = found->first;
    auto removed = session.doc.delete_range(at, Pos{at.story, at.path, found->second});
    if (!removed) return std::unexpected(CmdError::from(removed.error()));
  }
  // An empty font keeps the one the old symbol had. properties passes none, while toggle_check_box
  // passes the font of the new state.
  if (!font.empty()) props.font = std::string(font);
  if (placeholder) props = placeholder_props(session, props);
  auto inserted = session.doc.insert_text(at, symbol, props);
  if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
  return {};
}

}  // namespace

// Describes a control as JSON: the fields common to all kinds first, then those of its own kind.
// While a placeholder is showing, "text" is empty, so the caller can't take the prompt for a
// value.
json::Value describe(const Session& session, const ControlRange& range) {
  const ContentControl& c = range.control;
  // The type name is picked by the kind's index, so TYPE_NAMES has to keep the order of the kinds,
  // and a new kind needs a name there.
  json::Value out = json::Value::object({
      {"type", json::Value(TYPE_NAMES[c.kind.value.index()])},
      {"title", json::Value(c.title)},
      {"tag", json::Value(c.tag)},
      {"id", c.id ? json::Value(static_cast<long long>(*c.id)) : json::Value(nullptr)},
      {"lockDelete", json::Value(lock_delete(c.lock))},
      {"lockEdit", json::Value(lock_edit(c.lock))},
      {"temporary", json::Value(c.temporary)},
      {"block", json::Value(c.block)},
      {"showingPlaceholder", json::Value(c.showing_placeholder)},
      {"placeholder", json::Value(placeholder_of(c))},
      {"text", json::Value(c.showing_placeholder ? std::string() : session.doc.control_text(range))},
      {"start", pos_json(range.start)},
      {"end", pos_json(range.end)},
  });
  const auto& k = c.kind.value;
  if (const auto* plain = std::get_if<ControlKind::Text>(&k)) {
    out.set("multiLine", json::Value(plain->multi_line));
  } else if (const auto* box = std::get_if<ControlKind::CheckBox>(&k)) {
    out.set("checked", json::Value(box->checked));
    out.set("checkedSymbol", json::Value(utf8(box->checked_char)));
    out.set("uncheckedSymbol", json::Value(utf8(box->unchecked_char)));
  } else if (const std::vector<doc::ListItem>* items = items_of(c)) {
    json::Value list = json::Value::array();
    for (const doc::ListItem& item : *items) {
      // Gives the effective value, so an entry stored without one shows its display text here,
      // which is also what choose_item matches against.
      list.push(
          json::Value::object({{"display", json::Value(item.display)}, {"value", json::Value(effective_value(item))}}));
    }
    out.set("items", std::move(list));
    const auto* combo = std::get_if<ControlKind::ComboBox>(&k);
    // items_of found a list, so a control that is no combo box is a drop-down list and std::get
    // finds its kind.
    out.set("value", json::Value(combo ? combo->last_value : std::get<ControlKind::DropDown>(k).last_value));
  } else if (const auto* date = std::get_if<ControlKind::Date>(&k)) {
    out.set("date", json::Value(date_part(date->full_date)));
    out.set("format", json::Value(date->format));
  }
  return out;
}

// Replaces everything between the control's anchors with `text` and returns the position after it,
// which is right in front of the end anchor. It leaves the control's own record alone: callers
// update the stored value and the placeholder flag themselves.
CmdResult<Pos> set_content(Session& session, const ControlRange& range, std::string_view text,
                           const doc::CharProps& props) {
  const Pos content = range.content_start();
  auto cleared = session.doc.delete_range(content, range.end);
  if (!cleared) return std::unexpected(CmdError::from(cleared.error()));
  // With nothing to insert, the contents stay empty and the end is the same place as the start.
  if (text.empty()) return content;
  auto inserted = session.doc.insert_text(content, text, props);
  if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
  return std::move(*inserted);
}

// Leaves the document and the selection as they are; target() finds the control that the
// parameters mean.
CmdResult<json::Value> info(Session& session, const json::Value& params) {
  const ControlRange range = TRY(target(session, params));
  return describe(session, range);
}

// Changes a control's settings. The new settings gather in a copy, then the visible contents are
// brought into line, and the copy is stored last. Until then `range.control` still describes what
// the document shows.
CmdResult<json::Value> properties(Session& session, const json::Value& params) {
  const ControlRange range = TRY(target(session, params));
  ContentControl c = range.control;
  // Taken before any change, to tell later whether the placeholder's wording really differs.
  const std::string old_placeholder = placeholder_of(c);
  std::optional<std::string> new_placeholder;
  bool new_picture = false;

  if (params.is_object()) {
    if (auto title = p::str(params, "title")) c.title = clean_text(*title);
    if (auto tag = p::str(params, "tag")) c.tag = clean_text(*tag);
    const std::optional<bool> no_delete = p::boolean(params, "lockDelete");
    const std::optional<bool> no_edit = p::boolean(params, "lockEdit");
    // A half that isn't given keeps its present state: "lockEdit": true on a control locked
    // against deletion alone gives SdtContentLocked.
    if (no_delete || no_edit)
      c.lock = lock_of(no_delete.value_or(lock_delete(c.lock)), no_edit.value_or(lock_edit(c.lock)));
    if (auto temporary = p::boolean(params, "temporary")) c.temporary = *temporary;
    if (auto placeholder = p::str(params, "placeholder")) {
      std::string cleaned = clean_text(*placeholder);
      // A blank placeholder is ignored, so the text can be replaced through this parameter but not
      // emptied.
      if (!is_blank(cleaned)) {
        // The building block a file named for the placeholder holds the
        // old text; the new one gets a block of its own when saved.
        if (cleaned != c.placeholder_text) c.placeholder.clear();
        c.placeholder_text = cleaned;
        new_placeholder = std::move(cleaned);
      }
    }
    auto& k = c.kind.value;
    if (auto* plain = std::get_if<ControlKind::Text>(&k)) {
      if (auto multi = p::boolean(params, "multiLine")) plain->multi_line = *multi;
    } else if (auto* box = std::get_if<ControlKind::CheckBox>(&k)) {
      if (auto symbol = symbol_param(params, "checkedSymbol")) box->checked_char = *symbol;
      if (auto symbol = symbol_param(params, "uncheckedSymbol")) box->unchecked_char = *symbol;
    } else if (auto* combo = std::get_if<ControlKind::ComboBox>(&k)) {
      // The array replaces the whole list and isn't merged with the old entries. The recorded last
      // value and the text on show stay as they are.
      if (const json::Value* items = p::get(params, "items"); items && items->is_array())
        combo->items = items_param(*items);
    } else if (auto* list = std::get_if<ControlKind::DropDown>(&k)) {
      if (const json::Value* items = p::get(params, "items"); items && items->is_array())
        list->items = items_param(*items);
    } else if (auto* date = std::get_if<ControlKind::Date>(&k)) {
      if (auto format = p::str(params, "format")) {
        std::string cleaned = clean_text(*format);
        if (!is_blank(cleaned)) {
          date->format = std::move(cleaned);
          // Marks that the text on show was made with the old picture and may have to be formatted
          // again.
          new_picture = true;
        }
      }
    }
  }

  std::optional<std::string> contents;
  // The contents are rewritten only while the placeholder is on show and its wording has changed.
  // A value that the user has entered stays.
  if (new_placeholder && c.showing_placeholder && *new_placeholder != old_placeholder) contents = *new_placeholder;
  const auto* old_box = std::get_if<ControlKind::CheckBox>(&range.control.kind.value);
  // The old box is passed for the search because the document still shows its symbol, while the
  // new one supplies the replacement. This runs for a check box whichever setting was changed.
  if (const auto* box = std::get_if<ControlKind::CheckBox>(&c.kind.value); box && old_box) {
    // Only the symbol is the box's value.
    TRY(put_symbol(session, range, *old_box, utf8(box->checked ? box->checked_char : box->unchecked_char), "",
                   c.showing_placeholder));
    // A changed placeholder text must not go on to replace the symbol, so the rewriting below is
    // called off.
    contents.reset();
  }
  if (const auto* date = std::get_if<ControlKind::Date>(&c.kind.value); date && new_picture) {
    // The text is made again from the stored date, not from what is on show. With no readable
    // date, or with a placeholder showing, the contents stay.
    if (std::optional<Ymd> ymd = parse_date(date->full_date); ymd && !c.showing_placeholder) {
      contents = format_date_value(date->format, *ymd);
    }
  }
  if (contents) {
    doc::CharProps props = content_base(session, range);
    // Tells prompt and value apart: new placeholder text gets the placeholder's formatting, a date
    // the plain formatting of the contents.
    if (c.showing_placeholder) props = placeholder_props(session, props);
    TRY(set_content(session, range, *contents, props));
  }
  // The edits above all came after the start anchor, so range.start still finds the control.
  // Storing last puts the new settings in place whether or not the contents changed.
  if (ContentControl* stored = session.doc.control_mut(range.start)) *stored = std::move(c);

  // The control is looked up again because the edits may have moved its end, which leaves `range`
  // out of date.
  if (std::optional<ControlRange> now = session.doc.control_at(range.content_start())) return describe(session, *now);
  return sel_result(session);
}

// Sets the state that "value" asks for, or flips the present one when it is missing. The symbol in
// the text changes first, then the stored state, so a failed edit leaves the stored state as it
// was.
CmdResult<json::Value> toggle_check_box(Session& session, const json::Value& params) {
  const ControlRange range = TRY(target(session, params));
  const auto* box = std::get_if<ControlKind::CheckBox>(&range.control.kind.value);
  if (!box) return std::unexpected(CmdError::not_available("the selection isn't in a check box"));
  // Tested before anything is edited. A control locked only against deletion passes.
  if (lock_edit(range.control.lock)) return std::unexpected(locked(session, std::string(CONTENTS_LOCKED)));
  const bool checked = p::boolean(params, "value").value_or(!box->checked);
  // Each state has its own font, because the two symbols may come from different ones.
  const std::string& font = checked ? box->checked_font : box->unchecked_font;
  TRY(put_symbol(session, range, *box, utf8(checked ? box->checked_char : box->unchecked_char), font, false));
  if (ContentControl* c = session.doc.control_mut(range.start)) {
    if (auto* stored = std::get_if<ControlKind::CheckBox>(&c->kind.value)) stored->checked = checked;
    // Setting a state counts as giving a value, even when it equals the old one.
    c->showing_placeholder = false;
  }
  return json::Value::object({{"checked", json::Value(checked)}});
}

// Picks an entry by index, else by value, else by display text, and puts its display text into the
// control. When several entries match, the first one wins.
CmdResult<json::Value> choose_item(Session& session, const json::Value& params) {
  const ControlRange range = TRY(target(session, params));
  const std::vector<doc::ListItem>* items = items_of(range.control);
  if (!items) return std::unexpected(CmdError::not_available("the selection isn't in a combo box or drop-down list"));
  if (lock_edit(range.control.lock)) return std::unexpected(locked(session, std::string(CONTENTS_LOCKED)));

  const doc::ListItem* chosen = nullptr;
  auto no_entry = [] { return std::unexpected(CmdError::bad_params("no such entry")); };
  // An index that is negative or isn't a number counts as missing, so "value" and then "text" get
  // their turn.
  if (std::optional<uint64_t> index = index_param(params)) {
    if (*index >= items->size()) return no_entry();
    chosen = &(*items)[static_cast<size_t>(*index)];
  } else if (std::optional<std::string_view> value = p::str(params, "value")) {
    for (const doc::ListItem& item : *items) {
      // Compares with the effective value, so an entry without a value of its own is found by its
      // display text.
      if (effective_value(item) == *value) {
        chosen = &item;
        break;
      }
    }
    if (!chosen) return no_entry();
  } else if (std::optional<std::string_view> text = p::str(params, "text")) {
    for (const doc::ListItem& item : *items) {
      if (item.display == *text) {
        chosen = &item;
        break;
      }
    }
    if (!chosen) return no_entry();
  } else {
    // Reached when none of the three parameters could be used; a usable one that matches nothing
    // is answered with "no such entry" instead.
    return std::unexpected(CmdError::bad_params("give index, value or text"));
  }

  // Both texts are copied before the document is edited, since they are needed afterwards for the
  // stored value and the answer.
  const std::string display = chosen->display;
  const std::string value = effective_value(*chosen);
  const Pos end = TRY(set_content(session, range, display, content_base(session, range)));
  if (ContentControl* c = session.doc.control_mut(range.start)) {
    // The control is either a combo box or a drop-down list, so one of these two lines takes
    // effect.
    if (auto* combo = std::get_if<ControlKind::ComboBox>(&c->kind.value)) combo->last_value = value;
    if (auto* list = std::get_if<ControlKind::DropDown>(&c->kind.value)) list->last_value = value;
    c->showing_placeholder = false;
  }
  // `end` lies in front of the end anchor; stepping over it leaves the caret outside the control,
  // so typing goes on after it.
  session.sel = Selection::caret(after(end));
  return json::Value::object({{"display", json::Value(display)}, {"value", json::Value(value)}});
}

// Sets a date picker's day: the text on show follows the control's own picture, and the stored
// date is kept in a fixed form. Whatever picture is set, the day can be read back from the stored
// form.
CmdResult<json::Value> set_date(Session& session, const json::Value& params) {
  const ControlRange range = TRY(target(session, params));
  const auto* date = std::get_if<ControlKind::Date>(&range.control.kind.value);
  if (!date) return std::unexpected(CmdError::not_available("the selection isn't in a date picker"));
  if (lock_edit(range.control.lock)) return std::unexpected(locked(session, std::string(CONTENTS_LOCKED)));
  std::optional<std::string_view> given = p::str(params, "date");
  std::optional<Ymd> ymd = given ? parse_date(*given) : std::nullopt;
  // A missing date and one that can't be read give the same error, before anything is changed.
  if (!ymd) return std::unexpected(CmdError::bad_params("date: YYYY-MM-DD"));

  const std::string text = format_date_value(date->format, *ymd);
  const Pos end = TRY(set_content(session, range, text, content_base(session, range)));
  const std::string day = iso_date(*ymd);
  if (ContentControl* c = session.doc.control_mut(range.start)) {
    // Stored as midnight of that day. A time given after the date was dropped by parse_date:
    // "2024-05-06T10:30" is kept as 2024-05-06T00:00:00Z.
    if (auto* stored = std::get_if<ControlKind::Date>(&c->kind.value)) stored->full_date = day + "T00:00:00Z";
    c->showing_placeholder = false;
  }
  session.sel = Selection::caret(after(end));
  return json::Value::object({{"date", json::Value(day)}, {"text", json::Value(text)}});
}

// Takes away the two anchors and leaves the contents in the document, apart from placeholder text,
// which goes with its control.
CmdResult<json::Value> remove_control(Session& session, const json::Value& params) {
  const ControlRange range = TRY(target(session, params));
  if (lock_delete(range.control.lock)) {
    return std::unexpected(locked(session, std::string(NOT_DELETABLE)));
  }
  doc::Document& d = session.doc;
  if (range.control.showing_placeholder) {
    auto cleared = d.delete_range(range.content_start(), range.end);
    if (!cleared) return std::unexpected(CmdError::from(cleared.error()));
  }
  Pos end = range.end;
  // Deleting the placeholder moved the end anchor, so its position is read again. Comparing the
  // starts makes sure that the control found is this one and not another at the same place.
  if (std::optional<ControlRange> now = d.control_at(range.content_start()); now && now->start == range.start) {
    end = now->end;
  }
  // The end goes first: in a shared paragraph, removing the start anchor would move the end one by
  // three bytes and the wrong bytes would be deleted.
  for (const Pos& anchor : {end, range.start}) {
    auto para = d.para_mut(anchor.story, anchor.path);
    if (!para) return std::unexpected(CmdError::from(para.error()));
    // Each anchor is cut out of its own paragraph, so paragraphs and text between the two aren't
    // touched.
    auto removed = (*para)->delete_range(anchor.off, anchor.off + ANCHOR);
    if (!removed) return std::unexpected(CmdError::from(removed.error()));
  }
  // The position is clamped because the anchor that stood there is gone.
  session.sel = Selection::caret(d.clamp(range.start));
  return sel_result(session);
}

CmdResult<json::Value> design_mode(Session& session, const json::Value& params) {
  // Without a "value" the mode flips. It belongs to the session's view, so the document isn't
  // changed.
  const bool on = p::boolean(params, "value").value_or(!session.view.design_mode);
  session.view.design_mode = on;
  return json::Value::object({{"designMode", json::Value(on)}});
}

}  // namespace brivel::engine::cmd::controls
