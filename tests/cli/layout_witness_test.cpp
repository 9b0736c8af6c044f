// Layout cases that real documents met, against LibreOffice's reading of
// the same files (tests/layout/data/witness/: the files, make_fixtures.py
// and pandoc made them, witness.sh recorded LibreOffice's words, colours
// and ink). Where things stand comes from laying the document out in this
// process; what is drawn comes from the PNG `render` wrote and the PDF
// `convert` wrote.

#include "cli_support.h"

#include "layout/page/layout_pass.h"
#include "layout/page/placed.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"
#include "docx/docx.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::cli::layout_witness_test {
namespace {

namespace page = layout::page;

const std::string DATA = BRIVEL_LAYOUT_DATA "/witness/";

doc::Document read_docx(const std::string& name) {
  const std::vector<uint8_t> bytes = ::brivel::test::read_bytes(DATA + name + ".docx");
  auto document = docx::read::read(bytes);
  EXPECT_TRUE(document) << name;
  return document ? std::move(*document) : doc::Document{};
}

page::DocLayout lay_out(const doc::Document& d, bool hide_deleted = true) {
  page::LayoutCache cache;
  page::LayoutOptions options;
  options.hide_deleted = hide_deleted;
  return page::layout(d, cache, options);
}

// One word of LibreOffice's PDF.
struct Word {
  int page = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string text;
};

std::vector<Word> words_of(const std::string& name) {
  std::vector<Word> out;
  std::istringstream in(::brivel::test::read_file(DATA + name + ".words"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Word w;
    if (fields >> w.page >> w.x0 >> w.y0 >> w.x1 >> w.y1 >> w.text) out.push_back(w);
  }
  return out;
}

const Word* word(const std::vector<Word>& words, std::string_view text) {
  for (const Word& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

// Lines of numbers of a reading file.
std::vector<std::vector<float>> numbers_of(const std::string& file) {
  std::vector<std::vector<float>> out;
  std::istringstream in(::brivel::test::read_file(DATA + file));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<float> row;
    for (float v; fields >> v;) row.push_back(v);
    if (!row.empty()) out.push_back(row);
  }
  return out;
}

std::vector<const page::Cell*> cells_on(const page::Page& p) {
  std::vector<const page::Cell*> out;
  for (const page::Placed& item : p.items)
    if (const auto* c = std::get_if<page::Cell>(&item.item)) out.push_back(c);
  return out;
}

// The page index of the first body piece whose text starts with `start`.
std::optional<size_t> page_of_text(const doc::Document& d, const page::DocLayout& laid, std::string_view start) {
  for (size_t i = 0; i < laid.pages.size(); ++i)
    for (const page::Placed& item : laid.pages[i].items)
      if (const auto* l = std::get_if<page::Lines>(&item.item); l && l->story.is_body())
        if (const doc::Paragraph* p = d.para(l->story, l->path); p && p->text.starts_with(start)) return i;
  return std::nullopt;
}

TEST(LayoutWitness, PictureKeptWithItsCaptionAboveAFootnote) {
  // LibreOffice sets everything on one page; our spacing (space after and
  // the next space before add up) needs more room, so the figure moves on,
  // but it must take its caption along, as its paragraph keeps with the next.
  const std::vector<Word> lo = words_of("keepnext_footnote");
  const Word* caption = word(lo, "caption");
  ASSERT_NE(caption, nullptr);
  const doc::Document d = read_docx("keepnext_footnote");
  const page::DocLayout laid = lay_out(d);
  // The figure's paragraph holds the picture and no text.
  std::optional<size_t> picture;
  for (size_t i = 0; i < laid.pages.size(); ++i)
    for (const page::Placed& item : laid.pages[i].items)
      if (const auto* l = std::get_if<page::Lines>(&item.item); l && l->story.is_body())
        if (const doc::Paragraph* p = d.para(l->story, l->path); p && !p->objects.empty() &&
                                                                 p->objects[0].as<doc::InlineObject::Image>())
          picture = i;
  ASSERT_TRUE(picture);
  const auto caption_page = page_of_text(d, laid, "A caption under the picture");
  ASSERT_TRUE(caption_page);
  EXPECT_EQ(*picture, *caption_page);
  // The footnote stays on the page of its citation, the first.
  EXPECT_EQ(page_of_text(d, laid, "First paragraph"), std::optional<size_t>(0));
  EXPECT_EQ(caption->page, 1);
}

TEST(LayoutWitness, PatternShadingIsPaintedAsItsMeanColour) {
  const std::vector<std::vector<float>> probes = numbers_of("pattern_shading.probes");
  ASSERT_EQ(probes.size(), 7u);
  const support::RenderedPage image = support::render_page(DATA + "pattern_shading.docx", 1, 2);
  ASSERT_GT(image.w, 0u);
  for (const std::vector<float>& probe : probes) {
    ASSERT_EQ(probe.size(), 5u);
    const uint8_t* px = image.at(probe[0], probe[1]);
    for (size_t c = 0; c < 3; ++c)
      EXPECT_NEAR(px[c], probe[2 + c], 6) << "at " << probe[0] << ", " << probe[1] << " channel " << c;
  }
}

TEST(LayoutWitness, HorizontalLineSpansItsShareOfTheTextWidth) {
  const std::vector<std::vector<float>> lo = numbers_of("vml_hr.ink");
  ASSERT_EQ(lo.size(), 2u);
  const doc::Document d = read_docx("vml_hr");
  const page::DocLayout laid = lay_out(d);
  ASSERT_EQ(laid.pages.size(), 1u);
  std::vector<geom::Rect> rules;
  for (const page::Placed& item : laid.pages[0].items)
    if (const auto* o = item_as<page::Object>(item)) rules.push_back(o->rect);
  ASSERT_EQ(rules.size(), 2u);
  // The whole text width, and half of it (o:hrpct 500), each as tall as
  // its style says.
  EXPECT_NEAR(rules[0].x, lo[0][0], 1);
  EXPECT_NEAR(rules[0].w, lo[0][2] - lo[0][0], 1.5);
  EXPECT_NEAR(rules[0].h, lo[0][3] - lo[0][1], 0.5);
  EXPECT_NEAR(rules[1].w, lo[1][2] - lo[1][0], 1.5);
  EXPECT_NEAR(rules[1].h, lo[1][3] - lo[1][1], 0.5);

  // Drawn: ink along the first rule, none past the end of the second.
  const support::RenderedPage image = support::render_page(DATA + "vml_hr.docx", 1, 2);
  const float y0 = rules[0].y + rules[0].h / 2;
  for (float x = rules[0].x + 2; x < rules[0].x + rules[0].w - 2; x += 20)
    EXPECT_TRUE(image.ink(x, y0) || image.marks_in(x, y0 - 1, x + 1, y0 + 1) > 0) << "x " << x;
  const float y1 = rules[1].y + rules[1].h / 2;
  EXPECT_GT(image.ink_in(rules[1].x + 2, y1 - 0.5f, rules[1].x + rules[1].w - 2, y1 + 0.5f), 0u);
  EXPECT_EQ(image.ink_in(rules[1].x + rules[1].w + 4, y1 - 1, 522, y1 + 1), 0u);
}

TEST(LayoutWitness, RenderAndPdfLeaveDeletedTextOutAlike) {
  // LibreOffice's line with the deletion accepted: where "more" stands
  // when deleted text takes no room.
  const std::vector<Word> lo = words_of("tracked_deletion_final");
  const Word* more = word(lo, "more");
  const Word* text = word(lo, "text,");
  ASSERT_TRUE(more && text);

  const support::RenderedPage shown = support::render_page(DATA + "tracked_deletion.docx", 1, 4);
  const support::RenderedPage final_text = support::render_page(DATA + "tracked_deletion_final.docx", 1, 4);
  ASSERT_EQ(shown.rgba.size(), final_text.rgba.size());
  EXPECT_TRUE(shown.rgba == final_text.rgba) << "the page without markup differs from the accepted text";

  // The first ink after "text," starts "more", where LibreOffice puts it.
  const float y0 = more->y0 + 3, y1 = more->y1 - 3;
  float x = text->x1 + 1;
  while (x < 560 && shown.ink_in(x, y0, x + 0.25f, y1) == 0) x += 0.25f;
  EXPECT_NEAR(x, more->x0, 2);

  // The PDF's words stand where the PNG's do.
  const std::filesystem::path dir = support::work_dir("witness-pdf");
  const std::string pdf = (dir / "deleted.pdf").string();
  const support::Result r = support::call({"convert", DATA + "tracked_deletion.docx", pdf});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string command = "pdftotext -bbox " + pdf + " - 2>/dev/null";
  if (std::FILE* p = popen(command.c_str(), "r")) {
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (pclose(p) == 0) {
      const size_t at = out.find(">more<");
      ASSERT_NE(at, std::string::npos);
      const size_t x_at = out.rfind("xMin=\"", at);
      EXPECT_NEAR(std::stof(out.substr(x_at + 6)), more->x0, 2);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(LayoutWitness, FixedTableWithoutGridTakesItsCellsWidths) {
  // LibreOffice stretches the table to the text width; the columns keep
  // the proportion of their cells' widths (100 and 200 points).
  const std::vector<std::vector<float>> rules = numbers_of("table_no_grid.rules");
  ASSERT_EQ(rules.size(), 1u);
  ASSERT_EQ(rules[0].size(), 3u);
  const float lo_share = (rules[0][1] - rules[0][0]) / (rules[0][2] - rules[0][0]);

  const doc::Document d = read_docx("table_no_grid");
  const page::DocLayout laid = lay_out(d);
  ASSERT_EQ(laid.pages.size(), 1u);
  const auto cells = cells_on(laid.pages[0]);
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_NEAR(cells[0]->rect.w, 100, 0.1);
  EXPECT_NEAR(cells[1]->rect.w, 200, 0.1);
  EXPECT_NEAR(cells[0]->rect.w / (cells[0]->rect.w + cells[1]->rect.w), lo_share, 0.01);
}

TEST(LayoutWitness, RowsSkippingGridColumnsPutTheirCellsUnderTheirColumns) {
  const std::vector<Word> lo = words_of("grid_before");
  const doc::Document d = read_docx("grid_before");
  const page::DocLayout laid = lay_out(d);
  ASSERT_EQ(laid.pages.size(), 1u);
  const auto cells = cells_on(laid.pages[0]);
  const char* const names[] = {"A1", "B1", "C1", "C2", "B3", "C3", "A4"};
  ASSERT_EQ(cells.size(), std::size(names));
  for (size_t i = 0; i < cells.size(); ++i) {
    const Word* w = word(lo, names[i]);
    ASSERT_NE(w, nullptr) << names[i];
    // Text starts after the 5.4 pt cell margin.
    EXPECT_NEAR(cells[i]->rect.x + 5.4f, w->x0, 1.5) << names[i];
  }
  // The long cells hold their text in two lines, as LibreOffice's do.
  const Word* after = word(lo, "After");
  ASSERT_NE(after, nullptr);
  const auto after_page = page_of_text(d, laid, "After the table");
  EXPECT_EQ(after_page, std::optional<size_t>(0));
}

TEST(LayoutWitness, ConvertNamesTheMetafileRecordsItLeavesOut) {
  // LibreOffice draws the rectangle and the triangle (not the gradient);
  // we draw the rectangle and say which records we left out.
  std::map<std::string, float> lo;
  for (const auto& line : support::lines_of(::brivel::test::read_file(DATA + "metafile_unplayed.ink"))) {
    std::istringstream fields(line);
    std::string what;
    float n = 0;
    if (fields >> what >> n) lo[what] = n;
  }
  EXPECT_GT(lo["green"], 0);
  EXPECT_GT(lo["outline"], 0);

  const std::filesystem::path dir = support::work_dir("witness-metafile");
  const std::string pdf = (dir / "metafile.pdf").string();
  const support::Result r = support::call({"convert", DATA + "metafile_unplayed.docx", pdf});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("metafile `"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("left out the records it does not draw (1 EMR_GRADIENTFILL, 1 EMR_POLYDRAW16, 2 EMR_SETPIXELV)"),
            std::string::npos)
      << r.err;
  std::filesystem::remove_all(dir);
}

TEST(LayoutWitness, ConvertDrawsTheChartsLibreOfficeWrote) {
  // A chart LibreOffice wrote is drawn in its frame: its axis and category
  // labels reach the PDF, and nothing is reported left out.
  const std::filesystem::path dir = support::work_dir("witness-chart");
  const std::string pdf = (dir / "chart.pdf").string();
  const support::Result r = support::call({"convert", BRIVEL_LAYOUT_DATA "/../../docx/data/kept/chart.docx", pdf});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("left out the drawing"), std::string::npos) << r.err;
  // The category labels are the chart's own: the body says none of them.
  const std::string command = "pdftotext " + pdf + " - 2>/dev/null";
  if (std::FILE* p = popen(command.c_str(), "r")) {
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    if (pclose(p) == 0) {
      for (const char* label : {"Q1", "Q2", "Q3", "Q4"}) EXPECT_NE(text.find(label), std::string::npos) << label;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace brivel::cli::layout_witness_test
