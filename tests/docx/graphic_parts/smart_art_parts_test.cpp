// The data model, layout, colour and quick-style parts of a SmartArt
// diagram, against bytes written out by hand from the part rules, and the
// structural comparison that recognises a data part.

#include "docx/smart_art/smart_art.h"

#include "support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::docx {
namespace {

using doc::SmartArtColors;
using doc::SmartArtItem;
using doc::SmartArtLayout;
using doc::SmartArtSpec;
using test::parsed;

// Gives one of the first sixteen model identifiers as a literal. The argument must itself be a
// string literal holding one hexadecimal digit, since the compiler joins it to its neighbours:
// ID("8") ends in eleven zeros and an 8. A number past 15 needs the whole text written out.
#define ID(digit) "{5743A57A-0000-4000-8000-00000000000" digit "}"
// Shape properties and text body of a point without text: its paragraph holds no run, just the
// end-of-paragraph properties. The document point and both kinds of transition share it, while
// node_point writes a run instead.
#define EMPTY_TEXT "<dgm:spPr/><dgm:t><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr lang=\"en-US\"/></a:p></dgm:t>"

// The points and connection of an item that is the `ord`-th child of `src`:
// node, connection, parent and sibling transitions numbered n, c, p, s.
std::string node_point(std::string_view n, std::string_view text) {
  // The text goes in as given, so callers pass it already escaped, as the first test does with its
  // ampersand. A node point carries no type attribute, which sets it apart from the document point
  // and the transitions.
  return "<dgm:pt modelId=\"" + std::string(n) +
         "\"><dgm:prSet/><dgm:spPr/><dgm:t><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" +
         std::string(text) + "</a:t></a:r></a:p></dgm:t></dgm:pt>";
}

// The reference runs both ways: cxn names the connection that owns this transition, and that
// connection names the transition in its parTransId or sibTransId. Both ends must carry matching
// numbers.
std::string transition(std::string_view id, std::string_view type, std::string_view cxn) {
  return "<dgm:pt modelId=\"" + std::string(id) + "\" type=\"" + std::string(type) + "\" cxnId=\"" + std::string(cxn) +
         "\"><dgm:prSet/>" EMPTY_TEXT "</dgm:pt>";
}

// The document point is 0 and an item takes four numbers in a row: "A & B" has 1 to 4, "C" has 5
// to 8. "C" is at level 1, so its connection starts at node 1 and not at the document point.
TEST(SmartArtParts, DataPartOfTwoItemsByteForByte) {
  SmartArtSpec spec;
  spec.layout = SmartArtLayout::Process;
  spec.colors = SmartArtColors::Accent2;
  spec.items = {{"A & B", 0}, {"C", 1}};
  // Compared as one string, so the order of attributes and the form of empty elements count as
  // well. The document point names the layout, quick style and colours, each by identifier and
  // category.
  const std::string expected =
      GP_DECL "<dgm:dataModel xmlns:dgm=\"" GP_DGM "\" xmlns:a=\"" GP_A "\"><dgm:ptLst>"
      "<dgm:pt modelId=\"" ID("0") "\" type=\"doc\"><dgm:prSet loTypeId=\"" GP_URN "layout/process1\" "
      "loCatId=\"process\" qsTypeId=\"" GP_URN "quickstyle/simple1\" qsCatId=\"simple\" csTypeId=\"" GP_URN
      "colors/accent2_2\" csCatId=\"accent2\"/>" EMPTY_TEXT "</dgm:pt>" +
      node_point(ID("1"), "A &amp; B") + transition(ID("3"), "parTrans", ID("2")) +
      transition(ID("4"), "sibTrans", ID("2")) + node_point(ID("5"), "C") + transition(ID("7"), "parTrans", ID("6")) +
      transition(ID("8"), "sibTrans", ID("6")) +
      "</dgm:ptLst><dgm:cxnLst>"
      "<dgm:cxn modelId=\"" ID("2") "\" srcId=\"" ID("0") "\" destId=\"" ID("1") "\" srcOrd=\"0\" destOrd=\"0\" "
      "parTransId=\"" ID("3") "\" sibTransId=\"" ID("4") "\"/>"
      "<dgm:cxn modelId=\"" ID("6") "\" srcId=\"" ID("1") "\" destId=\"" ID("5") "\" srcOrd=\"0\" destOrd=\"0\" "
      "parTransId=\"" ID("7") "\" sibTransId=\"" ID("8") "\"/>"
      "</dgm:cxnLst><dgm:bg/><dgm:whole/><dgm:extLst><a:ext uri=\"" GP_DSP "\"><dsp:dataModelExt xmlns:dsp=\"" GP_DSP
      "\" relId=\"rId7\" minVer=\"" GP_DGM "\"/></a:ext></dgm:extLst></dgm:dataModel>";
  // The relationship id passed here comes out once, as relId in the extension at the end.
  EXPECT_EQ(smart_art::data_xml(spec, "rId7"), expected);
}

TEST(SmartArtParts, DataPartEdges) {
  // No items: only the document point, and an empty connection list.
  SmartArtSpec none;
  // A spec left at its defaults has no items and the basic list layout, so the checks below pin
  // the default layout too.
  const std::string empty = smart_art::data_xml(none, "rId1");
  // The empty connection list is written as an opening and a closing tag, unlike dgm:bg after it,
  // which closes itself.
  EXPECT_NE(empty.find("</dgm:pt></dgm:ptLst><dgm:cxnLst></dgm:cxnLst><dgm:bg/>"), std::string::npos) << empty;
  EXPECT_EQ(test::count_of(empty, "<dgm:pt "), 1u);
  EXPECT_NE(empty.find("loTypeId=\"" GP_URN "layout/default\" loCatId=\"list\""), std::string::npos);

  // Levels 0, 1, 1, 0: each item's parent and its order among its siblings.
  SmartArtSpec outline;
  outline.items = {{"a", 0}, {"b", 1}, {"c", 1}, {"d", 0}};
  const El root = parsed(smart_art::data_xml(outline, "rId1"));
  const El* list = root.child("dgm:cxnLst");
  ASSERT_TRUE(list);
  struct Want {
    std::string_view src, dest, ord;
  };
  // The nodes of the four items are numbered 1, 5, 9 and 13, the last ending in D. Items b and c
  // hang on a with orders 0 and 1. Item d is the fourth item but the second child of the document
  // point, so its order is 1.
  const Want want[] = {{ID("0"), ID("1"), "0"}, {ID("1"), ID("5"), "0"}, {ID("1"), ID("9"), "1"}, {ID("0"), "{5743A57A-0000-4000-8000-00000000000D}", "1"}};
  size_t k = 0;
  for (const El& cxn : list->children("dgm:cxn")) {
    // Ends the test before want is read past its end if the writer gives more than four
    // connections; the count after the loop catches fewer.
    ASSERT_LT(k, std::size(want));
    EXPECT_EQ(cxn.attr("srcId"), want[k].src) << k;
    EXPECT_EQ(cxn.attr("destId"), want[k].dest) << k;
    EXPECT_EQ(cxn.attr("srcOrd"), want[k].ord) << k;
    // Without a type attribute a connection has the schema's default kind, parent of.
    EXPECT_FALSE(cxn.attr("type")) << k;
    ++k;
  }
  EXPECT_EQ(k, 4u);

  // Markup characters in a text and in the relationship id are escaped.
  SmartArtSpec marked;
  marked.items = {{"<a> & \"b\"", 0}};
  // The id holds a double quote, which would end the attribute value if it were written raw. The
  // item text gets the same escape, although element content does not need it for quotes.
  const std::string text = smart_art::data_xml(marked, "r\"&<");
  EXPECT_NE(text.find("<a:t>&lt;a&gt; &amp; &quot;b&quot;</a:t>"), std::string::npos) << text;
  EXPECT_NE(text.find("relId=\"r&quot;&amp;&lt;\""), std::string::npos) << text;
}

TEST(SmartArtParts, ModelIdsAndColourIds) {
  // The number is written in upper-case hexadecimal and padded with zeros to the twelve digits of
  // the last group: 26 becomes 1A. The value 65,536 becomes 10000, one digit more than sixteen
  // bits can hold.
  EXPECT_EQ(smart_art::model_id(26), "{5743A57A-0000-4000-8000-00000000001A}");
  EXPECT_EQ(smart_art::model_id(65'536), "{5743A57A-0000-4000-8000-000000010000}");
  // Items count from zero, so item 3 starts at 4 * 3 + 1 = 13, which is D. Its node, connection,
  // parent transition and sibling transition follow in that order, and the last, 16, carries into
  // a second digit.
  const auto ids = smart_art::item_ids(3);
  EXPECT_EQ(ids[0], "{5743A57A-0000-4000-8000-00000000000D}");
  EXPECT_EQ(ids[1], "{5743A57A-0000-4000-8000-00000000000E}");
  EXPECT_EQ(ids[2], "{5743A57A-0000-4000-8000-00000000000F}");
  EXPECT_EQ(ids[3], "{5743A57A-0000-4000-8000-000000000010}");
  // 36 characters of identifier and the two braces.
  EXPECT_EQ(ids[0].size(), 38u);

  // The pair is the identifier and the category of the colours part. An accent's identifier ends
  // in "_2" after the category name, while the colourful scheme ends in a plain "1".
  EXPECT_EQ(smart_art::colors_id(SmartArtColors::Accent1), std::make_pair(std::string(GP_URN "colors/accent1_2"), std::string("accent1")));
  EXPECT_EQ(smart_art::colors_id(SmartArtColors::Accent6), std::make_pair(std::string(GP_URN "colors/accent6_2"), std::string("accent6")));
  EXPECT_EQ(smart_art::colors_id(SmartArtColors::Colorful), std::make_pair(std::string(GP_URN "colors/colorful1"), std::string("colorful")));
}

// Opens a layout part up to where the outermost layoutNode begins; the caller writes that node and
// closes layoutDef. The arguments must be string literals, and they land in attributes unescaped,
// so they must not hold raw markup characters.
#define LAYOUT_HEAD(tail, title, desc, cat)                                                                          \
  GP_DECL "<dgm:layoutDef xmlns:dgm=\"" GP_DGM "\" xmlns:a=\"" GP_A "\" xmlns:r=\"" GP_R "\" uniqueId=\"" GP_URN tail \
          "\"><dgm:title val=\"" title "\"/><dgm:desc val=\"" desc "\"/><dgm:catLst><dgm:cat type=\"" cat            \
          "\" pri=\"1000\"/></dgm:catLst>"
// A shape without a type and an empty presOf: such a node arranges what is inside it and shows no
// text of its own.
#define BARE "<dgm:shape r:blip=\"\"><dgm:adjLst/></dgm:shape><dgm:presOf/><dgm:constrLst/><dgm:ruleLst/>"
// Selects the descendants as well as the item itself, so a shape made for one item also shows the
// texts of the levels below it. The centre of the radial layout uses the plain self axis instead,
// because its children get shapes of their own.
#define DESC "<dgm:presOf axis=\"desc;self\" ptType=\"node;node\" st=\"1;1\" cnt=\"0;1\"/>"

TEST(SmartArtParts, LayoutPartsByteForByte) {
  // The arrows loop inside the items loop, after the item node.
  const std::string process =
      LAYOUT_HEAD("layout/process1", "Basic Process", "Shows steps in order, left to right, with arrows between them.",
                  "process")
      "<dgm:layoutNode name=\"diagram\"><dgm:alg type=\"lin\"><dgm:param type=\"linDir\" val=\"fromL\"/>"
      "<dgm:param type=\"nodeVertAlign\" val=\"mid\"/></dgm:alg>" BARE
      "<dgm:forEach name=\"items\" axis=\"ch\" ptType=\"node\"><dgm:layoutNode name=\"item\" styleLbl=\"node1\">"
      "<dgm:alg type=\"tx\"/><dgm:shape type=\"roundRect\" r:blip=\"\"><dgm:adjLst/></dgm:shape>" DESC
      "<dgm:constrLst/><dgm:ruleLst/></dgm:layoutNode>"
      "<dgm:forEach name=\"arrows\" axis=\"followSib\" ptType=\"sibTrans\" cnt=\"1\"><dgm:layoutNode name=\"arrow\" "
      "styleLbl=\"connector\"><dgm:alg type=\"conn\"><dgm:param type=\"dim\" val=\"2D\"/></dgm:alg>"
      "<dgm:shape type=\"rightArrow\" r:blip=\"\"><dgm:adjLst/></dgm:shape><dgm:presOf axis=\"self\"/>"
      "<dgm:constrLst/><dgm:ruleLst/></dgm:layoutNode></dgm:forEach></dgm:forEach>"
      "</dgm:layoutNode></dgm:layoutDef>";
  // The arrows loop takes one following sibling transition for the item it stands in, which is why
  // it must sit inside the items loop and not beside it.
  EXPECT_EQ(smart_art::layout_xml(SmartArtLayout::Process), process);

  // The around loop inside the centre node.
  const std::string radial =
      LAYOUT_HEAD("layout/radial1", "Basic Radial", "Shows items around a central idea: the first item is the centre.",
                  "cycle")
      "<dgm:layoutNode name=\"diagram\"><dgm:alg type=\"cycle\"><dgm:param type=\"stAng\" val=\"0\"/>"
      "<dgm:param type=\"spanAng\" val=\"360\"/><dgm:param type=\"ctrShpMap\" val=\"fNode\"/></dgm:alg>" BARE
      "<dgm:forEach name=\"middle\" axis=\"ch\" ptType=\"node\" cnt=\"1\"><dgm:layoutNode name=\"centre\" "
      "styleLbl=\"node1\"><dgm:alg type=\"tx\"/><dgm:shape type=\"ellipse\" r:blip=\"\"><dgm:adjLst/></dgm:shape>"
      "<dgm:presOf axis=\"self\"/><dgm:constrLst/><dgm:ruleLst/>"
      "<dgm:forEach name=\"around\" axis=\"ch\" ptType=\"node\"><dgm:layoutNode name=\"spoke\" styleLbl=\"node1\">"
      "<dgm:alg type=\"tx\"/><dgm:shape type=\"ellipse\" r:blip=\"\"><dgm:adjLst/></dgm:shape>" DESC
      "<dgm:constrLst/><dgm:ruleLst/></dgm:layoutNode></dgm:forEach></dgm:layoutNode></dgm:forEach>"
      "</dgm:layoutNode></dgm:layoutDef>";
  // The middle loop has a count of 1 and so takes the first top-level item. The around loop sits
  // inside that item's node, so its ch axis steps to the children of the centre rather than to the
  // other top-level items.
  EXPECT_EQ(smart_art::layout_xml(SmartArtLayout::Radial), radial);
}

TEST(SmartArtParts, EveryLayoutPartNamesItsDefinition) {
  struct Row {
    SmartArtLayout layout;
    std::string_view tail, category, algorithm, node_shape;
  };
  // Cycle and Radial agree in category, algorithm and node shape, so the identifier alone tells
  // these two rows apart.
  const Row rows[] = {
      {SmartArtLayout::BasicList, "layout/default", "list", "snake", "rect"},
      {SmartArtLayout::Process, "layout/process1", "process", "lin", "roundRect"},
      {SmartArtLayout::Cycle, "layout/cycle2", "cycle", "cycle", "ellipse"},
      {SmartArtLayout::Hierarchy, "layout/hierarchy1", "hierarchy", "hierChild", "roundRect"},
      {SmartArtLayout::Pyramid, "layout/pyramid1", "pyramid", "pyra", "trapezoid"},
      {SmartArtLayout::Radial, "layout/radial1", "cycle", "cycle", "ellipse"},
      {SmartArtLayout::Matrix, "layout/matrix3", "matrix", "snake", "roundRect"},
      {SmartArtLayout::Venn, "layout/venn1", "relationship", "cycle", "ellipse"},
  };
  for (const Row& r : rows) {
    const std::string text = smart_art::layout_xml(r.layout);
    const El root = parsed(text);
    // The data part names its layout by this identifier, so the layout part's uniqueId and
    // layout_id must give the same text.
    EXPECT_EQ(root.attr("uniqueId"), GP_URN + std::string(r.tail));
    EXPECT_EQ(smart_art::layout_id(r.layout), GP_URN + std::string(r.tail));
    // The category sits inside catLst, so find has to search below the root's direct children. The
    // assertion guards the dereference that follows.
    ASSERT_TRUE(root.find("dgm:cat"));
    EXPECT_EQ(root.find("dgm:cat")->attr("type"), r.category);
    // The first algorithm in document order belongs to the outermost node: for Process that is
    // lin, not the tx of its items.
    EXPECT_EQ(root.find("dgm:alg")->attr("type"), r.algorithm);
    // Looked for in the text, because the first shape element of a part such as Process is the
    // untyped one on the outermost node.
    EXPECT_NE(text.find("<dgm:shape type=\"" + std::string(r.node_shape) + "\" r:blip=\"\">"), std::string::npos)
        << r.tail;
    // The declaration is 55 characters long, so its line feed has index 55 and the second search
    // starts at 56.
    EXPECT_EQ(text.find("\n"), 55u) << "one line feed, after the declaration";
    EXPECT_EQ(text.find("\n", 56), std::string::npos);
  }
  // The tree nests its joins and the deeper branches inside "below".
  const std::string tree = smart_art::layout_xml(SmartArtLayout::Hierarchy);
  EXPECT_NE(tree.find("<dgm:layoutNode name=\"below\"><dgm:alg type=\"hierChild\"><dgm:param type=\"chAlign\" "
                      "val=\"t\"/></dgm:alg>" BARE "<dgm:forEach name=\"joins\""),
            std::string::npos);
  // The loop named "deeper" has no content of its own: its ref runs the "branches" loop again,
  // which is how the tree descends further. The closing tags pin its place as the last thing
  // inside "below".
  EXPECT_NE(tree.find("<dgm:forEach name=\"deeper\" ref=\"branches\"/></dgm:layoutNode></dgm:layoutNode>"
                      "</dgm:forEach></dgm:layoutNode></dgm:layoutDef>"),
            std::string::npos);
  // The label must be one that the colour and quick-style parts define; both give "venn" the text
  // colour tx1 where the other labels have lt1.
  EXPECT_NE(smart_art::layout_xml(SmartArtLayout::Venn).find("styleLbl=\"venn\""), std::string::npos);
}

// The fills are ready-made elements, one or several, while text is just the name of a scheme
// colour. Lines are lt1 in both schemes tested, and the effect and text-line lists stay empty.
std::string colour_label(std::string_view name, std::string_view meth, std::string_view fills, std::string_view text) {
  return "<dgm:styleLbl name=\"" + std::string(name) + "\"><dgm:fillClrLst meth=\"" + std::string(meth) + "\">" +
         std::string(fills) +
         "</dgm:fillClrLst><dgm:linClrLst meth=\"repeat\"><a:schemeClr val=\"lt1\"/></dgm:linClrLst>"
         "<dgm:effectClrLst/><dgm:txLinClrLst/><dgm:txFillClrLst meth=\"repeat\"><a:schemeClr val=\"" +
         std::string(text) + "\"/></dgm:txFillClrLst><dgm:txEffectClrLst/></dgm:styleLbl>";
}

TEST(SmartArtParts, ColourPartsByteForByte) {
  const std::string one = "<a:schemeClr val=\"accent3\"/>";
  // The three labels are names that the layouts put in styleLbl. The title has a blank, "Accent
  // 3", but the identifier and the category do not.
  const std::string accent3 =
      GP_DECL "<dgm:colorsDef xmlns:dgm=\"" GP_DGM "\" xmlns:a=\"" GP_A "\" uniqueId=\"" GP_URN
      "colors/accent3_2\"><dgm:title val=\"Accent 3\"/><dgm:desc val=\"\"/><dgm:catLst><dgm:cat type=\"accent3\" "
      "pri=\"1000\"/></dgm:catLst>" +
      colour_label("node1", "repeat", one, "lt1") + colour_label("connector", "repeat", one, "lt1") +
      colour_label("venn", "repeat", one, "tx1") + "</dgm:colorsDef>";
  EXPECT_EQ(smart_art::colors_xml(SmartArtColors::Accent3), accent3);

  const std::string six =
      "<a:schemeClr val=\"accent1\"/><a:schemeClr val=\"accent2\"/><a:schemeClr val=\"accent3\"/>"
      "<a:schemeClr val=\"accent4\"/><a:schemeClr val=\"accent5\"/><a:schemeClr val=\"accent6\"/>";
  // With six fills the method is cycle instead of repeat. The line and text colours still repeat
  // their single colour.
  const std::string colorful =
      GP_DECL "<dgm:colorsDef xmlns:dgm=\"" GP_DGM "\" xmlns:a=\"" GP_A "\" uniqueId=\"" GP_URN
      "colors/colorful1\"><dgm:title val=\"Colorful\"/><dgm:desc val=\"\"/><dgm:catLst><dgm:cat type=\"colorful\" "
      "pri=\"1000\"/></dgm:catLst>" +
      colour_label("node1", "cycle", six, "lt1") + colour_label("connector", "cycle", six, "lt1") +
      colour_label("venn", "cycle", six, "tx1") + "</dgm:colorsDef>";
  EXPECT_EQ(smart_art::colors_xml(SmartArtColors::Colorful), colorful);
}

TEST(SmartArtParts, QuickStylePartByteForByte) {
  const std::string scene =
      "<dgm:scene3d><a:camera prst=\"orthographicFront\"/><a:lightRig rig=\"threePt\" dir=\"t\"/></dgm:scene3d>";
  // The line, fill and effect references carry the same zero colour in each label, so the name and
  // the font colour are what varies. The scene is the same text that also stands once in the head
  // of the part.
  auto label = [&](std::string_view name, std::string_view text) {
    return "<dgm:styleLbl name=\"" + std::string(name) + "\">" + scene +
           "<dgm:sp3d/><dgm:txPr/><dgm:style><a:lnRef idx=\"2\"><a:scrgbClr r=\"0\" g=\"0\" b=\"0\"/></a:lnRef>"
           "<a:fillRef idx=\"1\"><a:scrgbClr r=\"0\" g=\"0\" b=\"0\"/></a:fillRef><a:effectRef idx=\"0\">"
           "<a:scrgbClr r=\"0\" g=\"0\" b=\"0\"/></a:effectRef><a:fontRef idx=\"minor\"><a:schemeClr val=\"" +
           std::string(text) + "\"/></a:fontRef></dgm:style></dgm:styleLbl>";
  };
  const std::string expected =
      GP_DECL "<dgm:styleDef xmlns:dgm=\"" GP_DGM "\" xmlns:a=\"" GP_A "\" uniqueId=\"" GP_URN
      "quickstyle/simple1\"><dgm:title val=\"Flat\"/><dgm:desc val=\"\"/><dgm:catLst><dgm:cat type=\"simple\" "
      "pri=\"1000\"/></dgm:catLst>" +
      scene + label("node1", "lt1") + label("connector", "lt1") + label("venn", "tx1") + "</dgm:styleDef>";
  // The function takes no argument: there is one quick style, and its identifier is the one
  // written as qsTypeId in the data part of the first test.
  EXPECT_EQ(smart_art::quick_style_xml(), expected);
}

TEST(SmartArtParts, SameComparesStructure) {
  const El base = parsed(R"(<r a="1" b="2"><x>t</x><y/></r>)");
  struct Case {
    std::string_view text;
    bool same;
  };
  const Case cases[] = {
      {R"(<r b="2" a="1"><x>t</x><y/></r>)", true},           // attribute order
      {R"(<r a="1" b="2" c="3"><x>t</x><y/></r>)", false},    // an extra attribute
      {R"(<r a="1" b="3"><x>t</x><y/></r>)", false},          // another value
      {R"(<r a="1" b="2"><x>t</x><y/><z/></r>)", false},      // an extra element
      {R"(<r a="1" b="2"><x>u</x><y/></r>)", false},          // another text
      {R"(<r a="1" b="2"><x>t</x> <y/></r>)", false},         // white space is text here
      {R"(<r a="1" b="2"><y/><x>t</x></r>)", false},          // element order
      {R"(<q a="1" b="2"><x>t</x><y/></q>)", false},          // another name
  };
  // Compared in both directions, since a comparison that walked the attributes or children of just
  // one side would miss an extra one on the other.
  for (const Case& c : cases) {
    const El other = parsed(c.text);
    EXPECT_EQ(smart_art::same(base, other), c.same) << c.text;
    EXPECT_EQ(smart_art::same(other, base), c.same) << c.text;
  }
  // Past 256 levels nothing is the same, not even a tree with itself.
  El deep("d");
  // Wraps the tree from the inside out: 258 rounds around the first element give 259 nested
  // levels, which is past the limit.
  for (int k = 0; k < 258; ++k) {
    El outer("d");
    outer.nodes.emplace_back(std::move(deep));
    deep = std::move(outer);
  }
  // Both arguments are the same object, so this also shows that the limit holds without a shortcut
  // for identity.
  EXPECT_FALSE(smart_art::same(deep, deep));
}

}  // namespace
}  // namespace brivel::docx
