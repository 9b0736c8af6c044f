#pragma once
// Small tables for the tests of column widths and style regions: cells
// holding inline pictures of exact widths (so a column's content is known
// to the point without depending on a font), and a layout context.

#include "layout/page/layout_cache.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace brivel::layout::table::test {

inline const bool TABLES_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

/// A paragraph of inline pictures of these widths, side by side without
/// spaces (a line may break between two pictures), or with a space between
/// each two when `spaced`.
inline doc::Paragraph pictures(std::initializer_list<float> widths, bool spaced = false) {
  doc::Paragraph p;
  for (float w : widths) {
    if (spaced && !p.text.empty()) {
      EXPECT_TRUE(p.insert_text(p.text.size(), " ", {}));
    }
    doc::obj::Image pic;
    pic.w = w;
    pic.h = 10;
    EXPECT_TRUE(p.insert_object(p.text.size(), doc::InlineObject(pic), {}));
  }
  p.props.make_mut().space_before = 0;
  p.props.make_mut().space_after = 0;
  return p;
}

/// A cell holding these paragraphs (none: no blocks at all).
inline doc::Cell cell(std::vector<doc::Paragraph> paras, uint32_t span = 1) {
  doc::Cell c;
  c.props.span = span;
  for (doc::Paragraph& p : paras) c.blocks.push_back(doc::para_block(std::move(p)));
  return c;
}

/// A cell holding one empty paragraph.
inline doc::Cell empty_cell(uint32_t span = 1) { return cell({doc::Paragraph{}}, span); }

inline doc::Row row(std::vector<doc::Cell> cells) {
  doc::Row r;
  r.cells = std::move(cells);
  return r;
}

inline doc::Table table(std::vector<float> grid, std::vector<doc::Row> rows) {
  doc::Table t;
  t.grid = std::move(grid);
  t.rows = std::move(rows);
  return t;
}

/// Adds a table style `id` with these parts to the document.
inline void add_table_style(doc::Document& d, const std::string& id, const doc::TableStyleParts& parts) {
  doc::Style style;
  style.id = id;
  style.kind = doc::StyleKind::Table;
  style.table = Box<doc::TableStyleParts>(parts);
  d.styles.make_mut().upsert(style);
}

/// A layout context over a document, as a pass sets one up.
struct CtxFor {
  page::LayoutOptions options;
  page::LayoutCache cache;
  page::Ctx ctx;
  explicit CtxFor(const doc::Document& d) {
    ctx.document = &d;
    ctx.options = &options;
    ctx.cache = &cache;
  }
};

}  // namespace brivel::layout::table::test
