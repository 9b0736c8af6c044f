#pragma once
// Document: the root of the model.
//
// One main story (the body) and numbered secondary stories (parts: headers,
// footers, notes, comments, text boxes), each a list of shared blocks; the
// section, style, numbering, review and metadata records; and two stores of
// raw bytes (pictures, and package parts kept for writing back).
//
// Copying a document copies references to blocks, the style sheet and byte
// buffers, not their contents; a change unshares only the blocks on its way
// and the sheet when it changes (Arc), so a copy taken for undo never sees
// later edits. The part and comment maps are shared the same way, whole
// (CowMap), until a change copies them.

#include "base/arc.h"
#include "base/cow_map.h"
#include "doc/block/block.h"
#include "doc/document/box_budget.h"
#include "doc/core/comment.h"
#include "doc/document/control.h"
#include "doc/core/core_props.h"
#include "doc/core/custom_prop.h"
#include "doc/core/doc_error.h"
#include "doc/document/fields.h"
#include "doc/document/perm_range.h"
#include "doc/core/position.h"
#include "doc/core/revision.h"
#include "doc/section/section_props.h"
#include "doc/document/settings.h"
#include "doc/core/source.h"
#include "doc/style/numbering.h"
#include "doc/style/style_sheet.h"
#include "doc/object/text_vert.h"
#include "doc/props/valign.h"
#include "json/error.h"
#include "json/fwd.h"

#include <array>
#include <functional>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {

enum class PartKind : uint8_t { Header, Footer, Footnote, Endnote, Comment, TextBox };
constexpr std::array<std::string_view, 6> PART_KIND_NAMES = {"header",  "footer",  "footnote",
                                                             "endnote", "comment", "textBox"};

/// Text-box settings of a part (the defaults for every other kind).
struct TextBody {
  TextVert vert = TextVert::Horz;
  VAlign anchor = VAlign::Top;
  /// The next text box of a linked chain.
  std::optional<uint32_t> next;
  /// The text's distances from the box's edges, points; unset ones are
  /// 7.2 at the sides and 3.6 at the top and bottom.
  std::optional<float> inset_left;
  std::optional<float> inset_top;
  std::optional<float> inset_right;
  std::optional<float> inset_bottom;
  /// The box grows taller to show all of its text.
  bool auto_fit = false;
  /// Lines break only where the text breaks them, never at the box's edge.
  bool no_wrap = false;
  /// Text columns inside the box (0 and 1: one) and the gap between them,
  /// points.
  uint32_t columns = 0;
  std::optional<float> column_gap;
  /// WordArt text stretched to fill the box (as older files draw it) even
  /// where its warp leaves it flat.
  bool fit_text = false;

  bool is_default() const {
    return vert == TextVert::Horz && anchor == VAlign::Top && !next && !inset_left && !inset_top && !inset_right &&
           !inset_bottom && !auto_fit && !no_wrap && columns == 0 && !column_gap && !fit_text;
  }
  friend bool operator==(const TextBody&, const TextBody&) = default;
};

struct Part {
  PartKind kind = PartKind::Header;
  BlockList blocks;
  TextBody body;

  friend bool operator==(const Part&, const Part&) = default;
};

/// The document's own footnote or endnote separator content; each list is
/// absent when the document defines none.
struct NoteSeparators {
  std::optional<BlockList> separator;
  std::optional<BlockList> continuation_separator;
  std::optional<BlockList> continuation_notice;

  bool any() const { return separator || continuation_separator || continuation_notice; }
  friend bool operator==(const NoteSeparators&, const NoteSeparators&) = default;
};

struct Fragment;

/// The width and height of a text box, as the object showing it has them.
struct BoxSize {
  float w = 0;
  float h = 0;
  friend bool operator==(const BoxSize&, const BoxSize&) = default;
};

/// The parts by id, shared between copies of a document until one of them
/// changes (see CowMap).
using PartMap = CowMap<uint32_t, Part>;

/// A read-only byte buffer shared between documents and never changed.
using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

/// A new shared block holding the paragraph.
inline Arc<Block> para_block(Paragraph p) { return make_block(Block(std::move(p))); }

class Document {
 public:
  BlockList body;
  SectionProps last_section;
  /// Read through const access where nothing changes: any non-const
  /// access copies the map when an undo step shares it.
  PartMap parts;
  /// The style sheet, shared with copies of the document (undo steps and
  /// the rollback snapshot of every command) until one of them changes it:
  /// change it through `styles.make_mut()`, and keep no reference from
  /// make_mut across a copy of the document.
  Arc<StyleSheet> styles;
  Numbering numbering;
  /// As `parts`, shared until changed.
  CommentMap comments;
  std::vector<Revision> revisions;
  Settings settings;
  CoreProps core;
  std::vector<Source> sources;
  std::vector<CustomProp> custom_props;
  NoteSeparators footnote_separators;
  NoteSeparators endnote_separators;
  std::map<std::string, Bytes, std::less<>> media;
  std::map<std::string, Bytes, std::less<>> kept_parts;

  /// A new document: one empty paragraph, the default last section, the
  /// built-in style sheet, default settings, everything else empty.
  Document();
  // Out of line, like the constructor: inline special members would be
  // generated again in every file that copies a document.
  Document(const Document&);
  Document(Document&&) noexcept;
  Document& operator=(const Document&);
  Document& operator=(Document&&) noexcept;
  ~Document();

  /// The story's blocks; nothing for a part id that does not exist.
  const BlockList* story(StoryRef story) const;
  BlockList* story_mut(StoryRef story);
  /// The body, then every part by ascending id.
  std::vector<StoryRef> story_refs() const;
  /// Stores a new part under one more than the highest id (1 for the
  /// first); an empty list gets one empty paragraph. Fails, storing
  /// nothing, when the highest id in use is the largest 32-bit id.
  [[nodiscard]] std::expected<uint32_t, DocError> add_part(PartKind kind, BlockList blocks);

  /// The sections of the body: (index of the section's last block, its
  /// properties), in body order, the last section last.
  std::vector<std::pair<size_t, const SectionProps*>> sections() const;
  /// The index into sections() of the section holding a body block.
  size_t section_index_of(size_t block) const;
  /// The properties of the section holding a body block: the one the first
  /// section break at or after it ends, else the last section (also past
  /// the end of the body).
  const SectionProps& section_at(size_t block) const;
  /// The changeable properties of the section holding a body block.
  SectionProps& section_mut(size_t block);
  /// The effective note options of a section, resolved over the settings.
  NoteOptions note_options(const SectionProps& section, bool endnotes) const;

  // --- addressing (lookup.cpp). Read-only lookups report a miss as
  // nothing; changing ones unshare the blocks on their way and report a
  // miss as a DocError.
  /// The paths of every paragraph of a story in reading order (empty for a
  /// part that does not exist; tables nested deeper than 16 are not walked).
  std::vector<Path> para_paths(StoryRef story) const;
  /// How many paths para_paths lists, without listing them.
  size_t para_count(StoryRef story) const;
  /// The block list holding the block the path selects.
  const BlockList* container(StoryRef story, const Path& path) const;
  /// The same lookups over a path's indices, for callers that keep a path
  /// in another form and would otherwise copy it into a Path.
  const BlockList* container(StoryRef story, std::span<const uint32_t> path) const;
  [[nodiscard]] std::expected<BlockList*, DocError> container_mut(StoryRef story, const Path& path);
  const Block* block(StoryRef story, const Path& path) const;
  const Block* block(StoryRef story, std::span<const uint32_t> path) const;
  const Paragraph* para(StoryRef story, const Path& path) const;
  const Paragraph* para(StoryRef story, std::span<const uint32_t> path) const;
  const Paragraph* para_at(const Pos& pos) const;
  const Table* table(StoryRef story, const Path& path) const;
  [[nodiscard]] std::expected<Paragraph*, DocError> para_mut(StoryRef story, const Path& path);
  [[nodiscard]] std::expected<Table*, DocError> table_mut(StoryRef story, const Path& path);
  /// A valid position near `pos`.
  Pos clamp(const Pos& pos) const;
  /// Offset 0 of the story's first paragraph; the end of its last.
  Pos start_of(StoryRef story) const;
  Pos end_of(StoryRef story) const;
  /// The neighbouring paragraph in reading order within the story.
  std::optional<Path> next_para(StoryRef story, const Path& path) const;
  std::optional<Path> prev_para(StoryRef story, const Path& path) const;
  /// The paragraphs from the earlier position's to the later's (empty across stories).
  std::vector<Path> paths_between(const Pos& a, const Pos& b) const;
  /// As paths_between, without a final paragraph the range only touches at offset 0.
  std::vector<Path> para_paths_in(const Pos& a, const Pos& b) const;

  // --- content controls (control_doc.cpp). None of these fails: a story
  // or paragraph that is not there gives nothing, false or the position
  // unchanged.
  /// The inline controls of a story, in the order of control::scan.
  std::vector<ControlRange> control_ranges(StoryRef story) const;
  /// Whether a paragraph of the story holds a controlStart object.
  bool story_has_controls(StoryRef story) const;
  /// The innermost inline control containing the position.
  std::optional<ControlRange> control_at(const Pos& pos) const;
  /// Where typed text goes: off the start markers of block-level controls
  /// at a paragraph's start, before their end markers at its end.
  Pos typing_pos(const Pos& pos) const;
  /// The control of the controlStart object anchored at the position. The
  /// paragraph there is unshared and gets a new stamp even when there is
  /// none.
  ContentControl* control_mut(const Pos& pos);
  /// The text inside a control, paragraphs joined by line feeds; anchored
  /// objects give their plain text.
  std::string control_text(const ControlRange& range) const;
  /// Deletes the given unpaired markers (as control::orphans lists them)
  /// from the story; returns how many were removed.
  size_t remove_orphans(StoryRef story, std::vector<control::InlineOrphan> inline_orphans,
                        std::vector<control::BlockOrphan> block_orphans);

  // --- text and block edits (edit.cpp). None records a tracked change or
  // takes an undo step; a failure in delete_range may leave the paragraphs
  // already trimmed changed (the engine rolls the document back).
  /// Inserts text (without U+FFFC) at pos; returns the position after it.
  [[nodiscard]] std::expected<Pos, DocError> insert_text(const Pos& pos, std::string_view text, const CharProps& props);
  /// Anchors an object at pos; returns the position after the anchor.
  [[nodiscard]] std::expected<Pos, DocError> insert_object(const Pos& pos, InlineObject object, const CharProps& props);
  /// Deletes everything between a and b (either order) and returns the
  /// earlier position. Content-control anchors inside whose partner lies
  /// outside are kept.
  [[nodiscard]] std::expected<Pos, DocError> delete_range(const Pos& a, const Pos& b);
  /// Splits the paragraph at pos; returns offset 0 of the new second paragraph.
  [[nodiscard]] std::expected<Pos, DocError> split_paragraph(const Pos& pos);
  /// Inserts a block at the path's last index (the list's length appends).
  [[nodiscard]] std::expected<void, DocError> insert_block(StoryRef story, const Path& path, Block block);
  /// Removes the block at the path and returns it; the list is left neither
  /// empty nor ending with a table.
  [[nodiscard]] std::expected<Block, DocError> remove_block(StoryRef story, const Path& path);
  /// Replaces a story's blocks (an empty list gets one empty paragraph).
  [[nodiscard]] std::expected<void, DocError> set_story(StoryRef story, BlockList blocks);

  // --- formatting over ranges (format.cpp)
  /// Applies a change of character properties to the text between a and b,
  /// and to the marks of paragraphs whose whole text the range covers
  /// (never leaving a hyperlink on a mark). Stops at the first error.
  [[nodiscard]] std::expected<void, DocError> format_range(const Pos& a, const Pos& b,
                                             const std::function<void(CharProps&)>& change);
  /// Applies a change of paragraph properties to every paragraph of a range.
  [[nodiscard]] std::expected<void, DocError> format_paragraphs(const Pos& a, const Pos& b,
                                                  const std::function<void(ParaProps&)>& change);
  /// The same over the paragraphs at these paths of a story.
  [[nodiscard]] std::expected<void, DocError> format_paragraphs(StoryRef story, std::span<const Path> paths,
                                                  const std::function<void(ParaProps&)>& change);
  /// Renames (or, with none, removes) a style id wherever paragraphs, marks
  /// and runs refer to it, in every story; returns the paragraphs changed.
  size_t restyle(std::string_view id, const std::optional<std::string>& replacement);

  /// Appends empty paragraphs where a story or a cell of a top-level body
  /// table is empty or ends with a table, and to every empty part.
  void ensure_nonempty();

  /// The story as plain text (see plain_text.h) without its final line
  /// feed; empty for a part that does not exist.
  std::string plain_text(StoryRef story) const;
  /// The words of the body's plain text (count_words); headers, footers,
  /// notes, comments and text boxes are not counted.
  uint64_t word_count() const;
  /// The paragraphs of the body, those in table cells included, down to
  /// the nesting depth that plain text reads.
  uint64_t paragraph_count() const;
  /// A new document whose body holds one unformatted paragraph per line of
  /// the text: lines end at "\n", carriage returns at a line's end are
  /// dropped, and a final "\n" gives a last empty paragraph.
  static Document from_text(std::string_view text);

  // --- text boxes and notes (text_boxes.cpp, notes.cpp). None of these
  // fails: references to missing parts or parts of another kind are passed
  // over.
  /// Every text-box part the blocks refer to, directly or through boxes
  /// inside boxes, each once under its id; the copies share their blocks.
  std::map<uint32_t, Part> text_box_parts(const BlockList& blocks) const;
  std::map<uint32_t, Part> text_box_parts(std::span<const Block> blocks) const;
  /// The chains of linked text boxes (two boxes or more, at most 256 each),
  /// by ascending id of their first box.
  std::vector<std::vector<uint32_t>> text_box_chains() const;
  /// The chain holding the box, or nothing for a box on its own.
  std::optional<std::vector<uint32_t>> text_box_chain(uint32_t id) const;
  /// The size of the first object (body, then parts by id) showing each of
  /// the boxes; boxes that nothing shows are left out.
  std::map<uint32_t, BoxSize> text_box_sizes(const std::set<uint32_t>& ids) const;
  /// Just after the anchor of the first object showing the box (searched in
  /// the body, then the other parts by id).
  std::optional<Pos> text_box_anchor(uint32_t id) const;
  /// Removes the text-box parts that no story outside text boxes reaches,
  /// and clears links to them; returns the number removed.
  size_t prune_text_boxes();
  /// The note ids referred to inside a text box and the boxes nested in it,
  /// in the order met; empty for anything but a text box.
  std::vector<uint32_t> notes_in_text_box(uint32_t id) const;
  /// Turns footnotes into endnotes and/or endnotes into footnotes, with
  /// their references and note styles; returns the notes converted.
  size_t convert_notes(bool footnotes_to_endnotes, bool endnotes_to_footnotes);

  // --- fragments: copy and paste (fragment.cpp)
  /// The content between two positions (either order) with its text boxes;
  /// empty across stories.
  Fragment copy_range(const Pos& a, const Pos& b) const;
  /// The whole body with its text boxes.
  Fragment body_fragment() const;
  /// Pastes a copy of the fragment at `at`; returns the position just after
  /// the pasted content. Not all-or-nothing: see fragment.cpp.
  [[nodiscard]] std::expected<Pos, DocError> insert_fragment(const Pos& at, const Fragment& fragment);
  /// Gives every text box that the blocks refer to a fresh part of this
  /// document (boxes looked up in `parts` first, then among this document's
  /// own), inner boxes first; references that cannot be served are cleared.
  void adopt_text_boxes(std::vector<Block>& blocks, const std::map<uint32_t, Part>& parts);

  /// Custom properties by name (ASCII letters compared without case).
  std::optional<std::string> custom_prop(std::string_view name) const;
  void set_custom_prop(std::string_view name, std::string_view value);
  bool remove_custom_prop(std::string_view name);

  // --- inline objects across the document (objects.cpp) and the picture
  // store (media.cpp). Only the objects of paragraphs are looked at; the
  // members of a group belong to the group object.
  /// Where an object leads: (part id, the kinds such a part may have to be followed).
  using Follow = std::function<std::vector<std::pair<uint32_t, std::vector<PartKind>>>(const InlineObject&)>;
  /// Applies `change` to every object that `select` picks, in the body and
  /// then the parts by ascending id. Blocks without a picked object stay
  /// shared, and only paragraphs holding one get a new stamp.
  void objects_mut(const std::function<bool(const InlineObject&)>& select,
                   const std::function<void(InlineObject&)>& change);
  /// Visits the objects of a block in reading order (tables descended). When
  /// the visitor answers yes for an object, the object's text boxes that
  /// the budget admits are walked at once, before the next object.
  void walk_objects(const Block& block, const std::function<bool(const Paragraph&, size_t)>& visit,
                    BoxBudget& budget) const;
  /// walk_objects over every body block with one budget; the visitor also
  /// gets the index of the body block the outermost holder sits in.
  void objects_in_reading_order_by_block(const std::function<bool(size_t, const Paragraph&, size_t)>& visit) const;
  /// One above the highest shape id in use (shapes and the shapes directly
  /// in groups, in every story); 1 when none has an id. Fails when the
  /// largest 32-bit id is in use.
  [[nodiscard]] std::expected<uint32_t, DocError> next_shape_id() const;
  /// The starting stories, then every story reached from them breadth first
  /// through the parts that `follow` names (each story once).
  std::vector<StoryRef> reachable(const std::vector<StoryRef>& from, const Follow& follow) const;
  /// The body and the notes and text boxes reached from it.
  std::vector<StoryRef> counted_stories() const;
  /// Stores picture bytes and returns their name: the name of an equal
  /// stored picture, else "image{n}.{ext}" with n from the store's size + 1
  /// up past every name that is stored or that an image object uses.
  std::string add_media(std::vector<uint8_t> bytes, std::string_view ext);

  // --- field markers, bookmarks and editing permissions (field_ranges.cpp,
  // bookmarks.cpp)
  /// The complex fields of a story, sorted by start; empty for a part that
  /// does not exist.
  std::vector<FieldRange> field_ranges(StoryRef story) const;
  /// Whether any story holds a field marker without a partner.
  bool has_unbalanced_field_ranges() const;
  /// Deletes the anchors of field markers without a partner; returns how
  /// many were removed.
  size_t balance_field_ranges();
  /// (name, anchor) of every bookmarkStart of the body, in reading order.
  std::vector<std::pair<std::string, Pos>> bookmarks() const;
  /// The editing-permission ranges of every story, in the order of their
  /// starts; a range never continues past its story.
  std::vector<PermRange> perm_ranges() const;

  friend bool operator==(const Document&, const Document&);
};

/// The JSON document file: the document object, pretty-printed, without a
/// final line break (no picture store, no kept parts).
std::string write_document_file(const Document& doc);
/// The same text for a save: fails, saying why, when it would not read
/// back (tables nested deeper than MAX_TABLE_NESTING, or other content
/// deeper than the reader's depth budget).
[[nodiscard]] std::expected<std::string, DocError> write_readable_document_file(const Document& doc);
/// Reads a JSON document file; errors carry " at line {} column {}". The
/// caller runs ensure_nonempty on the result. Tables may nest
/// MAX_TABLE_NESTING levels deep, and within a story or cell, values 127
/// levels as usual. What the text builds is bounded in proportion to its
/// size: a text that asks for more blocks, runs, rows, cells and objects
/// than that is refused.
[[nodiscard]] std::expected<Document, json::Error> read_document_file(std::string_view bytes);

/// What reading a document file may build: `floor` bytes for any file, and
/// `per_byte` more for each byte of its text.
struct DocumentFileBound {
  uint64_t floor = uint64_t{16} << 20;
  uint64_t per_byte = 32;

  uint64_t for_size(uint64_t bytes) const { return floor + per_byte * bytes; }
};
/// The bound in force on this thread.
DocumentFileBound document_file_bound();
/// Puts another bound in force on this thread while it lives, so that tests
/// can show a refusal with a small file.
class ScopedDocumentFileBound {
 public:
  explicit ScopedDocumentFileBound(DocumentFileBound bound);
  ~ScopedDocumentFileBound();
  ScopedDocumentFileBound(const ScopedDocumentFileBound&) = delete;
  ScopedDocumentFileBound& operator=(const ScopedDocumentFileBound&) = delete;

 private:
  DocumentFileBound m_previous;
};

/// Whether two custom-property names match (same bytes, ASCII case folded).
bool custom_names_match(std::string_view a, std::string_view b);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::PartKind)
BRIVEL_JSON_DECLARE(brivel::doc::TextBody)
BRIVEL_JSON_DECLARE(brivel::doc::Part)
BRIVEL_JSON_DECLARE(brivel::doc::NoteSeparators)
/// The document object of the JSON document file (no picture store, no
/// kept parts).
BRIVEL_JSON_DECLARE(brivel::doc::Document)
