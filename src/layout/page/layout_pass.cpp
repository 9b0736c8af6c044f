#include "layout/page/layout_pass.h"

#include "layout/page/balloons.h"
#include "layout/page/decor.h"
#include "layout/page/headers.h"
#include "layout/page/notes.h"
#include "layout/page/pass_memo.h"
#include "layout/page/place.h"
#include "layout/page/vertical.h"

#include "layout/para/layout_para.h"
#include "layout/para/para_layout.h"

#include "base/siphash.h"
#include "doc/document/document.h"
#include "doc/section/section_props.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>

namespace brivel::layout::page {

namespace {

constexpr float TOLERANCE = 0.01f;
constexpr uint32_t MAX_COUNT = std::numeric_limits<uint32_t>::max();

uint32_t saturate(size_t n) { return n > MAX_COUNT ? MAX_COUNT : static_cast<uint32_t>(n); }

float text_width(const doc::SectionProps& s) {
  const float w = s.page_w - s.margin_left - s.margin_right - s.gutter;
  return std::isfinite(w) ? std::max(w, 18.0f) : 18.0f;
}

doc::NoteRestart footnote_restart(const doc::Document& document, const doc::SectionProps& props) {
  return document.note_options(props, false).num_restart;
}

class Pass {
 public:
  Pass(const doc::Document& document, LayoutCache& cache, const LayoutOptions& options,
       const FootnotePages& footnote_pages, const PageCounts& counts, bool may_restart)
      : m_doc(document),
        m_options(options),
        m_footnote_pages(footnote_pages),
        m_counts(counts),
        m_may_restart(may_restart),
        m_print(options.mode == ViewMode::Print),
        m_builder(m_default) {
    m_ctx.document = &document;
    m_ctx.options = &options;
    m_ctx.cache = &cache;
  }

  PassResult run();

 private:
  void number_all_notes();
  void place_table(const doc::Table& table, size_t block, float body_top);
  void next_column(size_t block, float body_top);
  void new_page(size_t block, float body_top);
  float column_x() const;
  float column_width() const;
  float deepest() const;

  const doc::Document& m_doc;
  const LayoutOptions& m_options;
  const FootnotePages& m_footnote_pages;
  const PageCounts& m_counts;
  bool m_may_restart;
  bool m_print;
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

// A table as its cells' paragraphs side by side; a row is as tall as its
// tallest cell and moves to the next column or page whole.
void Pass::place_table(const doc::Table& table, size_t block, float body_top) {
  PageBuilder& b = m_builder;
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const doc::Row& row = table.rows[r];
    const size_t items_before = b.pages.empty() ? 0 : b.pages.back().items.size();
    const size_t pages_before = b.pages.size();
    const float available = column_width();
    // Cell widths: the grid columns each cell spans, else equal shares.
    std::vector<float> widths;
    size_t grid_col = 0;
    for (const doc::Cell& cell : row.cells) {
      const size_t span = std::max<uint32_t>(cell.span(), 1);
      float w = 0;
      for (size_t k = grid_col; k < grid_col + span && k < table.grid.size(); ++k) w += table.grid[k];
      if (!(w > 0) || !std::isfinite(w)) w = available / static_cast<float>(std::max<size_t>(row.cells.size(), 1));
      widths.push_back(w);
      grid_col += span;
    }
    struct CellPiece {
      std::shared_ptr<const para::ParaLayout> laid;
      uint32_t index;
      float y;
    };
    std::vector<std::vector<CellPiece>> cells(row.cells.size());
    float height = 0;
    for (size_t c = 0; c < row.cells.size(); ++c) {
      float y = 0;
      const doc::BlockList& blocks = row.cells[c].blocks;
      for (size_t k = 0; k < blocks.size(); ++k) {
        const doc::Paragraph* p = blocks[k]->para();
        if (p == nullptr) continue;
        auto laid = m_ctx.para_labelled(*p, widths[c]);
        y += laid->para.space_before;
        cells[c].push_back({laid, static_cast<uint32_t>(k), y});
        y += laid->height + laid->para.space_after;
      }
      height = std::max(height, y);
    }
    if (b.cursor + height > b.flow_bottom + TOLERANCE && b.cursor > b.top + TOLERANCE) next_column(block, body_top);
    m_fresh_break = false;
    float x = column_x();
    std::vector<Placed>& items = b.pages.back().items;
    for (size_t c = 0; c < row.cells.size(); ++c) {
      Cell box{doc::Path::top(static_cast<uint32_t>(block)), doc::StoryRef::body(),
               {x, b.cursor, widths[c], height}, static_cast<uint32_t>(r), static_cast<uint32_t>(c), false};
      items.push_back(Placed{std::move(box)});
      for (const CellPiece& piece : cells[c]) {
        doc::Path path{static_cast<uint32_t>(block), static_cast<uint32_t>(r), static_cast<uint32_t>(c), piece.index};
        Lines lines{std::move(path), doc::StoryRef::body(), piece.laid, 0, piece.laid->lines.size(),
                    {x, b.cursor + piece.y}, 0};
        items.push_back(Placed{std::move(lines)});
      }
      x += widths[c];
    }
    b.cursor += height;
    // The row's footnotes go to the foot of the page it stands on.
    const size_t from = b.pages.size() == pages_before ? items_before : 0;
    std::vector<Placed> row_items(items.begin() + static_cast<ptrdiff_t>(std::min(from, items.size())), items.end());
    table_notes(m_ctx, b, row_items);
  }
}

void Pass::number_all_notes() {
  std::vector<size_t> last_blocks;
  last_blocks.reserve(m_sections.size());
  for (const auto& [last, props] : m_sections) last_blocks.push_back(last);
  m_note_options = note_options_of(m_doc, m_sections);
  auto numbers = std::make_shared<fields::NoteNums>(page::number_notes(
      m_doc, last_blocks, m_note_options, m_options.hide_deleted || m_options.hide_deleted_body, m_footnote_pages));
  SipHasher13 h;
  h.write_u64(numbers->size());
  for (const auto& [id, num] : *numbers) {
    h.write_u32(id);
    h.write_u32(num.number);
    h.write_u64(static_cast<uint64_t>(num.format));
  }
  m_ctx.note_digest = h.finish();
  const auto queue = endnote_queue(m_doc, *numbers);
  m_endnotes.assign(queue.begin(), queue.end());
  m_ctx.fields.notes = std::move(numbers);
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
  // FIXME: the outline view's hidden blocks and levels come with the
  // outline layout; until then it lays out like the draft view.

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
    m_props.push_back(vertical::unturned_sect(own, body_top_for(m_ctx, own, own.headers.default_)));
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
  PassInputs inputs{&m_doc, &m_options, &m_counts, &m_footnote_pages, &m_sections, {}};
  for (size_t i = 0; i < sections.size(); ++i) inputs.setups.push_back(&setup_of(i));
  PassRecall recall(cache, std::move(inputs), m_ctx);
  const std::optional<std::pair<size_t, size_t>> resume = recall.start();
  bool taken_over = false;

  doc::TextDirection before = doc::TextDirection::Horizontal;
  size_t next_block = 0;
  const size_t blocks = m_doc.body.size();
  for (size_t i = resume ? resume->first : 0; i < sections.size() && !taken_over; ++i) {
    const bool resumed = resume && i == resume->first;
    const doc::SectionProps& props = setup_of(i);
    const doc::TextDirection direction = m_print ? sections[i].second->text_direction : doc::TextDirection::Horizontal;
    m_builder.section = &props;
    m_builder.notes_beneath = m_note_options[i].footnotes.pos == doc::NotePos::BeneathText;
    const doc::NoteSeparators& separators = m_doc.footnote_separators;
    if (m_print && separators.any()) {
      const float width = text_width(props);
      const auto lay = [&](const std::optional<doc::BlockList>& story) -> std::optional<NoteSep> {
        if (!story) return std::nullopt;
        return sep_box(m_ctx, *story, width);
      };
      m_builder.seps = NoteSeps{lay(separators.separator), lay(separators.continuation_separator),
                                lay(separators.continuation_notice)};
    }
    m_ctx.fields.section = saturate(i + 1);
    m_ctx.fields.section_pages = i < m_counts.sections.size() ? m_counts.sections[i] : 1;
    m_ctx.fields.page_format = props.page_num_format;
    // The body runs below the header and above the footer; the first page
    // of a section with a title page measures its own.
    float top = props.margin_top;
    float first_top = top;
    float foot_top = std::numeric_limits<float>::max();
    float first_foot_top = foot_top;
    if (m_print && direction == doc::TextDirection::Horizontal) {
      const HeaderRefs& refs = m_refs[i];
      top = body_top_for(m_ctx, props, refs.headers.default_);
      first_top = props.title_page ? body_top_for(m_ctx, props, refs.headers.first) : top;
      foot_top = foot_top_for(m_ctx, props, refs.footers.default_);
      first_foot_top = props.title_page ? foot_top_for(m_ctx, props, refs.footers.first) : foot_top;
    }
    m_ctx.grid = para::grid_of(m_doc, props);
    if (props.line_numbers && props.line_numbers->restart == doc::LineNumberRestart::Section) m_builder.line_counter = 0;

    const size_t first_block = std::min(next_block, blocks);
    const doc::SectionStart start = i == 0 ? doc::SectionStart::NextPage : props.start;
    m_builder.section_index = i;
    if (resumed) {
      PassCarry carry{m_fresh_break};
      recall.restore_start(m_builder, m_ctx, carry);
      m_fresh_break = carry.fresh_break;
    } else if (!m_print && i > 0) {
      // The whole document flows on one page.
    } else if (direction == before && !m_builder.pages.empty() && start == doc::SectionStart::Continuous) {
      m_builder.columns = props.column_boxes();
      m_builder.column = 0;
      const float y = deepest();
      m_builder.top = m_builder.cursor = y;
      m_builder.columns_bottom = {y, y};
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
      m_builder.foot_top = first_foot_top;
      new_page(first_block, first_top);
      m_builder.foot_top = foot_top;
      const uint32_t number = m_builder.page_counter;
      if (m_print && ((start == doc::SectionStart::EvenPage && number % 2 == 1) ||
                      (start == doc::SectionStart::OddPage && number % 2 == 0)))
        new_page(first_block, top);
    }
    m_builder.foot_top = foot_top;
    before = direction;

    const size_t last = std::min(sections[i].first, blocks == 0 ? 0 : blocks - 1);
    // FIXME: column balancing before a continuous section joins here.
    for (size_t k = resumed ? resume->second : first_block; k <= last && k < blocks; ++k) {
      PassCarry carry{m_fresh_break};
      taken_over = recall.before_block(i, k, m_builder, m_ctx, carry);
      m_fresh_break = carry.fresh_break;
      if (taken_over) break;
      const doc::Block& block = *m_doc.body[k];
      if (const doc::Table* t = block.table()) place_table(*t, k, top);
      else if (const doc::Paragraph* p = block.para()) {
        const Placement placed = place_para(m_ctx, m_builder, *p, k, top);
        if (placed != Placement::Nothing) m_fresh_break = placed == Placement::PageBroken;
      }
    }
    if (taken_over) break;
    next_block = last + 1;
    if (m_note_options[i].endnotes.pos == doc::NotePos::SectEnd && !m_builder.pages.empty()) {
      std::vector<uint32_t> ids;
      while (!m_endnotes.empty() && m_endnotes.front().second <= i) {
        ids.push_back(m_endnotes.front().first);
        m_endnotes.pop_front();
      }
      place_endnotes(m_ctx, m_builder, ids, last);
    }
  }
  recall.after_blocks(m_builder, m_ctx, PassCarry{m_fresh_break});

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

  std::vector<Page> pages = std::move(m_builder.pages);
  if (m_print) {
    for (Page& page : pages) {
      if (page.section >= sections.size()) continue;
      const doc::SectionProps& own = *sections[page.section].second;
      vertical::turn_page(page, vertical::direction_of(own.text_direction), own);
    }
  }
  if (!m_print && !pages.empty()) {
    float bottom = 0;
    bool any = false;
    for (const Placed& item : pages.front().items) {
      if (!std::holds_alternative<Lines>(item.item)) continue;
      bottom = any ? std::max(bottom, v_span(item).second) : v_span(item).second;
      any = true;
    }
    pages.front().h = any ? bottom + 36 : 36;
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
  m_ctx.watch_page_counts = false;
  if (m_print) {
    lay_headers(m_ctx, pages, m_setups);
    if (m_doc.settings.mirror_margins) mirror_pages(pages, m_setups);
  }
  cache.trim();
  DocLayout result;
  result.pages = std::move(pages);
  build_index(result);
  if (m_ctx.options->balloons) balloons::add(m_ctx, result);
  result.laid_out = m_ctx.laid_out;
  return result;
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
  Page& page = builder.pages.back();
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
