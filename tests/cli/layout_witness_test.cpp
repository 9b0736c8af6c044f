// Layout cases that real documents met, against LibreOffice's reading of
// the same files (tests/layout/data/witness/: the files, make_fixtures.py
// and pandoc made them, witness.sh recorded LibreOffice's words, colours
// and ink). Where things stand comes from laying the document out in this
// process; what is drawn comes from the PNG `render` wrote and the PDF
// `convert` wrote.

#include "cli_support.h"

#include "layout/display/page_display.h"
#include "layout/page/layout_pass.h"
#include "layout/page/placed.h"
#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"
#include "docx/docx.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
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

// The text of a command's standard output (none when it cannot run).
std::optional<std::string> output_of(const std::string& command) {
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (pclose(p) != 0) return std::nullopt;
  return out;
}

TEST(LayoutWitness, AMarkGluedToAFullStopNeverStartsALine) {
  // Thirty paragraphs each, the text before "determination." + a note mark
  // (pandoc) or "value." + a superscript "12" (python-docx) one letter
  // longer each time, so that the glued pair meets the line's end at every
  // place. LibreOffice sets every mark right after its full stop on one
  // line; we must never end a line between them: every line after a
  // paragraph's first starts after a space, the only breaks these texts
  // have.
  struct Case {
    const char* name;
    const char* word;  // the word the mark is glued to
  };
  for (const Case& c : {Case{"glued_notes", "determination."}, Case{"glued_runs", "value."}}) {
    SCOPED_TRACE(c.name);
    const std::vector<Word> lo = words_of(c.name);
    size_t glued = 0;
    for (size_t i = 0; i + 1 < lo.size(); ++i)
      if (lo[i].text == c.word) {
        EXPECT_NEAR(lo[i + 1].x0, lo[i].x1, 1) << "LibreOffice's mark " << lo[i + 1].text;
        EXPECT_NEAR(lo[i + 1].y0, lo[i].y0, 3) << "LibreOffice's mark " << lo[i + 1].text;
        ++glued;
      }
    EXPECT_EQ(glued, 30u);

    const doc::Document d = read_docx(c.name);
    const page::DocLayout laid = lay_out(d);
    size_t paragraphs = 0, wrapped_at_word = 0;
    for (const page::Page& pg : laid.pages)
      for (const page::Placed& item : pg.items) {
        const auto* l = std::get_if<page::Lines>(&item.item);
        if (!l || !l->story.is_body() || !l->layout) continue;
        const doc::Paragraph* p = d.para(l->story, l->path);
        if (!p || !p->text.starts_with("alpha")) continue;
        if (l->first_line == 0) ++paragraphs;
        for (uint32_t k = l->first_line; k < l->end_line && k < l->layout->lines.size(); ++k) {
          const uint32_t start = l->layout->lines[k].start;
          if (start == 0 || start >= p->text.size()) continue;
          EXPECT_EQ(p->text[start - 1], ' ') << "line " << k << " starts at \"" << p->text.substr(start, 12) << "\"";
          if (std::string_view(p->text).substr(start).starts_with(c.word)) ++wrapped_at_word;
        }
      }
    EXPECT_EQ(paragraphs, 30u);
    // Some lines do take the glued pair over whole: the case is met.
    EXPECT_GT(wrapped_at_word, 0u);
  }
}

// The draws of a list and of the lists inside its items.
void each_draw(const layout::display::DrawList& list, const std::function<void(const layout::display::Draw&)>& f) {
  for (const layout::display::Draw& d : list) {
    f(d);
    if (const layout::display::DrawList* inner = d.items()) each_draw(*inner, f);
  }
}

TEST(LayoutWitness, RoundedRectanglesInADrawingGroupAreRound) {
  // LibreOffice draws the group's four rounded rectangles with round
  // corners; we draw each with its rounded outline, as a lone one, and say
  // nothing is drawn as a stand-in.
  const doc::Document d = read_docx("group_roundrect");
  const page::DocLayout laid = lay_out(d);
  ASSERT_FALSE(laid.pages.empty());
  const layout::display::DrawList draws = layout::display::page_display(d, laid.pages[0], {});
  size_t rounded = 0, stand_ins = 0;
  each_draw(draws, [&](const layout::display::Draw& item) {
    if (const auto* shape = item.as<layout::display::draw::Shape>())
      rounded += shape->kind == doc::ShapeKind::RoundedRectangle ? 1 : 0;
    if (const auto* path = item.as<layout::display::draw::Path>()) {
      stand_ins += path->stand_in.empty() ? 0 : 1;
      // A rounded outline: seven points on each corner's arc.
      rounded += path->segs.size() >= 28 && path->fill ? 1 : 0;
    }
  });
  EXPECT_EQ(rounded, 4u);
  EXPECT_EQ(stand_ins, 0u);

  // Where LibreOffice's rounded corners leave the paper showing, ours do
  // too; beside them the sides are filled in both.
  const std::vector<std::vector<float>> corners = numbers_of("group_roundrect.corners");
  ASSERT_EQ(corners.size(), 4u);
  const support::RenderedPage shown = support::render_page(DATA + "group_roundrect.docx", 1, 4);
  const auto mean = [&](float x, float y) {
    std::array<float, 3> sum{};
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const uint8_t* px = shown.at(x + dx / 4.0f, y + dy / 4.0f);
        for (int c = 0; c < 3; ++c) sum[c] += px[c] / 25.0f;
      }
    return sum;
  };
  for (const std::vector<float>& box : corners) {
    ASSERT_EQ(box.size(), 10u);
    const float x0 = box[0], y0 = box[1], y1 = box[3];
    const auto corner = mean(x0 + 0.5f, y0 + 0.5f);
    const auto side = mean(x0 + 3, (y0 + y1) / 2);
    for (int c = 0; c < 3; ++c) {
      EXPECT_GT(box[4 + c], 230) << "LibreOffice's corner at " << x0 << "," << y0;
      EXPECT_GT(corner[c], 215) << "our corner at " << x0 << "," << y0;
      EXPECT_NEAR(side[c], box[7 + c], 12) << "our side at " << x0 << "," << y0;
    }
  }

  const std::filesystem::path dir = support::work_dir("witness-group");
  const std::string pdf = (dir / "group.pdf").string();
  const support::Result r = support::call({"convert", DATA + "group_roundrect.docx", pdf});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("outline not known"), std::string::npos) << r.err;
  std::filesystem::remove_all(dir);
}

TEST(LayoutWitness, HebrewInChartsAndDiagramsReadsAsWritten) {
  // A body line, a diagram and a chart title, all "shalom olam": each is
  // drawn in a face that has its letters (no missing-glyph boxes, no
  // warning), and pdftotext reads each in logical order, as it reads
  // LibreOffice's PDF of the body line.
  const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";
  const std::filesystem::path dir = support::work_dir("witness-hebrew");
  const std::string pdf = (dir / "hebrew.pdf").string();
  const support::Result r =
      support::call({"run", "--cmd", "text.insert={\"text\":\"" + hebrew + "\"}", "--cmd", "text.newParagraph", "--cmd",
                     "insert.smartArt={\"items\":[\"" + hebrew + "\"]}", "--cmd", "caret.docEnd", "--cmd",
                     "text.newParagraph", "--cmd", "insert.chart={\"type\":\"pie\",\"title\":\"" + hebrew + "\"}",
                     "--save", pdf});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("no installed font"), std::string::npos) << r.err;
  if (const auto text = output_of("pdftotext " + pdf + " - 2>/dev/null")) {
    size_t found = 0;
    for (size_t at = text->find(hebrew); at != std::string::npos; at = text->find(hebrew, at + 1)) ++found;
    EXPECT_EQ(found, 3u) << *text;
  } else {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "pdftotext is not installed";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace brivel::cli::layout_witness_test
