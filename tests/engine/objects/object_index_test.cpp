// The Selection Pane order of a body's objects: the list, the lookup of one
// index, and the select commands that go through them, on a body with
// objects among other anchors, in table cells, in nested tables and past
// the depth the walks stop at.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/objects/objects.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using cmd_test::outcome;
using cmd_test::real_session;

doc::InlineObject shape(float w) {
  doc::obj::Shape s;
  s.w = w;
  s.h = 10;
  return s;
}

// A paragraph "x", then an anchor for each object in order.
doc::Paragraph para_with(std::vector<doc::InlineObject> objects) {
  doc::Paragraph p = doc::Paragraph::with_text("x", doc::CharProps{});
  for (auto& object : objects) {
    p.text += doc::OBJECT_ANCHOR;
    p.objects.push_back(std::move(object));
  }
  p.normalize();
  return p;
}

// `depth` tables one inside the other's first cell; the innermost cell
// holds a paragraph with a shape `w` wide.
doc::Table nested(uint32_t depth, float w) {
  doc::Table t = doc::Table::make(1, 1, 100);
  t.rows[0].cells[0].blocks.clear();
  if (depth <= 1) {
    t.rows[0].cells[0].blocks.push_back(doc::para_block(para_with({shape(w)})));
  } else {
    t.rows[0].cells[0].blocks.push_back(doc::make_block(doc::Block(nested(depth - 1, w))));
  }
  return t;
}

// What the pane lists, read the slow way: every paragraph path, looked up
// one by one.
std::vector<doc::Pos> listed_by_paths(const doc::Document& d) {
  std::vector<doc::Pos> out;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
    for (uint64_t off : para->object_offsets()) {
      auto hit = para->object_at(off);
      if (hit && cmd::objects::is_object(*hit->first)) out.push_back(doc::Pos{doc::StoryRef::body(), path, off});
    }
  }
  return out;
}

std::string widths(const std::vector<cmd::objects::ObjRef>& list) {
  std::string out;
  for (const auto& [pos, object] : list) out += fmt::format("{}/{} ", pos.path.to_string(), cmd::objects::obj_size(object).first);
  return out;
}

TEST(ObjectIndex, ListAndLookupFollowReadingOrder) {
  auto s = real_session({"a", "b"});
  doc::Document& d = s.doc;
  d.body.clear();
  // A bookmark anchor between two shapes is not an object; a paragraph
  // with more anchors than objects lists the objects it has.
  doc::Paragraph first = para_with({shape(1), doc::obj::BookmarkStart{}, shape(2)});
  d.body.push_back(doc::para_block(std::move(first)));
  doc::Table table = doc::Table::make(2, 2, 200);
  table.rows[0].cells[1].blocks.clear();
  table.rows[0].cells[1].blocks.push_back(doc::para_block(para_with({shape(3)})));
  table.rows[1].cells[0].blocks.push_back(doc::make_block(doc::Block(nested(2, 4))));
  table.rows[1].cells[1].blocks.push_back(doc::para_block(para_with({shape(5)})));
  d.body.push_back(doc::make_block(doc::Block(std::move(table))));
  // Sixteen tables deep is walked; seventeen is not.
  d.body.push_back(doc::make_block(doc::Block(nested(16, 6))));
  d.body.push_back(doc::make_block(doc::Block(nested(17, 99))));
  doc::Paragraph short_para = para_with({shape(7)});
  short_para.text += doc::OBJECT_ANCHOR;
  d.body.push_back(doc::para_block(std::move(short_para)));
  d.body.push_back(doc::para_block(para_with({})));

  const auto all = cmd::objects::all_objects(d);
  std::string deep = "2";
  for (int i = 0; i < 16 * 3; ++i) deep += "/0";
  EXPECT_EQ(widths(all), "0/1 0/2 1/0/1/0/3 1/1/0/1/0/0/0/0/0/0/4 1/1/1/1/5 " + deep + "/6 4/7 ");
  std::vector<doc::Pos> positions;
  for (const auto& ref : all) positions.push_back(ref.first);
  EXPECT_EQ(positions, listed_by_paths(d));
  for (size_t i = 0; i <= all.size(); ++i) {
    auto found = cmd::objects::object_at_index(d, i);
    if (i == all.size()) {
      EXPECT_FALSE(found) << i;
    } else {
      EXPECT_EQ(found, all[i].first) << i;
    }
  }
  EXPECT_FALSE(cmd::objects::object_at_index(d, SIZE_MAX));

  // The select commands find the same objects by index.
  EXPECT_EQ(outcome(s, "select.objects", R"({"index":3})"),
            R"({"anchor":{"off":1,"path":[1,1,0,1,0,0,0,0,0,0],"story":"body"},"focus":{"off":4,"path":[1,1,0,1,0,0,0,0,0,0],"story":"body"}})");
  EXPECT_EQ(outcome(s, "select.objects", R"({"index":7})"), "no such object");
  EXPECT_EQ(outcome(s, "select.addObject", R"({"objects":[6,0]})"),
            R"({"selected":[{"off":1,"path":[1,1,0,1,0,0,0,0,0,0],"story":"body"},{"off":1,"path":[4],"story":"body"},{"off":1,"path":[0],"story":"body"}]})");
  EXPECT_EQ(outcome(s, "select.addObject", R"({"index":7})"), "bad parameters: no picture or shape there");
}

}  // namespace
}  // namespace brivel::engine
