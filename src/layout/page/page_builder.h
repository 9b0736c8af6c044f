#pragma once
// The page under construction: the pages finished so far, the geometry of
// the current page and column, the running cursor and the note areas
// waiting for the foot of the page.

#include "layout/fwd.h"
#include "layout/page/placed.h"
#include "layout/page/textbox.h"

#include "doc/object/float.h"
#include "doc/props/border.h"
#include "doc/section/section_props.h"
#include "doc/style/list_labels.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brivel::layout::page {

struct Ctx;

/// The laid-out content of one note (or of its remainder) waiting for a
/// page; items relative to the box's top-left corner.
struct NoteBox {
  std::vector<Placed> items;
  /// Part id of the note's story.
  uint32_t note = 0;
  float height = 0;
  /// 0 when the box begins the note, 1 when it continues it.
  uint8_t cont = 0;

  /// The y positions (relative to the box, ascending) where the box may be
  /// split: line bottoms of the note's own lines, never below its last line
  /// nor through a table or object.
  std::vector<float> cuts() const;
  /// (part above `at`, part below it, moved up to the box top).
  std::pair<NoteBox, NoteBox> split(float at) &&;
};

/// A laid-out note separator: items relative to its top-left corner.
struct NoteSep {
  std::vector<Placed> items;
  float height = 0;
};

/// The note separators of the section being placed; shared, so that the
/// builder's state noted at every page holds them once.
struct NoteSeps {
  std::shared_ptr<const NoteSep> separator;
  std::shared_ptr<const NoteSep> continuation;
  std::shared_ptr<const NoteSep> notice;
};

inline constexpr uint32_t MAX_PAGE_NUMBER = std::numeric_limits<uint32_t>::max();
/// The page height of the continuous views (bits 0x7E7FFFFF).
inline constexpr float ENDLESS_PAGE_H = 8.5070587e37f;
/// The text-area bottom of the continuous views.
inline constexpr float ENDLESS_BOTTOM = 4.2535293e37f;

/// The room a floating object keeps free of text on its page.
struct WrapArea {
  geom::Rect rect;
  /// No text beside it (top and bottom wrap).
  bool top_bottom = false;
  /// The outline text may come up to, for tight and through wrapping;
  /// its points are relative to the top-left corner of `rect`.
  std::shared_ptr<const Contour> contour;
  doc::WrapText side = doc::WrapText::BothSides;
};

/// The previous paragraph as the next one's spacing and borders see it.
struct PrevPara {
  std::string style;
  bool contextual_spacing = false;
  float space_after = 0;
  /// Its borders and the indents they stand at: a paragraph with the same
  /// ones joins its box.
  std::optional<doc::Borders> borders;
  float indent_left = 0;
  float indent_right = 0;
  /// Where its side rules end, on which page and column.
  float box_bottom = 0;
  size_t page = 0;
  size_t column = 0;
  friend bool operator==(const PrevPara&, const PrevPara&) = default;
};

/// Where the body runs on a page: from `top` down to the footer area at
/// `foot_top` (the largest finite float without a footer) or the bottom
/// margin, whichever is higher, but at least down to `least_bottom` (a
/// header or footer taller than its share of the page leaves the body its
/// own share, bottom margin or not).
struct BodyRoom {
  float top = 0;
  float foot_top = std::numeric_limits<float>::max();
  float least_bottom = std::numeric_limits<float>::lowest();
  friend bool operator==(const BodyRoom&, const BodyRoom&) = default;
};

class PageBuilder {
 public:
  explicit PageBuilder(const doc::SectionProps& section) : section(&section) {}

  PageList pages;
  const doc::SectionProps* section;
  size_t section_index = 0;
  std::vector<doc::ColumnBox> columns;
  size_t column = 0;
  float cursor = 0;
  float top = 0;
  float bottom = 0;
  float flow_bottom = 0;
  float foot_top = std::numeric_limits<float>::max();
  /// The body reaches at least this far down (see `BodyRoom`).
  float least_bottom = std::numeric_limits<float>::lowest();
  /// The body top of the section's pages other than its title page.
  float body_top = 0;
  /// The room of the section's even-numbered pages, where they show a
  /// header or footer of their own: `new_page` gives it to an even page it
  /// is asked to start at `body_top` or at this room's top (and the other
  /// pages' room to an odd page asked for at either).
  std::optional<BodyRoom> even_room;
  /// The room of the first page of a section with a title page that began
  /// below other text on a page of the section before: the next page
  /// `new_page` starts at `body_top` (or at the even room's top) is its
  /// first and takes it.
  std::optional<BodyRoom> first_room;
  std::pair<float, float> columns_bottom{0, 0};
  size_t first_flow = 0;
  uint32_t page_counter = 0;
  uint32_t line_counter = 0;
  std::vector<NoteBox> notes;
  std::vector<NoteBox> carry;
  NoteSeps seps;
  std::vector<geom::Rect> float_tables;
  /// Wrap areas of the floating objects on the current page.
  std::vector<WrapArea> wraps;
  std::optional<PrevPara> prev_para;
  /// Deepest bottom of paragraph pieces on the current page.
  float content_bottom = 0;
  /// Index of the page on which a column break ended a piece.
  std::optional<size_t> column_break;
  std::vector<size_t> page_marks;
  std::optional<std::pair<size_t, float>> balance_cap;
  bool endless = false;
  bool notes_beneath = false;
  bool page_notes_beneath = false;
  /// The current page was started for text that flows on from a page of
  /// other paper (a continuous section break into another page size): the
  /// next paragraph drops its space before, as text moving on does.
  bool flowed_on = false;

  /// Finishes the current page (vertical alignment, notes) and starts the
  /// next with its text area from `top`.
  void new_page(size_t first_block, float top);
  /// Moves the current page's content down by the section's alignment.
  void apply_valign();
  /// Sets the pending notes at the foot of the current page; what does not
  /// fit goes to `carry`.
  void flush_notes();
  /// The height of the note area of `notes` with its separator; 0 without
  /// notes.
  float note_area_height() const;
};

/// A snapshot of a builder and of the layout context's running values for
/// rollback; it copies no page.
struct Snap {
  PageBuilder builder;
  size_t pages = 0;
  size_t items = 0;
  size_t mark = 0;
  /// The context's list counters, the page number fields show and the next
  /// equation number.
  doc::Counters counters;
  uint32_t page = 0;
  uint32_t equation_number = 1;
  /// The context's text-box chains: a chain first placed after the snapshot
  /// is split (and its story counted in the list counters) again when the
  /// blocks are placed again.
  textbox::Chains chains;

  static Snap take(PageBuilder& builder, const Ctx& ctx);
  /// Puts the builder and the context back as they were taken: the pages
  /// added since are dropped, the last page loses the items added to it
  /// since (at its end and, by its page mark, at its front), every other
  /// field of the builder is copied back, and so are the context's running
  /// values above.
  void rewind(PageBuilder& builder, Ctx& ctx) const;
};

/// The section's column boxes as the page lays them out: as stored, but
/// columns that reach beyond the text area are fitted into it (their
/// widths and the spaces between them scaled down alike), so that no
/// column's text runs off the page.
std::vector<doc::ColumnBox> page_columns(const doc::SectionProps& section);

/// The lines a section asks for between its columns, from `top` to
/// `bottom` on the page; none when it asks for none or has one column.
std::vector<Placed> column_rules(const doc::SectionProps& section, float top, float bottom);

/// Ends the lines between the section's columns that run from the page's
/// top to the foot of its text area at `bottom` instead (where balanced
/// columns end higher).
void end_column_rules(Page& page, const doc::SectionProps& section, float bottom);

}  // namespace brivel::layout::page
