#pragma once
// The flow: the small intermediate document of the text interchange
// formats.
//
// How it works
// ------------
// No reader or writer of HTML, Markdown, LaTeX, ODT or RTF touches a
// Document directly. A reader builds a Flow (paragraphs and tables with
// plain character formats, list membership, pictures, bookmarks,
// equations and six metadata texts) and `to_doc` (to_doc.h) turns it into
// a new Document; a writer asks `from_doc` (from_doc.h) for the Flow of a
// Document and prints it. So what survives the trip to a simpler format is
// decided in one place each way, and a new format only has to speak Flow.
//
// Everything is a plain value: a Flow owns its blocks, a block its inlines
// and cells; only picture bytes are shared between copies of an Img.
// Lengths are points, colours three bytes, text UTF-8 with the paragraph
// conventions of the model ("\t" a tab, "\n" a line break, U+000C a page
// break, U+000E a column break).

#include "doc/props/align.h"
#include "doc/props/border.h"
#include "doc/props/color.h"
#include "doc/props/line_spacing.h"
#include "doc/style/num_format.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

namespace brivel::formats::model {

/// Picture bytes, shared by reference counting (the model's doc::Bytes).
using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

/// Document properties; an empty text is a property not given.
struct Meta {
  std::string title;
  std::string author;
  std::string subject;
  std::string keywords;
  std::string description;
  std::string created;
  friend bool operator==(const Meta&, const Meta&) = default;
};

/// The character format of a text inline; the default sets nothing. Equal
/// when every field is: a size that is not a number equals nothing.
struct Fmt {
  std::optional<std::string> link;
  std::optional<std::string> font;
  std::optional<float> size;
  std::optional<doc::Rgb> color;
  /// Background behind the text (character shading in a document).
  std::optional<doc::Rgb> highlight;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  /// Monospaced code text; `font` may still name the document's font.
  bool code = false;
  /// Wins over `subscript` when both are set.
  bool superscript = false;
  bool subscript = false;
  friend bool operator==(const Fmt&, const Fmt&) = default;
};

/// A picture with its encoded bytes.
struct Img {
  /// "png", "jpeg", "gif", "webp" or "bmp"; from a document also the media
  /// name's own extension (such as "tiff" or "emf").
  std::string ext;
  std::string alt;
  Bytes data;
  /// Display size, points.
  float width = 0;
  float height = 0;
};

/// One piece of a paragraph's content.
struct Inline {
  struct Text {
    std::string text;
    Fmt fmt;
  };
  struct Image {
    Img img;
  };
  /// A named anchor.
  struct Bookmark {
    std::string name;
  };
  /// Where the text a named anchor spans ends; the anchor's Bookmark of
  /// the same name comes before it. Writers that know only points skip it.
  struct BookmarkEnd {
    std::string name;
  };
  /// A picture or drawing the flow cannot carry, known by its description.
  struct AltText {
    std::string text;
  };
  /// An equation in the model's linear format.
  struct Equation {
    std::string text;
    bool display = false;
    /// The equation's runs of normal text (words set as in a paragraph,
    /// which the linear text cannot tell from math), in order; empty when
    /// it has none.
    std::vector<std::string> normal{};
    /// With normal text: the linear text of the equation with run k of
    /// `normal` written as the two characters NORMAL_MARK + k and
    /// NORMAL_END. Empty otherwise.
    std::string marked{};
  };
  /// The characters standing for the normal-text runs of an equation in
  /// Equation::marked (private-use characters of the last plane, which no
  /// marked equation holds otherwise).
  static constexpr char32_t NORMAL_MARK = U'\U00100000';
  static constexpr char32_t NORMAL_END = U'\U0010FFFD';
  /// The most normal-text runs one equation marks.
  static constexpr size_t MAX_NORMAL_RUNS = NORMAL_END - NORMAL_MARK;
  std::variant<Text, Image, Bookmark, AltText, Equation, BookmarkEnd> value;

  template <typename K>
  const K* as() const {
    return std::get_if<K>(&value);
  }
  template <typename K>
  K* as() {
    return std::get_if<K>(&value);
  }
};

enum class ParaKind : uint8_t { Normal, Heading, Title, Quote, Code, Rule };

/// A paragraph's indents, spacing, line spacing and borders, as a style or
/// the paragraph itself sets them; an unset field sets nothing. Points.
struct ParaLook {
  std::optional<float> indent_left;
  std::optional<float> indent_right;
  /// Negative for a hanging first line.
  std::optional<float> indent_first;
  std::optional<float> space_before;
  std::optional<float> space_after;
  std::optional<doc::LineSpacing> line;
  std::optional<bool> keep_next;
  /// Only with a visible side.
  std::optional<doc::Borders> borders;
  /// True when nothing is set.
  bool empty() const { return *this == ParaLook{}; }
  friend bool operator==(const ParaLook&, const ParaLook&) = default;
};

/// How one level of a source list makes its labels.
struct ListLevelDef {
  /// Bullet: `text` is the glyph; none: `text` is written without a number.
  doc::NumFormat format = doc::NumFormat::Decimal;
  /// The label template: "%" and a digit d from 1 to 9 stands for the
  /// number of level d (0 counts as 1); every other character is copied.
  std::string text = "%1.";
  uint32_t start = 1;
  /// Every number of the label is written in decimal (a level whose own
  /// format is decimalZero keeps its leading zero).
  bool legal = false;
  /// The left indent of the level's items, points, and how far their
  /// first line (the label's) starts left of it (negative: right of it);
  /// none when the source does not tell (writers then indent 36 points a
  /// level, hanging 18).
  std::optional<float> indent{};
  std::optional<float> hanging{};
  friend bool operator==(const ListLevelDef&, const ListLevelDef&) = default;
};

/// The largest list level indent readers take, points (22 inches, the
/// widest page a document holds); larger ones are left to the defaults.
inline constexpr float MAX_LIST_INDENT = 1584;

/// The indents a list level gives its items (left, and first line as
/// negative hanging), points: the level's own, else 36 points a level
/// hanging 18; `def` may be null.
ParaLook level_look(const ListLevelDef* def, uint8_t level);

/// A list of the source as it defines its labels: levels 0 to 8.
struct ListDef {
  std::vector<ListLevelDef> levels;
  friend bool operator==(const ListDef&, const ListDef&) = default;
};

/// List membership: numbered or bulleted, and the 0-based level (consumers
/// clamp it to 8).
struct ListInfo {
  bool ordered = false;
  uint8_t level = 0;
  /// An ordered item's number at its level as the document's numbering
  /// counts it (continued across interruptions, started where the list
  /// says); none when the source does not tell (the readers' lists count
  /// from 1).
  std::optional<uint32_t> number{};
  /// How an ordered item's level writes its number (decimal, letters,
  /// roman numerals…); none when the source does not tell (the writers then
  /// pick by level). `NumFormat::None` on an unordered item: a level
  /// numbered none, which shows its label text (`Para::list_label`, maybe
  /// empty) and no bullet.
  std::optional<doc::NumFormat> format{};
  /// Which list of Flow::lists the item belongs to, counted from 1; 0 when
  /// the source names none (writers then tell lists apart by kind). The
  /// numbers an item's label shows of levels other than its own are those
  /// that counting its list's items gives (each level from its start, a
  /// bullet moving its level on, a level numbered none keeping its number,
  /// every item restarting the levels below), so a writer that states each
  /// item's own number keeps the whole label.
  uint32_t list = 0;
  /// An item at a level numbered none: no number, no bullet.
  bool unnumbered() const { return !ordered && format == doc::NumFormat::None; }
  friend bool operator==(const ListInfo&, const ListInfo&) = default;
};

struct Para {
  std::vector<Inline> inlines;
  std::optional<ListInfo> list;
  /// The name of the paragraph's style when the kind does not stand for it
  /// (a caption, a contents entry, a style of the document's own); empty
  /// for the default style and for the styles of headings, titles,
  /// quotations and code.
  std::string style;
  /// An ordered list item's label as the document shows it ("4.", "2.1.",
  /// "b)"), or the literal text of an unnumbered item's level ("-"); empty
  /// when the source does not tell.
  std::string list_label;
  ParaKind kind = ParaKind::Normal;
  /// Heading level 1-6 for a heading (0 reads as 1, above 6 as 6).
  uint8_t level = 0;
  /// A page break comes before the paragraph.
  bool page_break = false;
  std::optional<doc::Align> align;
  /// A dropped initial capital spanning this many lines (1 to 10); 0 for none.
  uint8_t drop_cap = 0;
  /// The name of the document's paragraph style the paragraph is in,
  /// whatever its kind (a heading's, a quotation's too), which
  /// Flow::styles defines; empty for the default style and when the source
  /// does not tell. Writers that keep styles by name write this one.
  std::string source_style{};
  /// The indents and spacing the paragraph sets itself, beyond its style.
  ParaLook look{};

  /// The text inlines and the equations' texts, in order.
  std::string text() const;
  /// True when every inline is a text inline with empty text.
  bool is_empty() const;
  /// Appends text, merged into the last inline when that is text of an
  /// equal format; an empty text changes nothing.
  void push_text(std::string_view text, const Fmt& fmt);
  /// Removes the characters of `leading` from the start of the first text
  /// inlines and those of `trailing` from the end of the last ones,
  /// dropping inlines that become empty; another inline kind stops each end.
  void trim_with(std::u32string_view leading, std::u32string_view trailing);
  /// trim_with space, tab, carriage return and line feed at both ends.
  void trim();
};

struct FBlock;

/// One table cell.
struct Cell {
  /// May be empty and may nest tables.
  std::vector<FBlock> blocks;
  std::optional<doc::Rgb> shading;
  /// Grid columns covered: 0 reads as 1, above 63 as 63.
  uint32_t colspan = 1;
  /// Rows covered from this one down: 0 reads as 1, at most 1000 count.
  uint32_t rowspan = 1;
  /// A placeholder for a grid position a row span from above covers.
  bool covered = false;
  bool header = false;

  /// The blocks' texts joined with "\n"; a nested table gives its cells'
  /// texts joined with spaces.
  std::string text() const;
};

/// The largest column span and grid that the flow carries.
inline constexpr uint32_t MAX_FLOW_COLS = 63;
/// The largest row span that is honoured.
inline constexpr uint32_t MAX_FLOW_ROWSPAN = 1000;
/// How deep tables nest in the conversions and writers: a table inside
/// this many enclosing tables is dissolved (or left out by writers).
inline constexpr uint32_t MAX_FLOW_TABLE_DEPTH = 8;

/// A column span as the grid counts it: 0 as 1, at most 63.
inline uint32_t grid_span(uint32_t colspan) {
  return colspan == 0 ? 1 : (colspan > MAX_FLOW_COLS ? MAX_FLOW_COLS : colspan);
}

struct FTable {
  std::vector<std::vector<Cell>> rows;
  /// Column widths in points, one per grid column; empty when not given.
  std::vector<float> widths;
  /// No borders (the document table gets no table style).
  bool borderless = false;

  /// The widest row's sum of column spans.
  uint32_t cols() const;
  /// Adds the covered placeholders below every cell with a row span.
  void insert_covered();
};

struct FBlock {
  std::variant<Para, FTable> value;

  FBlock(Para p) : value(std::move(p)) {}     // NOLINT: a paragraph is a block
  FBlock(FTable t) : value(std::move(t)) {}   // NOLINT: a table is a block
  const Para* para() const { return std::get_if<Para>(&value); }
  Para* para() { return std::get_if<Para>(&value); }
  const FTable* table() const { return std::get_if<FTable>(&value); }
  FTable* table() { return std::get_if<FTable>(&value); }
};

/// The names of the anchors that span text: a Bookmark followed, later in
/// the blocks (table cells included), by a BookmarkEnd of the same name.
using NameSet = std::unordered_set<std::string>;
NameSet ranged_bookmarks(const std::vector<FBlock>& blocks);

/// What one of the source's own paragraph styles (Para::style,
/// Para::source_style) gives its paragraphs beyond the default style: the
/// character format, alignment, indents and spacing of its chain. Run
/// formats leave the paragraph style out, so a writer that keeps the style
/// by name writes these in it. A monospaced font is kept by name here
/// (`code` stays unset).
struct StyleDef {
  /// The name the paragraphs give (Para::style).
  std::string name;
  Fmt fmt;
  std::optional<doc::Align> align;
  ParaLook look{};
  /// The outline level (0-8) the style gives: a heading style's.
  std::optional<uint8_t> outline{};
  friend bool operator==(const StyleDef&, const StyleDef&) = default;
};

/// The definition of the style of that name; null when there is none.
const StyleDef* style_def(const std::vector<StyleDef>& styles, std::string_view name);

/// A run's format without what its paragraph's style already gives: each
/// field equal to the style's is unset (a flag the style sets is cleared,
/// since the text shows it anyway). The link stays.
Fmt beyond_style(const Fmt& fmt, const Fmt& style);

/// The page a source gives its text, in points: each field unset when the
/// source does not say. `landscape` is the orientation the source names;
/// the width and height are already the page as it stands.
struct PageSetup {
  std::optional<float> width;
  std::optional<float> height;
  std::optional<float> margin_top;
  std::optional<float> margin_bottom;
  std::optional<float> margin_left;
  std::optional<float> margin_right;
  std::optional<bool> landscape;
  friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

struct Flow {
  std::vector<FBlock> blocks;
  Meta meta;
  /// The lists the items name through ListInfo::list (entry k is list k + 1).
  std::vector<ListDef> lists{};
  /// The named paragraph styles the paragraphs use, in the order first
  /// used; a style without one gives nothing.
  std::vector<StyleDef> styles{};
  /// What every paragraph shows unless its style or itself says otherwise:
  /// the document's defaults with its default paragraph style laid over
  /// them (`name` is that style's); none when the source does not tell.
  std::optional<StyleDef> defaults{};
  /// The page of the document's last section.
  PageSetup page{};

  /// The definition of the level an item's label comes from: its list's
  /// level; null when the item names no list or its list lacks the level.
  const ListLevelDef* level_of(const ListInfo& info) const;
  /// The label template of a numbered or unnumbered item's level ("%1)",
  /// "%1.%2.", "Article %1."); none for a bullet and when the source does
  /// not tell (the number followed by "." then).
  std::optional<std::string> level_text(const ListInfo& info) const;
};

}  // namespace brivel::formats::model
