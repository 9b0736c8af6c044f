// Documents of random styles (built-in headings, title, subtitle,
// quotations and a user's styles, based on one another, with every property
// the ODT and RTF writers carry) and random numbering. LibreOffice's
// readings of their Word files and of our ODT and RTF of them are recorded
// in data/looks/readings.tsv by remake_look_readings.py; our own readers
// must give back what our writers wrote.
#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "docx/docx.h"
#include "docx/flavor.h"
#include "docx/write/write.h"
#include "formats/model/from_doc.h"
#include "formats/model/to_doc.h"
#include "formats/odt/odt.h"
#include "formats/rtf/rtf_reader.h"
#include "formats/rtf/rtf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace look_readings_test {

namespace doc = brivel::doc;
namespace model = brivel::formats::model;

// The seeds of the recorded Word files (remade by remake_look_readings.py
// through BRIVEL_LOOK_DUMP).
constexpr uint32_t PEER_SEED = 4100;
constexpr uint32_t PEER_DOCS = 8;

struct Random {
  std::mt19937 rng;
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
  template <typename T, size_t N>
  const T& one(const std::array<T, N>& values) {
    return values[pick(N)];
  }
};

constexpr std::array<std::string_view, 5> FONTS = {"Liberation Serif", "Liberation Sans", "DejaVu Sans",
                                                   "Liberation Mono", "DejaVu Serif"};
constexpr std::array<doc::Rgb, 5> COLOURS = {{{0xC0, 0, 0}, {0x1F, 0x4E, 0x79}, {0, 0x80, 0}, {0x70, 0x30, 0xA0},
                                              {0, 0, 0}}};

void random_chr(Random& r, doc::CharProps& chr) {
  if (r.pick(3) == 0) chr.font = std::string(r.one(FONTS));
  if (r.pick(2) == 0) chr.size = static_cast<float>(r.one(std::array<int, 7>{9, 10, 11, 12, 14, 16, 20}));
  if (r.pick(3) == 0) chr.bold = r.pick(2) == 0;
  if (r.pick(3) == 0) chr.italic = r.pick(2) == 0;
  if (r.pick(3) == 0) chr.color = doc::TextColor::of(r.one(COLOURS));
}

void random_para(Random& r, doc::ParaProps& para) {
  if (r.pick(3) == 0) {
    para.align = r.one(std::array<doc::Align, 4>{doc::Align::Left, doc::Align::Center, doc::Align::Right,
                                                 doc::Align::Justify});
  }
  if (r.pick(3) == 0) para.indent_left = static_cast<float>(r.one(std::array<int, 4>{0, 18, 36, 72}));
  if (r.pick(4) == 0) para.indent_right = static_cast<float>(r.one(std::array<int, 2>{0, 18}));
  if (r.pick(4) == 0) para.indent_first = static_cast<float>(r.one(std::array<int, 3>{-18, 0, 18}));
  if (r.pick(3) == 0) para.space_before = static_cast<float>(r.one(std::array<int, 3>{0, 6, 12}));
  if (r.pick(3) == 0) para.space_after = static_cast<float>(r.one(std::array<int, 4>{0, 3, 6, 10}));
  if (r.pick(4) == 0) para.keep_next = true;
}

doc::Style style(std::string id, std::string name, std::optional<std::string> based_on) {
  doc::Style s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  return s;
}

// A document of random styles and lists: the built-in headings 1 to 9,
// Title, Subtitle (based on Title), Quote and Intense Quote (with borders),
// four user styles each based on Normal or on an earlier one, and a
// character style; paragraphs in them, some list items.
doc::Document random_doc(uint32_t seed) {
  Random r{std::mt19937(seed)};
  doc::Document d;
  doc::StyleSheet& sheet = d.styles.make_mut();
  sheet = doc::StyleSheet::empty();
  sheet.default_chr.font = std::string(r.one(std::array<std::string_view, 3>{"Liberation Serif", "Liberation Sans",
                                                                            "DejaVu Serif"}));
  sheet.default_chr.size = static_cast<float>(r.one(std::array<int, 3>{10, 11, 12}));
  sheet.default_para.space_after = static_cast<float>(r.one(std::array<int, 3>{0, 6, 8}));
  std::vector<std::string> ids;
  sheet.upsert(style("Normal", "Normal", std::nullopt));
  for (int n = 1; n <= 9; ++n) {
    doc::Style h = style("Heading" + std::to_string(n), "heading " + std::to_string(n), "Normal");
    h.para.outline_level = static_cast<uint8_t>(n - 1);
    h.para.keep_next = true;
    h.chr.bold = true;
    random_chr(r, h.chr);
    random_para(r, h.para);
    ids.push_back(h.id);
    sheet.upsert(std::move(h));
  }
  doc::Style title = style("Title", "Title", "Normal");
  title.chr.size = 28;
  random_chr(r, title.chr);
  ids.push_back(title.id);
  sheet.upsert(title);
  doc::Style subtitle = style("Subtitle", "Subtitle", "Title");
  subtitle.chr.size = 16;
  subtitle.chr.italic = true;
  ids.push_back(subtitle.id);
  sheet.upsert(subtitle);
  doc::Style quote = style("Quote", "Quote", "Normal");
  quote.chr.italic = true;
  random_para(r, quote.para);
  ids.push_back(quote.id);
  sheet.upsert(quote);
  doc::Style intense = style("IntenseQuote", "Intense Quote", "Normal");
  intense.para.indent_left = 43;
  intense.para.indent_right = 43;
  doc::Borders borders;
  borders.top = doc::Border{doc::BorderStyle::Single, 0.5f, doc::Rgb{0x44, 0x72, 0xC4}, 10};
  borders.bottom = borders.top;
  intense.para.borders = borders;
  intense.chr.color = doc::TextColor::of(doc::Rgb{0x44, 0x72, 0xC4});
  ids.push_back(intense.id);
  sheet.upsert(intense);
  for (int n = 0; n < 4; ++n) {
    const std::string parent = n == 0 || r.pick(2) == 0 ? "Normal" : "UserPara" + std::to_string(r.pick(n));
    doc::Style user = style("UserPara" + std::to_string(n), "User Para " + std::to_string(n), parent);
    random_chr(r, user.chr);
    random_para(r, user.para);
    ids.push_back(user.id);
    sheet.upsert(std::move(user));
  }
  doc::Style chars = style("UserChar", "User Char", std::nullopt);
  chars.kind = doc::StyleKind::Character;
  chars.chr.bold = true;
  chars.chr.color = doc::TextColor::of(doc::Rgb{0, 0xB0, 0x50});
  sheet.upsert(chars);

  std::vector<uint32_t> nums;
  for (int l = 0; l < 2; ++l) {
    nums.push_back(d.numbering.add_list(l == 0 ? doc::ListKind::Number : doc::ListKind::Bullet));
  }
  if (const auto restarted = d.numbering.restart(nums[0])) nums.push_back(*restarted);
  // Levels with indents of their own, some hanging, some not.
  for (doc::AbstractNum& abstract : d.numbering.abstracts) {
    for (size_t l = 0; l < 3 && l < abstract.levels.size(); ++l) {
      if (r.pick(2) == 0) continue;
      abstract.levels[l].indent = static_cast<float>(r.one(std::array<int, 3>{27, 45, 63}) + 36 * static_cast<int>(l));
      abstract.levels[l].hanging = static_cast<float>(r.one(std::array<int, 3>{0, 14, 27}));
    }
  }

  const size_t paragraphs = 12 + r.pick(16);
  for (size_t k = 0; k < paragraphs; ++k) {
    doc::Paragraph p = doc::Paragraph::with_text("p" + std::to_string(k) + " text of the paragraph", {});
    auto& props = p.props.make_mut();
    if (r.pick(4) != 0) props.style = ids[r.pick(ids.size())];
    if (r.pick(5) == 0) props.numbering = doc::NumRef{nums[r.pick(nums.size())], static_cast<uint8_t>(r.pick(3))};
    if (r.pick(6) == 0) props.align = doc::Align::Center;
    if (r.pick(6) == 0) props.indent_left = 24;
    if (r.pick(5) == 0 && !p.runs.empty()) {
      doc::CharProps own = *p.runs.front().props;
      if (r.pick(2) == 0) own.style = "UserChar";
      else own.bold = true;
      p.runs.front().props = doc::CharPropsRef(std::move(own));
    }
    d.body.push_back(doc::make_block(std::move(p)));
  }
  d.body.erase(d.body.begin());
  return d;
}

// With BRIVEL_LOOK_DUMP set to a directory, the peer documents are written
// there as Word files, for the script that asks LibreOffice.
TEST(LookReadings, PeerDocumentsCanBeWritten) {
  const char* dir = std::getenv("BRIVEL_LOOK_DUMP");
  if (!dir) GTEST_SKIP() << "BRIVEL_LOOK_DUMP names no directory";
  for (uint32_t k = 0; k < PEER_DOCS; ++k) {
    const doc::Document d = random_doc(PEER_SEED + k);
    auto bytes = brivel::docx::write::write_as(d, *brivel::docx::Flavor::from_ext("docx"));
    ASSERT_TRUE(bytes);
    std::ofstream out(std::filesystem::path(dir) / ("seed" + std::to_string(PEER_SEED + k) + ".docx"),
                      std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  }
}

// What the comparison leaves out, by position in a row (the text first):
// the left and first-line indents, which LibreOffice reads in a Word file
// with the numbering's and the paragraph's own indents merged in ways our
// files do not state yet, and the list labels of these random lists, whose
// restarts the level-text readings check.
constexpr std::array<size_t, 3> LEFT_OUT = {8, 10, 13};

// LibreOffice's recorded readings: per file, per reading, its rows.
using Rows = std::vector<std::vector<std::string>>;
std::map<std::string, std::map<std::string, Rows>> recorded() {
  std::ifstream in(std::filesystem::path(BRIVEL_TEST_DATA) / "looks" / "readings.tsv");
  EXPECT_TRUE(in) << "no looks/readings.tsv";
  std::map<std::string, std::map<std::string, Rows>> out;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) fields.push_back(cell);
    if (fields.size() < 4) continue;
    out[fields[0]][fields[1]].emplace_back(fields.begin() + 3, fields.end());
  }
  return out;
}

// Wherever LibreOffice reads its own ODT and RTF of a Word file as the
// Word file, it reads ours so too, paragraph by paragraph: style, font,
// size, weight, posture, colour, alignment, right indent, spacing (the
// fields LEFT_OUT names aside).
TEST(LookReadings, LibreOfficeReadsOurOdtAndRtfAsTheWordFile) {
  const auto files = recorded();
  ASSERT_EQ(files.size(), PEER_DOCS);
  for (const auto& [file, readings] : files) {
    ASSERT_TRUE(readings.contains("docx")) << file;
    const Rows& word = readings.at("docx");
    ASSERT_GE(word.size(), 12u) << file;
    for (const auto& [ours, own] : {std::pair{"odt", "lo_odt"}, std::pair{"rtf", "lo_rtf"}}) {
      ASSERT_TRUE(readings.contains(ours) && readings.contains(own)) << file;
      const Rows& got = readings.at(ours);
      const Rows& theirs = readings.at(own);
      ASSERT_EQ(got.size(), word.size()) << file << " as " << ours;
      for (size_t n = 0; n < word.size() && n < theirs.size(); ++n) {
        if (theirs[n] != word[n]) continue;
        for (size_t k = 0; k < word[n].size() && k < got[n].size(); ++k) {
          if (std::ranges::find(LEFT_OUT, k) != LEFT_OUT.end()) continue;
          EXPECT_EQ(got[n][k], word[n][k]) << file << " as " << ours << ", paragraph " << n << ", field " << k;
        }
      }
    }
  }
}

// What a reader gives of a paragraph: its text, heading level (0 for
// other paragraphs, at most 6) and list membership.
struct Shown {
  std::string text;
  uint8_t heading;
  std::optional<bool> ordered;
  friend bool operator==(const Shown&, const Shown&) = default;
};

std::vector<Shown> shown(const model::Flow& flow) {
  std::vector<Shown> out;
  for (const model::FBlock& block : flow.blocks) {
    const model::Para* p = block.para();
    if (!p || p->text().empty()) continue;
    const uint8_t heading = p->kind == model::ParaKind::Heading ? std::clamp<uint8_t>(p->level, 1, 6) : 0;
    out.push_back({p->text(), heading, p->list ? std::optional<bool>(p->list->ordered) : std::nullopt});
  }
  return out;
}

std::string describe(const std::vector<Shown>& rows) {
  std::string out;
  for (const Shown& s : rows) {
    out += s.text + " heading " + std::to_string(s.heading) +
           (s.ordered ? (*s.ordered ? " numbered" : " bulleted") : "") + "\n";
  }
  return out;
}

// Our ODT and RTF readers give back the paragraphs our writers wrote of
// each random document: text, heading level and list membership.
TEST(LookReadings, OurReadersGiveBackWhatOurWritersWrote) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const doc::Document d = random_doc(seed);
    const std::vector<Shown> want = shown(model::from_doc(d));
    const auto odt = brivel::formats::odt::export_doc(d);
    ASSERT_TRUE(odt) << odt.error();
    const auto from_odt = brivel::formats::odt::parse(*odt);
    ASSERT_TRUE(from_odt) << from_odt.error();
    EXPECT_EQ(shown(*from_odt), want) << "seed " << seed << " ODT\n" << describe(shown(*from_odt)) << "want\n"
                                      << describe(want);
    const auto from_rtf = brivel::formats::rtf::parse(brivel::formats::rtf::export_doc(d));
    ASSERT_TRUE(from_rtf) << from_rtf.error();
    EXPECT_EQ(shown(*from_rtf), want) << "seed " << seed << " RTF\n" << describe(shown(*from_rtf)) << "want\n"
                                      << describe(want);
    if (::testing::Test::HasFailure()) return;
  }
}

// A list level's own indents go into ODT and RTF, in the list's
// definition and in its items, where an item's own indent wins over the
// level's; our readers give them back to the document's numbering.
TEST(LookReadings, ListLevelIndentsGoThroughOdtAndRtf) {
  doc::Document d;
  const uint32_t num = d.numbering.add_list(doc::ListKind::Number);
  doc::AbstractNum& abstract = d.numbering.abstracts.back();
  abstract.levels[0].indent = 54;
  abstract.levels[0].hanging = 27;
  abstract.levels[1].indent = 90;
  abstract.levels[1].hanging = -9;
  const auto add = [&](std::string text, uint8_t level, std::optional<float> own_left) {
    doc::Paragraph p = doc::Paragraph::with_text(std::move(text), {});
    auto& props = p.props.make_mut();
    props.numbering = doc::NumRef{num, level};
    props.indent_left = own_left;
    d.body.push_back(doc::make_block(std::move(p)));
  };
  add("one", 0, std::nullopt);
  add("deeper", 1, std::nullopt);
  add("own", 0, 24.0f);
  d.body.erase(d.body.begin());

  const auto odt = brivel::formats::odt::export_doc(d);
  ASSERT_TRUE(odt) << odt.error();
  const auto from_odt = brivel::formats::odt::parse(*odt);
  ASSERT_TRUE(from_odt) << from_odt.error();
  const std::string rtf = brivel::formats::rtf::export_doc(d);
  EXPECT_NE(rtf.find("\\fi-540\\li1080\\lin1080}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\fi180\\li1800\\lin1800}"), std::string::npos) << rtf;
  // The item that sets its own left indent keeps the level's first line.
  EXPECT_NE(rtf.find("\\fi-540\\li1080\\lin1080\\li480\\ls1\\ilvl0"), std::string::npos) << rtf;
  const auto from_rtf = brivel::formats::rtf::parse(rtf);
  ASSERT_TRUE(from_rtf) << from_rtf.error();
  for (const auto& [name, flow] : {std::pair{"ODT", &*from_odt}, std::pair{"RTF", &*from_rtf}}) {
    ASSERT_EQ(flow->blocks.size(), 3u) << name;
    const model::Para* first = flow->blocks[0].para();
    ASSERT_TRUE(first && first->list) << name;
    const model::ListLevelDef* level0 = flow->level_of(*first->list);
    ASSERT_TRUE(level0) << name;
    EXPECT_EQ(level0->indent, 54.0f) << name;
    EXPECT_EQ(level0->hanging, 27.0f) << name;
    const model::Para* second = flow->blocks[1].para();
    ASSERT_TRUE(second && second->list) << name;
    const model::ListLevelDef* level1 = flow->level_of(*second->list);
    ASSERT_TRUE(level1) << name;
    EXPECT_EQ(level1->indent, 90.0f) << name;
    EXPECT_EQ(level1->hanging, -9.0f) << name;
    const doc::Document back = model::to_doc(*flow);
    ASSERT_FALSE(back.body.empty()) << name;
    const doc::Paragraph* p = back.body[0]->para();
    ASSERT_TRUE(p && p->props->numbering) << name;
    const doc::Level* made = back.numbering.level(p->props->numbering->num, 0);
    ASSERT_TRUE(made) << name;
    EXPECT_EQ(made->indent, 54.0f) << name;
    EXPECT_EQ(made->hanging, 27.0f) << name;
  }
}

}  // namespace look_readings_test
