// The story writer's XML: blocks, tables, paragraphs, runs, fields,
// bookmarks, revisions and section properties. Property contents come from
// the property writers and are tested with them; these tests pin the
// structure around them.

#include "doc/document/document.h"
#include "docx/uris.h"
#include "docx/write/parts.h"
#include "docx/write/rels.h"
#include "docx/write/story.h"
#include "docx/xml/parse.h"
#include "docx/xml/writer.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include "../doc/float_values.h"

#include <cmath>
#include <limits>
#include <regex>
#include <string>

namespace brivel::docx {
namespace {

using doc::InlineObject;
using test::DECL;

using doc::test_floats::NaN;
// U+FFFC in UTF-8, three bytes long. Each one in a paragraph's text stands for the next entry in
// the paragraph's object list, so the first anchor belongs to objects[0], the second to objects[1]
// and so on.
constexpr std::string_view ANCHOR = "\xEF\xBF\xBC";

// A paragraph of runs (text, props) with objects for its anchors.
doc::Paragraph para_of(std::vector<std::pair<std::string, doc::CharProps>> runs,
                       std::vector<InlineObject> objects = {}) {
  // Builds the text and its runs together, so the run lengths always cover the text exactly. Tests
  // that need gaps or misplaced runs fill in a Paragraph by hand.
  doc::Paragraph p;
  for (auto& [text, props] : runs) {
    p.text += text;
    // The length is the size in bytes, as the writer expects: an accented e counts 2 and an anchor
    // 3.
    p.runs.push_back({text.size(), std::move(props)});
  }
  // Nothing here checks that the number of anchors matches the number of objects. Tests use that
  // freedom to write anchors that have no object.
  p.objects = std::move(objects);
  return p;
}

// One run with default properties over the whole text. For an empty text this is a run of length
// 0, not a paragraph without runs.
doc::Paragraph text_para(std::string text) { return para_of({{std::move(text), {}}}); }

// Takes blocks by value so that tests can mix paragraphs and tables in one braced list; both
// convert to doc::Block.
doc::BlockList list_of(std::vector<doc::Block> blocks) {
  doc::BlockList list;
  for (doc::Block& b : blocks) list.push_back(doc::make_block(std::move(b)));
  return list;
}

// The XML that one block list writes into a fresh part.
struct Out {
  // The markup alone, with the XML declaration removed, so that expected strings start at the
  // first block.
  std::string xml;
  // The relationships that writing the list asked for, such as the address behind a hyperlink. The
  // r:id values in the XML refer to this list.
  write::PartRels rels;
};

// Use this overload when state has to survive between stories or be set beforehand: bookmark
// numbers, paragraph ids and the note mark live in the writer. The body flag tells the writer
// whether section breaks and the wrapper of a table of contents may appear, and the final 0 is the
// nesting depth at which the story starts.
Out story_xml(write::Writer& writer, const doc::BlockList& list, bool body = true) {
  W w;
  Out out;
  writer.blocks(w, list, out.rels, body, 0);
  // A fresh W already holds the XML declaration in its buffer, so that many bytes are cut from the
  // front.
  out.xml = w.buf.substr(DECL.size());
  return out;
}

// Makes a new writer for each call, so revision and bookmark numbers start again and one
// expectation does not depend on the calls before it.
Out story_xml(const doc::Document& d, const doc::BlockList& list, bool body = true) {
  write::Writer writer(d);
  return story_xml(writer, list, body);
}

// The shortest way to the XML of body blocks. It drops the relationships, so tests that look at
// link targets call story_xml instead.
std::string body_of(const doc::Document& d, std::vector<doc::Block> blocks) {
  return story_xml(d, list_of(std::move(blocks))).xml;
}

// A table's XML with the contents of its property elements taken out, for
// the tests of its structure (the properties are tested with their writer).
std::string shape_of(const std::string& xml) {
  // The patterns are lazy, so each match stops at the nearest closing tag and neighbouring cells
  // are not swallowed together. For the same reason they do not suit properties with a recorded
  // change, where a second w:tcPr is nested inside the first; the test of such changes looks at
  // the full XML.
  static const std::regex TBL_PR("<w:tblPr>.*?</w:tblPr>");
  static const std::regex TC_PR("<w:tcPr>.*?</w:tcPr>");
  // The two replacements are spelled differently, one self-closing and one as an open and a close
  // tag. Expected strings have to use the same spellings.
  return std::regex_replace(std::regex_replace(xml, TBL_PR, "<w:tblPr/>"), TC_PR, "<w:tcPr></w:tcPr>");
}

// These three helpers put their argument into the markup as it is. Text with special characters
// must be passed already escaped, for example "Fish &amp;amp;" is wrong and "Fish &amp;" is right
// for a single ampersand.
std::string p_of(std::string_view inner) { return "<w:p>" + std::string(inner) + "</w:p>"; }
std::string r_of(std::string_view inner) { return "<w:r>" + std::string(inner) + "</w:r>"; }
std::string t_of(std::string_view text) { return "<w:t xml:space=\"preserve\">" + std::string(text) + "</w:t>"; }

// A link that starts with # names a bookmark in the document; other non-empty links are addresses
// and need a relationship.
doc::CharProps linked(std::string link) {
  doc::CharProps p;
  p.link = std::move(link);
  return p;
}
doc::CharProps bold() {
  doc::CharProps p;
  p.bold = true;
  return p;
}

// ------------------------------------------------------------- runs

TEST(WriteStoryRuns, TextBecomesRunsWithTabsBreaksAndHyphens) {
  // The default document has no revisions and no parts, so the output depends on the paragraph
  // alone.
  const doc::Document d;
  struct Case {
    std::string text;
    std::string xml;
  };
  // Some literals are split after a hex escape because \x takes every hex digit that follows:
  // "\x0Ed" would be the one character 0xED. The case with a zero byte passes its length, since a
  // constructor from a plain literal stops at the first zero. Its 7 bytes are a, two controls, b,
  // a zero, c and the literal's own final zero, and only a, b and c are written.
  const std::vector<Case> cases = {
      {"a\tb", r_of(t_of("a") + "<w:tab/>" + t_of("b"))},
      {"a\nb\fc\x0E"
       "d",
       r_of(t_of("a") + "<w:br/>" + t_of("b") + "<w:br w:type=\"page\"/>" + t_of("c") + "<w:br w:type=\"column\"/>" +
            t_of("d"))},
      {"x\xE2\x80\x91y\xC2\xADz", r_of(t_of("x") + "<w:noBreakHyphen/>" + t_of("y") + "<w:softHyphen/>" + t_of("z"))},
      {"Fish & <chips> \"q\"", r_of(t_of("Fish &amp; &lt;chips&gt; &quot;q&quot;"))},
      // A carriage return is kept as a character reference, so parsing
      // gives it back; a vertical tab is a line break; other C0 controls
      // have no place in XML and are dropped.
      {"a\rb", r_of(t_of("a&#13;b"))},
      {"a\vb", r_of(t_of("a") + "<w:br/>" + t_of("b"))},
      {std::string("a\x01\x1F" "b\x00" "c", 7), r_of(t_of("abc"))},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(body_of(d, {text_para(c.text)}), p_of(c.xml)) << testing::PrintToString(c.text);
}

TEST(WriteStoryRuns, EqualNeighboursShareARunAndObjectsSplitThem) {
  const doc::Document d;
  // Runs with equal properties share one w:r, but each keeps its own w:t inside it.
  EXPECT_EQ(body_of(d, {para_of({{"ab", {}}, {"cd", {}}})}), p_of(r_of(t_of("ab") + t_of("cd"))));
  // Different properties end the w:r. The new one starts with its w:rPr, which has to come before
  // the text.
  EXPECT_EQ(body_of(d, {para_of({{"ab", {}}, {"cd", bold()}})}),
            p_of(r_of(t_of("ab")) + r_of("<w:rPr><w:b/></w:rPr>" + t_of("cd"))));
  // A bookmark between two equal runs ends the first w:r.
  const doc::Paragraph split =
      para_of({{"ab" + std::string(ANCHOR) + "cd", {}}}, {InlineObject(InlineObject::BookmarkStart{"m"})});
  // The paragraph has a single run of 7 bytes, so the split comes from the anchor in its middle
  // and not from a run boundary.
  EXPECT_EQ(body_of(d, {split}),
            p_of(r_of(t_of("ab")) + "<w:bookmarkStart w:id=\"0\" w:name=\"m\"/>" + r_of(t_of("cd"))));
}

TEST(WriteStoryRuns, RunsOutsideTheTextOrOffCharacterBoundariesAreSkipped) {
  // Run lengths can come from a document file and need not fit the text, so the writer has to cope
  // with these without cutting a character in half.
  const doc::Document d;
  doc::Paragraph p;
  p.text = "h\xC3\xA9llo";  // h, e-acute (2 bytes), llo
  // The text has 6 bytes: h at 0, the accented e at 1 and 2, llo from 3 to 5. The runs cover 0 to
  // 1, 1 to 2, 2 to 6 and 6 to 16. A skipped run still moves the position forward; if it did not,
  // the third run would start at 1, on a character boundary, and be written.
  p.runs = {{1, {}}, {1, bold()}, {4, {}}, {10, bold()}};
  // The second run ends inside the e-acute and the third starts there: both
  // are skipped; the fourth lies past the end.
  EXPECT_EQ(body_of(d, {p}), p_of(r_of(t_of("h"))));
  // Text that no run covers is not written.
  doc::Paragraph uncovered;
  // The run covers the first byte only, and the remaining "bc" belongs to no run.
  uncovered.text = "abc";
  uncovered.runs = {{1, {}}};
  EXPECT_EQ(body_of(d, {uncovered}), p_of(r_of(t_of("a"))));
}

TEST(WriteStoryRuns, HyperlinksToBookmarksAndAddresses) {
  const doc::Document d;
  // A link inside the document is written as a w:anchor without its # sign and needs no
  // relationship.
  const Out anchor = story_xml(d, list_of({para_of({{"go", linked("#_Toc1")}})}));
  EXPECT_EQ(anchor.xml, p_of("<w:hyperlink w:anchor=\"_Toc1\" w:history=\"1\">" + r_of(t_of("go")) + "</w:hyperlink>"));
  EXPECT_TRUE(anchor.rels.empty());

  // Two runs of one address share one element and one relationship, even
  // with a bookmark between them carrying the same link.
  const std::string url = "https://example.com/?a=1&b=2";
  // The bookmark between the first two linked runs carries the link too, which is what holds the
  // hyperlink element open across it. The plain run then ends the element, so the last run needs a
  // second element for the same address.
  const doc::Paragraph two = para_of({{"one", linked(url)}, {std::string(ANCHOR), linked(url)}, {"two", linked(url)},
                                      {" plain", {}}, {"again", linked(url)}},
                                     {InlineObject(InlineObject::BookmarkStart{"b"})});
  // The address has an ampersand, but the XML shows only the relationship id, and the target in
  // the list is compared unescaped.
  const Out ext = story_xml(d, list_of({two}));
  EXPECT_EQ(ext.xml, p_of("<w:hyperlink r:id=\"rId1\" w:history=\"1\">" + r_of(t_of("one")) +
                          "<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>" + r_of(t_of("two")) + "</w:hyperlink>" +
                          r_of(t_of(" plain")) + "<w:hyperlink r:id=\"rId1\" w:history=\"1\">" + r_of(t_of("again")) +
                          "</w:hyperlink>"));
  // One entry although the address is opened twice: the same target is looked up again, not added
  // again, and both elements say rId1.
  ASSERT_EQ(ext.rels.entries().size(), 1u);
  EXPECT_EQ(ext.rels.entries()[0].target, url);
  // The target lies outside the package, which the relationship has to declare or it would be
  // taken for the name of a part.
  EXPECT_TRUE(ext.rels.entries()[0].external);
  EXPECT_EQ(ext.rels.entries()[0].rel_type, uri::REL_HYPERLINK);

  // An empty link opens nothing; a different link closes and opens.
  EXPECT_EQ(body_of(d, {para_of({{"a", linked("")}, {"b", linked("#x")}, {"c", linked("#y")}})}),
            p_of(r_of(t_of("a")) + "<w:hyperlink w:anchor=\"x\" w:history=\"1\">" + r_of(t_of("b")) +
                 "</w:hyperlink><w:hyperlink w:anchor=\"y\" w:history=\"1\">" + r_of(t_of("c")) + "</w:hyperlink>"));
}

TEST(WriteStoryRuns, AnchorsWithoutObjectsWriteNothingAndControlMarkersTheirSdt) {
  const doc::Document d;
  // Three anchors, one object: the second and third anchors are empty text.
  const doc::Paragraph p = para_of({{"a" + std::string(ANCHOR) + std::string(ANCHOR) + "b" + std::string(ANCHOR), {}}},
                                   {InlineObject(InlineObject::BookmarkEnd{"q"})});
  // The one object goes to the first anchor. The anchor after it has none left and adds neither an
  // element nor a stray U+FFFC, and the same holds for the anchor after b.
  EXPECT_EQ(body_of(d, {p}), p_of(r_of(t_of("a")) + "<w:bookmarkEnd w:id=\"0\"/>" + r_of(t_of("b"))));
  // Start and end markers become the opening and closing tags of a single w:sdt with the text
  // between them. That is why both have to be present before either is written.
  const doc::Paragraph controls = para_of({{std::string(ANCHOR) + "in" + std::string(ANCHOR), {}}},
                                          {InlineObject(InlineObject::ControlStart{}), InlineObject(InlineObject::ControlEnd{})});
  EXPECT_EQ(body_of(d, {controls}), p_of("<w:sdt><w:sdtPr></w:sdtPr><w:sdtContent>" + r_of(t_of("in")) +
                                          "</w:sdtContent></w:sdt>"));
  // A start without its end writes nothing.
  const doc::Paragraph lone = para_of({{std::string(ANCHOR) + "in", {}}}, {InlineObject(InlineObject::ControlStart{})});
  // Writing the opening tag alone would leave the element unclosed and break the part, so the
  // marker is dropped and the text is kept as a plain run.
  EXPECT_EQ(body_of(d, {lone}), p_of(r_of(t_of("in"))));
}

// ------------------------------------------------------- fields, bookmarks

TEST(WriteStoryFields, SimpleFieldsAreWrittenAsComplexFields) {
  const doc::Document d;
  // Builds a field whose instruction and result are both held in one object, behind a single
  // anchor. The result is therefore not part of the paragraph's text.
  const auto field = [](std::string instr, std::string result, bool locked) {
    return InlineObject(InlineObject::Field{std::move(instr), std::move(result), locked, false});
  };
  // Each field character sits in a w:r of its own, so the expected strings are joined from these
  // whole runs.
  const std::string begin = r_of("<w:fldChar w:fldCharType=\"begin\"/>");
  const std::string separate = r_of("<w:fldChar w:fldCharType=\"separate\"/>");
  const std::string end = r_of("<w:fldChar w:fldCharType=\"end\"/>");
  // The instruction needs xml:space because it begins and ends with a space, which could otherwise
  // be lost when the file is read.
  const auto instr = [](std::string_view t) {
    return r_of("<w:instrText xml:space=\"preserve\">" + std::string(t) + "</w:instrText>");
  };
  // Spaces around the instruction are trimmed and exactly one is put back on each side, so "  PAGE
  // " and "PAGE" give the same XML.
  EXPECT_EQ(body_of(d, {para_of({{std::string(ANCHOR), {}}}, {field("  PAGE  ", "7", false)})}),
            p_of(begin + instr(" PAGE ") + separate + r_of(t_of("7")) + end));
  // An empty result still has its separate mark, with no run between it and the end. The lock is
  // an attribute of the begin mark only.
  EXPECT_EQ(body_of(d, {para_of({{std::string(ANCHOR), {}}}, {field("DATE", "", true)})}),
            p_of(r_of("<w:fldChar w:fldCharType=\"begin\" w:fldLock=\"1\"/>") + instr(" DATE ") + separate + end));
  // The result: tabs, line feeds and carriage returns become elements,
  // other controls and anchors are dropped.
  EXPECT_EQ(body_of(d, {para_of({{std::string(ANCHOR), {}}}, {field("X", "a\r\nb\tc\x01\v" "d\xEF\xBF\xBC", false)})}),
            p_of(begin + instr(" X ") + separate +
                 r_of(t_of("a") + "<w:br/><w:br/>" + t_of("b") + "<w:tab/>" + t_of("c") + "<w:br/>" + t_of("d")) + end));
}

TEST(WriteStoryFields, ComplexFieldsNestByTheirMarkers) {
  const doc::Document d;
  // A separate string because ANCHOR is a string_view, which cannot be joined with + before C++26.
  const std::string a(ANCHOR);
  // Five pieces: two starts, the letter r, two ends. An end marker names no field, so it closes
  // the one opened last; here the first end belongs to PAGE and the second to IF. Each start
  // writes begin, instruction and separate at once, which places the whole inner field in the
  // result of the outer one.
  const doc::Paragraph p = para_of({{a + a + "r" + a + a, {}}},
                                   {InlineObject(InlineObject::FieldStart{"IF 1 = 1", false}),
                                    InlineObject(InlineObject::FieldStart{"PAGE", true}),
                                    InlineObject(InlineObject::FieldEnd{}), InlineObject(InlineObject::FieldEnd{})});
  const std::string end = r_of("<w:fldChar w:fldCharType=\"end\"/>");
  EXPECT_EQ(body_of(d, {p}),
            p_of(r_of("<w:fldChar w:fldCharType=\"begin\"/>") +
                 r_of("<w:instrText xml:space=\"preserve\"> IF 1 = 1 </w:instrText>") +
                 r_of("<w:fldChar w:fldCharType=\"separate\"/>") +
                 r_of("<w:fldChar w:fldCharType=\"begin\" w:fldLock=\"1\"/>") +
                 r_of("<w:instrText xml:space=\"preserve\"> PAGE </w:instrText>") +
                 r_of("<w:fldChar w:fldCharType=\"separate\"/>") + r_of(t_of("r")) + end + end));
}

TEST(WriteStoryFields, BookmarkIdsCountFromZeroByFirstUseAcrossStories) {
  const doc::Document d;
  // One writer for both stories of this test, because the numbers given to bookmark names live in
  // it.
  write::Writer writer(d);
  const std::string a(ANCHOR);
  // The numbers follow the first use of a name: x gets 0, y gets 1, the end of x finds 0 again. An
  // end whose start was never seen takes the next free number, here 2, so it cannot close another
  // bookmark by accident.
  const doc::Paragraph p = para_of({{a + a + a + a, {}}}, {InlineObject(InlineObject::BookmarkStart{"x"}),
                                                          InlineObject(InlineObject::BookmarkStart{"y"}),
                                                          InlineObject(InlineObject::BookmarkEnd{"x"}),
                                                          InlineObject(InlineObject::BookmarkEnd{"never"})});
  // A w:bookmarkEnd carries only the number, so the pairing of start and end rests entirely on
  // giving one name the same number each time.
  EXPECT_EQ(story_xml(writer, list_of({p})).xml,
            p_of("<w:bookmarkStart w:id=\"0\" w:name=\"x\"/><w:bookmarkStart w:id=\"1\" w:name=\"y\"/>"
                 "<w:bookmarkEnd w:id=\"0\"/><w:bookmarkEnd w:id=\"2\"/>"));
  // Another part of the same package keeps the ids.
  EXPECT_EQ(story_xml(writer, list_of({para_of({{a, {}}}, {InlineObject(InlineObject::BookmarkEnd{"y"})})}), false).xml,
            p_of("<w:bookmarkEnd w:id=\"1\"/>"));
  // Names from documents are attribute values: escaped, controls dropped.
  EXPECT_EQ(
      body_of(d, {para_of({{a, {}}}, {InlineObject(InlineObject::BookmarkStart{"a\"<&\x01\x0B" "b"})})}),
      p_of("<w:bookmarkStart w:id=\"0\" w:name=\"a&quot;&lt;&amp;b\"/>"));
}

TEST(WriteStoryFields, PermissionRangesAndOpaqueText) {
  const doc::Document d;
  const std::string a(ANCHOR);
  // Markup of another format cannot be placed in the XML, so the object's text stands in for it as
  // an ordinary run. The xml member stays empty here; the next test covers the case where it is
  // set.
  InlineObject::Opaque opaque;
  opaque.format = "rtf";
  opaque.text = "kept";
  const doc::Paragraph p =
      para_of({{a + a + a, {}}}, {InlineObject(InlineObject::PermStart{4, "everyone", ""}),
                                  InlineObject(InlineObject::PermEnd{4}), InlineObject(opaque)});
  EXPECT_EQ(body_of(d, {p}), p_of("<w:permStart w:id=\"4\" w:edGrp=\"everyone\"/><w:permEnd w:id=\"4\"/>" +
                                  r_of(t_of("kept"))));
}

TEST(WriteStoryFields, OpaqueMarkupIsKeptOnlyWhenItParses) {
  const doc::Document d;
  // One paragraph with a single opaque object. The text differs from the markup in each case, so
  // the output shows which of the two was written.
  const auto opaque = [](std::string format, std::string xml, std::string text) {
    InlineObject::Opaque o;
    o.format = std::move(format);
    o.xml = std::move(xml);
    o.text = std::move(text);
    return para_of({{std::string(ANCHOR), {}}}, {InlineObject(o)});
  };
  // Kept markup is placed directly in the paragraph. It brings its own w:r, so the writer must not
  // add another around it.
  EXPECT_EQ(body_of(d, {opaque("docx", "<w:r><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/></w:r>", "x")}),
            p_of("<w:r><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/></w:r>"));
  // The parser forgives markup that is not well-formed; what it made of it
  // is written, so the part stays well-formed.
  EXPECT_EQ(body_of(d, {opaque("docx", "<w:r><w:t>broken</w:r>", "text")}), p_of("<w:r><w:t>broken</w:t></w:r>"));
  // More than one element (or text beside it) is not kept markup.
  EXPECT_EQ(body_of(d, {opaque("docx", "<w:r/>junk<w:p>", "")}), p_of(""));
  // Markup that tries to close the wrapper early only loses what follows.
  EXPECT_EQ(body_of(d, {opaque("docx", "<w:r/></kept><w:p>", "t")}), p_of("<w:r/>"));
  // Markup that does not parse, or of another format, is written as text.
  EXPECT_EQ(body_of(d, {opaque("docx", "not markup <", "text & more")}), p_of(r_of(t_of("text &amp; more"))));
  // Without usable markup and without text there is nothing to write, not even an empty run.
  EXPECT_EQ(body_of(d, {opaque("rtf", "<w:r/>", "")}), p_of(""));
}

TEST(WriteStoryFields, RubyWritesItsGuideOverItsBase) {
  const doc::Document d;
  // Sizes are held in points and written in half points: 5 becomes 10, the limit of 1584 becomes
  // 3168, and 10.5 becomes 21. The language is not set in this test, so ja-JP in the expected XML
  // is the default.
  InlineObject::Ruby ruby;
  ruby.base = "\xE6\xBC\xA2";
  ruby.ruby = "kan";
  // The guide's own size is also written on the run inside w:rt, so the small text is drawn small
  // even where the ruby properties are not consulted.
  ruby.align = doc::RubyAlign::DistributeSpace;
  ruby.size = NaN;  // 5 pt
  ruby.raise = 20000;  // at most 1584 pt
  const doc::Paragraph p = para_of({{std::string(ANCHOR), {}}}, {InlineObject(ruby)});
  // No base size and no run size: 10.5 pt.
  EXPECT_EQ(body_of(d, {p}),
            p_of(r_of("<w:ruby><w:rubyPr><w:rubyAlign w:val=\"distributeSpace\"/><w:hps w:val=\"10\"/>"
                      "<w:hpsRaise w:val=\"3168\"/><w:hpsBaseText w:val=\"21\"/><w:lid w:val=\"ja-JP\"/></w:rubyPr>"
                      "<w:rt>" +
                      r_of("<w:rPr><w:sz w:val=\"10\"/></w:rPr>" + t_of("kan")) + "</w:rt><w:rubyBase>" + r_of(t_of("\xE6\xBC\xA2")) + "</w:rubyBase></w:ruby>")));
}

// Enclosed characters go out as six runs: the symbol and the enclosed text
// each sized so that other programs draw one around the other.
TEST(WriteStoryFields, EnclosedCharactersAreSixRunsWithSizedSymbolOrText) {
  // The size the writer scales is the effective one: the run's own, then its character style's,
  // then the document default. This document gets a 20 pt character style so that the second step
  // can be told from the third.
  doc::Document d;
  doc::Style big;
  big.id = "Big";
  big.name = "Big";
  big.kind = doc::StyleKind::Character;
  big.chr.size = 20;
  d.styles.make_mut().upsert(big);
  // Either argument can be left empty, which means that the run does not set the property and the
  // size has to be looked up.
  const auto with_size = [](std::optional<float> size, std::optional<std::string> style = std::nullopt) {
    doc::CharProps p;
    p.size = size;
    p.style = std::move(style);
    return p;
  };
  // Copies the run's properties and replaces size and position only, since the resized run must
  // keep everything else, such as its character style.
  const auto sized = [](doc::CharProps p, float size, float position) {
    p.size = size;
    p.position = position;
    return p;
  };
  // Calls the property writer itself to get the expected w:rPr. These rows thus check which
  // properties each run receives and do not repeat how the properties are spelled. Empty
  // properties have to give what the writer would put there too.
  const auto rpr_xml = [](const doc::CharProps& p) {
    W w;
    write::props::rpr(w, p);
    return w.buf.substr(DECL.size());
  };
  // The text is placed as given. It must match the instruction's pieces exactly, including the
  // single space before eq in the first piece.
  const auto instr = [&](const doc::CharProps& p, std::string_view text) {
    return r_of(rpr_xml(p) + "<w:instrText xml:space=\"preserve\">" + std::string(text) + "</w:instrText>");
  };
  // One of head and middle equals run and the other is resized: the symbol grows for an enlarged
  // field, the enclosed text shrinks for the rest.
  struct Row {
    const char* what;
    std::string field;
    doc::CharProps run;
    doc::CharProps head;    // the run with the symbol
    doc::CharProps middle;  // the run with the enclosed text
    std::string head_text, middle_text;
  };
  const doc::CharProps r11 = with_size(11);
  const doc::CharProps big_style = with_size(std::nullopt, "Big");
  // The numbers follow from the effective size. An enlarged symbol has 1.5 times the size, so 11
  // gives 16.5 and 20 gives 30. Shrunk text has 0.7 times the size, rounded to half points: 7.7
  // becomes 7.5, 8.4 becomes 8.5. The huge run counts as 1638 pt, which gives 1146.6 and then
  // 1146.5. Its own w:rPr keeps the size it was given, because only the calculation uses the
  // limit.
  const std::vector<Row> rows = {
      {"enlarged at 11 pt", "eq \\o\\ac(\xE2\x97\x8B,1) \\* enlarge", r11, sized(r11, 16.5f, -2), r11,
       " eq \\o\\ac(\xE2\x97\x8B", "1"},
      {"shrunk at 11 pt", "eq \\o\\ac(\xE2\x96\xA1,A)", r11, r11, sized(r11, 7.5f, 1), " eq \\o\\ac(\xE2\x96\xA1", "A"},
      // No size of the run's own: the style sheet's, here the defaults' 12 pt.
      {"shrunk at the default size", "eq \\o\\ac(\xE2\x96\xB3,x)", {}, {}, sized({}, 8.5f, 1),
       " eq \\o\\ac(\xE2\x96\xB3", "x"},
      // ... or the character style's 20 pt; escapes stay in the text.
      {"enlarged in a sized style", "eq \\o\\ac(\xE2\x97\x87,\\,) \\* enlarge", big_style, sized(big_style, 30, -4),
       big_style, " eq \\o\\ac(\xE2\x97\x87", "\\,"},
      // Sizes are kept within 1..1638 pt; the shrunk text is at least 1 pt.
      {"a huge run", "eq \\o\\ac(\xE2\x97\x8B,1)", with_size(5000), with_size(5000), sized(with_size(5000), 1146.5f, 164),
       " eq \\o\\ac(\xE2\x97\x8B", "1"},
      {"a tiny run", "eq \\o\\ac(\xE2\x97\x8B,1)", with_size(0.2f), with_size(0.2f), sized(with_size(0.2f), 1, 0),
       " eq \\o\\ac(\xE2\x97\x8B", "1"},
  };
  for (const Row& row : rows) {
    // The result is set to a word that must not show up: these fields are drawn from their
    // instruction alone.
    const doc::Paragraph p =
        para_of({{std::string(ANCHOR), row.run}}, {InlineObject(InlineObject::Field{row.field, "ignored", false, false})});
    const std::string plain = rpr_xml(row.run);
    // The six runs are the begin mark, the instruction up to the symbol, the comma, the enclosed
    // text, the closing parenthesis and the end mark. The instruction is cut into pieces because a
    // run can have only one size.
    EXPECT_EQ(body_of(d, {p}),
              p_of(r_of(plain + "<w:fldChar w:fldCharType=\"begin\"/>") + instr(row.head, row.head_text) +
                   instr(row.run, ",") + instr(row.middle, row.middle_text) + instr(row.run, ")") +
                   r_of(plain + "<w:fldChar w:fldCharType=\"end\"/>")))
        << row.what;
  }

  // Locked, inside a deletion: the lock on the begin run, deleted
  // instruction text, and the revision wrapper around all six runs.
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "Ann", "2026-01-02T03:04:05Z"));
  // The value 0 is an index into the document's revisions, which held nothing before the line
  // above, so it points at Ann's deletion.
  doc::CharProps deleted;
  deleted.del = 0;
  const doc::Paragraph p = para_of({{std::string(ANCHOR), deleted}},
                                   {InlineObject(InlineObject::Field{"eq \\o\\ac(\xE2\x97\x8B,1)", "1", true, false})});
  // The start and the end of the string are checked for the wrapper. Together with the single
  // opening shown there, they place the field marks inside the deletion.
  const std::string xml = body_of(d, {p});
  EXPECT_TRUE(xml.starts_with("<w:p><w:del w:id=\"1\" w:author=\"Ann\" w:date=\"2026-01-02T03:04:05Z\"><w:r>"
                              "<w:fldChar w:fldCharType=\"begin\" w:fldLock=\"1\"/></w:r>"))
      << xml;
  EXPECT_TRUE(xml.ends_with("<w:fldChar w:fldCharType=\"end\"/></w:r></w:del></w:p>")) << xml;
  // Deleted instruction text has an element name of its own, so the usual one must not appear
  // anywhere.
  EXPECT_EQ(xml.find("<w:instrText"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:delInstrText xml:space=\"preserve\">,</w:delInstrText>"), std::string::npos) << xml;
  // With no separate mark there is no result part, for deleted fields as for the others.
  EXPECT_EQ(xml.find("<w:fldChar w:fldCharType=\"separate\"/>"), std::string::npos) << xml;
}

// ----------------------------------------------------------- revisions

doc::Document with_revisions() {
  // The tests below refer to these entries by index: 0 is a dated insertion by Ann, 1 a deletion
  // with neither author nor date, 2 a formatting change, 3 a deletion that is one side of a move.
  // Adding an entry anywhere but at the end would shift them.
  doc::Document d;
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Insert, "Ann", "2026-01-02T03:04:05Z"));
  // An empty author is written as "Unknown" and an empty date leaves the attribute out.
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "", ""));
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Format, "Fay", ""));
  doc::Revision from = doc::Revision::make(doc::RevisionKind::Delete, "Mo", "");
  // The move name is what turns a deletion into a w:moveFrom with a named range; without it the
  // entry would be written as w:del.
  from.move_name = "move1";
  d.revisions.push_back(from);
  return d;
}

TEST(WriteStoryRevisions, WrappersIdsAuthorsAndDates) {
  const doc::Document d = with_revisions();
  // Four situations: an insertion, a deletion of inserted text, a deletion index that points at a
  // formatting change, and an index beyond the list.
  doc::CharProps ins;
  ins.ins = 0;
  doc::CharProps ins_del = ins;
  ins_del.del = 1;
  doc::CharProps format_only;
  // Entry 2 is a formatting change and cannot delete text, so the run is written as if it had no
  // change at all.
  format_only.del = 2;
  doc::CharProps unknown;
  // An index without an entry still counts as a deletion, by an unknown author. Dropping the mark
  // instead would turn deleted text into live text.
  unknown.del = 99;
  // The w:id values count the wrappers as they are written and are not the indices of the
  // revisions. a takes 1, b takes 2 for the insertion and 3 for the deletion inside it, c takes
  // none, d takes 4. Entry 0 is used twice and gets a new number each time.
  EXPECT_EQ(body_of(d, {para_of({{"a", ins}, {"b", ins_del}, {"c", format_only}, {"d", unknown}})}),
            p_of("<w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"2026-01-02T03:04:05Z\">" + r_of(t_of("a")) + "</w:ins>" +
                 "<w:ins w:id=\"2\" w:author=\"Ann\" w:date=\"2026-01-02T03:04:05Z\"><w:del w:id=\"3\" "
                 "w:author=\"Unknown\">" +
                 r_of("<w:delText xml:space=\"preserve\">b</w:delText>") + "</w:del></w:ins>" + r_of(t_of("c")) +
                 "<w:del w:id=\"4\" w:author=\"Unknown\">" +
                 r_of("<w:delText xml:space=\"preserve\">d</w:delText>") + "</w:del>"));
}

// A field that reads back as a start, its result and an end (a table of
// contents, an ADDIN field) is written as those are, each piece in its own
// change, so a reopened document saves the same bytes; other fields stay
// in one change.
TEST(WriteStoryRevisions, TrackedFieldsWriteAsTheyReadBack) {
  // Both kinds of change are tried, since an insertion and a deletion take different element names
  // for the text and the instruction.
  doc::Document d = with_revisions();
  doc::CharProps del;
  del.del = 1;
  doc::CharProps ins;
  ins.ins = 0;
  const std::string a(ANCHOR);
  struct Case {
    const char* instr;
    const char* result;
  };
  // The three fields are a table of contents without a result, one with a result, and an ADDIN
  // field, so the empty and the filled form are both covered.
  for (const doc::CharProps& change : {del, ins})
    for (const Case c : {Case{"TOC \\c \"Figure\"", ""}, Case{"TOC \\o", "no entries"}, Case{"ADDIN ZOTERO_ITEM {}", "(Doe)"}}) {
      SCOPED_TRACE(c.instr);
      const doc::Paragraph simple =
          para_of({{a, change}}, {InlineObject(InlineObject::Field{c.instr, c.result, false, false})});
      // The long form of the same field: one anchor for the start, the result as real text, one
      // anchor for the end. Each piece carries the change, as it would after reading.
      std::vector<std::pair<std::string, doc::CharProps>> runs = {{a, change}};
      // An empty result adds no run, because the reader would not find one either.
      if (*c.result) runs.emplace_back(c.result, change);
      runs.emplace_back(a, change);
      const doc::Paragraph range = para_of(
          std::move(runs), {InlineObject(InlineObject::FieldStart{c.instr, false}), InlineObject(InlineObject::FieldEnd{})});
      // Compares two outputs of the writer and not a fixed string. A change in how fields are
      // spelled keeps this test passing as long as both forms change together.
      EXPECT_EQ(body_of(d, {simple}), body_of(d, {range}));
    }
  const std::string page = body_of(d, {para_of({{a, del}}, {InlineObject(InlineObject::Field{"PAGE", "3", false, false})})});
  // The first and the last opening tag being at the same place means that there is no second one:
  // the whole PAGE field lies in one deletion.
  EXPECT_EQ(page.find("<w:del "), page.rfind("<w:del ")) << page;

  // A deleted table of contents filled in with entries: its end lies in a
  // deletion as its start does.
  doc::Paragraph field = para_of({{a, del}}, {InlineObject(InlineObject::Field{"TOC \\o", "", false, false})});
  // The entries carry no change themselves. The field's end moves from its own paragraph to the
  // last entry, away from the deletion it started in, and has to be given one there.
  const std::string filled = body_of(d, {field, text_para("One").styled("TOC1"), text_para("Two").styled("TOC1")});
  const size_t end = filled.find("<w:fldChar w:fldCharType=\"end\"/>");
  ASSERT_NE(end, std::string::npos) << filled;
  // If no deletion opens before the end mark, rfind returns npos, which is larger than every
  // position, so the check fails as it should.
  EXPECT_LT(filled.rfind("<w:del ", end), end) << filled;
  EXPECT_GT(filled.find("</w:del>", end), end) << filled;
  // The deletion around the end mark must open after the text of the last entry. Otherwise it
  // would take in "Two", which was not deleted.
  EXPECT_GT(filled.rfind("<w:del ", end), filled.find(t_of("Two"))) << filled;
}

TEST(WriteStoryRevisions, MovedTextKeepsItsTextAndItsRangeAcrossParagraphs) {
  const doc::Document d = with_revisions();
  // Index 3 is the entry with a move name.
  doc::CharProps moved;
  moved.del = 3;
  doc::Paragraph first = para_of({{"a", moved}});
  first.mark = moved;  // the mark belongs to the move: the range stays open
  // The unmarked run c ends the move. The range end therefore has to come after the wrapper around
  // b and before c, in a different paragraph from its start.
  const doc::Paragraph second = para_of({{"b", moved}, {"c", {}}});
  // The range has one number, 2, on both its start and its end, while each w:moveFrom takes a new
  // one. Numbers are used up by the paragraph mark (1), the range (2), the text a (3) and the text
  // b (4).
  EXPECT_EQ(body_of(d, {first, second}),
            // Ids follow the order of writing: the mark's element comes first.
            "<w:p><w:pPr><w:rPr><w:moveFrom w:id=\"1\" w:author=\"Mo\"/></w:rPr></w:pPr>"
            "<w:moveFromRangeStart w:id=\"2\" w:name=\"move1\" w:author=\"Mo\"/>"
            "<w:moveFrom w:id=\"3\" w:author=\"Mo\">" +
                r_of(t_of("a")) + "</w:moveFrom></w:p><w:p><w:moveFrom w:id=\"4\" w:author=\"Mo\">" + r_of(t_of("b")) +
                "</w:moveFrom><w:moveFromRangeEnd w:id=\"2\"/>" + r_of(t_of("c")) + "</w:p>");
  // A range still open at the end of the story ends after the last block,
  // before the paragraph that closes a final table (whose one cell holds
  // no paragraph of its own that could end it).
  doc::Paragraph last = para_of({{"z", moved}});
  // The mark is part of the move as well, so the end of this paragraph does not close the range.
  last.mark = moved;
  doc::Table t = doc::Table::make(1, 1, 72);
  // Removes the paragraph that the new cell comes with. With it in place, the range could end
  // inside the table and not at the end of the story.
  t.rows[0].cells[0].blocks = doc::BlockList{};
  // The range keeps the number 2 that it received in the first paragraph, after the mark took 1.
  const std::string xml = shape_of(body_of(d, {last, t}));
  EXPECT_TRUE(xml.ends_with("<w:tc><w:tcPr></w:tcPr><w:p/></w:tc></w:tr></w:tbl><w:moveFromRangeEnd w:id=\"2\"/><w:p/>"))
      << xml;
}

// ------------------------------------------------------------- tables

TEST(WriteStoryTables, GridRowsCellsAndNesting) {
  const doc::Document d;
  // The width is for the whole table: 144 pt over two columns is 72 pt each, and with 20 units to
  // the point that is 1440.
  doc::Table t = doc::Table::make(2, 2, 144);
  t.rows[0].cells[0].blocks = list_of({text_para("A")});
  // The two spellings of an empty paragraph differ in origin. <w:p></w:p> is a paragraph of the
  // document without content, such as the one a new cell holds; <w:p/> is added by the writer,
  // here after a table that ends the story.
  EXPECT_EQ(shape_of(body_of(d, {t})),
            "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol w:w=\"1440\"/></w:tblGrid>"
            "<w:tr><w:tc><w:tcPr></w:tcPr>" +
                p_of(r_of(t_of("A"))) +
                "</w:tc><w:tc><w:tcPr></w:tcPr><w:p></w:p></w:tc></w:tr>"
                "<w:tr><w:tc><w:tcPr></w:tcPr><w:p></w:p></w:tc><w:tc><w:tcPr></w:tcPr><w:p></w:p></w:tc></w:tr>"
                "</w:tbl><w:p/>");

  // A cell whose last block is a table ends with an empty paragraph.
  doc::Table outer = doc::Table::make(1, 1, 72);
  // Replaces the cell's paragraph by a table, so that the cell has no paragraph after its last
  // table.
  outer.rows[0].cells[0].blocks = list_of({doc::Table::make(1, 1, 72)});
  const std::string nested = shape_of(body_of(d, {outer, text_para("after")}));
  EXPECT_NE(nested.find("<w:tc><w:tcPr></w:tcPr><w:tbl>"), std::string::npos) << nested;
  EXPECT_NE(nested.find("</w:tbl><w:p/></w:tc>"), std::string::npos) << nested;
  // A paragraph follows the outer table, so the writer adds none of its own at that level.
  EXPECT_TRUE(nested.ends_with("</w:tbl>" + p_of(r_of(t_of("after"))))) << nested;
}

TEST(WriteStoryTables, GridColumnsFollowTheGridAndTheWidestRow) {
  const doc::Document d;
  struct Case {
    // Column widths in points.
    std::vector<float> grid;
    // How many grid columns each cell covers; one cell is made for each entry.
    std::vector<uint32_t> spans;  // of the one row
    std::string cols;
  };
  const auto col = [](std::string_view w) { return "<w:gridCol w:w=\"" + std::string(w) + "\"/>"; };
  // The number of columns is the larger of the grid's length and the row's sum of spans. In the
  // first case the spans add up to 3 and the grid has 2 widths, so a third column of 72 pt (1440)
  // is added. Negative and non-finite widths become 0, 20000 pt is cut to 14400 (288000), a span
  // of 0 counts as 1, and 63 columns is the upper limit whether the grid or the spans ask for
  // more.
  const std::vector<Case> cases = {
      {{10, 20}, {1, 2}, col("200") + col("400") + col("1440")},
      {{-5, NaN}, {1, 1}, col("0") + col("0")},
      {{20000}, {1}, col("288000")},
      {{}, {0}, col("1440")},
      {std::vector<float>(70, 1), {1}, [&] {
         std::string s;
         for (int i = 0; i < 63; ++i) s += col("20");
         return s;
       }()},
      {{}, {100}, [&] {
         std::string s;
         for (int i = 0; i < 63; ++i) s += col("1440");
         return s;
       }()},
  };
  for (const Case& c : cases) {
    doc::Table t;
    t.grid = c.grid;
    doc::Row row;
    for (const uint32_t span : c.spans) {
      // Starts from the default cell, which has a paragraph, so that only the span differs between
      // the cells.
      doc::Cell cell = doc::Cell::empty();
      cell.props.span = span;
      row.cells.push_back(std::move(cell));
    }
    t.rows.push_back(std::move(row));
    const std::string xml = body_of(d, {t});
    // 11 is the length of the tag <w:tblGrid>, so the comparison begins at the first column.
    const size_t a = xml.find("<w:tblGrid>") + 11;
    EXPECT_EQ(xml.substr(a, xml.find("</w:tblGrid>") - a), c.cols) << testing::PrintToString(c.grid);
  }
  // A row that starts inside the grid counts the columns it leaves empty.
  doc::Table t;
  doc::Row row;
  // The empty columns before and after the cells count like spans: 2 before, 1 for the cell and 1
  // after make 4 columns, each with the default width as the grid is empty.
  row.props.grid_before = 2;
  row.props.grid_after = 1;
  row.cells.push_back(doc::Cell::empty());
  t.rows.push_back(std::move(row));
  const std::string xml = body_of(d, {t});
  const size_t a = xml.find("<w:tblGrid>") + 11;
  EXPECT_EQ(xml.substr(a, xml.find("</w:tblGrid>") - a), col("1440") + col("1440") + col("1440") + col("1440"));
  // The skipped columns must also be stated on the row itself, or the cell would be placed in the
  // first column of the wider grid.
  EXPECT_NE(xml.find(R"(<w:trPr><w:gridBefore w:val="2"/><w:gridAfter w:val="1"/></w:trPr>)"), std::string::npos) << xml;
}

TEST(WriteStoryTables, RowsWithoutCellsAreLeftOutButCountForTheGrid) {
  const doc::Document d;
  // Neither row has a cell, so no row can be written, and the table is left out as a whole because
  // a w:tbl without rows has no content to show.
  doc::Table none;
  none.rows.resize(2);
  EXPECT_EQ(body_of(d, {none, text_para("x")}), p_of(r_of(t_of("x"))));

  doc::Table t;
  // One column of 72 pt, which is also what the row with a cell needs, so the grid stays at one
  // column.
  t.grid = {72};
  t.rows.resize(1);
  doc::Row wide;  // no cells, but its sum is 0: it adds no column
  t.rows.push_back(wide);
  doc::Row one;
  one.cells.push_back(doc::Cell::empty());
  t.rows.push_back(one);
  // Three rows go in and one w:tr comes out.
  const std::string xml = shape_of(body_of(d, {t}));
  EXPECT_EQ(xml, "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"1440\"/></w:tblGrid><w:tr><w:tc><w:tcPr></w:tcPr>"
                 "<w:p></w:p></w:tc></w:tr></w:tbl><w:p/>");
}

TEST(WriteStoryTables, StoriesNestedDeeperThanTwentyFourLevelsAreOneEmptyParagraph) {
  const doc::Document d;
  // Level k (1-based) is a table inside a cell of level k-1; the innermost
  // cell holds a paragraph.
  doc::Block inner = text_para("deep");
  // Builds from the inside out: each turn puts what exists so far into the cell of a new table.
  // After 25 turns the paragraph lies 25 levels deep.
  for (int level = 0; level < 25; ++level) {
    doc::Table t = doc::Table::make(1, 1, 72);
    t.rows[0].cells[0].blocks = list_of({inner});
    inner = std::move(t);
  }
  const std::string xml = shape_of(body_of(d, {inner}));
  // 25 tables: the cells of the 25th are at depth 25 and hold "<w:p/>".
  size_t tables = 0;
  // Searching on from at + 1 is enough to count the tags, because a tag cannot start inside
  // another one.
  for (size_t at = xml.find("<w:tbl>"); at != std::string::npos; at = xml.find("<w:tbl>", at + 1)) ++tables;
  // The limit cuts the content of the innermost cell and not the table around it, so the count is
  // still 25.
  EXPECT_EQ(tables, 25u);
  EXPECT_EQ(xml.find("deep"), std::string::npos);
  // The cell keeps one empty paragraph, since a w:tc has to end with a paragraph to be valid.
  EXPECT_NE(xml.find("<w:tcPr></w:tcPr><w:p/></w:tc>"), std::string::npos);

  doc::Block shallow = text_para("deep");
  // One level fewer stays within the limit and the text is written. The two halves of the test
  // together fix the limit at exactly 24.
  for (int level = 0; level < 24; ++level) {
    doc::Table t = doc::Table::make(1, 1, 72);
    t.rows[0].cells[0].blocks = list_of({shallow});
    shallow = std::move(t);
  }
  EXPECT_NE(body_of(d, {shallow}).find("deep"), std::string::npos);
}

TEST(WriteStoryTables, RecordedCellChangesTakeRevisionIdsInWritingOrder) {
  const doc::Document d = with_revisions();
  doc::Table t = doc::Table::make(1, 1, 72);
  // The change names revision 0, Ann's dated entry, and holds default cell properties as the
  // earlier state. The author and date come from that entry, whatever its kind.
  t.rows[0].cells[0].props.fmt_change = doc::PropChange<doc::CellProps>{0, doc::CellProps{}};
  const std::string xml = body_of(d, {t});
  // The present width is 72 pt, written as 1440 dxa. The earlier state has no width, which is
  // written as type auto with 0. The w:tcPrChange comes last inside w:tcPr, and its number is the
  // first of this writer.
  EXPECT_NE(xml.find("<w:tcPr><w:tcW w:w=\"1440\" w:type=\"dxa\"/><w:tcPrChange w:id=\"1\" w:author=\"Ann\" "
                     "w:date=\"2026-01-02T03:04:05Z\"><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr></w:tcPrChange>"
                     "</w:tcPr>"),
            std::string::npos)
      << xml;
}

// --------------------------------------------------------- paragraphs

TEST(WriteStoryParagraphs, EmptyListsAndSectionBreaks) {
  const doc::Document d;
  // A story must have at least one paragraph, so an empty list gets one from the writer.
  EXPECT_EQ(story_xml(d, doc::BlockList{}).xml, "<w:p/>");

  doc::Paragraph brk;
  // Section properties on a paragraph mark it as the last one of its section.
  brk.section = doc::SectionProps{};
  const std::string body = body_of(d, {brk});
  // The paragraph has no other properties, so the section alone is reason enough to write a w:pPr.
  EXPECT_TRUE(body.starts_with("<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/>")) << body;
  EXPECT_TRUE(body.ends_with("</w:sectPr></w:pPr></w:p>")) << body;
  // Outside the body (a header, a cell) the same paragraph has no w:pPr.
  EXPECT_EQ(story_xml(d, list_of({brk}), false).xml, "<w:p></w:p>");
  // The same paragraph inside a cell, while the story itself is the body. The body flag must not
  // be passed on to cells, since sections cannot end inside a table.
  doc::Table t = doc::Table::make(1, 1, 72);
  t.rows[0].cells[0].blocks = list_of({brk});
  EXPECT_EQ(body_of(d, {t}).find("sectPr"), std::string::npos);
}

TEST(WriteStoryParagraphs, DropCapsSplitOffTheirFirstLetter) {
  const doc::Document d;
  doc::Paragraph p = text_para("Drop");
  // The value is the number of lines the letter spans. The writer makes two paragraphs from one:
  // the letter in a frame, then the rest of the text.
  p.props.make_mut().drop_cap = 3;
  // The section break has to end up on the second of the two paragraphs. On the first it would
  // start a new section between the letter and its word.
  p.section = doc::SectionProps{};
  const std::string xml = body_of(d, {p});
  // The letter's paragraph carries the frame settings (with the property
  // writer) but never the section break; the rest carries it.
  EXPECT_TRUE(xml.starts_with(p_of("<w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"3\" w:wrap=\"around\" "
                                   "w:vAnchor=\"text\" w:hAnchor=\"text\"/></w:pPr>" +
                                   r_of(t_of("D"))) +
                              "<w:p><w:pPr><w:sectPr>"))
      << xml;
  // The rest of the text begins at its second character, so no letter is lost or written twice.
  EXPECT_TRUE(xml.ends_with("</w:sectPr></w:pPr>" + r_of(t_of("rop")) + "</w:p>")) << xml;

  // No split is made when the text starts with a control character or an anchor, when nothing
  // would be left for the second paragraph, or when there is no text at all.
  for (const std::string text : {"\tDrop", "D", "\xEF\xBF\xBCx", ""}) {
    doc::Paragraph whole = text_para(text);
    whole.props.make_mut().drop_cap = 3;
    EXPECT_EQ(body_of(d, {whole}).find("</w:p><w:p>"), std::string::npos) << testing::PrintToString(text);
  }
  doc::Paragraph zero = text_para("Drop");
  // A drop cap of 0 lines counts as none: there is no split and no frame, and so no w:pPr.
  zero.props.make_mut().drop_cap = 0;
  EXPECT_EQ(body_of(d, {zero}), p_of(r_of(t_of("Drop"))));
}

TEST(WriteStoryParagraphs, ParagraphIdsAndTheDropCapSplit) {
  const doc::Document d;
  doc::Paragraph drop = text_para("Drop");
  drop.props.make_mut().drop_cap = 2;
  // Built before the writer and kept in a variable because the ids below are looked up by the
  // address of the paragraph. A copy of the list would have other addresses and its paragraphs
  // would be written without ids.
  const doc::BlockList list = list_of({text_para("plain"), drop, text_para("after")});
  const doc::Paragraph* plain = list[0]->para();
  const doc::Paragraph* capped = list[1]->para();
  write::Writer writer(d);
  // Only paragraphs entered in this map get the two w14 attributes; the third paragraph is not in
  // it and is written as a bare w:p.
  writer.para_ids[plain] = "10000001";
  writer.para_ids[capped] = "10000002";
  // Must be given the same list that the pointers were taken from.
  const std::string xml = story_xml(writer, list, false).xml;
  // The id of the split paragraph goes to the part written last, so the
  // comment that ends there keeps its thread.
  EXPECT_EQ(xml, "<w:p w14:paraId=\"10000001\" w14:textId=\"77777777\">" + r_of(t_of("plain")) + "</w:p>" +
                     p_of("<w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"2\" w:wrap=\"around\" w:vAnchor=\"text\" "
                          "w:hAnchor=\"text\"/></w:pPr>" +
                          r_of(t_of("D"))) +
                     "<w:p w14:paraId=\"10000002\" w14:textId=\"77777777\">" +
                     r_of(t_of("rop")) + "</w:p>" + p_of(r_of(t_of("after"))));
}

TEST(WriteStoryParagraphs, ANotesFirstParagraphStartsWithItsMark) {
  const doc::Document d;
  write::Writer writer(d);
  // Tells the writer which note it is writing: the kind and the note's id. The mark below is a
  // separate setting, because it belongs to the first paragraph only.
  writer.note = std::pair{doc::NoteKind::Footnote, 5u};
  writer.note_mark = "w:footnoteRef";
  // The mark goes out as a superscript run ahead of the paragraph's own text. The second paragraph
  // shows that it is written once per note.
  EXPECT_EQ(story_xml(writer, list_of({text_para("a"), text_para("b")}), false).xml,
            "<w:p><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteRef/></w:r>" +
                r_of(t_of("a")) + "</w:p>" + p_of(r_of(t_of("b"))));
  // The writer clears the mark when it is used, so it has to be set again before the next note's
  // story.
  EXPECT_FALSE(writer.note_mark);
}

TEST(WriteStoryParagraphs, TableOfContentsIsWrappedAndItsFieldSpansTheEntries) {
  const doc::Document d;
  // A paragraph that holds nothing but the field, as a generated document has it before the
  // entries are filled in.
  const auto toc_para = [] {
    return para_of({{std::string(ANCHOR), {}}},
                   {InlineObject(InlineObject::Field{"TOC \\o \"1-3\"", "", false, false})});
  };
  // The style name decides what counts as an entry, so the tests choose it for each paragraph.
  const auto styled = [](std::string text, std::string style) { return text_para(std::move(text)).styled(std::move(style)); };
  // TOC1 and TOC2 are entry styles and belong to the table; the paragraph in Normal ends it.
  const std::string xml =
      body_of(d, {toc_para(), styled("One", "TOC1"), styled("Two", "TOC2"), styled("Body", "Normal")});
  // The field is taken apart. Its own paragraph stays behind empty, the begin, instruction and
  // separate marks move to the start of the first entry, and the end mark goes after the text of
  // the last one. The entries then form the field's result, so another program that refreshes the
  // field replaces them instead of adding a second set.
  EXPECT_EQ(xml,
            "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/><w:docPartUnique/>"
            "</w:docPartObj></w:sdtPr><w:sdtContent><w:p></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr>" +
                r_of("<w:fldChar w:fldCharType=\"begin\"/>") +
                r_of("<w:instrText xml:space=\"preserve\"> TOC \\o &quot;1-3&quot; </w:instrText>") +
                r_of("<w:fldChar w:fldCharType=\"separate\"/>") + r_of(t_of("One")) + "</w:p>" +
                p_of("<w:pPr><w:pStyle w:val=\"TOC2\"/></w:pPr>" + r_of(t_of("Two")) +
                     r_of("<w:fldChar w:fldCharType=\"end\"/>")) +
                "</w:sdtContent></w:sdt>" + p_of("<w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr>" + r_of(t_of("Body"))));

  // A heading just before the field goes inside the wrapper; one after it
  // ends the span. Without entries (a table not filled in yet) the field
  // paragraph alone is wrapped and keeps its field; outside the body
  // nothing is wrapped.
  const std::string sdt_start =
      "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/><w:docPartUnique/>"
      "</w:docPartObj></w:sdtPr><w:sdtContent>";
  // Two style names are recognised as the heading of a table of contents, and both must behave
  // alike.
  for (const std::string heading_style : {"TOCHeading", "ContentsHeading"}) {
    SCOPED_TRACE(heading_style);
    // A heading stands on each side of the field. Both have a heading style, so only the position
    // decides which one goes inside the wrapper.
    const std::string unfilled = body_of(d, {styled("Contents", heading_style), toc_para(), styled("H", "TOCHeading")});
    EXPECT_TRUE(unfilled.starts_with(sdt_start + "<w:p><w:pPr><w:pStyle w:val=\"" + heading_style + "\"/>")) << unfilled;
    const size_t end = unfilled.find("</w:sdtContent></w:sdt>");
    ASSERT_NE(end, std::string::npos) << unfilled;
    // The search text starts with the bracket that closes the w:instrText tag, so it finds the
    // instruction and not a style name.
    EXPECT_LT(unfilled.find("> TOC "), end) << "the field stays in its paragraph";
    EXPECT_NE(unfilled.find("<w:fldChar w:fldCharType=\"end\"/>"), std::string::npos);
    // The later heading must come after the closing tags of the wrapper.
    EXPECT_GT(unfilled.find("<w:pStyle w:val=\"TOCHeading\"/></w:pPr>" + r_of(t_of("H"))), end) << unfilled;
  }
  // An ordinary paragraph before the field is not drawn into the wrapper, so the output begins
  // with it.
  EXPECT_TRUE(body_of(d, {styled("Intro", "Normal"), toc_para()}).starts_with("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/>"));

  // A filled-in table read from a file: its field starts in the first
  // entry and ends in a later paragraph; the wrapper runs to that end.
  const auto entry = [&](std::string text, std::vector<InlineObject> objects, bool mark_first) {
    // The flag chooses the side on which the anchor stands: before the text for an entry that
    // opens the field, after it for one that closes it.
    doc::Paragraph p = para_of(mark_first ? std::vector<std::pair<std::string, doc::CharProps>>{{std::string(ANCHOR), {}}, {text, {}}}
                                          : std::vector<std::pair<std::string, doc::CharProps>>{{text, {}}, {std::string(ANCHOR), {}}},
                               std::move(objects));
    return std::move(p).styled("TOC1");
  };
  // Here the start and the end of the field are objects in two different entries, so the writer
  // has to follow the field to its end to know where the wrapper closes.
  const std::string filled =
      body_of(d, {styled("Contents", "TOCHeading"),
                  entry("One", {InlineObject(InlineObject::FieldStart{"TOC \\o", false})}, true),
                  entry("Two", {InlineObject(InlineObject::FieldEnd{})}, false), styled("Body", "Normal")});
  EXPECT_TRUE(filled.starts_with(sdt_start + "<w:p><w:pPr><w:pStyle w:val=\"TOCHeading\"/>")) << filled;
  const size_t filled_end = filled.find("</w:sdtContent></w:sdt>");
  ASSERT_NE(filled_end, std::string::npos) << filled;
  // The last end mark in the whole output must lie inside the wrapper, or the field would run out
  // of the element that holds it.
  EXPECT_LT(filled.rfind("<w:fldChar w:fldCharType=\"end\"/>"), filled_end) << filled;
  EXPECT_GT(filled.find(r_of(t_of("Body"))), filled_end) << filled;
  // Outside the body the paragraphs are written without a w:sdt around them.
  EXPECT_EQ(story_xml(d, list_of({toc_para(), styled("One", "TOC1")}), false).xml.find("w:sdt"), std::string::npos);

  // Leading white space is skipped and capitals do not matter, but TOC has to be a whole word:
  // TOCX is a different instruction.
  EXPECT_TRUE(write::story::is_toc("  toc \\h"));
  EXPECT_TRUE(write::story::is_toc("\xE3\x80\x80TOC"));  // ideographic space
  EXPECT_FALSE(write::story::is_toc("TOCX"));
  EXPECT_FALSE(write::story::is_toc(""));
}

// ----------------------------------------------------------- sections

std::string sect_body(const doc::SectionProps& s) {
  // Writes the children of a section without the w:sectPr around them. References to headers and
  // footers are not among them, as they need a writer and a relationship list.
  W w;
  write::story::sectpr_body(w, s);
  return w.buf.substr(DECL.size());
}

TEST(WriteStorySections, ChildrenAndTheirLimits) {
  struct Case {
    std::string what;
    doc::SectionProps section;
    // Only a piece of the output is compared, so a case does not repeat the elements it has no
    // interest in. An empty-looking default can still be pinned, because the piece includes the
    // neighbouring tags.
    std::string expected;  // a piece of the children
  };
  // Starts from default section properties and lets the case change what it needs. The parameter
  // is generic so that each lambda can stay short.
  const auto with = [](auto change) {
    doc::SectionProps s;
    change(s);
    return s;
  };
  // Lengths are points times 20: the default page width of 612 becomes 12240. Values out of range
  // are pulled to the nearest limit: a page side stays within 36 and 14400 pt, columns within 1
  // and 45, line pitch within 1584 pt. A top margin may be negative, while a negative left margin
  // becomes 0. Column widths are written only when there is one for each column, so two widths for
  // three columns are left out and the columns come out equal.
  const std::vector<Case> cases = {
      {"defaults", {},
       "<w:type w:val=\"nextPage\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
       "w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"
       "<w:cols w:space=\"720\" w:num=\"1\"/>"},
      {"columns 0, space 0", with([](auto& s) { s.columns = {0, 0, false, {}}; }), "<w:cols w:space=\"0\" w:num=\"1\"/>"},
      {"page clamped", with([](auto& s) { s.page_w = 20, s.page_h = 20000, s.landscape = true; }),
       "<w:pgSz w:w=\"720\" w:h=\"288000\" w:orient=\"landscape\"/>"},
      {"margins", with([](auto& s) { s.margin_top = -36, s.margin_left = -36, s.gutter = NaN; }),
       "<w:pgMar w:top=\"-720\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"0\" w:header=\"720\" w:footer=\"720\" "
       "w:gutter=\"0\"/>"},
      {"line numbers", with([](auto& s) { s.line_numbers = doc::LineNumbering{0, 1, 0, doc::LineNumberRestart::Section}; }),
       "<w:lnNumType w:countBy=\"1\" w:start=\"0\" w:restart=\"newSection\"/>"},
      {"line numbers limits",
       with([](auto& s) { s.line_numbers = doc::LineNumbering{500, 40000, 20000, doc::LineNumberRestart::Page}; }),
       "<w:lnNumType w:countBy=\"100\" w:start=\"32767\" w:restart=\"newPage\" w:distance=\"288000\"/>"},
      {"page numbers", with([](auto& s) { s.page_num_start = 5; }), "<w:pgNumType w:fmt=\"decimal\" w:start=\"5\"/>"},
      {"page number format", with([](auto& s) { s.page_num_format = doc::NumFormat::UpperRoman; }),
       "<w:pgNumType w:fmt=\"upperRoman\"/>"},
      {"three widths", with([](auto& s) { s.columns = {3, 10, true, {{100, 10}, {100, 10}, {100, 20000}}}; }),
       "<w:cols w:space=\"200\" w:num=\"3\" w:sep=\"1\" w:equalWidth=\"0\"><w:col w:w=\"2000\" w:space=\"200\"/>"
       "<w:col w:w=\"2000\" w:space=\"200\"/><w:col w:w=\"2000\" w:space=\"288000\"/></w:cols>"},
      {"two widths for three", with([](auto& s) { s.columns = {3, 10, false, {{100, 10}, {100, 10}}}; }),
       "<w:cols w:space=\"200\" w:num=\"3\"/>"},
      {"sixty columns", with([](auto& s) { s.columns.count = 60; }), "<w:cols w:space=\"720\" w:num=\"45\"/>"},
      {"flags",
       with([](auto& s) {
         // Four settings in one case also pin their order, since the expected piece has them next
         // to each other and the schema fixes the sequence of children.
         s.valign = doc::VAlign::Bottom, s.title_page = true, s.text_direction = doc::TextDirection::Up, s.rtl = true;
       }),
       "<w:vAlign w:val=\"bottom\"/><w:titlePg/><w:textDirection w:val=\"btLr\"/><w:bidi/>"},
      // Page borders: measured from the text unless kept as measured from
      // the page; the pages and the order only when kept.
      {"page borders", with([](auto& s) { s.page_borders = doc::Borders{}; }),
       "<w:pgBorders w:offsetFrom=\"text\"></w:pgBorders>"},
      {"page borders placed",
       with([](auto& s) {
         // The borders themselves have to exist before the placement settings matter, as these are
         // attributes of the same element.
         s.page_borders = doc::Borders{};
         s.page_border_offset = doc::PageBorderOffset::Page;
         s.page_border_display = doc::PageBorderDisplay::NotFirstPage;
         s.page_border_z_order = doc::PageBorderZOrder::Back;
       }),
       "<w:pgBorders w:zOrder=\"back\" w:display=\"notFirstPage\" w:offsetFrom=\"page\"></w:pgBorders>"},
      {"grid default", with([](auto& s) { s.doc_grid = doc::DocGrid{}; }), "<w:docGrid w:linePitch=\"360\"/>"},
      {"grid lines",
       with([](auto& s) { s.doc_grid = doc::DocGrid{doc::DocGridType::LinesAndChars, 2000, -7000000}; }),
       "<w:docGrid w:type=\"linesAndChars\" w:linePitch=\"31680\" w:charSpace=\"-6488064\"/>"},
      {"grid pitch not finite", with([](auto& s) { s.doc_grid = doc::DocGrid{doc::DocGridType::Lines, NaN, 0}; }),
       "<w:docGrid w:type=\"lines\" w:linePitch=\"360\"/>"},
      {"note options",
       with([](auto& s) {
         // Note numbers are kept within 1 and 32767. The expected piece ends with the opening of
         // w:type, which pins that both note elements come before it.
         s.footnote_pr.num_start = 0;
         s.endnote_pr = {doc::NotePos::DocEnd, doc::NumFormat::LowerRoman, 40000, doc::NoteRestart::EachSect};
       }),
       "<w:footnotePr><w:numStart w:val=\"1\"/></w:footnotePr><w:endnotePr><w:pos w:val=\"docEnd\"/>"
       "<w:numFmt w:val=\"lowerRoman\"/><w:numStart w:val=\"32767\"/><w:numRestart w:val=\"eachSect\"/>"
       "</w:endnotePr><w:type"},
  };
  for (const Case& c : cases) {
    const std::string xml = sect_body(c.section);
    // The whole output is printed on failure, since a piece that is not found says nothing about
    // what was written instead.
    EXPECT_NE(xml.find(c.expected), std::string::npos) << c.what << "\n" << xml;
    // The four elements every section has.
    for (const std::string_view el : {"<w:type ", "<w:pgSz ", "<w:pgMar ", "<w:cols "})
      EXPECT_NE(xml.find(el), std::string::npos) << c.what << " lacks " << el;
  }
  // Page numbering is optional: without a start or a format the element is absent, and numbering
  // goes on from the section before.
  EXPECT_EQ(sect_body({}).find("pgNumType"), std::string::npos);
}

doc::Document with_header_parts() {
  // Ids 1 and 2 are headers, 3 is a footer and 4 is a footnote. The last is there as a part that
  // no header or footer slot may refer to.
  doc::Document d;
  d.parts[1] = doc::Part{doc::PartKind::Header, list_of({text_para("H1")}), {}};
  d.parts[2] = doc::Part{doc::PartKind::Header, list_of({text_para("H2")}), {}};
  d.parts[3] = doc::Part{doc::PartKind::Footer, list_of({text_para("F")}), {}};
  d.parts[4] = doc::Part{doc::PartKind::Footnote, list_of({text_para("N")}), {}};
  return d;
}

TEST(WriteStorySections, HeaderAndFooterReferencesNameTheirParts) {
  const doc::Document d = with_header_parts();
  write::Writer writer(d);
  write::PartRels rels;
  // An entry made beforehand takes rId1, so the first header has to get rId2. This shows that the
  // ids come from the shared list and not from a counter of the section's own.
  rels.add(uri::REL_STYLES, "styles.xml", false);  // ids go on from the list
  W w;
  doc::SectionProps first;
  // The slots are in the order default, first, even. Part 1 fills two of them and must be written
  // as one file with one relationship.
  first.headers = {1, 1, std::nullopt};  // one part in two slots
  // An empty slot and an id without a part both give no reference.
  first.footers = {3, std::nullopt, 99};  // 99 is missing
  doc::SectionProps second;
  // The footnote in the first-page slot gives no reference. The footer part in the even slot is
  // accepted and written as a header, because the slot decides the kind of file.
  second.headers = {2, 4, 3};  // 4 is a footnote; 3 a footer in a header slot
  second.footers = {3, std::nullopt, std::nullopt};
  // The earlier state has headers of its own, which lets the test show that they are not written.
  // The document has no revisions, so index 0 finds no entry and the author becomes "Unknown".
  second.fmt_change = doc::PropChange<doc::SectionProps>{0, first};
  // Both sections go through the same writer and the same list, so the second one can find the
  // parts that the first has already used.
  writer.sectpr(w, first, rels);
  writer.sectpr(w, second, rels);
  const std::string xml = w.buf.substr(DECL.size());
  EXPECT_TRUE(xml.starts_with("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId2\"/>"
                              "<w:headerReference w:type=\"first\" r:id=\"rId2\"/>"
                              "<w:footerReference w:type=\"default\" r:id=\"rId3\"/><w:type "))
      << xml;
  // 11 is the length of </w:sectPr>. The first section has no earlier state nested in it, so the
  // first closing tag found is its own.
  const size_t second_at = xml.find("</w:sectPr>") + 11;
  EXPECT_TRUE(xml.substr(second_at).starts_with("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId4\"/>"
                                                "<w:headerReference w:type=\"even\" r:id=\"rId5\"/>"
                                                "<w:footerReference w:type=\"default\" r:id=\"rId3\"/><w:type "))
      << xml;
  // The earlier state is the last child, without references.
  EXPECT_TRUE(xml.ends_with("<w:cols w:space=\"720\" w:num=\"1\"/></w:sectPr></w:sectPrChange></w:sectPr>")) << xml;
  // The earlier state begins directly with w:type, although its properties name headers and
  // footers.
  EXPECT_NE(xml.find("<w:sectPrChange w:id=\"1\" w:author=\"Unknown\"><w:sectPr><w:type "), std::string::npos);

  // The writer gathers the files to be written later, one for each pair of part and kind. Part 3
  // appears twice, as footer1.xml and as header3.xml.
  ASSERT_EQ(writer.hf_parts.size(), 4u);
  // Joins the three fields into one string, so that a failed check shows the whole entry at once.
  const auto entry = [&](size_t i) {
    const auto& e = writer.hf_parts[i];
    return e.name + " " + std::to_string(e.part) + (e.footer ? " footer" : " header");
  };
  EXPECT_EQ(entry(0), "header1.xml 1 header");
  EXPECT_EQ(entry(1), "footer1.xml 3 footer");
  // Headers and footers are numbered separately, each from 1 in the order of first use, so the
  // second header is header2 although it is the third file.
  EXPECT_EQ(entry(2), "header2.xml 2 header");
  EXPECT_EQ(entry(3), "header3.xml 3 header");
  // The styles entry and the four files. The reuse of part 1 and of the footer has added nothing.
  ASSERT_EQ(rels.entries().size(), 5u);
  EXPECT_EQ(rels.entries()[1].target, "header1.xml");
  EXPECT_EQ(rels.entries()[1].rel_type, uri::REL_HEADER);
  EXPECT_EQ(rels.entries()[2].rel_type, uri::REL_FOOTER);
  EXPECT_EQ(rels.entries()[4].target, "header3.xml");
}

// ---------------------------------------------------------- the package

TEST(WriteStoryPackage, SectionsAndHeaderPartsInThePackage) {
  // Takes a document with four parts and refers to three of them, so the package also shows that
  // the footnote part does not turn into a header or footer file.
  doc::Document d = with_header_parts();
  doc::Paragraph first = text_para("one");
  first.section = doc::SectionProps{};
  // The break in the first paragraph uses header 1, and the last section uses header 2 and the
  // footer. The files are numbered in the order in which the sections are written.
  first.section->headers.default_ = 1;
  d.body = list_of({first, text_para("two")});
  d.last_section.headers.default_ = 2;
  d.last_section.footers.default_ = 3;
  const write::PartList parts = test::parts_of(d);
  const std::vector<std::string> names = test::names_of(parts);
  // The order of the parts is compared as well, so the list pins where headers and footers stand:
  // after the document and its relationships, headers before footers.
  const std::vector<std::string> expected = {
      "[Content_Types].xml", "_rels/.rels",       "word/document.xml",  "word/_rels/document.xml.rels",
      "word/header1.xml",    "word/header2.xml",  "word/footer1.xml",   "word/styles.xml",
      "word/settings.xml",   "word/theme/theme1.xml", "docProps/core.xml", "docProps/app.xml"};
  EXPECT_EQ(names, expected);
  // The root element carries the shared namespace declarations. They are built here from the same
  // table that the writer uses, so adding a namespace does not break this test.
  EXPECT_EQ(test::part_text(parts, "word/header2.xml"),
            DECL + "<w:hdr" + [] {
              std::string ns;
              for (const auto& [k, v] : xml::body_ns()) ns += " " + std::string(k) + "=\"" + std::string(v) + "\"";
              return ns;
            }() + ">" + p_of(r_of(t_of("H2"))) + "</w:hdr>");
  EXPECT_TRUE(test::part_text(parts, "word/footer1.xml").ends_with(p_of(r_of(t_of("F"))) + "</w:ftr>"));
  const std::string rels = test::part_text(parts, "word/_rels/document.xml.rels");
  // Headers and footers are found while the body is written, so they take the first ids, rId1 to
  // rId3.
  EXPECT_NE(rels.find("<Relationship Id=\"rId1\" Type=\"" + std::string(uri::REL_HEADER) + "\" Target=\"header1.xml\"/>"),
            std::string::npos)
      << rels;
  // The styles part follows with rId4, after the three header and footer files.
  EXPECT_NE(rels.find("Id=\"rId4\" Type=\"" + std::string(uri::REL_STYLES) + "\""), std::string::npos) << rels;
  // Each header and footer file needs an Override with its own content type; the extension alone
  // would only say that it is XML.
  const std::string types = test::part_text(parts, "[Content_Types].xml");
  EXPECT_NE(types.find("<Override PartName=\"/word/header1.xml\" ContentType=\"" + std::string(uri::CT_HEADER) + "\"/>"),
            std::string::npos);
  EXPECT_NE(types.find("<Override PartName=\"/word/footer1.xml\" ContentType=\"" + std::string(uri::CT_FOOTER) + "\"/>"),
            std::string::npos);

  // Every part parses as XML.
  for (const auto& [name, bytes] : parts) {
    // Passes over parts with other extensions, which need not be XML.
    if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
    EXPECT_TRUE(xml::parse(bytes).has_value()) << name;
  }
}

}  // namespace
}  // namespace brivel::docx
