#pragma once
// The caret module: moving the caret and making selections. None of its
// commands changes the document; they change the selection and the caret
// state of the session (goal_x, caret_page, the typing properties).
//
// Movement by characters, words, paragraphs and story ends works on the
// model; movement by lines and pages and the mapping of page points to
// positions ask the laid-out document (Session::layout). In a paragraph
// holding right-to-left text the arrow keys move in display order along
// the laid-out line, and by caret stops where nothing is laid out.

#include <span>

#include "engine/command.h"

namespace brivel::engine::cmd::caret {

/// The module's 24 commands in their fixed order, "caret.left" to
/// "select.collapse".
std::span<const CommandSpec> specs();

}  // namespace brivel::engine::cmd::caret
