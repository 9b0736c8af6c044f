#include "layout/page/layout_cache.h"
#include "layout/page/layout_pass.h"
#include "layout/table/regions.h"
#include "layout/table/table_layout.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/object/markers.h"
#include "doc/style/numbering.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unordered_map>

namespace brivel::layout::page {
namespace {

const bool CACHE_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

doc::Document words(size_t count) {
  doc::Document d;
  d.body.clear();
  for (size_t i = 0; i < count; ++i)
    d.body.push_back(doc::para_block(doc::Paragraph::with_text("paragraph " + std::to_string(i), {})));
  return d;
}

void type_into(doc::Document& d, size_t block) {
  doc::Paragraph* p = d.body[block].make_mut().para();
  ASSERT_TRUE(p->insert_text(0, "x", {}));
  p->rev = doc::para::next_rev();
}

TEST(LayoutCache, RelayoutsOnlyWhatChanged) {
  ASSERT_TRUE(CACHE_WITHOUT_SYSTEM_FONTS);
  doc::Document d = words(10);
  LayoutCache cache;
  (void)layout(d, cache, {});
  EXPECT_EQ(cache.misses, 10u);
  EXPECT_EQ(cache.hits, 0u);

  struct Step {
    const char* name;
    void (*change)(doc::Document&, LayoutOptions&);
    uint64_t misses;
  };
  const Step steps[] = {
      {"unchanged", [](doc::Document&, LayoutOptions&) {}, 0},
      {"one typed character", [](doc::Document& doc, LayoutOptions&) { type_into(doc, 4); }, 1},
      {"the web view's width is not in the fingerprint",
       [](doc::Document&, LayoutOptions& o) { o.width = 700; o.balloons = true; }, 0},
      {"the default tab stop drops every paragraph",
       [](doc::Document& doc, LayoutOptions&) { doc.settings.default_tab = 30; }, 10},
      {"show hidden text", [](doc::Document&, LayoutOptions& o) { o.show_hidden = true; }, 10},
      {"hyphenation settings", [](doc::Document& doc, LayoutOptions&) { doc.settings.hyphenation_zone = 9; }, 10},
  };
  LayoutOptions options;
  for (const Step& s : steps) {
    s.change(d, options);
    const uint64_t before = cache.misses;
    (void)layout(d, cache, options);
    EXPECT_EQ(cache.misses - before, s.misses) << s.name;
  }
  // The outline view's bit is part of the fingerprint; the other views' are not.
  LayoutOptions web = options;
  web.mode = ViewMode::Web;
  EXPECT_EQ(fingerprint_of(d, web), fingerprint_of(d, options));
  LayoutOptions outline = options;
  outline.mode = ViewMode::Outline;
  EXPECT_NE(fingerprint_of(d, outline), fingerprint_of(d, options));
  outline.outline.emplace();
  const uint64_t plain = fingerprint_of(d, outline);
  outline.outline->hide_formatting = true;
  EXPECT_NE(fingerprint_of(d, outline), plain);
}

// A table's cells are measured for its columns and then laid out in them:
// the cache keeps the two widths of each measure, and the layout of the
// cell only at its column's width; an edit measures and lays out the one
// cell again.
TEST(LayoutCache, TableCellsKeepOnlyTheWidthsOfTheirMeasures) {
  ASSERT_TRUE(CACHE_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  d.body.clear();
  doc::Table t = doc::Table::make(3, 2, 400);
  for (size_t r = 0; r < 3; ++r)
    for (size_t c = 0; c < 2; ++c)
      t.rows[r].cells[c].blocks = {doc::para_block(doc::Paragraph::with_text("cell " + std::to_string(r * 2 + c), {}))};
  d.body.push_back(doc::make_block(doc::Block(std::move(t))));
  d.body.push_back(doc::para_block(doc::Paragraph::with_text("after", {})));
  LayoutCache cache;
  const DocLayout first = layout(d, cache, {});
  EXPECT_EQ(cache.measures.size(), 6u);
  EXPECT_EQ(cache.paras.size(), 7u);
  EXPECT_EQ(cache.misses, 13u);

  const uint64_t before = cache.misses;
  EXPECT_EQ(layout(d, cache, {}).pages.size(), first.pages.size());
  EXPECT_EQ(cache.misses, before);

  doc::Paragraph* p = d.body[0].make_mut().table()->rows[1].cells[0].blocks[0].make_mut().para();
  ASSERT_TRUE(p->insert_text(0, "x", {}));
  p->rev = doc::para::next_rev();
  (void)layout(d, cache, {});
  EXPECT_EQ(cache.misses - before, 2u);
}

// The cell paragraphs of every laid-out page, in order.
std::vector<std::shared_ptr<const para::ParaLayout>> cell_paragraphs(const DocLayout& laid) {
  std::vector<std::shared_ptr<const para::ParaLayout>> out;
  for (const Page& page : laid.pages)
    for (const Placed& p : page.items)
      if (const auto* l = std::get_if<Lines>(&p.item); l != nullptr && l->path.size() > 1) out.push_back(l->layout);
  return out;
}

// A cell paragraph is shaped once, to measure its column, and that shaping
// is broken into lines for its column: every cell comes out as a paragraph
// shaped for its column alone would, whatever its alignment, tabs, runs,
// direction, label or objects.
TEST(LayoutCache, CellsShapedForTheirMeasureLayOutAsIfShapedAlone) {
  ASSERT_TRUE(CACHE_WITHOUT_SYSTEM_FONTS);
  const auto para = [](std::string text, void (*set)(doc::ParaProps&)) {
    doc::Paragraph p = doc::Paragraph::with_text(text, {});
    set(p.props.make_mut());
    return p;
  };
  std::vector<doc::Paragraph> cells;
  cells.push_back(para("centred words in a cell", [](doc::ParaProps& p) { p.align = doc::Align::Center; }));
  cells.push_back(para("right", [](doc::ParaProps& p) { p.align = doc::Align::Right; }));
  cells.push_back(para("justified text long enough to wrap over several lines of its narrow column, and more",
                       [](doc::ParaProps& p) { p.align = doc::Align::Justify; }));
  cells.push_back(para("a\tb\tc", [](doc::ParaProps& p) {
    p.tabs = std::vector<doc::TabStop>{{40, doc::TabAlign::Right, doc::TabLeader::Dot}};
  }));
  cells.push_back(para("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d world", [](doc::ParaProps& p) { p.bidi = true; }));
  cells.push_back(para("first line\nsecond line", [](doc::ParaProps& p) { p.indent_first = 12; }));
  {
    doc::Paragraph p = doc::Paragraph::with_text("plain ", {});
    doc::CharProps bold;
    bold.bold = true;
    bold.size = 17;
    EXPECT_TRUE(p.insert_text(p.text.size(), "bold tail", bold));
    cells.push_back(std::move(p));
  }
  {
    doc::Paragraph p = doc::Paragraph::with_text("with a field ", {});
    EXPECT_TRUE(p.insert_object(p.text.size(), doc::InlineObject(doc::obj::Field{" AUTHOR ", "Ann", false, false}), {}));
    cells.push_back(std::move(p));
  }
  cells.push_back(para("", [](doc::ParaProps&) {}));

  doc::Document d;
  d.body.clear();
  const uint32_t cols = 3;
  const uint32_t rows = static_cast<uint32_t>((cells.size() + cols - 1) / cols) + 1;
  doc::Table t = doc::Table::make(rows, cols, 300);
  t.rows[0].props.header = true;
  for (size_t k = 0; k < cells.size(); ++k) t.rows[1 + k / cols].cells[k % cols].blocks = {doc::para_block(cells[k])};
  for (uint32_t c = 0; c < cols; ++c)
    t.rows[0].cells[c].blocks = {doc::para_block(doc::Paragraph::with_text("Heading " + std::to_string(c), {}))};
  d.body.push_back(doc::make_block(doc::Block(std::move(t))));
  d.body.push_back(doc::para_block(doc::Paragraph::with_text("after", {})));

  // Shaped for the measure, broken into lines for the column.
  LayoutCache shared;
  const DocLayout once = layout(d, shared, {});
  EXPECT_TRUE(shared.shaped.empty());
  // The measures kept and the paragraphs dropped: each cell is laid out
  // again on its own.
  LayoutCache alone;
  (void)layout(d, alone, {});
  alone.paras.clear();
  alone.memos.clear();
  const DocLayout apart = layout(d, alone, {});

  const auto a = cell_paragraphs(once);
  const auto b = cell_paragraphs(apart);
  ASSERT_EQ(a.size(), cells.size() + cols);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_NE(a[i], b[i]);
    EXPECT_EQ(a[i]->lines, b[i]->lines) << i;
    EXPECT_EQ(a[i]->clusters, b[i]->clusters) << i;
    EXPECT_EQ(a[i]->glyphs, b[i]->glyphs) << i;
    EXPECT_EQ(a[i]->sides().extents, b[i]->sides().extents) << i;
    EXPECT_EQ(a[i]->label, b[i]->label) << i;
    EXPECT_EQ(a[i]->height, b[i]->height) << i;
    EXPECT_EQ(a[i]->sides().atomics.size(), b[i]->sides().atomics.size()) << i;
  }
}

// Shaping and breaking ahead of the calls that take the results: the same
// layouts and measures as without, the same hit and miss counts, the
// running values untouched, and a result asked for with other inputs not
// taken.
TEST(LayoutCache, ShapedAndBrokenAheadAsLaidOutWhenAskedFor) {
  ASSERT_TRUE(CACHE_WITHOUT_SYSTEM_FONTS);
  doc::Document d = words(1);
  const doc::Paragraph& p = *d.body[0]->para();
  // Measures read clusters alone (see `Ctx::MeasureOf`).
  const auto measure = [](const para::ParaLayout& laid) {
    float sum = 0;
    for (const para::Cluster& c : laid.clusters) sum += c.width;
    return std::pair{sum, static_cast<float>(laid.clusters.size())};
  };
  doc::TableStyleProps italic;
  italic.chr.italic = true;
  LayoutOptions options;
  struct Case {
    const char* name;
    bool in_cell;
    float asked;
  };
  const Case cases[] = {{"as broken ahead", false, 200}, {"in a cell", true, 200}, {"another width", false, 150}};
  for (const Case& c : cases) {
    LayoutCache plain_cache;
    LayoutCache ahead_cache;
    Ctx plain;
    Ctx ahead;
    for (auto [ctx, cache] : {std::pair{&plain, &plain_cache}, std::pair{&ahead, &ahead_cache}}) {
      ctx->document = &d;
      ctx->options = &options;
      ctx->cache = cache;
      ctx->equation_number = 5;
    }
    table::CellText cell = table::cell_text(italic, {});
    cell.key = ahead_cache.cell_key(cell.layers);
    EXPECT_EQ(plain_cache.cell_key(cell.layers), cell.key) << c.name;
    const table::CellText* text = c.in_cell ? &cell : nullptr;

    ahead.shape_ahead(p, 100000, text, {});
    EXPECT_EQ(ahead_cache.shaped.size(), 1u) << c.name;
    EXPECT_EQ(ahead_cache.misses, 0u) << c.name;
    EXPECT_EQ(plain.para_measured(p, 100000, text, {}, measure), ahead.para_measured(p, 100000, text, {}, measure))
        << c.name;
    ahead.break_ahead(p, 200, text);
    EXPECT_EQ(ahead_cache.broken.size(), 1u) << c.name;
    const auto want = plain.para_labelled(p, c.asked, text);
    const auto got = ahead.para_labelled(p, c.asked, text);
    EXPECT_EQ(got->lines, want->lines) << c.name;
    EXPECT_EQ(got->clusters, want->clusters) << c.name;
    EXPECT_EQ(got->glyphs, want->glyphs) << c.name;
    EXPECT_EQ(got->styles.size(), want->styles.size()) << c.name;
    EXPECT_EQ(got->styles[0].format->italic, c.in_cell) << c.name;
    EXPECT_EQ(got->height, want->height) << c.name;
    // Taken when asked for as broken, left otherwise.
    EXPECT_EQ(ahead_cache.broken.size(), c.asked == 200 ? 0u : 1u) << c.name;
    EXPECT_EQ(ahead_cache.misses, plain_cache.misses) << c.name;
    EXPECT_EQ(ahead_cache.hits, plain_cache.hits) << c.name;
    EXPECT_EQ(ahead.equation_number, 5u) << c.name;
  }
}

// The text layers of a table style's regions are numbered by their content
// exactly and follow the style sheet: the same layers under two names share
// a number, a −0 or a NaN keeps its own, and a table laid out again after
// its style changed, in the same cache, or in another document whose style
// of that name differs, takes the new layers.
TEST(LayoutCache, CellTextLayersNumberedExactlyAndFollowTheirStyles) {
  ASSERT_TRUE(CACHE_WITHOUT_SYSTEM_FONTS);
  LayoutCache cache;
  doc::TableStyleProps a;
  a.chr.size = 11;
  doc::TableStyleProps same = a;
  doc::TableStyleProps zero;
  zero.para.indent_left = 0.0f;
  doc::TableStyleProps negative_zero;
  negative_zero.para.indent_left = -0.0f;
  doc::TableStyleProps nan;
  nan.chr.size = std::numeric_limits<float>::quiet_NaN();
  const uint32_t ka = cache.cell_key(a);
  EXPECT_EQ(cache.cell_key(same), ka);
  EXPECT_NE(cache.cell_key(zero), cache.cell_key(negative_zero));
  EXPECT_EQ(cache.cell_key(zero), cache.cell_key(zero));
  EXPECT_EQ(cache.cell_key(nan), cache.cell_key(nan));
  EXPECT_NE(cache.cell_key(nan), ka);
  EXPECT_NE(cache.cell_key(doc::TableStyleProps{}), ka);

  const auto styled = [](bool bold_header) {
    doc::Document d;
    d.body.clear();
    doc::Style grid;
    grid.id = "Grid";
    grid.name = "Grid";
    grid.kind = doc::StyleKind::Table;
    grid.chr.size = 9;
    grid.table.emplace();
    (*grid.table)->header_chr.bold = bold_header;
    (*grid.table)->header_chr.size = 14;
    d.styles.make_mut().upsert(std::move(grid));
    for (int k = 0; k < 2; ++k) {
      doc::Table t = doc::Table::make(3, 2, 300);
      t.props.style = "Grid";
      t.props.look.header_row = true;
      for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 2; ++c)
          t.rows[r].cells[c].blocks = {doc::para_block(doc::Paragraph::with_text("w" + std::to_string(r * 2 + c), {}))};
      d.body.push_back(doc::make_block(doc::Block(std::move(t))));
    }
    return d;
  };
  // The header cells' first paragraph of each table: bold and size.
  const auto headers = [](const DocLayout& laid) {
    std::vector<std::pair<bool, float>> out;
    for (const auto& laid_para : cell_paragraphs(laid)) {
      if (laid_para->styles.empty()) continue;
      const auto& f = *laid_para->styles[0].format;
      if (f.size == 14) out.emplace_back(f.bold, f.size);
    }
    return out;
  };
  doc::Document bold = styled(true);
  doc::Document plain = styled(false);
  LayoutCache shared;
  const auto first = headers(layout(bold, shared, {}));
  ASSERT_EQ(first.size(), 4u);
  for (const auto& h : first) EXPECT_TRUE(h.first);
  // The style changed in place of the same document.
  doc::Style changed = *bold.styles->find("Grid");
  (*changed.table)->header_chr.bold = false;
  bold.styles.make_mut().upsert(std::move(changed));
  const auto second = headers(layout(bold, shared, {}));
  ASSERT_EQ(second.size(), 4u);
  for (const auto& h : second) EXPECT_FALSE(h.first);
  LayoutCache fresh;
  EXPECT_EQ(second, headers(layout(bold, fresh, {})));

  // Another document's style of the same name, in one context without a
  // new pass.
  LayoutOptions options;
  Ctx ctx;
  ctx.options = &options;
  ctx.cache = &shared;
  doc::Document bolder = styled(true);
  for (auto [d, want_bold] : {std::pair{&plain, false}, std::pair{&bolder, true}, std::pair{&plain, false}}) {
    doc::Document& other = *d;
    ctx.document = &other;
    const table::TableLayout laid =
        table::layout_table(ctx, doc::StoryRef::body(), *other.body[0]->table(), doc::Path{0}, 300, 1);
    bool found = false;
    for (const Placed& item : laid.rows[0].items) {
      const auto* lines = std::get_if<Lines>(&item.item);
      if (lines == nullptr || !lines->layout) continue;
      EXPECT_EQ(lines->layout->styles[0].format->bold, want_bold);
      EXPECT_EQ(lines->layout->styles[0].format->size, 14.0f);
      found = true;
    }
    EXPECT_TRUE(found);
  }
}

TEST(LayoutCache, ANumberedEquationInsertedRelaysTheParagraphsWhoseNumbersMoved) {
  // The fixture's paragraphs with numbered equations start at 0, 1, 2, 4,
  // 5 and 6. A copy of the first one inserted at the top moves every later
  // number by one: the copy and the six numbered paragraphs are laid out
  // again, every other paragraph comes from the cache.
  ASSERT_TRUE(CACHE_WITHOUT_SYSTEM_FONTS);
  std::ifstream in(BRIVEL_TEST_DATA "/numbered-equations.json");
  std::stringstream text;
  text << in.rdbuf();
  auto document = json::from_text<doc::Document>(text.str());
  ASSERT_TRUE(document) << document.error().message();
  doc::Document& d = *document;
  size_t first_numbered = d.body.size();
  size_t numbered = 0;
  for (size_t i = 0; i < d.body.size(); ++i) {
    const doc::Paragraph* p = d.body[i]->para();
    if (p == nullptr || numbered_equation_rows(*p) == 0) continue;
    first_numbered = std::min(first_numbered, i);
    ++numbered;
  }
  ASSERT_EQ(numbered, 6u);
  LayoutCache cache;
  (void)layout(d, cache, {});
  const uint64_t before = cache.misses;
  (void)layout(d, cache, {});
  EXPECT_EQ(cache.misses, before);

  doc::Paragraph copy = *d.body[first_numbered]->para();
  copy.rev = doc::para::next_rev();
  d.body.insert(d.body.begin(), doc::para_block(std::move(copy)));
  (void)layout(d, cache, {});
  EXPECT_EQ(cache.misses - before, 1 + numbered);

  // A paragraph without numbered rows, inserted at the top, moves no number.
  const uint64_t settled = cache.misses;
  d.body.insert(d.body.begin(), doc::para_block(doc::Paragraph::with_text("plain", {})));
  (void)layout(d, cache, {});
  EXPECT_EQ(cache.misses - settled, 1u);
}

TEST(LayoutCache, KeyInputs) {
  doc::Document d = words(1);
  LayoutCache cache;
  LayoutOptions options;
  Ctx ctx;
  ctx.document = &d;
  ctx.options = &options;
  ctx.cache = &cache;
  const doc::Paragraph& p = *d.body[0]->para();
  auto first = ctx.para_labelled(p, 400);
  EXPECT_EQ(ctx.para_labelled(p, 400), first);           // a hit shares the layout
  EXPECT_NE(ctx.para_labelled(p, 300), first);           // another width
  // A cell's text layers change the layout and are laid under the text.
  doc::TableStyleProps bold_style;
  bold_style.chr.bold = true;
  table::CellText bold = table::cell_text(bold_style, {});
  bold.key = cache.cell_key(bold.layers);
  const auto in_cell = ctx.para_labelled(p, 400, &bold);
  EXPECT_NE(in_cell, first);
  ASSERT_FALSE(in_cell->styles.empty());
  EXPECT_TRUE(in_cell->styles[0].format->bold);
  EXPECT_FALSE(first->styles[0].format->bold);
  para::Exclusion avoid;
  avoid.bottom = 10;
  avoid.right = 50;
  EXPECT_NE(ctx.para_labelled(p, 400, nullptr, {avoid}), first);
  ctx.note_digest = 7;  // no note reference: not in the key
  EXPECT_EQ(ctx.para_labelled(p, 400), first);
  EXPECT_EQ(cache.misses, 4u);
  EXPECT_EQ(cache.hits, 2u);

  // A page field puts the page values into the key.
  doc::Document paged = words(1);
  doc::Paragraph& q = *paged.body[0].make_mut().para();
  ASSERT_TRUE(q.insert_object(0, doc::InlineObject(doc::obj::Field{" page ", "1", false, false}), {}));
  ctx.document = &paged;
  auto on_one = ctx.para_labelled(q, 400);
  ctx.fields.page = 2;
  EXPECT_NE(ctx.para_labelled(q, 400), on_one);
  EXPECT_FALSE(ctx.uses_page_counts);  // PAGE is not a total
  EXPECT_EQ(field_name("  numPages \\* Arabic"), "NUMPAGES");

  // No numbered equations yet: the running number stays.
  EXPECT_EQ(ctx.equation_number, 1u);

  // Clearing keeps the counters; trimming keeps a small cache.
  const uint64_t misses = cache.misses;
  cache.trim();
  EXPECT_FALSE(cache.paras.empty());
  cache.clear();
  EXPECT_TRUE(cache.paras.empty());
  EXPECT_EQ(cache.misses, misses);
}

// The fingerprint follows every change of the style sheet, also one made
// to a sheet a layout has already seen (the sheet is then copied first) and
// to a copy of the document, and comes back with the sheet it was taken of.
TEST(LayoutCache, FingerprintFollowsTheStyleSheet) {
  doc::Document d = words(1);
  const uint64_t plain = fingerprint_of(d, {});
  EXPECT_EQ(fingerprint_of(d, {}), plain);
  d.styles.make_mut().default_chr.size = 13.0f;
  const uint64_t larger = fingerprint_of(d, {});
  EXPECT_NE(larger, plain);
  d.styles.make_mut().default_chr.size = 14.0f;
  const uint64_t largest = fingerprint_of(d, {});
  EXPECT_NE(largest, larger);
  doc::Document copy = d;
  copy.styles.make_mut().default_chr.bold = true;
  EXPECT_NE(fingerprint_of(copy, {}), largest);
  EXPECT_EQ(fingerprint_of(d, {}), largest);
  d.styles.make_mut().default_chr.size = 13.0f;
  EXPECT_EQ(fingerprint_of(d, {}), larger);
  // The other inputs count as before.
  d.numbering.add_list(doc::ListKind::Number);
  EXPECT_NE(fingerprint_of(d, {}), larger);
}

Key stamped(uint64_t stamp) {
  Key key;
  key.stamp = stamp;
  return key;
}

// A key carries its hash once sealed: sealed or not, equal fields are the
// same key in a map, and a key changed and sealed again is found by a key
// made with the new fields (a stale hash would miss it).
TEST(LayoutCache, SealedKeysAreTheirFields) {
  Key base = stamped(3);
  base.width = 100;
  struct Case {
    const char* name;
    void (*change)(Key&);
  };
  const Case cases[] = {
      {"width", [](Key& k) { k.width = 0; }},
      {"label", [](Key& k) { k.label = 2; }},
      {"page values", [](Key& k) { k.page_values = std::array<uint32_t, 4>{1, 2, 3, 4}; }},
      {"cell", [](Key& k) { k.cell = 7; }},
      {"flag", [](Key& k) { k.flag = 1; }},
  };
  for (const Case& c : cases) {
    Key sealed = base;
    sealed.seal();
    std::unordered_map<Key, int, KeyHash> map;
    map[sealed] = 1;
    EXPECT_TRUE(map.contains(base)) << c.name;
    Key fresh = base;
    c.change(fresh);
    c.change(sealed);
    sealed.seal();
    EXPECT_NE(sealed.sealed, 0u) << c.name;
    EXPECT_EQ(sealed, fresh) << c.name;
    EXPECT_NE(fresh, base) << c.name;
    EXPECT_EQ(KeyHash{}(sealed), KeyHash{}(fresh)) << c.name;
    EXPECT_FALSE(map.contains(sealed)) << c.name;
    map[sealed] = 2;
    ASSERT_TRUE(map.contains(fresh)) << c.name;
    EXPECT_EQ(map.at(fresh), 2) << c.name;
    EXPECT_EQ(map.at(base), 1) << c.name;
  }
}

// Keys hold list labels by number: one number per text, never reused while
// a key may hold it; past the bound the cache starts afresh.
TEST(LayoutCache, LabelsAreNumberedByTextUntilTheCacheStartsAfresh) {
  LayoutCache cache;
  cache.begin_pass(7);
  const uint32_t a = cache.label_of("1.\x1f{\"level\":0}");
  const uint32_t b = cache.label_of("2.\x1f{\"level\":0}");
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(cache.label_of("1.\x1f{\"level\":0}"), a);
  Key labelled = stamped(1);
  labelled.label = a;
  cache.paras[stamped(1)] = {};
  cache.paras[labelled] = {};
  EXPECT_EQ(cache.paras.size(), 2u) << "a label tells keys apart";
  cache.begin_pass(7);
  EXPECT_EQ(cache.paras.size(), 2u);
  EXPECT_EQ(cache.label_of("2.\x1f{\"level\":0}"), b) << "numbers last across passes";
  for (size_t i = 0; i < LayoutCache::MAX_LABELS; ++i) (void)cache.label_of(std::to_string(i));
  cache.begin_pass(7);
  EXPECT_TRUE(cache.paras.empty()) << "the keys' numbers go with the labels";
  EXPECT_TRUE(cache.labels.empty());
  cache.paras[labelled] = {};
  cache.clear();
  EXPECT_TRUE(cache.labels.empty());
  EXPECT_EQ(cache.label_of("b"), 1u);
}

TEST(LayoutCache, TrimsUnusedBeyondFourTimesTheWorkingSet) {
  LayoutCache cache;
  cache.begin_pass(0);
  for (uint64_t i = 0; i < 4097; ++i) cache.paras[stamped(i)] = {};
  cache.use(cache.paras[stamped(1)]);
  cache.use(cache.paras[stamped(1)]);  // a key counts once
  EXPECT_EQ(cache.used, 1u);
  cache.trim();
  ASSERT_EQ(cache.paras.size(), 1u);
  EXPECT_TRUE(cache.paras.contains(stamped(1)));
  for (uint64_t i = 0; i < 4096; ++i) cache.paras[stamped(i)] = {};
  cache.trim();
  EXPECT_EQ(cache.paras.size(), 4096u);  // not above 4 × 1024
  // A new fingerprint drops everything and forgets the used keys.
  cache.begin_pass(1234);
  EXPECT_TRUE(cache.paras.empty());
  EXPECT_EQ(cache.used, 0u);
  // Keys used by an earlier pass are not used by this one.
  for (uint64_t i = 0; i < 4097; ++i) cache.paras[stamped(i)] = {};
  cache.use(cache.paras[stamped(2)]);
  cache.begin_pass(1234);
  cache.use(cache.paras[stamped(3)]);
  cache.trim();
  ASSERT_EQ(cache.paras.size(), 1u);
  EXPECT_TRUE(cache.paras.contains(stamped(3)));
  EXPECT_EQ(hash_of(""), hash_of(std::string_view("")));
  EXPECT_NE(hash_of("a"), hash_of("b"));
}

// A streaming layout sheds, once the cache has doubled, the paragraphs no
// page still holds, and every measure.
TEST(LayoutCache, ShedsWhatNoPageHoldsOnceDoubled) {
  LayoutCache cache;
  cache.begin_pass(0);
  const auto fill = [&](uint64_t from, uint64_t to) {
    for (uint64_t i = from; i < to; ++i) cache.paras[stamped(i)].layout = std::make_shared<const para::ParaLayout>();
  };
  fill(0, 1023);
  cache.measures[stamped(0)] = {};
  const std::shared_ptr<const para::ParaLayout> shown = cache.paras[stamped(7)].layout;
  cache.shed();
  EXPECT_EQ(cache.paras.size(), 1023u);  // below 1024: kept
  EXPECT_EQ(cache.measures.size(), 1u);
  fill(1023, 1500);
  cache.shed();
  ASSERT_EQ(cache.paras.size(), 1u);
  EXPECT_EQ(cache.paras.at(stamped(7)).layout, shown);
  EXPECT_TRUE(cache.measures.empty());
  EXPECT_TRUE(cache.looked_up.empty());
  // The next time is at twice what stayed, but never below 1024.
  fill(2000, 3022);
  cache.shed();
  EXPECT_EQ(cache.paras.size(), 1023u);
  fill(3022, 3023);
  cache.shed();
  EXPECT_EQ(cache.paras.size(), 1u);
}


// Paragraphs laid out and measured while bytes are left to keep survive
// shedding until a later pass looks them up, and do not count towards the
// next shedding.
TEST(LayoutCache, KeepsWhatALaterPassWillLookUp) {
  ASSERT_TRUE(CACHE_WITHOUT_SYSTEM_FONTS);
  const doc::Document d = words(4000);
  const LayoutOptions options;
  LayoutCache cache;
  Ctx ctx;
  ctx.document = &d;
  ctx.options = &options;
  ctx.cache = &cache;
  const auto lay = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) (void)ctx.para_labelled(*d.body[i]->para(), 400);
  };
  const auto measure = [&](size_t i) {
    return ctx.para_measured(*d.body[i]->para(), 400, nullptr, {},
                             [](const para::ParaLayout&) { return std::pair{1.0f, 2.0f}; });
  };
  const auto kept = [&] {
    return static_cast<size_t>(std::ranges::count_if(cache.paras, [](const auto& e) { return e.second.kept; }));
  };
  cache.begin_pass(0);
  // A one-word paragraph takes several hundred bytes: about the first ten
  // are kept.
  cache.keep_bytes = 5 * 1024;
  (void)measure(3999);
  lay(0, 1100);
  const size_t first = kept();
  EXPECT_GT(first, 0u);
  EXPECT_LT(first, 20u);
  EXPECT_EQ(cache.keep_bytes, 0u);
  (void)measure(3998);
  // Looked up again by the pass that made them, they stay kept.
  lay(0, 1);
  EXPECT_EQ(kept(), first);
  cache.shed();
  EXPECT_EQ(cache.paras.size(), first);
  EXPECT_EQ(kept(), first);
  EXPECT_EQ(cache.measures.size(), 1u);
  EXPECT_EQ(cache.measures.begin()->second.pass, cache.pass);
  EXPECT_TRUE(cache.measures.begin()->second.kept);
  // The next shedding counts from what is not kept: at 1024 more.
  lay(1100, 1100 + 1023);
  cache.shed();
  EXPECT_EQ(cache.paras.size(), first + 1023);
  lay(2200, 2201);
  cache.shed();
  EXPECT_EQ(cache.paras.size(), first);
  // A later pass looking them up ends their keeping: the next shedding
  // drops them like any other.
  cache.begin_pass(0);
  const uint64_t misses = cache.misses;
  lay(0, first);
  EXPECT_EQ(measure(3999), (std::pair{1.0f, 2.0f}));
  EXPECT_EQ(cache.misses, misses);
  EXPECT_EQ(kept(), 0u);
  lay(2300, 2300 + 1024);
  cache.shed();
  EXPECT_TRUE(cache.paras.empty());
  EXPECT_TRUE(cache.measures.empty());
}

}  // namespace
}  // namespace brivel::layout::page
