#pragma once
// Which content-control, comment and bookmark anchors a range deletion keeps: those
// inside the range whose partner lies outside it, sorted and without
// repeats.

#include "doc/core/position.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace brivel::doc {

class Document;
struct Block;

/// The anchors inside [s, e) (ordered, one story) to keep.
std::vector<std::pair<Path, uint64_t>> kept_control_anchors(const Document& doc, const Pos& s, const Pos& e);
/// The same, from the pairing of every control of the story: what the
/// quicker rule for a range inside one paragraph must agree with.
std::vector<std::pair<Path, uint64_t>> kept_control_anchors_of_story(const Document& doc, const Pos& s, const Pos& e);

/// The comment and bookmark anchors inside [s, e) (ordered, one story)
/// whose partner lies outside it: deleting the text around one end of a
/// comment or bookmark keeps it whole, on what is left of its text. With
/// `live_only`, markers already marked deleted count for nothing (a tracked
/// deletion passes over them; they go when it is accepted anyway).
std::vector<std::pair<Path, uint64_t>> kept_comment_anchors(const Document& doc, const Pos& s, const Pos& e,
                                                            bool live_only = false);

/// The complex-field markers inside [s, e) (ordered, one story) whose
/// partner lies outside it: deleting across paragraphs from inside a field
/// to past its end (or from before it into it) keeps the field whole around
/// what is left of its result, never a field start or end alone.
std::vector<std::pair<Path, uint64_t>> kept_field_anchors(const Document& doc, const Pos& s, const Pos& e);

/// Removes from copied blocks the comment and bookmark markers whose
/// partner was not copied with them: put in elsewhere, each would give its
/// comment or bookmark a second start or end.
void drop_lone_range_markers(std::vector<Block>& blocks);

}  // namespace brivel::doc
