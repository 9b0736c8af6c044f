#pragma once
// What a document inserted from another file brings into the session's
// document besides its text: the authors and dates of its tracked changes,
// its lists and its bookmark names, each made to fit this document.

#include "doc/core/story_ref.h"
#include "doc/fwd.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::insert {

/// Gives every revision the other file's content refers to (its insertions,
/// deletions and recorded formatting, in every story) an entry of its own
/// at the end of `target`'s revision list, and points `source` at those
/// entries: its changes keep their authors and dates here. A reference to
/// a revision the file does not hold gets an entry without author or date.
void bring_revisions(doc::Document& target, doc::Document& source);

/// The lists of `source` that are `target`'s own: the same id with the same
/// definition and overrides (the file was saved from this document, or
/// from one of its copies). Text of those lists continues them here.
std::vector<uint32_t> shared_lists(const doc::Document& target, const doc::Document& source);

/// Renames the bookmarks of `source` whose names `target` already uses, in
/// every story, with the references that name them (REF, PAGEREF, NOTEREF,
/// HYPERLINK \l fields and links to "#name"). Returns the line that says
/// so, or nothing when no name clashed.
std::vector<std::string> rename_clashing_bookmarks(const doc::Document& target, doc::Document& source);

/// The instruction with the bookmark it names renamed, or nothing when it
/// names none of `renames` (by exact name).
std::optional<std::string> renamed_instr(std::string_view instr, const std::map<std::string, std::string>& renames);

/// When `story` is not the main text, removes the section breaks from the
/// fragment (their headers and footers then stay behind too) and returns
/// the line that says so; else nothing.
std::vector<std::string> fit_sections_to(doc::StoryRef story, doc::Fragment& fragment);

/// When `story` is a comment (or a text box inside one), removes the
/// comment anchors from the fragment, whose comments then stay behind, and
/// returns the line that says so; else nothing.
std::vector<std::string> fit_comments_to(const doc::Document& d, doc::StoryRef story, doc::Fragment& fragment);

}  // namespace brivel::engine::cmd::insert
