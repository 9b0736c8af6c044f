// Recorded formatting changes as differences, in words, and resolved.

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/section/section_props.h"
#include "doc/table/table.h"
#include "engine/cmd/fmt_revisions/fmt_revisions.h"
#include "json/codec.h"
#include "json/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace brivel::engine {
namespace {

namespace fr = cmd::fmt_revisions;
using doc::CharProps;
using doc::PropChange;

// Returns `now` carrying `old` as its recorded earlier state under revision `rev`, which is the
// form the diff and resolve functions take apart. It works for any property type with an
// `fmt_change` member, from characters up to sections. Both arguments are taken by value, so the
// caller's objects stay free of the record and can be compared with the result afterwards.
template <typename T>
T with_change(T now, T old, uint32_t rev = 0) {
  now.fmt_change = PropChange<T>{rev, std::move(old)};
  return now;
}

// Comparing compact text pins the order of the items and the way numbers are written, such as
// 14.0, along with the values.
std::string compact(const std::vector<json::Value>& items) {
  return json::Value(json::Array(items.begin(), items.end())).to_compact();
}

TEST(FormatDiff, CharacterDifferences) {
  CharProps bold_on;
  bold_on.bold = true;
  CharProps bold_off;
  // An explicit false is a different state from an unset bold. Against an old state with bold on,
  // both must give the same item, with the value false.
  bold_off.bold = false;
  CharProps size12;
  size12.size = 12;
  CharProps size14;
  size14.size = 14;
  CharProps font_italic;
  font_italic.italic = true;
  CharProps font;
  font.font = "Inter";
  CharProps linked;
  linked.link = "https://example.com";
  struct Case {
    CharProps now, old;
    std::string items, words;
  };
  // An item holds only the new value: size 12 to 14 gives 14.0, and the 12 appears nowhere. When a
  // property is gone, a flag such as bold becomes false, while a size becomes null, which is
  // worded as "(default)".
  const std::vector<Case> cases = {
      {bold_on, CharProps{}, R"([{"prop":"bold","value":true}])", "Formatted: Bold"},
      {bold_off, bold_on, R"([{"prop":"bold","value":false}])", "Formatted: Not bold"},
      {CharProps{}, bold_on, R"([{"prop":"bold","value":false}])", "Formatted: Not bold"},
      {size14, size12, R"([{"prop":"size","value":14.0}])", "Formatted: Size: 14"},
      {CharProps{}, size12, R"([{"prop":"size","value":null}])", "Formatted: Size: (default)"},
      // The current members in key order, then the ones that are gone.
      {font, font_italic, R"([{"prop":"font","value":"Inter"},{"prop":"italic","value":false}])",
       "Formatted: Font: Inter, Not italic"},
      // Only the link changed: nothing to show.
      {linked, CharProps{}, "[]", "Formatted"},
  };
  for (const Case& c : cases) {
    const auto items = fr::char_diff(with_change(c.now, c.old));
    EXPECT_EQ(compact(items), c.items);
    EXPECT_EQ(fr::describe(items), c.words);
  }
  // With no recorded change there is nothing to compare against, so even bold text gives no items.
  EXPECT_TRUE(fr::char_diff(bold_on).empty());
  CharProps red;
  red.color = doc::TextColor::of(doc::Rgb{255, 0, 0});
  const auto items = fr::char_diff(with_change(red, CharProps{}));
  // The size is asserted first because the next line indexes `items[0]`. The expected wording is
  // built from the item's own value, so this checks that a colour is written as compact JSON
  // without fixing its shape here.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(fr::describe(items), "Formatted: Color: " + items[0].get("value")->to_compact());
}

TEST(FormatDiff, OtherLevels) {
  doc::ParaProps centred;
  centred.align = doc::Align::Center;
  // Only the current state has a numbering change, yet the result lists the alignment alone: that
  // record does not count as a formatting difference.
  centred.num_change = Box<doc::NumChange>(doc::NumChange{});
  EXPECT_EQ(compact(fr::para_diff(with_change(centred, doc::ParaProps{}))), R"([{"prop":"align","value":"center"}])");

  doc::RowProps tall;
  tall.height = 30;
  EXPECT_EQ(compact(fr::row_diff(with_change(tall, doc::RowProps{}))), R"([{"prop":"height","value":30.0}])");

  doc::SectionProps wide;
  wide.page_w = 800;
  doc::SectionProps with_header = wide;
  with_header.headers.default_ = 3;
  // Header references take no part.
  EXPECT_EQ(compact(fr::section_diff(with_change(with_header, doc::SectionProps{}))),
            R"([{"prop":"pageW","value":800.0}])");
}

TEST(FormatDiff, Words) {
  struct Case {
    std::string_view key, label;
  };
  // A capital starts a new word and is lowered, and the first letter is raised, so
  // "underlineColor" becomes "Underline color" and each letter of "DE" stands alone. The É cases
  // show that letters outside ASCII follow the same rule. The last key has 78 letters and its
  // label stops at 64.
  const std::vector<Case> cases = {
      {"bold", "Bold"},
      {"underlineColor", "Underline color"},
      {"autoSpaceDE", "Auto space d e"},
      {"pageNumStart", "Page num start"},
      {"", ""},
      {"émoi", "Émoi"},
      {"aÉb", "A éb"},
      {std::string_view("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"),
       "Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijkl"},
  };
  for (const Case& c : cases) EXPECT_EQ(fr::words(c.key), c.label) << c.key;
}

TEST(FormatDiff, Describe) {
  struct Case {
    std::string_view items, text;
  };
  // The items are written by hand to reach shapes a diff would not normally give. In the last case
  // the prop 7 is no string, so its label is empty and true adds nothing; the bare 3 has neither
  // label nor value and gives ": (default)"; a missing value reads like null. Numbers drop
  // trailing zeros, and 10.004 comes out as 10.
  const std::vector<Case> cases = {
      {"[]", "Formatted"},
      {R"([{"prop":"bold","value":true},{"prop":"size","value":14}])", "Formatted: Bold, Size: 14"},
      {R"([{"prop":"size","value":10.25}])", "Formatted: Size: 10.25"},
      {R"([{"prop":"size","value":10.5}])", "Formatted: Size: 10.5"},
      {R"([{"prop":"size","value":10.004}])", "Formatted: Size: 10"},
      {R"([{"prop":"size","value":0}])", "Formatted: Size: 0"},
      {R"([{"prop":"kern","value":-1.5}])", "Formatted: Kern: -1.5"},
      {R"([{"prop":"highlight","value":"yellow"}])", "Formatted: Highlight: yellow"},
      {R"([{"prop":"color","value":null}])", "Formatted: Color: (default)"},
      {R"([{"prop":"smallCaps","value":false}])", "Formatted: Not small caps"},
      {R"([{"prop":"tabs","value":[1,{"a":2}]}])", R"(Formatted: Tabs: [1,{"a":2}])"},
      {R"([{"prop":7,"value":true}, 3, {"prop":"x"}])", "Formatted: , : (default), X: (default)"},
  };
  for (const Case& c : cases) {
    const json::Value v = MUST(json::parse(c.items));
    const std::vector<json::Value> items(v.as_array()->begin(), v.as_array()->end());
    EXPECT_EQ(fr::describe(items), c.text) << c.items;
  }
  // A number that isn't finite is written as 0.
  const json::Value inf = json::Value::object({{"prop", "size"}, {"value", std::numeric_limits<double>::infinity()}});
  // JSON text has no way to write infinity, so this item is built in code instead of being parsed
  // with the cases above.
  EXPECT_EQ(fr::describe(std::vector<json::Value>{inf}), "Formatted: Size: 0");
}

TEST(FormatResolve, EachLevel) {
  CharProps now;
  now.bold = true;
  now.link = "#here";
  now.ins = 2;
  now.del = 3;
  CharProps old;
  old.italic = true;
  // The two links differ so that a reject which brought back the old link would be noticed.
  old.link = "#elsewhere";
  CharProps rejected = with_change(now, old);
  fr::resolve_char(rejected, false);
  // Rejecting brings back the old formatting, so italic returns and bold goes. The link and the
  // insertion and deletion marks are not formatting and keep their current values.
  CharProps want = old;
  want.link = "#here";
  want.ins = 2;
  want.del = 3;
  EXPECT_EQ(rejected, want);
  CharProps accepted = with_change(now, old);
  fr::resolve_char(accepted, true);
  EXPECT_EQ(accepted, now);

  doc::ParaProps para;
  para.align = doc::Align::Right;
  para.num_change = Box<doc::NumChange>(doc::NumChange{});
  doc::ParaProps plain = para;
  // This paragraph has a numbering change but no `fmt_change`. Accepting must still clear the
  // numbering record and leave the alignment as it is.
  fr::resolve_para(plain, true);
  EXPECT_FALSE(plain.num_change);
  EXPECT_EQ(plain.align, doc::Align::Right);
  // `para` still holds its numbering change, because only the copy was resolved. Rejecting must
  // therefore remove that record as well as the alignment to reach the default state.
  doc::ParaProps back = with_change(para, doc::ParaProps{});
  fr::resolve_para(back, false);
  EXPECT_EQ(back, doc::ParaProps{});

  doc::SectionProps section;
  section.page_w = 900;
  section.headers.default_ = 4;
  doc::SectionProps earlier;
  earlier.headers.default_ = 1;
  doc::SectionProps s = with_change(section, earlier);
  fr::resolve_section(s, false);
  EXPECT_EQ(s.page_w, doc::SectionProps{}.page_w);
  // Header references stay out of a reject: the current 4 is kept although the earlier state had
  // 1, while the page width does go back.
  EXPECT_EQ(s.headers.default_, 4u);
  EXPECT_FALSE(s.fmt_change);
}

// A table whose table, first row, first cell and a nested table all carry
// recorded changes, at the given depth of nesting.
doc::Table changed_table(uint32_t nested_levels) {
  doc::Table t = doc::Table::make(1, 1, 100);
  doc::TableProps wide = t.props;
  wide.width = 500;
  t.props = with_change(wide, t.props);
  doc::RowProps tall = t.rows[0].props;
  tall.height = 40;
  t.rows[0].props = with_change(tall, t.rows[0].props);
  doc::CellProps shaded = t.rows[0].cells[0].props;
  shaded.valign = doc::VAlign::Center;
  t.rows[0].cells[0].props = with_change(shaded, t.rows[0].cells[0].props);
  // Each level puts one more table inside the first cell, so an argument of 1 gives tables at
  // depths 0 and 1, and 20 gives depths 0 to 20.
  if (nested_levels > 0) {
    t.rows[0].cells[0].blocks.clear();
    t.rows[0].cells[0].blocks.push_back(doc::make_block(doc::Block(changed_table(nested_levels - 1))));
    t.rows[0].cells[0].blocks.push_back(doc::para_block(doc::Paragraph()));
  }
  return t;
}

// The depth of the deepest table whose own change is still recorded; -1
// when none is.
int deepest_recorded(const doc::BlockList& blocks, int depth) {
  int found = -1;
  for (const auto& b : blocks) {
    if (const doc::Table* t = b->table()) {
      if (t->props.fmt_change) found = std::max(found, depth);
      // The search goes into the cells whether or not this table still has its own record, so a
      // record left below a resolved table is found.
      for (const doc::Row& r : t->rows)
        for (const doc::Cell& c : r.cells) found = std::max(found, deepest_recorded(c.blocks, depth + 1));
    }
  }
  return found;
}

TEST(FormatResolve, ContainersDownToTheDepthLimit) {
  doc::BlockList body;
  body.push_back(doc::make_block(doc::Block(changed_table(1))));
  doc::Paragraph ends_section;
  doc::SectionProps section;
  section.page_w = 100;
  ends_section.section = with_change(section, doc::SectionProps{});
  body.push_back(doc::para_block(std::move(ends_section)));
  // Copied before resolving, so that the check further down notices a resolve that writes into
  // blocks both lists hold.
  const doc::BlockList kept = body;
  // False rejects, so the checks below expect the state `changed_table` started from: no width, no
  // height and cells aligned to the top. The 0 is the depth of the list passed in.
  fr::resolve_containers(body, false, 0);
  const doc::Table& t = *body[0]->table();
  EXPECT_FALSE(t.props.fmt_change);
  EXPECT_FALSE(t.props.width);
  EXPECT_FALSE(t.rows[0].props.height);
  EXPECT_EQ(t.rows[0].cells[0].props.valign, doc::VAlign::Top);
  EXPECT_EQ(deepest_recorded(body, 0), -1);
  EXPECT_EQ(body[1]->para()->section->page_w, doc::SectionProps{}.page_w);
  // The list the caller kept is untouched.
  EXPECT_EQ(deepest_recorded(kept, 0), 1);

  // Lists deeper than 16 are left alone.
  doc::BlockList deep;
  deep.push_back(doc::make_block(doc::Block(changed_table(20))));
  fr::resolve_containers(deep, true, 0);
  EXPECT_EQ(deepest_recorded(deep, 0), 20);
  // Tables in lists down to depth 16 are resolved, those below are not.
  int shallowest = 100;
  // A `std::function` captured by reference lets the lambda call itself by name.
  std::function<void(const doc::BlockList&, int)> walk = [&](const doc::BlockList& blocks, int depth) {
    for (const auto& b : blocks) {
      if (const doc::Table* t2 = b->table()) {
        if (t2->props.fmt_change) shallowest = std::min(shallowest, depth);
        for (const doc::Row& r : t2->rows)
          for (const doc::Cell& c : r.cells) walk(c.blocks, depth + 1);
      }
    }
  };
  walk(deep, 0);
  // The tables at depths 0 to 16 have lost their records, which makes 17 the first depth that
  // still has one.
  EXPECT_EQ(shallowest, 17);
}

}  // namespace
}  // namespace brivel::engine
