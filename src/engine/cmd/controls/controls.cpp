// The guards on typed, pasted and deleted text, and the lookups the
// control commands share.
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/controls/internal.h"

#include "doc/document/control.h"
#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "engine/cmd/positions.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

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
  if (std::holds_alternative<ControlKind::Picture>(k)) return "This content control holds a picture.";
  return {};
}

// Both anchors in one paragraph with nothing between them.
bool is_empty(const ControlRange& r) { return r.start.path == r.end.path && r.end.off == r.start.off + ANCHOR; }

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

// The control opened by the start anchor at `start` in the paragraph, when
// its end anchor lies in the same paragraph after `from` with the anchors
// between balanced.
std::optional<uint64_t> end_in_para(const doc::Paragraph& p, uint64_t from) {
  size_t open = 0;
  for (uint64_t off : p.object_offsets()) {
    if (off < from) continue;
    const doc::InlineObject* o = object_at(p, off);
    if (!o) continue;
    if (o->is<doc::InlineObject::ControlStart>()) {
      ++open;
    } else if (o->is<doc::InlineObject::ControlEnd>()) {
      if (open == 0) return off;
      --open;
    }
  }
  return std::nullopt;
}

}  // namespace

namespace detail {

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
  const doc::Document& d = session.doc;
  const doc::Paragraph* p = d.para_at(pos);
  if (!p) return std::nullopt;
  // The innermost start before the position whose end follows it in the
  // same paragraph: brackets matched inside one paragraph match the same
  // way in the whole story, so that control is the one around.
  const std::vector<uint64_t> offs = p->object_offsets();
  size_t closed = 0;
  for (size_t k = offs.size(); k-- > 0;) {
    const uint64_t off = offs[k];
    if (off >= pos.off) continue;
    const doc::InlineObject* o = object_at(*p, off);
    if (!o) continue;
    if (o->is<doc::InlineObject::ControlEnd>()) {
      ++closed;
    } else if (const auto* s = o->as<doc::InlineObject::ControlStart>()) {
      if (closed > 0) {
        --closed;
        continue;
      }
      std::optional<uint64_t> end = end_in_para(*p, pos.off);
      if (!end) break;
      ControlRange r;
      r.control = *s->control;
      r.start = Pos{pos.story, pos.path, off};
      r.end = Pos{pos.story, pos.path, *end};
      return r;
    }
  }
  return d.control_at(pos);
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
    if (!around || typing_refusal(around->control).empty()) break;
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
  if (std::string_view refusal = typing_refusal(around->control); !refusal.empty()) {
    return std::unexpected(locked(session, std::string(refusal)));
  }
  if (!around->control.showing_placeholder || !around->contains(end)) return std::nullopt;
  doc::CharProps base = content_base(session, *around);
  session.sel = Selection{around->content_start(), around->end};
  if (ContentControl* c = session.doc.control_mut(around->start)) c->showing_placeholder = false;
  return std::optional<doc::CharProps>(std::move(base));
}

CmdResult<void> check_delete(Session& session, const Pos& start, const Pos& end) {
  if (start.story != end.story) return {};
  // Only the paragraphs of the deletion and the controls that overlap it
  // matter, but a control may open far before it: the story's list is the
  // one place that pairs the anchors.
  if (!session.doc.story_has_controls(start.story)) return {};
  for (const ControlRange& r : session.doc.control_ranges(start.story)) {
    const Pos after{r.end.story, r.end.path, r.end.off + ANCHOR};
    if (start <= r.start && end >= after) {
      if (delete_locked(r.control)) {
        return std::unexpected(locked(session, std::string(NOT_DELETABLE)));
      }
    } else if (start < r.end && end > r.content_start()) {
      if (contents_locked(r.control)) {
        return std::unexpected(locked(session, std::string(CONTENTS_LOCKED)));
      }
    }
  }
  return {};
}

CmdResult<void> restore_placeholder(Session& session) {
  std::optional<ControlRange> around = control_around(session, session.sel.focus);
  if (!around || !is_empty(*around) || around->control.showing_placeholder) return {};
  const std::string text = placeholder_of(around->control);
  if (text.empty()) return {};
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
  if (!around) return false;
  const auto& k = around->control.kind.value;
  if (const auto* plain = std::get_if<ControlKind::Text>(&k)) return !plain->multi_line;
  return std::holds_alternative<ControlKind::CheckBox>(k) || std::holds_alternative<ControlKind::DropDown>(k);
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
