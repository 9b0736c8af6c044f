// Footnotes and endnotes: inserting, converting, visiting, listing and
// their numbering options.

#include "engine/cmd/references/references.h"
#include "references_support.h"

namespace brivel::engine {
namespace {

using namespace refs_test;

// The note references of the body paragraph as "kind id custom".
std::vector<std::string> refs_in(const doc::Paragraph& p) {
  // The custom mark comes last and is empty for an automatically numbered note, so such an entry
  // ends in a space: "footnote 1 ".
  std::vector<std::string> out;
  for (const doc::InlineObject& o : p.objects) {
    if (const auto* r = o.as<doc::obj::NoteRef>()) {
      // The kind's enum value is the index into the names, so the order of NOTE_KIND_NAMES has to
      // follow the order of the enum.
      out.push_back(std::string(doc::NOTE_KIND_NAMES[static_cast<size_t>(r->kind)]) + " " + std::to_string(r->id) +
                    " " + r->custom);
    }
  }
  return out;
}

TEST(Notes, AFootnoteWithoutParameters) {
  Session s = session_of({{"Text", ""}});
  // Paragraph and offset, twice: equal ends make a caret, here after the last letter of "Text".
  cmd_test::select(s, 0, 4, 0, 4);
  EXPECT_EQ(outcome(s, "references.footnote"), R"({"id":1})");
  const doc::Part& part = s.doc.parts.at(1);
  EXPECT_EQ(part.kind, doc::PartKind::Footnote);
  ASSERT_EQ(part.blocks.size(), 1u);
  const doc::Paragraph& note = *part.blocks[0]->para();
  EXPECT_EQ(note.props->style, std::optional<std::string>("FootnoteText"));
  // The note opens with a reference of its own, held by the anchor character, and a space before
  // whatever the user types.
  EXPECT_EQ(note.text, std::string(doc::OBJECT_ANCHOR) + " ");
  EXPECT_EQ(refs_in(note), (std::vector<std::string>{"footnote 1 "}));
  EXPECT_EQ(note.props_at(1).style, std::optional<std::string>("FootnoteReference"));
  EXPECT_EQ(refs_in(body_para(s, 0)), (std::vector<std::string>{"footnote 1 "}));
  // Offsets count UTF-8 bytes. "Text" takes four and the anchor three, so 7 is the position right
  // after the mark and still answers with the mark's style.
  EXPECT_EQ(body_para(s, 0).props_at(7).style, std::optional<std::string>("FootnoteReference"));
  // The caret moves into the new note's part, behind the anchor and the space: 3 + 1 = 4.
  EXPECT_EQ(s.sel.focus, (doc::Pos{doc::StoryRef::part(1), doc::Path::top(0), 4}));
  EXPECT_TRUE(s.sel.is_collapsed());
}

TEST(Notes, MarksAndTexts) {
  struct Case {
    std::string_view params;
    std::string_view custom;
    std::string_view text;
  };
  // Marks lose outer white space (U+0085 included) and control characters and are held to ten
  // characters: from "ab", U+0001 and "cdefghijklmn" remains "abcdefghij". A value that isn't a
  // string acts as if it were absent. U+FFFC is dropped from the text because it would read as an
  // anchor with no object behind it.
  const Case cases[] = {
      {R"({"mark": "  ab\u0001cdefghijklmn  "})", "abcdefghij", " "},
      {R"({"mark": "   "})", "", " "},
      {R"({"mark": "\u0085*\u0085"})", "*", " "},
      {R"({"mark": 7, "text": 7})", "", " "},
      {R"({"text": "Checked."})", "", " Checked."},
      {R"({"text": "a\uFFFCb"})", "", " ab"},
  };
  for (const Case& c : cases) {
    Session s = session_of({{"Text", ""}});
    ok(s, "references.endnote", c.params);
    // The mark is stored twice, in the body's reference and in the one that opens the note, and
    // both have to agree.
    const auto* ref = body_para(s, 0).objects.at(0).as<doc::obj::NoteRef>();
    ASSERT_TRUE(ref) << c.params;
    EXPECT_EQ(ref->kind, doc::NoteKind::Endnote);
    EXPECT_EQ(ref->custom, c.custom) << c.params;
    const doc::Paragraph& note = *s.doc.parts.at(1).blocks[0]->para();
    EXPECT_EQ(note.props->style, std::optional<std::string>("EndnoteText"));
    EXPECT_EQ(note.text, std::string(doc::OBJECT_ANCHOR) + std::string(c.text)) << c.params;
    EXPECT_EQ(note.objects.at(0).as<doc::obj::NoteRef>()->custom, c.custom) << c.params;
  }
}

TEST(Notes, PartNumbersAndTheSelection) {
  Session s = session_of({{"one word here", ""}});
  EXPECT_EQ(outcome(s, "references.footnote"), R"({"id":1})");
  // Notes take their ids from the same counter as other parts. Three headers after footnote 1 use
  // up 2, 3 and 4, so the endnote below gets 5.
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(s.doc.add_part(doc::PartKind::Header, doc::BlockList()));
  // A note over a selected word replaces the word by its mark, whichever
  // way the selection runs.
  cmd_test::select(s, 0, 11, 0, 7);
  EXPECT_EQ(outcome(s, "references.endnote", R"({"text": "x"})"), R"({"id":5})");
  EXPECT_EQ(body_para(s, 0).plain_text(), "one  here");
  EXPECT_EQ(refs_in(body_para(s, 0)), (std::vector<std::string>{"footnote 1 ", "endnote 5 "}));
  // The first mark stands at 0 and takes three bytes, and "one " takes four more, which puts the
  // second at 7.
  EXPECT_EQ(body_para(s, 0).object_offsets(), (std::vector<uint64_t>{0, 7}));
  // The listing leaves out the anchor but keeps the space after it, hence " " for a note without
  // text and " x" for the other.
  EXPECT_EQ(outcome(s, "references.notes"),
            R"([{"id":1,"kind":"footnote","text":" "},{"id":5,"kind":"endnote","text":" x"}])");
}

TEST(Notes, NoNotesInHeadersFootersNotesOrComments) {
  for (doc::PartKind kind : {doc::PartKind::Header, doc::PartKind::Footer, doc::PartKind::Footnote,
                             doc::PartKind::Endnote, doc::PartKind::Comment}) {
    Session s = session_of({{"Text", ""}});
    const uint32_t id = MUST(s.doc.add_part(kind, doc::BlockList()));
    s.sel = Selection::caret(doc::Pos{doc::StoryRef::part(id), doc::Path::top(0), 0});
    // One snapshot serves both commands: a refused note must leave no trace, neither a new part
    // nor a mark.
    const std::string before = doc_json(s);
    for (std::string_view command : {"references.footnote", "references.endnote"}) {
      EXPECT_EQ(outcome(s, command), "a note can't go here (only in the text or a text box)")
          << doc::PART_KIND_NAMES[static_cast<size_t>(kind)];
      EXPECT_EQ(doc_json(s), before);
    }
  }
  // A text box belongs to the story that shows it, also through a box in
  // a box: one in a header takes no notes, one in the text does.
  for (doc::PartKind kind : {doc::PartKind::Header, doc::PartKind::Footer, doc::PartKind::Footnote,
                             doc::PartKind::Comment}) {
    for (const bool nested : {false, true}) {
      Session s = session_of({{"Text", ""}});
      const uint32_t holder = MUST(s.doc.add_part(kind, doc::BlockList()));
      // `box` is the story that receives the next shape. It starts as the holder and moves one
      // level inward on each pass, so with `nested` the chain is holder, outer box, inner box, and
      // the caret ends up in the innermost.
      uint32_t box = holder;
      for (int level = 0; level < (nested ? 2 : 1); ++level) {
        const uint32_t inner = MUST(s.doc.add_part(doc::PartKind::TextBox, doc::BlockList()));
        doc::InlineObject::Shape shape;
        shape.kind = doc::ShapeKind::TextBox;
        shape.w = 50;
        shape.h = 20;
        // This id is what ties the box to the story showing it. The refusal depends on following
        // these links outward until the holder is reached.
        shape.story = inner;
        // The part was made from an empty block list, yet it must already have a first paragraph
        // here, or MUST would fail.
        doc::Paragraph* p = MUST(s.doc.para_mut(doc::StoryRef::part(box), doc::Path::top(0)));
        ASSERT_TRUE(p->insert_object(0, doc::InlineObject(shape), doc::CharProps{}));
        box = inner;
      }
      s.sel = Selection::caret(doc::Pos{doc::StoryRef::part(box), doc::Path::top(0), 0});
      const std::string before = doc_json(s);
      EXPECT_EQ(outcome(s, "references.footnote"), "a note can't go here (only in the text or a text box)")
          << doc::PART_KIND_NAMES[static_cast<size_t>(kind)] << nested;
      EXPECT_EQ(doc_json(s), before);
    }
  }
  // Text boxes keep their notes.
  Session s = session_of({{"Text", ""}});
  ok(s, "insert.textBox", R"({"text": "boxed"})");
  ASSERT_EQ(s.doc.parts.size(), 1u);
  const uint32_t box = s.doc.parts.begin()->first;
  ASSERT_EQ(s.doc.parts.begin()->second.kind, doc::PartKind::TextBox);
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::part(box), doc::Path::top(0), 0});
  // The box is the only part so far, so the note's part gets the id right after it.
  EXPECT_EQ(outcome(s, "references.footnote"), "{\"id\":" + std::to_string(box + 1) + "}");
  EXPECT_EQ(refs_in(*s.doc.para(doc::StoryRef::part(box), doc::Path::top(0))),
            (std::vector<std::string>{"footnote " + std::to_string(box + 1) + " "}));
}

TEST(Notes, Convert) {
  Session s = session_of({{"Text", ""}});
  for (std::string_view id : {"references.footnote", "references.footnote", "references.endnote"}) {
    // Each insertion leaves the caret inside the new note, where another note would be refused, so
    // it goes back to the start of the body. Every mark therefore lands before the earlier ones,
    // giving the order 3, 2, 1.
    s.sel = Selection::caret(doc::Pos::body(0, 0));
    ok(s, id);
  }
  // The cases share one session, so their order matters. Two footnotes and an endnote become three
  // endnotes (2 converted), the repeat finds nothing to do, the swap turns all three into
  // footnotes, and the rest change nothing.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"to": "endnotes"})", R"({"converted":2})"},
      {R"({"to": "endnote"})", R"({"converted":0})"},
      {R"({"to": "swap"})", R"({"converted":3})"},
      {R"({"to": "footnotes"})", R"({"converted":0})"},
      {R"({"to": "footnote"})", R"({"converted":0})"},
      {R"({"to": "Footnote"})", R"(bad parameters: unknown `to` "Footnote"; use endnote, footnote or swap)"},
      {R"({"to": "a\"b\\\u0001"})", R"(bad parameters: unknown `to` "a\"b\\\u{1}"; use endnote, footnote or swap)"},
      {R"({"to": 1})", "bad parameters: `to` (string) is required"},
      {R"({})", "bad parameters: `to` (string) is required"},
  };
  // `outcome` gives the result as compact JSON or, on failure, the error's message, so one
  // comparison covers both kinds of case.
  for (const auto& [p, want] : cases) EXPECT_EQ(outcome(s, "references.convertNotes", p), want) << p;
  // Conversion changes the kind only: ids and places in the text stay, and the former endnote 3 is
  // now a footnote too.
  EXPECT_EQ(refs_in(body_para(s, 0)), (std::vector<std::string>{"footnote 3 ", "footnote 2 ", "footnote 1 "}));
}

TEST(Notes, NextFootnoteWraps) {
  Session s = session_of({{"aaaa", ""}, {"bbbb", ""}});
  cmd_test::select(s, 0, 2, 0, 2);
  ok(s, "references.footnote");
  cmd_test::select(s, 1, 1, 1, 1);
  ok(s, "references.endnote");
  // From inside the second note: the first reference of the body.
  const doc::Pos first = doc::Pos::body(0, 2);
  // This reference is an endnote's. The command stops at it all the same, so both kinds are
  // visited.
  const doc::Pos second = doc::Pos::body(1, 1);
  ok(s, "references.nextFootnote");
  EXPECT_EQ(s.sel.focus, first);
  ok(s, "references.nextFootnote");
  EXPECT_EQ(s.sel.focus, second);
  ok(s, "references.nextFootnote");
  EXPECT_EQ(s.sel.focus, first) << "from the last reference it wraps";
  // Offset 4 is just past the mark, which takes bytes 1 to 3 of the second paragraph. No reference
  // follows, so the search starts over at the top.
  s.sel = Selection::caret(doc::Pos::body(1, 4));
  ok(s, "references.nextFootnote");
  EXPECT_EQ(s.sel.focus, first);

  Session none = session_of({{"plain", ""}});
  cmd_test::select(none, 0, 1, 0, 3);
  ok(none, "references.nextFootnote");
  // With no notes the command still succeeds and leaves the selection alone, both its ends
  // included, rather than collapsing it.
  EXPECT_EQ(none.sel, (Selection{doc::Pos::body(0, 1), doc::Pos::body(0, 3)}));
}

TEST(Notes, OptionErrors) {
  // Without a `kind` the footnote rules apply, which is why "docEnd" alone is refused. Names are
  // case-sensitive. The last three cases drop one bad key at a time and so show the reading order:
  // endnoteFormat, kind, numFmt, scope.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"kind": "endnote", "pos": "pageBottom"})",
       R"(bad parameters: `pos` "pageBottom" doesn't apply here; use sectEnd or docEnd)"},
      {R"({"pos": "docEnd"})", R"(bad parameters: `pos` "docEnd" doesn't apply here; use pageBottom or beneathText)"},
      {R"({"pos": "bottom"})", R"(bad parameters: `pos` "bottom" doesn't apply here; use pageBottom or beneathText)"},
      {R"({"kind": "Endnote"})", R"(bad parameters: unknown `kind` "Endnote"; use footnote or endnote)"},
      {R"({"kind": "endnote", "numRestart": "eachPage"})", "bad parameters: endnotes can't start again on each page"},
      {R"({"numRestart": "never"})",
       R"(bad parameters: unknown `numRestart` "never"; use continuous, eachSect or eachPage)"},
      {R"({"numFmt": "Roman"})", R"(bad parameters: unknown number format "Roman")"},
      {R"({"footnoteFormat": "x\ty"})", R"(bad parameters: unknown number format "x\ty")"},
      {R"({"scope": "all"})", R"(bad parameters: unknown `scope` "all"; use document or section)"},
      // The first bad parameter in reading order wins.
      {R"({"scope": "all", "numFmt": "bad", "kind": "bad", "endnoteFormat": "worse"})",
       R"(bad parameters: unknown number format "worse")"},
      {R"({"scope": "all", "numFmt": "bad", "kind": "bad"})",
       R"(bad parameters: unknown `kind` "bad"; use footnote or endnote)"},
      {R"({"scope": "all", "numFmt": "bad"})", R"(bad parameters: unknown number format "bad")"},
  };
  for (const auto& [p, want] : cases) {
    // A new session for each case keeps one case from hiding a change made by another.
    Session s = session_of({{"Text", ""}});
    const std::string before = doc_json(s);
    EXPECT_EQ(outcome(s, "references.noteOptions", p), want) << p;
    EXPECT_EQ(doc_json(s), before) << p;
  }
}

TEST(Notes, OptionsReport) {
  Session s = session_of({{"Text", ""}});
  // Called without parameters on a new document, the command reports the values in force, filling
  // in defaults for fields that were never set.
  EXPECT_EQ(outcome(s, "references.noteOptions"),
            R"({"endnote":{"numFmt":"lowerRoman","numRestart":"continuous","numStart":1,"pos":"docEnd"},)"
            R"("endnoteFormat":"lowerRoman",)"
            R"("footnote":{"numFmt":"decimal","numRestart":"continuous","numStart":1,"pos":"pageBottom"},)"
            R"("footnoteFormat":"decimal"})");
}

TEST(Notes, NumStart) {
  // Numbers are rounded, then held to 1 to 32767: 2.5 gives 3, -7 gives 1 and 100000 gives 32767.
  // A string or a number as huge as 1e300 is passed over without an error and leaves the field
  // unset.
  const std::pair<std::string_view, std::optional<uint32_t>> cases[] = {
      {"0", 1}, {"2.5", 3}, {"3.49", 3}, {"-7", 1}, {"100000", 32767}, {"\"5\"", std::nullopt}, {"1e300", std::nullopt},
  };
  for (const auto& [value, want] : cases) {
    Session s = session_of({{"Text", ""}});
    // The value is pasted in as raw JSON, so the string case has to bring its own quotes.
    ok(s, "references.noteOptions", std::string(R"({"numStart": )") + std::string(value) + "}");
    EXPECT_EQ(s.doc.settings.footnote_pr.num_start, want) << value;
  }
}

// Three sections of one paragraph each; section 1 has its own footnote
// format and start.
Session three_sections() {
  Session s = session_of({{"a", ""}, {"b", ""}, {"c", ""}});
  // Section properties on a paragraph end a section there. Two such paragraphs make the first two
  // sections; the third has no closing paragraph and keeps its properties in last_section.
  for (uint32_t k = 0; k < 2; ++k) {
    doc::Paragraph& p = *MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(k)));
    p.section = doc::SectionProps();
    p.section->footnote_pr.num_fmt = doc::NumFormat::UpperLetter;
    p.section->footnote_pr.num_start = 4;
  }
  // Only the format is set here. The last section has no start number of its own.
  s.doc.last_section.footnote_pr.num_fmt = doc::NumFormat::UpperLetter;
  return s;
}

TEST(Notes, OptionScopes) {
  // Document scope: the settings change and every section lets go of the
  // same fields.
  Session s = three_sections();
  const json::Value r = ok(s, "references.noteOptions", R"({"numFmt": "lowerRoman", "numRestart": "eachPage"})");
  EXPECT_EQ(s.doc.settings.footnote_format, doc::NumFormat::LowerRoman);
  EXPECT_EQ(s.doc.settings.footnote_pr.num_restart, doc::NoteRestart::EachPage);
  for (const auto& [end, props] : s.doc.sections()) {
    EXPECT_EQ(props->footnote_pr.num_fmt, std::nullopt) << end;
  }
  // numStart wasn't among the parameters, so the section's own value outlives the clearing of
  // numFmt.
  EXPECT_EQ(s.doc.sections()[0].second->footnote_pr.num_start, 4u);
  // The report mixes both levels: the format and restart come from the settings, the 4 from the
  // section, whose own value goes before the document's.
  EXPECT_EQ(r.get("footnote")->to_compact(),
            R"({"numFmt":"lowerRoman","numRestart":"eachPage","numStart":4,"pos":"pageBottom"})");

  // A given footnoteFormat wins over numFmt at document scope.
  Session both = three_sections();
  ok(both, "references.noteOptions", R"({"numFmt": "lowerRoman", "footnoteFormat": "decimal"})");
  EXPECT_EQ(both.doc.settings.footnote_format, doc::NumFormat::Decimal);

  // Section scope: only the sections of the selection.
  Session part = three_sections();
  // The selection runs from the second paragraph into the third and so touches the last two
  // sections; the first must keep its upper-case letters.
  cmd_test::select(part, 1, 0, 2, 1);
  ok(part, "references.noteOptions", R"({"numFmt": "lowerRoman", "scope": "section", "kind": "footnote"})");
  // Section scope must not write to the settings, so the document's format is still the default.
  EXPECT_EQ(part.doc.settings.footnote_format, doc::NumFormat::Decimal);
  EXPECT_EQ(part.doc.sections()[0].second->footnote_pr.num_fmt, doc::NumFormat::UpperLetter);
  EXPECT_EQ(part.doc.sections()[1].second->footnote_pr.num_fmt, doc::NumFormat::LowerRoman);
  EXPECT_EQ(part.doc.sections()[2].second->footnote_pr.num_fmt, doc::NumFormat::LowerRoman);

  // Endnote options leave the footnote ones alone.
  Session ends = three_sections();
  ok(ends, "references.noteOptions", R"({"kind": "endnote", "pos": "sectEnd", "numStart": 9})");
  EXPECT_EQ(ends.doc.settings.endnote_pr.pos, doc::NotePos::SectEnd);
  EXPECT_EQ(ends.doc.settings.endnote_pr.num_start, 9u);
  // Equality with an empty NoteProps covers all its fields at once, so an endnote option written
  // to the wrong place would show up here.
  EXPECT_EQ(ends.doc.settings.footnote_pr, doc::NoteProps{});
}

}  // namespace
}  // namespace brivel::engine
