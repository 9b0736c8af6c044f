// Faults found laying out real documents, each against LibreOffice's
// reading of a small fixture (data/repro/: the fixtures, the scripts that
// made them and, in NAME.bbox, the words of LibreOffice's page 1 with their
// boxes from pdftotext -bbox, in NAME.rules its straight strokes, in
// NAME.pages its number of pages): list numbers after a nested list, a drop
// cap written as Word writes it, boxes of paragraphs with the same borders
// and the room of border spaces, text box insets and boxes that grow to fit
// their text, symbol-font characters and bullets, characters that no font
// covers, line numbers in columns, page borders measured from the text,
// drop caps taller than their paragraph, triple borders, lines taller
// than the page below a border, and pages that show all their body text
// (tall headers and footers, a continuous break into a landscape section,
// a floating box larger than the page, columns wider than the body). Fonts
// come from fonts-dejavu-core and fonts-liberation only.

#include "layout/display/draw.h"
#include "layout/display/options.h"
#include "layout/display/page_display.h"
#include "layout/page/layout_pass.h"
#include "layout/page/page_builder.h"
#include "layout/page/place.h"
#include "layout/page/placed.h"
#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/section/section_props.h"
#include "docx/docx.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::layout {
namespace {

namespace page = layout::page;
namespace ld = layout::display;

constexpr const char* DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu";
constexpr const char* LIBERATION_DIR = "/usr/share/fonts/truetype/liberation";

bool fonts_missing() {
  for (const char* dir : {DEJAVU_DIR, LIBERATION_DIR})
    if (!std::filesystem::exists(std::filesystem::path(dir))) return true;
  setenv("BRIVEL_FONT_DIRS", (std::string(DEJAVU_DIR) + ":" + LIBERATION_DIR).c_str(), 1);
  return false;
}

#define NEED_FONTS()                                                                       \
  if (fonts_missing()) GTEST_SKIP() << "install fonts-dejavu-core and fonts-liberation"; \
  static_assert(true)

// A word of LibreOffice's page 1.
struct Word {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string text;
};

// pdftotext's box of a Liberation Serif word of `size` reaches 0.9075 of
// the size above the baseline and 0.3925 below (its first line at a 72 pt
// margin has its baseline at 72 + the face's ascent, 0.891 of the size).
float baseline_of(const Word& w, float size) { return w.y1 - 0.3925f * size; }

std::vector<Word> lo_words(const std::string& name) {
  std::vector<Word> out;
  std::istringstream in(test::read_file(test::data_path("repro/" + name + ".bbox")));
  for (std::string line; std::getline(in, line);) {
    Word w;
    std::istringstream fields(line);
    fields >> w.x0 >> w.y0 >> w.x1 >> w.y1;
    std::getline(fields >> std::ws, w.text);
    out.push_back(std::move(w));
  }
  return out;
}

const Word& lo_word(const std::vector<Word>& words, const std::string& text) {
  static const Word none{};
  for (const Word& w : words)
    if (w.text == text) return w;
  ADD_FAILURE() << "LibreOffice has no word " << text;
  return none;
}

struct Laid {
  doc::Document doc;
  page::DocLayout layout;
};

Laid lay_out(const std::string& name) {
  auto doc = docx::read::read(test::read_bytes(test::data_path("repro/" + name + ".docx")));
  EXPECT_TRUE(doc) << name;
  Laid out{doc ? std::move(*doc) : doc::Document{}, {}};
  page::LayoutCache cache;
  out.layout = page::layout(out.doc, cache, {});
  return out;
}

// Our words of page 1: the text runs of its display list cut at spaces,
// each with the origin of its first glyph (x, baseline) and its size.
struct OurWord {
  float x = 0, baseline = 0, size = 0;
  std::string text;
};

void collect_words(const ld::DrawList& list, std::vector<OurWord>& out) {
  for (const ld::Draw& d : list) {
    if (const ld::DrawList* inner = d.items()) collect_words(*inner, out);
    const auto* run = d.as<ld::draw::Glyphs>();
    if (run == nullptr || run->glyphs.empty()) continue;
    const bool ranged = run->clusters.size() == run->glyphs.size();
    size_t start = 0;
    while (start < run->text.size()) {
      while (start < run->text.size() && run->text[start] == ' ') ++start;
      if (start >= run->text.size()) break;
      size_t end = run->text.find(' ', start);
      if (end == std::string::npos) end = run->text.size();
      OurWord w{run->glyphs.front().x, run->glyphs.front().y, run->size, run->text.substr(start, end - start)};
      if (ranged)
        for (size_t g = 0; g < run->glyphs.size(); ++g)
          if (run->clusters[g].first == start) {
            w.x = run->glyphs[g].x;
            break;
          }
      out.push_back(std::move(w));
      start = end;
    }
  }
}

ld::DrawList display_of(const Laid& laid) {
  if (laid.layout.pages.empty()) return {};
  return ld::page_display(laid.doc, laid.layout.pages[0], ld::DisplayOptions::pdf(false));
}

std::vector<OurWord> our_words(const Laid& laid) {
  std::vector<OurWord> out;
  collect_words(display_of(laid), out);
  return out;
}

std::optional<OurWord> our_word(const std::vector<OurWord>& words, const std::string& text) {
  for (const OurWord& w : words)
    if (w.text == text) return w;
  return std::nullopt;
}

// The labels of the list paragraphs of page 1, in order.
std::vector<std::string> labels_of(const page::Page& p) {
  std::vector<std::string> out;
  for (const page::Placed& placed : p.items) {
    const auto* lines = std::get_if<page::Lines>(&placed.item);
    if (lines == nullptr || lines->first_line != 0 || !lines->layout || !lines->layout->label) continue;
    std::string text;
    for (const auto& run : lines->layout->label->runs) text += run.text;
    out.push_back(text);
  }
  return out;
}

// An item after a nested list goes on with the outer list's numbers: the
// nested list of pandoc's output is a num of its own that overrides every
// level, and its overrides must not restart the outer list.
TEST(layout_repro, ListGoesOnAfterANestedList) {
  NEED_FONTS();
  const Laid laid = lay_out("list_continue");
  ASSERT_FALSE(laid.layout.pages.empty());
  // LibreOffice's labels: the words "N." from top to bottom.
  std::vector<Word> labels;
  for (const Word& w : lo_words("list_continue"))
    if (w.text.size() == 2 && w.text[1] == '.') labels.push_back(w);
  std::stable_sort(labels.begin(), labels.end(), [](const Word& a, const Word& b) { return a.y0 < b.y0; });
  std::vector<std::string> want;
  for (const Word& w : labels) want.push_back(w.text);
  EXPECT_EQ(want, (std::vector<std::string>{"1.", "2.", "1.", "2.", "3."}));
  EXPECT_EQ(labels_of(laid.layout.pages[0]), want);
}

// A drop cap as Word writes it (the letter at 55 pt in a frame paragraph
// of its own) is three of the paragraph's lines tall, as LibreOffice draws
// it, stands within the page and keeps the text beside it.
TEST(layout_repro, DropCapIsThreeLinesTall) {
  NEED_FONTS();
  const Laid laid = lay_out("drop_cap");
  const std::vector<Word> lo = lo_words("drop_cap");
  const std::vector<OurWord> ours = our_words(laid);
  const Word& cap = lo_word(lo, "O");
  const Word& nce = lo_word(lo, "nce");
  // pdftotext's boxes are as tall as the font's ascent and descent: the
  // cap's size in LibreOffice is its box's height over a 12 pt word's.
  const float lo_size = (cap.y1 - cap.y0) / (nce.y1 - nce.y0) * 12;
  const auto o = our_word(ours, "O");
  ASSERT_TRUE(o);
  EXPECT_NEAR(o->size, lo_size, lo_size * 0.15f) << "LibreOffice's cap is " << lo_size << " pt";
  // Its baseline is near the third line's, as in LibreOffice.
  const float lo_cap_base = baseline_of(cap, lo_size);
  const float lo_text_base = baseline_of(nce, 12);
  const auto first = our_word(ours, "nce");
  ASSERT_TRUE(first);
  EXPECT_NEAR(o->baseline - first->baseline, lo_cap_base - lo_text_base, 3.0f);
  // Its top (cap height 0.66 of the size) stays on the page and near the
  // first line's top.
  EXPECT_GT(o->baseline - 0.66f * o->size, first->baseline - 12);
  // The first line starts beside the cap where LibreOffice's does.
  EXPECT_NEAR(first->x, nce.x0, 3.0f);
}

// Paragraphs with the same borders form one box: no rule between them, and
// their lines follow at the line pitch. A box's top and bottom borders take
// their space and width as room, so the next paragraph starts below the
// border, where LibreOffice sets it.
TEST(layout_repro, BorderBoxesAndTheirRoom) {
  NEED_FONTS();
  const Laid laid = lay_out("para_borders");
  ASSERT_FALSE(laid.layout.pages.empty());
  const std::vector<Word> lo = lo_words("para_borders");
  const std::vector<OurWord> ours = our_words(laid);
  // Gaps between the first words of successive lines.
  std::vector<float> lo_tops, our_bases;
  for (const Word& w : lo)
    if (lo_tops.empty() || std::abs(w.y0 - lo_tops.back()) > 1) lo_tops.push_back(w.y0);
  for (const OurWord& w : ours)
    if (our_bases.empty() || std::abs(w.baseline - our_bases.back()) > 1) our_bases.push_back(w.baseline);
  ASSERT_EQ(lo_tops.size(), 6u);
  ASSERT_EQ(our_bases.size(), 6u);
  for (size_t i = 1; i < 6; ++i)
    EXPECT_NEAR(our_bases[i] - our_bases[i - 1], lo_tops[i] - lo_tops[i - 1], 0.6f) << "before line " << i + 1;
  // The first line stands below the top border's room too.
  EXPECT_NEAR(our_bases[0], lo_tops[0] + 0.9075f * 12, 0.6f);

  // One top and one bottom rule for the group of three, one each for the
  // paragraph alone; the side rules of the group run without a break.
  std::vector<float> across;
  float left_from = 1e9f, left_to = -1e9f;
  for (const page::Placed& p : laid.layout.pages[0].items)
    if (const auto* r = std::get_if<page::Rule>(&p.item)) {
      if (r->y0 == r->y1) across.push_back(r->y0);
      else if (r->x0 == r->x1 && r->y0 < our_bases[3] - 12) {
        left_from = std::min(left_from, std::min(r->y0, r->y1));
        left_to = std::max(left_to, std::max(r->y0, r->y1));
      }
    }
  std::sort(across.begin(), across.end());
  ASSERT_EQ(across.size(), 4u);
  EXPECT_LT(across[0], our_bases[0] - 9);
  EXPECT_GT(across[1], our_bases[2]);
  EXPECT_LT(across[1], our_bases[3] - 9);
  EXPECT_GT(across[3], our_bases[4]);
  EXPECT_LT(across[3], our_bases[5] - 9);
  EXPECT_LE(left_from, across[0] + 0.01f);
  EXPECT_GE(left_to, across[1] - 0.01f);
}

// Text boxes keep the insets their bodies set, and a box that grows to fit
// its text shows all of it.
TEST(layout_repro, TextBoxInsetsAndBoxesThatGrow) {
  NEED_FONTS();
  {
    const Laid laid = lay_out("textbox_insets_autofit");
    const std::vector<Word> lo = lo_words("textbox_insets_autofit");
    const std::vector<OurWord> ours = our_words(laid);
    for (const char* word : {"Zero", "Quarter-inch", "Auto-fit", "four.", "seven."}) {
      const auto w = our_word(ours, word);
      ASSERT_TRUE(w) << word;
      EXPECT_NEAR(w->x, lo_word(lo, word).x0, 1.0f) << word;
    }
    // The growing box's frame reaches below its last line, as
    // LibreOffice's does.
    float frame_bottom = 0;
    for (const page::Placed& p : laid.layout.pages[0].items)
      if (const auto* o = item_as<page::Object>(p); o && o->text_box && o->rect.x > 350)
        frame_bottom = o->rect.y + o->rect.h;
    const auto four = our_word(ours, "four.");
    EXPECT_GT(frame_bottom, four->baseline + 2);
  }
  {
    // LibreOffice's own box of zero insets, exactly three lines tall.
    const Laid laid = lay_out("textbox_autogrow");
    const std::vector<Word> lo = lo_words("textbox_autogrow");
    const std::vector<OurWord> ours = our_words(laid);
    std::optional<OurWord> in_box;
    for (const OurWord& w : ours)
      if (w.text == "three" && w.x > 300) in_box = w;
    ASSERT_TRUE(in_box) << "the box's third line is missing";
    const Word* lo_three = nullptr;
    for (const Word& w : lo)
      if (w.text == "three" && w.x0 > 300) lo_three = &w;
    ASSERT_NE(lo_three, nullptr);
    EXPECT_NEAR(in_box->x, lo_three->x0, 1.0f);
    const auto line = our_word(ours, "Line");
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->x, lo_word(lo, "Line").x0, 1.0f);
  }
}

// Characters of the Symbol font stored as private-use code points, by
// w:sym, typed in the font and as list bullets, draw the characters they
// stand for, and their text is those characters, as LibreOffice draws
// them (its words have room for each after the "=").
TEST(layout_repro, SymbolFontCharactersAndBullets) {
  NEED_FONTS();
  const Laid laid = lay_out("symbol_chars");
  const ld::DrawList list = display_of(laid);
  std::string text;
  uint64_t blank = 0;
  const auto walk = [&](const auto& self, const ld::DrawList& items) -> void {
    for (const ld::Draw& d : items) {
      if (const ld::DrawList* inner = d.items()) self(self, *inner);
      if (const auto* run = d.as<ld::draw::Glyphs>()) {
        text += run->text;
        for (const ld::GlyphAt& g : run->glyphs) blank += g.id == 0 ? 1 : 0;
      }
    }
  };
  walk(walk, list);
  EXPECT_EQ(blank, 0u);
  for (const char* shown : {"\xE2\x88\x92", "\xCE\xB1", "\xCE\xB2", "\xCE\xBC", "\xE2\x89\xA5", "\xE2\x89\xA4",
                            "\xC3\x97", "\xE2\x86\x92", "\xC2\xB1", "\xE2\x88\x85", "\xE2\x88\x91", "\xE2\x80\xA2",
                            "\xE2\x99\xA3", "\xE2\x8B\x85", "\xCE\xB3"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  // U+F000 to U+F0FF are EF 80 80 to EF 83 BF in UTF-8.
  for (const char* pua : {"\xEF\x80", "\xEF\x81", "\xEF\x82", "\xEF\x83"})
    EXPECT_EQ(text.find(pua), std::string::npos) << "a private-use character is left in the text";
  // LibreOffice's words "F0xx=" hold the symbol after the "=" (the text
  // alone is at most 35 points wide).
  for (const Word& w : lo_words("symbol_chars")) {
    if (w.text.size() == 5 && w.text.back() == '=') {
      EXPECT_GT(w.x1 - w.x0, 36) << w.text;
    }
  }

  // The bullets: Symbol's bullet and minus, Wingdings' square and arrow.
  std::vector<std::string> bullets = labels_of(laid.layout.pages[0]);
  EXPECT_EQ(bullets, (std::vector<std::string>{"\xE2\x80\xA2", "\xE2\x88\x92", "\xE2\x96\xAA", "\xE2\x9E\xA2"}));
}

// Characters no installed font covers are drawn as the face's missing-glyph
// box at its width and counted, as LibreOffice draws its boxes with the
// same fonts.
TEST(layout_repro, CharactersWithoutAFont) {
  NEED_FONTS();
  const Laid laid = lay_out("cjk_text");
  const std::vector<Word> lo = lo_words("cjk_text");
  const ld::DrawList list = display_of(laid);
  EXPECT_EQ(ld::missing_glyphs(list), 13u);
  const std::vector<OurWord> ours = our_words(laid);
  // The boxes take as much room as LibreOffice's: the face's missing glyph.
  const auto after = our_word(ours, "after.");
  ASSERT_TRUE(after);
  EXPECT_NEAR(after->x, lo_word(lo, "after.").x0, 1.0f);
}

// A stroke of LibreOffice's page 1: (x0, y0) to (x1, y1), top-left origin.
struct Stroke {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0, width = 0;
};

std::vector<Stroke> lo_strokes(const std::string& name) {
  std::vector<Stroke> out;
  std::istringstream in(test::read_file(test::data_path("repro/" + name + ".rules")));
  for (std::string line; std::getline(in, line);) {
    Stroke s;
    std::istringstream(line) >> s.x0 >> s.y0 >> s.x1 >> s.y1 >> s.width;
    out.push_back(s);
  }
  return out;
}

// Line numbers of a two-column section: each column's numbers stand the
// line-number distance left of that column, where LibreOffice sets them,
// and no two of them overlap.
TEST(layout_repro, LineNumbersOfEachColumn) {
  NEED_FONTS();
  const Laid laid = lay_out("linenum_columns");
  ASSERT_FALSE(laid.layout.pages.empty());
  struct Box {
    float x0, y0, x1, y1;
  };
  std::vector<Box> ours;
  for (const page::Placed& p : laid.layout.pages[0].items) {
    const auto* piece = std::get_if<page::Lines>(&p.item);
    if (piece == nullptr || piece->story != doc::StoryRef::part(page::LINE_NUMBER_STORY)) continue;
    const para::Line& line = piece->layout->lines.at(0);
    ours.push_back({piece->origin.x + line.front_x(), piece->origin.y + line.top, piece->origin.x + line.back_x(),
                    piece->origin.y + line.top + line.height});
  }
  // LibreOffice's numbers, and where its columns begin.
  std::vector<Word> lo;
  for (const Word& w : lo_words("linenum_columns"))
    if (!w.text.empty() && w.text.find_first_not_of("0123456789") == std::string::npos) lo.push_back(w);
  ASSERT_EQ(lo.size(), 18u);
  ASSERT_EQ(ours.size(), lo.size());
  const auto column_order = [](float x_a, float y_a, float x_b, float y_b) {
    return (x_a < 200) != (x_b < 200) ? x_a < 200 : y_a < y_b;
  };
  std::sort(ours.begin(), ours.end(), [&](const Box& a, const Box& b) { return column_order(a.x0, a.y0, b.x0, b.y0); });
  std::sort(lo.begin(), lo.end(), [&](const Word& a, const Word& b) { return column_order(a.x0, a.y0, b.x0, b.y0); });
  // The fixture's columns: 90 pt margins, 201.6 pt wide, 28.8 pt apart;
  // numbers 10.8 pt from the text.
  const float columns[] = {90, 90 + 201.6f + 28.8f};
  for (size_t i = 0; i < ours.size(); ++i) {
    const float column = columns[lo[i].x0 < 200 ? 0 : 1];
    EXPECT_NEAR(ours[i].x1, lo[i].x1, 1.0f) << lo[i].text;
    EXPECT_LE(ours[i].x1, column - 10.8f + 0.01f) << lo[i].text;
    EXPECT_GE(ours[i].x0, column - 28.8f - 10.8f - 20) << lo[i].text;  // inside the gap, not the page margin
    for (size_t j = 0; j < i; ++j) {
      const bool apart = ours[i].x1 <= ours[j].x0 || ours[j].x1 <= ours[i].x0 || ours[i].y1 <= ours[j].y0 ||
                         ours[j].y1 <= ours[i].y0;
      EXPECT_TRUE(apart) << lo[i].text << " overlaps " << lo[j].text;
    }
  }
}

// Page borders measured from the text stand their space outside the text
// margins (92.25 - 18 = 74.25 pt from each edge), their inner edge where
// LibreOffice's is; measured from the page edge, 24 pt in, their outer edge
// where LibreOffice's is.
TEST(layout_repro, PageBordersFromTheTextOrThePaper) {
  NEED_FONTS();
  struct Case {
    const char* name;
    float from, to;  // the task's window for the rule's distance from each edge
    bool inner;      // LibreOffice's innermost stroke's inner edge, else outermost's outer edge
  };
  const Case cases[] = {
      {"page_border_text", 74, 75, true},
      {"page_border_page", 23, 24, false},
  };
  for (const Case& c : cases) {
    const Laid laid = lay_out(c.name);
    ASSERT_FALSE(laid.layout.pages.empty()) << c.name;
    const page::Page& p = laid.layout.pages[0];
    std::vector<float> distances;  // top, bottom, left, right
    for (const page::Placed& item : p.items)
      if (const auto* r = std::get_if<page::Rule>(&item.item)) {
        if (r->y0 == r->y1) distances.push_back(r->y0 < p.h / 2 ? r->y0 : p.h - r->y0);
        else distances.push_back(r->x0 < p.w / 2 ? r->x0 : p.w - r->x0);
      }
    ASSERT_EQ(distances.size(), 4u) << c.name;
    // LibreOffice's edge, from its top strokes.
    float lo = c.inner ? 0.0f : 1e9f;
    for (const Stroke& s : lo_strokes(c.name))
      if (s.y0 == s.y1 && s.y0 < 396) lo = c.inner ? std::max(lo, s.y0 + s.width / 2) : std::min(lo, s.y0 - s.width / 2);
    for (float d : distances) {
      EXPECT_GE(d, c.from) << c.name;
      EXPECT_LE(d, c.to) << c.name;
      EXPECT_NEAR(d, lo, 0.5f) << c.name;
    }
  }
}

// A three-line drop cap on a one-line paragraph: the next paragraph starts
// below the cap's baseline, not under the letter; a margin cap stands left
// of the text, whose lines start at the column edge. LibreOffice draws
// neither cap of this file (its "Drop" is one small word), so the text's
// left edge is the only value taken from it.
TEST(layout_repro, DropCapsTallerThanTheirParagraph) {
  NEED_FONTS();
  const Laid laid = lay_out("dropcap_short");
  const std::vector<Word> lo = lo_words("dropcap_short");
  const std::vector<OurWord> ours = our_words(laid);
  const float text_left = lo_word(lo, "Next").x0;
  const auto d = our_word(ours, "D");
  const auto next = our_word(ours, "Next");
  ASSERT_TRUE(d && next);
  // The top of Next's line: its baseline less Liberation Serif's ascent.
  EXPECT_GT(next->baseline - 0.891f * 12, d->baseline);
  EXPECT_NEAR(next->x, text_left, 1.0f);

  const auto m = our_word(ours, "M");
  const auto argin = our_word(ours, "argin");
  ASSERT_TRUE(m && argin);
  EXPECT_NEAR(argin->x, text_left, 1.0f);
  // The M's advance: the glyph run's width up to the text.
  EXPECT_LT(m->x, text_left - 0.5f * m->size);
  const auto following = our_word(ours, "Following");
  ASSERT_TRUE(following);
  EXPECT_GT(following->baseline - 0.891f * 12, m->baseline);
}

// A triple border is drawn as three strokes (LibreOffice draws two, its
// double; the file asks for three), at LibreOffice's height.
TEST(layout_repro, TripleBorderHasThreeStrokes) {
  NEED_FONTS();
  const Laid laid = lay_out("border_triple");
  std::vector<const ld::draw::Line*> lines;
  const ld::DrawList list = display_of(laid);
  for (const ld::Draw& d : list)
    if (const auto* line = d.as<ld::draw::Line>()) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->style, ld::LineStyle::Triple);
  float lo_mid = 0;
  const std::vector<Stroke> strokes = lo_strokes("border_triple");
  ASSERT_FALSE(strokes.empty());
  for (const Stroke& s : strokes) lo_mid += s.y0 / static_cast<float>(strokes.size());
  EXPECT_NEAR(lines[0]->y1, lo_mid, 1.5f);
}

// A bordered paragraph holding a line taller than the page's body below
// its top border (a 648 pt shape, or one 1638 pt character) stays on page 1
// and runs past the bottom there, as LibreOffice shows it (its shape spans
// 73.5 to 721.5, its character is cut at the body's foot), the border above
// it where LibreOffice draws it.
TEST(layout_repro, LineTallerThanThePageBelowABorder) {
  NEED_FONTS();
  for (const char* name : {"tall_line_bordered", "tall_character_bordered"}) {
    const Laid laid = lay_out(name);
    const size_t lo_pages = std::stoul(test::read_file(test::data_path(std::string("repro/") + name + ".pages")));
    ASSERT_EQ(laid.layout.pages.size(), lo_pages) << name;
    const page::Lines* piece = nullptr;
    std::optional<float> border;
    for (const page::Placed& p : laid.layout.pages[0].items) {
      if (const auto* l = std::get_if<page::Lines>(&p.item); l && l->story.is_body()) piece = l;
      if (const auto* r = std::get_if<page::Rule>(&p.item); r && r->y0 == r->y1) border = r->y0;
    }
    ASSERT_TRUE(piece && border) << name;
    EXPECT_EQ(piece->first_line, 0u) << name;
    EXPECT_GT(piece->layout->lines[0].height, 648.0f - 1.5f) << name;
    const std::vector<Stroke> strokes = lo_strokes(name);
    ASSERT_FALSE(strokes.empty()) << name;
    EXPECT_NEAR(*border, strokes[0].y0, 0.5f) << name;
  }

  // Between two paragraphs it takes a page of its own, the second going on
  // to the next page: three pages, as LibreOffice makes them.
  const Laid between = lay_out("tall_line_between");
  const size_t lo_pages = std::stoul(test::read_file(test::data_path("repro/tall_line_between.pages")));
  ASSERT_EQ(between.layout.pages.size(), lo_pages);
  for (uint32_t block = 0; block < 3; ++block) {
    std::vector<size_t> on;
    for (size_t p = 0; p < between.layout.pages.size(); ++p)
      for (const page::Placed& item : between.layout.pages[p].items)
        if (const auto* l = std::get_if<page::Lines>(&item.item); l && l->story.is_body() && l->path[0] == block)
          on.push_back(p);
    EXPECT_EQ(on, std::vector<size_t>{block}) << "paragraph " << block;
  }
}

// The words of every body paragraph that no page shows within its box
// (the byte ranges of the lines placed inside the page, and the first line
// placed outside one), in text order.
std::vector<std::string> body_words_off_pages(const Laid& laid) {
  constexpr float SLACK = 0.5f;
  std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> shown;
  std::vector<std::string> off;
  for (size_t p = 0; p < laid.layout.pages.size(); ++p) {
    const page::Page& pg = laid.layout.pages[p];
    for (const page::Placed& placed : pg.items) {
      const auto* piece = std::get_if<page::Lines>(&placed.item);
      if (piece == nullptr || !piece->story.is_body() || piece->path.size() != 1 || !piece->layout) continue;
      const auto& lines = piece->layout->lines;
      if (piece->first_line >= lines.size()) continue;
      for (uint32_t i = piece->first_line; i < piece->end_line && i < lines.size(); ++i) {
        const para::Line& line = lines[i];
        const float top = piece->origin.y + line.top - lines[piece->first_line].top;
        const float left = piece->origin.x + (line.has_xs() ? line.front_x() : 0.0f);
        const float right = piece->origin.x + (line.has_xs() ? line.back_x() : 0.0f);
        if (top >= -SLACK && top + line.height <= pg.h + SLACK && left >= -SLACK && right <= pg.w + SLACK)
          shown[piece->path[0]].emplace_back(line.start, line.end);
      }
    }
  }
  for (size_t k = 0; k < laid.doc.body.size(); ++k) {
    const doc::Paragraph* para = laid.doc.body[k]->para();
    if (para == nullptr) continue;
    const std::string& text = para->text;
    for (size_t at = 0; at < text.size();) {
      if (text[at] == ' ' || static_cast<unsigned char>(text[at]) >= 0x80) {
        ++at;
        continue;
      }
      size_t end = at;
      while (end < text.size() && text[end] != ' ' && static_cast<unsigned char>(text[end]) < 0x80) ++end;
      // A word wider than a narrow column is broken over lines.
      std::vector<bool> covered(end - at, false);
      for (const auto& [from, to] : shown[static_cast<uint32_t>(k)])
        for (size_t b = std::max<size_t>(from, at); b < std::min<size_t>(to, end); ++b) covered[b - at] = true;
      if (std::find(covered.begin(), covered.end(), false) != covered.end()) off.push_back(text.substr(at, end - at));
      at = end;
    }
  }
  return off;
}

// Our words of page `p` (as `our_words` gives those of page 1).
std::vector<OurWord> our_words_on(const Laid& laid, size_t p) {
  std::vector<OurWord> out;
  if (p < laid.layout.pages.size())
    collect_words(ld::page_display(laid.doc, laid.layout.pages[p], ld::DisplayOptions::pdf(false)), out);
  return out;
}

// The top of the first line of a header or footer.
std::optional<float> first_story_line(const std::vector<page::Placed>& items) {
  for (const page::Placed& p : items)
    if (const auto* l = std::get_if<page::Lines>(&p.item)) return l->origin.y;
  return std::nullopt;
}

// Pages that show all their body text, as LibreOffice lays the files out
// (its page counts are the fixtures' NAME.pages): a header or footer taller
// than the page leaves the body a fifth of the height between the header's
// and the footer's distances from the page edges (LibreOffice's rule: the
// header takes at most four fifths of it); a continuous section break into
// a landscape section starts a new, landscape page with that section's
// header; a paragraph whose floating box is larger than the page goes on to
// the next page, the box staying where it was anchored; columns wider than
// the body are shrunk into it with the space between them.
TEST(layout_repro, PagesShowAllTheirBodyText) {
  NEED_FONTS();
  const char* names[] = {"tall_header", "tall_footer", "tall_header_footer", "continuous_landscape", "float_columns",
                         "wide_columns"};
  for (const char* name : names) {
    const Laid laid = lay_out(name);
    const size_t lo_pages = std::stoul(test::read_file(test::data_path(std::string("repro/") + name + ".pages")));
    EXPECT_EQ(laid.layout.pages.size(), lo_pages) << name;
    const std::vector<std::string> off = body_words_off_pages(laid);
    EXPECT_TRUE(off.empty()) << name << ": " << off.size() << " words on no page, the first " << off.front();
  }

  // The body's first line and the footer's top where LibreOffice has them:
  // a pdftotext box of a Liberation Serif 12 pt word starts 0.2 pt below
  // its line's top.
  struct Edge {
    const char* name;
    const char* body_word;   // LibreOffice's first body word on page 1
    const char* story_word;  // its footer's first word, or none
  };
  const Edge edges[] = {{"tall_header", "word0", nullptr},
                        {"tall_footer", "word0", "footer"},
                        {"tall_header_footer", "word0", "footer"}};
  for (const Edge& e : edges) {
    const Laid laid = lay_out(e.name);
    ASSERT_FALSE(laid.layout.pages.empty()) << e.name;
    const std::vector<Word> lo = lo_words(e.name);
    const auto first = our_word(our_words(laid), e.body_word);
    ASSERT_TRUE(first) << e.name;
    EXPECT_NEAR(first->baseline, baseline_of(lo_word(lo, e.body_word), 12), 1.0f) << e.name;
    if (e.story_word == nullptr) continue;
    const std::optional<float> footer = first_story_line(laid.layout.pages[0].footer_items);
    ASSERT_TRUE(footer) << e.name;
    EXPECT_NEAR(*footer, lo_word(lo, e.story_word).y0 - 0.2f, 1.0f) << e.name;
  }

  // The landscape section on a landscape page of its own, under its header.
  const Laid turned = lay_out("continuous_landscape");
  ASSERT_EQ(turned.layout.pages.size(), 2u);
  EXPECT_FLOAT_EQ(turned.layout.pages[1].w, 792);
  EXPECT_FLOAT_EQ(turned.layout.pages[1].h, 612);
  EXPECT_NE(turned.layout.pages[0].header, turned.layout.pages[1].header);
  EXPECT_TRUE(our_word(our_words_on(turned, 1), "LASTWORD."));

  // The box on page 1, the text anchoring it on page 2, as LibreOffice has
  // them.
  const Laid boxed = lay_out("float_columns");
  ASSERT_GE(boxed.layout.pages.size(), 2u);
  bool box_on_first = false;
  for (const page::Placed& p : boxed.layout.pages[0].items) box_on_first = box_on_first || std::holds_alternative<page::Boxed<page::Shape>>(p.item);
  EXPECT_TRUE(box_on_first);
  EXPECT_TRUE(our_word(our_words_on(boxed, 1), "anchored"));

  // The second column where the columns and the space between them, both
  // shrunk alike, put it: LibreOffice keeps each column's half of the
  // space whole and so starts it 3.3 pt further right (and leaves columns
  // as wide as their spaces no room at all).
  const Laid wide = lay_out("wide_columns");
  const auto second = our_word(our_words(wide), "col280");
  ASSERT_TRUE(second);
  EXPECT_NEAR(second->x, 72 + 468.0f / 718 * 368, 0.5f);
  EXPECT_NEAR(second->x, lo_word(lo_words("wide_columns"), "col280").x0, 4.0f);
}

// The top of the lines of `items` (a header's or footer's) nearest the
// body: the lowest bottom, or with `top`, the highest top.
std::optional<float> story_edge(const std::vector<page::Placed>& items, bool top) {
  std::optional<float> edge;
  for (const page::Placed& p : items) {
    if (!std::holds_alternative<page::Lines>(p.item)) continue;
    const auto [t, b] = page::v_span(p);
    const float at = top ? t : b;
    edge = !edge ? at : top ? std::min(*edge, at) : std::max(*edge, at);
  }
  return edge;
}

// Pages whose own header, footer and columns bound the body, as
// LibreOffice lays the files out (its page counts are the fixtures'
// NAME.pages where its fonts give ours): a taller header or footer on even
// pages than on odd ones, columns each wider or narrower than the body, a
// header of 80 lines over a footer at distance 0 on a landscape page (the
// body keeps a fifth of the height between them, three pages), and a
// paragraph with 1000 pt of space before that anchors a text box after a
// continuous break into other paper (it flows on to the new page as text
// moving on does, its space before dropped, as LibreOffice shows it at the
// top of a page). Every body word is on a page, every line within one of
// its columns and clear of its page's header and footer.
TEST(layout_repro, EveryPageBoundsItsBodyByItsOwnStoriesAndColumns) {
  NEED_FONTS();
  struct Case {
    const char* name;
    // Our page count is LibreOffice's: not where LibreOffice sets a word
    // wider than a narrow column whole, running past it, while ours is
    // broken over lines, nor where it keeps the paper of the section
    // before a continuous break.
    bool same_pages;
  };
  const Case cases[] = {{"even_footer", true},       {"even_header", true},           {"wide_first_column", true},
                        {"wide_first_columns3", false}, {"tall_header_landscape", true}, {"box_after_paper_change", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Laid laid = lay_out(c.name);
    const size_t lo_pages = std::stoul(test::read_file(test::data_path(std::string("repro/") + c.name + ".pages")));
    if (c.same_pages) {
      EXPECT_EQ(laid.layout.pages.size(), lo_pages);
    }
    const std::vector<std::string> off = body_words_off_pages(laid);
    EXPECT_TRUE(off.empty()) << off.size() << " words on no page, the first " << (off.empty() ? "" : off.front());
    for (size_t p = 0; p < laid.layout.pages.size(); ++p) {
      const page::Page& pg = laid.layout.pages[p];
      const std::optional<float> header = story_edge(pg.header_items, false);
      const std::optional<float> footer = story_edge(pg.footer_items, true);
      for (const page::Placed& placed : pg.items) {
        const auto* piece = std::get_if<page::Lines>(&placed.item);
        if (piece == nullptr || !piece->story.is_body() || !piece->layout) continue;
        const doc::SectionProps& s = laid.doc.section_at(piece->path[0]);
        std::optional<doc::ColumnBox> column;
        for (const doc::ColumnBox& box : page::page_columns(s))
          if (std::abs(piece->origin.x - (s.margin_left + s.gutter + box.x)) <= 0.5f) column = box;
        ASSERT_TRUE(column) << "page " << p + 1 << ": a piece at x " << piece->origin.x;
        const auto& lines = piece->layout->lines;
        for (uint32_t i = piece->first_line; i < piece->end_line && i < lines.size(); ++i) {
          const float top = piece->origin.y + lines[i].top - lines[piece->first_line].top;
          // Broken at the column's width (a line takes at least 12 pt).
          EXPECT_LE(lines[i].right, std::max(column->width, 12.0f) + 0.5f) << "page " << p + 1;
          if (header) {
            EXPECT_GE(top, *header - 0.5f) << "page " << p + 1;
          }
          if (footer) {
            EXPECT_LE(top + lines[i].height, *footer + 0.5f) << "page " << p + 1;
          }
        }
      }
    }
  }

  // The first line of every page of the landscape page under the tall
  // header where LibreOffice has its first.
  const Laid tall = lay_out("tall_header_landscape");
  const std::vector<Word> lo = lo_words("tall_header_landscape");
  const auto first = our_word(our_words(tall), "b00000");
  ASSERT_TRUE(first);
  EXPECT_NEAR(first->baseline, baseline_of(lo_word(lo, "b00001"), 12), 1.0f);

  // The paragraph after the break at the top of the new page.
  const Laid boxed = lay_out("box_after_paper_change");
  ASSERT_GE(boxed.layout.pages.size(), 2u);
  const auto flowed = our_word(our_words_on(boxed, 1), "b00160");
  ASSERT_TRUE(flowed);
  EXPECT_LT(flowed->baseline, 100.0f);
}

}  // namespace
}  // namespace brivel::layout
