#pragma once
// Where note references may stand, and leaving them out of content that
// goes where they may not.

#include "doc/core/story_ref.h"
#include "doc/fwd.h"

#include <cstddef>
#include <string>
#include <vector>

namespace brivel::engine::cmd {

/// The main text and text boxes hold notes. A reference mark in a header or
/// footer would show on every page, and one in a note or comment would
/// point from a story that has no place for notes of its own; other
/// programs drop or refuse both. A text box belongs to the story that shows
/// it: a box in a header is the header's as far as notes go.
bool takes_notes(const doc::Document& d, doc::StoryRef story);

/// Whether the story is a comment, or a text box that one shows.
bool in_comment(const doc::Document& d, doc::StoryRef story);

/// Removes every note reference from the blocks (tables descended), keeping
/// the text around them; returns how many went.
size_t drop_note_refs(std::vector<doc::Block>& blocks);

/// When content for `story` holds note references and the story takes no
/// notes: removes them and returns the line that says so; else nothing.
std::vector<std::string> fit_notes_to(const doc::Document& d, doc::StoryRef story, std::vector<doc::Block>& blocks);
/// The same for a fragment: its blocks and the text boxes they show, which
/// land in the same story.
std::vector<std::string> fit_notes_to(const doc::Document& d, doc::StoryRef story, doc::Fragment& fragment);

}  // namespace brivel::engine::cmd
