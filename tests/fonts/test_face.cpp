// Font faces and face names.

#include "fonts/face.h"
#include "fonts/font_db.h"
#include "support.h"

#include <gtest/gtest.h>

namespace brivel::fonts {
namespace {

using test::FontBuilder;
using test::NameRec;

// These tests build small fonts in memory and check how names, style words and tables become font
// faces. Bytes go through found_of, which opens them and lists the faces one font offers. A chosen
// record then goes through face_of, which makes the usable face from the same bytes. The two steps
// must be given the same bytes, because the record's index and variations mean something only for
// the font they were read from. Later tests call make_face directly, or read the compiled-in faces
// from a FontDb without folders.
std::vector<Found> found_of(const std::vector<uint8_t>& bytes, uint32_t index = 0) {
  const auto font = sfnt::Font::open(bytes, index);
  // A font that does not open gives the same empty list as one that offers no face, so an empty
  // result alone does not tell the two apart.
  if (!font) return {};
  return font_faces(*font, index);
}

// Passes on the record's index, names and variations, but not its east_asian flag or localized
// names. What the face says about East Asian support is therefore worked out apart from the
// record. The result is null when make_face refuses the bytes.
std::shared_ptr<FontFace> face_of(const std::vector<uint8_t>& bytes, const Found& f) {
  return make_face(FontData::shared(bytes), f.index, f.family, f.style, f.legacy_family, f.variations);
}

TEST(FaceNames, TypographicAndLegacyNames) {
  struct Case {
    std::vector<NameRec> names;
    std::string family, style, legacy;
  };
  // Name IDs 1 and 2 are the legacy family and style, 16 and 17 the typographic ones, which win
  // when present. In the third case only 1 and 2 exist: the style stays "Condensed Bold", while
  // the legacy family takes up "Condensed" and leaves out "Bold".
  const Case cases[] = {
      {{{1, "Foo Light"}, {2, "Italic"}, {16, "Foo"}, {17, "Light Italic"}}, "Foo", "Light Italic", "Foo Light"},
      {{{1, "Foo"}, {2, "Bold Italic"}}, "Foo", "Bold Italic", "Foo"},
      {{{1, "Foo"}, {2, "Condensed Bold"}}, "Foo", "Condensed Bold", "Foo Condensed"},
      // No style name at all: Regular.
      {{{1, "Foo"}}, "Foo", "Regular", "Foo"},
  };
  for (const Case& c : cases) {
    const auto found = found_of(FontBuilder().names(c.names).build());
    ASSERT_EQ(found.size(), 1u) << c.family;
    EXPECT_EQ(found[0].family, c.family);
    EXPECT_EQ(found[0].style, c.style);
    EXPECT_EQ(found[0].legacy_family, c.legacy) << c.style;
    EXPECT_TRUE(found[0].variations.empty());
  }
}

TEST(FaceNames, WeightComesFromTheFontWithoutVariations) {
  test::Os2 os2;
  os2.weight = 300;
  os2.selection = 0x01;  // italic
  const auto bytes =
      FontBuilder().names({{1, "Foo Light"}, {2, "Italic"}, {16, "Foo"}, {17, "Light Italic"}}).os2(os2).build();
  const auto found = found_of(bytes);
  const auto face = face_of(bytes, found.at(0));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->weight, 300.0f);
  EXPECT_TRUE(face->italic);
  EXPECT_EQ(face->legacy_family, "Foo Light");
  // Either family name matches, without regard to case: "foo light" is the legacy one and "FOO"
  // the typographic one. Family and style joined together are not a family name, so the last check
  // fails.
  EXPECT_TRUE(face->named("foo light"));
  EXPECT_TRUE(face->named("FOO"));
  EXPECT_FALSE(face->named("Foo Light Italic"));
}

TEST(FaceNames, NoFamilyNameGivesNoRecords) {
  EXPECT_TRUE(found_of(FontBuilder().names({{2, "Bold"}}).build()).empty());
  // An empty family string counts as no family name, and a style name alone cannot make a record.
  EXPECT_TRUE(found_of(FontBuilder().names({{1, ""}, {2, "Bold"}}).build()).empty());
}

// The numbers after a name are its platform, encoding and language: 3, 1, 0x0411 is a Windows
// Unicode record in Japanese. A record without them is taken as English here.
TEST(FaceNames, EnglishRecordElseTheFirst) {
  // Only a Japanese family name: it is the name.
  auto found = found_of(FontBuilder().names({{1, "ゴシック", 3, 1, 0x0411}, {2, "Regular"}}).build());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].family, "ゴシック");
  // Japanese first, English later: English wins; the Japanese one is a local name.
  found = found_of(FontBuilder().names({{1, "ゴシック", 3, 1, 0x0411}, {1, "Gothic"}, {2, "Regular"}}).build());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].family, "Gothic");
  ASSERT_EQ(found[0].names.size(), 1u);
  // A local name holds its language tag, the name in that language and the English family it
  // stands for.
  EXPECT_EQ(found[0].names[0], (LocalName{"ja-jp", "ゴシック", "Gothic"}));
  // A Mac Roman English record is read too.
  found = found_of(FontBuilder().names({{1, "Mac Name", 1, 0, 0}}).build());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].family, "Mac Name");
}

TEST(FaceNames, LocalizedNames) {
  // The cut comes before the trim: the first 128 characters are two spaces and 126 x's, so 126
  // remain. Trimming first would leave 128.
  const std::string long_name = "  " + std::string(200, 'x');
  const auto found = found_of(FontBuilder()
                                  .names({{1, "Foo"},
                                          {2, "Regular"},
                                          {1, "FOO", 3, 1, 0x0407},        // equal but for case: dropped
                                          {1, "Fú", 3, 1, 0x0804},         // kept
                                          {1, "Fú", 3, 1, 0x0804},         // repeat: dropped
                                          {1, long_name, 3, 1, 0x0419},    // first 128 characters, trimmed
                                          {1, "Unknown", 3, 1, 0x7777},    // language not known: dropped
                                          {1, "Also English", 3, 1, 0x0809}})  // English: dropped
                                  .build());
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(found[0].names.size(), 2u);
  EXPECT_EQ(found[0].names[0], (LocalName{"zh-cn", "Fú", "Foo"}));
  EXPECT_EQ(found[0].names[1].language, "ru-ru");
  EXPECT_EQ(found[0].names[1].name, std::string(126, 'x'));  // 128 characters, two of them spaces
  EXPECT_EQ(found[0].names[1].english, "Foo");
}

TEST(FaceNames, LocalizedNamesStopAt64) {
  std::vector<NameRec> names{{1, "Foo"}, {2, "Regular"}};
  // The names all differ, so none is dropped as a repeat and only the limit can bring 70 down to
  // 64. They share one language, which shows that a language may have more than one local name.
  for (int i = 0; i < 70; ++i) names.push_back({1, "Name " + std::to_string(i), 3, 1, 0x0407});
  const auto found = found_of(FontBuilder().names(names).build());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].names.size(), 64u);
}

// Instances point to their style names by name ID, so each ID used in instances needs a record in
// extra_names. The tests number these from 256, above the IDs with a fixed meaning.
FontBuilder variable_font(std::vector<test::Axis> axes, std::vector<test::Instance> instances,
                          std::vector<NameRec> extra_names) {
  std::vector<NameRec> names{{1, "Var"}, {2, "Regular"}};
  names.insert(names.end(), extra_names.begin(), extra_names.end());
  return std::move(FontBuilder().names(names).fvar(std::move(axes), std::move(instances)));
}

TEST(FaceNames, VariableFontNamedInstances) {
  const auto bytes = variable_font({{"wght", 100, 400, 900}},
                                   {{256, {400}}, {257, {700}}, {258, {700}}},
                                   {{256, "Regular"}, {257, "Bold"}, {258, "bold"}})
                         .build();
  const auto found = found_of(bytes);
  // Three instances give two records: "bold" equals "Bold" but for case, and the first spelling is
  // kept.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].style, "Regular");
  EXPECT_EQ(found[1].style, "Bold");
  EXPECT_EQ(found[1].variations, (std::vector<Variation>{{axis_tag("wght"), 700}}));
  EXPECT_EQ(found[1].legacy_family, "Var");
  const auto regular = face_of(bytes, found[0]);
  const auto bold = face_of(bytes, found[1]);
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(bold, nullptr);
  // Both faces come from the same bytes, so an id belongs to a face and not to a font file.
  EXPECT_NE(regular->id, bold->id);
  EXPECT_EQ(bold->weight, 700.0f);
  EXPECT_EQ(regular->weight, 400.0f);
  ASSERT_EQ(bold->location.size(), 1u);
  // 0.6 × 16384 is 9830.4, which is stored as 9830.
  EXPECT_EQ(bold->location[0], 9830);  // (700 − 400) / (900 − 400) = 0.6, as 2.14 fixed point
  EXPECT_TRUE(bold->shaper_instance.has_value());
}

TEST(FaceNames, InstanceWithoutWeightAxisTakesWeightAndSlantFromStyleWords) {
  const auto bytes = variable_font({{"wdth", 50, 100, 200}}, {{256, {75}}}, {{256, "ExtraLight Italic"}}).build();
  const auto found = found_of(bytes);
  ASSERT_EQ(found.size(), 1u);
  const auto face = face_of(bytes, found[0]);
  ASSERT_NE(face, nullptr);
  // With no wght setting to read, the words of "ExtraLight Italic" decide: 200 and italic. The
  // legacy family keeps "ExtraLight" and drops "Italic".
  EXPECT_EQ(face->weight, 200.0f);
  EXPECT_TRUE(face->italic);
  EXPECT_EQ(face->legacy_family, "Var ExtraLight");
}

TEST(FaceNames, SlantSettings) {
  struct Case {
    std::string tag;
    float value;
    bool italic;
  };
  const Case cases[] = {{"ital", 1, true}, {"ital", 0.4f, false}, {"slnt", -12, true}, {"slnt", 0.05f, false}};
  for (const Case& c : cases) {
    // Every instance is named "Italic", yet two cases expect an upright face: a setting on a slant
    // axis outweighs the style word. The axis range of -20 to 20 holds all the values used, so
    // none lies outside its axis.
    const auto bytes = variable_font({{c.tag, -20, 0, 20}}, {{256, {c.value}}}, {{256, "Italic"}}).build();
    const auto found = found_of(bytes);
    ASSERT_EQ(found.size(), 1u);
    const auto face = face_of(bytes, found[0]);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->italic, c.italic) << c.tag << " " << c.value;
  }
}

TEST(FaceNames, CraftedFontsStayBounded) {
  // Named instances: at most 1024 of a face, whatever fvar lists.
  std::vector<NameRec> names{{1, "Many"}, {2, "Regular"}};
  std::vector<test::Instance> instances;
  // Each instance has its own name ID and a distinct style, so dropping repeats cannot lower the
  // count and only the limit applies.
  for (uint16_t i = 0; i < 1100; ++i) {
    names.push_back({static_cast<uint16_t>(256 + i), "Style " + std::to_string(i)});
    instances.push_back({static_cast<uint16_t>(256 + i), {400}});
  }
  const auto found = found_of(FontBuilder().names(names).fvar({{"wght", 100, 400, 900}}, instances).build());
  EXPECT_EQ(found.size(), 1024u);
  // The last style kept is number 1023, so it is the first 1024 instances in fvar order that
  // remain.
  EXPECT_EQ(found.back().style, "Style 1023");

  // A name string is read up to 4 KiB (2048 UTF-16 units).
  const auto long_family = found_of(FontBuilder().names({{1, std::string(3000, 'L')}, {2, "Regular"}}).build());
  ASSERT_EQ(long_family.size(), 1u);
  // A name that is too long is cut, not refused: 3000 letters become 2048 and the face is still
  // listed.
  EXPECT_EQ(long_family[0].family, std::string(2048, 'L'));
}

TEST(FaceNames, LegacyFamilyStyleWeightItalicNorm) {
  // Words for regular, bold and italic are left out of the legacy family, and other words are
  // added to it with single spaces. Settings in braces are ignored, so " Semibold {wght: 650}"
  // adds only "Semibold".
  EXPECT_EQ(legacy_family("Foo", "Bold Italic"), "Foo");
  EXPECT_EQ(legacy_family("Foo", "Condensed  Bold"), "Foo Condensed");
  EXPECT_EQ(legacy_family("Foo", " Semibold {wght: 650}"), "Foo Semibold");
  EXPECT_EQ(legacy_family("Foo", "REGULAR oblique normal"), "Foo");

  // Longer words must win over the shorter ones inside them: "ExtraLight" is 200, not the 300 of
  // "Light", and "SemiBold" is 600, not the 700 of "Bold". A space or hyphen between the parts
  // makes no difference, and a style that names no weight gives 400.
  const std::pair<const char*, float> weights[] = {
      {"ExtraLight", 200}, {"Ultra-Light", 200}, {"SemiBold", 600}, {"Demi Bold", 600}, {"ExtraBold", 800},
      {"Hairline", 100},   {"Thin", 100},        {"Light", 300},    {"Medium", 500},    {"Bold Italic", 700},
      {"Black", 900},      {"Heavy", 900},       {"Regular", 400},  {"Italic", 400},    {"", 400}};
  for (const auto& [style, weight] : weights) EXPECT_EQ(style_weight(style), weight) << style;

  EXPECT_TRUE(style_italic("Bold Italic"));
  EXPECT_TRUE(style_italic("Light Oblique"));
  EXPECT_TRUE(style_italic("It"));
  // "It" counts only as a whole word, so a style that merely starts with it is not italic.
  EXPECT_FALSE(style_italic("Item"));
  EXPECT_FALSE(style_italic("Regular"));

  EXPECT_EQ(norm("Bold Italic"), "bolditalic");
  EXPECT_EQ(norm("bold-italic"), "bolditalic");
  // Lower-casing reaches beyond ASCII, and digits stay while spaces and hyphens go.
  EXPECT_EQ(norm("Ünïcode 3"), "ünïcode3");
}

TEST(FaceNames, MakeFaceRefusesWhatDoesNotOpen) {
  const auto good = FontBuilder().build();
  EXPECT_NE(make_face(FontData::shared(good), 0, "Test", "Regular", "Test", {}), nullptr);
  // A single font opens only at index 0.
  EXPECT_EQ(make_face(FontData::shared(good), 1, "Test", "Regular", "Test", {}), nullptr);
  // Not a font.
  EXPECT_EQ(make_face(FontData::shared(std::vector<uint8_t>(64, 0x41)), 0, "Test", "Regular", "Test", {}), nullptr);
  // The shaper refuses a font without hhea or maxp.
  EXPECT_EQ(make_face(FontData::shared(FontBuilder().drop("hhea").build()), 0, "T", "Regular", "T", {}), nullptr);
  EXPECT_EQ(make_face(FontData::shared(FontBuilder().drop("maxp").build()), 0, "T", "Regular", "T", {}), nullptr);
  // A collection opens at each index it lists.
  const auto ttc = test::collection({good, FontBuilder().family("Other", "Bold").build()});
  EXPECT_NE(make_face(FontData::shared(ttc), 1, "Other", "Bold", "Other", {}), nullptr);
  // Two fonts give indexes 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(make_face(FontData::shared(ttc), 2, "Other", "Bold", "Other", {}), nullptr);
}

TEST(FaceNames, Metrics) {
  test::Os2 v1;
  v1.version = 1;
  const auto bytes = FontBuilder().units_per_em(2048).os2(v1).hhea(1800, -500, 0).build();
  const auto face = make_face(FontData::shared(bytes), 0, "Test", "Regular", "Test", {});
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->units_per_em, 2048);
  EXPECT_EQ(face->ascent, 1800);
  // The hhea table states descent as -500; the face keeps it as a positive distance.
  EXPECT_EQ(face->descent, 500);
  // OS/2 version 1 states no cap or x height.
  EXPECT_DOUBLE_EQ(face->cap_height, 0.72 * 1800);
  // Both heights are then derived from the ascent of 1800: 1296 for capitals and 900 for x.
  EXPECT_DOUBLE_EQ(face->x_height, 0.5 * 1800);

  const auto v4 = make_face(FontData::shared(FontBuilder().build()), 0, "Test", "Regular", "Test", {});
  EXPECT_EQ(v4->cap_height, 700);
  EXPECT_EQ(v4->x_height, 500);

  // A font that says 0 units per em gets 1.
  const auto zero = make_face(FontData::shared(FontBuilder().units_per_em(0).build()), 0, "T", "Regular", "T", {});
  ASSERT_NE(zero, nullptr);
  // A value of at least 1 keeps division by the em size defined.
  EXPECT_EQ(zero->units_per_em, 1);
}

TEST(FaceRefs, SameFaceSameRef) {
  SharedFace face = make_face(FontData::shared(FontBuilder().build()), 0, "Test", "Regular", "Test", {});
  const FaceRef a = FaceRef::of(face);
  const FaceRef b = FaceRef::of(face);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.get(), face.get());
  // The handle outlives every other holder of the face.
  const FontFace* raw = face.get();
  // The raw pointer is taken before this reset, since face.get() is null afterwards. From here the
  // refs keep the face alive.
  face.reset();
  EXPECT_EQ(a->family, "Test");
  EXPECT_EQ(a.get(), raw);
}

TEST(FaceRefs, DistinctFacesGetDistinctIds) {
  const auto bytes = FontBuilder().build();
  const auto a = make_face(FontData::shared(bytes), 0, "Test", "Regular", "Test", {});
  const auto b = make_face(FontData::shared(bytes), 0, "Test", "Regular", "Test", {});
  // Id 0 must stay unused: the fallback calls take an excluded face id, and the tests pass 0 there
  // to exclude none.
  EXPECT_NE(a->id, 0u);
  // Equal bytes and names still make a new face each time, with a higher id than the one before.
  EXPECT_GT(b->id, a->id);
}

TEST(EastAsian, CodePagesThenCharacterMap) {
  test::Os2 japanese;
  // Bit 17 of the first code page field stands for Japanese, code page 932.
  japanese.code_pages1 = 1u << 17;
  test::Os2 none;
  none.code_pages1 = 0;
  struct Case {
    const char* what;
    FontBuilder font;
    bool east_asian;
  };
  // The character map is consulted only when the code pages are zero or there is no OS/2 table.
  // Then 中, 国 and 日 must all be mapped: 中 and 日 without 国 are not enough.
  Case cases[] = {
      {"code page 932", std::move(FontBuilder().os2(japanese)), true},
      {"Latin code page", std::move(FontBuilder()), false},
      {"no code pages, maps 中国日", std::move(FontBuilder().os2(none).map({{0x4E2D, 2}, {0x56FD, 2}, {0x65E5, 2}})), true},
      {"no code pages, maps 中日", std::move(FontBuilder().os2(none).map({{0x4E2D, 2}, {0x65E5, 2}})), false},
      {"no OS/2, maps 中国日", std::move(FontBuilder().os2(std::nullopt).map({{0x4E2D, 2}, {0x56FD, 2}, {0x65E5, 2}})), true},
  };
  for (Case& c : cases) {
    const auto bytes = c.font.build();
    const auto found = found_of(bytes);
    ASSERT_EQ(found.size(), 1u) << c.what;
    EXPECT_EQ(found[0].east_asian, c.east_asian) << c.what;
    const auto face = face_of(bytes, found[0]);
    EXPECT_EQ(face->is_east_asian(), c.east_asian) << c.what;
  }
}

TEST(CompiledIn, NamesWeightsAndSlopes) {
  struct Row {
    const char* family;
    const char* style;
    const char* legacy;
    float weight;
    bool italic;
  };
  // The rows follow load order, so a newly compiled-in face needs its row at the matching place.
  // The 13 rows are also the base of the face counts that the fallback tests expect, such as 15
  // after two added fonts.
  const Row rows[] = {
      {"Source Sans 3", "Regular", "Source Sans 3", 400, false},
      {"Source Sans 3", "Semibold", "Source Sans 3 Semibold", 600, false},
      {"Source Sans 3", "Bold", "Source Sans 3", 700, false},
      {"Source Sans 3", "Italic", "Source Sans 3", 400, true},
      {"Source Serif 4", "Regular", "Source Serif 4", 400, false},
      {"Source Serif 4", "Italic", "Source Serif 4", 400, true},
      {"Source Serif 4", "Semibold", "Source Serif 4 Semibold", 600, false},
      {"Source Serif 4", "Bold", "Source Serif 4", 700, false},
      {"Source Serif 4", "Bold Italic", "Source Serif 4", 700, true},
      {"Inter", "Regular", "Inter", 400, false},
      {"Inter", "Medium", "Inter Medium", 500, false},
      {"Inter", "SemiBold", "Inter SemiBold", 600, false},
      {"JetBrains Mono", "Regular", "JetBrains Mono", 400, false},
  };
  const auto db = FontDb::with_font_dirs({});
  const auto faces = db->loaded_faces();
  // The sizes must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(faces.size(), std::size(rows));
  for (size_t i = 0; i < faces.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(faces[i]->family, rows[i].family);
    EXPECT_EQ(faces[i]->style, rows[i].style);
    EXPECT_EQ(faces[i]->legacy_family, rows[i].legacy);
    EXPECT_EQ(faces[i]->weight, rows[i].weight);
    EXPECT_EQ(faces[i]->italic, rows[i].italic);
    EXPECT_TRUE(faces[i]->names.empty());
    EXPECT_TRUE(faces[i]->data.is_compiled_in());
    EXPECT_TRUE(faces[i]->variations.empty());
    if (i > 0) {
      // Ids are compared with the previous face rather than with fixed numbers, because faces made
      // by earlier tests in the same process shift where they start.
      EXPECT_EQ(faces[i]->id, faces[i - 1]->id + 1);
    }
  }
}

}  // namespace
}  // namespace brivel::fonts
