// Face lookup by family and style.

#include "fonts/font_db.h"
#include "support.h"

#include <gtest/gtest.h>

namespace brivel::fonts {
namespace {

using test::FontBuilder;

std::string describe(const SharedFace& f) { return f->family + " / " + f->style; }

// find() only searches what is already loaded and gives nothing for a family it doesn't know, as
// the Calibri and empty-name rows show. A known family answers with its closest style instead, so
// Inter Bold comes back as SemiBold.
TEST(Find, CompiledInFacesByFamilyAndStyle) {
  struct Case {
    const char* family;
    const char* style;
    const char* expect;  // "family / style", or "" for nothing
  };
  const Case cases[] = {
      {"source sans 3", "bold", "Source Sans 3 / Bold"},
      {"Source Sans 3", "Semi-Bold", "Source Sans 3 / Semibold"},      // key form matches
      {"Source Sans 3", "Semibold Italic", "Source Sans 3 / Italic"},  // 1200, 1000, 1100, 200
      {"Inter", "Bold", "Inter / SemiBold"},                            // 300, 200, 100
      {"Inter", "Italic", "Inter / Regular"},
      {"Source Sans 3 Semibold", "Regular", "Source Sans 3 / Semibold"},  // by legacy family
      {"SOURCE SERIF 4", "Black Italic", "Source Serif 4 / Bold Italic"},
      {"JetBrains Mono", "Bold", "JetBrains Mono / Regular"},
      {"Source Sans 3", "Regular {wght: 650}", "Source Sans 3 / Regular"},  // no variation axes
      {"Source Sans 3", "Regular {nonsense", "Source Sans 3 / Regular"},    // ignored: no axes
      {"Calibri", "Bold", ""},
      {"", "Regular", ""},
  };
  // With no font directories the database holds just the 13 compiled-in faces, so results don't
  // depend on the machine's fonts.
  const auto db = FontDb::with_font_dirs({});
  for (const Case& c : cases) {
    const auto found = db->find(c.family, c.style);
    EXPECT_EQ(found ? describe(*found) : "", c.expect) << c.family << " | " << c.style;
  }
  EXPECT_EQ(db->loaded_faces().size(), 13u);  // nothing was added
}

TEST(Find, EqualScoresTakeTheFirstLoaded) {
  const auto db = FontDb::with_font_dirs({});
  // Load order matters here: Wide goes in first, and neither style name matches the "Regular"
  // asked for below.
  ASSERT_EQ(db->add_fonts({FontBuilder().family("Twin", "Wide").build(), FontBuilder().family("Twin", "Narrow").build()}),
            2u);
  EXPECT_EQ((*db->find("Twin", "Regular"))->style, "Wide");
  // A matching style still beats load order: Narrow was loaded second.
  EXPECT_EQ((*db->find("Twin", "Narrow"))->style, "Narrow");
}

// One font file with two axes and two named instances: Regular at wght 400, wdth 100 and Bold at
// wght 700, wdth 100. Name ids 256 and 257 tie each instance to its style name. add_fonts() counts
// it as two faces.
std::vector<uint8_t> variable_font() {
  return FontBuilder()
      .names({{1, "Var"}, {2, "Regular"}, {256, "Regular"}, {257, "Bold"}})
      .fvar({{"wght", 100, 400, 900}, {"wdth", 50, 100, 200}}, {{256, {400, 100}}, {257, {700, 100}}})
      .build();
}

TEST(Find, VariationInstancesAreMadeOnceAndKept) {
  const auto db = FontDb::with_font_dirs({});
  ASSERT_EQ(db->add_fonts({variable_font()}), 2u);
  // The leading space is deliberate: the made face keeps the request text verbatim as its style.
  const auto made = db->find("Var", " Bold {wght: 800, wdth: 90}");
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ((*made)->style, " Bold {wght: 800, wdth: 90}");
  EXPECT_EQ((*made)->weight, 800.0f);
  EXPECT_EQ((*made)->variations,
            (std::vector<Variation>{{axis_tag("wght"), 800}, {axis_tag("wdth"), 90}}));  // Bold's wght replaced
  // 13 compiled in, 2 named instances and the 1 just made.
  EXPECT_EQ(db->loaded_faces().size(), 16u);
  // The same text again: the instance made before.
  EXPECT_EQ(db->find("Var", " Bold {wght: 800, wdth: 90}")->get(), made->get());
  EXPECT_EQ(db->loaded_faces().size(), 16u);
  // The base face is shared, not copied.
  EXPECT_EQ((*made)->data.owner(), (*db->find("Var", "Bold"))->data.owner());
}

TEST(Find, MalformedVariationListsOnAVariableFont) {
  const auto db = FontDb::with_font_dirs({});
  db->add_fonts({variable_font()});
  // Each entry breaks the list differently: no colon, a three-letter tag, trailing junk, no value,
  // an unfinished exponent, hex, a dangling comma, an empty list. find() then gives nothing, and
  // face() drops to the default family rather than to Var's own Regular.
  const char* bad[] = {"Regular {wght 650}", "Regular {wgh: 650}", "Regular {wght: 6x}", "Regular {wght: }",
                       "Regular {wght: 1e}", "Regular {wght: 0x10}", "Regular {wght: 1, }", "Regular {}"};
  for (const char* style : bad) {
    EXPECT_FALSE(db->find("Var", style).has_value()) << style;
    EXPECT_EQ(describe(db->face("Var", style)), "Source Sans 3 / Regular") << style;
  }
  // Accepted spellings include infinities, NaN, a plus sign, a bare fraction, loose spaces,
  // surplus closing braces and an exponent too large for a double. Only success is checked, not
  // the resulting coordinates.
  const char* good[] = {"Regular {wght: inf}", "Regular {wght: -Infinity}", "Regular {wght: NaN}",
                        "Regular {wght:+.5e2}", "Regular { wght : 650 }}}", "Regular{wght:1e400}"};
  for (const char* style : good) EXPECT_TRUE(db->find("Var", style).has_value()) << style;
}

TEST(Find, VariationInstancesAreBounded) {
  const auto db = FontDb::with_font_dirs({});
  db->add_fonts({variable_font()});
  // Each number makes a new style text, so every pass takes up one more instance until the cap is
  // reached.
  for (size_t i = 0; i < fontdb::MAX_VARIATION_INSTANCES; ++i)
    ASSERT_EQ((*db->find("Var", "Regular {wght: " + std::to_string(200 + i) + "}"))->variations.size(), 2u);
  const size_t loaded = db->loaded_faces().size();
  // Style texts come from documents: past the cap the base face serves.
  const auto more = db->find("Var", "Regular {wght: 899}");
  ASSERT_TRUE(more.has_value());
  // The plain style name tells the base face from a made instance, which would carry the braces.
  EXPECT_EQ((*more)->style, "Regular");
  EXPECT_EQ(db->loaded_faces().size(), loaded);
}

TEST(Face, NeverFails) {
  const auto db = FontDb::with_font_dirs({});
  // An unknown family still honours the style where the default family has it; an unknown style
  // becomes Regular.
  EXPECT_EQ(describe(db->face("Nothing Like It", "Bold")), "Source Sans 3 / Bold");
  EXPECT_EQ(describe(db->face("Nothing Like It", "Whatever")), "Source Sans 3 / Regular");
  EXPECT_EQ(describe(db->face("Inter", "Medium")), "Inter / Medium");
}

TEST(Face, LocalizedNamesLeadToTheEnglishFamily) {
  test::TempDir dir;
  // The second family record is the Japanese one (Windows platform, language 0x0411).
  test::write_file(dir.path() / "meiryo.ttf",
                   FontBuilder().names({{1, "Meiryo"}, {2, "Regular"}, {1, "メイリオ", 3, 1, 0x0411}}).build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  const auto face = db->face("メイリオ", "Regular");
  EXPECT_EQ(describe(face), "Meiryo / Regular");
  EXPECT_EQ(face->names.size(), 1u);
  // Loaded now: found directly, also by the English name.
  EXPECT_EQ(db->face("Meiryo", "Bold").get(), face.get());
}

TEST(Face, LoadsFromTheCatalogOnFirstUse) {
  test::TempDir dir;
  test::write_file(dir.path() / "a.ttf", FontBuilder().family("Disk Font", "Regular").build());
  test::write_file(dir.path() / "b.ttf", FontBuilder().family("Disk Font", "Bold").build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  // This has to run before face(): find() doesn't load from the catalog, so the files on disk are
  // not seen yet.
  EXPECT_FALSE(db->find("Disk Font", "Bold").has_value());
  EXPECT_EQ(describe(db->face("disk font", "bold")), "Disk Font / Bold");
  // 13 + 2: asking for Bold loaded the Regular file of the family as well, which is why find()
  // succeeds next.
  EXPECT_EQ(db->loaded_faces().size(), 15u);
  EXPECT_TRUE(db->find("Disk Font", "Regular").has_value());
}

}  // namespace
}  // namespace brivel::fonts
