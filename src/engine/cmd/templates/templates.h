#pragma once
// The templates command module: the template attached to the document and
// its "Automatically Update Document Styles" flag, updating the document's
// styles from a template, the Organizer's two lists of styles, copying
// chosen styles from another file and renaming custom styles.
//
// How it works
// ------------
// A template is any file the document I/O opens, except plain text; only
// its style sheet and list definitions are used. Its path goes through
// `local_path` (file URLs, network paths, paths relative to the document's
// own file) and is then opened through the session's file access, like
// every other path a command is given, so a path a document names for
// itself reaches no further than one the user types.
//
// Copying styles (`copy_styles`) gathers the requested styles with the
// partners they need (a linked style that links back, a parent the
// document lacks), stores each under a name match of the same kind or a
// free id, then repairs the references of the copies and imports the list
// definitions their paragraphs use, each once. It never fails: what it
// can't place is reported as skipped, what it can't resolve is dropped.

#include "doc/fwd.h"
#include "engine/command.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::templates {

/// The module's eight rows, in their fixed order.
std::span<const CommandSpec> specs();

/// A path text at most this long (in bytes) is looked at.
inline constexpr size_t MAX_PATH_TEXT = 32768;
/// At most this many styles are collected for one copy, and read from a
/// "styles" parameter.
inline constexpr size_t MAX_COPIED_STYLES = 10000;
/// A style name has at most this many characters.
inline constexpr size_t MAX_STYLE_NAME = 253;

/// The local file a template path text names: a file URL decoded, a path
/// relative to the folder of `base` (the document's file) joined to it.
/// Nothing for a network path, a URL of another scheme, a file URL with a
/// remote host or an empty text.
std::optional<std::string> local_path(std::string_view text, std::optional<std::string_view> base);

/// The document a template path names, opened through the session's file
/// access, relative paths beside the session's file; with `data` (Base64)
/// the bytes are those and the path only names them.
[[nodiscard]] CmdResult<doc::Document> load_other(const Session& session, std::string_view path,
                                                  std::optional<std::string_view> data);

/// What a style copy did, by template display name in template order.
struct CopyReport {
  std::vector<std::string> added;
  std::vector<std::string> replaced;
  std::vector<std::string> skipped;

  /// {"added", "replaced", "skipped"}.
  json::Value to_json() const;
};

/// Copies the template styles with the requested ids (and the partners
/// they need) into the document; see the header comment.
CopyReport copy_styles(doc::Document& document, const doc::Document& templ, std::span<const std::string> requested);

/// Updates the document's styles from a template: the sheet's character
/// and paragraph defaults become the template's, and every template style
/// is copied.
CopyReport apply_template_styles(doc::Document& document, const doc::Document& templ);

/// The Organizer's entries of a sheet: {"builtIn", "id", "name", "type"},
/// ordered by display name lower-cased (equal names in sheet order).
json::Value style_list(const doc::StyleSheet& sheet);

}  // namespace brivel::engine::cmd::templates
