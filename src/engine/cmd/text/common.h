#pragma once

// Helpers the text commands' sources share.

#include "doc/core/position.h"
#include "doc/fwd.h"
#include "engine/cmd_error.h"

#include <optional>

namespace brivel::engine::cmd::text {

inline CmdError doc_error(const doc::DocError& e) { return CmdError::from(e); }

/// Gives the paragraph a new revision, so that what was laid out or
/// measured from its old text is seen to be stale.
void restamp(doc::Paragraph& para);

/// The last paragraph in reading order of `blocks` (whose path is
/// `prefix`), nested tables included: walks those blocks only, from their
/// end.
std::optional<doc::Path> last_para_in_blocks(const doc::BlockList& blocks, const doc::Path& prefix);

}  // namespace brivel::engine::cmd::text
