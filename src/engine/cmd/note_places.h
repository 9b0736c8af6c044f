#pragma once
// Where note references may stand, leaving them out of content that goes
// where they may not, and notes going with their references.

#include "doc/core/story_ref.h"
#include "doc/fwd.h"
#include "engine/cmd_error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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

/// A note goes with its references: removes every footnote and endnote
/// that a reference named in `before` (the document as a command found it)
/// and none names now, so that deleting a reference, however a command
/// deletes it, deletes its note. A reference marked deleted still names its
/// note, which goes once the deletion is accepted. A note nothing referred
/// to before (as a file may hold one) stays. Returns how many went.
size_t drop_dereferenced_notes(doc::Document& d, const doc::Document& before);

/// What a copy takes along of the notes its references name: adds to the
/// fragment's parts, under their ids, each such note (of its blocks or of
/// the text boxes it holds) as a reader sees it, with the text boxes the
/// note shows. A cut thus keeps the text of the notes it takes away.
void take_notes(const doc::Document& d, doc::Fragment& fragment);

/// Gives every reference of the fragment whose note the fragment holds a
/// note of its own in the document: a new part with that note's text (its
/// own mark renamed to match, its text boxes new boxes of the document),
/// so that a pasted reference never shares a note with another. With
/// `inserted`, the new note's text is marked inserted under it, as a note
/// made under tracking is. The note parts leave the fragment; a reference
/// whose note it does not hold keeps its id. Fails with the model's error
/// when no part is left to add.
[[nodiscard]] CmdResult<void> place_notes(doc::Document& d, doc::Fragment& fragment, std::optional<uint32_t> inserted);

}  // namespace brivel::engine::cmd
