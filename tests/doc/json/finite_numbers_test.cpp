// A saved file never becomes unreadable through a number: every drawing
// record holding NaN or an infinity anywhere is written as text that reads
// back, from each of the three sources, and writes the same text again.
#include "doc/graphics/freeform.h"
#include "doc/graphics/graphic.h"
#include "doc/graphics/shape_extra.h"
#include "doc/object/inline_object.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <limits>
#include <string>

#include "json/codec.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using source_cases::ALL_SOURCES;
using source_cases::read_from;
using source_cases::source_name;

using test_floats::NaN;
using test_floats::INF;

// Writes the value once as pretty text, then holds every reading to that text. Texts are compared
// instead of values because NaN never equals itself, so an equality check on the records could
// fail even after a faithful round trip.
template <typename T>
void expect_reads_back(const T& value, const char* what) {
  const std::string pretty = json::to_pretty(value);
  // A label starting with '~' marks a record that holds nulls legitimately; for any other label a
  // single null in the text fails the check.
  EXPECT_EQ(pretty.find("null") == std::string::npos || what[0] == '~', true) << what << "\n" << pretty;
  for (auto s : ALL_SOURCES) {
    auto back = read_from<T>(s, pretty);
    ASSERT_TRUE(back) << what << " from " << source_name(s) << ": " << back.error().to_string();
    EXPECT_EQ(json::to_pretty(*back), pretty) << what << " from " << source_name(s);
  }
  // This tree is built straight from the record, without passing through text, so non-finite
  // numbers have to survive to_value as well as the text writer.
  auto from_tree = json::from_value<T>(json::to_value(value));
  ASSERT_TRUE(from_tree) << what << ": " << from_tree.error().to_string();
  EXPECT_EQ(json::to_pretty(*from_tree), pretty) << what;
}

TEST(FiniteNumbers, DrawingRecordsAlwaysReadBack) {
  Graphic g;
  g.w = NaN;
  g.h = -INF;
  // The negative zero is finite but belongs here too: if reading lost a sign that was written, the
  // second text would differ from the first.
  g.items.push_back(item::Shape{{NaN, INF, -INF, -0.0f}, ShapeKind::Ellipse, std::nullopt, Rgb{1, 2, 3}, NaN});
  g.items.push_back(item::Path{{PathSeg::move(NaN, NaN), PathSeg::cubic(INF, 1, 2, 3, 4, -INF), PathSeg::close()},
                               Rgb{0, 0, 0}, std::nullopt, INF});
  g.items.push_back(item::Text{{0, 0, 1, 1}, "t", NaN, Rgb{}, false, TextAlign::Left, "Inter"});
  g.items.push_back(item::Image{{INF, 0, 0, 0}, "image1.png"});
  expect_reads_back(g, "~graphic (absent colours are null)");

  Freeform f;
  f.w = INF;
  f.h = NaN;
  f.alpha = NaN;
  f.paths.push_back(FreePath{{{NaN, INF}, {-INF, 0}}, true});
  expect_reads_back(f, "freeform");

  // The shape nests the freeform filled above, so non-finite numbers are also tested one record
  // deeper, beside the shape's own NaN width.
  obj::Shape s;
  s.kind = ShapeKind::Freeform;
  s.w = NaN;
  s.freeform = Arc<Freeform>(f);
  s.extra.start = ConnEnd{1, 2};
  expect_reads_back(InlineObject(s), "~shape (story null)");
}

}  // namespace
}  // namespace brivel::doc
