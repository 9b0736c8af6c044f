// The guards on typed, pasted and deleted text, and the lookups the
// control commands share.
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/controls/internal.h"

#include "base/try.h"
#include "doc/document/control.h"
#include "doc/document/document.h"
#include "doc/object/markers.h"
#include "doc/table/table.h"
#include "doc/text/anchors.h"
#include "doc/style/style_sheet.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

namespace brivel::engine::cmd::controls {
namespace {

using namespace detail;
using doc::ContentControl;
using doc::ControlKind;
using doc::ControlLock;
using doc::ControlRange;
using doc::Pos;

// Nested controls that share an edge: how many the caret leaves at most.
constexpr int MAX_LEAVES = 16;

// The refusal of typing into a control whose contents take no text; empty
// when it takes text.
std::string_view typing_refusal(const ContentControl& c) {
  if (contents_locked(c)) return CONTENTS_LOCKED;
  const auto& k = c.kind.value;
  if (std::holds_alternative<ControlKind::CheckBox>(k)) {
    return "Click the check box (or use Toggle Check Box) to change it.";
  }
  if (std::holds_alternative<ControlKind::DropDown>(k)) return "Choose an entry from the list.";
  if (std::holds_alternative<ControlKind::Picture>(k)) return HOLDS_PICTURE;
  return {};
}

// A drop-down list showing its placeholder takes what is first typed into
// it in place of the placeholder, as it takes a field or a picture put
// there; once it shows something else it takes no typing.
bool takes_first_text(const ContentControl& c) {
  return c.showing_placeholder && !contents_locked(c) && std::holds_alternative<ControlKind::DropDown>(c.kind.value);
}

// Both anchors in one paragraph with nothing between them.
bool is_empty(const ControlRange& r) { return r.start.path == r.end.path && r.end.off == r.start.off + ANCHOR; }

// Whether all the text of a control inside one paragraph is marked deleted.
bool reads_empty(const doc::Document& d, const ControlRange& r) {
  const doc::Paragraph* p = r.start.path == r.end.path ? d.para_at(r.start) : nullptr;
  return p && seen_text(*p, r.start.off + ANCHOR, r.end.off).empty();
}

const doc::InlineObject* object_at(const doc::Paragraph& p, uint64_t off) {
  auto found = p.object_at(off);
  return found ? found->first : nullptr;
}

// The placeholder style: grey text, built in, sorted with the rarely used.
doc::Style placeholder_style() {
  doc::Style s;
  s.id = PLACEHOLDER_STYLE;
  s.name = "Placeholder Text";
  s.kind = doc::StyleKind::Character;
  s.based_on = "DefaultParagraphFont";
  s.chr.color = doc::TextColor::of(doc::Rgb{0x66, 0x66, 0x66});
  s.priority = 99;
  s.builtin = true;
  return s;
}

// One event of a block's control markers, as the story pairs them: an
// anchor of a paragraph (with its offset) or an entry of a table's wrap.
struct Event {
  bool opens = false;
  std::optional<uint64_t> off;
  const ContentControl* control = nullptr;
};

// The events of one block in order: a paragraph's anchors, or a table's
// wrap opens and then its closes.
std::vector<Event> para_events(const doc::Paragraph& p) {
  std::vector<Event> out;
  if (p.objects.empty()) return out;
  const std::vector<uint64_t> offs = p.object_offsets();
  for (size_t n = 0; n < offs.size() && n < p.objects.size(); ++n) {
    const doc::InlineObject& o = p.objects[n];
    if (const auto* start = o.as<doc::InlineObject::ControlStart>()) {
      out.push_back({true, offs[n], start->control.get()});
    } else if (o.is<doc::InlineObject::ControlEnd>()) {
      out.push_back({false, offs[n], nullptr});
    }
  }
  return out;
}

// A place between two markers of a block list: before object `index` of
// paragraph `block`, or before event `index` of a table's wrap (its opens,
// then its closes).
struct Cursor {
  size_t block = 0;
  size_t index = 0;
};

size_t wrap_events(const doc::Table& t) {
  return t.controls.open.size() + std::min(t.controls.close, doc::control::MAX_WRAP_CLOSES);
}

uint64_t offset_of(const doc::Paragraph& p, size_t object) {
  const std::vector<uint64_t> offs = p.object_offsets();
  return object < offs.size() ? offs[object] : p.text.size();
}

// The nearest open before the cursor that nothing between closes; the
// cursor moves onto it. False at the start of the list. Only the markers
// are looked at, so that a walk over many blocks allocates nothing.
bool open_before(const doc::BlockList& list, Cursor& at, Event& found) {
  size_t closed = 0;
  for (size_t b = at.block + 1; b-- > 0;) {
    // A checked chunk wholly before the cursor whose unpaired opens are all
    // closed after it is stepped over by its counts.
    if (b != at.block) {
      const doc::BlockList::ChunkView c = list.chunk(list.chunk_holding(b));
      if (c.stamp != 0 && b == c.start + c.size - 1 && closed >= c.control_opens) {
        closed = closed - c.control_opens + c.control_closes;
        b = c.start;
        continue;
      }
    }
    const doc::Block& block = *list[b];
    if (const doc::Paragraph* p = block.para()) {
      const size_t anchored = doc::anchored_objects(*p);
      size_t e = b == at.block ? std::min(at.index, anchored) : anchored;
      while (e-- > 0) {
        const doc::InlineObject& o = p->objects[e];
        if (o.is<doc::InlineObject::ControlEnd>()) {
          ++closed;
        } else if (const auto* start = o.as<doc::InlineObject::ControlStart>()) {
          if (closed > 0) {
            --closed;
            continue;
          }
          at = Cursor{b, e};
          found = Event{true, offset_of(*p, e), start->control.get()};
          return true;
        }
      }
    } else if (const doc::Table* t = block.table()) {
      const size_t opens = t->controls.open.size();
      size_t e = b == at.block ? std::min(at.index, wrap_events(*t)) : wrap_events(*t);
      while (e-- > 0) {
        if (e >= opens) {
          ++closed;
        } else if (closed > 0) {
          --closed;
        } else {
          at = Cursor{b, e};
          found = Event{true, std::nullopt, &t->controls.open[e]};
          return true;
        }
      }
    }
  }
  return false;
}

// The nearest close at or after the cursor that nothing between opens; the
// cursor moves past it. False at the end of the list.
bool close_after(const doc::BlockList& list, Cursor& at, Event& found, size_t& found_block) {
  size_t open = 0;
  for (size_t b = at.block; b < list.size(); ++b) {
    // A checked chunk wholly after the cursor whose unpaired closes all
    // pair with opens before it is stepped over by its counts.
    if (b != at.block || at.index == 0) {
      const doc::BlockList::ChunkView c = list.chunk(list.chunk_holding(b));
      if (c.stamp != 0 && b == c.start && open >= c.control_closes) {
        open = open - c.control_closes + c.control_opens;
        b = c.start + c.size - 1;
        continue;
      }
    }
    const doc::Block& block = *list[b];
    if (const doc::Paragraph* p = block.para()) {
      const size_t anchored = doc::anchored_objects(*p);
      for (size_t e = b == at.block ? at.index : 0; e < anchored; ++e) {
        const doc::InlineObject& o = p->objects[e];
        if (o.is<doc::InlineObject::ControlStart>()) {
          ++open;
        } else if (o.is<doc::InlineObject::ControlEnd>()) {
          if (open > 0) {
            --open;
            continue;
          }
          at = Cursor{b, e + 1};
          found = Event{false, offset_of(*p, e), nullptr};
          found_block = b;
          return true;
        }
      }
    } else if (const doc::Table* t = block.table()) {
      const size_t opens = t->controls.open.size();
      for (size_t e = b == at.block ? at.index : 0; e < wrap_events(*t); ++e) {
        if (e < opens) {
          ++open;
        } else if (open > 0) {
          --open;
        } else {
          at = Cursor{b, e + 1};
          found = Event{false, std::nullopt, nullptr};
          found_block = b;
          return true;
        }
      }
    }
  }
  return false;
}

// The innermost inline control of one block list around the place between
// `back` and `fwd` (the same place at first): the opens before it are tried
// from the nearest outward, each paired with the next unpaired close after
// it, as brackets pair.
std::optional<ControlRange> innermost_in(const doc::BlockList& list, const doc::Path& prefix, doc::StoryRef story,
                                         Cursor back, Cursor fwd) {
  Event open;
  while (open_before(list, back, open)) {
    const size_t open_block = back.block;
    Event close;
    size_t close_block = 0;
    // An open without a close pairs with nothing: the next one out is tried
    // against the same closes.
    Cursor probe = fwd;
    if (!close_after(list, probe, close, close_block)) continue;
    fwd = probe;
    if (!open.off || !close.off) continue;
    doc::Path start_path = prefix;
    start_path.push(static_cast<uint32_t>(open_block));
    doc::Path end_path = prefix;
    end_path.push(static_cast<uint32_t>(close_block));
    ControlRange r;
    r.control = *open.control;
    r.start = Pos{story, std::move(start_path), *open.off};
    r.end = Pos{story, std::move(end_path), *close.off};
    return r;
  }
  return std::nullopt;
}

// The refusal of deleting start..end: the controls of the story in the
// order they close, the first refusal winning. A control taken whole is
// refused only when locked against deletion, one cut into only when its
// contents are locked.
std::optional<std::string_view> refusal_for(const ControlRange& r, const Pos& start, const Pos& end) {
  const Pos after{r.end.story, r.end.path, r.end.off + ANCHOR};
  if (start <= r.start && end >= after) {
    if (delete_locked(r.control)) return NOT_DELETABLE;
  } else if (start < r.end && end > r.content_start()) {
    if (contents_locked(r.control)) return CONTENTS_LOCKED;
  }
  return std::nullopt;
}

std::optional<std::string_view> refusal_in_story(const Session& session, const Pos& start, const Pos& end) {
  for (const ControlRange& r : session.doc.control_ranges(start.story)) {
    if (auto refusal = refusal_for(r, start, end)) return refusal;
  }
  return std::nullopt;
}

// How deep the block list of a path lies among tables.
size_t list_depth(const doc::Path& path) { return path.empty() ? 0 : (path.size() - 1) / 3; }

// A deletion inside one paragraph meets only the controls with an anchor
// in it and those around its start. They are taken in the order the story
// lists them: list by list from the outermost, and in one list as the
// pairing closes them (the pairs inside by their ends, then the controls
// opened inside from the innermost, then those around).
std::optional<std::string_view> refusal_in_para(const Session& session, const Pos& start, const Pos& end) {
  const doc::Paragraph* p = session.doc.para_at(start);
  if (!p) return std::nullopt;
  std::vector<std::pair<size_t, std::string_view>> refusals;
  auto consider = [&](const ControlRange& r) {
    if (auto refusal = refusal_for(r, start, end)) refusals.emplace_back(list_depth(r.start.path), *refusal);
  };
  struct Open {
    uint64_t off;
    const ContentControl* control;
  };
  std::vector<Open> opened;
  for (const Event& e : para_events(*p)) {
    if (!e.off || *e.off < start.off || *e.off >= end.off) continue;
    if (e.opens) {
      opened.push_back({*e.off, e.control});
    } else if (!opened.empty()) {
      const Open o = opened.back();
      opened.pop_back();
      ControlRange r;
      r.control = *o.control;
      r.start = Pos{start.story, start.path, o.off};
      r.end = Pos{start.story, start.path, *e.off};
      consider(r);
    }
  }
  // Opened inside and closed beyond: each is found around its own content
  // start, which also tells an inline control from an open that a table's
  // wrap closes.
  for (size_t k = opened.size(); k-- > 0;) {
    std::optional<ControlRange> r = control_around(session, Pos{start.story, start.path, opened[k].off + ANCHOR});
    if (r && r->start.path == start.path && r->start.off == opened[k].off) consider(*r);
  }
  std::optional<ControlRange> around = control_around(session, start);
  for (size_t level = 0; around && level < 1024; ++level) {
    consider(*around);
    around = control_around(session, around->start);
  }
  std::stable_sort(refusals.begin(), refusals.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  if (refusals.empty()) return std::nullopt;
  return refusals.front().second;
}

}  // namespace

namespace detail {

bool holds_value_only(const ControlKind& kind) {
  return !kind.is<ControlKind::RichText>() && !kind.is<ControlKind::Gallery>() &&
         !kind.is<ControlKind::RepeatingSection>() && !kind.is<ControlKind::RepeatingSectionItem>();
}

bool single_line(const ControlKind& kind) {
  if (const auto* plain = std::get_if<ControlKind::Text>(&kind.value)) return !plain->multi_line;
  return kind.is<ControlKind::CheckBox>() || kind.is<ControlKind::DropDown>();
}

bool contents_locked(const ContentControl& c) {
  return c.lock == ControlLock::ContentLocked || c.lock == ControlLock::SdtContentLocked;
}

bool delete_locked(const ContentControl& c) {
  return c.lock == ControlLock::SdtLocked || c.lock == ControlLock::SdtContentLocked;
}

std::string placeholder_of(const ContentControl& c) {
  if (!c.placeholder_text.empty()) return c.placeholder_text;
  return std::string(doc::default_placeholder_text(c.kind));
}

const doc::CharProps& props_holding(const doc::Paragraph& p, uint64_t off) {
  uint64_t end = 0;
  for (const doc::Run& r : p.runs) {
    end += r.len;
    if (end > off) return *r.props;
  }
  return *p.mark;
}

bool is_blank(std::string_view text) {
  for (size_t k = 0; k < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, k);
    k += d.len;
    const char32_t c = d.cp;
    const bool space = c == U' ' || c == U'\u00A0' || c == U'\u1680' || (c >= U'\u2000' && c <= U'\u200A') ||
                       c == U'\u2028' || c == U'\u2029' || c == U'\u202F' || c == U'\u205F' || c == U'\u3000';
    if (!space) return false;
  }
  return true;
}

std::string utf8(char32_t c) {
  std::string out;
  unicode::append_utf8(out, c);
  return out;
}

std::string iso_date(const Ymd& date) {
  std::string out(10, '-');
  auto put = [&](size_t at, uint32_t value, size_t width) {
    for (size_t k = width; k-- > 0;) {
      out[at + k] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
  };
  put(0, static_cast<uint32_t>(date.year), 4);
  put(5, date.month, 2);
  put(8, date.day, 2);
  return out;
}

}  // namespace detail

std::optional<ControlRange> control_around(const Session& session, const Pos& pos) {
  // The story's markers are paired outward from the position, list by list
  // up through the tables around it, so that finding the control around
  // the caret costs the distance to its anchors rather than a walk of the
  // whole story.
  if (doc::obj::live_control_starts() == 0) return std::nullopt;
  const doc::Document& d = session.doc;
  const doc::Paragraph* p = d.para_at(pos);
  if (!p) return std::nullopt;
  size_t before = 0;
  for (uint64_t off : p->object_offsets()) before += off < pos.off ? 1 : 0;
  // The empty path is block 0's.
  doc::Path path = pos.path.empty() ? doc::Path::top(0) : pos.path;
  Cursor at{path.last(), before};
  while (true) {
    doc::Path prefix = path;
    prefix.pop();
    // Lists below the deepest level walked are not paired.
    const bool paired = prefix.size() / 3 <= doc::control::MAX_LEVEL;
    const doc::BlockList* list = d.container(pos.story, path);
    if (list && paired && at.block < list->size()) {
      if (auto found = innermost_in(*list, prefix, pos.story, at, at)) return found;
    }
    // Out to the table holding this list: between its wrap's opens and
    // closes.
    if (path.size() < 4) return std::nullopt;
    doc::Path table = path;
    table.pop();
    table.pop();
    table.pop();
    const doc::BlockList* outer = d.container(pos.story, table);
    if (!outer || table.last() >= outer->size()) return std::nullopt;
    const doc::Table* t = (*outer)[table.last()]->table();
    at = Cursor{table.last(), t ? t->controls.open.size() : 0};
    path = std::move(table);
  }
}

namespace {

// The position just after the outermost control around `pos` that `leaves`
// holds for; `pos` itself when there is none.
template <typename Leaves>
Pos past_controls(const Session& session, const Pos& pos, Leaves leaves) {
  std::optional<Pos> after;
  std::optional<ControlRange> around = control_around(session, pos);
  // Outward, control by control: a control's start anchor lies inside the
  // control around it.
  for (int level = 0; around && level < MAX_LEAVES; ++level) {
    if (leaves(around->control.kind)) after = Pos{around->end.story, around->end.path, around->end.off + ANCHOR};
    around = control_around(session, around->start);
  }
  return after.value_or(pos);
}

}  // namespace

Pos past_check_boxes(const Session& session, const Pos& pos) {
  return past_controls(session, pos, [](const ControlKind& kind) { return kind.is<ControlKind::CheckBox>(); });
}

Pos past_value_controls(const Session& session, const Pos& pos) {
  return past_controls(session, pos, holds_value_only);
}

namespace {

// The outermost check box around `pos`: a file may nest controls in one.
std::optional<ControlRange> outermost_check_box(const Session& session, const Pos& pos) {
  std::optional<ControlRange> found;
  std::optional<ControlRange> around = control_around(session, pos);
  for (int level = 0; around && level < MAX_LEAVES; ++level) {
    if (around->control.kind.is<ControlKind::CheckBox>()) found = around;
    around = control_around(session, around->start);
  }
  return found;
}

Pos just_after(const ControlRange& range) { return Pos{range.end.story, range.end.path, range.end.off + ANCHOR}; }

}  // namespace

std::pair<Pos, Pos> beside_check_boxes(const Session& session, const Pos& start, const Pos& end) {
  // A range across stories is refused by whoever inserts over it.
  if (doc::obj::live_control_starts() == 0 || start.story != end.story) return {start, end};
  const std::optional<ControlRange> first = outermost_check_box(session, start);
  const std::optional<ControlRange> last = start == end ? first : outermost_check_box(session, end);
  if (first && last && first->start == last->start) return {just_after(*first), just_after(*first)};
  Pos from = first ? just_after(*first) : start;
  Pos to = last ? last->start : end;
  if (to < from) to = from;
  return {std::move(from), std::move(to)};
}

void leave_check_boxes(Session& session) {
  const auto [start, end] = session.sel.ordered();
  auto [from, to] = beside_check_boxes(session, start, end);
  if (from == start && to == end) return;
  const bool backward = session.sel.focus < session.sel.anchor;
  session.sel = backward ? Selection{std::move(to), std::move(from)} : Selection{std::move(from), std::move(to)};
}

CmdError locked(Session& session, std::string message) {
  session.last_error = message;
  return CmdError::failed(std::move(message));
}

doc::CharProps content_base(const Session& session, const ControlRange& range) {
  const doc::Paragraph* p = session.doc.para_at(range.start);
  if (!p) return doc::CharProps{};
  const uint64_t at = is_empty(range) ? range.start.off : range.start.off + ANCHOR;
  doc::CharProps props = props_holding(*p, at);
  if (props.style == PLACEHOLDER_STYLE) props.style = std::nullopt;
  return props;
}

doc::CharProps placeholder_props(Session& session, const doc::CharProps& base) {
  if (!session.doc.styles->get(PLACEHOLDER_STYLE)) session.doc.styles.make_mut().styles.push_back(placeholder_style());
  doc::CharProps props = base;
  props.style = std::string(PLACEHOLDER_STYLE);
  return props;
}

CmdResult<std::optional<doc::CharProps>> prepare_edit(Session& session) {
  const doc::Document& d = session.doc;
  if (session.sel.is_collapsed()) {
    const Pos typing = d.typing_pos(session.sel.focus);
    if (typing != session.sel.focus) session.sel = Selection::caret(typing);
  }
  for (int pass = 0; pass < MAX_LEAVES && session.sel.is_collapsed(); ++pass) {
    const Pos caret = session.sel.focus;
    std::optional<ControlRange> around = control_around(session, caret);
    if (!around || typing_refusal(around->control).empty() || takes_first_text(around->control)) break;
    if (caret == around->end) {
      session.sel = Selection::caret(Pos{caret.story, caret.path, around->end.off + ANCHOR});
    } else if (caret == around->content_start()) {
      session.sel = Selection::caret(around->start);
    } else {
      break;
    }
  }

  const auto [start, end] = session.sel.ordered();
  std::optional<ControlRange> around = control_around(session, start);
  if (!around) return std::nullopt;
  if (std::string_view refusal = typing_refusal(around->control);
      !refusal.empty() && !(takes_first_text(around->control) && around->contains(end))) {
    return std::unexpected(locked(session, std::string(refusal)));
  }
  if (!around->control.showing_placeholder || !around->contains(end)) return std::nullopt;
  TRY(refuse_placeholder_untracked(session));
  doc::CharProps base = content_base(session, *around);
  session.sel = Selection{around->content_start(), around->end};
  if (ContentControl* c = session.doc.control_mut(around->start)) c->showing_placeholder = false;
  return std::optional<doc::CharProps>(std::move(base));
}

CmdResult<void> refuse_placeholder_untracked(const Session& session) {
  return refuse_untracked(session, "replacing a content control's placeholder");
}

CmdResult<void> check_delete(Session& session, const Pos& start, const Pos& end) {
  if (start.story != end.story) return {};
  if (doc::obj::live_control_starts() == 0) return {};
  std::optional<std::string_view> refusal =
      start.path == end.path ? refusal_in_para(session, start, end) : refusal_in_story(session, start, end);
  if (refusal) return std::unexpected(locked(session, std::string(*refusal)));
  return {};
}

CmdResult<void> restore_placeholder(Session& session) {
  std::optional<ControlRange> around = control_around(session, session.sel.focus);
  if (!around || around->control.showing_placeholder) return {};
  const std::string text = placeholder_of(around->control);
  if (text.empty()) return {};
  // A control whose text is all deleted under tracking reads empty too.
  if (!is_empty(*around) && !reads_empty(session.doc, *around)) return {};
  // Showing the placeholder is no tracked change: Reject All could not
  // take it back.
  TRY(refuse_untracked(session, "emptying a content control"));
  if (!is_empty(*around)) return {};
  const doc::CharProps props = placeholder_props(session, content_base(session, *around));
  const Pos at = around->content_start();
  if (auto inserted = session.doc.insert_text(at, text, props); !inserted) {
    return std::unexpected(CmdError::from(inserted.error()));
  }
  if (ContentControl* c = session.doc.control_mut(around->start)) c->showing_placeholder = true;
  session.sel = Selection::caret(at);
  return {};
}

bool refuses_paragraph(const Session& session) {
  std::optional<ControlRange> around = control_around(session, session.sel.focus);
  return around && single_line(around->control.kind);
}

CmdResult<ControlRange> target(const Session& session, const json::Value& params) {
  const doc::Document& d = session.doc;
  const json::Value* name = params.is_object() ? params.get("control") : nullptr;
  if (name && name->is_string()) {
    const std::string& wanted = name->string_value();
    const doc::StoryRef caret_story = session.sel.focus.story;
    std::vector<doc::StoryRef> stories{caret_story};
    if (!caret_story.is_body()) stories.push_back(doc::StoryRef::body());
    for (doc::StoryRef story : stories) {
      std::optional<ControlRange> best;
      for (ControlRange& r : d.control_ranges(story)) {
        if (r.control.tag != wanted && r.control.title != wanted) continue;
        if (!best || r.start < best->start) best = std::move(r);
      }
      if (best) return std::move(*best);
    }
    return std::unexpected(
        CmdError::failed(fmt::format("no content control is called {}", json::Value(wanted).to_compact())));
  }
  const json::Value* at = params.is_object() ? params.get("at") : nullptr;
  std::optional<Pos> given = at ? parse_pos(*at) : std::nullopt;
  const Pos pos = given ? *given : session.sel.focus;
  std::optional<ControlRange> found = control_around(session, pos);
  if (!found) {
    if (const doc::Paragraph* p = d.para_at(pos)) {
      const doc::InlineObject* here = object_at(*p, pos.off);
      if (here && here->is<doc::InlineObject::ControlStart>()) {
        found = control_around(session, Pos{pos.story, pos.path, pos.off + ANCHOR});
      } else if (pos.off >= ANCHOR) {
        const doc::InlineObject* before = object_at(*p, pos.off - ANCHOR);
        if (before && before->is<doc::InlineObject::ControlEnd>()) {
          found = control_around(session, Pos{pos.story, pos.path, pos.off - ANCHOR});
        }
      }
    }
  }
  if (!found) return std::unexpected(CmdError::not_available("the selection isn't in a content control"));
  return std::move(*found);
}

}  // namespace brivel::engine::cmd::controls
