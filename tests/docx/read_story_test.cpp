// The reader's stories: blocks and paragraphs, runs and inline content,
// fields, tracked changes and moves, ruby, content controls, and the
// paragraph builder with its routines. Fixtures are hand-written
// WordprocessingML packaged with our own ZIP writer.

#include "doc/document/document.h"
#include "docx/read/story.h"
#include "read_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brivel::docx::read {
namespace {

using doc::InlineObject;

// Builds the main part. The mc and w15 prefixes are declared here on top of those from ns_decls,
// so fixtures can use them freely. The second argument lands between w:document and w:body, where
// w:background belongs.
std::string document_xml(std::string_view body, std::string_view before_body = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document" + test::ns_decls() +
         " xmlns:mc=\"" + std::string(uri::NS_MC) + "\" xmlns:w15=\"" + std::string(uri::NS_W15) + "\">" +
         std::string(before_body) + "<w:body>" + std::string(body) + "</w:body></w:document>";
}

// Packs the body into a whole package and reads it back, so each test goes through the real
// reader. Ids listed in external mark those relationships of main_rels whose target lies outside
// the package. A failed read is recorded as a failure and gives an empty document, so callers
// check the body size before relying on its contents.
doc::Document read_body(std::string_view body, std::string_view before_body = "",
                        std::vector<std::pair<std::string, std::string>> main_rels = {},
                        std::vector<std::string> external = {}) {
  auto d = read(test::package_of({{"_rels/.rels", test::ROOT_RELS},
                                  {"word/document.xml", document_xml(body, before_body)},
                                  {"word/_rels/document.xml.rels", test::rels(std::move(main_rels), std::move(external))}}));
  EXPECT_TRUE(d) << (d ? "" : d.error().to_string());
  return d ? std::move(*d) : doc::Document{};
}

// The reference points into the document, so it holds just as long as that document lives; on a
// temporary it may be used within the same expression. A missing block or one that is no paragraph
// records a failure and returns a static empty paragraph, so a wrong index does not crash the rest
// of the test.
const doc::Paragraph& para(const doc::Document& d, size_t i) {
  static const doc::Paragraph empty;
  if (i >= d.body.size() || !d.body[i]->para()) {
    ADD_FAILURE() << "no paragraph " << i;
    return empty;
  }
  return *d.body[i]->para();
}

// U+FFFC in UTF-8, which stands in a paragraph's text wherever an inline object sits. It is three
// bytes long, and run lengths count bytes, so each object adds 3 to its run.
const std::string OBJECT_MARK = "\xEF\xBF\xBC";

// ---------------------------------------------------------------- builder

TEST(StoryBuilder, RunsMergeAndSplit) {
  doc::CharProps a, b;
  b.bold = true;
  PB pb;
  pb.push_text("ab", a);
  pb.push_text("cd", a);
  ASSERT_EQ(pb.runs.size(), 1u);
  // Text with equal properties extends the last run instead of starting one.
  EXPECT_EQ(pb.runs[0].len, 4u);
  // Empty text adds nothing, even with properties that differ from the last run; otherwise a run
  // of length 0 would appear.
  pb.push_text("", b);
  EXPECT_EQ(pb.runs.size(), 1u);
  pb.push_obj(InlineObject::BookmarkEnd{"x"}, a);
  pb.push_text("ef", a);
  ASSERT_EQ(pb.runs.size(), 1u);
  // Objects merge like text: 4 bytes of letters, 3 for the object mark and 2 for "ef" make 9.
  EXPECT_EQ(pb.runs[0].len, 9u);
  pb.push_text("gh", b);
  EXPECT_EQ(pb.runs.size(), 2u);
  // Differing only in the insertion mark or the recorded change: no merge.
  doc::CharProps c = a;
  // The mark is an index into the document's revisions, so 0 is a real value: what sets this apart
  // from the run before is that it is present at all.
  c.ins = 0;
  pb.push_text("i", c);
  EXPECT_EQ(pb.runs.size(), 3u);
  doc::CharProps e = c;
  // Index 1 names the revision and the second member holds the properties from before the change.
  // Everything else equals the previous run, so this alone has to split it.
  e.fmt_change = doc::PropChange<doc::CharProps>{1, doc::CharProps{}};
  pb.push_text("j", e);
  EXPECT_EQ(pb.runs.size(), 4u);
}

TEST(StoryRoutines, CleanTextPlaceholderAndInstructions) {
  // The carriage return and the line feed each become a space, the tab stays, and the vertical tab
  // and form feed are dropped. So is the object mark, because in a paragraph's text it would stand
  // for an object that does not exist.
  EXPECT_EQ(story::clean_text("a\r\nb\tc\x0B\x0C" + OBJECT_MARK + "d"), "a  b\tcd");
  // Plain ASCII as it is; a control character or a byte past ASCII anywhere
  // in it is still cleaned.
  EXPECT_EQ(story::clean_text("Plain text, 100% ~ASCII!"), "Plain text, 100% ~ASCII!");
  EXPECT_EQ(story::clean_text(""), "");
  // DEL is kept although 0x01 is dropped: the cleaning covers control characters below the space,
  // and 0x7F is not among them.
  EXPECT_EQ(story::clean_text("end\x7F of\x01 line\n"), "end\x7F of line ");
  EXPECT_EQ(story::clean_text("caf\xC3\xA9\r"), "caf\xC3\xA9 ");
  // The trimming knows U+0085, the next-line character, as white space, not just the ASCII kinds.
  EXPECT_EQ(story::placeholder_of("\n  word\xC2\x85 "), "word");
  // Placeholder text is bounded at 1024 bytes.
  EXPECT_LE(story::placeholder_of(std::string(2000, 'x')).size(), 1024u);
  // Range instructions are those whose result is kept as document content between a start and an
  // end object. The first word decides: leading spaces and case do not matter, but it has to be
  // complete, so ADDI is not enough for ADDIN.
  EXPECT_TRUE(story::is_range_instr(" TOC \\o \"1-3\""));
  EXPECT_TRUE(story::is_range_instr("  addin ZOTERO_ITEM"));
  EXPECT_FALSE(story::is_range_instr("PAGE"));
  EXPECT_FALSE(story::is_range_instr("ADDI"));
  // Hex digits become a character just when they name a usable one. A plus sign and surrounding
  // spaces are allowed. Refused are control characters (1F), surrogates (D800), values past the
  // last code point 10FFFF, a sign without digits, and 1000000000, which is 2 to the 36th and
  // would wrap to 0 in 32 bits.
  EXPECT_EQ(story::hex_char("F0E0"), U'\uF0E0');
  EXPECT_EQ(story::hex_char(" +2612 "), U'\u2612');
  EXPECT_EQ(story::hex_char("1F"), std::nullopt);
  EXPECT_EQ(story::hex_char("D800"), std::nullopt);
  EXPECT_EQ(story::hex_char("110000"), std::nullopt);
  EXPECT_EQ(story::hex_char("+"), std::nullopt);
  EXPECT_EQ(story::hex_char("1000000000"), std::nullopt);
}

TEST(StoryRoutines, AlternativeChosen) {
  const std::string mc = " xmlns:mc=\"" + std::string(uri::NS_MC) + "\"";
  // Parses the element directly, without a package, so the prefixes have to be declared on it. A
  // parse failure gives an empty element after the failure is recorded.
  auto alt = [&](std::string_view inner) {
    auto root = xml::parse("<mc:AlternateContent" + mc + test::ns_decls() + ">" + std::string(inner) +
                           "</mc:AlternateContent>");
    EXPECT_TRUE(root);
    return root ? *root : El{};
  };
  // Requires may list several prefixes and all of them have to be known: "wps zz" fails on zz, so
  // the second Choice, with wp14 and wps, is taken although it comes later.
  const El a = alt(R"(<mc:Choice Requires="wps zz"><w:p/></mc:Choice><mc:Choice Requires="wp14 wps"><w:r/></mc:Choice><mc:Fallback/>)");
  ASSERT_NE(story::children_of_choice(a), nullptr);
  EXPECT_EQ(story::children_of_choice(a)->els().first()->name, "w:r");
  const El b = alt(R"(<mc:Choice Requires="zz"/><mc:Fallback><w:tab/></mc:Fallback>)");
  EXPECT_EQ(story::children_of_choice(b)->name, "mc:Fallback");
  const El c = alt(R"(<mc:Choice Requires="zz"><w:tab/></mc:Choice>)");
  // With no Fallback to turn to, the Choice is taken even though its namespace is unknown, so its
  // content is not lost.
  EXPECT_EQ(story::children_of_choice(c)->name, "mc:Choice");
  // Callers have to be ready for null: an element with no branches has nothing to choose.
  EXPECT_EQ(story::children_of_choice(alt("")), nullptr);
}

// ------------------------------------------------------------ blocks, runs

TEST(ReadStory, RunChildrenBecomeTextAndControlCharacters) {
  const auto d = read_body(R"(<w:p><w:r><w:t>A</w:t><w:tab/><w:t>B</w:t><w:br w:type="page"/><w:br/><w:cr/>
      <w:noBreakHyphen/><w:softHyphen/><w:br w:type="column"/></w:r>
      <w:r><w:t xml:space="preserve">x&#10;y&#13;</w:t><w:sym w:font="Wingdings" w:char="F0E0"/><w:sym w:char="1F"/>
      <w:sym w:char="D800"/><w:pgNum/></w:r></w:p>)");
  const auto& p = para(d, 0);
  // The page break becomes a form feed, the column break 0x0E, and plain breaks and w:cr line
  // feeds. The line ends inside w:t turn into spaces, so a line feed in the text always means a
  // break element. The symbols 1F and D800 name no usable character and leave nothing behind, and
  // w:pgNum becomes a field at the object mark.
  EXPECT_EQ(p.text, "A\tB\f\n\n\u2011\u00AD\x0Ex y \uF0E0" + OBJECT_MARK);
  ASSERT_EQ(p.objects.size(), 1u);
  ASSERT_TRUE(p.objects[0].is<InlineObject::Field>());
  EXPECT_EQ(p.objects[0].as<InlineObject::Field>()->instr, "PAGE");
  // The two w:r elements do not show as such: the text of the first and "x y " of the second share
  // one run. The symbol's font makes the second run, and the page number after it the third.
  ASSERT_EQ(p.runs.size(), 3u);
  EXPECT_EQ(p.runs[1].props->font, std::optional<std::string>("Wingdings"));
}

TEST(ReadStory, HyperlinksAndTrackedContainers) {
  const auto d = read_body(
      R"(<w:p><w:hyperlink r:id="rId9" w:anchor="top"><w:r><w:t>a</w:t></w:r>
         <w:hyperlink><w:r><w:t>b</w:t></w:r></w:hyperlink></w:hyperlink>
         <w:hyperlink w:anchor="top"><w:r><w:t>c</w:t></w:r></w:hyperlink>
         <w:ins w:author="Ann" w:date="2024-01-01T00:00:00Z"><w:del w:author="Bob"><w:r><w:delText>d</w:delText></w:r></w:del></w:ins>
         <w:ins w:author="Ann" w:date="2024-01-01T00:00:00Z"><w:r><w:t>e</w:t></w:r></w:ins>
         <w:del w:author="Ann" w:date="2024-01-01T00:00:00Z"><w:r><w:delText>f</w:delText></w:r></w:del></w:p>)",
      "", {{"rId9", test::rel_od("hyperlink") + " http://x.test/"}}, {"rId9"});
  const auto& p = para(d, 0);
  EXPECT_EQ(p.text, "abcdef");
  ASSERT_EQ(p.runs.size(), 5u);
  // The anchor is joined to the relationship's target as a fragment. With an anchor alone, as on
  // the third link, the fragment is the whole destination.
  EXPECT_EQ(p.runs[0].props->link, std::optional<std::string>("http://x.test/#top"));
  EXPECT_EQ(p.runs[0].len, 2u);  // the inner link without destination keeps the outer one
  EXPECT_EQ(p.runs[1].props->link, std::optional<std::string>("#top"));
  // The nested text carries both changes at once, inserted by Ann (record 0) and deleted by Bob
  // (record 1). Numbers are given in the order in which the changes are met.
  EXPECT_EQ(p.runs[2].props->ins, std::optional<uint32_t>(0));
  EXPECT_EQ(p.runs[2].props->del, std::optional<uint32_t>(1));
  // The second w:ins has the same kind, author and date as the first and so refers to record 0
  // again. Ann's deletion differs in kind and gets a record of its own, which makes three in all.
  EXPECT_EQ(p.runs[3].props->ins, std::optional<uint32_t>(0));
  EXPECT_EQ(p.runs[4].props->del, std::optional<uint32_t>(2));
  ASSERT_EQ(d.revisions.size(), 3u);
  EXPECT_EQ(d.revisions[1].author, "Bob");
  EXPECT_EQ(d.revisions[2].kind, doc::RevisionKind::Delete);
}

TEST(ReadStory, MarkersPendingAndFlushed) {
  // Markers may stand between paragraphs, where the model has no place for them. One before a
  // paragraph waits and goes to that paragraph's start; those after the last paragraph are put at
  // its end.
  const auto d = read_body(R"(<w:bookmarkStart w:id="1" w:name="b1"/><w:p><w:r><w:t>one</w:t></w:r></w:p>
      <w:p><w:r><w:rPr><w:b/></w:rPr><w:t>two</w:t></w:r><w:bookmarkStart w:id="2" w:name="b2"/>
      <w:permStart w:id="7" w:edGrp="everyone"/><w:permStart w:id="8"/><w:permEnd w:id="8"/></w:p>
      <w:bookmarkEnd w:id="1"/><w:bookmarkEnd w:id="99"/><w:permEnd w:id="7"/>)");
  const auto& p0 = para(d, 0);
  EXPECT_EQ(p0.text, OBJECT_MARK + "one");
  ASSERT_EQ(p0.objects.size(), 1u);
  EXPECT_EQ(p0.objects[0].as<InlineObject::BookmarkStart>()->name, "b1");
  EXPECT_EQ(p0.runs.size(), 1u);  // empty properties for the marker and the text
  const auto& p1 = para(d, 1);
  // In order: the start of b2, the start of permission 7, the end of permission 8, then the two
  // flushed ends of b1 and permission 7. The bookmark end with id 99 matches no start and gives no
  // object.
  ASSERT_EQ(p1.objects.size(), 5u);
  EXPECT_TRUE(p1.objects[1].is<InlineObject::PermStart>());
  EXPECT_EQ(p1.objects[1].as<InlineObject::PermStart>()->group, "everyone");
  // Permission ids are renumbered from 0 in the order they are met: 7 becomes 0 and 8 becomes 1. A
  // start that names no one who may edit gives no object but still takes a number, which its end
  // then uses.
  EXPECT_EQ(p1.objects[2].as<InlineObject::PermEnd>()->id, 1u);  // id 8 entered without a start object
  EXPECT_EQ(p1.objects[3].as<InlineObject::BookmarkEnd>()->name, "b1");
  EXPECT_EQ(p1.objects[4].as<InlineObject::PermEnd>()->id, 0u);
  ASSERT_EQ(p1.runs.size(), 2u);  // the flushed markers take the last run's (empty) properties
  EXPECT_EQ(p1.runs[0].props->bold, std::optional<bool>(true));
  // Five markers of three bytes each. They form a run of their own because "two" is bold and they
  // are not.
  EXPECT_EQ(p1.runs[1].len, 15u);
}

// A bookmark end that no start before it names is left out, and the read
// says how many were, once; ends whose starts came first say nothing.
TEST(ReadStory, BookmarkEndsWithoutAStartAreLeftOutAndSaid) {
  struct Case {
    std::string_view body;
    size_t ends_read;
    std::string_view said;  // empty: nothing said
  };
  // The second body holds both an end and a start with the same id, so the order decides, not
  // whether the id exists somewhere in the document. The third checks that two lost ends share one
  // message, with the count and the plural in it.
  const Case cases[] = {
      {R"(<w:p><w:bookmarkStart w:id="1" w:name="a"/><w:r><w:t>x</w:t></w:r><w:bookmarkEnd w:id="1"/></w:p>)", 1, ""},
      // Written end first, as a bookmark whose end came before its start.
      {R"(<w:p><w:bookmarkEnd w:id="1"/><w:r><w:t>x</w:t></w:r></w:p><w:p><w:bookmarkStart w:id="1" w:name="a"/></w:p>)",
       0, "docx: left out 1 bookmark end that"},
      {R"(<w:p><w:bookmarkEnd w:id="4"/><w:r><w:t>x</w:t></w:r><w:bookmarkEnd w:id="5"/></w:p>)", 0,
       "docx: left out 2 bookmark ends that"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ReadReport report;
    // Opened step by step instead of through read_body, because the warnings come out through the
    // report.
    auto d = read_opened(*Package::open(test::package_of({{"_rels/.rels", test::ROOT_RELS},
                                                          {"word/document.xml", document_xml(std::string(c.body))}})),
                         &report);
    ASSERT_TRUE(d);
    size_t ends = 0;
    for (const auto& block : d->body) {
      for (const InlineObject& o : block->para()->objects) ends += o.is<InlineObject::BookmarkEnd>() ? 1 : 0;
    }
    EXPECT_EQ(ends, c.ends_read);
    // Counts the messages that speak of bookmark ends in any wording, so a second one would be
    // noticed as well. The exact opening is compared further down, and just when exactly one was
    // found.
    const auto said = std::count_if(report.warnings.begin(), report.warnings.end(), [&](const std::string& w) {
      return w.find("bookmark end") != std::string::npos;
    });
    EXPECT_EQ(said, c.said.empty() ? 0 : 1) << ::testing::PrintToString(report.warnings);
    if (!c.said.empty() && said == 1) {
      EXPECT_TRUE(std::any_of(report.warnings.begin(), report.warnings.end(),
                              [&](const std::string& w) { return w.starts_with(c.said); }))
          << ::testing::PrintToString(report.warnings);
    }
  }
}

// A drop cap is stored as a paragraph of its own in front of the one it belongs to; the reader
// joins the two. The same body also checks paragraphs inside block-level change elements and
// alternatives.
TEST(ReadStory, DropCapMergesAndBlockContainers) {
  const auto d = read_body(R"(<w:p><w:pPr><w:framePr w:dropCap="drop" w:lines="3"/><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:t>W</w:t></w:r></w:p>
      <w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>ord</w:t></w:r></w:p>
      <w:ins><w:p><w:r><w:t>in</w:t></w:r></w:p></w:ins><w:del><w:p><w:r><w:t>gone</w:t></w:r></w:p></w:del>
      <mc:AlternateContent><mc:Choice Requires="wps"><w:p><w:r><w:t>alt</w:t></w:r></w:p></mc:Choice><mc:Fallback><w:p/></mc:Fallback></mc:AlternateContent>
      <w:p><w:pPr><w:framePr w:dropCap="drop"/></w:pPr><w:r><w:t>seventeen bytes!!</w:t></w:r></w:p><w:p/>
      <w:p><w:pPr><w:framePr w:dropCap="margin" w:lines="2"/></w:pPr><w:r><w:t>M</w:t></w:r></w:p><w:p><w:r><w:t>argin</w:t></w:r></w:p>)");
  // Six remain: "Word", "in", "alt", the cap that is not merged, the empty paragraph after it, and
  // "Margin". The paragraph inside the block-level w:del is left out.
  ASSERT_EQ(d.body.size(), 6u);
  const auto& p = para(d, 0);
  EXPECT_EQ(p.text, "Word");
  // The joined paragraph takes from both: the drop cap and the bold mark from the cap, the
  // centring from the paragraph that follows.
  EXPECT_TRUE(p.props->drop_cap);
  EXPECT_EQ(p.props->align, doc::Align::Center);
  EXPECT_EQ(p.mark->bold, std::optional<bool>(true));
  EXPECT_EQ(para(d, 1).text, "in");
  // A block-level w:ins is read through: its paragraph is kept as plain content without an
  // insertion mark.
  EXPECT_FALSE(para(d, 1).runs[0].props->ins);
  EXPECT_EQ(para(d, 2).text, "alt");
  // A cap of 17 bytes is too long to be a drop cap, so it stays a paragraph and so does the empty
  // one after it.
  EXPECT_EQ(para(d, 3).text, "seventeen bytes!!");
  // The merged paragraph keeps the kind of its cap.
  EXPECT_EQ(p.props->drop_cap_kind, std::nullopt);
  EXPECT_EQ(para(d, 5).text, "Margin");
  // The value is the number of lines the cap spans, from w:lines. Its kind is set for a cap in the
  // margin, while an ordinary one, above, leaves the kind unset.
  EXPECT_EQ(para(d, 5).props->drop_cap, std::optional<uint8_t>(2));
  EXPECT_EQ(para(d, 5).props->drop_cap_kind, doc::DropCapKind::Margin);
}

TEST(ReadStory, DeepNestingIsBounded) {
  // Tables too deep become a paragraph of their text; everything else ends
  // at the depth limit without exhausting the stack.
  std::string deep;
  // The controls serve just to bring the table past the depth limit; they hold nothing else.
  for (int i = 0; i < 100; ++i) deep += "<w:sdt><w:sdtContent>";
  deep += "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a\tb</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  for (int i = 0; i < 100; ++i) deep += "</w:sdtContent></w:sdt>";
  const auto d = read_body(deep);
  ASSERT_EQ(d.body.size(), 1u);
  // The first tab is the text's own, the second parts the two cells. Since both look alike, the
  // cells cannot be told apart again afterwards.
  EXPECT_EQ(d.body[0]->para()->plain_text(), "a\tb\tc");

  std::string links = "<w:p>";
  for (int i = 0; i < 80; ++i) links += "<w:hyperlink><w:sdt><w:sdtContent>";
  links += "<w:r><w:t>x</w:t></w:r>";
  for (int i = 0; i < 80; ++i) links += "</w:sdtContent></w:sdt></w:hyperlink>";
  links += "</w:p>";
  const auto l = read_body(links);
  ASSERT_EQ(l.body.size(), 1u);
  // Each of the 80 controls gives a start and an end marker and the links give no object, so 160
  // shows that this nesting was read to its innermost level with all pairs complete.
  EXPECT_EQ(para(l, 0).objects.size(), 160u);
}

TEST(ReadStory, TablesPastTheDepthLimitKeepTheirCellsApart) {
  // A table read as one paragraph of its text: cells apart by a tab (an
  // empty cell keeps its tab), paragraphs and rows by a space, and a
  // nested table's cells the same way.
  const auto p = [](std::string_view text) { return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>"; };
  const auto tc = [](std::string inner) { return "<w:tc>" + inner + "</w:tc>"; };
  // A table inside a cell, so that the flattening has to call on itself.
  const std::string inner = "<w:tbl><w:tr>" + tc(p("L25")) + tc(p("L26")) + "</w:tr></w:tbl>";
  struct Case {
    std::string table;
    std::string_view text;
  };
  // In the first case the inner cells are parted by a tab and the paragraph after the inner table
  // by a space. In the second, "a b" is one cell, the two tabs surround the empty one, and the
  // space before "d" marks the new row. In the third, the field instruction is no text, and its
  // paragraph, left empty, adds no space after "x".
  const Case cases[] = {
      {"<w:tbl><w:tr>" + tc(inner + p("deep")) + "</w:tr></w:tbl>", "L25\tL26 deep"},
      {"<w:tbl><w:tr>" + tc(p("a") + p("b")) + tc("<w:p/>") + tc(p("c")) + "</w:tr><w:tr>" + tc(p("d")) +
           "</w:tr></w:tbl>",
       "a b\t\tc d"},
      {"<w:tbl><w:tr>" + tc(p("x") + R"(<w:p><w:r><w:instrText> PAGE </w:instrText></w:r></w:p>)") + "</w:tr></w:tbl>",
       "x"},
  };
  for (const Case& c : cases) {
    std::string deep;
    // The same 100 levels as above, to reach the limit at which a table is flattened.
    for (int i = 0; i < 100; ++i) deep += "<w:sdt><w:sdtContent>";
    deep += c.table;
    for (int i = 0; i < 100; ++i) deep += "</w:sdtContent></w:sdt>";
    const auto d = read_body(deep);
    ASSERT_EQ(d.body.size(), 1u) << c.text;
    EXPECT_EQ(d.body[0]->para()->plain_text(), c.text);
  }
}

TEST(ReadStory, AlternativesAreReadOnlyWhereTheReaderMakesSomethingOfThem) {
  // Each namespace a Choice may require: where the reader cannot read what
  // such a Choice holds, the Fallback is read instead.
  struct Case {
    // Written with an underscore at the end because requires is a C++20 keyword.
    std::string_view requires_;
    std::string_view choice;
    std::string_view fallback;
    std::string_view text;
    // The sum of both drawing counters of the report. In the drawing rows both branches hold
    // something countable, so 1 also shows that just one branch was read.
    size_t drawings;
  };
  const std::string_view EMOJI = "\xF0\x9F\x98\x80";
  const std::string emoji_t = "<w:t>" + std::string(EMOJI) + "</w:t>";
  // The text and the count together tell which branch was read. In the "v" row the Fallback would
  // give "f" and no drawing; an empty text and a count of 1 show that the Choice was taken. In the
  // w15 and w16 rows it is the other way round.
  const Case cases[] = {
      // Emoji as current Word writes them: the character in the Fallback.
      {"w16se", R"(<w16se:symEx w16se:font="Segoe UI Emoji" w16se:char="1F600"/>)", emoji_t, EMOJI, 0},
      // Ink: a picture in the Fallback, counted as passed over.
      {"w14", R"(<w14:contentPart r:id="rId9"/>)", "<w:drawing/>", "", 1},
      {"w15", R"(<w15:thing/>)", "<w:t>f</w:t>", "f", 0},
      {"w16", R"(<w16:thing/>)", "<w:t>f</w:t>", "f", 0},
      {"w16cid", R"(<w16cid:thing/>)", "<w:t>f</w:t>", "f", 0},
      {"w16cex", R"(<w16cex:thing/>)", "<w:t>f</w:t>", "f", 0},
      {"w16sdtdh", R"(<w16sdtdh:thing/>)", "<w:t>f</w:t>", "f", 0},
      // Drawing namespaces: the drawing is counted, the VML copy is not read.
      {"wps", "<w:drawing/>", "<w:pict/>", "", 1},
      {"wpg", "<w:drawing/>", "<w:pict/>", "", 1},
      {"wpc", "<w:drawing/>", "<w:pict/>", "", 1},
      {"wp14", "<w:drawing/>", "<w:pict/>", "", 1},
      {"a14", "<w:drawing/>", "<w:pict/>", "", 1},
      {"v", "<w:pict/>", "<w:t>f</w:t>", "", 1},
  };
  // Declared on the paragraph, because document_xml does not bind these newer prefixes. Without
  // the declarations the prefixes in Requires would stand for no namespace.
  const std::string decls =
      R"( xmlns:w16se="http://schemas.microsoft.com/office/word/2015/wordml/symex")"
      R"( xmlns:w16="http://schemas.microsoft.com/office/word/2018/wordml")"
      R"( xmlns:w16cid="http://schemas.microsoft.com/office/word/2016/wordml/cid")"
      R"( xmlns:w16cex="http://schemas.microsoft.com/office/word/2018/wordml/cex")"
      R"( xmlns:w16sdtdh="http://schemas.microsoft.com/office/word/2020/wordml/sdtdatahash")";
  for (const Case& c : cases) {
    const std::string body = "<w:p" + decls + "><w:r><mc:AlternateContent><mc:Choice Requires=\"" +
                             std::string(c.requires_) + "\">" + std::string(c.choice) + "</mc:Choice><mc:Fallback>" +
                             std::string(c.fallback) + "</mc:Fallback></mc:AlternateContent></w:r></w:p>";
    ReadReport report;
    auto d = read_opened(*Package::open(test::package_of({{"_rels/.rels", test::ROOT_RELS},
                                                          {"word/document.xml", document_xml(body)}})),
                         &report);
    ASSERT_TRUE(d) << c.requires_;
    EXPECT_EQ(d->body[0]->para()->text, c.text) << c.requires_;
    // An empty drawing is of no kind and left out; VML is passed over.
    EXPECT_EQ(report.drawings + report.unrecognised_drawings, c.drawings) << c.requires_;
    EXPECT_EQ(report.equations, 0u) << c.requires_;
  }
}

// The report counts what the reader could not carry over, so a caller can tell whether anything
// was lost in the read.
TEST(ReadStory, WhatIsPassedOverIsReported) {
  // Drawings, pictures, VML and embedded objects in the body, a header
  // and a footnote, counted once each; equations are read, so never
  // counted; a read of nothing passed over reports nothing.
  const std::string body =
      R"(<w:p><w:r><w:drawing/></w:r><w:r><w:pict/><w:object/></w:r><m:oMath/></w:p>)"
      R"(<w:p><m:oMathPara><m:oMath/></m:oMathPara><w:r><w:t>x</w:t></w:r></w:p>)"
      R"(<w:sectPr><w:headerReference w:type="default" r:id="rH"/></w:sectPr>)";
  // The header is a part of its own, reached through the section's headerReference and the
  // relationship rH. Its drawing is counted together with those of the body.
  const std::string header = test::part("w:hdr", R"(<w:p><w:r><w:drawing/></w:r></w:p>)");
  const auto bytes = test::package_of(
      {{"_rels/.rels", test::ROOT_RELS},
       {"word/document.xml", document_xml(body)},
       {"word/_rels/document.xml.rels", test::rels({{"rH", test::rel_od("header") + " header1.xml"}})},
       {"word/header1.xml", header}});
  ReadReport report;
  // No password is given, which suits a package that is not encrypted. The error is asked for just
  // when the assertion fails, so it is not touched after a good read.
  auto d = read_with_password(bytes, std::nullopt, &report);
  ASSERT_TRUE(d) << d.error().to_string();
  // The empty drawings are of no kind: left out and counted apart.
  EXPECT_EQ(report.drawings, 2u);
  EXPECT_EQ(report.unrecognised_drawings, 2u);
  EXPECT_EQ(report.equations, 0u);
  EXPECT_FALSE(report.empty());

  // A report that stays empty after a clean read is what lets callers use empty() as their test
  // for loss.
  ReadReport none;
  ASSERT_TRUE(read_with_password(test::package_of({{"_rels/.rels", test::ROOT_RELS},
                                                   {"word/document.xml", document_xml("<w:p/>")}}),
                                 std::nullopt, &none));
  EXPECT_TRUE(none.empty());
}

// ------------------------------------------------------------------ fields

TEST(ReadFields, ComplexSimpleNestedLockedAndRanges) {
  // A complex field is spelled as separate runs: begin, instruction, separate, result, end. It
  // comes out either as one Field object holding instruction and result, or as a range, with a
  // FieldStart and a FieldEnd around a result that stays in the text.
  struct Case {
    std::string body;
    // One entry for each paragraph, so its length is also the expected size of the body.
    std::vector<std::string> texts;  // plain texts of the paragraphs
    // Written as "field:", the instruction, "=" and the result for a single object, "start:" and
    // the instruction for a range, or the words "locked" and "bookmark".
    std::string check;               // what the first object of the first paragraph is
  };
  const auto run = [](std::string_view inner) { return "<w:r>" + std::string(inner) + "</w:r>"; };
  const std::string begin = run(R"(<w:fldChar w:fldCharType="begin"/>)");
  const std::string locked = run(R"(<w:fldChar w:fldCharType="begin" w:fldLock="1"/>)");
  const std::string sep = run(R"(<w:fldChar w:fldCharType="separate"/>)");
  const std::string end = run(R"(<w:fldChar w:fldCharType="end"/>)");
  // Spaces are preserved, so a row can check that the pieces of a split instruction are joined
  // unchanged and that just the ends of the whole are trimmed: "DATE ", "\@ " and "x" give "DATE
  // \@ x".
  auto instr = [&](std::string_view t) { return run("<w:instrText xml:space=\"preserve\">" + std::string(t) + "</w:instrText>"); };
  auto t = [&](std::string_view s) { return run("<w:t>" + std::string(s) + "</w:t>"); };
  // What makes a range: an instruction of that sort (TOC, ADDIN), a result that runs into another
  // paragraph, or a result formatted unlike the field's begin. Page numbers are the exception to
  // the last. The empty text expected of a TOC without separate follows because its two markers do
  // not count as plain text.
  const Case cases[] = {
      {"<w:p>" + begin + instr(" PAGE ") + sep + t("3") + end + "</w:p>", {"3"}, "field:PAGE=3"},
      {"<w:p>" + begin + instr("DATE ") + instr("\\@ ") + instr("x") + sep + t("d") + end + "</w:p>", {"d"},
       "field:DATE \\@ x=d"},
      {"<w:p>" + locked + instr("PAGE") + sep + t("3") + end + "</w:p>", {"3"}, "locked"},
      {R"(<w:p><w:fldSimple w:instr=" NUMPAGES "><w:r><w:t>9</w:t></w:r></w:fldSimple></w:p>)", {"9"},
       "field:NUMPAGES=9"},
      // A field nested in an instruction gives the outer instruction its result.
      {"<w:p>" + begin + instr("IF ") + begin + instr("MERGEFIELD n") + sep + t("X") + end + instr(" = X") + sep +
           t("yes") + end + "</w:p>",
       {"yes"}, "field:IF X = X=yes"},
      // A TOC over paragraphs is a range.
      {"<w:p>" + begin + instr("TOC \\o") + sep + t("e1") + "</w:p><w:p>" + t("e2") + end + "</w:p>", {"e1", "e2"},
       "start:TOC \\o"},
      {"<w:p>" + begin + instr("addin ZOTERO") + sep + t("(A)") + end + "</w:p>", {"(A)"}, "start:addin ZOTERO"},
      // Without separate: an empty range.
      {"<w:p>" + begin + instr("TOC") + end + "</w:p>", {""}, "start:TOC"},
      // Any field still open at a paragraph's end becomes a range, so its
      // result is not written back twice.
      {"<w:p>" + begin + instr("REF x") + sep + t("ab") + "</w:p><w:p>" + t("cd") + end + "</w:p>", {"ab", "cd"},
       "start:REF x"},
      {"<w:p>" + begin + instr("INDEX \\c \"2\"") + sep + t("a 1") + "</w:p><w:p>" + t("b 2") + end + "</w:p>",
       {"a 1", "b 2"}, "start:INDEX \\c \"2\""},
      // A result formatted unlike the begin keeps its formatting as a range;
      // formatted like it, the field stays one object; page numbers always do.
      {"<w:p>" + begin + instr(" HYPERLINK \"https://example.com/\" ") + sep +
           run(R"(<w:rPr><w:rStyle w:val="Hyperlink"/></w:rPr><w:t>site</w:t>)") + end + "</w:p>",
       {"site"}, "start:HYPERLINK \"https://example.com/\""},
      {"<w:p>" + begin + instr("MERGEFIELD name") + sep + run(R"(<w:rPr><w:b/></w:rPr><w:t>Ann</w:t>)") + end +
           "</w:p>",
       {"Ann"}, "start:MERGEFIELD name"},
      {"<w:p>" + begin + instr("MERGEFIELD name") + sep + t("Ann") + end + "</w:p>", {"Ann"},
       "field:MERGEFIELD name=Ann"},
      {"<w:p>" + begin + instr("page \\* Arabic") + sep + run(R"(<w:rPr><w:b/></w:rPr><w:t>7</w:t>)") + end +
           "</w:p>",
       {"7"}, "field:page \\* Arabic=7"},
      // Markers inside a result land in the paragraph before the field.
      {R"(<w:p><w:fldSimple w:instr="REF b"><w:bookmarkStart w:id="1" w:name="m"/><w:r><w:t>r</w:t></w:r></w:fldSimple></w:p>)",
       {"r"}, "bookmark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto d = read_body(c.body);
    ASSERT_EQ(d.body.size(), c.texts.size());
    // The plain text includes the result of a field object and leaves out markers, so both forms
    // of a field compare alike here.
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(para(d, i).plain_text(), c.texts[i]);
    const auto& p = para(d, 0);
    ASSERT_FALSE(p.objects.empty());
    const auto& o = p.objects[0];
    std::string got;
    // A locked field is reported by that word alone; its instruction and result are not compared.
    if (const auto* f = o.as<InlineObject::Field>()) got = f->locked ? "locked" : "field:" + f->instr + "=" + f->result;
    else if (const auto* s = o.as<InlineObject::FieldStart>()) got = "start:" + s->instr;
    else if (o.is<InlineObject::BookmarkStart>()) got = "bookmark";
    EXPECT_EQ(got, c.check);
  }
}

TEST(ReadFields, RangeEndsAndLimits) {
  const std::string begin = R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r>)";
  const std::string sep = R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>)";
  const std::string end = R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
  const auto toc = read_body("<w:p>" + begin + "<w:r><w:instrText>TOC</w:instrText></w:r>" + sep +
                             "<w:r><w:t>e1</w:t></w:r></w:p><w:p><w:r><w:t>e2</w:t></w:r>" + end + "</w:p>");
  // The start marker goes where the field began, in the first paragraph, and the end marker after
  // the last text of the second, so the entries between stay ordinary paragraphs.
  EXPECT_EQ(para(toc, 0).text, OBJECT_MARK + "e1");
  EXPECT_EQ(para(toc, 1).text, "e2" + OBJECT_MARK);
  EXPECT_TRUE(para(toc, 1).objects[0].is<InlineObject::FieldEnd>());

  // Thirty-three nested begins: the innermost is ignored with its end.
  std::string nested = "<w:p>";
  // Each level is complete up to its separate, so the next begin falls into the result of the one
  // before, not into its instruction.
  for (int i = 0; i < 33; ++i) nested += begin + "<w:r><w:instrText>TOC</w:instrText></w:r>" + sep;
  for (int i = 0; i < 33; ++i) nested += end;
  nested += "</w:p>";
  const auto n = read_body(nested);
  size_t starts = 0, ends = 0;
  for (const auto& o : para(n, 0).objects) {
    // The test gives a bool, which adds 0 or 1.
    starts += o.is<InlineObject::FieldStart>();
    ends += o.is<InlineObject::FieldEnd>();
  }
  // The 33rd field is past the limit. Its end has to be skipped too: if it closed the 32nd field,
  // each end after it would close the wrong one and the last would find none open.
  EXPECT_EQ(starts, 32u);
  EXPECT_EQ(ends, 32u);

  // An end or separate without a field does nothing.
  const auto stray = read_body("<w:p>" + end + sep + "<w:r><w:t>x</w:t></w:r></w:p>");
  EXPECT_EQ(para(stray, 0).text, "x");

  // Fields still open at the story's end are ended in its last paragraph,
  // innermost first, so that no start is left without its end.
  const auto open = read_body("<w:p>" + begin + "<w:r><w:instrText>REF a</w:instrText></w:r>" + sep +
                              "<w:r><w:t>x</w:t></w:r>" + begin + "<w:r><w:instrText>TOC</w:instrText></w:r>" + sep +
                              "</w:p><w:p><w:r><w:t>y</w:t></w:r></w:p>");
  ASSERT_EQ(open.body.size(), 2u);
  EXPECT_EQ(para(open, 0).text, OBJECT_MARK + "x" + OBJECT_MARK);
  EXPECT_EQ(para(open, 1).text, "y" + OBJECT_MARK + OBJECT_MARK);
  const auto& last = para(open, 1).objects;
  ASSERT_EQ(last.size(), 2u);
  EXPECT_TRUE(last[0].is<InlineObject::FieldEnd>() && last[1].is<InlineObject::FieldEnd>());
}

// ------------------------------------------------------- revisions, moves

TEST(ReadRevisions, RecordsAreSharedAndCut) {
  // Both values are longer than the reader keeps, and both insertions carry the same ones.
  const std::string author(300, 'a'), date(80, '1');
  const auto d = read_body(R"(<w:p><w:ins w:author=")" + author + R"(" w:date=")" + date +
                           R"("><w:r><w:t>a</w:t></w:r></w:ins><w:ins w:author=")" + author + R"(" w:date=")" + date +
                           R"("><w:r><w:t>b</w:t></w:r></w:ins>
      <w:r><w:rPr><w:i/><w:rPrChange w:author="C"/></w:rPr><w:t>c</w:t></w:r></w:p>
      <w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="0"/><w:numberingChange w:author="N" w:original="1."/></w:numPr>
      <w:pPrChange w:author="P"/><w:rPr><w:del w:author="D"/></w:rPr></w:pPr></w:p>)");
  ASSERT_GE(d.revisions.size(), 2u);
  // Author and date are cut at 256 and 64 bytes, whatever the file holds.
  EXPECT_EQ(d.revisions[0].author.size(), 256u);
  EXPECT_EQ(d.revisions[0].date.size(), 64u);
  const auto& p = para(d, 0);
  ASSERT_EQ(p.runs.size(), 2u);
  // The cut values are equal for both insertions, so they share a record, carry the same index,
  // and their runs merge into one of 2 bytes.
  EXPECT_EQ(p.runs[0].len, 2u);
  ASSERT_TRUE(p.runs[1].props->fmt_change);
  EXPECT_EQ(d.revisions[p.runs[1].props->fmt_change->rev].kind, doc::RevisionKind::Format);
  // The w:rPrChange names no former properties, which reads as default ones, not as no change. The
  // paragraph's w:pPrChange below follows the same rule.
  EXPECT_EQ(*p.runs[1].props->fmt_change->old, doc::CharProps{});
  const auto& q = para(d, 1);
  ASSERT_TRUE(q.props->fmt_change);
  EXPECT_EQ(*q.props->fmt_change->old, doc::ParaProps{});
  // A change inside the paragraph's own w:rPr belongs to the paragraph mark, not to its text.
  ASSERT_TRUE(q.mark->del);
  EXPECT_EQ(d.revisions[*q.mark->del].author, "D");
}

TEST(ReadRevisions, MovesKeepTheirNamesOnlyWhenPaired) {
  // The two sides are joined by name: the ranges have different ids, 1 and 2, and share just
  // "move1". Each range's start and end are matched by id.
  const std::string move = R"(<w:p><w:moveFromRangeStart w:id="1" w:name="move1"/>
      <w:moveFrom w:author="A"><w:r><w:t>x</w:t></w:r></w:moveFrom><w:moveFromRangeEnd w:id="1"/></w:p>
      <w:p><w:moveToRangeStart w:id="2" w:name="move1"/><w:moveTo w:author="A"><w:r><w:t>x</w:t></w:r></w:moveTo>
      <w:moveToRangeEnd w:id="2"/></w:p>)";
  const auto paired = read_body(move);
  ASSERT_EQ(paired.revisions.size(), 2u);
  EXPECT_EQ(paired.revisions[0].move_name, std::optional<std::string>("move1"));
  // A move is stored as a deletion and an insertion that carry the same name, so code that knows
  // nothing of moves still treats each side rightly.
  EXPECT_EQ(paired.revisions[0].kind, doc::RevisionKind::Delete);
  EXPECT_EQ(paired.revisions[1].move_name, std::optional<std::string>("move1"));

  // Only the from side: a plain deletion.
  const auto lone = read_body(R"(<w:p><w:moveFromRangeStart w:id="1" w:name="m"/><w:moveFrom><w:r><w:t>x</w:t></w:r></w:moveFrom>
      <w:moveFromRangeEnd w:id="1"/></w:p>)");
  ASSERT_EQ(lone.revisions.size(), 1u);
  EXPECT_EQ(lone.revisions[0].move_name, std::nullopt);
  // The to-range never ended: both lose the name.
  std::string unclosed = move;
  // 28 is the exact length of the element taken out. Should the fixture change so that the search
  // finds nothing, replace throws and the test fails instead of passing on unchanged text.
  unclosed.replace(unclosed.find(R"(<w:moveToRangeEnd w:id="2"/>)"), 28, "");
  const auto open = read_body(unclosed);
  // One incomplete side is enough to break the pair, so the finished from-range loses its name too
  // and both become plain changes.
  for (const auto& r : open.revisions) EXPECT_EQ(r.move_name, std::nullopt);

  // A moved mark takes the range closed last in its paragraph; the next
  // paragraph's moved mark has none.
  const auto mark = read_body(R"(<w:p><w:pPr><w:rPr><w:moveFrom w:author="A"/></w:rPr></w:pPr>
      <w:moveFromRangeStart w:id="1" w:name="k"/><w:moveFromRangeEnd w:id="1"/></w:p>
      <w:p><w:pPr><w:rPr><w:moveFrom w:author="B"/></w:rPr></w:pPr></w:p>)");
  ASSERT_TRUE(para(mark, 0).mark->del && para(mark, 1).mark->del);
  EXPECT_NE(*para(mark, 0).mark->del, *para(mark, 1).mark->del);
  EXPECT_EQ(mark.revisions[*para(mark, 1).mark->del].move_name, std::nullopt);
}

// ------------------------------------------------------------------- ruby

TEST(ReadRuby, LayoutAndFallbacks) {
  // Puts the properties, the annotation and the base text in the order the format wants. An empty
  // first argument leaves w:rubyPr out, which is how the fallbacks are reached.
  const auto ruby = [](std::string_view pr, std::string_view rt, std::string_view base) {
    return "<w:p><w:r><w:ruby>" + std::string(pr) + "<w:rt>" + std::string(rt) + "</w:rt><w:rubyBase>" +
           std::string(base) + "</w:rubyBase></w:ruby></w:r></w:p>";
  };
  const auto full = read_body(ruby(
      R"(<w:rubyPr><w:rubyAlign w:val="distributeSpace"/><w:hps w:val="10"/><w:hpsRaise w:val="18"/><w:hpsBaseText w:val="21"/><w:lid w:val="ja-JP"/></w:rubyPr>)",
      "<w:r><w:t>かん</w:t></w:r>", "<w:r><w:t>漢</w:t></w:r>"));
  const auto* r = para(full, 0).objects.at(0).as<InlineObject::Ruby>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->base, "漢");
  EXPECT_EQ(r->ruby, "かん");
  // The three sizes are stated in half-points: 10, 18 and 21 become 5, 9 and 10.5 points.
  EXPECT_FLOAT_EQ(r->size, 5);
  EXPECT_FLOAT_EQ(r->raise, 9);
  EXPECT_FLOAT_EQ(r->base_size, 10.5);
  EXPECT_EQ(r->align, doc::RubyAlign::DistributeSpace);
  EXPECT_EQ(r->lang, "ja-JP");

  const auto sized = read_body(ruby("", R"(<w:r><w:rPr><w:color w:val="FF0000"/></w:rPr><w:t>a</w:t></w:r>)",
                                    R"(<w:r><w:rPr><w:sz w:val="24"/></w:rPr><w:t>b	c</w:t></w:r>)"));
  const auto* s = para(sized, 0).objects.at(0).as<InlineObject::Ruby>();
  ASSERT_NE(s, nullptr);
  // The fixture has a real tab between b and c, which turns into a space because the base is held
  // as one simple string.
  EXPECT_EQ(s->base, "b c");
  // With no w:rubyPr the base size comes from the base run, 24 half-points or 12 points. The rest
  // follows from it: half for the annotation, 6, and nine tenths for the raise, 10.8.
  EXPECT_FLOAT_EQ(s->base_size, 12);
  EXPECT_FLOAT_EQ(s->size, 6);
  EXPECT_FLOAT_EQ(s->raise, 10.8f);
  // These are the annotation's own properties, so its red is here, while the size set on the base
  // run shows up just in base_size.
  EXPECT_TRUE(s->props->color);
  EXPECT_FALSE(s->props->size);

  const auto bare = read_body(ruby("", "<w:r><w:t>a</w:t></w:r>", "<w:r><w:t>b</w:t></w:r>"));
  const auto* b = para(bare, 0).objects.at(0).as<InlineObject::Ruby>();
  ASSERT_NE(b, nullptr);
  // Nowhere is a size stated. The base size stays 0, meaning not known, and the annotation and
  // raise take the fixed value 5.
  EXPECT_FLOAT_EQ(b->base_size, 0);
  EXPECT_FLOAT_EQ(b->size, 5);
  EXPECT_FLOAT_EQ(b->raise, 5);
  EXPECT_EQ(*b->props, doc::CharProps{});

  // A ruby needs both halves. Without an annotation the base becomes ordinary text; without a base
  // nothing is left, and the annotation is dropped.
  EXPECT_EQ(para(read_body(ruby("", "", "<w:r><w:t>b</w:t></w:r>")), 0).text, "b");
  EXPECT_EQ(para(read_body(ruby("", "<w:r><w:t>a</w:t></w:r>", "")), 0).text, "");
  // In a field's result the base text is part of the plain result.
  const auto in_field = read_body(R"(<w:p><w:fldSimple w:instr="REF r"><w:r><w:ruby><w:rt><w:r><w:t>a</w:t></w:r></w:rt>
      <w:rubyBase><w:r><w:t>B</w:t></w:r></w:rubyBase></w:ruby></w:r></w:fldSimple></w:p>)");
  EXPECT_EQ(para(in_field, 0).objects.at(0).as<InlineObject::Field>()->result, "B");
}

// ---------------------------------------------------------- content controls

TEST(ReadControls, PropertiesOfEveryKind) {
  struct Case {
    std::string pr;
    std::string kind;
  };
  // Kind names are compared through name(), so a row needs just the XML and the expected word. The
  // element w:equation stands for kinds the reader does not know, which become rich text.
  const Case cases[] = {
      {"<w:richText/>", "richText"},
      {R"(<w:text w:multiLine="1"/>)", "text"},
      {R"(<w14:checkbox><w14:checked w14:val="1"/><w14:checkedState w14:val="2612" w14:font="MS Gothic"/><w14:uncheckedState w14:val="1F"/></w14:checkbox>)",
       "checkBox"},
      {R"(<w:comboBox w:lastValue="b"><w:listItem w:displayText="A&#9;x&#10;" w:value="a"/><w:listItem w:value="b"/></w:comboBox>)",
       "comboBox"},
      {R"(<w:dropDownList><w:listItem w:displayText="One" w:value="1"/></w:dropDownList>)", "dropDown"},
      {R"(<w:date w:fullDate="2024-01-01T00:00:00Z"><w:dateFormat w:val="d/M/yyyy"/><w:lid w:val="en-GB"/></w:date>)",
       "date"},
      {"<w:picture/>", "picture"},
      {R"(<w:docPartObj><w:docPartGallery w:val="Cover Pages"/><w:docPartUnique/></w:docPartObj>)", "gallery"},
      {R"(<w15:repeatingSection><w15:sectionTitle w:val="Row"/></w15:repeatingSection>)", "repeatingSection"},
      {"<w15:repeatingSectionItem/>", "repeatingSectionItem"},
      {"<w:equation/>", "richText"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pr);
    // Each row gets the same common properties, so they are checked beside every kind. The id has
    // spaces around it and a minus sign, both of which have to be accepted.
    const El pr = test::wml("<w:sdtPr xmlns:w15=\"" + std::string(uri::NS_W15) +
                            R"("><w:id w:val=" -12 "/><w:tag w:val="t"/><w:alias w:val="Title"/><w:lock w:val="contentLocked"/>)" +
                            c.pr + "</w:sdtPr>");
    const auto control = sdt::sdt_pr(&pr, false);
    EXPECT_EQ(control.kind.name(), c.kind);
    EXPECT_EQ(control.id, std::optional<int64_t>(-12));
    EXPECT_EQ(control.title, "Title");
    EXPECT_EQ(control.lock, doc::ControlLock::ContentLocked);
    if (const auto* box = control.kind.as<doc::ControlKind::CheckBox>()) {
      EXPECT_TRUE(box->checked);
      EXPECT_EQ(box->checked_font, "MS Gothic");
      // The fixture gives 1F as the unchecked character, which names no usable one, so the default
      // empty box U+2610 is used.
      EXPECT_EQ(box->unchecked_char, U'\u2610');
    }
    if (const auto* combo = control.kind.as<doc::ControlKind::ComboBox>()) {
      ASSERT_EQ(combo->items.size(), 2u);
      // List texts lose tabs and line ends altogether, unlike ordinary text, where a tab stays and
      // a line end becomes a space.
      EXPECT_EQ(combo->items[0].display, "Ax");
      EXPECT_EQ(combo->last_value, "b");
    }
    if (c.pr == "<w:equation/>") {
      // The unknown element is kept in extra, so it is not lost although the control is treated as
      // rich text.
      EXPECT_EQ(control.extra.size(), 1u);
    }
  }
  // A control without properties is still a control, and whether it is a block is told by the
  // caller, not by the XML.
  EXPECT_EQ(sdt::sdt_pr(nullptr, true).block, true);
  // Twenty digits do not fit in 64 bits; the id is then left unset, not cut or wrapped.
  const El bad = test::wml(R"(<w:sdtPr><w:id w:val="99999999999999999999"/></w:sdtPr>)");
  EXPECT_FALSE(sdt::sdt_pr(&bad, false).id);
}

TEST(ReadControls, BlockAndInlineControls) {
  const auto d = read_body(R"(<w:sdt><w:sdtPr><w:tag w:val="blk"/></w:sdtPr><w:sdtContent>
        <w:p><w:r><w:rPr><w:b/></w:rPr><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>two</w:t></w:r></w:p>
      </w:sdtContent></w:sdt>
      <w:sdt><w:sdtPr/><w:sdtContent/></w:sdt><w:sdt><w:sdtPr/></w:sdt>
      <w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val="Table of Contents"/></w:docPartObj></w:sdtPr>
        <w:sdtContent><w:p><w:r><w:t>toc</w:t></w:r></w:p></w:sdtContent></w:sdt>
      <w:sdt><w:sdtPr><w:showingPlcHdr/></w:sdtPr><w:sdtContent><w:p><w:r><w:t xml:space="preserve"> Click here. </w:t></w:r></w:p></w:sdtContent></w:sdt>
      <w:p><w:r><w:t>a</w:t></w:r><w:sdt><w:sdtPr><w:showingPlcHdr/><w:text/></w:sdtPr><w:sdtContent>
        <w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve"> Type </w:t></w:r></w:sdtContent></w:sdt><w:sdt><w:sdtPr/></w:sdt></w:p>)");
  // Five paragraphs, all from content: the two controls with empty or missing content add none,
  // and leave no markers either.
  ASSERT_EQ(d.body.size(), 5u);
  const auto& one = para(d, 0);
  // A block control has no node of its own: its start marker sits at the front of its first
  // paragraph and its end marker, checked further down, at the back of its last.
  EXPECT_EQ(one.text, OBJECT_MARK + "one");
  const auto* start = one.objects[0].as<InlineObject::ControlStart>();
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->control->block);
  EXPECT_EQ(start->control->tag, "blk");
  // The start marker takes the formatting of the text beside it, so both fit in one bold run.
  EXPECT_EQ(one.runs[0].props->bold, std::optional<bool>(true));
  EXPECT_EQ(para(d, 1).text, "two" + OBJECT_MARK);
  EXPECT_TRUE(para(d, 1).objects[0].is<InlineObject::ControlEnd>());
  // The table of contents wrapper is the exception: its paragraph is read without any markers.
  EXPECT_EQ(para(d, 2).text, "toc");
  // The placeholder is a trimmed copy of the content, kept for a control that is showing its
  // prompt. The spaces stay in the paragraph's own text, as the inline control below shows.
  EXPECT_EQ(para(d, 3).objects[0].as<InlineObject::ControlStart>()->control->placeholder_text, "Click here.");
  const auto& inl = para(d, 4);
  EXPECT_EQ(inl.text, "a" + OBJECT_MARK + " Type " + OBJECT_MARK);
  const auto* s = inl.objects[0].as<InlineObject::ControlStart>();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->control->block);
  EXPECT_EQ(s->control->placeholder_text, "Type");
  ASSERT_EQ(inl.runs.size(), 2u);  // the markers take the content's italic
  EXPECT_EQ(inl.runs[1].props->italic, std::optional<bool>(true));
}

// A control's markers are inserted, deleted or moved with the control, not
// with a change of its content: inline, by the change elements around the
// w:sdt; around paragraphs, when the text of every paragraph it wraps
// (and, for a deletion, their marks) all carries the change.
TEST(ReadControls, MarkersTakeTheChangesOfTheControlNotOfItsContent) {
  const std::string by = R"( w:id="1" w:author="A")";
  const std::string del_mark = "<w:pPr><w:rPr><w:del" + by + "/></w:rPr></w:pPr>";
  const std::string ins_mark = "<w:pPr><w:rPr><w:ins" + by + "/></w:rPr></w:pPr>";
  // Both the paragraph mark and the text are inserted here, as in the deleted paragraph below for
  // a deletion. The kept one carries no change at all, so mixing them tells whether all wrapped
  // paragraphs are looked at or just the first or last.
  const std::string pasted = "<w:p>" + ins_mark + "<w:ins" + by + "><w:r><w:t>x</w:t></w:r></w:ins></w:p>";
  const std::string deleted = "<w:p>" + del_mark + "<w:del" + by + "><w:r><w:delText>x</w:delText></w:r></w:del></w:p>";
  const std::string kept = "<w:p><w:r><w:t>y</w:t></w:r></w:p>";
  // The empty paragraph at the end stands outside the control, so the control's last paragraph is
  // not also the last of the story.
  const auto around = [](const std::string& paragraphs) {
    return "<w:sdt><w:sdtPr/><w:sdtContent>" + paragraphs + "</w:sdtContent></w:sdt><w:p/>";
  };
  struct Case {
    const char* name;
    std::string body;
    bool ins;
    bool del;
  };
  // Compare the single paragraphs: inserted text is enough for the markers to count as inserted,
  // even without an inserted mark, but deleted text without a deleted mark leaves them alone,
  // since the paragraph itself then stays.
  const std::vector<Case> cases = {
      {"inline, inside a deletion",
       "<w:p><w:r><w:t>a</w:t></w:r><w:del" + by +
           "><w:sdt><w:sdtPr/><w:sdtContent><w:r><w:delText>x</w:delText></w:r></w:sdtContent></w:sdt></w:del></w:p>",
       false, true},
      {"inline, its content deleted",
       "<w:p><w:r><w:t>a</w:t></w:r><w:sdt><w:sdtPr/><w:sdtContent><w:del" + by +
           "><w:r><w:delText>x</w:delText></w:r></w:del></w:sdtContent></w:sdt></w:p>",
       false, false},
      {"inline, text typed at its end",
       "<w:p><w:r><w:t>a</w:t></w:r><w:sdt><w:sdtPr/><w:sdtContent><w:r><w:t>x</w:t></w:r><w:ins" + by +
           "><w:r><w:t>y</w:t></w:r></w:ins></w:sdtContent></w:sdt></w:p>",
       false, false},
      {"inline, moved in",
       "<w:p><w:r><w:t>a</w:t></w:r><w:moveTo" + by +
           "><w:sdt><w:sdtPr/><w:sdtContent><w:r><w:t>x</w:t></w:r></w:sdtContent></w:sdt></w:moveTo></w:p>",
       true, false},
      {"around a paragraph deleted whole",
       "<w:sdt><w:sdtPr/><w:sdtContent><w:p>" + del_mark + "<w:del" + by +
           "><w:r><w:delText>x</w:delText></w:r></w:del></w:p></w:sdtContent></w:sdt><w:p/>",
       false, true},
      {"around a paragraph whose words are deleted",
       "<w:sdt><w:sdtPr/><w:sdtContent><w:p><w:del" + by +
           "><w:r><w:delText>x</w:delText></w:r></w:del></w:p></w:sdtContent></w:sdt><w:p/>",
       false, false},
      {"around a paragraph with text typed at its start",
       "<w:sdt><w:sdtPr/><w:sdtContent><w:p><w:ins" + by +
           "><w:r><w:t>new </w:t></w:r></w:ins><w:r><w:t>x</w:t></w:r></w:p></w:sdtContent></w:sdt><w:p/>",
       false, false},
      {"around a paragraph pasted in",
       "<w:sdt><w:sdtPr/><w:sdtContent><w:p><w:ins" + by +
           "><w:r><w:t>x</w:t></w:r></w:ins></w:p></w:sdtContent></w:sdt><w:p/>",
       true, false},
      {"around two paragraphs pasted in", around(pasted + pasted), true, false},
      {"around two paragraphs, lines pasted in at its start", around(pasted + kept), false, false},
      {"around two paragraphs, lines pasted in at its end", around(kept + pasted), false, false},
      {"around two paragraphs deleted whole", around(deleted + deleted), false, true},
      {"around two paragraphs, the first deleted whole", around(deleted + kept), false, false},
  };
  for (const Case& c : cases) {
    const auto d = read_body(c.body);
    size_t markers = 0;
    for (size_t b = 0; b < d.body.size(); ++b) {
      const doc::Paragraph& p = para(d, b);
      // The byte offsets of the object marks run parallel to the objects, so index n names the
      // same object in both.
      const std::vector<uint64_t> anchors = p.object_offsets();
      for (size_t n = 0; n < anchors.size() && n < p.objects.size(); ++n) {
        if (!p.objects[n].is<InlineObject::ControlStart>() && !p.objects[n].is<InlineObject::ControlEnd>()) continue;
        ++markers;
        // Asked at the position just past the mark's three bytes, which is how the properties of
        // the marker itself are reached.
        const doc::CharProps marker = p.props_at(anchors[n] + OBJECT_MARK.size());
        EXPECT_EQ(marker.ins.has_value(), c.ins) << c.name << ": marker at " << b << "@" << anchors[n];
        EXPECT_EQ(marker.del.has_value(), c.del) << c.name << ": marker at " << b << "@" << anchors[n];
      }
    }
    // Each body has one control, so its start and end have to turn up. Without this a reader that
    // lost the markers would pass, since the loop would have compared nothing.
    EXPECT_EQ(markers, 2u) << c.name;
  }
}

// ------------------------------------------------------------- body step

TEST(ReadBody, BackgroundAndTableOfContents) {
  // The heading stands outside the field, before its begin. The test is about moving such a table
  // of contents onto its heading.
  const std::string heading = R"(<w:p><w:pPr><w:pStyle w:val="TOCHeading"/></w:pPr><w:r><w:t>Contents</w:t></w:r></w:p>)";
  auto entry = [](std::string_view style, std::string_view inner) {
    return R"(<w:p><w:pPr><w:pStyle w:val=")" + std::string(style) + R"("/></w:pPr>)" + std::string(inner) + "</w:p>";
  };
  // The begin, instruction and separate go into the first entry and the end into the last, so the
  // field spans paragraphs and is first read as a range.
  const std::string begin = R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>TOC \o "1-3"</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)";
  const std::string end = R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
  // The reader has to know which paragraphs are a contents heading and which are entries, so the
  // package needs a styles part that gives these ids their names.
  const std::string styles = test::part("w:styles", R"(<w:style w:type="paragraph" w:styleId="TOCHeading"><w:name w:val="TOC Heading"/></w:style>
      <w:style w:type="paragraph" w:styleId="TOC1"><w:name w:val="toc 1"/></w:style><w:style w:type="paragraph" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)");
  auto read_with_styles = [&](const std::string& body) {
    auto d = read(test::package_of({{"_rels/.rels", test::ROOT_RELS},
                                    {"word/document.xml", document_xml(body, R"(<w:background w:color="FFEECC"/>)")},
                                    {"word/_rels/document.xml.rels", test::rels({{"rId1", test::rel_od("styles") + " styles.xml"}})},
                                    {"word/styles.xml", styles}}));
    EXPECT_TRUE(d);
    return d ? std::move(*d) : doc::Document{};
  };
  const auto d = read_with_styles(heading + entry("TOC1", begin + "<w:r><w:t>e1</w:t></w:r>") +
                                  entry("TOC1", "<w:r><w:t>e2</w:t></w:r>" + end) + "<w:p><w:r><w:t>body</w:t></w:r></w:p>");
  EXPECT_EQ(d.settings.page_color, doc::Rgb::parse("FFEECC"));
  ASSERT_EQ(d.body.size(), 4u);
  const auto& h = para(d, 0);
  // The whole range has become one field object in the heading, and the start and end markers are
  // gone from the entries, which hold just their text.
  ASSERT_EQ(h.objects.size(), 1u);
  EXPECT_EQ(h.objects[0].as<InlineObject::Field>()->instr, "TOC \\o \"1-3\"");
  EXPECT_EQ(para(d, 1).text, "e1");
  EXPECT_EQ(para(d, 2).text, "e2");

  // An entry styled Normal inside: nothing changes.
  const auto kept = read_with_styles(heading + entry("TOC1", begin + "<w:r><w:t>e1</w:t></w:r>") +
                                     entry("Normal", "<w:r><w:t>e2</w:t></w:r>" + end));
  // One paragraph in the range without an entry style is enough to stop the change, since it might
  // be ordinary text. The field then keeps its start marker in the first entry, and the heading
  // gets nothing.
  EXPECT_TRUE(para(kept, 0).objects.empty());
  EXPECT_TRUE(para(kept, 1).objects[0].is<InlineObject::FieldStart>());
}

// A long document of a few formats holds a few records: runs of equal
// formatting share one, in whichever paragraph they are.
TEST(ReadStory, RunsOfEqualFormattingShareOneRecord) {
  std::string body;
  // Each paragraph repeats the same three formats, so four paragraphs have twelve runs but just
  // three distinct records.
  for (int k = 0; k < 4; ++k)
    body += R"(<w:p><w:r><w:t xml:space="preserve">plain </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r>)"
            R"(<w:r><w:rPr><w:i/><w:sz w:val="28"/></w:rPr><w:t>big</w:t></w:r></w:p>)";
  const auto d = read_body(body);
  ASSERT_EQ(d.body.size(), 4u);
  const doc::Paragraph& first = para(d, 0);
  ASSERT_EQ(first.runs.size(), 3u);
  EXPECT_EQ(first.runs[1].props->bold, true);
  // Font sizes are stated in half-points, so 28 is 14 points.
  EXPECT_EQ(first.runs[2].props->size, 14.0f);
  for (size_t i = 1; i < 4; ++i) {
    const doc::Paragraph& p = para(d, i);
    ASSERT_EQ(p.runs.size(), 3u) << i;
    // Compares whether both runs point to the same record, not whether the values are equal:
    // separate copies with equal values would fail.
    for (size_t r = 0; r < 3; ++r)
      EXPECT_TRUE(doc::CharPropsRef::ptr_eq(p.runs[r].props, first.runs[r].props)) << i << " run " << r;
  }
}

// Paragraphs of equal formatting share one record and one mark, both
// those whose properties are formatting alone and those with a mark of
// their own; a different form keeps its own.
TEST(ReadStory, ParagraphsOfEqualFormattingShareOneRecord) {
  // Measures are in twentieths of a point: 120 after is 6 points, and the indent of 720 below is
  // 36.
  const std::string spaced = R"(<w:pPr><w:jc w:val="center"/><w:spacing w:after="120"/></w:pPr>)";
  const std::string marked = R"(<w:pPr><w:ind w:left="720"/><w:rPr><w:b/></w:rPr></w:pPr>)";
  std::string body;
  // The two forms alternate, so equal paragraphs are never neighbours and sharing with just the
  // previous paragraph would not be enough.
  for (int k = 0; k < 3; ++k)
    body += "<w:p>" + spaced + "<w:r><w:t>a</w:t></w:r></w:p><w:p>" + marked + "<w:r><w:t>b</w:t></w:r></w:p>";
  const auto d = read_body(body);
  ASSERT_EQ(d.body.size(), 6u);
  const doc::Paragraph& first = para(d, 0);
  const doc::Paragraph& second = para(d, 1);
  EXPECT_EQ(first.props->align, doc::Align::Center);
  EXPECT_EQ(first.props->space_after, 6.0f);
  EXPECT_EQ(second.props->indent_left, 36.0f);
  EXPECT_EQ(second.mark->bold, true);
  // Guards the checks below: if all paragraphs were given one record, those would pass as well.
  EXPECT_FALSE(doc::ParaPropsRef::ptr_eq(first.props, second.props));
  for (size_t i = 2; i < 6; ++i) {
    // Even positions hold the spaced form and odd ones the form with a bold mark, following the
    // order in which the body was built.
    const doc::Paragraph& like = i % 2 == 0 ? first : second;
    EXPECT_TRUE(doc::ParaPropsRef::ptr_eq(para(d, i).props, like.props)) << i;
    EXPECT_TRUE(doc::CharPropsRef::ptr_eq(para(d, i).mark, like.mark)) << i;
  }
}

}  // namespace
}  // namespace brivel::docx::read
