// The built-in icon library: the table, finding and searching, the path
// language and rendering.

#include "render/icon_lib.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace brivel::render::icon_lib {
namespace {

// Keeps the order of the icons, so comparing the result also checks the order in which a search
// returns them.
std::vector<std::string> ids(const std::vector<Icon>& icons) {
  std::vector<std::string> out;
  for (const Icon& i : icons) out.emplace_back(i.id);
  return out;
}

TEST(icons, TableHoldsTheIconsInOrderAndCategory) {
  // Read from top to bottom, these lists are the whole table in its order, so adding or moving an
  // icon means changing them too.
  const std::vector<std::pair<Category, std::vector<std::string>>> expected = {
      {Category::Arrows, {"arrow-right", "arrow-left", "arrow-up", "arrow-down", "refresh", "swap"}},
      {Category::Communication, {"mail", "chat", "megaphone", "bell", "inbox"}},
      {Category::Office, {"document", "folder", "calendar", "clipboard", "pencil", "briefcase", "bar-chart"}},
      {Category::People, {"person", "group", "smiley", "person-add", "badge"}},
      {Category::Nature, {"leaf", "tree", "flower", "mountain", "paw"}},
      {Category::Weather, {"sun", "cloud", "rain", "lightning", "moon", "snowflake", "droplet"}},
      {Category::Shapes, {"circle", "square", "triangle", "star", "hexagon"}},
      {Category::Symbols, {"heart", "check", "plus", "info", "warning", "question", "flag", "lightbulb"}},
      {Category::Technology, {"laptop", "mobile", "wifi", "monitor", "battery", "code", "power"}},
      {Category::Transport, {"car", "bicycle", "airplane", "bus", "sailboat", "map-pin"}},
  };
  size_t at = 0;
  for (const auto& [category, names] : expected)
    for (const std::string& id : names) {
      // Fatal, so that a table shorter than the lists stops the test before the index runs past
      // its end.
      ASSERT_LT(at, table().size());
      EXPECT_EQ(table()[at].id, id);
      EXPECT_EQ(table()[at].category, category) << id;
      ++at;
    }
  // Catches icons in the table beyond the listed ones; the lists hold 61, the number an empty
  // search must return further down.
  EXPECT_EQ(at, table().size());
  for (const Icon& icon : table()) {
    EXPECT_GE(icon.keywords.size(), 2u) << icon.id;
    EXPECT_LE(icon.keywords.size(), 5u) << icon.id;
    EXPECT_GE(icon.paths.size(), 1u) << icon.id;
    EXPECT_LE(icon.paths.size(), 4u) << icon.id;
  }
  // Two of the given records, whole.
  const Icon wifi = *find("wifi");
  EXPECT_EQ(wifi.label, "Wireless");
  EXPECT_EQ(std::vector<std::string_view>(wifi.keywords.begin(), wifi.keywords.end()),
            (std::vector<std::string_view>{"wifi", "signal", "network", "internet"}));
  ASSERT_EQ(wifi.paths.size(), 4u);
  // An arc is written as centre x and y, radius, start and end angle: here radius 9 around (12,
  // 19.5) from 225 to 315 degrees.
  EXPECT_EQ(wifi.paths[1].text, "A12 19.5 9 225 315");
  EXPECT_TRUE(wifi.paths[3].fill);
  const Icon calendar = *find("calendar");
  EXPECT_EQ(calendar.paths[1].text, "O8 13.8 1.1 O12 13.8 1.1 O16 13.8 1.1 O8 17.4 1.1 O12 17.4 1.1");
}

TEST(icons, EveryIconParsesWithoutLogging) {
  const test::LogCapture log;
  // The pieces are matched to the icons by index, so the sizes must agree before the loop reads
  // both.
  ASSERT_EQ(pieces().size(), table().size());
  for (size_t i = 0; i < table().size(); ++i) {
    EXPECT_TRUE(parse(table()[i])) << table()[i].id;
    EXPECT_FALSE(pieces()[i].empty()) << table()[i].id;
  }
}

TEST(icons, FindAndSearch) {
  EXPECT_EQ(find(" mail ")->id, "mail");
  // Surrounding spaces are trimmed, but the case of an id has to match.
  EXPECT_FALSE(find("Mail"));
  EXPECT_EQ(parse_category(" weather "), Category::Weather);
  EXPECT_FALSE(parse_category("weathers"));
  // Searching ignores case and looks beyond the id: "ENVELOPE" finds mail, and a category name
  // finds its whole category in table order. A category filter narrows the result, so "arrow"
  // within Shapes finds nothing.
  struct Case {
    std::string_view query;
    std::optional<Category> category;
    std::vector<std::string> found;
  } cases[] = {
      {"ENVELOPE", std::nullopt, {"mail"}},
      {"weather", std::nullopt, {"sun", "cloud", "rain", "lightning", "moon", "snowflake", "droplet"}},
      {"help", std::nullopt, {"info", "question"}},
      {"arrow", Category::Shapes, {}},
      {"arrow right", std::nullopt, {"arrow-right"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(search(c.query, c.category)), c.found) << c.query;
  EXPECT_EQ(search("").size(), 61u);
}

TEST(icons, PathLanguage) {
  // Further number pairs after M or L continue the line, but O takes exactly one circle, so "O1 2
  // 3 4 5 6" fails at the 4 and the calendar path above repeats the letter for each dot. The sizes
  // fix how finely curves are split: a Q adds 12 points to its start, a C adds 16, and a full
  // circle has 48.
  struct Case {
    std::string_view text;
    std::string error;        // empty: parses
    std::vector<size_t> sizes;  // points per piece
  } cases[] = {
      {"M1 2 3 4", "", {2}},
      {"M1 2 L3 4 5 6", "", {3}},
      {"M1 2 Z", "", {}},  // a lone point is dropped
      {"O1 2 3 4 5 6", "number without a command", {}},
      {"1 2", "number without a command", {}},
      {"A0 0 0 0 10", "bad arc", {}},
      {"A0 0 1 0 800", "bad arc", {}},
      {"A0 0 1 0 5", "", {3}},
      {"O0 0 0", "bad circle", {}},
      {"R0 0 0 4 1", "bad rectangle", {}},
      {"X1 2", "unknown command 'X'", {}},
      {"m1 2", "unknown command 'm'", {}},
      {"M1", "M needs 2 numbers", {}},
      {"M1 L2 3", "M needs 2 numbers", {}},
      {"L1 2", "L without a current point", {}},
      {"Q1 2 3 4", "Q without a current point", {}},
      {"M1..2 3", "bad number \"1..2\"", {}},
      {"M - 3", "bad number \"-\"", {}},
      {"M0 0 Q1 1 2 0", "", {13}},
      {"M0 0 C1 1 2 1 3 0", "", {17}},
      {"O12 12 5", "", {48}},
      {"R0 0 10 4 0", "", {4}},
      {"M0,0\u00A0L1,1", "", {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_path(c.text, false);
    if (!c.error.empty()) {
      // The error may only be read from a failed parse, so this check has to be fatal.
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error(), c.error);
      continue;
    }
    ASSERT_TRUE(parsed) << parsed.error();
    std::vector<size_t> sizes;
    for (const Piece& p : *parsed) sizes.push_back(p.points.size());
    EXPECT_EQ(sizes, c.sizes);
  }
  // A 10 × 4 rectangle with radius 9 uses radius 2: its corners touch the
  // middle of the short sides.
  const auto rect = parse_path("R0 0 10 4 9", true);
  ASSERT_TRUE(rect);
  ASSERT_EQ(rect->size(), 1u);
  EXPECT_TRUE((*rect)[0].fill && (*rect)[0].closed);
  // Starts beyond the rectangle's right edge at 10, so if no point lies at half height the check
  // below fails instead of passing by accident.
  float min_x = 100;
  for (const auto& [x, y] : (*rect)[0].points)
    if (std::abs(y - 2) < 1e-4) min_x = std::min(min_x, x);
  EXPECT_NEAR(min_x, 0, 1e-4);
  EXPECT_NEAR((*rect)[0].points.front().first, 8, 1e-4);  // first corner centre x − r' … starts at (10 − 2, 0)
  // The first line M1 2 3 4 runs from (1, 2) to (3, 4).
  const auto line = parse_path("M1 2 3 4", false);
  EXPECT_EQ((*line)[0].points, (std::vector<std::pair<float, float>>{{1, 2}, {3, 4}}));
}

TEST(icons, RenderSizesAndContactSheet) {
  const Icon mail = *find("mail");
  // The size is clamped at both ends: 2 is raised to 8 and 10000 is lowered to 4096. Pixels take
  // four bytes each.
  const Rendered small = render(mail, 2, {0, 0, 0});
  EXPECT_EQ(small.width, 8u);
  EXPECT_EQ(small.pixels.size(), 8u * 8 * 4);
  const Rendered huge = render(mail, 10000, {0, 0, 0});
  EXPECT_EQ(huge.width, 4096u);
  EXPECT_EQ(huge.height, 4096u);
  // The copy keeps mail's paths and only its id changes. The blank result shows that the drawing
  // is looked up by id, not taken from the icon passed in, and that an unknown id gives fully
  // transparent pixels.
  Icon unknown = mail;
  unknown.id = "no-such-icon";
  const Rendered blank = render(unknown, 16, {0, 0, 0});
  EXPECT_TRUE(std::all_of(blank.pixels.begin(), blank.pixels.end(), [](uint8_t v) { return v == 0; }));

  // Every icon at 48 pixels, eight to a row, on white: written beside the
  // test so that the drawings can be looked at.
  constexpr uint32_t CELL = 56, SIZE = 48, COLS = 8;
  // Rounds up so that a part-filled last row gets its space: 61 icons give (61 + 7) / 8 = 8 rows.
  const uint32_t rows = uint32_t((table().size() + COLS - 1) / COLS);
  Rendered sheet{std::vector<uint8_t>(size_t{CELL} * COLS * CELL * rows * 4, 255), CELL * COLS, CELL * rows};
  for (size_t i = 0; i < table().size(); ++i) {
    const Rendered icon = render(table()[i], SIZE, {0x20, 0x40, 0x80});
    size_t inked = 0;
    for (uint32_t y = 0; y < SIZE; ++y)
      for (uint32_t x = 0; x < SIZE; ++x) {
        const uint8_t* s = icon.pixels.data() + (size_t{y} * SIZE + x) * 4;
        // Steps to the icon's cell, past the margin. Icon 10 falls in row 1, column 2, so its top
        // left pixel lands at x = 2 × 56 + 4 = 116 and y = 56 + 4 = 60.
        uint8_t* d = sheet.pixels.data() +
                     ((size_t{i / COLS * CELL + 4 + y}) * sheet.width + i % COLS * CELL + 4 + x) * 4;
        inked += s[3] > 0;
        // The source colours are already multiplied by alpha, so only the background is scaled:
        // alpha 0 leaves the white as it is, alpha 255 replaces it. The sheet's own alpha is left
        // at 255.
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(s[k] + (255 - s[3]) * d[k] / 255);
      }
    EXPECT_GT(inked, SIZE * 2) << table()[i].id;  // every icon draws something
  }
  const std::vector<uint8_t> png = sheet.to_png();
  ASSERT_FALSE(png.empty());
  // The relative name puts the picture in the directory the test is run from, replacing one from
  // an earlier run.
  std::ofstream("icon_contact_sheet.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                  std::streamsize(png.size()));
}

}  // namespace
}  // namespace brivel::render::icon_lib
