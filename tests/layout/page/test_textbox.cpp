// Text boxes: a story inside its frame's inset, anchored and turned by the
// box's settings, and linked boxes sharing one story.

#include "layout/page/textbox.h"

#include "box_fixture.h"

#include "layout/page/layout_cache.h"

#include "doc/object/drawing.h"
#include "doc/object/inline_object.h"
#include "doc/style/numbering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace brivel::layout::page {
namespace {

// A floating text-box shape of w × h at (x, y) on the page, showing `story`.
doc::InlineObject box_shape(uint32_t story, float x, float y, float w, float h) {
  doc::obj::Shape shape;
  shape.kind = doc::ShapeKind::TextBox;
  shape.w = w;
  shape.h = h;
  shape.stroke = doc::Rgb{0, 0, 0};
  shape.stroke_width = 0.75f;
  shape.float_.wrap = doc::Wrap::InFrontOfText;
  shape.float_.h_rel = doc::Anchor::Page;
  shape.float_.v_rel = doc::Anchor::Page;
  shape.float_.x = x;
  shape.float_.y = y;
  shape.story = story;
  return doc::InlineObject(std::move(shape));
}

// A text-box part with `blocks`, linked to `next`.
void add_box(doc::Document& d, uint32_t id, doc::BlockList blocks, std::optional<uint32_t> next = std::nullopt,
             doc::TextVert vert = doc::TextVert::Horz, doc::VAlign anchor = doc::VAlign::Top) {
  doc::Part part;
  part.kind = doc::PartKind::TextBox;
  part.blocks = std::move(blocks);
  part.body.vert = vert;
  part.body.anchor = anchor;
  part.body.next = next;
  d.parts.insert_or_assign(id, std::move(part));
}

// A body of one paragraph anchoring the shapes.
void anchor_shapes(doc::Document& d, const std::vector<doc::InlineObject>& shapes) {
  doc::Paragraph p = test::line("anchor");
  for (const doc::InlineObject& shape : shapes) EXPECT_TRUE(p.insert_object(0, shape, {}));
  d.body.clear();
  d.body.push_back(doc::para_block(std::move(p)));
}

// "path:first-end@x,y" of every paragraph piece, in order.
std::vector<std::string> pieces(const std::vector<Placed>& items) {
  std::vector<std::string> out;
  for (const Placed& p : items)
    if (const auto* l = std::get_if<Lines>(&p.item))
      out.push_back(l->path.to_string() + ":" + std::to_string(l->first_line) + "-" + std::to_string(l->end_line));
  return out;
}

const Lines* first_piece(const std::vector<Placed>& items) {
  for (const Placed& p : items)
    if (const auto* l = std::get_if<Lines>(&p.item)) return l;
  return nullptr;
}

// One paragraph of `n` 20 pt lines.
doc::Paragraph lines_para(size_t n) {
  std::string text = "l0";
  for (size_t i = 1; i < n; ++i) text += "\nl" + std::to_string(i);
  return test::line(text);
}

TEST(TextBox, InsetAndAnchorPlaceTheContent) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    doc::VAlign anchor;
    size_t lines;
    float h;
    float dy;
    size_t shown;
  };
  const Case cases[] = {
      {"top", doc::VAlign::Top, 2, 107.2f, 0, 2},
      // Content 40 pt high centred in an inner height of 100.
      {"center", doc::VAlign::Center, 2, 107.2f, 30, 2},
      {"bottom", doc::VAlign::Bottom, 2, 107.2f, 60, 2},
      // Taller than the box: cut to what fits, never moved up.
      {"center, overflowing", doc::VAlign::Center, 8, 107.2f, 0, 5},
      // Too small for a line: the first line still shows, at the top.
      {"bottom, too small for a line", doc::VAlign::Bottom, 3, 10, 0, 1},
  };
  for (const Case& c : cases) {
    doc::Document d;
    doc::BlockList blocks;
    blocks.push_back(doc::para_block(lines_para(c.lines)));
    add_box(d, 1, std::move(blocks), std::nullopt, doc::TextVert::Horz, c.anchor);
    test::CtxFor ctx(d);
    const std::vector<Placed> items = textbox::box_items(ctx.ctx, 1, {100, 200, 150, c.h}, 0);
    const Lines* l = first_piece(items);
    ASSERT_NE(l, nullptr) << c.name;
    EXPECT_EQ(l->turn, 0) << c.name;
    EXPECT_FLOAT_EQ(l->origin.x, 107.2f) << c.name;
    EXPECT_FLOAT_EQ(l->origin.y, 203.6f + c.dy) << c.name;
    EXPECT_EQ(l->end_line - l->first_line, c.shown) << c.name;
  }
}

TEST(TextBox, VerticalAndStackedText) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  const geom::Rect rect{100, 200, 60, 300};
  const std::string words = "downwards text runs along the height of the box";
  struct Case {
    const char* name;
    doc::TextVert vert;
    uint8_t turn;
    geom::Point origin;
  };
  const Case cases[] = {
      // Against the right inner edge, reading downwards.
      {"vert", doc::TextVert::Vert, 1, {160 - 7.2f, 203.6f}},
      // Against the left inner edge, reading upwards.
      {"vert270", doc::TextVert::Vert270, 2, {107.2f, 500 - 3.6f}},
  };
  for (const Case& c : cases) {
    doc::Document d;
    doc::BlockList blocks;
    blocks.push_back(doc::para_block(test::line(words)));
    add_box(d, 1, std::move(blocks), std::nullopt, c.vert);
    test::CtxFor ctx(d);
    const std::vector<Placed> items = textbox::box_items(ctx.ctx, 1, rect, 0);
    const Lines* l = first_piece(items);
    ASSERT_NE(l, nullptr) << c.name;
    EXPECT_EQ(l->turn, c.turn) << c.name;
    EXPECT_FLOAT_EQ(l->origin.x, c.origin.x) << c.name;
    EXPECT_FLOAT_EQ(l->origin.y, c.origin.y) << c.name;
    // Laid out along the box's inner height (292.8), wider than its inner
    // width (45.6); the turned piece stays inside the box.
    const para::Line& line = l->layout->lines.at(0);
    EXPECT_GT(line.back_x(), 45.6f) << c.name;
    EXPECT_LE(line.back_x(), 292.8f + 0.01f) << c.name;
    const auto bounds = items.front().turned_bounds();
    ASSERT_TRUE(bounds) << c.name;
    EXPECT_GE(bounds->x, rect.x) << c.name;
    EXPECT_LE(bounds->x + bounds->w, rect.x + rect.w + 0.01f) << c.name;
    EXPECT_GE(bounds->y, rect.y) << c.name;
    EXPECT_LE(bounds->y + bounds->h, rect.y + rect.h + 0.01f) << c.name;
  }

  // Stacked: one character a line, upright, one below the other.
  doc::Document d;
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(test::line("ABC")));
  add_box(d, 1, std::move(blocks), std::nullopt, doc::TextVert::Stacked);
  test::CtxFor ctx(d);
  const std::vector<Placed> items = textbox::box_items(ctx.ctx, 1, rect, 0);
  const Lines* l = first_piece(items);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->turn, 0);
  EXPECT_FLOAT_EQ(l->origin.x, 107.2f);
  ASSERT_EQ(l->end_line - l->first_line, 3u);
  for (uint64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(l->layout->lines[i].start, i);
    EXPECT_EQ(l->layout->lines[i].end, i + 1);
  }
  // The box's own story is left as it was.
  EXPECT_FALSE(d.parts.at(1).blocks[0]->para()->runs[0].props->spacing.has_value());
}

// The pieces each box of a chain of two shows, by the boxes' heights.
TEST(TextBoxChain, LinkedBoxesShareTheStory) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    doc::BlockList story;
    std::vector<float> heights;
    std::vector<std::vector<std::string>> shown;
  };
  const auto paras = [](size_t n) { return test::line_blocks(n); };
  const auto split = [] {
    doc::BlockList out;
    out.push_back(doc::para_block(lines_para(5)));
    return out;
  };
  const Case cases[] = {
      {"two equal boxes continue exactly", paras(6), {67.2f, 67.2f}, {{"0:0-1", "1:0-1", "2:0-1"}, {"3:0-1", "4:0-1", "5:0-1"}}},
      {"a paragraph split between boxes", split(), {67.2f, 67.2f}, {{"0:0-3"}, {"0:3-5"}}},
      {"the story fits the first box", paras(2), {67.2f, 67.2f, 67.2f}, {{"0:0-1", "1:0-1"}, {}, {}}},
      {"a first box too small for a line", paras(3), {10, 67.2f}, {{"0:0-1"}, {"1:0-1", "2:0-1"}}},
      {"three boxes", paras(7), {47.2f, 47.2f, 47.2f}, {{"0:0-1", "1:0-1"}, {"2:0-1", "3:0-1"}, {"4:0-1", "5:0-1"}}},
  };
  for (const Case& c : cases) {
    // Every order of asking gives each box its own share.
    for (const bool backwards : {false, true}) {
      doc::Document d;
      std::vector<doc::InlineObject> shapes;
      std::vector<geom::Rect> rects;
      const uint32_t n = static_cast<uint32_t>(c.heights.size());
      for (uint32_t k = 0; k < n; ++k) {
        add_box(d, k + 1, k == 0 ? c.story : doc::BlockList{}, k + 1 < n ? std::optional<uint32_t>(k + 2) : std::nullopt);
        rects.push_back({72 + 160 * float(k), 300, 150, c.heights[k]});
        shapes.push_back(box_shape(k + 1, rects.back().x, rects.back().y, 150, c.heights[k]));
      }
      anchor_shapes(d, shapes);
      test::CtxFor ctx(d);
      std::vector<std::vector<std::string>> shown(n);
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = backwards ? n - 1 - i : i;
        const std::vector<Placed> items = textbox::box_items(ctx.ctx, k + 1, rects[k], 0);
        shown[k] = pieces(items);
        // Each box shows its share from its own inner top.
        if (const Lines* l = first_piece(items)) {
          EXPECT_EQ(l->story, doc::StoryRef::part(1)) << c.name;
          EXPECT_FLOAT_EQ(l->origin.y, 303.6f) << c.name << " box " << k;
          EXPECT_FLOAT_EQ(l->origin.x, rects[k].x + 7.2f) << c.name << " box " << k;
        }
      }
      EXPECT_EQ(shown, c.shown) << c.name << (backwards ? ", last box first" : "");
      EXPECT_EQ(textbox::shown_story(ctx.ctx, n), 1u) << c.name;
    }
  }
}

std::string label_of(const Lines& l) {
  std::string out;
  if (l.layout && l.layout->label)
    for (const para::LabelRun& run : l.layout->label->runs) out += run.text;
  return out;
}

// List 1 of `d`: "1.", "2.", and so on.
void add_decimal_list(doc::Document& d) {
  doc::Level level;
  level.format = doc::NumFormat::Decimal;
  level.text = "%1.";
  d.numbering.abstracts = {doc::AbstractNum{1, {}, {level}}};
  d.numbering.nums = {doc::Num{1, 1, {}, {}}};
}

// A one-line item of list 1.
doc::Paragraph numbered() {
  doc::Paragraph p = test::line("item");
  p.props.make_mut().numbering = doc::NumRef{1, 0};
  return p;
}

// List 1 and a chain of two linked boxes (parts 1 and 2) whose story is
// `items` items of that list.
void add_numbered_chain(doc::Document& d, int items) {
  add_decimal_list(d);
  doc::BlockList story;
  for (int i = 0; i < items; ++i) story.push_back(doc::para_block(numbered()));
  add_box(d, 1, std::move(story), 2);
  add_box(d, 2, {});
}

// A list numbered through a chain counts on from box to box, and after the
// chain as after the whole story once.
TEST(TextBoxChain, NumberingContinuesThroughTheChainAndAfterIt) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  add_numbered_chain(d, 4);
  doc::Paragraph anchor = numbered();
  ASSERT_TRUE(anchor.insert_object(0, box_shape(1, 72, 300, 150, 47.2f), {}));
  ASSERT_TRUE(anchor.insert_object(0, box_shape(2, 300, 300, 150, 47.2f), {}));
  d.body.clear();
  d.body.push_back(doc::para_block(std::move(anchor)));
  d.body.push_back(doc::para_block(numbered()));

  const DocLayout laid = test::lay_out(d);
  ASSERT_EQ(laid.pages.size(), 1u);
  std::vector<std::string> body, boxes;
  for (const Placed& p : laid.pages[0].items)
    if (const auto* l = std::get_if<Lines>(&p.item)) {
      if (l->story.is_body()) body.push_back(label_of(*l));
      else if (l->first_line == 0) boxes.push_back(label_of(*l));
    }
  // (The second box stands first in the text: its share is asked first.)
  std::sort(boxes.begin(), boxes.end());
  EXPECT_EQ(boxes, (std::vector<std::string>{"2.", "3.", "4.", "5."}));
  EXPECT_EQ(body, (std::vector<std::string>{"1.", "6."}));
}

// Balancing lays the columns of a section out again from a snapshot; a
// chain whose first box is laid out again must count its story again, and
// a chain laid out before the snapshot must not. The body: one line in one
// column, six lines in two balanced columns, two lines in one column, all
// numbered in one list with the chain's story of two items; the chain
// stands in one body paragraph.
TEST(TextBoxChain, ColumnBalancingCountsTheChainOnce) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  constexpr size_t BLOCKS = 9;
  struct Case {
    const char* name;
    size_t anchor;
  };
  const Case cases[] = {
      {"before the balanced section", 0},
      {"first in the balanced section", 1},
      {"inside the balanced section", 4},
      {"last in the balanced section", 6},
      {"after the balanced section", 7},
  };
  for (const Case& c : cases) {
    doc::Document d;
    add_numbered_chain(d, 2);
    d.body.clear();
    for (size_t k = 0; k < BLOCKS; ++k) {
      doc::Paragraph p = numbered();
      if (k == c.anchor) {
        // One line in each box; the first box stands first in the text.
        ASSERT_TRUE(p.insert_object(0, box_shape(2, 300, 600, 150, 27.2f), {}));
        ASSERT_TRUE(p.insert_object(0, box_shape(1, 72, 600, 150, 27.2f), {}));
      }
      d.body.push_back(doc::para_block(std::move(p)));
    }
    d.body[0].make_mut().para()->section = doc::SectionProps{};
    doc::SectionProps columns;
    columns.columns.count = 2;
    columns.columns.space = 36;
    columns.start = doc::SectionStart::Continuous;
    d.body[6].make_mut().para()->section = columns;
    d.last_section.start = doc::SectionStart::Continuous;

    const DocLayout laid = test::lay_out(d);
    ASSERT_EQ(laid.pages.size(), 1u) << c.name;
    std::vector<std::string> body(BLOCKS), boxes;
    std::map<float, size_t> column_lines;
    for (const Placed& p : laid.pages[0].items) {
      const auto* l = std::get_if<Lines>(&p.item);
      if (l == nullptr) continue;
      if (!l->story.is_body()) {
        boxes.push_back(label_of(*l) + " at " + std::to_string(static_cast<int>(l->origin.x)));
      } else if (l->path.size() == 1 && l->path[0] < BLOCKS) {
        EXPECT_TRUE(body[l->path[0]].empty()) << c.name << ": paragraph " << l->path[0] << " shown twice";
        body[l->path[0]] = label_of(*l);
        if (l->path[0] >= 1 && l->path[0] <= 6) column_lines[l->origin.x] += 1;
      }
    }
    // The columns were balanced: three lines each.
    EXPECT_EQ(column_lines.size(), 2u) << c.name;
    for (const auto& [x, n] : column_lines) EXPECT_EQ(n, 3u) << c.name << " column at " << x;
    // The chain's two items follow the label of its paragraph, one per box.
    const size_t first_item = c.anchor + 2;
    EXPECT_EQ(boxes, (std::vector<std::string>{std::to_string(first_item) + ". at 79",
                                               std::to_string(first_item + 1) + ". at 307"}))
        << c.name;
    std::vector<std::string> expected;
    for (size_t k = 0; k < BLOCKS; ++k) expected.push_back(std::to_string(k <= c.anchor ? k + 1 : k + 3) + ".");
    EXPECT_EQ(body, expected) << c.name;
  }
}

// A table cell of turned text is laid out to be measured before it is laid
// out for good (and again when its row turns out longer); a chain anchored
// in it must count its story once, like the list numbers around it.
TEST(TextBoxChain, ATurnedCellCountsTheChainOnce) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  for (const doc::TextDirection direction : {doc::TextDirection::Up, doc::TextDirection::Down}) {
    for (const bool exact_row : {false, true}) {
      SCOPED_TRACE(std::string(direction == doc::TextDirection::Up ? "up" : "down") +
                   (exact_row ? ", exact row" : ", free row"));
      doc::Document d;
      add_numbered_chain(d, 2);
      doc::Paragraph anchor = numbered();
      ASSERT_TRUE(anchor.insert_object(0, box_shape(2, 300, 600, 150, 27.2f), {}));
      ASSERT_TRUE(anchor.insert_object(0, box_shape(1, 72, 600, 150, 27.2f), {}));
      doc::Table t = doc::Table::make(1, 2, 400);
      t.rows[0].cells[0].props.text_direction = direction;
      t.rows[0].cells[0].blocks.clear();
      t.rows[0].cells[0].blocks.push_back(doc::para_block(std::move(anchor)));
      // A taller neighbour lengthens the row past the first measure, so the
      // turned cell is laid out a third time.
      t.rows[0].cells[1].blocks.clear();
      t.rows[0].cells[1].blocks.push_back(doc::para_block(lines_para(6)));
      if (exact_row) {
        t.rows[0].props.height = 90;
        t.rows[0].props.height_rule = doc::HeightRule::Exact;
      }
      d.body.clear();
      d.body.push_back(doc::para_block(numbered()));
      d.body.push_back(doc::make_block(doc::Block(std::move(t))));
      d.body.push_back(doc::para_block(numbered()));

      const DocLayout laid = test::lay_out(d);
      ASSERT_EQ(laid.pages.size(), 1u);
      std::vector<std::string> body, boxes;
      for (const Placed& p : laid.pages[0].items) {
        const auto* l = std::get_if<Lines>(&p.item);
        if (l == nullptr) continue;
        if (!l->story.is_body()) boxes.push_back(label_of(*l));
        else if (l->path.size() == 1) body.push_back(label_of(*l));
      }
      // The paragraph before the table is 1, the one in the cell 2, the
      // chain's items 3 and 4, the paragraph after the table 5.
      EXPECT_EQ(boxes, (std::vector<std::string>{"3.", "4."}));
      EXPECT_EQ(body, (std::vector<std::string>{"1.", "5."}));
    }
  }
}

TEST(TextBox, AStoryHoldingItsOwnBoxShowsNothingInIt) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  doc::Paragraph inner = test::line("outer");
  ASSERT_TRUE(inner.insert_object(0, box_shape(1, 0, 0, 100, 60), {}));
  doc::BlockList story;
  story.push_back(doc::para_block(std::move(inner)));
  add_box(d, 1, std::move(story));
  anchor_shapes(d, {box_shape(1, 72, 300, 150, 100)});
  test::CtxFor ctx(d);
  const std::vector<Placed> items = textbox::box_items(ctx.ctx, 1, {72, 300, 150, 100}, 0);
  // The story once, with the frame of the box inside it but not its text.
  EXPECT_EQ(pieces(items), (std::vector<std::string>{"0:0-1"}));
  EXPECT_TRUE(ctx.ctx.box_budget.stack.empty());
}

}  // namespace
}  // namespace brivel::layout::page
