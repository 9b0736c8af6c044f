#pragma once
// The Insert module: the commands of the Insert tab: page breaks, blank
// and cover pages, tables, pictures, icons, shapes and text boxes, links
// and bookmarks, headers, footers and page numbers, the date as text or as
// a field, any field, symbols in their own font, drop caps, horizontal
// lines and the text of another document.
//
// Each handler works through the shared typing and deleting helpers and
// the model's edits; Session::run takes the snapshot and the undo step and
// rolls back a handler that fails, so none of them cleans up after itself.
// The module's shared helpers live in their own headers: the Base64 pair
// of every "data" parameter (base64.h) and the date pictures (date_picture.h).

#include "engine/command.h"

#include <span>

namespace brivel::engine::cmd::insert {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace brivel::engine::cmd::insert
