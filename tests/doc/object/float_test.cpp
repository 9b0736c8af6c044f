// Floating placement: its operations, and the JSON of Float, AltText and
// WrapPolygon from each source.
#include "doc/object/float.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <limits>

namespace brivel::doc {
namespace {

using test_floats::NaN;
using test_floats::INF;

// The angle is brought into 0 up to but not including 360, so 725 becomes 725 - 720 = 5, and
// non-finite input becomes 0. Adding 360 to -0.00001 rounds to 360.0f, because floats there are
// about 0.00003 apart, so that result has to turn into 0 as well. -0.0001 is large enough to stay
// just below 360.
TEST(Float, SpinNormalises) {
  struct Case {
    float rot;
    float degrees;
  } cases[] = {{360, 0}, {-90, 270}, {725, 5}, {-720, 0}, {NaN, 0}, {INF, 0}, {-0.00001f, 0}};
  for (const auto& c : cases) {
    Float f;
    f.rot = c.rot;
    EXPECT_EQ(f.spin().degrees, c.degrees) << c.rot;
  }
  Float f;
  f.rot = -0.0001f;
  EXPECT_NEAR(f.spin().degrees, 359.9999f, 0.0001f);
  EXPECT_LT(f.spin().degrees, 360.0f);

  Float g;
  g.x = 5;
  // Setting a spin normalises too, 400 - 360 = 40, and leaves the position alone.
  g.set_spin(geom::Spin{400, true, false});
  EXPECT_EQ(g.rot, 40.0f);
  EXPECT_TRUE(g.flip_h);
  EXPECT_FALSE(g.flip_v);
  EXPECT_EQ(g.x, 5.0f);
}

// Each side of the effect is clamped to 0..1584, with NaN read as 0. spin_pad gives, per side,
// half of what the rotated bounding box gains over the unrotated one, so it is zero without
// rotation.
TEST(Float, EffectExtentAndSpinPad) {
  Float f;
  f.effect = {-5, NaN, 2000, 10};
  EXPECT_EQ(f.effect_extent(), (std::array<float, 4>{0, 0, 1584, 10}));

  Float r;
  EXPECT_EQ(r.spin_pad(123, 45), (std::pair<float, float>{0, 0}));
  r.rot = 45;
  // A 100 by 100 square turned by 45 degrees has a box of 141.42, and (141.42 - 100) / 2 = 20.71
  // on both axes.
  auto [h45, v45] = r.spin_pad(100, 100);
  EXPECT_NEAR(h45, 20.71f, 0.01f);
  EXPECT_NEAR(v45, 20.71f, 0.01f);
  r.rot = 90;
  // At 90 degrees the 100 by 50 box becomes 50 by 100: (50 - 100) / 2 = -25 across and (100 - 50)
  // / 2 = 25 down. A negative pad is therefore a normal result.
  auto [h90, v90] = r.spin_pad(100, 50);
  EXPECT_NEAR(h90, -25.0f, 0.001f);
  EXPECT_NEAR(v90, 25.0f, 0.001f);
  // Sizes are clamped to 0..4000 before the calculation, with NaN taken as 0.
  EXPECT_EQ(r.spin_pad(5000, 0), r.spin_pad(4000, 0));
  EXPECT_EQ(r.spin_pad(-3, 10), r.spin_pad(0, 10));
  EXPECT_EQ(r.spin_pad(NaN, 10), r.spin_pad(0, 10));
}

TEST(Float, AlignFromWordprocessingWords) {
  struct Case {
    const char* word;
    std::optional<FloatAlign> align;
  } cases[] = {
      {"top", FloatAlign::Start},   {"left", FloatAlign::Start}, {"bottom", FloatAlign::End},
      {"right", FloatAlign::End},   {"center", FloatAlign::Center}, {"inside", FloatAlign::Inside},
      {"outside", FloatAlign::Outside}, {"Left", std::nullopt},  {"", std::nullopt},
      {"inline", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(float_align_from_ooxml(c.word), c.align) << c.word;
}

// Copying a Float shares its polygon through the Arc instead of cloning it. Equality follows float
// rules: a NaN rotation makes a value unequal to its own copy, while 0.0 and -0.0 are equal.
TEST(Float, EqualityAndSharing) {
  Float a;
  a.wrap_polygon = Arc<wrap::WrapPolygon>(wrap::WrapPolygon{false, {{0, 0}, {1, 0}, {0, 1}}});
  Float b = a;
  EXPECT_TRUE(Arc<wrap::WrapPolygon>::ptr_eq(*a.wrap_polygon, *b.wrap_polygon));
  EXPECT_EQ(a, b);
  a.rot = NaN;
  Float c = a;
  EXPECT_NE(a, c);
  Float z1, z2;
  z1.x = 0.0f;
  z2.x = -0.0f;
  EXPECT_EQ(z1, z2);
}

TEST(FloatJson, DefaultsAndOmissions) {
  auto empty = json::from_text<Float>("{}");
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_EQ(*empty, Float{});
  // Placement members are written even at their defaults, while wrapText, the alignments, rot, the
  // flips, wrapPolygon and alt are left out.
  EXPECT_EQ(json::to_compact(*empty),
            R"({"wrap":"inline","hRel":"column","vRel":"column","x":0.0,"y":0.0,"dist":0.0,"distTop":0.0,)"
            R"("distBottom":0.0,"effect":[0.0,0.0,0.0,0.0]})");
  Float f;
  f.rot = -0.0f;
  f.wrap_text = WrapText::BothSides;
  // A rotation of -0.0 and the wrap side BothSides count as defaults, so neither appears in the
  // text.
  EXPECT_EQ(json::to_compact(f), json::to_compact(Float{}));

  Float full;
  full.wrap = Wrap::Tight;
  full.wrap_text = WrapText::Largest;
  full.h_rel = Anchor::Page;
  full.v_rel = Anchor::Line;
  full.x = 1.5f;
  full.y = -2;
  full.h_align = FloatAlign::Outside;
  full.v_align = FloatAlign::Center;
  full.dist = 9;
  full.dist_top = 1;
  full.dist_bottom = 2;
  full.effect = {1, 2, 3, 4};
  full.rot = 30;
  full.flip_h = true;
  full.flip_v = true;
  full.wrap_polygon = Arc<wrap::WrapPolygon>(wrap::WrapPolygon{true, {{0, 0}, {21600, 0}, {0, 21600}}});
  full.alt.title = "t";
  full.alt.decorative = true;
  std::string pretty = json::to_pretty(full);
  auto back = json::from_text<Float>(pretty);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, full);
  EXPECT_EQ(json::to_pretty(*back), pretty);
  json::Reader r(pretty);
  // Buffered content and a value tree are separate ways into the reader, and both have to give the
  // same value as the text.
  EXPECT_EQ(json::from_content<Float>(*r.parse_content()).value(), full);
  EXPECT_EQ(json::from_value<Float>(json::to_value(full)).value(), full);
  EXPECT_EQ(json::to_compact(full),
            R"({"wrap":"tight","wrapText":"largest","hRel":"page","vRel":"line","x":1.5,"y":-2.0,"hAlign":"outside",)"
            R"("vAlign":"center","dist":9.0,"distTop":1.0,"distBottom":2.0,"effect":[1.0,2.0,3.0,4.0],"rot":30.0,)"
            R"("flipH":true,"flipV":true,"wrapPolygon":{"edited":true,"points":[[0,0],[21600,0],[0,21600]]},)"
            R"("alt":{"title":"t","decorative":true}})");
}

// Each result is "ok" or the exact error message. Null is accepted for hAlign but refused for wrap
// and alt, and unknown keys such as "z" are ignored. The array row holds 18 elements for 17
// members, so the last one is left over.
TEST(FloatJson, ReadFaults) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {R"({"hAlign": null})", "ok"},
      {R"({"wrap": {"square": null}})", "ok"},
      {R"({"wrap": "Square"})", "unknown variant `Square`, expected one of `inline`, `square`, `tight`, `through`, "
                                "`topAndBottom`, `behindText`, `inFrontOfText`"},
      {R"({"wrap": null})", "expected value"},
      {R"({"effect": [1, 2, 3]})", "invalid length 3, expected an array of length 4"},
      {R"({"x": 1, "x": 2})", "duplicate field `x`"},
      {R"({"z": [1, 2]})", "ok"},
      {R"({"flipH": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"alt": null})", "invalid type: null, expected struct AltText"},
      {"[\"inline\", \"bothSides\", \"column\", \"column\", 0, 0, null, null, 0, 0, 0, [0, 0, 0, 0], 0, false, "
       "false, null, {}, 1]",
       "trailing characters"},
      {"5", "invalid type: integer `5`, expected struct Float"},
  };
  for (const auto& c : cases) {
    auto r = json::from_text<Float>(c.text);
    EXPECT_EQ(r ? std::string("ok") : r.error().message(), c.result) << c.text;
  }
  // Inside a buffered record an empty object stands in for a unit's null.
  json::Reader r(R"({"wrap": {"square": {}}})");
  auto f = json::from_content<Float>(*r.parse_content());
  ASSERT_TRUE(f) << f.error().to_string();
  EXPECT_EQ(f->wrap, Wrap::Square);
  // A Wrap read alone from a command parameter takes null only.
  EXPECT_FALSE(json::from_value<Wrap>(json::Value::object({{"square", json::Value::object()}})));
  EXPECT_EQ(json::from_value<Wrap>(json::Value::object({{"square", nullptr}})).value(), Wrap::Square);
}

// NaN is written as 0 and an infinity as the largest float of its sign. Null would not do, since
// the number members must read back as numbers.
TEST(FloatJson, NonFiniteMeasuresStillReadBack) {
  Float f;
  f.x = NaN;
  f.rot = INF;
  f.effect = {NaN, INF, -INF, 1};
  auto back = json::from_text<Float>(json::to_pretty(f));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(back->x, 0.0f);
  EXPECT_EQ(back->rot, std::numeric_limits<float>::max());
  EXPECT_EQ(back->effect[2], -std::numeric_limits<float>::max());
  EXPECT_TRUE(json::from_value<Float>(json::to_value(f)).has_value());
}

// Members at their defaults are left out, so an empty AltText is "{}". The array form lists text,
// title and decorative in that order.
TEST(AltTextJson, Forms) {
  using para::AltText;
  EXPECT_EQ(json::to_compact(AltText{}), "{}");
  EXPECT_EQ(json::to_compact(AltText{"", "", true}), R"({"decorative":true})");
  EXPECT_EQ(json::to_compact(AltText{"", "T", false}), R"({"title":"T"})");
  EXPECT_EQ(json::from_text<AltText>("{}").value(), AltText{});
  EXPECT_EQ(json::from_text<AltText>(R"({"text": "d", "other": [1]})").value().text, "d");
  EXPECT_EQ(json::from_text<AltText>(R"(["a", "b", true])").value(), (AltText{"a", "b", true}));
  EXPECT_EQ(json::from_text<AltText>(R"({"decorative": 1})").error().message(),
            "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(json::from_text<AltText>(R"({"text": null})").error().message(), "invalid type: null, expected a string");
  EXPECT_EQ(json::from_text<AltText>(R"(["a", "b", true, 1])").error().message(), "trailing characters");
}

TEST(WrapPolygonJson, Forms) {
  using wrap::WrapPolygon;
  // "edited" may be absent and reads as false, but it is written either way.
  auto p = json::from_text<WrapPolygon>(R"({"points": [[0, 0], [21600, 0], [0, 21600]]})");
  ASSERT_TRUE(p) << p.error().to_string();
  EXPECT_FALSE(p->edited);
  EXPECT_EQ(json::to_compact(*p), R"({"edited":false,"points":[[0,0],[21600,0],[0,21600]]})");
  // The array form may stop early: this one gives only the flag and leaves out the points.
  EXPECT_EQ(json::from_text<WrapPolygon>(R"([true])").value().edited, true);
  // 2147483648 is one more than the largest i32, so the coordinate is refused rather than wrapped.
  EXPECT_EQ(json::from_text<WrapPolygon>(R"({"points": [[0, 2147483648]]})").error().message(),
            "invalid value: integer `2147483648`, expected i32");
  EXPECT_EQ(json::from_text<WrapPolygon>(R"({"points": [[0]]})").error().message(),
            "invalid length 1, expected a tuple of size 2");
  EXPECT_EQ(json::from_text<WrapPolygon>(R"([false, [], 3])").error().message(), "trailing characters");
}

}  // namespace
}  // namespace brivel::doc
