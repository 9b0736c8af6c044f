#pragma once
// Showing markup, the proofing review, growing the selection, the theme's
// effects, and the reading and page-movement views.

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <string_view>

namespace brivel::engine::cmd::tools {

/// "review.showMarkup": sets (a boolean "value") or inverts the display of
/// tracked changes and comments; {"value": shown}.
[[nodiscard]] CmdResult<json::Value> show_markup(Session& session, const json::Value& params);
/// "review.editor": "review.spelling" with the same parameters.
[[nodiscard]] CmdResult<json::Value> editor(Session& session, const json::Value& params);
/// The selection command that grows the selection one step: a word from a
/// caret, then its sentence, its paragraph, the whole story.
std::string_view extend_step(const Session& session);
/// "select.extend": runs extend_step's command.
[[nodiscard]] CmdResult<json::Value> select_extend(Session& session, const json::Value& params);
/// "design.effects": the theme name becomes its base name with the effects
/// "name" (default "Subtle") in parentheses.
[[nodiscard]] CmdResult<json::Value> design_effects(Session& session, const json::Value& params);
/// "view.immersive": read mode switched, focus following it; {"value": on}.
[[nodiscard]] CmdResult<json::Value> view_immersive(Session& session, const json::Value& params);
/// "view.vertical": pages one below the other, no fit.
[[nodiscard]] CmdResult<json::Value> view_vertical(Session& session, const json::Value& params);
/// "view.sideToSide": pages side by side, fitted as multiple pages.
[[nodiscard]] CmdResult<json::Value> view_side_to_side(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::tools
