// Bullets, numbering and list levels: putting the selected paragraphs into
// a list, taking them out, changing their level and restarting a list's
// numbers from the caret's paragraph onwards.

#include "engine/cmd/para/para.h"
#include "engine/cmd/seen.h"

#include "doc/document/document.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/para/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/session.h"
#include "engine/p.h"
#include "json/value.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::para {
namespace {

// The list a paragraph's own properties make it an item of (num above 0).
std::optional<doc::NumRef> item_of(const doc::ParaProps& props) {
  if (props.numbering && props.numbering->num != 0) return props.numbering;
  return std::nullopt;
}

// Two levels number alike: the same format, label text and first number.
bool same_numbers(const doc::Level& a, const doc::Level& b) {
  return a.format == b.format && a.text == b.text && a.start == b.start;
}

struct KindTest {
  // The kind's default levels.
  std::vector<doc::Level> wanted;
  // A "kind" string was given (accepted or not): the levels must number
  // alike too, so that asking for another format switches it instead of
  // taking the paragraphs out of their list.
  bool strict = false;

  bool matches(const doc::Numbering& numbering, uint32_t num_id) const {
    // The first level (the num's override, else its abstract list's)
    // decides what kind a list is.
    const doc::Level* have = numbering.level(num_id, 0);
    if (!have) return false;
    const bool bullet = wanted.front().format == doc::NumFormat::Bullet;
    if ((have->format == doc::NumFormat::Bullet) != bullet) return false;
    if (!strict) return true;
    if (!same_numbers(*have, wanted.front())) return false;
    // The second level tells a legal list (1.1.) from a plain one (a.);
    // bullet lists differ there only in the glyphs other programs choose.
    const doc::Level* second = numbering.level(num_id, 1);
    return bullet || !second || wanted.size() < 2 || same_numbers(*second, wanted[1]);
  }
};

// Joining a list clears the direct indents so the level's apply, and gives
// an unstyled paragraph the list paragraph style.
void join(doc::ParaProps& props, uint32_t num) {
  const uint8_t level = item_of(props) ? props.numbering->level : 0;
  props.numbering = doc::NumRef{num, level};
  props.indent_left.reset();
  props.indent_first.reset();
  props.indent_left_chars.reset();
  props.indent_first_chars.reset();
  if (!props.style || *props.style == "Normal") props.style = "ListParagraph";
}

// Leaving sets num 0, which also overrides a list the style gives.
void leave(doc::ParaProps& props) {
  props.numbering = doc::NumRef{0, 0};
  props.indent_left.reset();
  props.indent_first.reset();
  props.indent_left_chars.reset();
  props.indent_first_chars.reset();
  if (props.style && *props.style == "ListParagraph") props.style.reset();
}

}  // namespace

void join_list(doc::ParaProps& props, uint32_t num) { join(props, num); }

CmdResult<json::Value> list(Session& session, const json::Value& params, doc::ListKind fallback) {
  doc::ListKind kind = fallback;
  bool strict = false;
  bool off = false;
  if (params.is_object()) {
    if (const json::Value* given = p::get(params, "kind"); given && given->is_string()) {
      strict = true;
      if (auto parsed = doc::ListKind::parse(*given->as_string())) kind = *parsed;
    }
    if (const json::Value* given = p::get(params, "off"); given && given->is_bool()) off = *given->as_bool();
  }
  if (off) return fmt(session, leave);

  const KindTest test{doc::levels_for(kind), strict};
  const doc::Numbering& numbering = session.doc.numbering;
  const auto [start, end] = seen_selection(session);
  const std::vector<doc::Path> paths = seen_selected_paths(session);
  const bool all_match = !paths.empty() && std::ranges::all_of(paths, [&](const doc::Path& path) {
    const doc::Paragraph* para = session.doc.para(start.story, path);
    const auto item = para ? item_of(para->props) : std::nullopt;
    return item && test.matches(numbering, item->num);
  });
  if (all_match) return fmt(session, leave);

  std::optional<uint32_t> num;
  if (auto before = seen_prev_para(session.doc, start.story, start.path)) {
    const doc::Paragraph* para = session.doc.para(start.story, seen_first(session.doc, start.story, *before));
    const auto item = para ? item_of(para->props) : std::nullopt;
    if (item && test.matches(numbering, item->num)) num = item->num;
  }
  if (!num && (kind.form == doc::ListKind::Bullet || kind.form == doc::ListKind::Glyph)) {
    num = numbering.find_kind(kind);
  }
  if (!num) num = session.doc.numbering.add_list(kind);
  const uint32_t chosen = *num;
  bool styled = false;
  auto joined = fmt(session, [chosen, &styled](doc::ParaProps& props) {
    join(props, chosen);
    styled = styled || props.style == "ListParagraph";
  });
  // The list paragraph style is built in; a document opened from a file
  // may lack it.
  if (joined && styled) use_builtin_style(session.doc, "ListParagraph");
  return joined;
}

CmdResult<json::Value> bullets(Session& session, const json::Value& params) {
  return list(session, params, doc::ListKind(doc::ListKind::Bullet));
}

CmdResult<json::Value> numbering(Session& session, const json::Value& params) {
  return list(session, params, doc::ListKind(doc::ListKind::Number));
}

CmdResult<json::Value> multilevel(Session& session, const json::Value& params) {
  return list(session, params, doc::ListKind(doc::ListKind::Legal));
}

CmdResult<json::Value> list_level(Session& session, const json::Value& params) {
  uint8_t level = 0;
  const json::Value* given = p::get(params, "level");
  if (given && given->is_number()) {
    const double v = *given->as_f64();
    if (v > 0) level = static_cast<uint8_t>(std::min(std::floor(v), 8.0));
  }
  return fmt(session, [level](doc::ParaProps& props) {
    if (props.numbering) props.numbering->level = level;
  });
}

CmdResult<json::Value> restart_numbering(Session& session, const json::Value&) {
  const doc::Pos caret = session.sel.focus;
  const doc::ParaPropsRef shown = seen_props(session.doc, caret.story, caret.path);
  const auto item = item_of(*shown);
  if (!item) return std::unexpected(CmdError::failed("not in a numbered list"));
  const uint32_t old_num = item->num;
  const std::optional<uint32_t> fresh = session.doc.numbering.restart(old_num);
  if (!fresh) return std::unexpected(CmdError::failed("bad list"));

  // From the caret's paragraph on in reading order, one step at a time: the
  // walk usually ends a few paragraphs on, so the story is not listed. A
  // paragraph joined to the ones before it by deleted breaks reads as the
  // first of them (which accepting leaves): the walk starts there, and
  // goes on or stops by what each paragraph shows.
  for (std::optional<doc::Path> path = seen_first(session.doc, caret.story, caret.path); path;
       path = session.doc.next_para(caret.story, *path)) {
    const doc::Paragraph* now = std::as_const(session.doc).para(caret.story, *path);
    if (!now) continue;
    const auto& numbering = seen_props(session.doc, caret.story, *path)->numbering;
    if (numbering && numbering->num == old_num) {
      if (!now->props->numbering || now->props->numbering->num != old_num) continue;
      auto target = session.doc.para_mut(caret.story, *path);
      if (!target) return std::unexpected(CmdError::from(target.error()));
      (*target)->props.make_mut().numbering->num = *fresh;
      (*target)->rev = doc::para::next_rev();
    } else if (!numbering && !seen_empty(session.doc, caret.story, *path)) {
      break;
    }
  }
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::para
