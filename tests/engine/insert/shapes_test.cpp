// Shapes, text boxes and cover pages through Session::run.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "engine/cmd/positions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace brivel::engine {
namespace {

using doc::Pos;
using namespace cmd_test;

// Comes back null when the position has no paragraph, when no object stands at the offset, and
// when the object there is of another kind. One ASSERT_TRUE on the result therefore covers the
// three failures, and it has to come before the first use of the pointer.
const doc::InlineObject::Shape* shape_at(const Session& s, const Pos& pos) {
  const doc::Paragraph* found = s.doc.para_at(pos);
  if (!found) return nullptr;
  const auto object = found->object_at(pos.off);
  return object ? object->first->as<doc::InlineObject::Shape>() : nullptr;
}

// A missing colour turns into the word "none", so the tables below can state "no fill" and a real
// colour in the same string column. A colour that is present reads as six upper-case digits
// without a hash sign, which is why the input `#00ff00` is expected as "00FF00".
std::string hex(const std::optional<doc::Rgb>& c) { return c ? c->hex() : "none"; }

// The table pins defaults, limits and fallbacks together. A width of 1 is raised to 4 and 5000 is
// cut to 2000, while a value of the wrong type, such as "wide", gives the default 108. The least
// height depends on the kind: a line asked for height 0 gets 1, but a connector may be 0 high, and
// its -5 also becomes 0.
TEST(InsertShape, KindsSizesColoursAndArrows) {
  const struct {
    std::string_view params;
    doc::ShapeKind kind;
    float w, h;
    std::string_view fill, stroke;
    // `floats` is true just for the three connector kinds in the table; the other kinds are
    // expected to sit in the line of text. The arrow flags don't depend on the kind: a plain
    // rectangle with "both" gets them too.
    bool floats, arrow_start, arrow_end;
  } cases[] = {
      {"{}", doc::ShapeKind::Rectangle, 108, 72, "156082", "0E405A", false, false, false},
      {R"({"kind": "line"})", doc::ShapeKind::Line, 108, 1, "none", "0E405A", false, false, false},
      {R"({"kind": "line", "height": 0})", doc::ShapeKind::Line, 108, 1, "none", "0E405A", false, false, false},
      {R"({"kind": "straightConnector", "height": 0})", doc::ShapeKind::StraightConnector, 108, 0, "none", "0E405A",
       true, false, false},
      {R"({"kind": "elbowConnector", "arrow": "end"})", doc::ShapeKind::ElbowConnector, 108, 72, "none", "0E405A",
       true, false, true},
      {R"({"kind": "curvedConnector", "height": -5})", doc::ShapeKind::CurvedConnector, 108, 0, "none", "0E405A",
       true, false, false},
      {R"({"kind": "star", "fill": "none"})", doc::ShapeKind::Star, 108, 72, "none", "0E405A", false, false, false},
      {R"({"kind": "star", "stroke": "nope"})", doc::ShapeKind::Star, 108, 72, "156082", "0E405A", false, false, false},
      {R"({"kind": "heart", "fill": "ff0000", "stroke": "#00ff00"})", doc::ShapeKind::Heart, 108, 72, "FF0000",
       "00FF00", false, false, false},
      {R"({"width": 1})", doc::ShapeKind::Rectangle, 4, 72, "156082", "0E405A", false, false, false},
      {R"({"width": 5000, "height": 5000})", doc::ShapeKind::Rectangle, 2000, 2000, "156082", "0E405A", false, false,
       false},
      {R"({"width": "wide", "height": 0.5})", doc::ShapeKind::Rectangle, 108, 1, "156082", "0E405A", false, false,
       false},
      {R"({"arrow": "both"})", doc::ShapeKind::Rectangle, 108, 72, "156082", "0E405A", false, true, true},
      {R"({"kind": "line", "arrow": "start"})", doc::ShapeKind::Line, 108, 1, "none", "0E405A", false, true, false},
      {R"({"arrow": 3})", doc::ShapeKind::Rectangle, 108, 72, "156082", "0E405A", false, false, false},
      {R"({"kind": "textBox"})", doc::ShapeKind::TextBox, 108, 72, "156082", "0E405A", false, false, false},
      {R"({"kind": "freeform"})", doc::ShapeKind::Freeform, 108, 72, "156082", "0E405A", false, false, false},
      {R"({"kind": "roundedRectangle"})", doc::ShapeKind::RoundedRectangle, 108, 72, "156082", "0E405A", false, false,
       false},
  };
  for (const auto& c : cases) {
    // A new session per case keeps an earlier shape from shifting the offsets that the next case
    // checks.
    Session s = real_session({"before after"});
    // Offset 7 lies right after "before " (six letters and a space), so the object lands in the
    // middle of the text. It takes up three offsets, which is why the selection afterwards runs
    // from 7 to 10.
    s.sel = Selection::caret(Pos::body(0, 7));
    // The answer is stored before the comparison further down, because sel_result has to read the
    // selection as the command left it. With both calls inside one EXPECT_EQ, the language
    // wouldn't fix which of them ran first.
    const std::string r = outcome(s, "insert.shape", c.params);
    // The new shape is selected.
    EXPECT_EQ(s.sel, (Selection{Pos::body(0, 7), Pos::body(0, 10)})) << c.params;
    EXPECT_EQ(r, cmd::sel_result(s).to_compact());
    const auto* shape = shape_at(s, Pos::body(0, 7));
    // This has to be an ASSERT: the checks that follow dereference the pointer.
    ASSERT_TRUE(shape) << c.params;
    EXPECT_EQ(shape->kind, c.kind) << c.params;
    EXPECT_EQ(shape->w, c.w) << c.params;
    EXPECT_EQ(shape->h, c.h) << c.params;
    EXPECT_EQ(hex(shape->fill), c.fill) << c.params;
    EXPECT_EQ(hex(shape->stroke), c.stroke) << c.params;
    EXPECT_EQ(shape->stroke_width, 1);
    // insert.shape makes no story, even for the kind `textBox`. A box with text of its own comes
    // from insert.textBox.
    EXPECT_FALSE(shape->story);
    EXPECT_EQ(shape->extra.arrow_start, c.arrow_start) << c.params;
    EXPECT_EQ(shape->extra.arrow_end, c.arrow_end) << c.params;
    // A default Float stands for a shape in the line of text. Comparing the whole struct below
    // also holds the fields not set here to their defaults.
    doc::Float placement;
    if (c.floats) {
      // In front of the text, from the column's left edge and the
      // paragraph's top.
      placement.wrap = doc::Wrap::InFrontOfText;
      placement.v_rel = doc::Anchor::Paragraph;
    }
    EXPECT_EQ(shape->float_, placement) << c.params;
  }
}

// An empty `error` means that just the "bad parameters: " prefix is checked, with some text after
// it. Where the command words the message itself, the full string is compared. The arrow value is
// matched by case, so "Both" is refused although "both" is accepted.
TEST(InsertShape, RefusalsBeforeAnythingChanges) {
  const struct {
    std::string_view params, error;
  } cases[] = {
      {R"({"arrow": "left"})", "bad parameters: `arrow`: none, start, end or both, not `left`"},
      {R"({"arrow": "Both"})", "bad parameters: `arrow`: none, start, end or both, not `Both`"},
      {R"({"kind": "hexagon"})", ""},
      {R"({"kind": "Rectangle"})", ""},
      {R"({"kind": 5})", ""},
  };
  for (const auto& c : cases) {
    Session s = real_session({"text"});
    // The document written out as text serves as the snapshot. Comparing it after the call shows
    // that the refusal came before the document was touched.
    const std::string before = doc::write_document_file(s.doc);
    const std::string got = outcome(s, "insert.shape", c.params);
    if (c.error.empty()) {
      // The reader's own words about the value.
      EXPECT_TRUE(got.starts_with("bad parameters: ")) << got;
      EXPECT_GT(got.size(), std::string_view("bad parameters: ").size());
    } else {
      EXPECT_EQ(got, c.error);
    }
    EXPECT_EQ(doc::write_document_file(s.doc), before);
  }
  // The loop accepts whatever reason follows the prefix for these kinds. This extra run makes sure
  // that the reason names the rejected value.
  Session s = real_session({"text"});
  EXPECT_NE(outcome(s, "insert.shape", R"({"kind": "hexagon"})").find("hexagon"), std::string::npos);
}

TEST(InsertShape, ASelectedCanvasTakesShapesAndTextBoxes) {
  Session s = real_session({""});
  // insert.canvas leaves the canvas selected, and the two inserts below depend on that: the
  // selection decides that they go into the canvas and not into the body's text.
  MUST(s.run("insert.canvas", params("{}")));
  const Selection on_canvas = s.sel;
  EXPECT_EQ(outcome(s, "insert.shape", R"({"kind": "ellipse"})"), cmd::sel_result(s).to_compact());
  // Adding a shape leaves the canvas selected, unlike an insert into text, which selects the new
  // shape. That lets the text box that follows land in the same canvas.
  EXPECT_EQ(s.sel, on_canvas);
  const json::Value box = MUST(s.run("insert.textBox", params(R"({"text": "in the canvas"})")));
  // The answer gives the story as a JSON number, and the same number is the key of the box's part
  // in `parts`.
  const auto id = static_cast<uint32_t>(*box.get("story")->as_u64());
  // The canvas is held as a Group object, the first object of the body's first paragraph. Its
  // children are counted there: the ellipse and the text box make two.
  const auto* canvas = s.doc.body[0]->para()->objects.at(0).as<doc::InlineObject::Group>();
  ASSERT_TRUE(canvas);
  ASSERT_EQ(canvas->children.size(), 2u);
  EXPECT_EQ(s.doc.parts.at(id).kind, doc::PartKind::TextBox);
  // No anchor of the body's text stands for them.
  EXPECT_EQ(s.doc.body[0]->para()->objects.size(), 1u);
}

// Width and height are limited as for shapes, but with other numbers: a width of 5 is raised to
// 18, and 5000 is cut to 2000. A `text` that isn't a string counts as empty. Line breaks in the
// text stay inside the one paragraph, so "one\n\ntwo\n" doesn't make four blocks.
TEST(InsertTextBox, ABoxWithOneParagraphAndTheCaretInside) {
  const struct {
    std::string_view params, text;
    float w, h;
  } cases[] = {
      {"{}", "", 144, 72},
      {R"({"text": "a\nb"})", "a\nb", 144, 72},
      {R"({"text": "one\n\ntwo\n", "width": 5, "height": 5000})", "one\n\ntwo\n", 18, 2000},
      {R"({"text": 4, "width": "x", "height": 40})", "", 144, 40},
  };
  for (const auto& c : cases) {
    Session s = real_session({"body"});
    // The caret is at the end of "body", so the box's anchor is expected at offset 4 of the body
    // while the caret itself moves into the new story.
    s.sel = Selection::caret(Pos::body(0, 4));
    const json::Value r = MUST(s.run("insert.textBox", params(c.params)));
    const auto id = static_cast<uint32_t>(*r.get("story")->as_u64());
    EXPECT_EQ(r.to_compact(), R"({"story":)" + std::to_string(id) + "}");
    const doc::Part& part = s.doc.parts.at(id);
    EXPECT_EQ(part.kind, doc::PartKind::TextBox);
    ASSERT_EQ(part.blocks.size(), 1u) << c.params;
    EXPECT_EQ(part.blocks[0]->para()->text, c.text) << c.params;
    const auto* box = shape_at(s, Pos::body(0, 4));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->kind, doc::ShapeKind::TextBox);
    // This ties the two halves together: the shape in the body points to the part that holds its
    // text. Without the link the box would have no text to show.
    EXPECT_EQ(box->story, id);
    EXPECT_EQ(box->w, c.w) << c.params;
    EXPECT_EQ(box->h, c.h) << c.params;
    EXPECT_EQ(hex(box->fill), "FFFFFF");
    EXPECT_EQ(hex(box->stroke), "000000");
    // 0.75 has an exact float form, so plain equality is sound here. The outline is thinner than
    // the width of 1 that insert.shape gives.
    EXPECT_EQ(box->stroke_width, 0.75f);
    EXPECT_EQ(box->float_, doc::Float{});
    // The caret goes to the end of the box's text, so typing continues after the given text. For
    // an empty text, that end is also the start.
    EXPECT_EQ(s.sel, Selection::caret(s.doc.end_of(doc::StoryRef::part(id))));
  }

  // Typing goes into the box; a second box can't go inside it, but one in
  // a header can be made.
  Session s = real_session({"body"});
  // The insert leaves the caret in the new box, and the next two commands rely on it: one types
  // there, the other is refused because of where the caret is.
  const auto id = static_cast<uint32_t>(*MUST(s.run("insert.textBox", params("{}"))).get("story")->as_u64());
  MUST(s.run("text.insert", params(R"({"text": "typed"})")));
  EXPECT_EQ(s.doc.parts.at(id).blocks[0]->para()->text, "typed");
  EXPECT_EQ(outcome(s, "insert.textBox"), "not available: insert.textBox: text boxes can't go inside a text box");
  // Editing the header takes the caret out of the box, so the refusal just seen no longer applies.
  MUST(s.run("insert.editHeader", params("{}")));
  EXPECT_TRUE(s.run("insert.textBox", params(R"({"text": "in the header"})")));
}

// The 26 paragraphs are 8 empty ones, the title at 8, the subtitle at 9, 14 empty ones from 10 to
// 23, the author at 24 and the date at 25. With the two body paragraphs that makes 28, and the old
// text starts at 26.
TEST(InsertCoverPage, TwentySixParagraphsBeforeTheBody) {
  Session s = real_session({"Old start", "more"});
  // The old first paragraph gets a style of its own so that two mistakes would show: the cover
  // picking up that style, or the paragraph losing it when blocks are put in front.
  s.doc.body[0].make_mut().para()->props.make_mut().style = std::string("Heading1");
  // The caret starts away from the beginning, so finding it at the very start afterwards proves
  // that the command moved it.
  s.sel = Selection::caret(Pos::body(1, 2));
  const json::Value r = MUST(s.run("insert.coverPage", params("{}")));
  EXPECT_EQ(s.sel, Selection::caret(Pos::body(0, 0)));
  EXPECT_EQ(r.to_compact(), cmd::sel_result(s).to_compact());
  ASSERT_EQ(s.doc.body.size(), 28u);

  const doc::Rgb accent{0x15, 0x60, 0x82};
  for (size_t k = 0; k < 26; ++k) {
    const doc::Paragraph& p = *s.doc.body[k]->para();
    const bool empty = k < 8 || (k >= 10 && k < 24);
    if (empty) {
      EXPECT_EQ(p.text, "") << k;
      // Comparing the whole set of properties with the defaults also shows that nothing of
      // Heading1 spread into the empty paragraphs.
      EXPECT_EQ(*p.props, doc::ParaProps{}) << k;
    }
  }
  const doc::Paragraph& title = *s.doc.body[8]->para();
  EXPECT_EQ(title.text, "Document Title");
  EXPECT_EQ(title.props->style, std::string("Title"));
  ASSERT_TRUE(title.props->borders);
  EXPECT_EQ(title.props->borders->bottom, (doc::Border{doc::BorderStyle::Single, 2, accent, 6}));
  EXPECT_FALSE(title.props->borders->top);
  EXPECT_EQ(title.props_at(1).size, 44.0f);
  EXPECT_EQ(title.props_at(1).color, doc::TextColor::of(accent));

  const doc::Paragraph& subtitle = *s.doc.body[9]->para();
  EXPECT_EQ(subtitle.text, "Document subtitle");
  EXPECT_EQ(subtitle.props->style, std::string("Subtitle"));
  // The subtitle's text carries no formatting of its own, so its look is left to the Subtitle
  // style. The title is different: it has a size and a colour set directly on its text.
  EXPECT_EQ(subtitle.props_at(1), doc::CharProps{});

  const doc::Paragraph& author = *s.doc.body[24]->para();
  // No author was given, so the session's user name stands in.
  EXPECT_EQ(author.text, s.user_name);
  EXPECT_EQ(author.props_at(1).bold, true);
  EXPECT_EQ(author.props_at(1).color, doc::TextColor::of(accent));
  EXPECT_FALSE(author.props->style);

  // The session clock says 5 March 2024.
  const doc::Paragraph& date = *s.doc.body[25]->para();
  // The form feed ends the date's own text and doesn't start another paragraph. This is why the
  // count stays at 26.
  EXPECT_EQ(date.text, "March 5, 2024\f");
  EXPECT_EQ(date.props_at(date.text.size()), doc::CharProps{});

  // The old first paragraph stays whole, with its own style.
  EXPECT_EQ(s.doc.body[26]->para()->text, "Old start");
  EXPECT_EQ(s.doc.body[26]->para()->props->style, std::string("Heading1"));
  EXPECT_EQ(s.doc.body[27]->para()->text, "more");
}

TEST(InsertCoverPage, TextsAsGivenAndANewerCoverFirst) {
  Session s = real_session({"body"});
  // An empty title is taken as given and isn't replaced by "Document Title". An author of the
  // wrong type counts as not given, so the user name is used.
  MUST(s.run("insert.coverPage", params(R"({"title": "", "subtitle": "Second edition", "author": 7})")));
  const doc::Paragraph& title = *s.doc.body[8]->para();
  EXPECT_EQ(title.text, "");
  EXPECT_EQ(title.props->style, std::string("Title"));
  EXPECT_TRUE(title.props->borders);
  // An empty title has no characters to carry the size, so it is kept on the paragraph mark. Text
  // typed there later can then take it up.
  EXPECT_EQ(title.mark->size, 44.0f);
  EXPECT_EQ(s.doc.body[9]->para()->text, "Second edition");
  EXPECT_EQ(s.doc.body[24]->para()->text, s.user_name);

  MUST(s.run("insert.coverPage", params(R"({"title": "Field Guide", "author": "The Studio"})")));
  // The second cover goes in front of the first: 26 + 26 + 1 = 53 blocks. The first cover's title
  // moves from 8 to 34, its subtitle from 9 to 35, and the body text ends up at 52.
  ASSERT_EQ(s.doc.body.size(), 53u);
  EXPECT_EQ(s.doc.body[8]->para()->text, "Field Guide");
  EXPECT_EQ(s.doc.body[24]->para()->text, "The Studio");
  EXPECT_EQ(s.doc.body[34]->para()->text, "");
  EXPECT_EQ(s.doc.body[35]->para()->text, "Second edition");
  EXPECT_EQ(s.doc.body[52]->para()->text, "body");
}

TEST(InsertCoverPage, BeforeATableThatBeginsTheBody) {
  Session s = real_session({"after"});
  doc::Block table(doc::Table::make(2, 2, 400));
  // Calling value() makes a failed insert stop the test here, before the indexes below are read.
  // The paragraph "after" is now block 1, where the caret is put next.
  s.doc.insert_block(doc::StoryRef::body(), doc::Path::top(0), std::move(table)).value();
  s.sel = Selection::caret(Pos::body(1, 3));
  MUST(s.run("insert.coverPage", params("{}")));
  ASSERT_EQ(s.doc.body.size(), 28u);
  EXPECT_EQ(s.doc.body[8]->para()->text, "Document Title");
  // The table follows the cover directly at 26, and no extra paragraph is put between them: 26
  // cover paragraphs, the table and "after" make 28.
  EXPECT_TRUE(s.doc.body[26]->is_table());
  EXPECT_EQ(s.sel, Selection::caret(Pos::body(0, 0)));
}

}  // namespace
}  // namespace brivel::engine
