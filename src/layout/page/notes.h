#pragma once
// Footnotes and endnotes on pages.
//
// How this works. At the start of every pass the notes are numbered in
// reading order (`number_notes`), by the options of the section that cites
// them: continuously, per section, or, given the page each footnote landed
// on in the pass before, per page. A footnote is laid out as one box
// (`footnote_box`) in the full text width when the line citing it is
// placed; the page builder sets the boxes at the foot of the page and
// splits the last ones when the page has no room. The footnotes cited in a
// table are reserved once the table stands on the page (`table_notes`).
// Endnotes wait in a queue until the end of their section or of the
// document, where `place_endnotes` sets a separator and then each endnote
// in the current column, going on in the next columns and pages and
// splitting a note between lines where it does not fit.

#include "layout/fields/field_ctx.h"
#include "layout/page/layout_cache.h"
#include "layout/page/page_builder.h"
#include "layout/page/placed.h"

#include "doc/fwd.h"
#include "doc/section/section_props.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace brivel::layout::page {

/// The footnote and endnote options of one section.
struct SectionNotes {
  doc::NoteOptions footnotes;
  doc::NoteOptions endnotes;
  friend bool operator==(const SectionNotes&, const SectionNotes&) = default;
};

/// The note options of every section in order.
std::vector<SectionNotes> note_options_of(const doc::Document& document,
                                          const std::vector<std::pair<size_t, const doc::SectionProps*>>& sections);

/// Numbers every note reference of the body in reading order. `last_blocks`
/// holds each section's last block index; `pages` the page each footnote
/// landed on in the pass before (may be empty). A reference in deleted text
/// is passed over when `hide_deleted`; one in hidden text is numbered.
/// `blocks`, when given, lists the body blocks that may hold objects
/// (ascending; see `object_blocks`), and only those are walked.
fields::NoteNums number_notes(const doc::Document& document, const std::vector<size_t>& last_blocks,
                              const std::vector<SectionNotes>& options, bool hide_deleted,
                              const std::map<uint32_t, uint64_t>& pages,
                              const std::vector<size_t>* blocks = nullptr);

/// The body blocks that may hold inline objects, ascending: every table
/// and every paragraph with objects. The cache keeps the list with the
/// body it was made for, and only the blocks that are not the very blocks
/// looked at last time are looked at again.
const std::vector<size_t>& object_blocks(const doc::Document& document, LayoutCache& cache);

/// The notes of a pass: their numbers, a digest of the numbers and the
/// endnotes in citing order (see `endnote_queue`).
struct PassNotes {
  std::shared_ptr<const fields::NoteNums> numbers;
  uint64_t digest = 0;
  std::vector<std::pair<uint32_t, uint64_t>> endnotes;
};

/// What `number_notes` gives over the object blocks of the body, with its
/// digest and endnote queue. The cache keeps the note references of each
/// object block and the notes numbered from them: only the blocks that are
/// not the very blocks looked at last time are walked, and the notes are
/// numbered again only when the references, their sections or the other
/// inputs differ from last time (else the very same notes are returned).
std::shared_ptr<const PassNotes> pass_notes(const doc::Document& document, LayoutCache& cache,
                                            const std::vector<size_t>& last_blocks,
                                            const std::vector<SectionNotes>& options, bool hide_deleted,
                                            const std::map<uint32_t, uint64_t>& pages);

/// The endnotes of `numbers` in citing order: (story id, citing section).
std::vector<std::pair<uint32_t, uint64_t>> endnote_queue(const doc::Document& document,
                                                        const fields::NoteNums& numbers);

/// Footnote `id` laid out as a box in the full text width of the builder's
/// section.
NoteBox footnote_box(Ctx& ctx, const PageBuilder& builder, uint32_t id, const doc::Part& part);

/// Reserves on the current page the footnotes cited by the body paragraph
/// pieces among `items` (a table just placed) that the page does not hold
/// yet, and lowers the bottom by the room they take.
void table_notes(Ctx& ctx, PageBuilder& builder, std::span<const Placed> items);

/// At most this many moves to another column or page per `place_endnotes`
/// call; the rest is set whole wherever the cursor stands.
inline constexpr size_t MAX_ENDNOTE_MOVES = 10000;

/// Sets endnotes `ids` (in this order) after the text in the current
/// column, under the endnote separator; `block` is the first block handed
/// to pages added for them.
void place_endnotes(Ctx& ctx, PageBuilder& builder, const std::vector<uint32_t>& ids, size_t block);

}  // namespace brivel::layout::page
