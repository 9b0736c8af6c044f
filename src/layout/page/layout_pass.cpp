#include "layout/page/layout_pass.h"

#include "layout/page/balloons.h"
#include "layout/page/box.h"
#include "layout/page/decor.h"
#include "layout/page/floats.h"
#include "layout/page/headers.h"
#include "layout/page/notes.h"
#include "layout/page/pass_memo.h"
#include "layout/page/place.h"
#include "layout/page/vertical.h"

#include "layout/outline/outline.h"
#include "layout/para/layout_para.h"
#include "layout/para/para_layout.h"
#include "layout/table/table_layout.h"

#include "base/siphash.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/section/section_props.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivel::layout::page {

namespace {

constexpr float TOLERANCE = 0.01f;
constexpr uint32_t MAX_COUNT = std::numeric_limits<uint32_t>::max();
// A table row goes on to the next column or page at most this often.
constexpr size_t MAX_ROW_MOVES = 1000;
constexpr int MAX_CLEARING_ROUNDS = 64;
constexpr float MAX_TABLE_SIDE = 100000;

float fin(float v) { return std::isfinite(v) ? v : 0.0f; }
/// Column balancing gives up on a section whose last page lies more pages
/// than this past its snapshot.
constexpr size_t BALANCE_MAX_PAGES = 16;
/// Halvings of the balanced column height, at most.
constexpr int BALANCE_MAX_TRIES = 12;
/// How far a balanced page's content may reach below the tried height.
constexpr float BALANCE_SLACK = 0.5f;

// Two sections are laid on the same paper: a continuous section break
// between them keeps to the page only then; into another page size or
// orientation it starts a new page, as a page of one size cannot show
// lines laid out for another.
bool same_paper(const doc::SectionProps& a, const doc::SectionProps& b) {
  return std::abs(a.page_w - b.page_w) <= TOLERANCE && std::abs(a.page_h - b.page_h) <= TOLERANCE;
}

uint32_t saturate(size_t n) { return n > MAX_COUNT ? MAX_COUNT : static_cast<uint32_t>(n); }

float text_width(const doc::SectionProps& s) {
  const float w = s.page_w - s.margin_left - s.margin_right - s.gutter;
  return std::isfinite(w) ? std::max(w, 18.0f) : 18.0f;
}

doc::NoteRestart footnote_restart(const doc::Document& document, const doc::SectionProps& props) {
  return document.note_options(props, false).num_restart;
}

// Where headers and footers that wait on the end of the body start: the
// page counts the finished pass shows (counted as the end of a pass counts
// them) and the running values the body ends with.
struct HeaderStart {
  uint32_t total = 1;
  std::vector<uint32_t> section_pages;
  doc::Counters counters;
  uint32_t equation_number = 1;
  textbox::Chains chains;
};

class Pass {
 public:
  Pass(const doc::Document& document, LayoutCache& cache, const LayoutOptions& options,
       const FootnotePages& footnote_pages, const PageCounts& counts, bool may_restart, const Until* until = nullptr)
      : m_doc(document),
        m_options(options),
        m_footnote_pages(footnote_pages),
        m_counts(counts),
        m_may_restart(may_restart),
        m_print(options.mode == ViewMode::Print),
        m_until(until),
        m_builder(m_default) {
    m_ctx.document = &document;
    m_ctx.options = &options;
    m_ctx.cache = &cache;
  }

  PassResult run();
  /// After `run` with a limit: true when it stopped before the end of the
  /// body (its layout then holds the finished pages only).
  bool stopped() const { return m_stopped.has_value(); }
  /// Makes the pass hand each finished page to `sink` instead of keeping
  /// it (print view only; see `layout_streamed`). The pass then remembers
  /// nothing for the next pass and keeps the cache small.
  void stream_to(PageSink& sink) { m_sink = &sink; }
  /// Streaming: pages are handed over as the body leaves them, without
  /// headers, footers, turning or mirroring; the run then notes where
  /// headers would start (`header_start`).
  void hand_over_unfinished() { m_finish = false; }
  /// Streaming: headers and footers are laid out with the page counts of
  /// `start`, and with its running values carried on from page to page
  /// apart from the body's, as the end of a whole pass lays them.
  void lay_headers_from(HeaderStart start) { m_headers = std::move(start); }
  /// After a streamed `run`: the pages handed over, and the footnote page
  /// map they show.
  size_t streamed_pages() const { return m_streamed; }
  const FootnotePages& streamed_notes() const { return m_streamed_notes; }
  /// After a run handing over unfinished pages: where its headers start.
  HeaderStart take_header_start() { return std::move(m_end); }

 private:
  // The state before a block of a section whose columns are balanced: its
  // last page is laid out again from here.
  struct BalanceSnap {
    size_t block = 0;
    Snap snap;
    bool fresh_break = false;
  };
  // What Outline view shows, per body block.
  struct OutlineData {
    std::vector<uint8_t> levels;
    std::vector<uint8_t> hidden;
    std::vector<float> indents;
    bool first_line_only = false;
    bool plain = false;
  };

  void number_all_notes();
  void set_up_outline();
  bool balances(size_t section) const;
  void place_block(size_t block, float body_top);
  Placement place_outline(const doc::Paragraph& para, size_t block);
  void balance(BalanceSnap snap, size_t last, float body_top);
  /// Lays the blocks from the snapshot's through `last` out again with
  /// the columns of page `page` at most `height` below `t0`; true when
  /// they all fit on that page.
  bool balance_try(const BalanceSnap& snap, size_t last, size_t page, float t0, float height, float body_top);
  void place_table(const doc::Table& table, size_t block, float body_top);
  // Places a floating table that fits an empty page; false when it should
  // try the next column or page first.
  bool place_float_table(const doc::Table& table, const table::TableLayout& laid, float total, float shift,
                         bool last_try);
  // The origin and extent across of a floating table's reference area.
  std::pair<float, float> h_frame(doc::Anchor anchor) const;
  void append_row(const std::vector<Placed>& items, float x, float y);
  // Places a row at the cursor and moves the cursor below it.
  float place_rows(const table::RowLayout& row, float x);
  void next_column(size_t block, float body_top);
  void new_page(size_t block, float body_top);
  float column_x() const;
  float column_width() const;
  float deepest() const;
  // A partial pass stops before block `block`, the first on a new page,
  // once its limit is met.
  bool reached(size_t block) const;
  DocLayout finish_partial(PassRecall& recall);
  /// What the end of a pass does to its pages: those of vertical sections
  /// turned, headers and footers laid out, margins mirrored, the index.
  /// A page the pass before finished from the very same page, in the same
  /// state, is taken over as it finished it.
  /// With `trim`, the cache drops what the pass did not use.
  DocLayout finish_pages(PageList pages, PassRecall& recall, bool trim);
  /// Turns a page of a vertical section.
  void turn(Page& page) const;
  /// Streaming: hands every page but the last (which the blocks still to
  /// come may change) to the sink.
  void hand_out();
  /// Streaming: turns a page, gives it its headers and footers and hands
  /// it to the sink (only hands it over when pages go unfinished).
  void deliver(size_t index, Page&& page);

  const doc::Document& m_doc;
  const LayoutOptions& m_options;
  const FootnotePages& m_footnote_pages;
  const PageCounts& m_counts;
  bool m_may_restart;
  bool m_print;
  const Until* m_until;
  // Where a partial pass stopped, and the page count once its block was
  // placed (or, when it resumed after the block, on resuming).
  std::optional<size_t> m_stopped;
  std::optional<size_t> m_block_pages;
  doc::SectionProps m_default;
  // Stable storage for the page setups the builder points at.
  std::deque<doc::SectionProps> m_props;
  Ctx m_ctx;
  PageBuilder m_builder;
  // The current page was started by a page break and holds nothing yet.
  bool m_fresh_break = false;
  // The body's sections, taken once per pass, and their page setups.
  std::vector<std::pair<size_t, const doc::SectionProps*>> m_sections;
  std::vector<const doc::SectionProps*> m_setups;
  // The turned page setup of each vertical section (none for the others).
  std::vector<const doc::SectionProps*> m_turned;
  std::vector<SectionNotes> m_note_options;
  std::vector<HeaderRefs> m_refs;
  // Endnotes waiting for their place: (story id, citing section).
  std::deque<std::pair<uint32_t, uint64_t>> m_endnotes;
  // Set in Outline view (with its state in the options).
  std::optional<OutlineData> m_outline;
  // Paragraph layouts made and page-loop rounds taken by balancing trials,
  // left out of the counts the layout reports.
  uint64_t m_balance_tally = 0;
  uint64_t m_balance_steps = 0;
  // Streaming: where finished pages go, how many went, which sections have
  // had their first page, the grid the body ends with (headers are laid out
  // with it), and the footnote page map of the pages handed over.
  PageSink* m_sink = nullptr;
  size_t m_handed = 0;
  size_t m_streamed = 0;
  std::vector<bool> m_started;
  para::Grid m_final_grid;
  FootnotePages m_streamed_notes;
  // Streaming: pages are finished before they are handed over; headers start
  // from values the pass does not know itself (none when they start from
  // the pass's own); where they would start, noted at the end of a run
  // that hands over unfinished pages.
  bool m_finish = true;
  std::optional<HeaderStart> m_headers;
  HeaderStart m_end;
  // Streaming: headers and footers that show the same on every page.
  HeaderMemo m_header_memo;
};

float Pass::column_x() const {
  const doc::SectionProps& s = *m_builder.section;
  const float x0 = s.margin_left + s.gutter;
  if (m_builder.column < m_builder.columns.size()) return x0 + m_builder.columns[m_builder.column].x;
  return x0;
}

float Pass::column_width() const {
  if (m_builder.column < m_builder.columns.size()) return std::max(m_builder.columns[m_builder.column].width, 0.0f);
  return text_width(*m_builder.section);
}

float Pass::deepest() const {
  return std::max({m_builder.cursor, m_builder.columns_bottom.first, m_builder.columns_bottom.second});
}

void Pass::new_page(size_t block, float body_top) {
  m_builder.new_page(block, body_top);
  m_ctx.fields.page = m_builder.pages.back().number;
}

void Pass::next_column(size_t block, float body_top) {
  m_builder.columns_bottom.first = std::max(m_builder.columns_bottom.first, m_builder.cursor);
  if (m_builder.column + 1 < m_builder.columns.size()) {
    ++m_builder.column;
    m_builder.cursor = m_builder.top;
    return;
  }
  new_page(block, body_top);
}

void Pass::append_row(const std::vector<Placed>& items, float x, float y) {
  std::vector<Placed>& page = m_builder.pages.edit_back().items;
  for (const Placed& p : items) {
    page.push_back(p.clone());
    page.back().translate(x, y);
  }
}

float Pass::place_rows(const table::RowLayout& row, float x) {
  PageBuilder& b = m_builder;
  append_row(row.items, x, b.cursor);
  b.cursor += row.height;
  b.content_bottom = std::max(b.content_bottom, b.cursor);
  m_fresh_break = false;
  return row.height;
}

bool Pass::place_float_table(const doc::Table& table, const table::TableLayout& laid, float total, float shift,
                             bool last_try) {
  PageBuilder& b = m_builder;
  const doc::TableFloat& f = *table.props.float_;
  const doc::SectionProps& s = *b.section;
  const float w = std::clamp(fin(laid.width), 1.0f, MAX_TABLE_SIDE);
  const float h = std::clamp(fin(total), 1.0f, MAX_TABLE_SIDE);
  const auto [x0, extent] = h_frame(f.h_rel);
  const float x = f.h_align ? float_table_pos(x0, extent, w, f.h_align, 0) : float_table_pos(x0, extent, w, {}, f.x) - shift;
  float y = 0;
  if (f.v_rel == doc::Anchor::Margin)
    y = float_table_pos(s.margin_top, std::max(s.page_h - s.margin_top - s.margin_bottom, 18.0f), h, f.v_align, f.y);
  else if (f.v_rel == doc::Anchor::Page)
    y = float_table_pos(0, s.page_h, h, f.v_align, f.y);
  else
    y = float_table_pos(b.cursor, 0, h, f.v_align, f.y);
  const geom::Rect rect = clear_of_float_tables({fin(x), fin(y), w, h}, f, shift, x0, b.float_tables);

  if (!last_try) {
    float test = rect.y + rect.h;
    bool accept = false;
    if (f.v_rel != doc::Anchor::Paragraph) {
      const float col_left = column_x();
      const float col_right = col_left + column_width();
      const bool across = rect.y < b.cursor - TOLERANCE && rect.y + rect.h > b.top + TOLERANCE &&
                          rect.x < col_right && col_left < rect.x + rect.w;
      if (across) test = b.cursor + rect.h;
      else accept = true;
    }
    if (!accept && test > b.flow_bottom + TOLERANCE && b.cursor > b.top + TOLERANCE) return false;
  }

  const size_t first = b.pages.back().items.size();
  float row_top = rect.y;
  for (const table::RowLayout& row : laid.rows) {
    append_row(row.items, rect.x, row_top);
    row_top += row.height;
  }
  const geom::Rect room = float_table_room(rect, f);
  b.wraps.push_back(WrapArea{room, false, nullptr, doc::WrapText::BothSides});
  b.float_tables.push_back(room);
  m_fresh_break = false;
  // The footnotes cited in a floating table go to the foot of its page,
  // as those of a table in the flow do.
  table_notes(m_ctx, b, std::span<const Placed>(b.pages.back().items).subspan(first));
  return true;
}

std::pair<float, float> Pass::h_frame(doc::Anchor anchor) const {
  const doc::SectionProps& s = *m_builder.section;
  if (anchor == doc::Anchor::Margin) return {s.margin_left + s.gutter, text_width(s)};
  if (anchor == doc::Anchor::Page) return {0.0f, s.page_w};
  return {column_x(), column_width()};
}

void Pass::place_table(const doc::Table& table, size_t block, float body_top) {
  PageBuilder& b = m_builder;
  b.prev_para.reset();
  const table::TableLayout laid =
      table::layout_table(m_ctx, doc::StoryRef::body(), table, doc::Path::top(static_cast<uint32_t>(block)),
                          column_width(), 1);
  const float shift = m_doc.settings.compat_mode < 15 ? table::first_cell_left_margin(m_ctx, table) : 0.0f;
  float total = 0;
  for (const table::RowLayout& row : laid.rows) total += row.height;

  float offset = laid.x;
  if (table.props.float_ && !b.endless) {
    const float space = b.bottom - b.note_area_height() - b.top + TOLERANCE;
    if (total <= space) {
      if (!place_float_table(table, laid, total, shift, false)) {
        next_column(block, body_top);
        place_float_table(table, laid, total, shift, true);
      }
      return;
    }
    // Taller than an empty page: it flows, but stands where its placement
    // puts it across.
    const doc::TableFloat& f = *table.props.float_;
    const auto [x0, extent] = h_frame(f.h_rel);
    const float w = std::clamp(fin(laid.width), 1.0f, MAX_TABLE_SIDE);
    const float x = f.h_align ? float_table_pos(x0, extent, w, f.h_align, 0) : float_table_pos(x0, extent, w, {}, f.x) - shift;
    offset = fin(x - column_x());
  }

  // Below the floating objects that stand across the table at the cursor.
  for (int round = 0; round < MAX_CLEARING_ROUNDS; ++round) {
    const float left = column_x() + offset;
    const float right = left + laid.width;
    float lowest = b.cursor;
    bool hit = false;
    for (const WrapArea& area : b.wraps) {
      const geom::Rect& r = area.rect;
      if (r.y <= b.cursor + TOLERANCE && r.y + r.h > b.cursor && r.x < right && r.x + r.w > left) {
        lowest = std::max(lowest, r.y + r.h);
        hit = true;
      }
    }
    if (!hit) break;
    b.cursor = lowest;
  }

  size_t headers = 0;
  while (headers < table.rows.size() && table.rows[headers].props.header) ++headers;
  headers = std::min(headers, laid.rows.size());
  const auto repeat_headers = [&] {
    for (size_t k = 0; k < headers; ++k) place_rows(laid.rows[k], column_x() + offset);
  };
  for (size_t r = 0; r < laid.rows.size(); ++r) {
    const bool header = r < headers;
    const bool may_split = !header && !table.rows[r].props.cant_split;
    // The row as laid out, or what is left of it once it has been split.
    const table::RowLayout* row = &laid.rows[r];
    std::optional<table::RowLayout> rest;
    size_t moves = 0;
    while (b.cursor + row->height > b.flow_bottom + TOLERANCE) {
      std::optional<std::pair<table::RowLayout, table::RowLayout>> parts;
      if (may_split) parts = table::split_row(*row, b.flow_bottom - b.cursor);
      if (parts) {
        ++m_ctx.steps;
        const size_t first = b.pages.back().items.size();
        place_rows(parts->first, column_x() + offset);
        table_notes(m_ctx, b, std::span<const Placed>(b.pages.back().items).subspan(first));
        rest = std::move(parts->second);
        row = &*rest;
      } else if (moves > 0 || b.cursor <= b.top + TOLERANCE) {
        // Moved once already, or at a column top: moving again gains no
        // room, so it stays and runs past the bottom.
        break;
      }
      if (moves >= MAX_ROW_MOVES) break;
      ++m_ctx.steps;
      next_column(block, body_top);
      if (!header) repeat_headers();
      ++moves;
    }
    ++m_ctx.steps;
    const size_t first = b.pages.back().items.size();
    place_rows(*row, column_x() + offset);
    table_notes(m_ctx, b, std::span<const Placed>(b.pages.back().items).subspan(first));
  }
}

void Pass::number_all_notes() {
  std::vector<size_t> last_blocks;
  last_blocks.reserve(m_sections.size());
  for (const auto& [last, props] : m_sections) last_blocks.push_back(last);
  m_note_options = note_options_of(m_doc, m_sections);
  const std::shared_ptr<const PassNotes> notes =
      pass_notes(m_doc, *m_ctx.cache, last_blocks, m_note_options,
                 m_options.hide_deleted || m_options.hide_deleted_body, m_footnote_pages);
  m_ctx.note_digest = notes->digest;
  m_endnotes.assign(notes->endnotes.begin(), notes->endnotes.end());
  m_ctx.fields.notes = notes->numbers;
}

void Pass::set_up_outline() {
  const outline::OutlineView& state = *m_options.outline;
  OutlineData o;
  o.levels = outline::levels(m_doc.body, *m_doc.styles);
  o.hidden = outline::hidden(o.levels, state);
  o.indents = outline::indents(o.levels);
  o.first_line_only = state.first_line_only;
  o.plain = state.hide_formatting;
  m_outline = std::move(o);
}

// Balanced: a section of several columns, aligned at the top, that a
// continuous section follows, in the print view.
bool Pass::balances(size_t section) const {
  if (!m_print || section + 1 >= m_sections.size()) return false;
  const doc::SectionProps& props = *m_sections[section].second;
  const doc::SectionProps& next = *m_sections[section + 1].second;
  return props.column_boxes().size() >= 2 && props.valign == doc::VAlign::Top &&
         next.start == doc::SectionStart::Continuous && same_paper(props, next);
}

void Pass::place_block(size_t block, float body_top) {
  const doc::Block& b = *m_doc.body[block];
  if (const doc::Table* t = b.table()) {
    if (!m_outline || block >= m_outline->hidden.size() || !m_outline->hidden[block]) place_table(*t, block, body_top);
  } else if (const doc::Paragraph* p = b.para()) {
    const Placement placed = m_outline ? place_outline(*p, block) : place_para(m_ctx, m_builder, *p, block, body_top);
    if (placed != Placement::Nothing) m_fresh_break = placed == Placement::PageBroken;
  }
  m_builder.flowed_on = false;
}

// One body paragraph of Outline view: indented by its level, after the
// room for its symbol, cut to its first line when the view asks for it.
Placement Pass::place_outline(const doc::Paragraph& para, size_t block) {
  const OutlineData& o = *m_outline;
  PageBuilder& b = m_builder;
  // Hidden paragraphs still count in their lists.
  const auto label = list_label(m_ctx, para);
  if (block < o.hidden.size() && o.hidden[block]) return Placement::Nothing;
  const uint8_t level = block < o.levels.size() ? o.levels[block] : outline::BODY_LEVEL;
  const float indent = block < o.indents.size() ? o.indents[block] : 0.0f;
  const doc::SectionProps& sect = *b.section;
  const bool in_column = b.column < b.columns.size();
  const float x = sect.margin_left + sect.gutter + (in_column ? b.columns[b.column].x : 0.0f) + indent +
                  outline::SYMBOL_GUTTER;
  const float width = std::max((in_column ? b.columns[b.column].width : text_width(sect)) - indent -
                                   outline::SYMBOL_GUTTER,
                               outline::MIN_TEXT_WIDTH);
  const doc::Paragraph shown = outline::outline_para(m_doc, para, o.plain);
  m_ctx.fields.page = b.page_counter;
  const auto laid = m_ctx.para_labelled(shown, width, nullptr, {}, label);
  const auto& lines = laid->lines;
  const float y0 = b.cursor + std::max(laid->para->space_before, 0.0f);
  uint64_t n = lines.size();
  if (o.first_line_only && level == outline::BODY_LEVEL) n = std::min<uint64_t>(n, 1);
  const float y = n == 0 ? y0 : y0 + std::max(lines[0].top, 0.0f);

  const doc::Path path = doc::Path::top(static_cast<uint32_t>(block));
  std::vector<Placed> items;
  push_para(items, doc::StoryRef::body(), path, laid, 0, n, x, y, width);
  const FloatEnv env{&sect, 0, 0, x, width, y, nullptr};
  auto [behind, front] = place_objects(m_ctx, doc::StoryRef::body(), path, shown, *laid, 0, n, x, y, env, {}, 0);
  for (Placed& p : front) items.push_back(std::move(p));
  const bool collapsed = block + 1 < o.hidden.size() && o.hidden[block + 1];
  for (Placed& p : outline::symbol_items(*laid, x, y, level, outline::has_children(o.levels, block), collapsed))
    items.push_back(std::move(p));
  if (!b.pages.empty()) {
    auto& page_items = b.pages.edit_back().items;
    page_items.insert(page_items.begin(), std::make_move_iterator(behind.begin()), std::make_move_iterator(behind.end()));
    for (Placed& p : items) page_items.push_back(std::move(p));
    if (!b.page_marks.empty()) b.page_marks.back() += behind.size();
  }
  const float after = std::max(laid->para->space_after, 0.0f);
  b.cursor = n == 0 ? y0 + after : y + (lines[n - 1].top + lines[n - 1].height - lines[0].top) + after;
  return n == 0 ? Placement::Nothing : Placement::Placed;
}

// Lays the section's last page out again, from `snap`, with the lowest
// column height at which everything still fits on it, so that the columns
// end at about the same depth.
void Pass::balance(BalanceSnap snap, size_t last, float body_top) {
  PageBuilder& b = m_builder;
  const size_t page = b.pages.empty() ? 0 : b.pages.size() - 1;
  const size_t columns = std::max<size_t>(b.columns.size(), 1);
  const float t0 = b.top;
  // After a hard column break the columns are as the author ended them.
  if (b.column_break == page || snap.snap.pages == 0 || b.pages.size() > snap.snap.pages + BALANCE_MAX_PAGES) return;
  const float limit = b.bottom - b.note_area_height();
  const float full = limit - t0;
  const float used = (std::isnan(limit) ? b.content_bottom : std::min(b.content_bottom, limit)) - t0;
  if (!(used > 1) || !(full > 1) || columns < 2) return;
  const uint64_t laid_before = m_ctx.laid_out;
  const uint64_t steps_before = m_ctx.steps;
  std::optional<std::pair<float, bool>> last_try;
  const auto attempt = [&](float height) {
    const bool fits = balance_try(snap, last, page, t0, height, body_top);
    last_try = {height, fits};
    return fits;
  };
  float lo = used / static_cast<float>(columns) - 1;
  float hi = full;
  if (full - BALANCE_SLACK > used && attempt(used)) hi = used;
  lo = std::max(lo, 0.0f);
  for (int tries = 0; tries < BALANCE_MAX_TRIES && hi - lo > 1; ++tries) {
    const float mid = (lo + hi) * 0.5f;
    if (attempt(mid)) hi = mid;
    else lo = mid;
  }
  // The builder keeps the state of the last try: it must be the height
  // chosen, or the page as first laid out when nothing lower fits.
  if (!(last_try && last_try->first == hi && last_try->second)) {
    if (!attempt(hi) && hi < full) attempt(full);
  }
  m_balance_tally += m_ctx.laid_out - laid_before;
  m_balance_steps += m_ctx.steps - steps_before;
}

bool Pass::balance_try(const BalanceSnap& snap, size_t last, size_t page, float t0, float height, float body_top) {
  PageBuilder& b = m_builder;
  snap.snap.rewind(b, m_ctx);
  m_fresh_break = snap.fresh_break;
  b.balance_cap = std::pair{page, height};
  b.flow_bottom = b.bottom - b.note_area_height();
  if (b.pages.size() == page + 1) {
    const float capped = b.top + height;
    if (!std::isnan(capped)) b.flow_bottom = std::min(b.flow_bottom, capped);
  }
  for (size_t k = snap.block; k <= last && k < m_doc.body.size(); ++k) {
    place_block(k, body_top);
    if (b.pages.size() > page + 1) break;
  }
  b.balance_cap.reset();
  b.flow_bottom = b.bottom - b.note_area_height();
  return b.pages.size() == page + 1 && b.content_bottom <= height + t0 + BALANCE_SLACK;
}

bool Pass::reached(size_t block) const {
  const size_t finished = m_builder.pages.empty() ? 0 : m_builder.pages.size() - 1;
  size_t wanted = m_until->pages;
  if (m_until->block) {
    if (block <= *m_until->block || !m_block_pages) return false;
    wanted = std::max(wanted, *m_block_pages + 1);
  }
  return finished >= wanted;
}

DocLayout Pass::finish_partial(PassRecall& recall) {
  recall.after_stop(*m_stopped, m_builder);
  // The page in progress is left out: the blocks still to come may add to
  // it. The finished ones get what the end of a pass gives every page.
  PageList pages = std::move(m_builder.pages);
  if (!pages.empty()) pages.pop_back();
  // No trimming: a pass that saw part of the body must not drop the
  // paragraphs of the rest.
  return finish_pages(std::move(pages), recall, false);
}

DocLayout Pass::finish_pages(PageList pages, PassRecall& recall, bool trim) {
  m_ctx.watch_page_counts = false;
  const FinishedPages* old = recall.finished_before();
  auto made = std::make_shared<FinishedPages>();
  made->from = pages;
  const auto turn = [&](size_t i) {
    const Page& page = pages[i];
    if (page.section >= m_sections.size()) return;
    const doc::SectionProps& own = *m_sections[page.section].second;
    const uint8_t direction = vertical::direction_of(own.text_direction);
    if (direction != 0) vertical::turn_page(pages.edit(i), direction, own);
  };
  if (m_print) {
    made->total = pages.size();
    made->section_pages.assign(m_sections.size(), 0);
    for (const Page& page : pages)
      if (page.section < made->section_pages.size() && made->section_pages[page.section] != MAX_COUNT)
        ++made->section_pages[page.section];
    made->grid = m_ctx.grid;
    made->counters = m_ctx.counters;
    made->equation_number = m_ctx.equation_number;
    // Headers and footers are laid out from the context's running values:
    // a page is taken over only where they are what the pass before began
    // with, and no page before it changed them in either pass. A page after
    // the change is taken over as one before it is: the very page at the
    // same place, first of its section in both passes or in neither.
    const bool same_start = old != nullptr && old->grid == made->grid && old->counters == made->counters &&
                            old->equation_number == made->equation_number && m_ctx.chains.laid.empty();
    std::vector<bool> taken(pages.size(), false);
    // Per page: the same page in the same place whose header may be taken
    // over as far as the pages before it go.
    std::vector<bool> may_take(pages.size(), false);
    if (same_start) {
      const auto firsts = [&](const PageList& list) {
        std::vector<bool> first(list.size(), false);
        std::vector<bool> started(m_sections.size(), false);
        for (size_t i = 0; i < list.size(); ++i) {
          const size_t s = list[i].section;
          if (s >= started.size()) continue;
          first[i] = !started[s];
          started[s] = true;
        }
        return first;
      };
      const std::vector<bool> first_now = firsts(pages);
      const std::vector<bool> first_before = firsts(old->from);
      const size_t common = std::min({pages.size(), old->from.size(), old->uses.size()});
      for (size_t i = 0; i < common; ++i) {
        if ((old->uses[i] & CARRIED) != 0) break;
        may_take[i] = pages.same_page(i, old->from, i) && first_now[i] == first_before[i];
      }
    }
    size_t seen = 0;
    bool carried = false;
    const auto lay = [&](size_t i) {
      for (; seen < i; ++seen) carried = carried || (made->uses[seen] & CARRIED) != 0;
      if (!carried && may_take[i]) {
        const size_t s = pages[i].section;
        const bool counted = (old->uses[i] & COUNTED) != 0;
        if (!counted || (old->total == made->total && s < old->section_pages.size() &&
                         old->section_pages[s] == made->section_pages[s])) {
          taken[i] = true;
          return false;
        }
      }
      turn(i);
      return true;
    };
    lay_headers(m_ctx, pages, m_setups, lay, &made->uses);
    for (size_t i = 0; i < pages.size(); ++i) {
      if (taken[i]) {
        pages.share(i, old->pages, i);
        made->uses[i] = old->uses[i];
      } else if (m_doc.settings.mirror_margins) {
        mirror_page(pages, i, m_setups);
      }
    }
  }
  if (trim) m_ctx.cache->trim();
  made->pages = pages;
  // Finishing moves items but keeps their order: the index of the very
  // same pages at the same places stays.
  if (old != nullptr) made->index.add_changed(made->pages, old->pages, old->index);
  else made->index.add(made->pages, 0);
  DocLayout result;
  result.pages = std::move(pages);
  result.index = made->index;
  recall.keep_finished(std::move(made));
  if (m_ctx.options->balloons) balloons::add(m_ctx, result);
  result.laid_out = m_ctx.laid_out - std::min(m_balance_tally, m_ctx.laid_out);
  result.steps = m_ctx.steps - std::min(m_balance_steps, m_ctx.steps);
  return result;
}

void Pass::turn(Page& page) const {
  if (page.section >= m_sections.size()) return;
  const doc::SectionProps& own = *m_sections[page.section].second;
  vertical::turn_page(page, vertical::direction_of(own.text_direction), own);
}

void Pass::hand_out() {
  if (m_builder.pages.empty()) return;
  const size_t last = m_builder.pages.size() - 1;
  if (m_handed >= last) return;
  for (; m_handed < last; ++m_handed) {
    // The page stays in the list, empty, so that page indices keep their
    // meaning for the blocks still to come.
    Page& kept = m_builder.pages.edit(m_handed);
    Page page = std::move(kept);
    kept.items.clear();
    deliver(m_handed, std::move(page));
  }
  m_ctx.cache->shed();
}

void Pass::deliver(size_t index, Page&& page) {
  for (const Placed& item : page.items) {
    const doc::StoryRef* story = nullptr;
    if (const auto* l = std::get_if<Lines>(&item.item)) story = &l->story;
    else if (const auto* c = std::get_if<Cell>(&item.item)) story = &c->story;
    if (story == nullptr || story->is_body()) continue;
    const auto part = m_doc.parts.find(story->id);
    if (part == m_doc.parts.end() || part->second.kind != doc::PartKind::Footnote) continue;
    m_streamed_notes.try_emplace(story->id, index);
  }
  if (!m_finish) {
    m_sink->take(index, std::move(page));
    return;
  }
  turn(page);
  // Headers are laid out as at the end of the body: with its grid, and
  // without touching what the body carries on.
  const fields::FieldCtx fields = m_ctx.fields;
  const para::Grid grid = m_ctx.grid;
  const bool watched = m_ctx.watch_page_counts;
  m_ctx.grid = m_final_grid;
  m_ctx.watch_page_counts = false;
  if (const size_t s = page.section; s < m_setups.size()) {
    const bool first = !m_started[s];
    m_started[s] = true;
    if (m_headers) {
      // The headers' own running values, laid on from page to page.
      const auto swap_running = [&] {
        std::swap(m_ctx.counters, m_headers->counters);
        std::swap(m_ctx.equation_number, m_headers->equation_number);
        std::swap(m_ctx.chains, m_headers->chains);
      };
      const uint32_t section_pages = s < m_headers->section_pages.size() ? m_headers->section_pages[s] : 1;
      swap_running();
      lay_page_headers(m_ctx, page, m_setups, m_refs, first, HeaderCounts{m_headers->total, section_pages},
                       &m_header_memo);
      swap_running();
    } else {
      const uint32_t section_pages = s < m_counts.sections.size() ? m_counts.sections[s] : 1;
      lay_page_headers(m_ctx, page, m_setups, m_refs, first, HeaderCounts{m_counts.total, section_pages},
                       &m_header_memo);
    }
  }
  m_ctx.fields = fields;
  m_ctx.grid = grid;
  m_ctx.watch_page_counts = watched;
  if (m_doc.settings.mirror_margins) mirror_page(page, m_setups);
  m_sink->take(index, std::move(page));
}

PassResult Pass::run() {
  LayoutCache& cache = *m_ctx.cache;
  cache.begin_pass(fingerprint_of(m_doc, m_options));
  m_sections = m_doc.sections();
  for (const auto& [last, props] : m_sections) m_setups.push_back(props);
  number_all_notes();

  m_ctx.fields.title = std::make_shared<const std::string>(m_doc.core.title);
  m_ctx.fields.author = std::make_shared<const std::string>(m_doc.core.creator);
  m_ctx.fields.num_pages = m_counts.total;
  m_ctx.fields.section_pages = m_counts.sections.empty() ? 1 : m_counts.sections.front();
  m_ctx.deleted_hidden = m_options.hide_deleted || m_options.hide_deleted_body;
  if (m_options.mode == ViewMode::Outline && m_options.outline) set_up_outline();

  const auto& sections = m_sections;
  const doc::SectionProps& first_props = sections.empty() ? m_default : *sections.front().second;
  // The view page of the continuous views.
  if (!m_print) {
    doc::SectionProps view = first_props;
    view.page_w = std::max(m_options.width, 144.0f);
    if (!std::isfinite(view.page_w)) view.page_w = 144;
    view.margin_top = view.margin_left = view.margin_right = 18;
    view.gutter = 0;
    view.columns = doc::Columns{};
    m_props.push_back(std::move(view));
  }
  // Vertical sections are laid out on turned pages, below the header the
  // section's own default header would need.
  m_turned.assign(sections.size(), nullptr);
  for (size_t i = 0; m_print && i < sections.size(); ++i) {
    const doc::SectionProps& own = *sections[i].second;
    if (vertical::direction_of(own.text_direction) == 0) continue;
    m_props.push_back(vertical::unturned_sect(own, body_room(m_ctx, own, own.headers.default_, own.footers.default_).top));
    m_turned[i] = &m_props.back();
  }
  const auto setup_of = [&](size_t i) -> const doc::SectionProps& {
    if (!m_print) return m_props.front();
    return m_turned[i] != nullptr ? *m_turned[i] : *sections[i].second;
  };
  m_builder.section = m_print ? (sections.empty() ? &first_props : &setup_of(0)) : &m_props.front();
  m_builder.endless = !m_print;

  m_refs = inherited_refs(m_setups);
  // Pages the pass before placed from the same blocks in the same state are
  // taken over (see pass_memo.h): the pass may begin at a later block, and
  // may take the rest of the body over once it placed what changed.
  PassInputs inputs{&m_doc, &m_options, &m_counts, &m_footnote_pages, &m_sections, {}, {}};
  for (size_t i = 0; i < sections.size(); ++i) {
    inputs.setups.push_back(&setup_of(i));
    inputs.balanced.push_back(balances(i));
  }
  const std::vector<bool> balanced_sections = inputs.balanced;
  // A streamed pass keeps nothing for the next: its pages are gone.
  std::optional<PassRecall> recall;
  if (m_sink == nullptr) recall.emplace(cache, std::move(inputs), m_ctx);
  std::optional<std::pair<size_t, size_t>> resume;
  if (recall) resume = recall->start();
  // Where the pass begins (section, block), past every section when it
  // does not resume.
  const size_t resume_section = resume ? resume->first : std::numeric_limits<size_t>::max();
  const size_t resume_block = resume ? resume->second : 0;
  bool taken_over = false;
  if (m_sink != nullptr) {
    m_started.assign(m_setups.size(), false);
    m_final_grid = sections.empty() ? m_ctx.grid : para::grid_of(m_doc, setup_of(sections.size() - 1));
  }

  doc::TextDirection before = doc::TextDirection::Horizontal;
  size_t next_block = 0;
  const size_t blocks = m_doc.body.size();
  for (size_t i = resume ? resume_section : 0; i < sections.size() && !taken_over; ++i) {
    const bool resumed = i == resume_section;
    const doc::SectionProps& props = setup_of(i);
    const doc::TextDirection direction = m_print ? sections[i].second->text_direction : doc::TextDirection::Horizontal;
    m_builder.section = &props;
    m_builder.notes_beneath = m_note_options[i].footnotes.pos == doc::NotePos::BeneathText;
    const doc::NoteSeparators& separators = m_doc.footnote_separators;
    if (m_print && separators.any()) {
      const float width = text_width(props);
      const auto lay = [&](const std::optional<doc::BlockList>& story) -> std::shared_ptr<const NoteSep> {
        if (!story) return nullptr;
        return std::make_shared<const NoteSep>(sep_box(m_ctx, *story, width));
      };
      m_builder.seps = NoteSeps{lay(separators.separator), lay(separators.continuation_separator),
                                lay(separators.continuation_notice)};
    }
    m_ctx.fields.section = saturate(i + 1);
    m_ctx.fields.section_pages = i < m_counts.sections.size() ? m_counts.sections[i] : 1;
    m_ctx.fields.page_format = props.page_num_format;
    // The body runs below the header and above the footer; the first page
    // of a section with a title page measures its own.
    BodyRoom room{props.margin_top};
    BodyRoom first_room = room;
    std::optional<BodyRoom> even_room;
    if (m_print && direction == doc::TextDirection::Horizontal) {
      const HeaderRefs& refs = m_refs[i];
      // A header or footer taller than its share of the page runs into
      // the body's room rather than pushing the body off the page.
      room = body_room(m_ctx, props, refs.headers.default_, refs.footers.default_);
      first_room = props.title_page ? body_room(m_ctx, props, refs.headers.first, refs.footers.first) : room;
      // Even pages below their own header and above their own footer, or
      // none where the section has none.
      if (m_doc.settings.even_odd_headers) {
        const BodyRoom even = body_room(m_ctx, props, refs.headers.even, refs.footers.even);
        if (!(even == room)) even_room = even;
      }
    }
    const float top = room.top;
    const auto take_room = [&](const BodyRoom& r) {
      m_builder.foot_top = r.foot_top;
      m_builder.least_bottom = r.least_bottom;
    };
    m_ctx.grid = para::grid_of(m_doc, props);
    if (props.line_numbers && props.line_numbers->restart == doc::LineNumberRestart::Section) m_builder.line_counter = 0;

    const size_t first_block = std::min(next_block, blocks);
    const doc::SectionStart start = i == 0 ? doc::SectionStart::NextPage : props.start;
    m_builder.section_index = i;
    // Where a section that begins mid-page starts: (page, y).
    std::optional<std::pair<size_t, float>> rules_from;
    if (resumed) {
      PassCarry carry{m_fresh_break};
      recall->restore_start(m_builder, m_ctx, carry);
      m_fresh_break = carry.fresh_break;
      // The block asked for was placed before: its last page is the last
      // one begun at or before it, as placing it would have left the count.
      if (m_until && m_until->block && *m_until->block < resume_block) {
        size_t count = 0;
        for (size_t p = 0; p < m_builder.pages.size(); ++p)
          if (m_builder.pages[p].first_block <= *m_until->block) count = p + 1;
        m_block_pages = std::max<size_t>(count, 1);
      }
    } else if (!m_print && i > 0) {
      // The whole document flows on one page.
    } else if (direction == before && !m_builder.pages.empty() && start == doc::SectionStart::Continuous &&
               same_paper(*m_sections[i - 1].second, *m_sections[i].second)) {
      m_builder.columns = page_columns(props);
      m_builder.column = 0;
      // Its first page of its own shows its first-page stories.
      m_builder.first_room = props.title_page ? std::optional<BodyRoom>(first_room) : std::nullopt;
      const float y = deepest();
      m_builder.top = m_builder.cursor = y;
      m_builder.columns_bottom = {y, y};
      // The page began with another section: the lines between this
      // section's columns are drawn once its end on the page is known.
      if (m_print) rules_from = std::pair{m_builder.pages.size() - 1, y};
    } else {
      // A page that a page break has just started takes the new section
      // (as LibreOffice lays it out) instead of staying blank.
      if (m_fresh_break && m_builder.pages.size() > 1 && m_builder.notes.empty()) {
        m_builder.pages.pop_back();
        m_builder.page_marks.pop_back();
        if (m_builder.page_counter > 0) --m_builder.page_counter;
      }
      m_fresh_break = false;
      if (props.page_num_start) m_builder.page_counter = *props.page_num_start == 0 ? 0 : *props.page_num_start - 1;
      // A title page has its own room whatever its number.
      take_room(first_room);
      m_builder.body_top = top;
      m_builder.even_room = props.title_page ? std::nullopt : even_room;
      new_page(first_block, first_room.top);
      take_room(room);
      m_builder.even_room = even_room;
      // A continuous break starts a page only into other paper: the text
      // flows on to it.
      m_builder.flowed_on = m_print && i > 0 && start == doc::SectionStart::Continuous;
      const uint32_t number = m_builder.page_counter;
      if (m_print && ((start == doc::SectionStart::EvenPage && number % 2 == 1) ||
                      (start == doc::SectionStart::OddPage && number % 2 == 0)))
        new_page(first_block, top);
    }
    take_room(room);
    m_builder.body_top = top;
    m_builder.even_room = even_room;
    before = direction;

    const size_t last = std::min(sections[i].first, blocks == 0 ? 0 : blocks - 1);
    // Balancing keeps the state before the first block that reaches the
    // section's last page (or before the section's first block): a block
    // that starts or runs onto a new page replaces it. A section resumed
    // from the pass before is never balanced (see PassInputs::balanced).
    const bool balanced = !resumed && balanced_sections[i];
    if (!resumed) m_builder.column_break.reset();
    std::optional<BalanceSnap> section_snap;
    if (balanced) section_snap = BalanceSnap{first_block, Snap::take(m_builder, m_ctx), m_fresh_break};
    for (size_t k = resumed ? resume_block : first_block; k <= last && k < blocks; ++k) {
      std::optional<BalanceSnap> before;
      if (balanced) {
        before = BalanceSnap{k, Snap::take(m_builder, m_ctx), m_fresh_break};
      } else {
        // A partial pass that has gone far enough stops at the next page
        // start rather than taking the rest over.
        const bool far_enough = m_until && reached(k);
        PassCarry carry{m_fresh_break};
        if (recall) taken_over = recall->before_block(i, k, m_builder, m_ctx, carry, !far_enough);
        m_fresh_break = carry.fresh_break;
        if (taken_over) break;
        // Only where a checkpoint was just noted, so that the next pass
        // resumes right here.
        if (far_enough && recall && recall->noted(i, k)) {
          m_stopped = k;
          break;
        }
      }
      place_block(k, top);
      if (m_until && m_until->block && k == *m_until->block) m_block_pages = m_builder.pages.size();
      if (before && m_builder.pages.size() != before->snap.pages) section_snap = std::move(before);
      // Balancing may lay the section's last page out again from a
      // snapshot: its pages wait for the end of the section.
      if (m_sink != nullptr && !balanced) hand_out();
    }
    if (m_stopped) return finish_partial(*recall);
    if (taken_over) break;
    if (section_snap) balance(std::move(*section_snap), last, top);
    if (rules_from && rules_from->first < m_builder.pages.size()) {
      // Down to the section's deepest column where it ends on that page,
      // else to the foot of the page's text area.
      Page& page = m_builder.pages.edit(rules_from->first);
      const bool ends_here = rules_from->first + 1 == m_builder.pages.size();
      const float bottom = ends_here ? deepest() : page.body.y + page.body.h;
      if (bottom > rules_from->second)
        for (Placed& rule : column_rules(props, rules_from->second, bottom)) page.items.push_back(std::move(rule));
    }
    // A page the section began itself drew its lines to the foot of the
    // text area; where the balanced columns end higher, so do they.
    if (balanced && m_print && !m_builder.pages.empty() &&
        (!rules_from || rules_from->first + 1 < m_builder.pages.size()))
      end_column_rules(m_builder.pages.edit_back(), props, deepest());
    next_block = last + 1;
    if (m_note_options[i].endnotes.pos == doc::NotePos::SectEnd && !m_builder.pages.empty()) {
      std::vector<uint32_t> ids;
      while (!m_endnotes.empty() && m_endnotes.front().second <= i) {
        ids.push_back(m_endnotes.front().first);
        m_endnotes.pop_front();
      }
      place_endnotes(m_ctx, m_builder, ids, last);
    }
    if (m_sink != nullptr) hand_out();
  }
  if (recall) recall->after_blocks(m_builder, m_ctx, PassCarry{m_fresh_break});

  if (m_builder.pages.empty()) new_page(0, first_props.margin_top);
  {
    std::vector<uint32_t> ids;
    for (const auto& [id, section] : m_endnotes) ids.push_back(id);
    m_endnotes.clear();
    place_endnotes(m_ctx, m_builder, ids, blocks);
  }
  m_builder.apply_valign();
  m_builder.flush_notes();
  finish_notes(m_builder, blocks == 0 ? 0 : blocks - 1, m_builder.top);

  PageList pages = std::move(m_builder.pages);
  if (!m_print && !pages.empty()) {
    float bottom = 0;
    bool any = false;
    for (const Placed& item : pages.front().items) {
      if (!std::holds_alternative<Lines>(item.item)) continue;
      bottom = any ? std::max(bottom, v_span(item).second) : v_span(item).second;
      any = true;
    }
    pages.edit(0).h = any ? bottom + 36 : 36;
  }
  if (m_print && m_may_restart && m_ctx.uses_page_counts) {
    PageCounts found;
    found.sections.assign(sections.size(), 0);
    for (const Page& page : pages)
      if (page.section < found.sections.size() && found.sections[page.section] != MAX_COUNT)
        ++found.sections[page.section];
    for (uint32_t& n : found.sections) n = std::max<uint32_t>(n, 1);
    found.total = std::max<uint32_t>(saturate(pages.size()), 1);
    if (found.total != m_counts.total || found.sections != m_counts.sections) {
      cache.trim();
      return Restart{std::move(found)};
    }
  }
  if (m_sink != nullptr) {
    m_ctx.watch_page_counts = false;
    if (!m_finish) {
      m_end.total = saturate(pages.size());
      m_end.section_pages.assign(m_setups.size(), 0);
      for (const Page& page : pages)
        if (page.section < m_end.section_pages.size() && m_end.section_pages[page.section] != MAX_COUNT)
          ++m_end.section_pages[page.section];
      m_end.counters = m_ctx.counters;
      m_end.equation_number = m_ctx.equation_number;
      m_end.chains = m_ctx.chains;
    }
    for (size_t p = m_handed; p < pages.size(); ++p) deliver(p, std::move(pages.edit(p)));
    m_streamed = pages.size();
    DocLayout result;
    result.laid_out = m_ctx.laid_out - std::min(m_balance_tally, m_ctx.laid_out);
    result.steps = m_ctx.steps - std::min(m_balance_steps, m_ctx.steps);
    return result;
  }
  return finish_pages(std::move(pages), *recall, true);
}

}  // namespace

void finish_notes(PageBuilder& builder, size_t block, float top, size_t limit) {
  for (size_t added = 0; added < limit && !builder.carry.empty(); ++added) {
    builder.new_page(block, top);
    builder.flush_notes();
  }
  if (builder.carry.empty() || builder.pages.empty()) return;
  // Past the limit the rest of each note is set whole below whatever the
  // last page shows, overflowing it, so that no text is lost.
  Page& page = builder.pages.edit_back();
  float y = builder.top;
  for (size_t i = builder.first_flow; i < page.items.size(); ++i) y = std::max(y, v_span(page.items[i]).second);
  const float x0 = builder.section->margin_left + builder.section->gutter;
  for (NoteBox& box : builder.carry) {
    for (Placed& item : box.items) {
      item.translate(x0, y);
      page.items.push_back(std::move(item));
    }
    y += box.height;
  }
  builder.carry.clear();
}

FootnotePages footnote_pages_of(const doc::Document& document, const DocLayout& layout) {
  FootnotePages out;
  for (size_t p = 0; p < layout.pages.size(); ++p) {
    for (const Placed& item : layout.pages[p].items) {
      const doc::StoryRef* story = nullptr;
      if (const auto* l = std::get_if<Lines>(&item.item)) story = &l->story;
      else if (const auto* c = std::get_if<Cell>(&item.item)) story = &c->story;
      if (story == nullptr || story->is_body()) continue;
      const auto part = document.parts.find(story->id);
      if (part == document.parts.end() || part->second.kind != doc::PartKind::Footnote) continue;
      out.try_emplace(story->id, p);
    }
  }
  return out;
}

PassResult layout_pass(const doc::Document& document, LayoutCache& cache, const LayoutOptions& options,
                       const FootnotePages& footnote_pages, const PageCounts& counts, bool may_restart) {
  return Pass(document, cache, options, footnote_pages, counts, may_restart).run();
}

PartLayout layout_until(const doc::Document& document, LayoutCache& cache, const LayoutOptions& options,
                        const Until& until) {
  const auto started = std::chrono::steady_clock::now();
  PageCounts counts;
  counts.sections.assign(document.sections().size(), 1);
  const FootnotePages none;
  Pass pass(document, cache, options, none, counts, false, &until);
  PartLayout out;
  out.pages = std::move(std::get<DocLayout>(pass.run()));
  out.complete = !pass.stopped();
  // Reaching the end, the whole layout is made as `layout` makes it (page
  // counts fixed up): its first pass takes the one just made over.
  if (out.complete) out.pages = layout(document, cache, options);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
  out.pages.ms = took.count();
  return out;
}

namespace {

// A field that shows a page count: known only once the body is laid out.
bool count_field(std::string_view instr) {
  std::string upper(instr);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper.find("NUMPAGES") != std::string::npos || upper.find("SECTIONPAGES") != std::string::npos;
}

bool headers_stand_alone(const doc::Document& document) {
  for (const auto& [id, part] : document.parts) {
    if (part.kind != doc::PartKind::Header && part.kind != doc::PartKind::Footer) continue;
    // No list numbers, equations or text boxes (whose running values the
    // whole pass carries on) and no page counts: the story lays out in the
    // middle of the body as it does after it.
    if (!holds_no_running_values(document, part.blocks, count_field)) return false;
  }
  return true;
}

// What the run that counts pages keeps of its paragraph layouts for the
// final pass, in bytes (about): memory traded for the time of laying them
// out twice.
constexpr size_t KEPT_FOR_FINAL_PASS = size_t{32} << 20;

// Takes pages and drops them: a run that only learns where the body ends.
class Dropped final : public PageSink {
 public:
  void restart() override {}
  void take(size_t, Page&&) override {}
  bool wants_finished() const override { return false; }
};

}  // namespace

Streamed layout_streamed(const doc::Document& document, const LayoutOptions& options, PageSink& sink) {
  const auto started = std::chrono::steady_clock::now();
  const auto took = [&] {
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - started;
    return ms.count();
  };
  LayoutCache cache;
  Streamed out;
  const bool finish = sink.wants_finished();
  if (options.mode != ViewMode::Print || (finish && options.balloons)) {
    DocLayout laid = layout(document, cache, options);
    cache.clear();
    sink.restart();
    out.pages = laid.pages.size();
    out.whole = true;
    for (size_t p = 0; p < laid.pages.size(); ++p) sink.take(p, std::move(laid.pages.edit(p)));
    out.ms = took();
    return out;
  }
  // The passes `layout` runs, each handing its pages over; when they end,
  // `counts` and `notes` are what the last one was run with.
  bool footnote_passes = false;
  const auto sections = document.sections();
  for (const auto& [last, props] : sections)
    footnote_passes = footnote_passes || footnote_restart(document, *props) == doc::NoteRestart::EachPage;
  PageCounts counts;
  counts.sections.assign(sections.size(), 1);
  unsigned restarts = 0;
  FootnotePages notes;
  HeaderStart header_start;
  const auto streamed_pass = [&](PageSink& into, bool finished, FootnotePages& found) {
    into.restart();
    Pass pass(document, cache, options, notes, counts, restarts < 3);
    pass.stream_to(into);
    if (!finished) pass.hand_over_unfinished();
    PassResult result = pass.run();
    out.pages = pass.streamed_pages();
    found = pass.streamed_notes();
    if (!finished) header_start = pass.take_header_start();
    return result;
  };
  const auto run_passes = [&](PageSink& into, bool finished) {
    for (unsigned n = 1;; ++n) {
      FootnotePages found;
      PassResult pass = streamed_pass(into, finished, found);
      while (auto* restart = std::get_if<Restart>(&pass)) {
        counts = std::move(restart->counts);
        ++restarts;
        pass = streamed_pass(into, finished, found);
      }
      if (!footnote_passes || n == 3 || found == notes) break;
      notes = std::move(found);
    }
  };
  if (!finish || headers_stand_alone(document)) {
    run_passes(sink, finish);
    out.ms = took();
    return out;
  }
  // Headers or footers start from where the body ends: the passes run once
  // keeping no page and laying no header, and the last one runs again (it
  // lays the same body: same counts, same footnote pages) with its headers
  // laid from where the first run ended.
  // The first run keeps its first paragraph layouts, up to a budget, for
  // the final pass to find instead of laying them out again.
  Dropped dropped;
  cache.keep_bytes = KEPT_FOR_FINAL_PASS;
  run_passes(dropped, false);
  cache.keep_bytes = 0;
  sink.restart();
  Pass pass(document, cache, options, notes, counts, false);
  pass.stream_to(sink);
  pass.lay_headers_from(std::move(header_start));
  pass.run();
  out.pages = pass.streamed_pages();
  out.ms = took();
  return out;
}

DocLayout layout(const doc::Document& document, LayoutCache& cache, const LayoutOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  bool footnote_passes = false;
  const auto sections = document.sections();
  if (options.mode == ViewMode::Print) {
    for (const auto& [last, props] : sections)
      footnote_passes = footnote_passes || footnote_restart(document, *props) == doc::NoteRestart::EachPage;
  }
  PageCounts counts;
  counts.sections.assign(sections.size(), 1);
  unsigned restarts = 0;
  FootnotePages pages;
  DocLayout result;
  for (unsigned finished = 1;; ++finished) {
    PassResult pass = layout_pass(document, cache, options, pages, counts, restarts < 3);
    while (auto* restart = std::get_if<Restart>(&pass)) {
      counts = std::move(restart->counts);
      ++restarts;
      pass = layout_pass(document, cache, options, pages, counts, restarts < 3);
    }
    result = std::move(std::get<DocLayout>(pass));
    if (!footnote_passes || finished == 3) break;
    FootnotePages found = footnote_pages_of(document, result);
    if (found == pages) break;
    pages = std::move(found);
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
  result.ms = took.count();
  return result;
}

}  // namespace brivel::layout::page
