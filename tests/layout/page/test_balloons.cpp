// Comment balloons: which comments get cards, replies, author colours,
// stacking cards in the margin, and the widened pages.

#include "layout/page/balloons.h"
#include "layout/page/layout_pass.h"

#include "doc/document/document.h"
#include "base/try.h"
#include "doc/object/inline_object.h"

#include <gtest/gtest.h>

namespace brivel::layout::page {
namespace {

doc::Paragraph commented(std::string_view before, std::vector<uint32_t> ids) {
  doc::Paragraph p = doc::Paragraph::with_text(before, {});
  for (uint32_t id : ids) MUST(p.insert_object(p.text.size(), doc::obj::CommentStart{id}, {}));
  p.runs.clear();
  p.runs.push_back(doc::Run{});
  p.runs.back().len = p.text.size();
  return p;
}

void add_comment(doc::Document& d, uint32_t id, std::string author, std::optional<uint32_t> parent = std::nullopt) {
  doc::Comment c;
  c.author = std::move(author);
  c.parent = parent;
  c.part = 100 + id;
  d.comments[id] = c;
  doc::Part part;
  part.kind = doc::PartKind::Comment;
  part.blocks.push_back(doc::para_block(doc::Paragraph::with_text("Comment text.", {})));
  d.parts[100 + id] = std::move(part);
}

TEST(balloons, AnchorsAndReplies) {
  doc::Document d;
  d.body.clear();
  d.body.push_back(doc::para_block(commented("Some text ", {1, 2, 1})));
  d.body.push_back(doc::para_block(commented("More", {3, 9})));
  add_comment(d, 1, "Ada");
  add_comment(d, 2, "Ben", 1);
  add_comment(d, 3, "Ada", 7);  // its parent is missing: a root
  add_comment(d, 4, "Cy", 2);   // a reply to a reply
  add_comment(d, 9, "Dee");
  const auto list = balloons::anchors(d);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, 1u);
  EXPECT_EQ(list[0].pos.off, 10u);
  EXPECT_EQ(list[1].id, 3u);
  EXPECT_EQ(list[2].id, 9u);
  const auto threads = balloons::replies(d);
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.at(1), (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(balloons::root_of(d, 4), 1u);
}

TEST(balloons, APointCommentIsAnchoredAtItsReference) {
  // A comment made at a point has a reference (its end marker) and no
  // range; a ranged comment stays anchored at its start.
  doc::Document d;
  d.body.clear();
  doc::Paragraph p = commented("Ranged ", {1});
  MUST(p.insert_object(p.text.size(), doc::obj::CommentEnd{1}, {}));
  MUST(p.insert_object(p.text.size(), doc::obj::CommentEnd{5}, {}));
  p.runs.back().len = p.text.size();
  d.body.push_back(doc::para_block(std::move(p)));
  add_comment(d, 1, "Ada");
  add_comment(d, 5, "Ben");
  const auto list = balloons::anchors(d);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, 1u);
  EXPECT_EQ(list[0].pos.off, 7u);
  EXPECT_EQ(list[1].id, 5u);
  EXPECT_EQ(list[1].pos.off, 7u + 2 * doc::OBJECT_ANCHOR.size());
}

TEST(balloons, ReplyCyclesEnd) {
  doc::Document d;
  add_comment(d, 1, "A", 2);
  add_comment(d, 2, "A", 1);
  const uint32_t root = balloons::root_of(d, 1);
  EXPECT_TRUE(root == 1 || root == 2);
}

TEST(balloons, AuthorColours) {
  doc::Document d;
  const char* authors[] = {"a", "b", "c", "d", "e", "f", "g", "A"};
  for (uint32_t i = 0; i < 8; ++i) add_comment(d, i, authors[i]);
  EXPECT_EQ(balloons::author_color(d, "a"), balloons::AUTHOR_COLORS[0]);
  EXPECT_EQ(balloons::author_color(d, "b"), balloons::AUTHOR_COLORS[1]);
  EXPECT_EQ(balloons::author_color(d, "g"), balloons::AUTHOR_COLORS[0]);
  EXPECT_EQ(balloons::author_color(d, "A"), balloons::AUTHOR_COLORS[1]);
}

TEST(balloons, Stacking) {
  struct Case {
    std::vector<std::pair<float, float>> wanted;  // anchor y, height
    float page_h;
    std::vector<std::pair<float, float>> placed;  // top, height
  };
  const Case cases[] = {
      // Two anchors on one line: the second 6 below the first.
      {{{100, 40}, {100, 30}}, 792, {{90, 40}, {136, 30}}},
      // Never above 12.
      {{{5, 20}}, 792, {{12, 20}}},
      // Near the foot: pushed up to end at 780, the one above moves up too.
      {{{700, 40}, {770, 60}}, 792, {{674, 40}, {720, 60}}},
      // No room left: later cards dropped, the last one cut at the limit.
      {{{20, 700}, {30, 100}}, 792, {{12, 700}, {718, 62}}},
      {{{20, 760}, {30, 100}}, 792, {{12, 760}}},
  };
  for (const Case& c : cases) EXPECT_EQ(balloons::stack(c.wanted, c.page_h), c.placed) << c.wanted[0].first;
}

TEST(balloons, PagesWidenedWithCards) {
  doc::Document d;
  d.body.clear();
  d.body.push_back(doc::para_block(commented("Commented ", {1, 2})));
  add_comment(d, 1, "  ");
  add_comment(d, 2, "Ben");
  LayoutCache cache;
  LayoutOptions options;
  options.balloons = true;
  const DocLayout laid = layout(d, cache, options);
  ASSERT_FALSE(laid.pages.empty());
  const Page& page = laid.pages[0];
  EXPECT_FLOAT_EQ(page.markup_width, 216);
  EXPECT_FLOAT_EQ(page.w, 612 + 216);
  // Two cards: white boxes 198 wide at x 621, the second 6 below the first.
  std::vector<geom::Rect> cards;
  bool author_line = false;
  for (const Placed& p : page.items) {
    if (const auto* f = std::get_if<Fill>(&p.item); f && f->color == doc::Rgb{255, 255, 255}) cards.push_back(f->rect);
    if (const auto* l = std::get_if<Lines>(&p.item); l && l->path == doc::Path{4294967295u}) {
      ASSERT_TRUE(l->layout);
      if (author_line) continue;
      author_line = true;
      // A blank author shows as "Author".
      EXPECT_EQ(l->layout->text_len, 6u);
    }
  }
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_FLOAT_EQ(cards[0].x, 612 + 9);
  EXPECT_FLOAT_EQ(cards[0].w, 198);
  EXPECT_FLOAT_EQ(cards[1].y, cards[0].y + cards[0].h + 6);

  // Without comments in the body nothing is widened.
  doc::Document plain;
  add_comment(plain, 1, "Ada");
  const DocLayout unwidened = layout(plain, cache, options);
  EXPECT_FLOAT_EQ(unwidened.pages[0].w, 612);
  EXPECT_FLOAT_EQ(unwidened.pages[0].markup_width, 0);
}

}  // namespace
}  // namespace brivel::layout::page
