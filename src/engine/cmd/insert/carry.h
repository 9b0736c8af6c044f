#pragma once
// The notes, comments, headers and footers that content inserted from
// another file brings along.

#include "doc/document/document.h"
#include "engine/cmd_error.h"
#include "engine/fwd.h"

namespace brivel::engine::cmd::insert {

/// Adds to the session's document, under fresh ids, the stories of the
/// other file (`parts`, `comments`: its own) that the fragment refers to:
/// the notes of its references, the comments anchored in it with their
/// threads, the headers and footers of its section breaks, and what those
/// refer to in turn. The fragment's references, its text boxes' and those
/// of the added stories are changed to the new ids; a reference to
/// something the file does not hold is removed. The boxes the added
/// stories show are adopted from `fragment.parts`.
[[nodiscard]] CmdResult<void> carry_stories(Session& session, doc::Fragment& fragment, const doc::PartMap& parts,
                                            const doc::CommentMap& comments);

}  // namespace brivel::engine::cmd::insert
