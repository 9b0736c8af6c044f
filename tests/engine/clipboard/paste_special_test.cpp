// Paste Special: its sources and formats, the dialog request, and the
// adoption of a pasted document's pictures, lists and styles.

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/paste/paste.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/codec.h"
#include "json/reader.h"
#include "cmd_support.h"
#include "test_registry.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using doc::Pos;
using namespace cmd_test;

// Selects block 0 from offset 0 to text.size() and copies it, so the clipboard holds that one
// paragraph. The caret then moves to the empty block 1, which keeps the source text untouched by a
// later paste.
Session with_copy(std::string_view text) {
  Session s = real_session({text, ""});
  s.sel = Selection{Pos::body(0, 0), Pos::body(0, text.size())};
  MUST(s.run("edit.copy", json::Value::object()));
  s.sel = Selection::caret(Pos::body(1, 0));
  return s;
}

// Without a string in "as" the command pastes nothing: it returns the formats on offer and queues
// the same list in ui_requests for the host.
TEST(PasteSpecial, DialogCaseListsFormatsAndLeavesNoStep) {
  Session s = with_copy("plain words");
  EXPECT_EQ(outcome_of(s, "edit.pasteSpecial", json::Value::object()),
            R"({"formats":[{"id":"formatted","label":"Formatted Text"},{"id":"text","label":"Unformatted Text"}]})");
  // The result pairs each id with a label for display, while the queued request carries bare ids
  // and names the dialog under "open".
  ASSERT_EQ(s.ui_requests.size(), 1u);
  EXPECT_EQ(s.ui_requests[0].to_compact(), R"({"formats":["formatted","text"],"open":"pasteSpecial"})");
  // Only a request for the host: no undo step, no change.
  EXPECT_TRUE(s.undo_stack.empty());
  // This also holds the copy in with_copy to the same rule: copying must not mark the document as
  // changed.
  EXPECT_FALSE(s.dirty);

  // "as" as a number is the dialog case too; the texts go into the request.
  EXPECT_EQ(outcome_of(s, "edit.pasteSpecial", params(R"({"as":3,"html":"<b>x</b>"})")),
            R"({"formats":[{"id":"formatted","label":"Formatted Text"},{"id":"html","label":"HTML Format"},{"id":"text","label":"Unformatted Text"}]})");
  // Index 1, because the first request is still queued; running the command does not replace it.
  // The html comes from the parameters and joins the formats already on the clipboard.
  EXPECT_EQ(s.ui_requests[1].to_compact(), R"({"formats":["formatted","html","text"],"html":"<b>x</b>","open":"pasteSpecial"})");

  // An empty clipboard is no error in the dialog case. The request is still queued, with an empty
  // list, whereas asking for a format by name fails (see SourcesAndFailures).
  Session empty = real_session({""});
  EXPECT_EQ(outcome_of(empty, "edit.pasteSpecial", json::Value::object()), R"({"formats":[]})");
  EXPECT_EQ(empty.ui_requests[0].to_compact(), R"({"formats":[],"open":"pasteSpecial"})");
}

TEST(PasteSpecial, UiRequestsKeepTheNewest64) {
  Session s = real_session({""});
  // Each request carries its own number as text, so the survivors can be told apart. With 70
  // requests and room for 64, numbers 0 to 5 drop out and 6 becomes the front.
  for (int k = 0; k < 70; ++k) MUST(s.run("edit.pasteSpecial", params(R"({"text":")" + std::to_string(k) + "\"}")));
  ASSERT_EQ(s.ui_requests.size(), UI_REQUEST_LIMIT);
  EXPECT_EQ(s.ui_requests.front().get("text")->string_value(), "6");
  EXPECT_EQ(s.ui_requests.back().get("text")->string_value(), "69");
}

TEST(PasteSpecial, SourcesAndFailures) {
  struct Case {
    const char* copied;  // nullptr: an empty clipboard
    const char* params;
    const char* outcome;
  };
  // One byte past the limit: 16 * 1048576 is 16777216, so this string has 16777217 bytes.
  const std::string big(16 * 1048576 + 1, 'x');
  // Format names ignore case, but an unknown or empty one is a parameter error. A "text" parameter
  // replaces the copied content: with "other" given, the copied words no longer offer "formatted".
  // Text that looks like markup, such as a closed p element, also offers html, but the unfinished
  // "<p" does not. An "html" that is an empty string offers nothing and also stops "text" from
  // being read as markup. An explicit "rtf" reaches the RTF reader and fails there, while "text"
  // must itself look like RTF before rtf is offered.
  const Case cases[] = {
      {"words", R"({"as":"nope"})", "bad parameters: unknown format `nope` (formatted, rtf, html or text)"},
      {"words", R"({"as":""})", "bad parameters: unknown format `` (formatted, rtf, html or text)"},
      {"words", R"({"as":"HTML"})", "the clipboard has no html content (available: formatted, text)"},
      {"words", R"({"as":"formatted","text":"other"})",
       "the clipboard has no formatted content (available: text)"},
      {"words", R"({"as":"Formatted","text":"<p>a</p>"})",
       "the clipboard has no formatted content (available: html, text)"},
      {nullptr, R"({"as":"text"})", "the clipboard is empty"},
      {nullptr, R"({"as":"html","text":"<p"})", "the clipboard has no html content (available: text)"},
      {nullptr, R"({"as":"html","html":"","text":"<b>x</b>"})",
       "the clipboard has no html content (available: text)"},
      {nullptr, R"({"as":"rtf","rtf":"plain"})", "bad RTF: not an RTF document (it doesn't start with {\\rtf)"},
      {nullptr, R"({"as":"rtf","text":"{\\rt"})", "the clipboard has no rtf content (available: text)"},
      {nullptr, R"({"as":"text","text":""})", "the clipboard is empty"},
  };
  for (const Case& c : cases) {
    // A new session for each case, so that a clipboard filled by one case can't supply formats to
    // the next.
    Session s = c.copied ? with_copy(c.copied) : real_session({""});
    EXPECT_EQ(outcome_of(s, "edit.pasteSpecial", params(c.params)), c.outcome) << c.params;
  }
  Session s = real_session({""});
  // The limit applies to each of the three keys, even when "as" asks for another format: an
  // oversized "html" fails although plain text was requested.
  for (const char* key : {"text", "html", "rtf"}) {
    json::Value p = json::Value::object({{"as", json::Value("text")}, {key, json::Value(big)}});
    EXPECT_EQ(outcome_of(s, "edit.pasteSpecial", p), fmt::format("bad parameters: `{}` is larger than 16 MB", key));
  }
}

// RTF may arrive under "rtf" or as "text" that begins with the RTF opening after leading blanks. A
// bare, unclosed opening is still accepted and pastes nothing. Paragraphs appear in body_text
// separated by "|".
TEST(PasteSpecial, RtfPastesAsFormattedContent) {
  struct Case {
    const char* params;
    const char* text;
  };
  const Case cases[] = {
      {R"({"as":"rtf","rtf":"{\\rtf1 plain {\\b bold}\\par second}"})", "plain bold|second"},
      {R"({"as":"RTF","text":"  {\\rtf1 plain {\\b bold}}"})", "plain bold"},
      {R"({"as":"rtf","text":"{\\rtf"})", ""},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    auto result = s.run("edit.pasteSpecial", params(c.params));
    ASSERT_TRUE(result) << c.params << ": " << result.error().to_string();
    EXPECT_EQ(result->get("pastedAs")->string_value(), "rtf");
    EXPECT_EQ(test::body_text(s), c.text) << c.params;
    // The empty paste leaves no characters whose formats could be looked at.
    if (std::string_view(c.text).empty()) continue;
    const doc::Paragraph& para = *s.doc.body[0]->para();
    // In "plain bold" the bold run starts at offset 6, after "plain " with its blank, so 7 lies
    // inside it and 1 lies in the plain run.
    EXPECT_EQ(para.props_at(7).bold, std::optional<bool>(true)) << c.params;
    // Compared with "not true" rather than with nullopt, so a reader that writes an explicit false
    // for plain text passes as well.
    EXPECT_NE(para.props_at(1).bold, std::optional<bool>(true)) << c.params;
  }
  // What the reader passed over is said.
  Session noted = real_session({""});
  const json::Value result =
      MUST(noted.run("edit.pasteSpecial", params(R"({"as":"rtf","rtf":"{\\rtf1{\\header h}x}"})")));
  ASSERT_NE(result.get("warnings"), nullptr);
  EXPECT_EQ(result.get("warnings")->to_compact(), R"(["1 header or footer not read"])");
  EXPECT_EQ(test::body_text(noted), "x");
}

// HTML pastes as formatted content: runs keep their formats and links, a
// heading and list items become paragraphs of their own, a hostile link
// stays text, and the whole paste is one undo step.
TEST(PasteSpecial, PastesHtmlAsContent) {
  // The caret stands between "a" and "b". A single pasted paragraph flows into the one it lands
  // in, so no new block appears and "b" ends up behind the link.
  Session s = real_session({"ab"});
  s.sel = Selection::caret(Pos::body(0, 1));
  MUST(s.run("edit.pasteSpecial",
             params(R"({"as":"html","html":"<p>x <b>bold</b> <a href=\"https://example.org\">link</a></p>"})")));
  EXPECT_EQ(test::body_text(s), "ax bold linkb");
  const doc::Paragraph& para = *s.doc.body[0]->para();
  // Offsets count from the "a" that was already there: "x" is 1, "bold" covers 3 to 6 and "link"
  // covers 8 to 11. So 4 is bold, 2 is plain and 9 is linked.
  EXPECT_EQ(para.props_at(4).bold, std::optional<bool>(true));
  EXPECT_EQ(para.props_at(2).bold, std::nullopt);
  EXPECT_EQ(para.props_at(9).link, std::optional<std::string>("https://example.org"));
  EXPECT_EQ(s.undo_stack.size(), 1u);

  Session blocks = real_session({""});
  MUST(blocks.run("edit.pasteSpecial",
                  params(R"({"as":"html","html":"<h2>T</h2><ul><li>i</ul><p><a href='javascript:x'>j</a>"})")));
  // The li and p elements have no end tags in the input, yet each still ends up as a paragraph of
  // its own.
  EXPECT_EQ(test::body_text(blocks), "T|i|j");
  EXPECT_EQ(blocks.doc.body[0]->para()->props->style, std::optional<std::string>("Heading2"));
  EXPECT_TRUE(blocks.doc.body[1]->para()->props->numbering.has_value());
  EXPECT_EQ(blocks.doc.body[2]->para()->props_at(0).link, std::nullopt);

  // A picture that is not inline leaves its alternative text, and a warning.
  Session pictures = real_session({""});
  const json::Value result = MUST(pictures.run(
      "edit.pasteSpecial", params(R"({"as":"html","html":"<img src='https://example.org/a.png' alt=pic>"})")));
  ASSERT_NE(result.get("warnings"), nullptr);
  EXPECT_EQ(result.get("warnings")->to_compact(), R"~(["1 picture not loaded (the alternative text stands in)"])~");
  EXPECT_EQ(test::body_text(pictures), "pic");

  // Markup given as the "text" fallback is read as HTML too.
  Session fallback = real_session({""});
  // A number under "html" counts as absent, so the text is looked at instead. An empty string
  // there would not fall through (see SourcesAndFailures).
  MUST(fallback.run("edit.pasteSpecial", params(R"({"as":"html","html":5,"text":"<b>x</b>"})")));
  EXPECT_EQ(test::body_text(fallback), "x");
  EXPECT_EQ(fallback.doc.body[0]->para()->props_at(0).bold, std::optional<bool>(true));
}

TEST(PasteSpecial, PastesByFormat) {
  Session s = with_copy("kept");
  // The copy made by with_copy was plain, so the source is made bold and copied again. The change
  // goes straight to the document, not through a command, and so adds no undo step to the count
  // below.
  ASSERT_TRUE(s.doc.format_range(Pos::body(0, 0), Pos::body(0, 4), [](doc::CharProps& c) { c.bold = true; }));
  s.sel = Selection{Pos::body(0, 0), Pos::body(0, 4)};
  MUST(s.run("edit.copy", json::Value::object()));
  s.sel = Selection::caret(Pos::body(1, 0));
  // "keep" is another name for "formatted", and the result reports the latter. Anchor and focus
  // coincide at offset 4 of block 1: the caret ends behind the four pasted letters.
  EXPECT_EQ(outcome_of(s, "edit.pasteSpecial", params(R"({"as":"keep"})")),
            R"({"anchor":{"off":4,"path":[1],"story":"body"},"focus":{"off":4,"path":[1],"story":"body"},"pastedAs":"formatted"})");
  EXPECT_EQ(s.doc.body[1]->para()->props_at(1).bold, std::optional<bool>(true));
  // No selection is set here, so the text goes in where the last paste left the caret, after
  // "kept" in block 1. The CR LF pair makes one paragraph break, not two.
  MUST(s.run("edit.pasteSpecial", params(R"({"as":"unformatted","text":"a\r\nb"})")));
  EXPECT_EQ(test::body_text(s), "kept|kepta|b");
  // Unformatted text blends with the text before the caret.
  EXPECT_EQ(s.doc.body[2]->para()->props_at(1).bold, std::optional<bool>(true));
  // One step for each of the two pastes.
  EXPECT_EQ(s.undo_stack.size(), 2u);
}

// Calls adopt directly, without the clipboard. The target and the pasted document are set up to
// collide in picture bytes, list ids and a style id, so each merging rule shows in the result.
TEST(PasteAdopt, PicturesListsStylesAndParts) {
  Session s = real_session({"target"});
  const std::string png_a = s.doc.add_media({1, 2, 3}, "png");
  doc::AbstractNum abs;
  // The ids 4 and 7 are deliberately not the first possible ones: new ids must follow the highest
  // in use, not the number of entries.
  abs.id = 4;
  s.doc.numbering.abstracts.push_back(abs);
  doc::Num num;
  num.id = 7;
  num.abstract_id = 4;
  s.doc.numbering.nums.push_back(num);
  doc::Style own;
  own.id = "Quote";
  // Both documents have a style "Quote" under different names, so the name tells which of the two
  // survived.
  own.name = "Target quote";
  s.doc.styles.make_mut().upsert(own);

  doc::Document pasted = test::document({"one", "two", "three"});
  pasted.media["image1.png"] = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
  // New bytes under a key without an extension, which forces both a new name and a default
  // extension.
  pasted.media["pic"] = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{9});
  doc::AbstractNum pa;
  pa.id = 0;
  pasted.numbering.abstracts.push_back(pa);
  doc::Num pn;
  pn.id = 1;
  pn.abstract_id = 0;
  pasted.numbering.nums.push_back(pn);
  doc::Style quote;
  quote.id = "Quote";
  quote.name = "Pasted quote";
  pasted.styles.make_mut().upsert(quote);
  doc::Style fresh;
  fresh.id = "Fresh";
  fresh.name = "Fresh";
  pasted.styles.make_mut().upsert(fresh);
  {
    doc::Paragraph& p0 = *pasted.body[0].make_mut().para();
    p0.props.make_mut().numbering = doc::NumRef{1, 2};
    doc::Paragraph& p1 = *pasted.body[1].make_mut().para();
    // No list 99 is defined in the pasted document. Its number must not be carried over, since it
    // could point at an unrelated list in the target.
    p1.props.make_mut().numbering = doc::NumRef{99, 0};
    doc::Paragraph& p2 = *pasted.body[2].make_mut().para();
    doc::InlineObject::Image image;
    image.media = "pic";
    ASSERT_TRUE(pasted.insert_object(Pos::body(2, 0), doc::InlineObject(image), {}));
    (void)p2;
  }
  doc::Part box;
  box.kind = doc::PartKind::TextBox;
  pasted.parts.emplace(5, box);
  doc::Part header;
  header.kind = doc::PartKind::Header;
  pasted.parts.emplace(6, header);

  // Merges pictures, lists and styles into s.doc right away and returns the blocks and parts as a
  // fragment, with their references rewritten to the target's ids and names.
  doc::Fragment fragment = cmd::paste::adopt(s, std::move(pasted));
  // Equal bytes reuse the stored name; the name without "." gets "png".
  EXPECT_EQ(s.doc.media.size(), 2u);
  EXPECT_TRUE(s.doc.media.contains(png_a));
  // Abstract lists from 5, lists from 8.
  ASSERT_EQ(s.doc.numbering.abstracts.size(), 2u);
  EXPECT_EQ(s.doc.numbering.abstracts[1].id, 5u);
  ASSERT_EQ(s.doc.numbering.nums.size(), 2u);
  EXPECT_EQ(s.doc.numbering.nums[1].id, 8u);
  EXPECT_EQ(s.doc.numbering.nums[1].abstract_id, 5u);
  // Only the missing style is added.
  EXPECT_EQ(s.doc.styles->get("Quote")->name, "Target quote");
  EXPECT_TRUE(s.doc.styles->get("Fresh"));

  ASSERT_EQ(fragment.blocks.size(), 3u);
  // Pasted list 1 became list 8 and the second value, 2, is kept. The reference to the undefined
  // list 99 becomes {0, 0}.
  EXPECT_EQ(fragment.blocks[0].para()->props->numbering, (doc::NumRef{8, 2}));
  EXPECT_EQ(fragment.blocks[1].para()->props->numbering, (doc::NumRef{0, 0}));
  const auto* image = fragment.blocks[2].para()->objects.at(0).as<doc::InlineObject::Image>();
  ASSERT_TRUE(image);
  // The object's reference follows the renaming from "pic"; left unchanged, it would name no
  // picture in the target.
  EXPECT_EQ(image->media, "image2.png");
  // Of the two parts only the text box comes along, under its old key 5; the header is dropped.
  ASSERT_EQ(fragment.parts.size(), 1u);
  EXPECT_TRUE(fragment.parts.contains(5));
}

// With nothing in use, abstract lists are numbered from 0 and lists from 1, whatever ids they had
// before: 30 becomes 0 and 40 becomes 1.
TEST(PasteAdopt, EmptyTargetListsStartAtZeroAndOne) {
  Session s = real_session({""});
  doc::Document pasted = test::document({"x"});
  doc::AbstractNum pa;
  pa.id = 30;
  pasted.numbering.abstracts.push_back(pa);
  doc::Num pn;
  pn.id = 40;
  pn.abstract_id = 31;  // not defined: stays
  pasted.numbering.nums.push_back(pn);
  // Cleared explicitly, so the starting ids don't depend on what a new session brings along.
  s.doc.numbering.abstracts.clear();
  s.doc.numbering.nums.clear();
  (void)cmd::paste::adopt(s, std::move(pasted));
  EXPECT_EQ(s.doc.numbering.abstracts.at(0).id, 0u);
  EXPECT_EQ(s.doc.numbering.nums.at(0).id, 1u);
  EXPECT_EQ(s.doc.numbering.nums.at(0).abstract_id, 31u);
}

}  // namespace
}  // namespace brivel::engine
