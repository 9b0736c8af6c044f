#include "layout/para/page_count.h"

#include "layout/para/layout_para.h"
#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/section/section_props.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <cmath>

namespace brivel::layout {

namespace {

constexpr float TOLERANCE = 0.01f;

class Stacker {
 public:
  Stacker(const doc::Document& doc, LineTexts texts) : m_doc(doc), m_texts(texts) {}

  Pagination run();

 private:
  void start_section(const doc::SectionProps& props, bool first);
  void new_page();
  void next_column();
  // Makes room for a piece `height` tall: moves to the next column or page
  // when it does not fit below the current position (unless at the top).
  void fit(float height);
  void stack_para(const doc::Paragraph& para);
  void stack_table(const doc::Table& table);
  float para_height(const doc::Paragraph& para, float width) const;

  const doc::Document& m_doc;
  LineTexts m_texts;
  Pagination m_out;
  PageSize m_size;
  para::ParaEnv m_env;
  uint32_t m_column = 0;
  uint32_t m_columns = 1;
  float m_y = 0;
  float m_height = 1;
  const doc::Paragraph* m_prev = nullptr;
  // The previous paragraph's space after, when its contextual spacing
  // drops it before a paragraph of the same style.
  float m_after = 0;
  // The current page was started by a break and holds nothing yet.
  bool m_fresh = false;
};

void Stacker::new_page() {
  m_out.pages.push_back(m_size);
  m_column = 0;
  m_y = 0;
}

void Stacker::next_column() {
  if (m_column + 1 < m_columns) {
    ++m_column;
    m_y = 0;
  } else {
    new_page();
  }
}

void Stacker::fit(float height) {
  if (m_y > 0 && m_y + height > m_height + TOLERANCE) next_column();
}

void Stacker::start_section(const doc::SectionProps& props, bool first) {
  // A continuous section on paper of another size starts a new page.
  const bool other_paper = !(std::abs(props.page_w - m_size.width) <= TOLERANCE &&
                             std::abs(props.page_h - m_size.height) <= TOLERANCE);
  m_size = PageSize{props.page_w, props.page_h};
  if (first || props.start != doc::SectionStart::Continuous || other_paper) {
    // An even or odd start that would fall on the other kind of page
    // leaves a blank page.
    // A page that a break has just started takes the section, as in
    // LibreOffice, instead of staying blank.
    if (m_fresh && !m_out.pages.empty()) {
      m_out.pages.pop_back();
    }
    const size_t number = m_out.pages.size() + 1;
    if (!first && ((props.start == doc::SectionStart::EvenPage && number % 2 == 1) ||
                   (props.start == doc::SectionStart::OddPage && number % 2 == 0)))
      new_page();
    new_page();
  }
  m_fresh = false;
  const std::vector<doc::ColumnBox> boxes = props.column_boxes();
  m_columns = static_cast<uint32_t>(std::max<size_t>(boxes.size(), 1));
  m_column = std::min(m_column, m_columns - 1);
  const float text_width = props.page_w - props.margin_left - props.margin_right - props.gutter;
  const float width = boxes.empty() ? text_width : boxes.front().width;
  m_env.width = std::isfinite(width) ? width : 0.0f;
  const float height = props.page_h - props.margin_top - props.margin_bottom;
  m_height = std::isfinite(height) ? std::max(height, 1.0f) : 1.0f;
  m_env.grid = para::grid_of(m_doc, props);
}

float Stacker::para_height(const doc::Paragraph& para, float width) const {
  para::ParaEnv env = m_env;
  env.width = width;
  const para::ParaLayout laid = para::layout_para(para, env);
  return laid.height + laid.para->space_before + laid.para->space_after;
}

void Stacker::stack_para(const doc::Paragraph& para) {
  const para::ParaLayout laid = para::layout_para(para, m_env);
  const doc::ResolvedPara& p = *laid.para;
  // Contextual spacing leaves out the space between paragraphs of one style.
  const bool same_style = m_prev != nullptr && m_prev->props->style == para.props->style;
  if (p.page_break_before && (m_y > 0 || m_column > 0)) {
    new_page();
    m_after = 0;
  }
  if (!(p.contextual_spacing && same_style)) m_y += p.space_before;
  float row_top = -1;
  float row_bottom = 0;
  float origin = m_y;  // where the paragraph's frame starts in this column
  for (size_t i = 0; i < laid.lines.size(); ++i) {
    const para::Line& line = laid.lines[i];
    if (m_texts == LineTexts::Keep && line.start < line.end && line.end <= para.text.size())
      m_out.lines.emplace_back(para.text.substr(line.start, line.end - line.start));
    // The empty end of a paragraph that ends with a page or column break
    // stays with the break (as LibreOffice lays it out): it takes no room
    // on the next page.
    if (i > 0 && i + 1 == laid.lines.size() && line.cl_start == line.cl_end &&
        (laid.lines[i - 1].brk == para::LineEnd::PageBreak || laid.lines[i - 1].brk == para::LineEnd::ColumnBreak))
      break;
    m_fresh = false;
    if (line.top != row_top) {
      row_top = line.top;
      const float bottom = origin + line.top + line.height;
      if (bottom > m_height + TOLERANCE && origin + line.top > 0) {
        next_column();
        origin = -line.top;
      }
      row_bottom = origin + line.top + line.height;
      m_y = row_bottom;
    }
    if (line.brk == para::LineEnd::PageBreak) {
      new_page();
      m_fresh = true;
      origin = -(line.top + line.height);
    } else if (line.brk == para::LineEnd::ColumnBreak) {
      next_column();
      m_fresh = true;
      origin = -(line.top + line.height);
    }
  }
  m_y += p.space_after;
  m_after = p.contextual_spacing ? p.space_after : 0.0f;
  m_prev = &para;
}

void Stacker::stack_table(const doc::Table& table) {
  for (const doc::Row& row : table.rows) {
    const size_t cells = std::max<size_t>(row.cells.size(), 1);
    float height = 0;
    for (const doc::Cell& cell : row.cells) {
      float width = m_env.width / static_cast<float>(cells);
      if (cell.props.width && std::isfinite(*cell.props.width) && *cell.props.width > 0) width = *cell.props.width;
      float h = 0;
      for (const auto& block : cell.blocks)
        if (const doc::Paragraph* p = block->para()) h += para_height(*p, width);
      height = std::max(height, h);
    }
    fit(height);
    m_y += height;
    m_fresh = false;
  }
  m_prev = nullptr;
  m_after = 0;
}

Pagination Stacker::run() {
  m_env.doc = &m_doc;
  const auto sections = m_doc.sections();
  size_t block = 0;
  for (size_t s = 0; s < sections.size(); ++s) {
    const auto& [last, props] = sections[s];
    start_section(*props, s == 0);
    for (; block <= last && block < m_doc.body.size(); ++block) {
      const doc::Block& b = *m_doc.body[block];
      if (const doc::Paragraph* p = b.para()) {
        if (m_prev != nullptr && m_prev->props->style == p->props->style && m_y >= m_after) m_y -= m_after;
        m_after = 0;
        stack_para(*p);
      } else if (const doc::Table* t = b.table()) {
        stack_table(*t);
      }
    }
  }
  if (m_out.pages.empty()) m_out.pages.push_back(m_size);
  return std::move(m_out);
}

}  // namespace

Pagination paginate(const doc::Document& doc, LineTexts texts) { return Stacker(doc, texts).run(); }

}  // namespace brivel::layout
