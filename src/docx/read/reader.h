#pragma once
// The DOCX reader: a Word package's WordprocessingML parts read into a
// Document.
//
// How this works. `read::read` opens the package (an encrypted one goes to
// `read_with_password`) and hands it to `read_opened`, where every road into
// the reader ends. `read_opened` parses the main document part, builds one
// `Reader` (the state of this read) and reads the package's parts into its
// document in a fixed order, because later steps rely on earlier ones: the
// theme and the settings part's colour mapping first (every colour and font
// reference resolves through them), then styles (which may map the file's
// default paragraph style to "Normal"), numbering (whose style links need
// the styles), settings, notes, comments and bibliography sources (the
// body's note references and comment markers look them up), the body with
// its sections (whose headers and footers are read where a section names
// them, each part once), document properties, and last the parts carried
// byte for byte for the writer.
//
// Only structural faults stop a read: a package that does not open, a
// missing, damaged, too large or malformed main part, a main part that is
// not a WordprocessingML document. Any other part that cannot be used is skipped, most with a
// warning ("docx: ...") to the logging facade under "brivel_docx::read".

#include "base/arc.h"
#include "doc/document/document.h"
#include "doc/graphics/embedded.h"
#include "docx/docx.h"
#include "docx/error.h"
#include "docx/package/manifest.h"
#include "docx/package/package.h"
#include "docx/read/props.h"
#include "docx/read/story.h"
#include "docx/xml/element.h"
#include "docx/xml/flat.h"
#include "docx/xml/parse.h"

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>
#include <set>

namespace brivel::docx::read {

/// The logging target of the reader's warnings.
inline constexpr std::string_view LOG_TARGET = "brivel_docx::read";
/// The logging target of warnings about parts kept for embedded objects.
inline constexpr std::string_view LOG_TARGET_EMBED = "brivel_docx::read::embed";

/// Reads a Word file (DOCX, DOCM, DOTX, DOTM). An encrypted package is
/// handed to `read_with_password` without a password.
[[nodiscard]] std::expected<doc::Document, DocxError> read(std::span<const uint8_t> bytes);
/// `read` without the test for an encrypted package.
[[nodiscard]] std::expected<doc::Document, DocxError> read_package(std::span<const uint8_t> bytes);
/// Reads an opened package; what it passes over is added to `report` when
/// one is given.
[[nodiscard]] std::expected<doc::Document, DocxError> read_opened(const Package& package,
                                                                  ReadReport* report = nullptr);

/// Whether a field instruction is a table of contents: its first word is
/// "toc" in either letter case.
bool is_toc(std::string_view instr);

/// The list level that stands wherever the file defines none.
doc::Level default_level(size_t index);

/// What the reader passed over because it does not read it yet.
struct PassedOver {
  /// Drawings, pictures, VML shapes, text boxes, charts and embedded objects.
  size_t drawings = 0;
  /// Equations.
  size_t equations = 0;
  /// Paragraphs and tables of stories.
  size_t blocks = 0;
  /// DrawingML drawings of no kind the reader knows, or lacking their graphic.
  size_t unrecognised = 0;
  /// Pictures left out because their part is missing or only linked.
  size_t missing_pictures = 0;
  /// VML drawings (groups, curves and the like) kept for the save but not
  /// shown.
  size_t kept_vml = 0;
};

/// A text box of a linked chain: (chain id, sequence, story part id).
struct BoxLink {
  uint32_t chain = 0;
  uint32_t seq = 0;
  uint32_t part = 0;
};

/// The state of one read.
class Reader {
 public:
  Reader(const Package& package, std::string part_name);

  PropCtx props;
  doc::Document doc;
  /// The main document part's name.
  std::string part_name;
  /// The package's content types, read on first need.
  std::optional<ContentTypes> content_types;
  /// Parts carried through unchanged for the writer, with their own
  /// relationships.
  std::map<std::string, EmbeddedPart, std::less<>> kept;
  PassedOver passed;
  /// What VML WordArt shows that its drawing leaves out, each named once
  /// (the markup itself is kept for the save).
  std::vector<std::string> wordart_unshown;

  const Package& pkg() const { return *m_pkg; }

  // Theme and settings.
  void read_theme(const El& root);
  void read_color_map(const El& root);
  void read_settings(const El& root, std::string_view settings_part);

  /// Reads the styles part into the document's style sheet; a part the
  /// package lacks changes nothing.
  [[nodiscard]] std::expected<void, DocxError> read_styles(std::string_view part);
  /// Reads the numbering part's root into the document's numbering.
  void read_numbering(const El& root);
  /// One `w:lvl`, from its children.
  doc::Level level(const El& lvl) const;

  // Document properties and carried parts.
  void read_core(const Rels& root_rels);
  void read_custom(const Rels& root_rels);
  void read_macros(const Rels& main_rels);
  void read_custom_xml(const Rels& root_rels, const Rels& main_rels);
  /// Keeps the document-level parts the model does not hold (font table
  /// and fonts, web settings, glossary, comment authors) for the writer,
  /// and records the parts that no save writes back, with why.
  void read_document_parts(const Rels& root_rels, const Rels& main_rels);
  /// Gives the controls that name a building block of the glossary
  /// document, and do not show their placeholder, that block's text as
  /// their placeholder text.
  void read_placeholder_texts(std::string_view glossary_part);
  /// Keeps the theme part as read (its per-script fonts, effect and
  /// background styles are not in the model) with the theme the writer
  /// would make from the settings read, so that a save whose theme settings
  /// are unchanged writes the part back as it was.
  void keep_theme(std::string_view part);
  void store_manifest();

  /// Keeps a part and every part it reaches; true when it is kept (now or before).
  bool keep_part_tree(std::string_view name, std::string_view rel_type = {});
  /// Keeps one part's bytes and content type; true when kept.
  bool keep_part(std::string_view name, std::string_view rel_type = {});
  /// An object's markup with every relationship it uses (and the `extra`
  /// ids that are not among them, when they can be kept), the parts they
  /// reach kept as well; none when some used relationship can't travel.
  std::optional<Arc<doc::Embedded>> keep_embedded(const El& el, const Rels& rels, std::span<const std::string> extra);
  /// Warnings about kept parts, each also logged; they reach the read's
  /// report once each.
  std::vector<std::string> embed_warnings;
  void warn_embed(std::string message);

  /// Counts what a story holds that is not read yet.
  void pass_over(const El& story);

  // ------------------------------------------------------------ stories
  // (story.h has the story context, the paragraph builder and the routines
  // they use; the methods live in blocks.cpp, runs.cpp, fields.cpp,
  // revisions.cpp and controls.cpp.)

  /// Revision records made so far: (kind, author, date, move name) to id.
  std::map<std::tuple<doc::RevisionKind, std::string, std::string, std::optional<std::string>>, uint32_t>
      revisions;
  /// The entry of `revisions` found or made last.
  const decltype(revisions)::value_type* last_revision = nullptr;
  MoveCtx moves;
  /// Bookmark `w:id` to name.
  std::map<std::string, std::string, std::less<>> bookmarks;
  /// `w:bookmarkEnd` elements left out because no bookmark had started
  /// under their `w:id`, for the read's report.
  size_t lone_bookmark_ends = 0;
  /// Comment `w:id` to comment id, and the comments whose end is placed.
  std::map<std::string, uint32_t, std::less<>> comment_ids;
  std::set<uint32_t> comments_closed;
  /// The comments part between `plan_comments` and `read_comments`: its
  /// tree, its name and each comment taken with the id it got.
  struct PlannedComment {
    const El* el = nullptr;
    std::string key;
    uint32_t id = 0;
    std::optional<uint32_t> parent;
    bool resolved = false;
  };
  std::optional<El> comments_root;
  std::string comments_part;
  // The attributes the comments part holds with undeclared prefixes.
  std::vector<std::string> comments_undeclared;
  std::vector<PlannedComment> planned_comments;
  /// Permission `w:id` to permission id.
  std::map<std::string, uint32_t, std::less<>> perm_ids;
  /// Note `w:id` to the note's story id.
  std::map<int64_t, uint32_t> footnote_ids;
  std::map<int64_t, uint32_t> endnote_ids;
  /// The note being read: its kind and story id.
  std::optional<std::pair<doc::NoteKind, uint32_t>> current_note;
  /// Note separators are read (in the separator notes only).
  bool separators_allowed = false;

  /// The main part's background and body, read piece by piece from the
  /// part after its root: each block goes into the model as soon as it is
  /// parsed. Fails with the parser's error.
  [[nodiscard]] std::expected<void, DocxError> read_body(xml::SplitParser& main, const Rels& rels);
  /// Drops move names that lack a partner or a closed range.
  void finish_moves();

  void read_blocks(StoryCtx& ctx, const El& story, const Rels& rels, doc::BlockList& out, uint32_t depth);
  /// The same for the children of the element of the items starting at
  /// `story`: paragraphs and plain tables read from the items, any other
  /// child from its tree, with the same result.
  void read_blocks(StoryCtx& ctx, const xml::Flat& f, uint32_t story, const Rels& rels, doc::BlockList& out,
                   uint32_t depth);
  /// One child of a story.
  void read_block(StoryCtx& ctx, const El& c, const Rels& rels, doc::BlockList& out, uint32_t depth);
  doc::Paragraph read_para(StoryCtx& ctx, const El& p, const Rels& rels, uint32_t depth);
  /// The same from a piece's items (the `w:p` starting at `start`): runs,
  /// their text and the containers around them are read from the items,
  /// every other element from its tree, with the same result.
  doc::Paragraph read_para(StoryCtx& ctx, const xml::Flat& f, const Rels& rels, uint32_t depth, uint32_t start = 0);
  /// The items of the body's piece being read as a tree, and where each
  /// paragraph of that tree starts in them: a table's paragraphs are read
  /// from the items (by `read_para`) like the body's own.
  const xml::Flat* piece_items = nullptr;
  /// (paragraph, its start), sorted by the paragraph's address.
  std::vector<std::pair<const El*, uint32_t>> piece_paras;
  /// Adds a paragraph read to a story's blocks (joining a dropped capital's
  /// frame to the paragraph it belongs to).
  void add_para(StoryCtx& ctx, doc::Paragraph p, doc::BlockList& out);
  /// Trees built from items for the element readers, kept for reuse, and
  /// how many are in use.
  std::vector<std::unique_ptr<El>> scratch;
  size_t scratch_used = 0;
  /// What `use` makes of the element of the items starting at `i`, given
  /// as a tree in kept storage for the time it runs.
  /// `shell`: the element alone, without its content.
  template <typename Use>
  decltype(auto) with_tree(const xml::Flat& f, uint32_t i, Use&& use, bool shell = false) {
    if (scratch_used == scratch.size()) scratch.push_back(std::make_unique<El>());
    El& el = *scratch[scratch_used++];
    struct Release {
      size_t& used;
      ~Release() { --used; }
    } release{scratch_used};
    if (shell) f.shell(i, el);
    else f.to_el(i, el);
    return use(static_cast<const El&>(el));
  }
  /// Paragraph builders kept for reuse, and how many are in use.
  std::vector<std::unique_ptr<PB>> builders;
  size_t builders_used = 0;
  /// The marker object of a bookmark, comment range or permission element
  /// named `name`; none for one that names nothing known.
  std::optional<doc::InlineObject> marker(std::string_view name, Attrs attr);
  void flush_pending(StoryCtx& ctx, doc::BlockList& out);
  // ---------------------------------------------------------- tables
  // (tables.cpp; the property readers are `PropCtx::tblpr`, `props::trpr`,
  // `props::tcpr` and `props::margins`, the row and cell finder
  // `story::collect`.)

  /// A `w:tbl` of the story: its properties, grid, rows and cells, each
  /// cell's content read with this story's context at depth + 4. None when
  /// no row keeps a cell.
  std::optional<doc::Table> read_table(StoryCtx& ctx, const El& tbl, const Rels& rels, uint32_t depth);
  /// The same from a piece's items (the `w:tbl` starting at `tbl`), for a
  /// table that `plain_table` accepts, without building its tree.
  std::optional<doc::Table> read_table(StoryCtx& ctx, const xml::Flat& f, uint32_t tbl, const Rels& rels,
                                       uint32_t depth);
  /// Whether the table of the items starting at `tbl` has neither content
  /// controls nor custom XML around its rows or cells, so that its rows
  /// and cells are its own children and the grandchildren of those rows.
  static bool plain_table(const xml::Flat& f, uint32_t tbl);
  /// A table's, row's or cell's properties with their tracked change.
  doc::TableProps table_props(const El& pr);
  doc::RowProps row_props(const El& pr);
  /// The cell's properties and whether it continues a horizontal merge.
  std::pair<doc::CellProps, bool> cell_props(const El& pr);
  // ---------------------------------------------------------- end of tables

  void read_block_sdt(StoryCtx& ctx, const El& sdt, const Rels& rels, doc::BlockList& out, uint32_t depth);
  void read_inline_sdt(StoryCtx& ctx, PB& pb, const El& sdt, const Rels& rels, const RunCtx& rc, uint32_t depth);

  void read_inline(StoryCtx& ctx, PB& pb, const El& el, const Rels& rels, const RunCtx& rc, uint32_t depth);
  /// One child of a paragraph from a piece's items (see `read_para`).
  void read_inline(StoryCtx& ctx, PB& pb, const xml::Flat& f, uint32_t i, const Rels& rels, const RunCtx& rc,
                   uint32_t depth);
  void read_inline_children(StoryCtx& ctx, PB& pb, const El& el, const Rels& rels, const RunCtx& rc,
                            uint32_t depth);
  doc::CharProps run_props(const El& rpr, const RunCtx& rc);
  /// `run_props` of a `w:rPr` of the items.
  doc::CharProps run_props(const xml::Flat& f, uint32_t rpr, const RunCtx& rc);
  /// The same as a shared record (`rpr` none: a run without properties).
  /// Runs of one format outside links and tracked changes get one record,
  /// made once, instead of a copy of the format each.
  doc::CharPropsRef run_format(const xml::Flat& f, std::optional<uint32_t> rpr, const RunCtx& rc);
  /// Most formats each memo keeps.
  static constexpr size_t MAX_FORMAT_MEMO = 4096;
  /// Run properties read from the items' `w:rPr` elements and paragraph
  /// properties from their `w:pPr` elements, by their key (a file repeats
  /// a few formats over and over).
  struct RunFormat {
    doc::CharProps props;
    /// `props` shared, made the first time a run outside links and
    /// tracked changes uses it.
    std::optional<doc::CharPropsRef> shared;
  };
  std::unordered_map<std::string, RunFormat> rpr_memo;
  /// The records `run_format` made last inside links and tracked changes,
  /// by the key of the properties (empty for none) and the context.
  struct ContextFormat {
    bool used = false;
    std::string key;
    RunCtx rc;
    doc::CharPropsRef format;
  };
  std::array<ContextFormat, 4> context_formats;
  /// The empty record, for runs without properties outside links and
  /// tracked changes.
  const doc::CharPropsRef no_format;
  size_t context_next = 0;
  using ParaFormat = std::pair<doc::ParaPropsRef, doc::CharPropsRef>;
  std::unordered_map<std::string, ParaFormat> ppr_memo;
  std::string memo_key;
  static doc::CharProps run_props_none(const RunCtx& rc);

  void begin_field(StoryCtx& ctx, doc::CharPropsRef props, std::string instr, bool locked);
  void separate_field(StoryCtx& ctx, PB& pb);
  /// `end_run`: the properties of the run holding the end mark, whose
  /// tracked insertion or deletion the end marker of a range field takes
  /// (the rest of its look is the begin's).
  void end_field(StoryCtx& ctx, PB& pb, const doc::CharProps* end_run = nullptr);
  void field_instr(StoryCtx& ctx, std::string_view text, const doc::CharProps& props);
  /// Turns the fields still open at a paragraph's end into ranges.
  void flush_fields(StoryCtx& ctx, PB& pb);
  /// At a story's end: ends the ranges still open in its last paragraph and
  /// forgets the fields left open.
  void close_fields(StoryCtx& ctx, doc::BlockList& out);
  static void emit_text(std::vector<FieldState>& fields, PB& pb, std::string_view text, const doc::CharProps& props);
  static void emit_text(std::vector<FieldState>& fields, PB& pb, std::string_view text,
                        const doc::CharPropsRef& props);
  static void emit_obj(std::vector<FieldState>& fields, PB& pb, doc::InlineObject&& obj,
                       const doc::CharProps& props);
  static void emit_obj(std::vector<FieldState>& fields, PB& pb, doc::InlineObject&& obj,
                       const doc::CharPropsRef& props);

  uint32_t revision_named(doc::RevisionKind kind, Attrs attr, std::optional<std::string> move_name);
  std::optional<doc::PropChange<doc::CharProps>> rpr_change(const El& rpr);
  void move_range(const El& el);
  /// Side 0: from (a deletion), 1: to (an insertion).
  uint32_t move_revision(int side, Attrs attr, bool mark);

  // ---------------------------------------------------------- drawings
  // (drawing.cpp: frames, pictures and the picture store, shapes and text
  // boxes, groups and canvases.)

  /// Text boxes nested deeper than this keep no story.
  static constexpr uint32_t MAX_BOX_DEPTH = 4;
  /// Members one group or canvas collects, nested groups included.
  static constexpr size_t MAX_GROUP_MEMBERS = 1'000;
  /// Groups nested inside a group that are still opened.
  static constexpr uint32_t MAX_GROUP_NESTING = 8;
  /// Boxes of one chain that are linked.
  static constexpr size_t MAX_CHAIN = 256;

  /// Relationship target to the picture-store name made for it in this read.
  std::map<std::string, std::string, std::less<>> media_names;
  /// Text boxes that name a chain, in the order read.
  std::vector<BoxLink> box_links;
  /// Shape ids that connector ends name.
  std::set<uint32_t> glued_ids;
  /// Whether any shape got a drawing id.
  bool shape_ids_seen = false;
  /// A VML horizontal line was read: its width waits for `size_rules`.
  bool rules_seen = false;

  /// A `w:drawing` as one object; none when it holds no kind read here
  /// (counted in `passed`).
  std::optional<doc::InlineObject> read_drawing(uint32_t depth, const El& drawing, const Rels& rels);
  /// The picture-store name of a relationship's target part, its bytes
  /// stored once per read; none for an unknown id, an external target or
  /// a missing part.
  std::optional<std::string> media_for(const Rels& rels, std::string_view id);
  /// Whether the picture part of relationship `id` is in the package but
  /// damaged (media_for has said so).
  bool picture_damaged(const Rels& rels, std::string_view id) const;
  /// A picture (the first `a:blip` below `el`) of the given size; none
  /// without a stored picture (counted in `passed`).
  std::optional<doc::InlineObject> read_pic(const El& el, const Rels& rels, float w, float h, std::string alt,
                                            doc::Float fl);
  /// The first VML element of a `w:pict` or `w:object` as a picture, text
  /// box, WordArt or simple shape; none for anything else.
  std::optional<doc::InlineObject> read_vml(uint32_t depth, const El& container, const Rels& rels);
  /// A `w:pict` that read_vml gives nothing for, kept as markup for the
  /// save: the standard text watermark (which also becomes the document's
  /// watermark) or other VML such as a group; nothing when the markup
  /// uses relationships or is too long to keep.
  std::optional<doc::InlineObject> keep_vml(const El& pict);
  /// A `w:object`: its VML preview or its `w:drawing`; a picture keeps the
  /// whole object with its parts.
  std::optional<doc::InlineObject> read_object(uint32_t depth, const El& object, const Rels& rels);
  /// A diagram's drawing relationship, named from its data part; the
  /// diagram's data into `g` when the data part is one we write.
  std::optional<std::string> diagram_drawing_id(const El& graphic_data, const Rels& rels, doc::Graphic& g);
  /// The items of the chart part a chart frame's "c:chart" names, drawn at
  /// `w` × `h`, into `g`, with the chart's data when the part is one we
  /// write; nothing when the part is missing or does not read.
  void chart_items_of(const El& graphic_data, const Rels& rels, float w, float h, doc::Graphic& g);
  /// A `wps:wsp` as a shape; its text box read at `depth` + 1.
  doc::InlineObject read_wsp(uint32_t depth, const El& wsp, const Rels& rels, float w, float h, doc::Float fl);
  /// A text box's content as a new text-box story; its id, none when no
  /// part id is left.
  std::optional<uint32_t> read_textbox(uint32_t depth, const El& content, const Rels& rels);
  /// A `wpg:wgp` with its members; none when no member is kept.
  std::optional<doc::InlineObject> read_group(uint32_t depth, const El& wgp, const Rels& rels, float w, float h,
                                              doc::Float fl);
  /// The members of a group or canvas, nested groups lifted into `out`
  /// through the transform (offset ox, oy; scale sx, sy).
  void group_members(uint32_t depth, const El& container, const Rels& rels, std::array<float, 4> transform,
                     uint32_t level, std::vector<doc::GroupChild>& out);
  /// Joins the text boxes of each chain, once all stories are read.
  void link_text_boxes();
  /// Clears every shape id that no connector names.
  void keep_glued_ids();
  /// Gives every VML horizontal line its share of the last section's text
  /// width.
  void size_rules();
  /// Keeps a choice's fallback (the `mc:Fallback` element) on the object
  /// read from the choice, for the save to write back while the object is
  /// unchanged; nothing is kept when the fallback names relationships
  /// outside its text boxes or is too long.
  void keep_fallback(doc::InlineObject& object, const El& fallback, std::string_view requires_);
  /// Keeps the `w:pict` a VML shape was read from, for the save to write
  /// back in its place while the shape is unchanged; pictures and markup
  /// that names relationships are not kept.
  void keep_vml_markup(doc::InlineObject& object, const El& pict);
  /// Whether markup kept for the writer is well-formed XML; when it is not
  /// (the lenient parser read past a fault), says so and the object is
  /// written from what was read of it.
  bool markup_sound(std::string_view xml, std::string_view what);
  /// Whether every element and attribute of kept markup has the prefix it
  /// was written with; an element or attribute whose prefix the part does
  /// not declare lost it when parsed, and the markup is then said and not
  /// kept, as `markup_sound` does.
  bool names_sound(const El& markup, std::string_view what);
  /// Keeps a drawing's name on the object.
  static void keep_name(doc::InlineObject& object, std::string_view name);
  /// Takes the print of every object that keeps a fallback, once every
  /// story is read and sized.
  void seal_kept_frames();
  /// Whether any fallback was kept.
  bool fallbacks_seen = false;
  /// The attributes the story part being read holds with a prefix it does
  /// not declare ("v:rect b"), by which kept markup is checked; none when
  /// nothing is being read.
  const std::vector<std::string>* undeclared_here = nullptr;
  /// Points `undeclared_here` at a part's list while a story of it is read.
  class ReadingPart {
   public:
    ReadingPart(Reader& r, const std::vector<std::string>& undeclared) : m_r(r), m_before(r.undeclared_here) {
      r.undeclared_here = &undeclared;
    }
    ~ReadingPart() { m_r.undeclared_here = m_before; }
    ReadingPart(const ReadingPart&) = delete;
    ReadingPart& operator=(const ReadingPart&) = delete;

   private:
    Reader& m_r;
    const std::vector<std::string>* m_before;
  };

  // ------------------------------------ sections, notes, comments, sources
  // (sections.cpp, notes.cpp, comments.cpp, sources.cpp)

  /// The memory that comment, note, header and footer stories may take
  /// together, as `story_room` and `charge_story` count it: each story its
  /// part record with its first paragraph (STORY_PART_COST) plus the bytes
  /// of its text. Bytes, not stories, are counted, so a real document with
  /// very many short notes is read whole while a package of empty notes
  /// cannot make the model many times larger than itself.
  static constexpr uint64_t MAX_STORY_BYTES = 1ull << 30;
  static constexpr uint64_t STORY_PART_COST = 1024;
  /// The bytes charged so far.
  uint64_t story_bytes = 0;
  /// Stories not made because the budget was spent, by what they were
  /// ("footnotes", "comments", ...), for the warning that names the loss.
  std::map<std::string, size_t, std::less<>> stories_left_out;
  /// Whether one more story fits; when not, it is counted as left out
  /// under `what`.
  bool story_room(std::string_view what);
  /// Charges a story made from `blocks`.
  void charge_story(const doc::BlockList& blocks);
  /// Names the stories left out, when there are any, in `warnings`.
  void warn_stories_left_out();
  /// Warnings for the read's report ("docx: ..."), each once; also logged.
  std::vector<std::string> warnings;
  void warn_report(std::string message);
  /// Says in the report that a part is passed over because it cannot be
  /// read (its entry damaged, its XML malformed, past a limit): the part,
  /// what is wrong with it and `lost`, what the document goes without
  /// ("footnotes not read"). Each part is said once, in the report (not in
  /// the log).
  void unreadable_part(std::string_view part, const DocxError& error, std::string_view lost);
  /// The relationships of a part; a relationships part that cannot be read
  /// is said as `unreadable_part` says it, and gives none.
  Rels rels_of(std::string_view source);
  /// A part parsed for a read step (nothing when the package lacks it),
  /// with what the parse read past said by `say_read_past`; `what` names
  /// what the part gives the document ("styles", "comments").
  [[nodiscard]] std::expected<std::optional<El>, DocxError> part_xml(std::string_view name, std::string_view what);
  /// The one place that says what the parse of a part read past, for
  /// every part the reader reads: a part cut short (between elements, in
  /// text or inside a tag) as read up to the fault, `amount` telling how
  /// much when it is known (" (7 paragraphs)"); a document type
  /// declaration and references to entities XML does not define, gathered
  /// for `say_passed_declarations`. Each part once.
  void say_read_past(std::string_view part, const xml::Leniency& noted, std::string_view what,
                     std::string_view amount = {});
  /// Says, once for the read, the parts whose document type declaration
  /// was passed over, and what was lost with it: only the references to
  /// the entities it declares, which are never expanded.
  void say_passed_declarations();
  /// Parts whose parse passed over a declaration or undefined entities:
  /// (part, whether it held a declaration, references read as nothing).
  struct PassedDeclaration {
    std::string part;
    bool doctype = false;
    size_t entities = 0;
  };
  std::vector<PassedDeclaration> passed_declarations;
  /// Says every damaged or too large entry of the package that no step
  /// said, as left out.
  void say_damaged_entries();
  /// Says what goes unread when the main part's relationships part is
  /// absent and the package holds parts beside the main part.
  void say_missing_main_rels(const Rels& root_rels);
  /// Says a content-types part that is damaged, too large or not
  /// well-formed.
  void say_unreadable_content_types();
  /// The package has no "[Content_Types].xml".
  bool content_types_missing = false;
  /// Says a missing relationships part of `source` (not the main part,
  /// whose own check names more) when the part uses relationship ids or
  /// parts beside it go unread without it.
  void say_missing_rels(std::string_view source);
  /// Says each part that a relationship of the main part names and the
  /// package lacks (the styles, numbering, notes, headers...), with what is
  /// lost and an entry of a near name the package holds instead.
  void say_missing_parts(const Rels& main_rels);
  /// " (the package holds X, which is not its name)" for entries whose
  /// names are near `name`; empty when none is.
  std::string near_names(std::string_view name);
  /// The parts in `source`'s folder that no relationship of the package
  /// names (the parts a missing relationships part would have named).
  std::vector<std::string> unnamed_beside(std::string_view source);
  /// Parts said by `unreadable_part`, ASCII-lowercased.
  std::set<std::string, std::less<>> unreadable_said;
  // Relationship parts already looked for by `say_missing_rels`.
  std::set<std::string, std::less<>> rels_looked_for;
  // Every internal relationship target of the package, lower-cased; made
  // on first need.
  std::optional<std::set<std::string, std::less<>>> all_targets;
  /// Whether `el` (a drawing, an equation or a table: `what`) lost content
  /// nested past the XML depth limit. Such an object is left out whole,
  /// with a warning that names it by its kind and first words; the rest of
  /// the part is read.
  bool cut_object(const El& el, std::string_view what);
  /// Objects left out by `cut_object`.
  size_t cut_objects = 0;
  /// The parser's count of cut elements when the read began: while it is
  /// unchanged no part has lost anything and no object needs looking at.
  uint64_t cuts_before = 0;
  /// Header and footer parts read from inside one another, at most.
  static constexpr uint32_t MAX_STORY_PART_NESTING = 16;

  /// Header and footer part name to the id of the part made from it.
  std::map<std::string, uint32_t, std::less<>> story_parts;
  /// Header and footer parts being read, one inside another.
  uint32_t story_part_depth = 0;

  /// A `w:sectPr` with its header and footer parts read (each part once);
  /// `rels` are those of the part it stands in.
  doc::SectionProps read_section(const El& sect_pr, const Rels& rels);
  /// Reads a header or footer part into the story part `id`.
  void read_story_part(uint32_t id, const std::string& name);
  /// Reads a footnotes (or endnotes) part: each note a story part, the
  /// separator notes the document's separators. A part the package lacks
  /// changes nothing; an unparsable one is the parser's error.
  [[nodiscard]] std::expected<void, DocxError> read_notes(std::string_view part, bool footnotes);
  /// One child of a notes part (the element of the items starting at
  /// `note`): an ordinary note or a separator note of the kind read.
  void read_note(const xml::Flat& f, uint32_t note, const Rels& rels, bool footnotes);
  /// Gives every comment of the comments part its id (filling
  /// `comment_ids`) and takes the replies and resolved flags of the
  /// extension part when there is one (`extended` may be null), before any
  /// story is read: comment markers stand in notes and in comments too.
  [[nodiscard]] std::expected<void, DocxError> plan_comments(std::string_view part, const std::string* extended);
  /// Reads the text of the comments planned into story parts and makes the
  /// document's comments.
  void read_comments();
  /// Takes the markers of comments left out (over the stories' budget) out
  /// of the notes and comments read before them.
  void drop_comment_markers(const std::set<uint32_t>& dropped);
  /// Reads the bibliography sources from those of the custom XML parts
  /// named that are source lists.
  void read_bibliography(const std::vector<std::string>& names);
  /// The custom XML part names that may hold sources, at most 64: the
  /// targets of the package's and then the main part's custom XML
  /// relationships, then "customXml/item1.xml" ... "item16.xml" when present.
  static std::vector<std::string> custom_xml_names(const Package& pkg, const Rels& root_rels, const Rels& main_rels);

 private:
  const ContentTypes& types();
  const Package* m_pkg;
};

}  // namespace brivel::docx::read
