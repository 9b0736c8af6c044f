// The reader's entry and assembly: finding the main part, what stops a
// read, the order of the steps, theme and settings, document properties
// and the parts carried for the writer.

#include "doc/document/document.h"
#include "docx/crypt/encrypt.h"
#include "docx/docx.h"
#include "read_support.h"
#include "support.h"

#include <gtest/gtest.h>

namespace brivel::docx::read {
namespace {

using test::part;
using test::rel_od;
using test::rels;

// A null pointer gives an empty string, so a kept part that holds no bytes object fails its text
// comparison instead of crashing the test.
std::string text_of(const doc::Bytes& b) { return b ? std::string(b->begin(), b->end()) : std::string(); }

TEST(ReadEntry, FindsTheMainPart) {
  // No officeDocument relationship: word/document.xml.
  auto plain = read(test::package_of({{"word/document.xml", test::DOCUMENT_BODY}}));
  ASSERT_TRUE(plain) << plain.error().to_string();
  // The package holds nothing but the main part, so these values are what the reader supplies
  // itself: compatibility mode 12 without a settings part, and the built-in style sheet without a
  // styles part. The sheets are compared by content, not by pointer.
  EXPECT_EQ(plain->body.size(), 1u);
  EXPECT_EQ(plain->settings.compat_mode, 12u);
  EXPECT_EQ(*plain->styles, doc::StyleSheet::builtin());

  // An external first officeDocument relationship is not followed, nor a later one.
  const std::string two = rels({{"rId1", rel_od("officeDocument") + " http://example.com/x.xml"},
                                {"rId2", rel_od("officeDocument") + " other/main.xml"}},
                               {"rId1"});
  // Neither relationship target is in the package, so the read can succeed only by falling back to
  // word/document.xml. Had the second relationship been followed, the read would stop with a
  // missing other/main.xml.
  auto external = read(test::package_of({{"_rels/.rels", two}, {"word/document.xml", test::DOCUMENT_BODY}}));
  EXPECT_TRUE(external);

  // A main part elsewhere.
  auto moved = read(test::package_of({{"_rels/.rels", rels({{"rId1", rel_od("officeDocument") + " /doc/main.xml"}})},
                                      {"doc/main.xml", test::DOCUMENT_BODY}}));
  // The leading slash makes the target count from the package root. No word/document.xml is
  // present here, so the fallback cannot hide a target that was resolved wrongly.
  EXPECT_TRUE(moved);
}

TEST(ReadEntry, StructuralFaultsStopTheRead) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> parts;
    std::string error;
  };
  // The first two cases differ in which name is reported: the default name when no relationship
  // says where the main part is, and the relationship's own target when it does. The last two show
  // that the root must be w:document; another w: element is refused, and so is a bare document
  // element outside the namespace.
  const Case cases[] = {
      {{{"word/other.xml", "<x/>"}}, "missing part: word/document.xml"},
      {{{"_rels/.rels", rels({{"r", rel_od("officeDocument") + " main.xml"}})}}, "missing part: main.xml"},
      {{{"word/document.xml", part("w:glossaryDocument", "")}}, "not a Word document: root element is w:glossaryDocument"},
      {{{"word/document.xml", "<document/>"}}, "not a Word document: root element is document"},
  };
  for (const Case& c : cases) {
    const auto doc = read(test::package_of(c.parts));
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().to_string(), c.error);
  }
  // Text that breaks off inside a tag is reported as an XML error, apart from the wrong-root
  // errors above, which need a root that parsed.
  const auto bad_xml = read(test::package_of({{"word/document.xml", "<w:document"}}));
  ASSERT_FALSE(bad_xml);
  EXPECT_EQ(bad_xml.error().kind(), DocxError::Kind::Xml);
  EXPECT_EQ(read(test::bytes_of("not a zip")).error().kind(), DocxError::Kind::Zip);
  // The compound file of an encrypted package goes the password road; one
  // without an encrypted package is no package at all.
  std::vector<uint8_t> compound = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // Only the signature is set and the rest is zeros, so the bytes look like a compound file but
  // describe no encrypted package. That has to end as a Zip error; PasswordRequired would ask the
  // user for a password that could not help.
  compound.resize(512, 0);
  EXPECT_EQ(read(compound).error().kind(), DocxError::Kind::Zip);
  // A spin count of 1 keeps the key derivation short. The error kind is what tells a caller to ask
  // for a password and try again through read_with_password.
  const auto encrypted = crypt::encrypt_with_spin_count(test::package_of({{"word/document.xml", "<w:document/>"}}), "p", 1);
  ASSERT_TRUE(encrypted);
  EXPECT_EQ(read(*encrypted).error().kind(), DocxError::Kind::PasswordRequired);
}

TEST(ReadEntry, DamagedMainPartIsNamedWithWhy) {
  // The main part is in the package but its entry cannot be read: the
  // message says so, and why, instead of calling the part missing.
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // one spoils a single property of the entry, so the message can be traced to that one cause.
    void (*damage)(test::RawZip::Item&);
    std::string error;
  };
  // Flipping one bit of the stored CRC leaves the compressed data intact: it still inflates, and
  // only the comparison at the end fails. An unknown method number leaves the data intact too, but
  // nothing can be inflated.
  const Case cases[] = {
      {"checksum", [](test::RawZip::Item& it) { it.crc ^= 1; }, "damaged part: word/document.xml: CRC mismatch"},
      {"compressed data",
       [](test::RawZip::Item& it) {
         // The length stays the same, so the archive's layout still holds. Deflate reads its
         // header from the low bits up: in 0xFF the first bit marks a final block and the next two
         // give block type 3, which the format reserves, hence the invalid block type.
         for (size_t k = 0; k < it.data.size(); ++k) it.data[k] = 0xFF;
       },
       "damaged part: word/document.xml: bad compressed data: invalid block type"},
      {"method", [](test::RawZip::Item& it) { it.method = 14; },
       "damaged part: word/document.xml: unsupported compression method 14"},
  };
  for (const Case& c : cases) {
    test::RawZip raw;
    raw.deflated("word/document.xml", test::DOCUMENT_BODY);
    // The damage has to fall between adding the entry and build(), which lays out the archive from
    // the item as it then stands.
    c.damage(raw.last());
    const auto doc = read(raw.build());
    ASSERT_FALSE(doc) << c.what;
    EXPECT_EQ(doc.error().kind(), DocxError::Kind::DamagedPart) << c.what;
    EXPECT_EQ(doc.error().to_string(), c.error) << c.what;
  }
}

TEST(ReadEntry, TheBodyReadBlockByBlockReadsAsTheWholePartWould) {
  // Damage anywhere in the body fails the read, as it fails the parse.
  const auto damaged = read(test::package_of(
      {{"word/document.xml", part("w:document", "<w:body><w:p/><w:p><w:r><w:t>a & b</w:t></w:r></w:p></w:body>")}}));
  // The bare ampersand stands in the second paragraph, after a first one that reads well. The
  // result must still be an error and not a document holding only the blocks before the damage.
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().kind(), DocxError::Kind::Xml);

  // The root's first background and first body count wherever they stand,
  // and the body's first section properties; text between blocks is not
  // content.
  const auto doc = read(test::package_of(
      {{"word/document.xml",
        part("w:document",
             "<w:body>loose<w:p><w:r><w:t>one</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"2400\" w:h=\"4800\"/></w:sectPr>"
             "<w:p><w:r><w:t>two</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"6000\" w:h=\"6000\"/></w:sectPr></w:body>"
             "<w:body><w:p><w:r><w:t>later body</w:t></w:r></w:p></w:body>"
             "<w:background w:color=\"FF0000\"/><w:background w:color=\"00FF00\"/>")}}));
  ASSERT_TRUE(doc) << doc.error().to_string();
  // Two blocks are left: the loose text makes no paragraph and the second body is ignored. The
  // paragraph after the first section properties still counts, so meeting them does not end the
  // body.
  ASSERT_EQ(doc->body.size(), 2u);
  EXPECT_EQ(doc->body[0]->para()->text, "one");
  EXPECT_EQ(doc->body[1]->para()->text, "two");
  // Both backgrounds stand after the bodies, so the reader has to go on through the root's
  // children after the body it uses. Of the two, the first one's colour is kept.
  EXPECT_EQ(doc->settings.page_color, doc::Rgb::parse("FF0000"));
  // Page sizes are given in twentieths of a point: 2400 / 20 = 120 and 4800 / 20 = 240. The later
  // section properties would have given 300 by 300.
  EXPECT_EQ(doc->last_section.page_w, 120.0f);
  EXPECT_EQ(doc->last_section.page_h, 240.0f);
}

TEST(ReadEntry, EmptyBodyGetsOneParagraphAndWhatIsPassedOverIsSaid) {
  test::LogCapture log;
  auto empty = read(test::package_of({{"word/document.xml", part("w:document", "<w:body/>")}}));
  ASSERT_TRUE(empty);
  // A document always gets at least one block after a read, so an empty body is filled with one
  // paragraph. That is no loss of content, so nothing is logged.
  EXPECT_EQ(empty->body.size(), 1u);
  EXPECT_TRUE(log.messages().empty());

  const std::string body = part("w:document", R"(<w:body><w:p><w:r><w:drawing/></w:r></w:p><w:tbl/>
      <w:p><m:oMathPara><m:oMath/></m:oMathPara><w:r><w:pict/></w:r></w:p><w:sectPr/></w:body>)");
  auto busy = read(test::package_of({{"word/document.xml", body}}));
  ASSERT_TRUE(busy);
  // The two blocks are the paragraphs; the table without rows adds none. It is also dropped
  // without a message, since the two messages below are both about drawings.
  EXPECT_EQ(busy->body.size(), 2u);
  // The equation is read; the VML picture is passed over and the empty
  // drawing, of no kind, is left out: both are said.
  EXPECT_TRUE(busy->body[1]->para()->objects[0].is<doc::InlineObject::Equation>());
  ASSERT_EQ(log.messages().size(), 2u);
  EXPECT_EQ(log.messages()[0], "docx: drawings are not read yet; passed over 1 drawings and pictures");
  EXPECT_EQ(log.messages()[1], "docx: left out 1 drawings of a kind that is not read");
}

TEST(ReadEntry, NotesAndCommentsAreReadAndAnExternalPartIsNot) {
  test::LogCapture log;
  auto doc = read(test::word_package(
      {{"rF", rel_od("footnotes") + " footnotes.xml"}, {"rC", rel_od("comments") + " comments.xml"},
       {"rE", rel_od("endnotes") + " http://example.com/endnotes.xml"}},
      {{"word/footnotes.xml", part("w:footnotes", R"(<w:footnote w:id="-1"/><w:footnote w:id="1"/>)")},
       {"word/comments.xml", part("w:comments", R"(<w:comment w:id="0"/>)")},
       {"word/endnotes.xml", part("w:endnotes", R"(<w:endnote w:id="1"/>)")}},
      {"rE"}));
  // The endnotes part is in the package and would be readable, so it stays out only because its
  // relationship is marked external.
  ASSERT_TRUE(doc);
  // Two footnotes (a note without a type is an ordinary one, whatever its
  // id) and one comment; the external endnotes part is not read.
  ASSERT_EQ(doc->parts.size(), 3u);
  // The keys are given out by the reader, running from 1 across all kinds of story: the footnotes
  // take 1 and 2 and the comment takes 3. The ids in the files (-1, 1 and 0) are not used as keys,
  // as they could clash between parts.
  EXPECT_EQ(doc->parts.at(1).kind, doc::PartKind::Footnote);
  EXPECT_EQ(doc->parts.at(2).kind, doc::PartKind::Footnote);
  EXPECT_EQ(doc->parts.at(3).kind, doc::PartKind::Comment);
  // A comment is recorded twice: its story is among the parts, and its own entry is in the list of
  // comments.
  EXPECT_EQ(doc->comments.size(), 1u);
  EXPECT_TRUE(log.messages().empty());
}

// A package of `count` footnotes, each cited by a paragraph of the body and
// holding a short text.
std::vector<uint8_t> many_footnotes(size_t count) {
  std::string notes, body;
  // Note and citation share the same id, and both lists grow in the same order, so the last
  // paragraph cites the last note.
  for (size_t k = 1; k <= count; ++k) {
    const std::string id = std::to_string(k);
    notes += R"(<w:footnote w:id=")" + id + R"("><w:p><w:r><w:t>note )" + id + "</w:t></w:r></w:p></w:footnote>";
    body += R"(<w:p><w:r><w:footnoteReference w:id=")" + id + R"("/></w:r></w:p>)";
  }
  return test::package_of({{"_rels/.rels", test::ROOT_RELS},
                           {"word/document.xml", part("w:document", "<w:body>" + body + "</w:body>")},
                           {"word/_rels/document.xml.rels", rels({{"rF", rel_od("footnotes") + " footnotes.xml"}})},
                           {"word/footnotes.xml", part("w:footnotes", notes)}});
}

TEST(ReadEntry, AHundredThousandFootnotesAreAllRead) {
  // Past the fifty thousand stories a count of parts used to stop at.
  constexpr size_t COUNT = 100'000;
  ReadReport report;
  // The report collects the warnings of this one read, so the check below can tell that no story
  // was dropped without going through the log.
  auto doc = read_with_password(many_footnotes(COUNT), std::nullopt, &report);
  ASSERT_TRUE(doc) << doc.error().to_string();
  EXPECT_TRUE(report.warnings.empty());
  ASSERT_EQ(doc->parts.size(), COUNT);
  // The parts are ordered by key, and keys are given in reading order, so the last entry is the
  // last footnote of the file.
  const doc::Part& last = doc->parts.rbegin()->second;
  EXPECT_EQ(last.kind, doc::PartKind::Footnote);
  // After the note's own mark, which the file did not show.
  EXPECT_EQ(last.blocks[0]->para()->text, "\xEF\xBF\xBCnote 100000");
  ASSERT_EQ(doc->body.size(), COUNT);
  const doc::Paragraph& cite = *doc->body[COUNT - 1]->para();
  ASSERT_EQ(cite.objects.size(), 1u);
  const auto* ref = std::get_if<doc::InlineObject::NoteRef>(&cite.objects[0].value);
  ASSERT_NE(ref, nullptr);
  // The citation must hold the key of the note in doc->parts, since that is how a reference in the
  // body is followed to its story.
  EXPECT_EQ(ref->id, doc->parts.rbegin()->first);
}

TEST(ReadEntry, StoriesPastTheMemoryBudgetAreNamed) {
  // The budget counts bytes: with room left for one more story, the
  // second and third notes are left out and the warning says how many.
  const auto bytes = many_footnotes(3);
  auto pkg = Package::open(bytes);
  ASSERT_TRUE(pkg);
  // The Reader is built by hand instead of through read, so that its byte count can be set before
  // any note is read.
  Reader r(*pkg, "word/document.xml");
  // Starting the count one STORY_PART_COST below the maximum reaches the limit with three tiny
  // notes instead of 1024 MB of them. The first note is still let in; what it adds to the count
  // then shuts out the other two.
  r.story_bytes = Reader::MAX_STORY_BYTES - Reader::STORY_PART_COST;
  // Running out of budget is not a failure of the read: the call succeeds and the notes that did
  // not fit are only counted, under the name of their kind.
  ASSERT_TRUE(r.read_notes("word/footnotes.xml", true));
  EXPECT_EQ(r.doc.parts.size(), 1u);
  EXPECT_EQ(r.stories_left_out.at("footnotes"), 2u);
  // The warning is made from the counts in one go, so a document with thousands of notes past the
  // budget gives one line for the footnotes and not one per note.
  r.warn_stories_left_out();
  EXPECT_EQ(r.warnings, std::vector<std::string>{"docx: left out 2 footnotes: the document's notes, comments, "
                                                 "headers and footers pass the 1024 MB the reader keeps for them"});

  ReadReport report;
  // The budget belongs to one Reader. A fresh read of the same opened package starts its own
  // count, so all three notes fit and no warning is given.
  auto doc = read_opened(*pkg, &report);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->parts.size(), 3u);
  EXPECT_TRUE(report.warnings.empty());
}

TEST(ReadEntry, AnObjectNestedPastTheDepthLimitIsLeftOutAlone) {
  // A table 100 deep, a drawing 10,000 deep and an equation 10,000 deep:
  // each is left out whole with a warning naming it, and the rest of the
  // document is read, the notes part too.
  const auto repeat = [](std::string_view open, std::string_view close, size_t n, std::string_view inner) {
    std::string out;
    for (size_t k = 0; k < n; ++k) out += open;
    out += inner;
    for (size_t k = 0; k < n; ++k) out += close;
    return out;
  };
  // One outer table and 99 inside it make 100, and each adds three levels (w:tbl, w:tr, w:tc), so
  // the tables alone are 300 levels deep against a limit of 256. The given words come first in the
  // text, which is what lets the warning quote them and tell the two tables apart.
  const auto deep_table = [&](std::string_view words) {
    return "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>" + std::string(words) + "</w:t></w:r></w:p>" +
           repeat("<w:tbl><w:tr><w:tc>", "</w:tc></w:tr></w:tbl>", 99, "<w:p><w:r><w:t>deep</w:t></w:r></w:p>") +
           "</w:tc></w:tr></w:tbl>";
  };
  // Each object that is too deep stands between pieces of ordinary text, so a read that stopped or
  // lost its place after leaving one out would also lose the text that follows.
  const std::string body =
      R"(<w:p><w:r><w:t>before</w:t></w:r></w:p>)" + deep_table("body cell") +
      R"(<w:p><w:r><w:t>picture:</w:t></w:r><w:r><w:drawing>)" + repeat("<a:g>", "</a:g>", 10'000, "") +
      R"(</w:drawing></w:r></w:p><w:p><w:r><w:t>sum:</w:t></w:r>)" + repeat("<m:oMath>", "</m:oMath>", 10'000, "") +
      R"(</w:p><w:p><w:r><w:t>after</w:t></w:r></w:p>)";
  const std::string notes =
      R"(<w:footnote w:id="1"><w:p><w:r><w:t>a note</w:t></w:r></w:p>)" + deep_table("note cell") + "</w:footnote>";
  ReadReport report;
  auto doc = read_with_password(
      test::package_of({{"_rels/.rels", test::ROOT_RELS},
                        {"word/document.xml", part("w:document", "<w:body>" + body + "</w:body>")},
                        {"word/_rels/document.xml.rels", rels({{"rF", rel_od("footnotes") + " footnotes.xml"}})},
                        {"word/footnotes.xml", part("w:footnotes", notes)}}),
      std::nullopt, &report);
  ASSERT_TRUE(doc) << doc.error().to_string();
  std::vector<std::string> texts;
  for (const auto& block : doc->body) {
    // Every block left is a paragraph: the deep table leaves no empty table behind. The drawing
    // and the equation go without taking their paragraphs with them, so those keep their text and
    // hold no object.
    ASSERT_NE(block->para(), nullptr);
    texts.push_back(block->para()->text);
    EXPECT_TRUE(block->para()->objects.empty()) << block->para()->text;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"before", "picture:", "sum:", "after"}));
  ASSERT_EQ(doc->parts.size(), 1u);
  // The literal is split in two because a hex escape takes in all the hex digits that follow:
  // without the break, the "a" of "a note" would be read as part of \xBC.
  EXPECT_EQ(doc->parts.begin()->second.blocks[0]->para()->text, "\xEF\xBF\xBC" "a note");
  // The order is checked too: the warning from the footnotes part comes before those from the
  // body, and the body's own follow the order of the document. Only the tables hold text, so only
  // their warnings quote any.
  EXPECT_EQ(report.warnings,
            (std::vector<std::string>{
                R"(docx: left out a table nested deeper than the 256 XML levels a part may have (its text begins "note cell"))",
                R"(docx: left out a table nested deeper than the 256 XML levels a part may have (its text begins "body cell"))",
                "docx: left out a drawing nested deeper than the 256 XML levels a part may have",
                "docx: left out an equation nested deeper than the 256 XML levels a part may have"}));
}

TEST(ReadEntry, ReadWithPasswordReadsPlainPackages) {
  const auto fixture = test::read_file(test::data_path("minimal.docx"));
  // A password given for a package that is not encrypted is no error; the package is read as if
  // none had been given.
  const auto doc = read_with_password(fixture, "ignored");
  ASSERT_TRUE(doc) << doc.error().to_string();
  EXPECT_EQ(doc->core.title, "Minimal");
}

TEST(ReadEntry, IsToc) {
  struct Case {
    std::string_view instr;
    bool toc;
  };
  // The field's first word decides, in any letter case, and it has to be the whole word: TOCX
  // fails, and so does a toc that comes after XE. White space may stand before it and has to end
  // it unless the text does; the last case uses U+2003, an em space, so more than ASCII spaces
  // count.
  const Case cases[] = {
      {"TOC \\o \"1-3\"", true}, {"  toc", true},     {"ToC\t\\h", true}, {"TOCX", false},
      {"T OC", false},          {"", false},         {"XE toc", false}, {"\xE2\x80\x83TOC\xE2\x80\x83x", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_toc(c.instr), c.toc) << c.instr;
}

// ---------------------------------------------------------- theme, settings

const std::string THEME = part("a:theme name=\"Office Look\"", R"(<a:themeElements><a:clrScheme name="x">
    <a:dk1><a:sysClr val="windowText" lastClr="111111"/></a:dk1>
    <a:lt1><a:srgbClr val="bogus"/><a:sysClr val="window" lastClr="EEEEEE"/></a:lt1>
    <a:dk2><a:srgbClr val="222222"/></a:dk2><a:lt2><a:srgbClr val="DDDDDD"/></a:lt2>
    <a:accent1><a:srgbClr val="AA0000"/></a:accent1><a:accent2><a:srgbClr val="00AA00"/></a:accent2>
    <a:accent4><a:srgbClr val="0000AA"/></a:accent4><a:accent5><a:srgbClr val="AAAA00"/></a:accent5>
    <a:accent6><a:srgbClr val="00AAAA"/></a:accent6><a:hlink><a:srgbClr val="0000FF"/></a:hlink>
    <a:folHlink><a:srgbClr val="FF00FF"/></a:folHlink></a:clrScheme>
  <a:fontScheme name="f"><a:majorFont><a:latin typeface="Heading Face"/></a:majorFont><a:minorFont><a:latin typeface=""/></a:minorFont></a:fontScheme>
  </a:themeElements>)");

TEST(ReadTheme, ColoursFontsAndMapping) {
  // The mapping swaps dark and light: text1 now means the light1 slot, and the bogus value must
  // not upset the rest. The style below asks for text1 and for a theme font, so it needs both the
  // theme and the settings.
  const std::string settings = part("w:settings", R"(<w:clrSchemeMapping w:bg1="dark1" w:t1="light1" w:accent1="bogus"/>)");
  const std::string styles = part("w:styles", R"(<w:style w:styleId="S"><w:rPr><w:color w:themeColor="text1"/>
      <w:rFonts w:asciiTheme="majorHAnsi"/></w:rPr></w:style>)");
  auto doc = read(test::word_package({{"rId1", rel_od("theme") + " theme/theme1.xml"},
                                      {"rId2", rel_od("settings") + " settings.xml"},
                                      {"rId3", rel_od("styles") + " styles.xml"}},
                                     {{"word/theme/theme1.xml", THEME}, {"word/settings.xml", settings}, {"word/styles.xml", styles}}));
  ASSERT_TRUE(doc);
  const auto& s = doc->settings;
  EXPECT_EQ(s.theme_name, "Office Look");
  // The slots go dk1, lt1, dk2, lt2, accent1 to accent6, hlink, folHlink. Index 6 is therefore
  // accent3, the one the theme leaves out, and index 11 is folHlink.
  ASSERT_EQ(s.theme_colors.size(), 12u);
  // A system colour is taken from its lastClr value, not from its name. In lt1 the first child has
  // no usable value, so the reader goes on to the next one and gets EEEEEE.
  EXPECT_EQ(s.theme_colors[0], (doc::Rgb{0x11, 0x11, 0x11}));
  EXPECT_EQ(s.theme_colors[1], (doc::Rgb{0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(s.theme_colors[6], doc::default_theme_colors()[6]);  // no accent3: the default stays
  EXPECT_EQ(s.theme_colors[11], (doc::Rgb{0xFF, 0x00, 0xFF}));
  EXPECT_EQ(s.major_font, "Heading Face");
  // The theme's minor font has an empty typeface, which counts as not given, so the default name
  // stays.
  EXPECT_EQ(s.minor_font, "Aptos");
  const auto& chr = doc->styles->styles.at(0).chr;
  // Without the mapping, text1 would be dk1, 111111. The style holds the finished colour and font
  // name and not the theme reference, so the theme and the mapping must be known by the time the
  // style's values are worked out.
  EXPECT_EQ(chr.color, doc::TextColor::of(doc::Rgb{0xEE, 0xEE, 0xEE}));  // text1 mapped to light1
  EXPECT_EQ(chr.font, "Heading Face");
}

TEST(ReadTheme, WithoutSchemeOrUnreadable) {
  test::LogCapture log;
  const std::string no_scheme = part("a:theme", "<a:themeElements/>");
  const std::string styles = part("w:styles", R"(<w:style w:styleId="S"><w:rPr><w:color w:val="123456" w:themeColor="accent1"/></w:rPr></w:style>)");
  // The two themes fail in different ways, one being well formed but without colours and the other
  // cut off inside its first tag, and both must end in the same state.
  for (const std::string& theme : {no_scheme, std::string("<a:theme")}) {
    auto doc = read(test::word_package({{"rId1", rel_od("theme") + " theme.xml"}, {"rId3", rel_od("styles") + " styles.xml"}},
                                       {{"word/theme.xml", theme}, {"word/styles.xml", styles}}));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->settings.theme_colors, doc::default_theme_colors());
    // With no colours from the theme, the explicit w:val is used even though accent1 has a default
    // in the settings. The default colours are there for the document; they do not override what
    // the style states.
    EXPECT_EQ(doc->styles->styles.at(0).chr.color, doc::TextColor::of(doc::Rgb{0x12, 0x34, 0x56}));
  }
  // A theme that cannot be read is passed over silently, unlike unreadable settings, which are
  // logged.
  EXPECT_TRUE(log.messages().empty());
}

// The extra parts are taken by value because the settings part is added to the same list.
doc::Settings settings_of(std::string_view inner, std::vector<std::pair<std::string, std::string>> extra = {}) {
  extra.push_back({"word/settings.xml", part("w:settings", inner)});
  auto doc = read(test::word_package({{"rId2", rel_od("settings") + " settings.xml"}}, extra));
  // ASSERT_TRUE returns without a value, so it cannot be used in a function that returns
  // something. The failure is recorded here, and the line below hands back default settings so
  // that the caller can go on.
  EXPECT_TRUE(doc);
  return doc ? doc->settings : doc::Settings{};
}

TEST(ReadSettings, ValuesAndClamps) {
  const auto s = settings_of(R"(<w:trackRevisions/><w:defaultTabStop w:val="10"/><w:evenAndOddHeaders/>
      <w:mirrorMargins w:val="1"/><w:autoHyphenation/><w:hyphenationZone w:val="99999"/><w:doNotHyphenateCaps/>
      <w:consecutiveHyphenLimit w:val="-3"/><w:drawingGridHorizontalSpacing w:val="1"/>
      <w:drawingGridVerticalSpacing w:val="NaN"/><w:linkStyles w:val="off"/><w:zoom w:percent="100"/>
      <w:footnotePr><w:numFmt w:val="lowerLetter"/><w:numStart w:val="5"/></w:footnotePr>
      <w:endnotePr><w:pos w:val="sectEnd"/></w:endnotePr>)");
  EXPECT_TRUE(s.track_changes);
  // Lengths are in twentieths of a point and are clamped after conversion: 10 / 20 = 0.5 is raised
  // to 1.
  EXPECT_EQ(s.default_tab, 1.0f);
  EXPECT_TRUE(s.even_odd_headers && s.mirror_margins && s.auto_hyphenation);
  // 99999 / 20 is nearly 5000 points, cut to 1584. The grid spacing below goes the other way: 1 /
  // 20 = 0.05 is raised to 0.5.
  EXPECT_EQ(s.hyphenation_zone, 1584.0f);
  EXPECT_FALSE(s.hyphenate_caps);
  // A negative limit becomes 0 and does not wrap round to a huge unsigned number.
  EXPECT_EQ(s.consecutive_hyphen_limit, 0u);
  EXPECT_EQ(s.grid_h, 0.5f);
  // NaN is not a number to clamp, so the default spacing of 9 points stays.
  EXPECT_EQ(s.grid_v, 9.0f);
  EXPECT_FALSE(s.link_styles);
  EXPECT_EQ(s.footnote_format, doc::NumFormat::LowerLetter);
  // The document-wide number format goes into footnote_format alone; footnote_pr keeps the other
  // note properties and leaves its own num_fmt unset. The endnotes give no format, so theirs stays
  // at lower roman.
  EXPECT_EQ(s.footnote_pr.num_fmt, std::nullopt);
  EXPECT_EQ(s.footnote_pr.num_start, 5u);
  EXPECT_EQ(s.endnote_pr.pos, doc::NotePos::SectEnd);
  EXPECT_EQ(s.endnote_format, doc::NumFormat::LowerRoman);
  EXPECT_EQ(s.compat_mode, 12u);

  // Zero is not raised to the minimum of 1 as the 10 above was; it counts as no value and gives
  // the default of 36 points. 40000 / 20 = 2000 is a real length and is cut to 1584.
  EXPECT_EQ(settings_of(R"(<w:defaultTabStop w:val="0"/>)").default_tab, 36.0f);
  EXPECT_EQ(settings_of(R"(<w:defaultTabStop w:val="40000"/>)").default_tab, 1584.0f);
  // A negative zone likewise gives the default of 18 points and not the nearest bound.
  EXPECT_EQ(settings_of(R"(<w:hyphenationZone w:val="-1"/>)").hyphenation_zone, 18.0f);
}

TEST(ReadSettings, CompatibilityMode) {
  const auto mode = [](std::string_view settings) {
    return settings_of("<w:compat>" + std::string(settings) + "</w:compat>").compat_mode;
  };
  const std::string uri = "w:uri=\"http://schemas.microsoft.com/office/word\"";
  EXPECT_EQ(mode(R"(<w:compatSetting w:name="compatibilityMode" )" + uri + R"( w:val="14"/>)"), 14u);
  // A setting without a uri is accepted. The value is clamped between 11 and 99, so 9 becomes 11
  // and, below, 150 becomes 99.
  EXPECT_EQ(mode(R"(<w:compatSetting w:name="compatibilityMode" w:val="9"/>)"), 11u);
  EXPECT_EQ(mode(R"(<w:compatSetting w:name="compatibilityMode" w:val="150"/>)"), 99u);
  // Under another uri the same name is some other setting, so it does not match and the default of
  // 12 stays.
  EXPECT_EQ(mode(R"(<w:compatSetting w:name="compatibilityMode" w:uri="urn:other" w:val="14"/>)"), 12u);
  // The first match decides, even without a value.
  EXPECT_EQ(mode(R"(<w:compatSetting w:name="compatibilityMode" w:val="x"/><w:compatSetting w:name="compatibilityMode" w:val="14"/>)"), 12u);
  EXPECT_EQ(mode(""), 12u);
}

TEST(ReadSettings, ProtectionAndTemplate) {
  const auto p1 = settings_of(R"(<w:documentProtection w:edit="readOnly"/>)");
  // Protection counts only when it is enforced; an edit kind alone sets nothing.
  EXPECT_EQ(p1.protection, std::nullopt);
  const auto p2 = settings_of(R"(<w:documentProtection w:enforcement="1" w:edit="unknown"/>)");
  // An edit kind that is not known gives no protection at all, while a missing one, as in the next
  // case, gives "none", which still carries the formatting restriction.
  EXPECT_EQ(p2.protection, std::nullopt);
  const auto p3 = settings_of(R"(<w:documentProtection w:enforcement="1" w:formatting="1"/>)");
  EXPECT_EQ(p3.protection, "none");
  EXPECT_TRUE(p3.protect_formatting);
  const auto p4 = settings_of(R"(<w:documentProtection w:enforcement="true" w:edit="forms" w:formatting="off"
      w:cryptSpinCount="100000" w:hashValue=")" + std::string(1025, 'h') + R"(" w:saltValue="c2FsdA==" w:algorithmName="SHA-512" w:hash="abc"/>)");
  EXPECT_EQ(p4.protection, "forms");
  EXPECT_FALSE(p4.protect_formatting);
  // The attributes come out in the reader's fixed order, not in the order of the file, where the
  // spin count stands first. The hashValue of 1025 characters is left out, and the others are kept
  // without it.
  EXPECT_EQ(p4.protect_hash, (std::vector<std::pair<std::string, std::string>>{
                                 {"w:algorithmName", "SHA-512"}, {"w:saltValue", "c2FsdA=="}, {"w:cryptSpinCount", "100000"}, {"w:hash", "abc"}}));
  EXPECT_EQ(settings_of(R"(<w:documentProtection w:enforcement="off" w:edit="forms"/>)").protection, std::nullopt);

  // The id is looked up in the relationships of the settings part, not in those of the main
  // document. The target is external and is kept as written; an id that is not found gives no
  // template.
  const std::string settings_rels = rels({{"rT", rel_od("attachedTemplate") + " file:///C:/t/Normal.dotm"}}, {"rT"});
  const auto t = settings_of(R"(<w:attachedTemplate r:id="rT"/>)", {{"word/_rels/settings.xml.rels", settings_rels}});
  EXPECT_EQ(t.attached_template, "file:///C:/t/Normal.dotm");
  EXPECT_EQ(settings_of(R"(<w:attachedTemplate r:id="nope"/>)").attached_template, std::nullopt);
}

TEST(ReadSettings, UnreadablePartIsSaid) {
  test::LogCapture log;
  auto doc = read(test::word_package({{"rId2", rel_od("settings") + " settings.xml"}}, {{"word/settings.xml", "<w:settings"}}));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->settings.compat_mode, 12u);
  ASSERT_EQ(log.messages().size(), 1u);
  // Only the start is compared, as the rest of the message is the XML parser's own wording.
  EXPECT_TRUE(log.messages()[0].starts_with("docx: ignoring unreadable settings: ")) << log.messages()[0];
}

// ----------------------------------------------------------- properties

TEST(ReadProperties, CoreAndCustom) {
  const std::string core = "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">"
                           "<dc:title><b>nested</b></dc:title><dc:creator>  Ada  </dc:creator><cp:revision> 7 </cp:revision>"
                           "<dcterms:created>2024-01-01T00:00:00Z</dcterms:created><cp:keywords>a</cp:keywords><cp:keywords>b</cp:keywords>"
                           "</cp:coreProperties>";
  const std::string custom = "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
                             "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                             "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"Client\"><vt:lpwstr>A &amp; B</vt:lpwstr></property>"
                             "<property pid=\"3\" name=\"Done\"><vt:bool>true</vt:bool><vt:i4>1</vt:i4></property>"
                             "<property pid=\"4\" name=\"\"><vt:i4>1</vt:i4></property>"
                             "<property pid=\"5\" name=\"Empty\"> </property>"
                             "<property pid=\"6\" name=\"List\"><vt:vector size=\"2\" baseType=\"lpwstr\"><vt:lpwstr>x&lt;</vt:lpwstr><vt:lpwstr>y</vt:lpwstr></vt:vector></property>"
                             "</Properties>";
  // No relationship leads to the core properties, yet they are read from docProps/core.xml. The
  // custom properties are reached through theirs.
  const std::string root_rels = rels({{"rId1", rel_od("officeDocument") + " word/document.xml"},
                                      {"rId3", rel_od("custom-properties") + " docProps/custom.xml"}});
  auto doc = read(test::package_of({{"_rels/.rels", root_rels}, {"word/document.xml", test::DOCUMENT_BODY},
                                    {"docProps/core.xml", core}, {"docProps/custom.xml", custom}}));
  ASSERT_TRUE(doc);
  // Only text directly inside the element counts, so a title wrapped in another element reads as
  // empty.
  EXPECT_EQ(doc->core.title, "");
  // Spaces around a value are trimmed, which is also what lets " 7 " be read as a number. When an
  // element is repeated, the last one counts, as the keywords show.
  EXPECT_EQ(doc->core.creator, "Ada");
  EXPECT_EQ(doc->core.revision, 7u);
  EXPECT_EQ(doc->core.keywords, "b");
  EXPECT_EQ(doc->core.created, "2024-01-01T00:00:00Z");
  // A property takes its first value element, so Done is a bool and its second value is ignored.
  // One without a name or without a value is dropped. A simple value has its escapes resolved ("A
  // & B"), but a vector is kept as raw XML with &lt; untouched, so that it can be written back as
  // it was.
  EXPECT_EQ(doc->custom_props, (std::vector<doc::CustomProp>{
                                   {"Client", "lpwstr", "A & B"},
                                   {"Done", "bool", "true"},
                                   {"List", "raw", "<vt:vector size=\"2\" baseType=\"lpwstr\"><vt:lpwstr>x&lt;</vt:lpwstr><vt:lpwstr>y</vt:lpwstr></vt:vector>"},
                               }));
}

TEST(ReadProperties, RevisionValues) {
  // Text that is no number and a negative number both give 0; a number too large for 32 bits stops
  // at 4294967295 and does not wrap.
  for (const auto& [text, value] : std::vector<std::pair<std::string, uint32_t>>{{"word", 0}, {"-4", 0}, {"99999999999", 4294967295u}, {"12", 12}}) {
    const std::string core = "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\">"
                             "<cp:revision>" + text + "</cp:revision></cp:coreProperties>";
    auto doc = read(test::package_of({{"word/document.xml", test::DOCUMENT_BODY}, {"docProps/core.xml", core}}));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->core.revision, value) << text;
  }
}

// ---------------------------------------------------------- carried parts

TEST(ReadCarried, MacroProject) {
  test::LogCapture log;
  // One relationship for each outcome: r1 is carried although its target spells the folder with a
  // capital W, r2 points back at the project itself, r3 leads to another folder, r4 names a
  // relationships part, r5 has no part behind it and r6 is external.
  const std::string vba_rels = rels({
      {"r1", "http://schemas.microsoft.com/office/2006/relationships/wordVbaData /Word/vbaData.xml"},
      {"r2", "http://x/self vbaProject.bin"},
      {"r3", "http://x/outside /customXml/item1.xml"},
      {"r4", "http://x/rels _rels/document.xml.rels"},
      {"r5", "http://x/missing gone.xml"},
      {"r6", "http://x/ext http://example.com/"},
  }, {"r6"});
  const std::string types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Override PartName=\"/word/vbaData.xml\" ContentType=\"application/vnd.ms-word.vbaData+xml\"/></Types>";
  auto doc = read(test::word_package({{"rV", "http://schemas.microsoft.com/office/2006/relationships/vbaProject vbaProject.bin"}},
                                     {{"[Content_Types].xml", types}, {"word/vbaProject.bin", "VBA!"},
                                      {"word/_rels/vbaProject.bin.rels", vba_rels}, {"word/vbaData.xml", "<data/>"},
                                      {"customXml/item1.xml", "<x/>"}}));
  ASSERT_TRUE(doc);
  const auto& kept = doc->kept_parts;
  EXPECT_EQ(text_of(kept.at("word/vbaProject.bin")), "VBA!");
  EXPECT_EQ(text_of(kept.at("word/vbaData.xml")), "<data/>");
  // Each carried part gives one line of relationship type, part name and content type, separated
  // by tabs. The name is the one the package uses, not the spelling of the target.
  EXPECT_EQ(text_of(kept.at("brivel:vbaProject.related")),
            "http://schemas.microsoft.com/office/2006/relationships/wordVbaData\tword/vbaData.xml\tapplication/vnd.ms-word.vbaData+xml\n");
  EXPECT_FALSE(kept.contains("customXml/item1.xml"));
  // The refusals are logged in the order of the relationships. A missing part does not cost the
  // document its macros, and the external target is dropped without a message.
  EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                "docx: not carrying VBA-related part \"word/vbaProject.bin\"",
                                "docx: not carrying VBA-related part \"customXml/item1.xml\"",
                                "docx: not carrying VBA-related part \"word/_rels/document.xml.rels\"",
                                "docx: VBA-related part word/gone.xml is missing; keeping the project without it",
                            }));
}

TEST(ReadCarried, CustomXmlAndManifest) {
  test::LogCapture log;
  const std::string root_rels = rels({{"rId1", rel_od("officeDocument") + " word/document.xml"},
                                      {"rX", rel_od("customXml") + " customXml/item1.xml"}});
  // Two relationships share the id p1, and the first one wins. The second target is not in the
  // package, and the log below does not call it missing, so the duplicate is dropped before its
  // part is looked up.
  const std::string item_rels = rels({{"p1", rel_od("customXmlProps") + " itemProps1.xml"},
                                      {"p1", rel_od("customXmlProps") + " itemProps2.xml"},
                                      {"p2", "http://x/main /word/document.xml"},
                                      {"p3", "http://x/ext http://example.com/"}}, {"p3"});
  const std::string main_rels = rels({{"rY", rel_od("customXml") + " ../customXml/item2.xml"},
                                      {"rZ", rel_od("customXml") + " ../customXml/missing.xml"}});
  auto doc = read(test::package_of({{"_rels/.rels", root_rels},
                                    {"word/document.xml", test::DOCUMENT_BODY},
                                    {"word/_rels/document.xml.rels", main_rels},
                                    {"customXml/item1.xml", "<cover xmlns=\"urn:example:cover\"/>"},
                                    {"customXml/_rels/item1.xml.rels", item_rels},
                                    {"customXml/itemProps1.xml", "<props/>"},
                                    {"customXml/item2.xml", "<data/>"}}));
  ASSERT_TRUE(doc);
  const auto& kept = doc->kept_parts;
  // Each line tells where the item hangs, P for a relationship of the package and D for one of the
  // main document, so that the writer can attach it at the same place. The missing item gets no
  // line.
  EXPECT_EQ(text_of(kept.at("brivel:customXml.roots")),
            "P\t" + rel_od("customXml") + "\tcustomXml/item1.xml\nD\t" + rel_od("customXml") + "\tcustomXml/item2.xml\n");
  EXPECT_TRUE(kept.contains("customXml/itemProps1.xml"));
  EXPECT_FALSE(kept.contains("customXml/itemProps2.xml"));
  const auto manifest = EmbeddedManifest::parse(*kept.at("brivel:embedded.parts"));
  // The three parts are item1, its properties part and item2. The properties part is there because
  // the relationships of a carried part are followed in turn.
  ASSERT_EQ(manifest.parts.size(), 3u);
  const auto& item1 = manifest.parts.at("customXml/item1.xml");
  // The link to the main document is refused, which leaves p1 and the external p3. Internal
  // targets are stored as full part names, so "itemProps1.xml" has become
  // customXml/itemProps1.xml.
  ASSERT_EQ(item1.rels.size(), 2u);
  EXPECT_EQ(item1.rels[0].target, "customXml/itemProps1.xml");
  EXPECT_TRUE(item1.rels[1].external);
  // No content-types part: a custom XML item takes the type Word gives it.
  EXPECT_EQ(manifest.parts.at("customXml/item2.xml").content_type, "application/xml");
  // The lack of a content-types part is said once, after the messages about single parts, however
  // many parts had their types inferred.
  EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                "docx: not carrying part \"word/document.xml\" for an embedded object",
                                "docx: part customXml/missing.xml of an embedded object is missing",
                                "docx: [Content_Types].xml is missing: the parts kept for the save take the types "
                                "their relationships and names imply",
                            }));
}

TEST(ReadFixtures, HandMadePackage) {
  test::LogCapture log;
  const auto doc = read(test::read_file(test::data_path("styled.docx")));
  ASSERT_TRUE(doc) << doc.error().to_string();
  EXPECT_EQ(doc->core.title, "Quarterly report");
  EXPECT_EQ(doc->core.creator, "Brivel tests");
  EXPECT_EQ(doc->settings.theme_name, "Harbour");
  EXPECT_EQ(doc->settings.compat_mode, 15u);
  // 708 twentieths of a point make 35.4 points.
  EXPECT_EQ(doc->settings.default_tab, 35.4f);
  // Styles are looked up by id, not by name: the style with the id "Normal" is called "Body", and
  // based_on holds an id as well.
  const doc::Style* normal = doc->styles->get("Normal");
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->name, "Body");
  const doc::Style* heading = doc->styles->get("Heading1");
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->based_on, "Normal");
  EXPECT_EQ(heading->name, "Heading 1");
  EXPECT_EQ(heading->chr.color, doc::TextColor::of(doc::Rgb{0x1F, 0x4D, 0x79}));
  EXPECT_EQ(heading->para.numbering, (doc::NumRef{1, 0}));
  ASSERT_EQ(doc->numbering.nums.size(), 1u);
  // The picture bullet is passed over; the level keeps its symbol glyph.
  const doc::Level& bullet = doc->numbering.abstracts.at(0).levels.at(1);
  EXPECT_EQ(bullet.format, doc::NumFormat::Bullet);
  // These bytes are U+F0B7, a private-use character that shows as a bullet only in the Symbol
  // font, which is why the level's font is checked along with its text.
  EXPECT_EQ(bullet.text, "\xEF\x82\xB7");
  EXPECT_EQ(bullet.chr.font, "Symbol");
  // Latent styles are not styles: four definitions, the default one as "Normal".
  EXPECT_EQ(doc->styles->styles.size(), 4u);
  EXPECT_EQ(doc->styles->default_chr.font, "Verdana");
  EXPECT_EQ(doc->styles->default_chr.size, 11.0f);
  EXPECT_EQ(heading->chr.font, "Georgia");
  EXPECT_EQ(doc->custom_props.at(0).name, "Project");
  ASSERT_EQ(doc->body.size(), 2u);
  // The paragraph holds the style's id, Heading1, and not its display name with the space.
  EXPECT_EQ(doc->body[0]->para()->props->style, std::optional<std::string>("Heading1"));
  EXPECT_EQ(doc->body[1]->para()->text, "Sales rose.");
}

}  // namespace
}  // namespace brivel::docx::read

namespace brivel::docx::read {
namespace {

TEST(ReadFixtures, HostileValuesEndInRange) {
  const auto doc = read(test::read_file(test::data_path("hostile-values.docx")));
  ASSERT_TRUE(doc) << doc.error().to_string();
  const auto& defaults = doc->styles->default_chr;
  EXPECT_EQ(defaults.size, 10.0f);  // NaN is no size, so the default size stands
  EXPECT_EQ(defaults.kern, std::nullopt);
  EXPECT_EQ(defaults.scale, 600.0f);
  const auto& para = doc->styles->default_para;
  // The rule throughout is that a value with no usable number is left unset or takes its default,
  // while a number out of range ends at the nearest bound.
  EXPECT_EQ(para.indent_left, std::nullopt);
  EXPECT_EQ(para.indent_first, 14'400.0f);
  EXPECT_EQ(para.indent_left_chars, std::nullopt);
  EXPECT_EQ(para.indent_first_chars, 1584.0f);
  EXPECT_EQ(para.line_spacing, (doc::LineSpacing{doc::LineSpacing::Rule::Exactly, 14'400.0f}));
  EXPECT_EQ(para.drop_cap, 1);
  EXPECT_EQ(para.outline_level, 0);
  const doc::Style* a = doc->styles->get("A");  // "Normal" exists nowhere, so the default "A" is mapped
  EXPECT_EQ(a, nullptr);
  const doc::Style* normal = doc->styles->get("Normal");
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->priority, 0u);
  // The style leaves its size unset so that it inherits one, while the document defaults above
  // have to end with a real size.
  EXPECT_EQ(normal->chr.size, std::nullopt);
  EXPECT_EQ(normal->chr.position, 1584.0f);
  const auto& table = **doc->styles->get("T")->table;
  EXPECT_EQ(table.band_size, 1000u);
  EXPECT_EQ(table.cell_margins, (brivel::doc::CellMargins{0, 0, std::nullopt, std::nullopt}));
  EXPECT_EQ(table.borders->top->width, 12.0f);
  EXPECT_EQ(table.borders->top->space, 0.0f);
  const auto& s = doc->settings;
  // The tab stop, the hyphenation zone and the grid spacing are at the same defaults that
  // ValuesAndClamps gets for unusable values. The hyphen limit and the compatibility mode are at
  // bounds instead.
  EXPECT_EQ(s.default_tab, 36.0f);
  EXPECT_EQ(s.hyphenation_zone, 18.0f);
  EXPECT_EQ(s.consecutive_hyphen_limit, 32767u);
  EXPECT_EQ(s.grid_h, 9.0f);
  EXPECT_EQ(s.compat_mode, 11u);
  ASSERT_EQ(doc->numbering.nums.size(), 1u);
  // The largest 32-bit value is a valid id and a valid start number, so it has to come through
  // whole and not wrap or turn negative.
  EXPECT_EQ(doc->numbering.nums[0].id, 4294967295u);
  EXPECT_EQ(doc->numbering.nums[0].start_overrides, (std::vector<std::pair<uint8_t, uint32_t>>{{0, 4294967295u}}));
  // What was read saves to the document file and reads back.
  EXPECT_TRUE(doc::read_document_file(doc::write_document_file(*doc)));
}

}  // namespace
}  // namespace brivel::docx::read
