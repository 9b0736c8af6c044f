// Inserting a SmartArt diagram through Session::run: its size, the layout,
// items and colours read from the parameters, the Text Pane switch, the
// availability of the editing commands and the redraw at a new size.

#include "engine/cmd/smart_art/smart_art.h"
#include "engine/undo.h"
#include "graphic_support.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using cmd_test::outcome;
using cmd_test::params;
using cmd_test::real_session;
using graphic_test::first_graphic;
using graphic_test::levels_of;
using graphic_test::texts_of;

// The layout ids in the order the error messages list them.
constexpr std::string_view LAYOUTS = "basicList|process|cycle|hierarchy|pyramid|radial|matrix|venn";
// One message serves both for `items` that is no array and for an array with an element of the
// wrong type.
constexpr std::string_view ITEMS_ERROR =
    R"~(bad parameters: `items`: [string | {"text": string, "level"?: 0-7}] (a string's leading tabs are its level))~";

json::Value inserted(Session& s, const std::string& p) {
  auto r = s.run("insert.smartArt", params(p));
  // The streamed message is evaluated only when the check fails, so the error is not read from a
  // successful result.
  EXPECT_TRUE(r) << p << ": " << r.error().to_string();
  return r ? *r : json::Value();
}

// Builds a JSON array of n strings "s0", "s1" and so on. The default `number_at` lies beyond every
// index, so all elements are then strings.
std::string strings(size_t n, size_t number_at = SIZE_MAX) {
  std::string out = "[";
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ",";
    // A bare number is an element that `items` does not accept: strings(3, 1) gives ["s0",7,"s2"].
    out += i == number_at ? "7" : "\"s" + std::to_string(i) + "\"";
  }
  return out + "]";
}

// Width is held between 36 and the text width of 468, height between 36 and 2000. A value of the
// wrong type, or parameters that are no object, give the default 432 by 252 instead of an error.
TEST(SmartArtInsert, SizeOnA468PointTextWidth) {
  struct Case {
    std::string params;
    double width, height;
  };
  const Case cases[] = {
      {"{}", 432, 252},
      {R"({"width": 5000})", 468, 252},
      {R"({"width": 10})", 36, 252},
      {R"({"width": "wide"})", 432, 252},
      {R"({"height": 0})", 432, 36},
      {R"({"height": 9000})", 432, 2000},
      {R"({"width": 300.5, "height": 100})", 300.5, 100},
      {"[1, 2]", 432, 252},
  };
  for (const Case& c : cases) {
    Session s = real_session({"one"});
    const json::Value r = inserted(s, c.params);
    EXPECT_EQ(*r.get("width")->as_f64(), c.width) << c.params;
    EXPECT_EQ(*r.get("height")->as_f64(), c.height) << c.params;
    const auto* g = first_graphic(s);
    // Ends the test here when there is no graphic, because the lines below dereference the
    // pointer.
    ASSERT_TRUE(g) << c.params;
    // The answer carries doubles and the document floats, hence the cast. The case values, 300.5
    // included, are exact in both.
    EXPECT_EQ(g->w, static_cast<float>(c.width));
    EXPECT_EQ(g->graphic->w, g->w);
    EXPECT_EQ(g->graphic->h, g->h);
    EXPECT_EQ(g->graphic->kind, doc::GraphicKind::Diagram);
    // These are the drawn parts of the graphic, not the outline items of the diagram.
    EXPECT_FALSE(g->graphic->items.empty()) << c.params;
  }
}

TEST(SmartArtInsert, DefaultDiagramIsSelectedAndUndoable) {
  Session s = real_session({"one two"});
  // Offsets 3 to 7 of "one two" cover the space and the second word.
  cmd_test::select(s, 0, 3, 0, 7);
  const json::Value r = inserted(s, "{}");
  const auto sample = doc::SmartArtSpec::sample(doc::SmartArtLayout::BasicList);
  EXPECT_EQ(r.get("smartArt")->to_compact(), json::to_value(sample).to_compact());
  EXPECT_EQ(texts_of(r).size(), 5U);
  // The selected " two" gave way to the diagram, which is now selected.
  EXPECT_EQ(s.sel.anchor, doc::Pos::body(0, 3));
  // The diagram takes up three offsets in the paragraph, so a selection that starts at 3 ends at
  // 6.
  EXPECT_EQ(s.sel.focus.off, 3 + 3U);
  EXPECT_EQ(outcome(s, "smartArt.reset"), R"({"smartArt":)" + json::to_value(sample).to_compact() + "}");
  // Insertion and reset each leave a step, although the reset gave back the very diagram it
  // started from. That is why two undos are needed below.
  ASSERT_EQ(s.undo_stack.size(), 2U);
  EXPECT_EQ(s.undo_stack.front()->label, "SmartArt");
  MUST(s.run("edit.undo", json::Value::object()));
  MUST(s.run("edit.undo", json::Value::object()));
  EXPECT_FALSE(first_graphic(s));
}

// Ids are matched without regard to case or surrounding spaces, and "list" is accepted for
// basicList. Null means the default here, while smartArt.layout treats it as a missing parameter.
// The tab in the unknown id is shown as a space in the message.
TEST(SmartArtInsert, LayoutIds) {
  struct Case {
    std::string layout;
    std::string expect;
  };
  const Case cases[] = {
      {R"("Process")", "process"},
      {R"("  HIERARCHY ")", "hierarchy"},
      {R"("list")", "basicList"},
      {R"("venn")", "venn"},
      {"null", "basicList"},
      {R"("blob\tx")", "bad parameters: unknown layout `blob x`: " + std::string(LAYOUTS)},
      {"3", "bad parameters: `layout`: " + std::string(LAYOUTS)},
  };
  for (const Case& c : cases) {
    Session s = real_session({"one"});
    // The case is spliced in as raw JSON, which lets it be null or a number as well as a quoted
    // string.
    auto r = s.run("insert.smartArt", params(R"({"layout": )" + c.layout + "}"));
    const std::string got = r ? *r->get("smartArt")->get("layout")->as_string() : r.error().to_string();
    EXPECT_EQ(got, c.expect) << c.layout;
    if (!r) {
      // The parameters are checked before the document is touched: a refused insertion leaves no
      // graphic behind.
      EXPECT_FALSE(first_graphic(s)) << c.layout;
    }
  }
}

// Numbers and booleans become text, null or missing text becomes empty, and a fractional level is
// cut. Levels are then fitted to the outline: the first item goes to 0 whatever it asks for, and
// "C" with three tabs after a level 1 item ends at 2. Spaces at the start of a string are trimmed
// and give no level.
TEST(SmartArtInsert, ItemsFromStringsAndObjects) {
  struct Case {
    std::string items;
    std::string expect;  // texts and levels, or the error
  };
  const Case cases[] = {
      {R"(["A", "\tB", "\t\t\tC"])", "A0 B1 C2"},
      {R"([{"text": 5, "level": 9}])", "50"},
      {R"(["A", {"level": -2}, {"text": null, "level": 1.9}, {"text": true}])", "A0 0 1 true0"},
      {R"(["  x\ty  "])", "x y0"},
      {R"([["nested"]])", std::string(ITEMS_ERROR)},
      {R"("A")", std::string(ITEMS_ERROR)},
      {"[]", "bad parameters: `items` needs at least one item"},
      {strings(5, 2), std::string(ITEMS_ERROR)},
  };
  for (const Case& c : cases) {
    Session s = real_session({"one"});
    auto r = s.run("insert.smartArt", params(R"({"items": )" + c.items + "}"));
    std::string got;
    if (r) {
      const auto texts = texts_of(*r);
      const auto levels = levels_of(*r);
      // Each level directly follows its text: "50" is the text "5" at level 0, and an item without
      // text shows as its digit alone.
      for (size_t i = 0; i < texts.size(); ++i) got += (i ? " " : "") + texts[i] + std::to_string(levels[i]);
    } else {
      got = r.error().to_string();
    }
    EXPECT_EQ(got, c.expect) << c.items;
  }
}

TEST(SmartArtInsert, OnlyTheFirstHundredItemsAreRead) {
  Session s = real_session({"one"});
  EXPECT_EQ(texts_of(inserted(s, R"({"items": )" + strings(150) + "}")).size(), 100U);
  // A bad element past the hundredth is never looked at; among them it is.
  EXPECT_EQ(texts_of(inserted(s, R"({"items": )" + strings(150, 119) + "}")).size(), 100U);
  // Index 9 is within the first hundred, so the number there is read and refuses the whole list.
  EXPECT_EQ(outcome(s, "insert.smartArt", R"({"items": )" + strings(150, 9) + "}"), ITEMS_ERROR);
  // null keeps the layout's sample items.
  const json::Value sample = inserted(s, R"({"layout": "cycle", "items": null})");
  EXPECT_EQ(sample.get("smartArt")->get("items")->to_compact(),
            json::to_value(doc::SmartArtSpec::sample(doc::SmartArtLayout::Cycle).items).to_compact());
}

TEST(SmartArtInsert, ItemsBeforeSanitizing) {
  // Calls the parser directly, before the outline rule applies. Levels are only limited to 0 to 7
  // here: the first item keeps 7, where an inserted diagram would have it at 0, and nine tabs also
  // give 7.
  auto items = cmd::smart_art::items_of(params(R"([{"text": 5, "level": 9}, {"level": -2}, "\t\t\t\t\t\t\t\t\tdeep"])"));
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 3U);
  EXPECT_EQ((*items)[0], (doc::SmartArtItem{"5", 7}));
  EXPECT_EQ((*items)[1], (doc::SmartArtItem{"", 0}));
  EXPECT_EQ((*items)[2], (doc::SmartArtItem{"deep", 7}));
}

// `variant` is looked at first and `colors` only when it is absent. A null `variant` therefore
// gives accent1 and hides "colorful", and a `variant` of the wrong type is an error even beside a
// valid `colors`.
TEST(SmartArtInsert, ColourSchemes) {
  struct Case {
    std::string params;
    std::string expect;
  };
  const std::string error = "bad parameters: `variant`: accent1|accent2|accent3|accent4|accent5|accent6|colorful";
  const Case cases[] = {
      {R"({"colors": "Colorful"})", "colorful"},
      {R"({"variant": " accent3 "})", "accent3"},
      {R"({"variant": "accent2", "colors": "colorful"})", "accent2"},
      {R"({"variant": null, "colors": "colorful"})", "accent1"},
      {R"({"colors": 3})", error},
      {R"({"variant": true, "colors": "accent2"})", error},
      {R"({"colors": "pink"})",
       "bad parameters: unknown colours `pink`: accent1|accent2|accent3|accent4|accent5|accent6|colorful"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"one"});
    auto r = s.run("insert.smartArt", params(c.params));
    EXPECT_EQ(r ? *r->get("smartArt")->get("colors")->as_string() : r.error().to_string(), c.expect) << c.params;
  }
}

// The steps share one session and build on each other, so their order matters. Without a `value`
// the pane switches over, from closed to open and back; with one it is set, and a value that is no
// boolean, such as "no", closes it.
TEST(SmartArtTextPane, TogglesOrSetsWithoutAnUndoStep) {
  Session s = real_session({"one"});
  const struct {
    std::string params;
    std::string expect;
  } steps[] = {
      {"{}", R"({"value":true})"},
      {"{}", R"({"value":false})"},
      {R"({"value": true})", R"({"value":true})"},
      {R"({"value": true})", R"({"value":true})"},
      {R"({"value": "no"})", R"({"value":false})"},
      {"[]", R"({"value":true})"},
  };
  for (const auto& step : steps) EXPECT_EQ(outcome(s, "smartArt.textPane", step.params), step.expect) << step.params;
  EXPECT_TRUE(s.view.smart_art_pane);
  EXPECT_TRUE(s.undo_stack.empty());
  // The pane belongs to the view, so switching it must not mark the document as changed.
  EXPECT_FALSE(s.dirty);
}

TEST(SmartArtAvailability, OnlyADiagramWithItsData) {
  const std::string first = "select a SmartArt graphic first";
  const std::string foreign = "this SmartArt was made in another program: Brivel shows it but can't edit it";
  struct Case {
    const char* what;
    // The setups capture nothing, so plain function pointers can hold them.
    void (*setup)(Session&);
    std::string reason;
  };
  const Case cases[] = {
      {"nothing", [](Session&) {}, first},
      {"picture", [](Session& s) { graphic_test::add_picture(s); }, first},
      {"chart", [](Session& s) { MUST(s.run("insert.chart", params(R"({"type": "pie"})"))); }, first},
      {"foreign chart", [](Session& s) { graphic_test::add_foreign(s, doc::GraphicKind::Chart); }, first},
      {"foreign diagram", [](Session& s) { graphic_test::add_foreign(s, doc::GraphicKind::Diagram); }, foreign},
  };
  for (const Case& c : cases) {
    for (std::string_view id : {"smartArt.items", "smartArt.addShape", "smartArt.promote", "smartArt.demote",
                                "smartArt.layout", "smartArt.colors", "smartArt.reset"}) {
      // Each pair of case and command starts anew, so no command sees what an earlier one left.
      Session s = real_session({"one"});
      c.setup(s);
      // The commands run without parameters. That smartArt.items gives the reason and not its
      // message about required `items` shows that availability is checked first.
      EXPECT_EQ(outcome(s, id), "not available: " + std::string(id) + ": " + c.reason) << c.what;
    }
  }
}

TEST(SmartArtRedraw, FollowsTheSizeAndLeavesOtherObjects) {
  Session s = real_session({"one"});
  MUST(s.run("insert.smartArt", params(R"({"layout": "process", "items": ["a", "b"]})")));
  const Arc<doc::Graphic> before = first_graphic(s)->graphic;
  MUST(s.run("picture.size", params(R"({"width": 300, "height": 200})")));
  const auto* g = first_graphic(s);
  EXPECT_EQ(g->w, 300);
  EXPECT_EQ(g->h, 200);
  EXPECT_EQ(g->graphic->w, 300);
  EXPECT_EQ(g->graphic->h, 200);
  // Compares the diagram data by value: the resize changes the drawing, not the layout, items or
  // colours.
  EXPECT_EQ(**g->graphic->smart_art, **before->smart_art);
  // The drawn parts must differ, or the old drawing would merely have been given a new size.
  EXPECT_NE(g->graphic->items, before->items);
  // The old graphic stays with the undo step, unchanged.
  EXPECT_EQ(before->w, 432);

  // Pictures, charts and diagrams from other programs pass through.
  doc::InlineObject picture = doc::obj::Image{};
  const doc::InlineObject picture_before = picture;
  // Called directly, since redraw changes the object it is given in place.
  cmd::smart_art::redraw(picture, s.doc.settings.theme_colors);
  EXPECT_EQ(picture, picture_before);
  Session t = real_session({"one"});
  graphic_test::add_foreign(t, doc::GraphicKind::Diagram);
  MUST(t.run("insert.chart", params(R"({"type": "bar"})")));
  for (const doc::InlineObject& o : t.doc.para(doc::StoryRef::body(), doc::Path{0})->objects) {
    // Redraw gets a copy, because the document's own object is const here.
    doc::InlineObject copy = o;
    cmd::smart_art::redraw(copy, t.doc.settings.theme_colors);
    // Compares addresses, not contents: even an equal graphic built anew would fail, so the object
    // must still share the one it had.
    EXPECT_EQ(std::get<doc::obj::Graphic>(copy.value).graphic.get(), std::get<doc::obj::Graphic>(o.value).graphic.get());
  }
}

}  // namespace
}  // namespace brivel::engine
