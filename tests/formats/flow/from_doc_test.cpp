// From a document to a flow: paragraph kinds, page breaks, silent runs,
// run formats, objects, lists and tables.
#include "formats/model/from_doc.h"
#include "formats/model/to_doc.h"

#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "doc/math/math_linear.h"
#include "docx/docx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace model = brivel::formats::model;
namespace doc = brivel::doc;
using model::FBlock;
using model::Fmt;
using model::Inline;
using model::ListInfo;
using model::Para;
using model::ParaKind;

namespace from_doc_test {

// Builds documents in memory, turns them into flows and compares what comes out. A test calls
// flow_paras for one paragraph, para_kind for its kind and list, or from_doc for a whole body,
// then flattens the result to strings or reads single fields. Shared builders make the paragraphs,
// objects, cells and tables with few properties set. The last part reads Word files from disk,
// turns each flow back into a document and checks that a second flow describes the same.
doc::Paragraph text_para(std::string_view text, doc::CharProps props = {}) {
  return doc::Paragraph::with_text(text, std::move(props));
}

doc::Paragraph styled(std::string_view text, std::string style) {
  doc::Paragraph p = text_para(text);
  p.props.make_mut().style = std::move(style);
  return p;
}

std::vector<Para> paras_of(const doc::Document& d, const doc::Paragraph& p) { return model::flow_paras(d, p); }

// Each kind gets its own mark, but the end of a bookmark adds no entry. Positions in this list can
// therefore differ from those in p.inlines: where a BookmarkEnd stands at 7, the entries after it
// sit one place lower here.
std::vector<std::string> inline_texts(const Para& p) {
  std::vector<std::string> out;
  for (const Inline& i : p.inlines) {
    if (const auto* t = i.as<Inline::Text>()) out.push_back(t->text);
    else if (i.as<Inline::Image>()) out.push_back("[img]");
    else if (const auto* b = i.as<Inline::Bookmark>()) out.push_back("[#" + b->name + "]");
    else if (const auto* a = i.as<Inline::AltText>()) out.push_back("[alt " + a->text + "]");
    else if (const auto* e = i.as<Inline::Equation>()) out.push_back("[eq " + e->text + "]");
  }
  return out;
}

// Returns void because a fatal assertion needs that. A failure leaves this helper, while the
// calling test carries on.
void put_object(doc::Paragraph& p, uint64_t at, doc::InlineObject object) {
  ASSERT_TRUE(p.insert_object(at, std::move(object), doc::CharPropsRef()));
}

TEST(FromDoc, EmptyBodyAndMeta) {
  doc::Document d;
  d.core.title = "Title";
  d.core.creator = "Me";
  d.core.keywords = "k";
  d.core.category = "not carried";
  const model::Flow flow = model::from_doc(d);
  ASSERT_EQ(flow.blocks.size(), 1u);
  EXPECT_TRUE(flow.blocks[0].para()->inlines.empty());
  EXPECT_EQ(flow.meta.title, "Title");
  EXPECT_EQ(flow.meta.author, "Me");
  EXPECT_EQ(flow.meta.keywords, "k");
}

TEST(FromDoc, PageBreaksSplitParagraphs) {
  doc::Document d;
  const uint32_t list = d.numbering.add_list(doc::ListKind::Number);
  auto listed = [&](std::string_view text) {
    doc::Paragraph p = text_para(text);
    p.props.make_mut().numbering = doc::NumRef{list, 0};
    p.props.make_mut().align = doc::Align::Center;
    return p;
  };
  struct Case {
    std::string text;
    // (text, has list, page break) per flow paragraph.
    std::vector<std::tuple<std::string, bool, bool>> expected;
  };
  // A form feed is the page break. It marks the paragraph after it, and the list stays with the
  // first piece, so "ab\fcd" gives a list item and then a plain paragraph with the break. At the
  // start no empty paragraph is made; at the end one is, to carry the break. Two breaks in a row
  // count as one.
  const std::vector<Case> cases = {
      {"ab\fcd", {{"ab", true, false}, {"cd", false, true}}},
      {"\fab", {{"ab", true, true}}},
      {"ab\f", {{"ab", true, false}, {"", false, true}}},
      {"a\f\fb", {{"a", true, false}, {"b", false, true}}},
  };
  for (const Case& c : cases) {
    const std::vector<Para> got = paras_of(d, listed(c.text));
    ASSERT_EQ(got.size(), c.expected.size()) << c.text;
    for (size_t k = 0; k < got.size(); ++k) {
      const auto& [text, has_list, page_break] = c.expected[k];
      EXPECT_EQ(got[k].text(), text) << c.text << " " << k;
      EXPECT_EQ(got[k].list.has_value(), has_list) << c.text << " " << k;
      EXPECT_EQ(got[k].page_break, page_break) << c.text << " " << k;
      // Alignment goes to each piece, unlike the list.
      EXPECT_EQ(got[k].align, std::optional<doc::Align>(doc::Align::Center));
    }
  }
}

TEST(FromDoc, SilentRunsStillCountObjects) {
  doc::Document d;
  d.media["a.png"] = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 13, 10, 26, 10});
  // An image in the hidden run, a bookmark in the deleted one, a picture
  // in the kept one: the anchors still pair with the right objects.
  doc::obj::Image image;
  image.media = "a.png";
  image.alt = "picture";
  image.w = 10;
  image.h = 20;
  const std::string anchor(doc::OBJECT_ANCHOR);
  doc::Paragraph p;
  // The anchor is three bytes long, so the four runs below take 2+3, 2+3, 1+3 and 1 of the 15
  // bytes.
  p.text = "h\f" + anchor + "d\f" + anchor + "k" + anchor + "i";
  // Anchors pair with objects by order. The kept anchor is the third, so it needs the third
  // object; a count short by one would put the bookmark in its place.
  p.objects = {doc::obj::Image{image}, doc::obj::BookmarkStart{"gone"}, doc::obj::Image{image}};
  doc::CharProps hidden;
  hidden.hidden = true;
  doc::CharProps deleted;
  deleted.del = 1;
  doc::CharProps inserted;
  inserted.ins = 2;
  p.runs = {{5, hidden}, {5, deleted}, {4, {}}, {1, inserted}};
  const std::vector<Para> got = paras_of(d, p);
  // The page breaks sit in the hidden and the deleted run, so they do not split the paragraph.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(inline_texts(got[0]), (std::vector<std::string>{"k", "[img]", "i"}));
  const auto* img = got[0].inlines[1].as<Inline::Image>();
  EXPECT_EQ(img->img.data.get(), d.media["a.png"].get());  // shared, not copied
  EXPECT_EQ(img->img.ext, "png");
  EXPECT_FLOAT_EQ(img->img.width, 10);
  EXPECT_FLOAT_EQ(img->img.height, 20);
}

TEST(FromDoc, ObjectsByKind) {
  doc::Document d;
  d.media["pic.TIFF"] = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{'I', 'I', 42, 0});
  d.media["noext"] = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
  d.media["long.abcdef"] = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
  doc::Paragraph p = text_para("x");
  // The first object goes in behind the "x", at byte 1. Each anchor is three bytes long, so the
  // next object goes in three bytes further on.
  size_t at = 1;
  auto add = [&](doc::InlineObject o) {
    put_object(p, at, std::move(o));
    at += 3;
  };
  doc::obj::Image missing;
  missing.media = "none.png";
  missing.alt = "stand-in";
  add(missing);
  for (std::string name : {"pic.TIFF", "noext", "long.abcdef"}) {
    doc::obj::Image i;
    i.media = name;
    add(i);
  }
  // An alternative text of blanks alone leaves nothing behind. The next one keeps its outer
  // spaces, hence the two spaces in a row in its expected entry, one from the mark and one from
  // the text.
  doc::obj::Graphic blank_chart;
  blank_chart.alt = "  ";
  add(blank_chart);
  doc::obj::Graphic chart;
  chart.alt = " Sales ";
  add(chart);
  // The field's result, the base of the ruby and the opaque object's text go in with no format of
  // their own, so the three merge into one run, "7kanop".
  add(doc::obj::Field{"PAGE", "7", false, false});
  doc::obj::Ruby ruby;
  ruby.base = "kan";
  add(ruby);
  doc::obj::Opaque opaque;
  opaque.text = "op";
  add(opaque);
  // Word keeps a bookmark of this name for the last place edited; the flow leaves it out.
  add(doc::obj::BookmarkStart{"_GoBack"});
  add(doc::obj::BookmarkStart{"mark"});
  add(doc::obj::BookmarkEnd{"mark"});
  // An equation with stored linear text uses that text. The next one has just its tree, which is
  // written out as "x^2".
  doc::obj::Equation stored;
  stored.linear = "a/b";
  add(stored);
  doc::obj::Equation tree;
  tree.math.nodes = doc::math::parse_linear("x^2");
  tree.display = true;
  add(tree);
  const std::vector<Para> got = paras_of(d, p);
  ASSERT_EQ(got.size(), 1u);
  const std::vector<std::string> expected = {"xstand-in", "[img]", "[img]", "[img]", "[alt  Sales ]",
                                             "7kanop", "[#mark]", "[eq a/b]", "[eq x^2]"};
  EXPECT_EQ(inline_texts(got[0]), expected);
  EXPECT_EQ(got[0].inlines[1].as<Inline::Image>()->img.ext, "tiff");
  EXPECT_EQ(got[0].inlines[2].as<Inline::Image>()->img.ext, "png");
  EXPECT_EQ(got[0].inlines[3].as<Inline::Image>()->img.ext, "png");
  // The bookmark's end stands where the document's does.
  ASSERT_NE(got[0].inlines[7].as<Inline::BookmarkEnd>(), nullptr);
  EXPECT_EQ(got[0].inlines[7].as<Inline::BookmarkEnd>()->name, "mark");
  EXPECT_TRUE(got[0].inlines[9].as<Inline::Equation>()->display);
}

TEST(FromDoc, RunFormats) {
  doc::Document d;
  doc::Style emphasis;
  emphasis.id = "Emph";
  emphasis.name = "Emph";
  emphasis.kind = doc::StyleKind::Character;
  emphasis.chr.italic = true;
  d.styles.make_mut().upsert(emphasis);
  doc::Style bold_para;
  bold_para.id = "BoldPara";
  bold_para.name = "Bold Para";
  bold_para.chr.bold = true;
  d.styles.make_mut().upsert(bold_para);
  // The sheet now has italic in a character style, bold in a paragraph style and underline as its
  // default. Of these, a run's format should take on just the character style's.
  d.styles.make_mut().default_chr.underline = doc::Underline::Single;

  struct Case {
    const char* name;
    doc::CharProps props;
    std::string para_style;
    Fmt expected;
  };
  doc::CharProps styled_bold;
  styled_bold.style = "Emph";
  styled_bold.bold = true;
  Fmt bold_italic;
  bold_italic.bold = bold_italic.italic = true;
  doc::CharProps courier;
  courier.font = "Courier New";
  Fmt code;
  code.code = true;
  doc::CharProps monaco_sans;
  // Begins with the name of a monospaced font but is another font, so the name has to match as a
  // whole. Case does not matter: MONACO below is code and keeps its capitals.
  monaco_sans.font = "Monaco Sans";
  // Code keeps the monospaced font it names.
  const auto code_in = [&](const char* font) {
    Fmt f = code;
    f.font = font;
    return f;
  };
  // Expected in a paragraph that is code by its style. The paragraph already says code, so the run
  // keeps the font's name but not the code mark; a font that is not monospaced is dropped there.
  Fmt courier_name;
  courier_name.font = "Courier New";
  doc::CharProps arial;
  arial.font = "Arial";
  Fmt monaco_sans_fmt;
  monaco_sans_fmt.font = "Monaco Sans";
  doc::CharProps monaco;
  monaco.font = "MONACO";
  doc::CharProps shaded;
  // An explicit None does not hide the shading: the shading's colour becomes the highlight. With
  // Yellow set as well, the highlight FFFF00 wins.
  shaded.highlight = doc::Highlight::None;
  shaded.shading = doc::Rgb{0x10, 0x20, 0x30};
  Fmt shaded_fmt;
  shaded_fmt.highlight = doc::Rgb{0x10, 0x20, 0x30};
  doc::CharProps marked = shaded;
  marked.highlight = doc::Highlight::Yellow;
  Fmt yellow;
  yellow.highlight = doc::Rgb{0xFF, 0xFF, 0x00};
  doc::CharProps linked;
  linked.link = "https://example.org";
  linked.underline = doc::Underline::Single;
  Fmt link_fmt;
  link_fmt.link = "https://example.org";
  // The flow has one kind of strike and one of underline, so the double forms come out as plain
  // ones. An automatic colour sets no colour.
  doc::CharProps misc;
  misc.double_strike = true;
  misc.vert_align = doc::VertAlign::Subscript;
  misc.color = doc::TextColor::automatic();
  misc.size = 9;
  misc.underline = doc::Underline::Double;
  Fmt misc_fmt;
  misc_fmt.strike = misc_fmt.subscript = misc_fmt.underline = true;
  misc_fmt.size = 9;
  doc::CharProps red;
  red.color = doc::TextColor::of({0xFF, 0, 0});
  red.vert_align = doc::VertAlign::Superscript;
  red.underline = doc::Underline::None;
  Fmt red_fmt;
  red_fmt.color = doc::Rgb{0xFF, 0, 0};
  red_fmt.superscript = true;
  const std::vector<Case> cases = {
      {"character style and direct bold", styled_bold, "", bold_italic},
      {"paragraph style bold and sheet underline stay out", {}, "BoldPara", {}},
      {"Courier New is code, by name", courier, "", code_in("Courier New")},
      {"in a code paragraph a monospaced font stays by name, without code", courier, "HTMLPreformatted",
       courier_name},
      {"in a code paragraph another font gives way to the code face", arial, "HTMLPreformatted", {}},
      {"Monaco Sans is not monospaced", monaco_sans, "", monaco_sans_fmt},
      {"MONACO is", monaco, "", code_in("MONACO")},
      {"highlight none takes the shading", shaded, "", shaded_fmt},
      {"highlight wins over shading", marked, "", yellow},
      {"a link is not underlined", linked, "", link_fmt},
      {"double strike, subscript, automatic colour", misc, "", misc_fmt},
      {"explicit colour, superscript", red, "", red_fmt},
  };
  for (const Case& c : cases) {
    doc::Paragraph p = text_para("t", c.props);
    if (!c.para_style.empty()) p.props.make_mut().style = c.para_style;
    const std::vector<Para> got = paras_of(d, p);
    ASSERT_EQ(got[0].inlines.size(), 1u) << c.name;
    EXPECT_EQ(got[0].inlines[0].as<Inline::Text>()->fmt, c.expected) << c.name;
  }
}

TEST(FromDoc, ParagraphKinds) {
  doc::Document d;
  doc::Style source;
  source.id = "X1";
  source.name = "Source Code";
  d.styles.make_mut().upsert(source);
  doc::Style title_on_quote;
  title_on_quote.id = "Title";
  title_on_quote.name = "Title";
  // Would count as a title by itself and as a quote through its base; the title has to win.
  title_on_quote.based_on = "Quote";
  d.styles.make_mut().upsert(title_on_quote);
  doc::Style codes;
  codes.id = "Codes";
  codes.name = "Codes";
  d.styles.make_mut().upsert(codes);

  // Outline levels count from 0, so 3 is heading 4, and it goes before the Quote style. Level 7
  // would be heading 8 and is held at 6; level 9 stands for body text and gives no heading.
  doc::Paragraph quoted_heading = styled("q", "Quote");
  quoted_heading.props.make_mut().outline_level = 3;
  doc::Paragraph body_text = text_para("b");
  body_text.props.make_mut().outline_level = 9;
  doc::Paragraph outline7 = text_para("o");
  outline7.props.make_mut().outline_level = 7;
  doc::Paragraph ruled = text_para("");
  doc::Borders borders;
  // An empty paragraph with a bottom border of some width is a rule. A bookmark does not change
  // that, but a picture does, even one whose media is missing.
  borders.bottom = doc::Border{doc::BorderStyle::Single, 1, std::nullopt, 0};
  ruled.props.make_mut().borders = borders;
  doc::Paragraph ruled_mark = ruled;
  put_object(ruled_mark, 0, doc::obj::BookmarkStart{"m"});
  doc::Paragraph ruled_picture = ruled;
  doc::obj::Image image;
  image.media = "missing";
  put_object(ruled_picture, 0, image);
  doc::Paragraph thin = ruled;
  borders.bottom->width = 0;
  thin.props.make_mut().borders = borders;

  struct Case {
    const char* name;
    doc::Paragraph para;
    ParaKind kind;
    uint8_t level;
  };
  const std::vector<Case> cases = {
      {"plain", text_para("p"), ParaKind::Normal, 0},
      {"built-in heading", styled("h", "Heading2"), ParaKind::Heading, 2},
      {"outline level over a quote", quoted_heading, ParaKind::Heading, 4},
      {"outline level 7 is heading 6", outline7, ParaKind::Heading, 6},
      {"outline level 9 is body text", body_text, ParaKind::Normal, 0},
      {"a style named Source Code", styled("c", "X1"), ParaKind::Code, 0},
      {"an id that marks code without a style", styled("c", "source_code"), ParaKind::Code, 0},
      {"Codes is no code", styled("c", "Codes"), ParaKind::Normal, 0},
      {"title before quote", styled("t", "Title"), ParaKind::Title, 0},
      {"intense quote", styled("i", "IntenseQuote"), ParaKind::Quote, 0},
      {"an empty paragraph with a bottom border", ruled, ParaKind::Rule, 0},
      {"with only a bookmark", ruled_mark, ParaKind::Rule, 0},
      {"with a picture", ruled_picture, ParaKind::Normal, 0},
      {"a border of no width", thin, ParaKind::Normal, 0},
  };
  for (const Case& c : cases) {
    const model::ParaKindOf got = model::para_kind(d, c.para);
    EXPECT_EQ(got.kind, c.kind) << c.name;
    EXPECT_EQ(got.level, c.level) << c.name;
  }
  // Names match with a space or a hyphen between their words. "Codes" shows that starting with a
  // known word is not enough.
  EXPECT_TRUE(model::is_code_style("HTML Preformatted"));
  EXPECT_TRUE(model::is_code_style("Plain Text"));
  EXPECT_TRUE(model::is_code_style("Code-Block"));
  EXPECT_FALSE(model::is_code_style("Codes"));
}

TEST(FromDoc, BodyTextOutlineInWordFile) {
  std::ifstream file(std::string(BRIVEL_TEST_DATA) + "/outline_body.docx", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto read = brivel::docx::read_with_password(bytes, std::nullopt);
  ASSERT_TRUE(read) << read.error().to_string();
  const model::Flow flow = model::from_doc(*read);
  ASSERT_GE(flow.blocks.size(), 3u);
  EXPECT_EQ(flow.blocks[1].para()->text(), "Body text");
  EXPECT_EQ(flow.blocks[1].para()->kind, ParaKind::Normal);
  EXPECT_EQ(flow.blocks[2].para()->kind, ParaKind::Heading);
  EXPECT_EQ(flow.blocks[2].para()->level, 2);
}

TEST(FromDoc, ListMembership) {
  doc::Document d;
  const uint32_t numbered = d.numbering.add_list(doc::ListKind::Number);
  const uint32_t bullets = d.numbering.add_list(doc::ListKind::Bullet);
  const uint32_t none = d.numbering.add_list(doc::ListKind::Number);
  // The format belongs to the abstract list, which the num points to by id. Changing that one
  // alone leaves the numbered and the bulleted list as they were.
  for (doc::AbstractNum& a : d.numbering.abstracts) {
    if (a.id == d.numbering.num(none)->abstract_id) a.levels[0].format = doc::NumFormat::None;
  }
  auto in_list = [](uint32_t num, uint8_t level) {
    doc::Paragraph p = text_para("i");
    p.props.make_mut().numbering = doc::NumRef{num, level};
    return p;
  };
  struct Case {
    const char* name;
    doc::Paragraph para;
    std::optional<ListInfo> expected;
  };
  // A reference to a level the list does not have, or to a num that was not added, gives no list
  // at all. Being a heading does not take a paragraph out of its list.
  const std::vector<Case> cases = {
      {"numbered level 2", in_list(numbered, 2), ListInfo{true, 2}},
      {"bullets", in_list(bullets, 0), ListInfo{false, 0}},
      // Unordered, no bullet: the level's text alone.
      {"format none", in_list(none, 0), ListInfo{false, 0, std::nullopt, doc::NumFormat::None}},
      {"level beyond the list", in_list(numbered, 9), std::nullopt},
      {"missing list", in_list(77, 0), std::nullopt},
      {"a heading in a list", [&] {
         doc::Paragraph p = in_list(numbered, 1);
         p.props.make_mut().style = "Heading1";
         return p;
       }(),
       ListInfo{true, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(model::para_kind(d, c.para).list, c.expected) << c.name;
}

// Which flow list an item is in: the nums of one abstract list share its
// counters and are one list; a num with levels of its own is another; an
// item whose label shows a number of a level above that counting its list
// would not give (a num's start for that level that has not applied yet,
// the level counted on by a num with levels of its own) counts apart, in a
// list that starts there, and the items after it count on in that list.
TEST(FromDoc, ListIdentity) {
  doc::Document d;
  const uint32_t first = d.numbering.add_list(doc::ListKind::Number);
  // Level 1 labels now show the number of level 0 as well, which makes a differing count visible.
  // Done before the other list is added, so that one keeps its own text.
  for (doc::AbstractNum& a : d.numbering.abstracts) a.levels[1].text = "%1.%2.";
  const uint32_t sharing = *d.numbering.restart(first);
  const uint32_t restarted = *d.numbering.restart(first);
  const uint32_t redefined = *d.numbering.restart(first);
  // nums.back() is the num that restart has just added, so these two lines must come before the
  // next list is added. Without its start override this num counts on; the level override gives it
  // a level of its own.
  d.numbering.nums.back().start_overrides.clear();
  d.numbering.nums.back().level_overrides = {{0, doc::Level{}}};
  const uint32_t other = d.numbering.add_list(doc::ListKind::Number);
  // A new document has a block already, and the expected list has one entry per added paragraph.
  d.body.clear();
  const auto add = [&d](std::string text, uint32_t num, uint8_t level) {
    doc::Paragraph p = text_para(text);
    p.props.make_mut().numbering = doc::NumRef{num, level};
    d.body.push_back(doc::para_block(std::move(p)));
  };
  add("a", first, 0);
  add("b", first, 0);
  add("one", sharing, 0);
  add("two", first, 0);
  add("one.one", restarted, 1);  // shows 1 for level 0, the shared list 2
  add("own", redefined, 0);  // counts on in the shared counters
  add("x", other, 0);
  // Level 0 stands at 3 here, since "own" raised it from 2. List 1 has counted to 2, so this item
  // opens list 5, which starts at 3.
  add("two.one", first, 1);
  // Here the num's own start applies at last: the label is "1.", and the item stays in list 5,
  // opened just before.
  add("one again", restarted, 0);
  const model::Flow flow = model::from_doc(d);
  std::vector<std::string> got;
  for (const model::FBlock& block : flow.blocks) {
    const Para& p = *block.para();
    got.push_back(p.text() + " " + std::to_string(p.list->list) + " " + std::to_string(p.list->number.value_or(0)) +
                  " " + p.list_label);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a 1 1 1.", "b 1 2 2.", "one 1 1 1.", "two 1 2 2.", "one.one 2 1 1.a.",
                                           "own 3 3 3.", "x 4 1 1.", "two.one 5 1 3.a.", "one again 5 1 1."}));
  ASSERT_EQ(flow.lists.size(), 5u);
  // List numbers begin at 1 and the vector at 0, so lists[1] is list 2 and lists[4] is list 5.
  EXPECT_EQ(flow.lists[1].levels[0].start, 1u);
  EXPECT_EQ(flow.lists[1].levels[1].text, "%1.%2.");
  EXPECT_EQ(flow.lists[4].levels[0].start, 3u);
}

doc::Cell cell_with(std::string text, doc::VMerge vmerge = doc::VMerge::None, uint32_t span = 1) {
  doc::Cell c = doc::Cell::empty();
  c.blocks = {doc::para_block(text_para(text))};
  c.props.vmerge = vmerge;
  c.props.span = span;
  return c;
}

doc::Table table_of(std::vector<std::vector<doc::Cell>> rows) {
  doc::Table t;
  for (auto& cells : rows) {
    doc::Row r;
    r.cells = std::move(cells);
    t.rows.push_back(std::move(r));
  }
  return t;
}

// Returns a reference into the flow, so the caller has to keep the flow in a variable for as long
// as the table is used. Looks through the top level and takes the first table; with none, the
// exception fails the test.
const model::FTable& only_table(const model::Flow& flow) {
  for (const FBlock& b : flow.blocks) {
    if (const model::FTable* t = b.table()) return *t;
  }
  throw std::runtime_error("no table");
}

TEST(FromDoc, MergedCellsHeadersAndBorders) {
  using V = doc::VMerge;
  // The first column holds one merge: Restart and two Continue cells make a row span of 3, and the
  // plain cell in the fourth row ends it. The continuing cells stay in their rows, marked as
  // covered.
  doc::Table merged = table_of({{cell_with("top", V::Restart), cell_with("x")},
                                {cell_with("", V::Continue), cell_with("y")},
                                {cell_with("", V::Continue), cell_with("z")},
                                {cell_with("end"), cell_with("w")}});
  merged.props.style = "TableGrid";
  merged.props.look.header_row = true;
  merged.grid = {100, 50};
  doc::Document d;
  d.body = {doc::make_block(doc::Block(merged))};
  const model::Flow merged_flow = model::from_doc(d);
  const model::FTable& t = only_table(merged_flow);
  EXPECT_EQ(t.widths, (std::vector<float>{100, 50}));
  EXPECT_EQ(t.rows[0][0].rowspan, 3u);
  EXPECT_EQ(t.rows[1][0].rowspan, 1u);
  EXPECT_TRUE(t.rows[1][0].covered);
  EXPECT_TRUE(t.rows[2][0].covered);
  EXPECT_FALSE(t.rows[3][0].covered);
  EXPECT_TRUE(t.rows[0][0].header && t.rows[0][1].header);
  EXPECT_FALSE(t.rows[1][1].header);
  EXPECT_FALSE(t.borderless);

  // A restart cell in a wide row walks its own grid column down.
  doc::Table shifted = table_of({{cell_with("a", V::None, 2), cell_with("b", V::Restart)},
                                 {cell_with("c"), cell_with("d"), cell_with("", V::Continue)},
                                 {cell_with("e", V::None, 3)}});
  d.body = {doc::make_block(doc::Block(shifted))};
  const model::Flow shifted_flow = model::from_doc(d);
  const model::FTable& s = only_table(shifted_flow);
  // Cell "a" is two columns wide, so "b" is second in its row but starts at grid column 2, where
  // the Continue cell is third in its row. Matching by place in the row would compare "b" with "d"
  // and end the span at 1.
  EXPECT_EQ(s.rows[0][1].rowspan, 2u);
  EXPECT_EQ(s.rows[0][0].colspan, 2u);

  struct Border {
    const char* name;
    doc::Table table;
    bool borderless;
    bool header;
  };
  // The look marks a first row as header, but here that row is the whole table, so its cell does
  // not become one. A row that is itself set as header, as in header_row below, counts even when
  // it is alone.
  doc::Table one_row = table_of({{cell_with("a")}});
  one_row.props.look.header_row = true;
  doc::Table boxed_cell = table_of({{cell_with("a")}, {cell_with("b")}});
  boxed_cell.props.look.header_row = false;
  doc::Borders bottom;
  bottom.bottom = doc::Border{doc::BorderStyle::Single, 0.5f, std::nullopt, 0};
  // A border on one cell is enough for the table to count as bordered. So is naming TableGrid, as
  // the grid table does without setting any border.
  boxed_cell.rows[0].cells[0].props.borders = bottom;
  doc::Table boxed = table_of({{cell_with("a")}});
  boxed.props.borders = bottom;
  doc::Table grid = table_of({{cell_with("a")}});
  grid.props.style = "TableGrid";
  doc::Table header_row = table_of({{cell_with("a")}});
  header_row.rows[0].props.header = true;
  const std::vector<Border> cases = {
      {"one row with the header look", one_row, true, false},
      {"a cell border", boxed_cell, false, false},
      {"a table border", boxed, false, false},
      {"a style without borders", grid, false, false},
      {"a header row", header_row, true, true},
  };
  for (const Border& c : cases) {
    d.body = {doc::make_block(doc::Block(c.table))};
    const model::Flow flow = model::from_doc(d);
    const model::FTable& got = only_table(flow);
    EXPECT_EQ(got.borderless, c.borderless) << c.name;
    EXPECT_EQ(got.rows[0][0].header, c.header) << c.name;
  }
}

TEST(FromDoc, NineNestedTablesKeepEight) {
  doc::Table inner = table_of({{cell_with("deep")}});
  // Eight rounds wrap the first table eight times, which makes nine levels, one more than the flow
  // keeps.
  for (int k = 0; k < 8; ++k) {
    doc::Cell c = doc::Cell::empty();
    c.blocks = {doc::make_block(doc::Block(inner))};
    inner = table_of({{c}});
  }
  doc::Document d;
  d.body = {doc::make_block(doc::Block(inner))};
  const model::Flow flow = model::from_doc(d);
  const model::FTable* t = &only_table(flow);
  int depth = 1;
  while (const model::FTable* next = t->rows[0][0].blocks[0].table()) {
    t = next;
    ++depth;
  }
  EXPECT_EQ(depth, 8);
  // The ninth table is gone but its text is not: it stands as a paragraph in the cell of the
  // eighth.
  EXPECT_EQ(t->rows[0][0].blocks[0].para()->text(), "deep");
}

TEST(EquationsAsText, JoinsNeighbours) {
  std::vector<Inline> none = {Inline{Inline::Text{"a", {}}}, Inline{Inline::Bookmark{"b"}}};
  std::vector<Inline> storage;
  // Without an equation the function returns its own argument, as the address shows; otherwise it
  // fills storage and returns that. Both vectors therefore have to outlive the result.
  EXPECT_EQ(&model::equations_as_text(none, storage), &none);

  Fmt bold;
  bold.bold = true;
  // The equation takes on the plain format around it, so three pieces join into "x a/b y"; the
  // bold run stays apart.
  std::vector<Inline> with = {Inline{Inline::Text{"x ", {}}}, Inline{Inline::Equation{"a/b", true}},
                              Inline{Inline::Text{" y", {}}}, Inline{Inline::Text{"z", bold}}};
  const std::vector<Inline>& got = model::equations_as_text(with, storage);
  EXPECT_EQ(&got, &storage);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].as<Inline::Text>()->text, "x a/b y");
  EXPECT_EQ(got[1].as<Inline::Text>()->text, "z");
}

}  // namespace from_doc_test

namespace flow_round_trip_test {

namespace model = brivel::formats::model;

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A flow as lines of text: each paragraph's kind, level, list and text,
// each table's cells; what the two conversions must agree on.
void describe(const std::vector<model::FBlock>& blocks, std::vector<std::string>& out) {
  for (const model::FBlock& block : blocks) {
    if (const model::Para* p = block.para()) {
      // The kind goes in as its enum value. Run formats, alignment and list labels are left out,
      // so two descriptions can be equal while those differ.
      std::string line = std::to_string(static_cast<int>(p->kind)) + "/" + std::to_string(p->level);
      if (p->list) line += p->list->ordered ? " ol" + std::to_string(p->list->level) : " ul" + std::to_string(p->list->level);
      if (p->page_break) line += " break";
      out.push_back(line + " " + p->text());
      continue;
    }
    out.push_back("table");
    for (const auto& row : block.table()->rows) {
      for (const model::Cell& cell : row) {
        out.push_back(cell.covered ? "covered" : "cell " + std::to_string(cell.colspan) + "x" + std::to_string(cell.rowspan));
        describe(cell.blocks, out);
      }
    }
  }
}

// A document's flow made into a document again gives the same flow: the
// two conversions agree on kinds, lists, breaks, spans and text. Word files
// by pandoc and LibreOffice, the handbook, and the Word files of the fuzz
// corpus (those the reader opens).
TEST(FlowRoundTrip, DocumentsKeepTheirFlow) {
  std::vector<std::string> paths = {std::string(BRIVEL_TEST_DATA) + "/peers/pandoc.docx",
                                    std::string(BRIVEL_TEST_DATA) + "/peers/libreoffice.docx",
                                    std::string(BRIVEL_TEST_DATA) + "/../../../../examples/handbook.docx"};
  const std::filesystem::path corpus = std::string(BRIVEL_TEST_DATA) + "/../../../../fuzz/corpus/docx_reader";
  // Throws if the folder is missing, which fails the test.
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) paths.push_back(entry.path().string());
  size_t read_count = 0;
  for (const std::string& path : paths) {
    auto read = brivel::docx::read_with_password(read_bytes(path), std::nullopt);
    if (!read) continue;
    ++read_count;
    const model::Flow flow = model::from_doc(*read);
    // The comparison is between two flows, not two documents, so what the flow does not carry may
    // get lost on the way.
    const model::Flow again = model::from_doc(model::to_doc(flow));
    std::vector<std::string> first;
    std::vector<std::string> second;
    describe(flow.blocks, first);
    describe(again.blocks, second);
    EXPECT_EQ(first, second) << path;
    EXPECT_EQ(flow.meta, again.meta) << path;
  }
  // Without this the test would pass if no file could be read, as the loop would compare nothing.
  EXPECT_GE(read_count, 3u);
}

}  // namespace flow_round_trip_test
