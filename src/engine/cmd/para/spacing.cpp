// Indents, line spacing and the space around paragraphs, and the East
// Asian line-breaking flags.

#include "doc/document/document.h"
#include "engine/cmd/para/handlers.h"
#include "engine/cmd/para/para.h"
#include "engine/cmd/positions.h"
#include "base/try.h"
#include "engine/p.h"
#include "engine/session.h"

#include <algorithm>
#include <cmath>

namespace brivel::engine::cmd::para {
namespace {

// `indents` limits its values to this size on both sides of 0, so -2000 is stored as -1584.
constexpr float MAX_INDENT = 1584;
constexpr float MAX_SPACE = 1584;
constexpr uint8_t MAX_LIST_LEVEL = 8;
// Each hanging-indent step.
constexpr float HANGING = 36;

// Shared by `indent` and `outdent`. It edits the paragraphs directly instead of through `fmt`, so
// it has to stamp each changed one with a new `rev` itself.
[[nodiscard]] CmdResult<json::Value> step_indents(Session& session, bool in) {
  const doc::StoryRef story = session.sel.focus.story;
  // The floor of 1 keeps a default tab of 0 out of the divisions below.
  const double step = std::max(static_cast<double>(session.doc.settings.default_tab), 1.0);
  for (const doc::Path& path : seen_changed_paths(session)) {
    // A path that leads to no paragraph is skipped and doesn't fail the command.
    if (!session.doc.para(story, path)) continue;
    auto para = session.doc.para_mut(story, path);
    if (!para) return std::unexpected(CmdError::from(para.error()));
    doc::ParaProps& props = (*para)->props.make_mut();
    // A reference to list 0 counts as no list, so such a paragraph has its indent moved.
    if (props.numbering && props.numbering->num != 0) {
      // A list item moves one level; its indents stay.
      uint8_t& level = props.numbering->level;
      // The sums are done as int: level 0 minus 1 gives -1, which the limit turns back into 0,
      // where a uint8_t would wrap to 255.
      if (in) level = static_cast<uint8_t>(std::min<int>(level + 1, MAX_LIST_LEVEL));
      else level = static_cast<uint8_t>(std::max<int>(level - 1, 0));
    } else {
      // Starts from the resolved indent, so one inherited from the style counts too.
      const double m = session.doc.styles->resolve_para_in(props, nullptr).indent_left;
      // With a step of 36, an indent of 40 goes in to 72 and out to 36. One already on a stop
      // moves a whole step: 36 goes to 72 or 0.
      const double to = in ? (std::floor(m / step) + 1) * step : std::max((std::ceil(m / step) - 1) * step, 0.0);
      props.indent_left = static_cast<float>(to);
      // An explicit 0, not a reset, so the paragraph doesn't inherit a character-based indent
      // beside the new value.
      props.indent_left_chars = 0.0f;
    }
    (*para)->rev = doc::para::next_rev();
  }
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> set_spacing(Session& session, doc::LineSpacing value) {
  return fmt(session, [&](doc::ParaProps& props) { props.line_spacing = value; });
}

}  // namespace

CmdResult<json::Value> indent(Session& session, const json::Value&) { return step_indents(session, true); }

CmdResult<json::Value> outdent(Session& session, const json::Value&) { return step_indents(session, false); }

// The left indent grows by 36 on each call while the first line stays at -36 relative to it: from
// 0, two calls give 36, then 72. An unset direct indent counts as 0.
CmdResult<json::Value> hanging_indent(Session& session, const json::Value&) {
  return fmt(session, [](doc::ParaProps& props) {
    props.indent_left = props.indent_left.value_or(0) + HANGING;
    props.indent_first = -HANGING;
    props.indent_left_chars = 0.0f;
    props.indent_first_chars = 0.0f;
  });
}

// Takes one step off, stopping at 0, and clears the first-line indent whatever it was: 72 with -36
// becomes 36 with 0.
CmdResult<json::Value> remove_hanging(Session& session, const json::Value&) {
  return fmt(session, [](doc::ParaProps& props) {
    props.indent_left = std::max(props.indent_left.value_or(0) - HANGING, 0.0f);
    props.indent_first = 0.0f;
    props.indent_left_chars = 0.0f;
    props.indent_first_chars = 0.0f;
  });
}

// A side that isn't given keeps both its indent and its character-based indent.
CmdResult<json::Value> indents(Session& session, const json::Value& params) {
  const std::optional<float> left = p::f32(params, "left");
  const std::optional<float> right = p::f32(params, "right");
  const std::optional<float> first = p::f32(params, "firstLine");
  const auto clamp = [](float v) { return std::clamp(v, -MAX_INDENT, MAX_INDENT); };
  return fmt(session, [&](doc::ParaProps& props) {
    if (left) {
      props.indent_left = clamp(*left);
      props.indent_left_chars = 0.0f;
    }
    if (right) {
      props.indent_right = clamp(*right);
      props.indent_right_chars = 0.0f;
    }
    if (first) {
      props.indent_first = clamp(*first);
      props.indent_first_chars = 0.0f;
    }
  });
}

// The first key present wins, in the order "atLeast", "exactly", "value"; "value" is required only
// when the other two are absent.
CmdResult<json::Value> line_spacing(Session& session, const json::Value& params) {
  using Rule = doc::LineSpacing::Rule;
  if (auto v = p::f32(params, "atLeast")) return set_spacing(session, {Rule::AtLeast, std::clamp(*v, 0.0f, 1584.0f)});
  // An exact height has a lower limit above 0, so a given 0 is stored as 0.7.
  if (auto v = p::f32(params, "exactly")) return set_spacing(session, {Rule::Exactly, std::clamp(*v, 0.7f, 1584.0f)});
  const float value = TRY(p::req_f32(params, "value"));
  return set_spacing(session, {Rule::Multiple, std::clamp(value, 0.06f, 132.0f)});
}

CmdResult<json::Value> single(Session& session, const json::Value&) {
  return set_spacing(session, {doc::LineSpacing::Rule::Multiple, 1.0f});
}

CmdResult<json::Value> double_spacing(Session& session, const json::Value&) {
  return set_spacing(session, {doc::LineSpacing::Rule::Multiple, 2.0f});
}

CmdResult<json::Value> one_and_half(Session& session, const json::Value&) {
  return set_spacing(session, {doc::LineSpacing::Rule::Multiple, 1.5f});
}

CmdResult<json::Value> spacing(Session& session, const json::Value& params) {
  const std::optional<float> before = p::f32(params, "before");
  const std::optional<float> after = p::f32(params, "after");
  return fmt(session, [&](doc::ParaProps& props) {
    if (before) props.space_before = std::clamp(*before, 0.0f, MAX_SPACE);
    if (after) props.space_after = std::clamp(*after, 0.0f, MAX_SPACE);
  });
}

CmdResult<json::Value> add_space_before(Session& session, const json::Value&) {
  // Decided once, before the edit, so a mixed selection ends up uniform: if the current paragraph
  // resolves to 6, all get 0; if to 0, all get 12.
  const float value = cur(session).space_before > 0 ? 0.0f : 12.0f;
  return fmt(session, [&](doc::ParaProps& props) { props.space_before = value; });
}

CmdResult<json::Value> remove_space_after(Session& session, const json::Value&) {
  // Also a toggle: when the current paragraph has no space after, the targets get 8.
  const float value = cur(session).space_after > 0 ? 0.0f : 8.0f;
  return fmt(session, [&](doc::ParaProps& props) { props.space_after = value; });
}

CmdResult<json::Value> asian_typography(Session& session, const json::Value& params) {
  struct Flag {
    std::string_view key;
    // The direct field is optional, the resolved one a plain bool: edits write the first, the
    // reply reads the second.
    std::optional<bool> doc::ParaProps::*field;
    bool doc::ResolvedPara::*resolved;
  };
  static constexpr Flag FLAGS[] = {
      {"kinsoku", &doc::ParaProps::kinsoku, &doc::ResolvedPara::kinsoku},
      {"wordWrap", &doc::ParaProps::word_wrap, &doc::ResolvedPara::word_wrap},
      {"overflowPunct", &doc::ParaProps::overflow_punct, &doc::ResolvedPara::overflow_punct},
      {"topLinePunct", &doc::ParaProps::top_line_punct, &doc::ResolvedPara::top_line_punct},
      {"autoSpaceDE", &doc::ParaProps::auto_space_de, &doc::ResolvedPara::auto_space_de},
      {"autoSpaceDN", &doc::ParaProps::auto_space_dn, &doc::ResolvedPara::auto_space_dn},
  };
  // An empty entry leaves that flag alone, while a given false is written as a direct value.
  std::optional<bool> given[std::size(FLAGS)];
  bool any = false;
  for (size_t k = 0; k < std::size(FLAGS); ++k) {
    given[k] = p::boolean(params, FLAGS[k].key);
    any = any || given[k].has_value();
  }
  json::Value result = sel_result(session);
  // `fmt` stamps every target even when nothing changes, so a call without flags skips it and only
  // reports.
  if (any) {
    result = TRY(fmt(session, [&](doc::ParaProps& props) {
      for (size_t k = 0; k < std::size(FLAGS); ++k) {
        if (given[k]) props.*FLAGS[k].field = *given[k];
      }
    }));
  }
  // Read after the edit, so the reply shows the new state, with inherited values filled in, of the
  // current paragraph alone.
  const doc::ResolvedPara now = cur(session);
  json::Value flags = json::Value::object();
  for (const Flag& flag : FLAGS) flags.set(flag.key, json::Value(now.*flag.resolved));
  result.set("asianTypography", std::move(flags));
  return result;
}

}  // namespace brivel::engine::cmd::para
