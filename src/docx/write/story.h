#pragma once
// Writer: the story writer of one package assembly.
//
// Every story of a package (the body, each header and footer, each note,
// each comment, each text box) goes through the same `Writer`, so bookmark,
// revision and drawing ids are unique across the whole package. The XML
// buffer and the relationships of the part being written are handed to every
// call and never held, so one writer serves parts with different buffers.
//
// The layers, top down: `blocks` (a block list with its tables),
// `para`/`para_inner` (one paragraph's frame: w:p, w:pPr, the section
// break), the paragraph content (runs, breaks, hyperlinks, objects), the
// object writer (fields, bookmarks, ranges) and the revision wrappers.

#include "doc/document/box_budget.h"
#include "docx/write/props.h"
#include "docx/write/sdt.h"
#include "docx/kept_picture.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brivel::doc {
class Document;
class Paragraph;
struct ContentControl;
class BlockList;
struct Table;
struct InlineObject;
struct SectionProps;
struct Float;
struct FrameKept;
struct NoteProps;
template <typename T>
struct PropChange;
enum class NoteKind : uint8_t;
namespace obj {
struct Field;
struct Ruby;
struct NoteRef;
struct Opaque;
struct Image;
struct Shape;
}  // namespace obj
namespace eq {
struct Enclosure;
}
}  // namespace brivel::doc

namespace brivel::doc {
struct Embedded;
struct SmartArtSpec;
struct ChartSpec;
enum class SmartArtLayout : uint8_t;
enum class SmartArtColors : uint8_t;
}  // namespace brivel::doc

namespace brivel::docx {
class W;
class El;
}

namespace brivel::docx::write {

class PartRels;
class EmbedWriter;

/// The writers of a SmartArt diagram's five parts from its data.
struct SmartArtPartWriters {
  /// The data model part, naming the drawing part by its relationship id.
  std::string (*data_xml)(const doc::SmartArtSpec& spec, std::string_view drawing_rid) = nullptr;
  std::string (*layout_xml)(doc::SmartArtLayout layout) = nullptr;
  std::string (*quick_style_xml)() = nullptr;
  std::string (*colors_xml)(doc::SmartArtColors colors) = nullptr;
  std::string (*drawing_xml)(const doc::SmartArtSpec& spec, float width, float height) = nullptr;
};

/// The writers of docx/smart_art.
extern const SmartArtPartWriters SMART_ART_PARTS;

/// What a kept picture's markup is patched to: the model's placement,
/// size and description.
struct KeptResize {
  const doc::Float& fl;
  float w = 0;
  float h = 0;
  std::string_view alt;
  /// A kept picture's crop (left, top, right, bottom), written over the
  /// markup's own.
  const std::array<float, 4>* crop = nullptr;
  /// A kept picture whose bytes were changed: the media file its picture
  /// references point at instead of the kept ones.
  const std::string* picture_file = nullptr;
  /// A kept drawing (`w:drawing`): the drawing the model writes for the
  /// picture, and the parts of it that replace the kept markup's
  /// (kept_merge.h). Its description travels with its part, not `alt`.
  bool drawing = false;
  const El* model = nullptr;
  PictureParts changed = {};
};

/// Stories nested deeper than this (table cells, text boxes) are written
/// as one empty paragraph.
inline constexpr uint32_t MAX_STORY_DEPTH = 24;

class Writer {
 public:
  /// A move range that is open where the output stands.
  struct OpenMove {
    std::string id;
    uint32_t rev = 0;
    bool to = false;
  };
  /// A header or footer part that section properties refer to.
  struct HfPart {
    std::string name;
    uint32_t part = 0;
    bool footer = false;
  };
  /// A table-of-contents field held back for the paragraphs it covers.
  struct TocField;
  /// The attributes of one revision element.
  struct RevAttrs {
    std::string id;
    std::string author;
    std::string date;
  };
  /// (revision index, move-to) pairs.
  using Moves = std::vector<std::pair<uint32_t, bool>>;

  explicit Writer(const doc::Document& doc);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  std::vector<OpenMove> open_moves;
  std::vector<uint32_t> footnote_order;
  std::vector<uint32_t> endnote_order;
  std::vector<HfPart> hf_parts;
  /// Offsets of the content-control markers of the paragraph about to be
  /// written that are inline w:sdt boundaries, ascending.
  std::vector<uint64_t> inline_controls;
  /// The revisions (index, insertion side) whose w:ins, w:del, w:moveTo or
  /// w:moveFrom stands open around an inline w:sdt being written: its
  /// content is inside them already and doesn't open them again.
  std::vector<std::pair<uint32_t, bool>> around_sdt;
  std::unique_ptr<TocField> toc_field;
  /// The note whose story is being written.
  std::optional<std::pair<doc::NoteKind, uint32_t>> note;
  const doc::Document& doc;
  std::map<std::string, uint32_t, std::less<>> bookmark_ids;
  /// Replies by the top-level comment they answer, made at the first
  /// comment marker written.
  std::optional<std::map<uint32_t, std::vector<uint32_t>>> replies_by_root;
  /// A comment id with the insertion and deletion that hold one copy of
  /// its markers.
  using CommentCopy = std::tuple<uint32_t, std::optional<uint32_t>, std::optional<uint32_t>>;
  /// Comments whose range start, and whose range end with its reference,
  /// are written. A tracked move holds a comment's markers twice, in the
  /// text moved away and in the text moved in (and a move of moved text
  /// once more), and each copy is written inside its own insertion,
  /// deletion or move, so that resolving the moves after a save keeps one
  /// of them.
  std::set<CommentCopy> comment_starts_written;
  std::set<CommentCopy> comment_ends_written;
  std::set<uint32_t> used_shape_ids;
  /// w14:paraId of the paragraphs that need one, by record identity.
  std::unordered_map<const doc::Paragraph*, std::string> para_ids;
  std::map<std::string, std::string, std::less<>> media_files;
  /// "w:footnoteRef" or "w:endnoteRef", still to be written.
  std::optional<std::string_view> note_mark;
  /// The note being written holds its own reference object, which writes
  /// its mark where it stands.
  bool note_ref_placed = false;
  std::set<std::string, std::less<>> media_used;
  /// What the stories left out, for the save's report, in the order met.
  std::vector<std::string> warnings;
  /// Text-box part id to (chain number from 1, position from 0), made at
  /// the first text box written.
  std::optional<std::map<uint32_t, std::pair<uint32_t, uint32_t>>> text_box_chains;
  uint32_t text_box_chain_count = 0;
  /// How often each text-box part has been written so far. A tracked move
  /// shows its boxes twice, in the text moved away and in the text moved
  /// in: each showing of a chain is a chain of its own in the file, so that
  /// the copy a later answer keeps keeps its links.
  std::map<uint32_t, uint32_t> text_boxes_shown;
  /// The text boxes being written, against nesting without end.
  doc::BoxBudget box_budget;
  uint32_t equation_numbers = 0;
  /// Paragraphs whose drop cap could not be written (no letter to drop).
  uint32_t drop_caps_left_out = 0;
  uint32_t next_revision_id = 0;
  uint32_t next_drawing_id = 0;
  uint32_t next_z = 251658240;
  /// Whether `next_drawing_id` was set from the document's shape ids.
  bool drawing_ids_started = false;
  /// Pictures, drawings and group members left out: no bytes for a
  /// picture, nothing to write a chart or diagram from, a member of a kind
  /// a group can't hold.
  size_t left_out_drawings = 0;
  /// The watermark shapes written so far; each takes the next number as
  /// its own id.
  uint32_t watermarks_written = 0;
  /// Drawings whose kept fallback was left out because they changed.
  size_t stale_fallbacks = 0;
  /// While set, the content of each text box a shape writes (not of boxes
  /// inside them), for the fallback that shows the same text.
  std::vector<std::string>* box_capture = nullptr;
  /// Kept parts and the naming of extra parts.
  std::unique_ptr<EmbedWriter> embed;
  /// The SmartArt part writers (tests put stand-ins here); none leaves a
  /// diagram that only has its data out.
  const SmartArtPartWriters* smart_art_parts = &SMART_ART_PARTS;
  bool toc_capture = false;
  bool toc_first_entry = false;
  bool toc_last_entry = false;

  // ------------------------------------------------------------ blocks
  /// A block list; `body` only for the document body's own list, `depth`
  /// the number of enclosing cells and text boxes.
  void blocks(W& w, const doc::BlockList& list, PartRels& rels, bool body, uint32_t depth);
  /// One paragraph, or two when a drop cap is split off.
  void para(W& w, const doc::Paragraph& p, PartRels& rels, bool body, uint32_t depth);
  /// One w:p element.
  void para_inner(W& w, const doc::Paragraph& p, PartRels& rels, bool body, uint32_t depth, bool drop_cap_frame);

  // ---------------------------------------------------- runs and fields
  /// Run properties, with the recorded earlier state when there is one.
  void rpr(W& w, const doc::CharProps& props);
  /// The begin, instruction and separate runs of a complex field.
  void field_start(W& w, std::string_view instr, bool locked, const doc::CharProps& props);
  /// The runs that begin (locked or not) and end a complex field, with
  /// the recorded earlier state of their formatting when there is one.
  void field_begin(W& w, bool locked, const doc::CharProps& props);
  void field_end(W& w, const doc::CharProps& props);
  /// A marker that stands in the paragraph itself (bookmark, comment and
  /// permission markers, equations): inside the insertion, deletion or
  /// move that holds its anchor, so that resolving the change after a save
  /// takes or keeps it as it does the text around it.
  template <typename F>
  void tracked_marker(W& w, const doc::CharProps& props, F&& write) {
    const Moves moved = moves_of(props);
    if (!moved.empty()) move_ranges(w, moved);
    rev_open(w, props);
    write();
    rev_close(w, props);
  }
  /// A field's result text inside an open w:r.
  void field_result(W& w, bool deleted, std::string_view text);
  /// The decimal id of a bookmark name: 0, 1, 2, ... by first use.
  std::string bookmark_id(std::string_view name);
  /// The replies written beside a top-level comment's markers: every
  /// comment whose chain of parents leads to `id`, in id order.
  const std::vector<uint32_t>& comment_replies(uint32_t id);
  /// A drawn shape as "wps:wsp": `id` for a member of a group or canvas
  /// (absent for a shape that is the whole drawing), x and y its offset
  /// there, points; its text box written at `depth` + 1.
  void wsp(W& w, const doc::InlineObject& object, std::optional<std::string_view> id, float x, float y,
           PartRels& rels, uint32_t depth);
  /// A drawing frame up to and including `wp:docPr`, left open:
  /// `wp:inline` or `wp:anchor` by the float's wrap.
  void drawing_open(W& w, const doc::Float& fl, float width, float height, std::string_view id,
                    std::string_view name, std::string_view descr);
  /// A whole "pic:pic" for a picture whose media is the file `file` under
  /// word/media, at x, y (points); nothing for other kinds. Its name is the
  /// one it was read with, else `frame_name` (the name its frame is
  /// written with, which is the name a later read keeps), else the file's.
  void pic(W& w, const doc::InlineObject& object, std::string_view file, float x, float y, PartRels& rels,
           std::string_view frame_name = {});
  /// The docPr id of a shape: its own id the first time it is met, else a
  /// fresh one.
  std::string shape_docpr(uint32_t id);
  /// The next drawing id: past every shape id of the document, saturating.
  std::string fresh_drawing_id();
  /// A kept object's markup written back with its parts copied and its
  /// relationships added to `rels`; a picture's patched to `resize`. None
  /// when it is left out (said in `warnings`).
  std::optional<std::string> embedded_xml(const doc::Embedded& kept, PartRels& rels,
                                          const std::optional<KeptResize>& resize);
  /// Whether a picture's kept drawing markup still shows the picture's own
  /// bytes (a pixel edit or a changed picture gives new bytes).
  bool kept_picture_current(const doc::Embedded& kept, const doc::obj::Image& image) const;
  /// The `w:drawing` a picture without kept markup would get, parsed, with
  /// `file` as its media file; the stacking counter moves on only when
  /// `advance_z`. Nothing is added to the package or its relationships.
  std::optional<El> model_drawing(const doc::InlineObject& object, std::string_view file, bool advance_z);
  /// Patches kept markup to the model's size, rotation, flips, position and
  /// description (none: left as it is); fresh docPr ids.
  void resize_object(El& el, float width, float height, const doc::Float& fl, std::optional<std::string_view> alt,
                     uint32_t depth);
  /// The graphic frame content of a SmartArt diagram written from its
  /// data, its five parts added; empty when no names could be had.
  std::string smart_art_graphic(const doc::SmartArtSpec& spec, float width, float height, PartRels& rels);
  /// The graphic frame content of a chart written from its data as a new
  /// chart part, related from the story part.
  std::string chart_graphic(const doc::ChartSpec& spec, PartRels& rels);
  /// One inline object at its anchor, in the run properties of the run
  /// that holds the anchor; what can't be written is left out.
  void object(W& w, const doc::InlineObject& object, const doc::CharProps& props, PartRels& rels, uint32_t depth);
  /// Whether a run's text is deleted (not moved, not a formatting change).
  bool is_deleted(const doc::CharProps& props) const;

  // ------------------------------------------------------ revisions
  RevAttrs rev_attrs(uint32_t rev);
  props::ChangeAttrs change_attrs(uint32_t rev);
  std::string_view rev_tag(uint32_t rev, std::string_view tag) const;
  bool wraps(const std::optional<uint32_t>& index, bool ins) const;
  void rev_open(W& w, const doc::CharProps& props);
  void rev_close(W& w, const doc::CharProps& props);
  /// An inline content control's w:sdt opened inside the insertion,
  /// deletion or move that holds its start marker (with `props`), and
  /// closed with them, so that answering the change after a save takes or
  /// keeps the control as it does in memory.
  /// Gives the number of elements opened around it, for sdt_close.
  /// `replaced`: markup in place of the kept one (see sdt::open).
  size_t sdt_open(W& w, const doc::ContentControl& control, const doc::CharProps& props,
                  const sdt::Replaced& replaced);
  void sdt_close(W& w, size_t opened);
  /// The markup to write in place of a control's kept run properties and
  /// end properties, so that a reader gives its markers the looks they have
  /// (see kept_control.h); none for each while the kept markup still does.
  /// For a block-level control whose markers stand at `at` of `blocks`.
  sdt::Replaced block_looks(const doc::BlockList& blocks, const doc::ContentControl& control,
                            const sdt::Plan& plan, const sdt::Plan::Markers& at);
  /// The same for one marker of the look `marker`, where a reader would
  /// give one without a look of its own `inferred`.
  std::optional<std::string> marker_pr(const doc::ContentControl& control, bool end, const doc::CharProps& marker,
                                       const doc::CharProps& inferred);
  void rpr_change(W& w, const doc::PropChange<doc::CharProps>& change);
  Moves moves_of(const doc::CharProps& props) const;
  void move_ranges(W& w, const Moves& wanted);

  // ------------------------------------------------------- sections
  /// A complete w:sectPr; names the header and footer parts it refers to.
  void sectpr(W& w, const doc::SectionProps& section, PartRels& rels);

 private:
  void table(W& w, const doc::Table& t, PartRels& rels, uint32_t depth);
  void para_frame(W& w, const doc::Paragraph& p, PartRels& rels, bool body, uint32_t depth, bool drop_cap_frame,
                  const std::string* para_id);
  void content(W& w, const doc::Paragraph& p, PartRels& rels, uint32_t depth);
  // The object writer's rows (objects.cpp); the drawing ones (drawing.cpp)
  // give false when nothing could be written.
  void simple_field(W& w, const doc::obj::Field& field, const doc::CharProps& props);
  void enclosed_chars(W& w, const doc::eq::Enclosure& enclosure, bool locked, const doc::CharProps& props);
  void write_ruby(W& w, const doc::obj::Ruby& ruby, const doc::CharProps& props);
  void note_ref(W& w, const doc::obj::NoteRef& ref, const doc::CharProps& props);
  void opaque(W& w, const doc::obj::Opaque& op, const doc::CharProps& props);
  bool picture_run(W& w, const doc::InlineObject& object, const doc::CharProps& props, PartRels& rels);
  bool shape_run(W& w, const doc::InlineObject& object, const doc::CharProps& props, PartRels& rels, uint32_t depth);
  bool group_run(W& w, const doc::InlineObject& object, const doc::CharProps& props, PartRels& rels, uint32_t depth);
  bool graphic_run(W& w, const doc::InlineObject& object, const doc::CharProps& props, PartRels& rels);
  /// `w:r` (with its revision elements) and `w:drawing` opened and closed.
  void drawing_run_open(W& w, const doc::CharProps& props);
  void canvas_fallback(W& w, const doc::InlineObject& canvas, PartRels& rels,
                       std::span<const std::optional<std::string>> member_boxes);
  void drawing_run_close(W& w, const doc::Float& fl, const doc::CharProps& props);
  /// What a drawing's run carries for older programs: its kept markup as
  /// read while the object is unchanged, else markup made again from a
  /// changed shape; neither for a drawing that kept none or that can't be
  /// made again (counted in `stale_fallbacks`).
  struct Fallback {
    const doc::FrameKept* kept = nullptr;
    const doc::InlineObject* remade = nullptr;
    /// The drawing, for a fallback made again when the kept one no longer
    /// fits its text boxes.
    const doc::InlineObject* object = nullptr;
    bool any() const { return kept != nullptr || remade != nullptr; }
  };
  Fallback fallback_for(const doc::InlineObject& object, const doc::Float& fl);
  /// A drawing's run opened inside a choice that requires `requires_` when
  /// it has a fallback, else as drawing_run_open; text boxes are captured
  /// meanwhile.
  void choice_run_open(W& w, const Fallback& fallback, std::string_view requires_, const doc::CharProps& props);
  /// Closes what choice_run_open opened, writing the fallback with the
  /// captured text-box content.
  void choice_run_close(W& w, const Fallback& fallback, const doc::Float& fl, const doc::CharProps& props,
                        PartRels& rels, std::span<const std::optional<std::string>> member_boxes = {});
  /// A shape as a `w:drawing` run, with the fallback beside it when there
  /// is one.
  bool shape_run_drawing(W& w, const doc::InlineObject& object, const Fallback& fallback, const doc::CharProps& props,
                         PartRels& rels, uint32_t depth);
  /// A shape's text-box content as its own markup, for VML written in
  /// place of the shape; none when the shape has no text box.
  std::optional<std::string> box_content(const doc::obj::Shape& shape, PartRels& rels, uint32_t depth);
  std::vector<std::string> captured_boxes;
  /// Takes the table-of-contents field to be written around its entries.
  void capture_toc(std::string_view instr, bool locked, const doc::CharProps& props);
  bool usable(uint32_t rev) const;
};

namespace story {
/// The run that ends a complex field, with no properties.
inline constexpr std::string_view FIELD_END_RUN = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
/// A text element: w:delText inside a deletion, else w:t.
void text_el(W& w, bool deleted, std::string_view text);
/// The table of contents of a block list: the field paragraph and the
/// entries after it.
struct TocSpan {
  /// The first block inside the wrapper: the field paragraph, or the
  /// heading just before it.
  size_t start = 0;
  size_t field = 0;
  /// The last entry; `field` when there are none.
  size_t last = 0;
  /// The field runs over the entries as its own start and end (as read
  /// from a filled-in table), so nothing needs to carry it over.
  bool range = false;
};
std::optional<TocSpan> toc_span(const doc::BlockList& list);
/// Whether a field instruction is a table of contents ("TOC ...").
bool is_toc(std::string_view instr);
/// Whether a field is one that readers keep as its start, its result as
/// ordinary content and its end: a table of contents, or an instruction
/// starting with "ADDIN" (any case).
bool is_range_field(std::string_view instr);
/// The children of w:sectPr after the header and footer references.
void sectpr_body(W& w, const doc::SectionProps& section);
/// The children of w:footnotePr or w:endnotePr.
void note_pr_inner(W& w, const doc::NoteProps& options);
}  // namespace story

}  // namespace brivel::docx::write
