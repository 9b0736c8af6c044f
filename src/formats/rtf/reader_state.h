#pragma once
// The state of one RTF read: the group state that braces save and restore,
// the tables the header defines, and what the body, the fields, pictures,
// bookmarks and table rows collect. Private to the reader's three sources:
// the tokeniser and destinations (rtf_reader.cpp), the body's words and
// paragraph ends (reader_body.cpp) and table rows (reader_table.cpp).

#include "formats/model/flow.h"
#include "formats/model/list_plan.h"
#include "formats/rtf/rtf_reader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brivel::formats::rtf {

// Limits: what lies beyond them is not recorded.
inline constexpr size_t MAX_SAVED_STATES = 512;
inline constexpr size_t MAX_TABLE_ENTRIES = 4096;
inline constexpr size_t MAX_LIST_LEVELS = 9;
/// Characters of a list level's \leveltext or \levelnumbers kept.
inline constexpr size_t MAX_LEVEL_TEXT = 256;
inline constexpr size_t MAX_FIELDS = 100'000;
/// A field instruction grows while it holds at most this many bytes.
inline constexpr size_t MAX_INSTRUCTION = 4095;
/// A bookmark name grows while it holds at most this many bytes.
inline constexpr size_t MAX_BOOKMARK_NAME = 255;
inline constexpr size_t MAX_PICTURE_BYTES = 64u << 20;
inline constexpr size_t MAX_CELLS = 63;
inline constexpr size_t MAX_ROWS = 32'767;
/// Tables nest as tables this deep (the body's table counts 1); cells of
/// deeper ones are read as paragraphs of the deepest cell kept.
inline constexpr size_t MAX_TABLE_DEPTH = model::MAX_FLOW_TABLE_DEPTH;
/// A control word's name and parameter.
inline constexpr size_t MAX_NAME = 32;
inline constexpr size_t MAX_DIGITS = 10;

/// Where a group's text and words go.
enum class Dest : uint8_t {
  Body,
  Skipped,
  FontTable,
  ColorTable,
  StyleSheet,
  InfoField,
  ListTable,
  /// A list level's \leveltext and \levelnumbers.
  LevelText,
  LevelNumbers,
  ListOverrideTable,
  /// A nested table row's definition (`\nesttableprops`), ended by
  /// `\nestrow`.
  NestedRow,
  FieldInst,
  Picture,
  BookmarkName,
};

/// The information texts, in the order of model::Meta.
enum class InfoField : uint8_t { None, Title, Author, Subject, Keywords, Description };

/// The control words the reader knows; every other name is Unknown.
enum class W : uint8_t {
  Unknown,
  // Destinations.
  Fonttbl, Colortbl, Stylesheet, Listtable, Listoverridetable, Fldinst, Pict, Bkmkstart, Bkmkend, Info, Shppict,
  // A text in two forms: \upr holds the ANSI form and, in it, \ud the Unicode one.
  Upr, Ud,
  Title, Author, Subject, Keywords, Doccomm, Creatim,
  // Groups passed over, by what they hold (for the report) or not.
  SkipHeader, SkipNote, SkipComment, SkipObject, Skip,
  // Tables of the header.
  F, Red, Green, Blue, S, Cs, Ds, Ts, List, Listlevel, Levelnfc, Levelnfcn, Levelstartat, Levellegal, Leveltext, Levelnumbers, Listid, Ls,
  Listoverride, Lfolevel, Listoverridestartat,
  Yr, Mo, Dy, Hr, Min,
  U, Uc,
  // Character formatting.
  B, I, Ul, Ulnone, Strike, Super, Sub, Nosupersub, V, Fs, Cf, Cb, Plain,
  // Special characters.
  Tab, Line, Page, Emdash, Endash, Emspace, Enspace, Qmspace, Bullet, Lquote, Rquote, Ldblquote, Rdblquote, Zwj,
  Zwnj,
  // Paragraphs.
  Pard, Ql, Qc, Qr, Qj, Outlinelevel, Li, Lin, Fi, Ilvl, Intbl, Itap, Pagebb, Brdrb, Par, Sect, Nestcell, Cell, Row,
  // Fields and pictures.
  Field, Fldrslt, Pngblip, Jpegblip, Picwgoal, Pichgoal, Picscalex, Picscaley,
  // Table rows.
  Trowd, Trhdr, Clcbpat, Clmgf, Clmrg, Clvmgf, Clvmrg, Cellx, Nesttableprops, Nestrow,
  // Page setup: the document's, and the section's over it.
  Paperw, Paperh, Margl, Margr, Margt, Margb, Landscape,
  Sectd, Pgwsxn, Pghsxn, Marglsxn, Margrsxn, Margtsxn, Margbsxn, Lndscpsxn,
  // Read raw bytes.
  Bin,
};

/// The word of a name (ASCII letters, at most 32).
W word_of(std::string_view name);

/// The group state: copied when a group opens, restored when it closes.
struct St {
  std::optional<uint32_t> field;
  model::Fmt format;
  std::optional<int32_t> list_override;
  uint8_t uc = 1;
  int32_t style = 0;
  std::optional<uint8_t> outline_level;
  Dest dest = Dest::Body;
  /// Inside the ANSI form of a \upr group: the destination its \ud
  /// (Unicode) form goes back to.
  std::optional<Dest> upr_outer;
  InfoField info = InfoField::None;
  bool hidden = false;
  bool in_table = false;
  /// How deep the paragraph's table nests (`\itap`): 1 for a cell of a
  /// table in the body, 2 for a table inside such a cell, and so on; 0
  /// outside tables, where `\intbl` makes it 1.
  int32_t itap = 1;
  bool page_break = false;
  std::optional<doc::Align> align;
  uint8_t list_level = 0;
};

enum class Merge : uint8_t { None, First, Continue };

/// One cell definition of the current row (`\cellx` and the words before).
struct CellDef {
  std::optional<doc::Rgb> background;
  int32_t right = 0;
  Merge vertical = Merge::None;
  Merge horizontal = Merge::None;
};

/// One table in progress at one depth of nesting: its current row's cell
/// definitions, the cell and row being filled and the rows so far.
struct TableLevel {
  std::optional<doc::Rgb> pending_background;
  Merge pending_vertical = Merge::None;
  Merge pending_horizontal = Merge::None;
  std::vector<CellDef> defs;
  bool header_row = false;
  std::vector<model::FBlock> cell_blocks;
  std::vector<model::Cell> row;
  std::vector<std::vector<model::Cell>> rows;
  /// Each kept row's cell right edges (twips), beside `rows`; none when a
  /// cell of the row had no definition.
  std::vector<std::optional<std::vector<int32_t>>> row_edges;
};

/// A control word as the tokeniser hands it on.
struct Word {
  W w = W::Unknown;
  bool has_param = false;
  int32_t param = 0;
  bool starred = false;
  bool group_start = false;
  /// The parameter, 0 when absent.
  int32_t n() const { return has_param ? param : 0; }
  /// The value a toggle sets: on without a parameter or with one other than 0.
  bool on() const { return !has_param || param != 0; }
};

class Reader {
 public:
  explicit Reader(ReadReport* report) : m_report(report) {}
  /// Reads the bytes from the signature's "{" to the end.
  void run(std::span<const uint8_t> bytes);
  /// The flow; the reader is spent.
  model::Flow finish();
  /// Whether the paragraph budget ran out.
  bool too_large() const { return m_too_large; }

 private:
  // Tokens and groups (rtf_reader.cpp).
  void open_group();
  void close_group();
  void control_word(std::span<const uint8_t> bytes, size_t& pos);
  void text_run(std::span<const uint8_t> bytes, size_t& pos);
  void handle(const Word& word);
  void word(const Word& word);
  bool destination(const Word& word);
  void skipped_word(const Word& word);
  void text(std::string_view text);
  void ch(char32_t c);
  void unicode(int32_t value);
  void commit_font();
  void commit_style();
  void store_info();
  size_t depth() const { return m_stack.size(); }
  bool info_deep() const { return m_info_depth && depth() > *m_info_depth; }
  void count(uint64_t ReadReport::*what);

  // The body (reader_body.cpp).
  void body_word(const Word& word);
  /// Ends the paragraph in progress into the cell of the table `depth`
  /// deep (closing the tables nested deeper), or with 0 into the body.
  void end_para(size_t depth);
  /// The table depth a paragraph ended by \par has: 0 outside tables.
  size_t para_depth() const;
  void start_field();
  void open_picture();
  void picture_word(const Word& word);
  void finish_picture();
  void finish_bookmark();
  std::optional<doc::Rgb> colour(int32_t index) const;

  // Tables (reader_table.cpp).
  /// A row definition word or a cell or row end, for the table `depth`
  /// deep.
  void table_word(const Word& word, size_t depth);
  /// A word of a nested row's definition group.
  void nested_row_word(const Word& word);
  /// The depth of the nested table a \nestcell or \nestrow ends: at
  /// least 2.
  size_t nested_depth() const;
  void end_cell(size_t depth);
  void end_row(size_t depth);
  /// Closes every table in progress; the body's goes into the blocks.
  void close_table();
  /// The table in progress `depth` deep (1 to MAX_TABLE_DEPTH), made with
  /// those above it when missing.
  TableLevel& table_at(size_t depth);
  /// Closes the tables nested deeper than `depth` into their enclosing
  /// cells.
  void close_deeper(size_t depth);
  /// Closes the innermost table in progress: into the enclosing cell, or
  /// for the body's table into the blocks.
  void close_innermost();
  /// Cell spans from the rows' cell edges, where rows divide the table differently.
  static void spans_from_edges(TableLevel& table);

  ReadReport* m_report = nullptr;
  St m_st;
  std::vector<St> m_stack;
  size_t m_overflow = 0;
  uint32_t m_skip = 0;
  std::optional<uint16_t> m_high_surrogate;
  bool m_starred = false;
  bool m_group_start = false;
  bool m_stop = false;
  bool m_too_large = false;
  uint64_t m_paragraphs = 0;

  // The paragraph in progress and what is finished.
  model::Para m_para;
  bool m_has_content = false;
  std::vector<model::FBlock> m_blocks;
  bool m_bottom_border = false;

  // The page the document gives (\paperw, \margl, \landscape, …) and the
  // one its section in progress gives (\pgwsxn, \marglsxn, …, cleared by
  // \sectd); the last section's page is the second over the first.
  model::PageSetup m_page;
  model::PageSetup m_section_page;
  /// Sets the page setup word's field of m_page or m_section_page.
  void page_word(const Word& word);

  // Tables in progress, the body's first and each nested one after the
  // table whose cell holds it; the body's stays (its row definitions last
  // until the next \trowd).
  std::vector<TableLevel> m_tables = std::vector<TableLevel>(1);

  // The header's tables.
  std::unordered_map<int32_t, std::string> m_fonts;
  int32_t m_font_number = 0;
  std::string m_font_name;
  std::vector<std::optional<doc::Rgb>> m_colours;
  std::array<uint8_t, 3> m_rgb{};
  bool m_rgb_given = false;
  std::unordered_map<int32_t, std::string> m_styles;
  int32_t m_style_number = 0;
  std::string m_style_name;
  // One level of the list table: numbered or not, its format (none for a
  // type without a flow format) and its start.
  struct RtfLevel {
    bool numbered = true;
    /// \levelnfc 255: no number, the level's text only.
    bool unnumbered = false;
    std::optional<doc::NumFormat> format = doc::NumFormat::Decimal;
    uint32_t start = 1;
    /// \levellegal: every number of the label in decimal.
    bool legal = false;
    /// The level's \li (or \lin) and, negated, its \fi, points.
    std::optional<float> indent;
    std::optional<float> hanging;
    /// \leveltext and \levelnumbers as read (the text's characters, its
    /// first one the length; the numbers' bytes, positions in the text).
    std::u32string level_text;
    std::u32string level_numbers;
  };
  /// A level's label as a template ("%1)", "%1.%2."): the characters of
  /// its \leveltext, those at the positions \levelnumbers gives standing
  /// for the number of the level they name; none without a \leveltext.
  static std::optional<std::string> level_template(const RtfLevel& level);
  std::unordered_map<int32_t, std::vector<RtfLevel>> m_lists;
  std::vector<RtfLevel> m_list_levels;
  // Per list id, the numbers its items get: lists named by several
  // overrides count on together.
  std::unordered_map<int32_t, model::ListCount> m_list_counts;
  int32_t m_list_id = 0;
  std::unordered_map<int32_t, int32_t> m_overrides;
  // Per override (\ls), the starts it gives levels (\lfolevel with
  // \listoverridestartat): each applied the first time one of the
  // override's items is at that level or above it, as Word restarts a list
  // there; the levels applied so far (bit k for level k).
  std::unordered_map<int32_t, std::vector<std::pair<uint8_t, uint32_t>>> m_override_starts;
  std::unordered_map<int32_t, uint16_t> m_override_applied;
  // The override being read: its \lfolevel groups so far, whether the last
  // one restarts its level, and the starts given.
  size_t m_lfo_levels = 0;
  bool m_lfo_startat = false;
  std::vector<std::pair<uint8_t, uint32_t>> m_lfo_starts;
  // The flow's lists, one per list id its items name, in the order first
  // named, and the flow list (from 1) of each such id.
  std::vector<model::ListDef> m_flow_lists;
  std::unordered_map<int32_t, uint32_t> m_flow_list_of;
  uint32_t flow_list(int32_t id, const std::vector<RtfLevel>& levels);
  int32_t m_override_list = 0;

  // Fields, pictures and bookmarks.
  std::vector<std::string> m_instructions;
  std::optional<size_t> m_picture_depth;
  std::vector<uint8_t> m_picture;
  std::optional<uint8_t> m_nibble;
  enum class PictureFormat : uint8_t { None, Png, Jpeg } m_picture_format = PictureFormat::None;
  std::optional<float> m_goal_w;
  std::optional<float> m_goal_h;
  uint32_t m_scale_x = 0;
  uint32_t m_scale_y = 0;
  std::optional<size_t> m_bookmark_depth;
  std::string m_bookmark;
  /// The name being read ends a bookmark (\\bkmkend) rather than starts one.
  bool m_bookmark_end = false;

  // The information group.
  std::optional<size_t> m_info_depth;
  std::string m_info_text;
  std::optional<size_t> m_creatim_depth;
  struct Created {
    uint32_t year = 0;
    uint32_t month = 1;
    uint32_t day = 1;
    uint32_t hour = 0;
    uint32_t minute = 0;
  };
  std::optional<Created> m_created;
  model::Meta m_meta;
};

}  // namespace brivel::formats::rtf
