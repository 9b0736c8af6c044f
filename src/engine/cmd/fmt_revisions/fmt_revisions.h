#pragma once
// Tracked formatting: the hook after every successful mutating command.

#include "engine/fwd.h"

#include <string_view>

namespace brivel::doc {
class Document;
}

namespace brivel::engine::cmd::fmt_revisions {

/// With change tracking and tracked formatting on, records the formatting
/// changes the command made since `before` as tracked formatting changes.
// FIXME: records nothing until tracked formatting lands.
void record(Session& session, std::string_view id, const doc::Document& before);

}  // namespace brivel::engine::cmd::fmt_revisions
