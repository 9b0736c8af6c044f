// Captions and the renumbering of SEQ and STYLEREF fields.

#include "engine/cmd/references/references.h"
#include "references_support.h"

namespace brivel::engine {
namespace {

using namespace refs_test;
namespace refs = cmd::references;

// The caption paragraph as "style:text with [field=result] for anchors".
std::string shown(const doc::Paragraph& p) {
  // A paragraph without a style starts with a bare ":".
  std::string out = (p.props->style ? std::string(*p.props->style) : std::string()) + ":";
  // Counts the anchors met so far, since the paragraph's n-th anchor in the text stands for
  // `objects[n]`. It has to advance for objects that aren't fields as well, or later fields would
  // show the wrong instruction.
  size_t object = 0;
  for (size_t at = 0; at < p.text.size();) {
    if (p.text.compare(at, doc::OBJECT_ANCHOR.size(), doc::OBJECT_ANCHOR) == 0) {
      const auto* f = object < p.objects.size() ? p.objects[object].as<doc::obj::Field>() : nullptr;
      out += f ? "[" + f->instr + "=" + f->result + "]" : "[object]";
      ++object;
      at += doc::OBJECT_ANCHOR.size();
      continue;
    }
    // Text is copied byte by byte, which leaves characters of several bytes, such as a dash used
    // as separator, intact.
    out += p.text[at++];
  }
  return out;
}

TEST(Captions, DefaultCaptionFollowsTheCaretsBlock) {
  Session s = session_of({{"first", ""}, {"second", ""}});
  const json::Value r = ok(s, "references.caption");
  EXPECT_EQ(shown(body_para(s, 1)), R"(Caption:Figure [SEQ Figure \* ARABIC=1])");
  // "Figure " is seven bytes and the field's anchor three, so offset 10 is the end of the caption,
  // where the caret is left.
  EXPECT_EQ(r.to_compact(), R"({"anchor":{"off":10,"path":[1],"story":"body"},"focus":{"off":10,"path":[1],"story":"body"}})");
  EXPECT_EQ(body_para(s, 1).runs.size(), 1u);
  EXPECT_EQ(*body_para(s, 1).runs[0].props, doc::CharProps{});
}

// Labels are cleaned first: control characters, quotes and backslashes go, the ends are trimmed,
// and the rest is cut to 40 characters, which drops "XYZ" from the long one. If nothing is left,
// "Figure" is used. Inner spaces stay in the visible text, but in the field's name each stretch of
// them becomes one underscore, since a space would end the name.
TEST(Captions, Parameters) {
  struct Case {
    std::string_view params;
    std::string_view want;
  };
  // Values that don't fit fall back without an error: `excludeLabel` must be true itself, not 1;
  // chapter 2.7 counts as 2, while 10 and "1" give no chapter number; the separator "+" becomes
  // "-". `text` is kept as typed after ": ", hence the two spaces before "spaced". The STYLEREF
  // results are empty because these documents have no heading.
  const Case cases[] = {
      {R"({"label": "My  Big Table"})", R"(Caption:My  Big Table [SEQ My_Big_Table \* ARABIC=1])"},
      {R"({"label": "\u0001\t  "})", R"(Caption:Figure [SEQ Figure \* ARABIC=1])"},
      {R"({"label": " Fig\"u\\re\u0085 "})", R"(Caption:Figure [SEQ Figure \* ARABIC=1])"},
      {R"({"label": "abcdefghijklmnopqrstuvwxyzabcdefghijklmnXYZ"})",
       R"(Caption:abcdefghijklmnopqrstuvwxyzabcdefghijklmn [SEQ abcdefghijklmnopqrstuvwxyzabcdefghijklmn \* ARABIC=1])"},
      {R"({"label": 5})", R"(Caption:Figure [SEQ Figure \* ARABIC=1])"},
      {R"({"excludeLabel": true, "text": "Overview"})", R"(Caption:[SEQ Figure \* ARABIC=1]: Overview)"},
      {R"({"excludeLabel": 1, "text": " spaced "})", R"(Caption:Figure [SEQ Figure \* ARABIC=1]:  spaced )"},
      {R"({"format": "upperRoman"})", R"(Caption:Figure [SEQ Figure \* ROMAN=I])"},
      {R"({"format": "alphabetic"})", R"(Caption:Figure [SEQ Figure \* alphabetic=a])"},
      {R"({"format": "Roman"})", R"(Caption:Figure [SEQ Figure \* ARABIC=1])"},
      {R"({"chapter": 2, "separator": "\u2014"})",
       "Caption:Figure [STYLEREF 2 \\s=]\u2014[SEQ Figure \\* ARABIC \\s 2=1]"},
      {R"({"chapter": 2.7, "separator": "+"})", R"(Caption:Figure [STYLEREF 2 \s=]-[SEQ Figure \* ARABIC \s 2=1])"},
      {R"({"chapter": 10})", R"(Caption:Figure [SEQ Figure \* ARABIC=1])"},
      {R"({"chapter": "1"})", R"(Caption:Figure [SEQ Figure \* ARABIC=1])"},
  };
  for (const Case& c : cases) {
    Session s = session_of({{"first", ""}});
    ok(s, "references.caption", c.params);
    EXPECT_EQ(shown(body_para(s, 1)), c.want) << c.params;
  }
}

TEST(Captions, PositionAboveOnlyWhenExactlyAbove) {
  // The first pair is spelled out to give the braced ones after it their type.
  for (const auto& [position, index] : {std::pair{"above", 0}, {"Above", 1}, {"below", 1}, {"", 1}}) {
    Session s = session_of({{"first", ""}});
    ok(s, "references.caption", std::string(R"({"position": ")") + position + "\"}");
    EXPECT_EQ(body_para(s, static_cast<size_t>(index)).props->style, std::optional<std::string>("Caption")) << position;
    // The caret moves into the new caption on either side of the block.
    EXPECT_EQ(s.sel.focus.path, doc::Path::top(static_cast<uint32_t>(index))) << position;
  }
}

TEST(Captions, ChapterNumbersRestartAfterEachHeading) {
  Session s = session_of({{"Start", "Heading1"}, {"Later", "Heading1"}, {"body", ""}});
  s.sel = Selection::caret(doc::Pos::body(2, 0));
  ok(s, "references.caption", R"({"chapter": 1, "separator": "."})");
  // The caret is in the first caption by now, so the second one follows it, as paragraph 4.
  ok(s, "references.caption", R"({"chapter": 1, "separator": "."})");
  // The nearest heading above is the second, which gives chapter 2, and `\s 1` restarts the
  // sequence there: 2.1, then 2.2.
  EXPECT_EQ(shown(body_para(s, 3)), R"(Caption:Figure [STYLEREF 1 \s=2].[SEQ Figure \* ARABIC \s 1=1])");
  EXPECT_EQ(shown(body_para(s, 4)), R"(Caption:Figure [STYLEREF 1 \s=2].[SEQ Figure \* ARABIC \s 1=2])");
  // One after the first heading numbers 1.1 and leaves the later ones be.
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  ok(s, "references.caption", R"({"chapter": 1, "separator": "."})");
  EXPECT_EQ(shown(body_para(s, 1)), R"(Caption:Figure [STYLEREF 1 \s=1].[SEQ Figure \* ARABIC \s 1=1])");
  // The new caption at paragraph 1 moves the later ones down by one, so the former paragraph 4 is
  // read at 5.
  EXPECT_EQ(shown(body_para(s, 5)), R"(Caption:Figure [STYLEREF 1 \s=2].[SEQ Figure \* ARABIC \s 1=2])");
}

TEST(Captions, ChapterNumberFromTheHeadingsListLabel) {
  Session s = session_of({{"Alpha", "Heading1"}, {"Beta", "Heading1"}, {"Gamma", "Heading1"}, {"body", ""}});
  doc::AbstractNum list;
  list.id = 7;
  list.levels.resize(9);
  // Gamma's full label would read "Chapter 3:", but the fields are expected to give the bare
  // number 3.
  list.levels[0].text = "Chapter %1:";
  list.levels[1].text = "(%2)";
  list.levels[1].format = doc::NumFormat::LowerRoman;
  s.doc.numbering.abstracts.push_back(list);
  // Num 3 points to the abstract list 7; the headings below refer to the 3, not to the 7.
  s.doc.numbering.nums.push_back(doc::Num{3, 7, {}, {}});
  for (uint32_t k = 0; k < 3; ++k) {
    MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(k)))->props.make_mut().numbering = doc::NumRef{3, 0};
  }
  add_field(s, 3, "STYLEREF 1 \\s");
  add_field(s, 3, "STYLEREF \"Heading 1\"");
  add_field(s, 3, "STYLEREF 1 \\n");
  add_field(s, 3, "STYLEREF 2 \\s");
  add_field(s, 3, "STYLEREF 0");
  // The nearest heading above is Gamma, the third. Naming the style gives its text, `\s` and `\n`
  // its number. Level 2 has no heading here and 0 is no heading level, so both results are empty.
  ASSERT_TRUE(refs::update_seq(s));
  EXPECT_EQ(fields_of(body_para(s, 3)),
            "STYLEREF 1 \\s=3 | STYLEREF \"Heading 1\"=Gamma | STYLEREF 1 \\n=3 | STYLEREF 2 \\s= | STYLEREF 0=");
}

TEST(Captions, SequenceSwitches) {
  Session s = session_of({{"p", ""}});
  // Each name has its own counter. For Figure: `\h` counts 1 but shows nothing, the next is 2,
  // `\c` repeats 2, `\r 5` sets 5, then come 6 as "vi", 7 because "x" is no number to reset to,
  // and 8 as "H". A SEQ without a name keeps its old result.
  const std::pair<std::string_view, std::string_view> fields[] = {
      {"SEQ Figure \\h", ""},        {"SEQ Figure", "2"},          {"SEQ Figure \\c", "2"},
      {"SEQ Table", "1"},            {"SEQ Figure \\r 5", "5"},    {"SEQ Figure \\* roman", "vi"},
      {"SEQ Figure \\r x", "7"},     {"seq  Figure \\* ALPHABETIC", "H"}, {"SEQ", "old"},
      {"SEQ Table \\* ARABIC", "2"},
  };
  for (const auto& [instr, want] : fields) add_field(s, 0, std::string(instr), "old");
  // The locked field keeps its text and doesn't advance the counter: the Figure before it was 8
  // and the one after it is 9.
  add_field(s, 0, "SEQ Figure", "locked", true);
  add_field(s, 0, "SEQ Figure", "old");
  ASSERT_TRUE(refs::update_seq(s));
  std::string want;
  for (const auto& [instr, result] : fields) want += std::string(want.empty() ? "" : " | ") + std::string(instr) + "=" + std::string(result);
  want += " | SEQ Figure=locked | SEQ Figure=9";
  EXPECT_EQ(fields_of(body_para(s, 0)), want);
}

TEST(Captions, OnlyTheBodyIsRenumbered) {
  Session s = session_of({{"p", ""}});
  const json::Value note = ok(s, "references.footnote", R"({"text": "see"})");
  const uint32_t part = static_cast<uint32_t>(*note.get("id")->as_u64());
  doc::Paragraph& in_note = *MUST(s.doc.para_mut(doc::StoryRef::part(part), doc::Path::top(0)));
  MUST(in_note.insert_object(in_note.text.size(), doc::obj::Field{"SEQ Figure", "old", false, false},
                             doc::CharPropsRef()));
  // The caption goes next to the caret's block, so the caret is put in the body's paragraph first.
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  ok(s, "references.caption");
  EXPECT_EQ(fields_of(*s.doc.para(doc::StoryRef::part(part), doc::Path::top(0))), "SEQ Figure=old");
  // The note's field isn't counted either; otherwise this caption could not be sure of number 1.
  EXPECT_EQ(shown(body_para(s, 1)), R"(Caption:Figure [SEQ Figure \* ARABIC=1])");
}

TEST(Captions, BookmarkTextStopsAtItsFirstParagraphsEnd) {
  Session s = session_of({{"Lead text here", ""}, {"next one", ""}});
  doc::Paragraph& first = *MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(0)));
  // Each offset counts the anchors already inserted. Spread starts before "text" at 5; Word's
  // start at 0 then moves "Lead" to 3-7, so its end goes in at 7.
  MUST(first.insert_object(5, doc::obj::BookmarkStart{"Spread"}, doc::CharPropsRef()));
  MUST(first.insert_object(0, doc::obj::BookmarkStart{"Word"}, doc::CharPropsRef()));
  MUST(first.insert_object(7, doc::obj::BookmarkEnd{"Word"}, doc::CharPropsRef()));
  doc::Paragraph& second = *MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(1)));
  MUST(second.insert_object(4, doc::obj::BookmarkEnd{"Spread"}, doc::CharPropsRef()));
  // The bookmark runs on to the end of "next" in the second paragraph, but only the part in its
  // first paragraph is returned, without anchors.
  EXPECT_EQ(refs::bookmark_text(s.doc, "Spread"), "text here");
  EXPECT_EQ(refs::bookmark_text(s.doc, "Word"), "Lead");
  // Names must match in case, and an unknown one gives no value, not an empty text.
  EXPECT_EQ(refs::bookmark_text(s.doc, "word"), std::nullopt);
  EXPECT_EQ(refs::bookmark_text(s.doc, "Other"), std::nullopt);
}

// Words are matched by exact spelling, and the case of the result picks the case of the numbers.
// "Roman" is neither of the accepted spellings, so it falls back to ARABIC like an unknown or
// empty word.
TEST(Captions, SeqFormatWords) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"alphabetic", "alphabetic"}, {"lowerLetter", "alphabetic"}, {"ALPHABETIC", "ALPHABETIC"},
      {"upperLetter", "ALPHABETIC"}, {"roman", "roman"},           {"lowerRoman", "roman"},
      {"ROMAN", "ROMAN"},           {"upperRoman", "ROMAN"},        {"Roman", "ARABIC"},
      {"decimal", "ARABIC"},        {"", "ARABIC"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(refs::seq_format(name), want) << name;
}

}  // namespace
}  // namespace brivel::engine
