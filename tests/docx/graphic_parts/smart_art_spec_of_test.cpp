// SmartArt data read back from a data part: only a part that our writer
// would write again gives one.

#include "docx/smart_art/smart_art.h"

#include "support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::docx {
namespace {

using doc::SmartArtColors;
using doc::SmartArtItem;
using doc::SmartArtLayout;
using doc::SmartArtSpec;
using test::parsed;
using test::replaced;

std::optional<SmartArtSpec> read_back(std::string_view text) { return smart_art::spec_of(parsed(text)); }

SmartArtSpec outline_spec() {
  SmartArtSpec spec;
  spec.layout = SmartArtLayout::Hierarchy;
  spec.colors = SmartArtColors::Colorful;
  spec.items = {{"Lead & co", 0}, {"<Design>", 1}, {"Sketches", 2}, {"Build", 1}, {"", 0}};
  return spec;
}

TEST(SmartArtSpecOf, WrittenPartsGiveTheirSpecBack) {
  std::vector<SmartArtSpec> specs;
  for (size_t l = 0; l < doc::SMART_ART_LAYOUT_IDS.size(); ++l)
    for (size_t c = 0; c < doc::SMART_ART_COLORS_IDS.size(); ++c) {
      SmartArtSpec spec = SmartArtSpec::sample(static_cast<SmartArtLayout>(l));
      spec.colors = static_cast<SmartArtColors>(c);
      specs.push_back(spec);
    }
  specs.push_back(outline_spec());
  specs.push_back(SmartArtSpec{});
  SmartArtSpec full;
  for (int k = 0; k < 100; ++k) full.items.push_back({"item " + std::to_string(k), static_cast<uint8_t>(k % 8)});
  full.sanitize();
  specs.push_back(full);
  SmartArtSpec deep;
  for (uint8_t k = 0; k < 8; ++k) deep.items.push_back({"level " + std::to_string(k), k});
  specs.push_back(deep);
  for (const SmartArtSpec& spec : specs) {
    ASSERT_EQ(SmartArtSpec::sanitized(spec), spec);
    const auto back = read_back(smart_art::data_xml(spec, "rId3"));
    ASSERT_TRUE(back) << smart_art::layout_id(spec.layout) << " " << spec.items.size();
    EXPECT_EQ(*back, spec);
  }
}

TEST(SmartArtSpecOf, IdentifiersMustBeOurs) {
  const std::string base = smart_art::data_xml(outline_spec(), "rId3");
  struct Case {
    std::string_view from, to;
    bool reads;
    std::string_view why;
  };
  const Case cases[] = {
      {GP_URN "colors/colorful1", GP_URN "colors/colorful2", false, "another colourful scheme"},
      {GP_URN "layout/hierarchy1", GP_URN "layout/hierarchy2", false, "a layout not in the table"},
      {GP_URN "layout/hierarchy1\"", GP_URN "layout/hierarchy1 \"", false, "a trailing blank"},
      {GP_URN "layout/hierarchy1\"", GP_URN "LAYOUT/hierarchy1\"", false, "case counts"},
      {"qsCatId=\"simple\"", "qsCatId=\"3d\"", false, "another quick-style category"},
      {" relId=\"rId3\"", "", false, "no relationship id of the drawing"},
      {"dsp:dataModelExt", "dsp:dataModelExtra", false, "no drawing extension"},
      {"loCatId=\"hierarchy\" qsTypeId", "qsTypeId", false, "an attribute left out"},
      {"<a:rPr lang=\"en-US\"/>", "<a:rPr lang=\"en-US\" b=\"1\"/>", false, "an inserted attribute"},
      {"<dgm:bg/>", "<dgm:bg/><dgm:bg/>", false, "an inserted element"},
      {"<dgm:whole/>", "<dgm:whole>x</dgm:whole>", false, "an inserted text"},
      {"<dgm:whole/>", "<dgm:whole> </dgm:whole>", false, "white space is text to compare"},
      {"srcOrd=\"0\" destOrd=\"0\"", "destOrd=\"0\" srcOrd=\"0\"", true, "attribute order does not matter"},
      {"<dgm:pt modelId=\"{5743A57A-0000-4000-8000-000000000000}\" type=\"doc\">",
       "<dgm:pt type=\"doc\" modelId=\"{5743A57A-0000-4000-8000-000000000000}\">", true, "nor on the document point"},
  };
  ASSERT_TRUE(read_back(base));
  for (const Case& c : cases) EXPECT_EQ(read_back(replaced(base, c.from, c.to)).has_value(), c.reads) << c.why;

  // The first scheme whose identifier matches is taken.
  SmartArtSpec accent;
  accent.colors = SmartArtColors::Accent3;
  accent.items = {{"a", 0}};
  const auto back = read_back(smart_art::data_xml(accent, "rId1"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->colors, SmartArtColors::Accent3);
}

TEST(SmartArtSpecOf, PointsAndConnections) {
  // Only the document point, no connections: data without items.
  const auto empty = read_back(smart_art::data_xml(SmartArtSpec{}, "rId1"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->items.empty());

  // 100 node points are read; 101 are not.
  SmartArtSpec hundred;
  for (int k = 0; k < 100; ++k) hundred.items.push_back({"n" + std::to_string(k), 0});
  EXPECT_TRUE(read_back(smart_art::data_xml(hundred, "rId1")));
  SmartArtSpec more = hundred;
  more.items.push_back({"n100", 0});
  EXPECT_FALSE(read_back(smart_art::data_xml(more, "rId1")));

  // A child's connection before its parent's: no level to build on.
  SmartArtSpec pair;
  pair.items = {{"a", 0}, {"b", 1}};
  const std::string two = smart_art::data_xml(pair, "rId1");
  const size_t first = two.find("<dgm:cxn "), second = two.find("<dgm:cxn ", first + 1);
  const size_t end = two.find("</dgm:cxnLst>");
  std::string swapped = two;
  swapped.replace(first, end - first, two.substr(second, end - second) + two.substr(first, second - first));
  EXPECT_FALSE(read_back(swapped));

  // A connection to a transition point.
  EXPECT_FALSE(read_back(replaced(two, "destId=\"{5743A57A-0000-4000-8000-000000000001}\"",
                                  "destId=\"{5743A57A-0000-4000-8000-000000000003}\"")));
  // Texts that cleaning would change give none: blanks at either end.
  for (const std::string_view text : {" a", "a ", "a\tb"}) {
    SmartArtSpec raw;
    raw.items = {{std::string(text), 0}};
    EXPECT_FALSE(read_back(smart_art::data_xml(raw, "rId1"))) << text;
  }
  // Levels come from the connections: a part written from levels that do
  // not follow one another reads with the levels its connections give; a
  // chain of nine levels gives none, since cleaning lowers the deepest to
  // 7 and hangs it on another parent.
  struct LevelCase {
    std::vector<SmartArtItem> written;
    std::optional<std::vector<SmartArtItem>> read;
  };
  const LevelCase level_cases[] = {
      {{{"a", 1}, {"b", 0}}, std::vector<SmartArtItem>{{"a", 0}, {"b", 0}}},
      {{{"a", 0}, {"b", 2}}, std::vector<SmartArtItem>{{"a", 0}, {"b", 1}}},
      {{{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}}, std::nullopt},
  };
  for (const LevelCase& c : level_cases) {
    SmartArtSpec raw;
    raw.items = c.written;
    const auto back = read_back(smart_art::data_xml(raw, "rId1"));
    ASSERT_EQ(back.has_value(), c.read.has_value()) << c.written.size();
    if (back) {
      EXPECT_EQ(back->items, *c.read);
    }
  }
  // A node point whose first child is the parent of an earlier one: the
  // first node's connection comes from a later node.
  EXPECT_FALSE(read_back(replaced(two, "srcId=\"{5743A57A-0000-4000-8000-000000000000}\" destId=\"{5743A57A-0000-4000-8000-000000000001}\"",
                                  "srcId=\"{5743A57A-0000-4000-8000-000000000005}\" destId=\"{5743A57A-0000-4000-8000-000000000001}\"")));
  // A point without its text body.
  EXPECT_FALSE(read_back(replaced(two, "<dgm:t><a:bodyPr/><a:lstStyle/><a:p><a:r>", "<dgm:x><a:bodyPr/><a:lstStyle/><a:p><a:r>")));
  // Not a data part at all.
  EXPECT_FALSE(read_back("<dgm:dataModel xmlns:dgm=\"" GP_DGM "\"/>"));
}

}  // namespace
}  // namespace brivel::docx
