// The data model, layout, colour and quick-style parts of a SmartArt
// diagram, and the comparison that recognises a data part we wrote.

#include "docx/smart_art/smart_art.h"

#include "docx/graphic_uris.h"
#include "docx/read/diagram/diagram.h"
#include "docx/xml/element.h"
#include "docx/xml/writer.h"

#include <algorithm>

namespace brivel::docx::smart_art {

namespace {

using doc::SmartArtColors;
using doc::SmartArtLayout;

// Twelve more digits and a brace complete this to a GUID. The ids take part in the comparison that
// spec_of makes, so with another head a data part already saved in a document would no longer be
// recognised.
constexpr std::string_view MODEL_ID_HEAD = "{5743A57A-0000-4000-8000-";

// The category goes into both the data model and the layout definition. node_shape is the shape
// that node_block writes for each item; the centre of the radial layout has its shape in
// CENTRE_OPEN instead.
struct LayoutRow {
  std::string_view urn_tail;
  std::string_view category;
  std::string_view title;
  std::string_view description;
  std::string_view node_shape;
  std::string_view algorithm;
  /// (type, value) pairs of the diagram algorithm.
  std::array<std::pair<std::string_view, std::string_view>, 3> params;
  // The used entries at the front of params; the rest are empty pairs that must not reach the
  // output. Basic Pyramid uses 1 of its 3.
  size_t param_count;
};

// Indexed by SmartArtLayout.
constexpr std::array<LayoutRow, 8> LAYOUTS = {{
    {"layout/default", "list", "Basic List", "Shows items of equal weight as blocks in rows.", "rect", "snake",
     {{{"grDir", "tL"}, {"flowDir", "row"}, {"contDir", "sameDir"}}}, 3},
    {"layout/process1", "process", "Basic Process", "Shows steps in order, left to right, with arrows between them.",
     "roundRect", "lin", {{{"linDir", "fromL"}, {"nodeVertAlign", "mid"}, {}}}, 2},
    {"layout/cycle2", "cycle", "Basic Cycle", "Shows steps that repeat, around a circle.", "ellipse", "cycle",
     {{{"stAng", "0"}, {"spanAng", "360"}, {}}}, 2},
    {"layout/hierarchy1", "hierarchy", "Hierarchy", "Shows a tree: each item below the item it belongs to.",
     "roundRect", "hierChild", {{{"linDir", "fromL"}, {"chAlign", "t"}, {}}}, 2},
    {"layout/pyramid1", "pyramid", "Basic Pyramid", "Shows parts that build on each other, largest at the bottom.",
     "trapezoid", "pyra", {{{"linDir", "fromT"}, {}, {}}}, 1},
    {"layout/radial1", "cycle", "Basic Radial", "Shows items around a central idea: the first item is the centre.",
     "ellipse", "cycle", {{{"stAng", "0"}, {"spanAng", "360"}, {"ctrShpMap", "fNode"}}}, 3},
    {"layout/matrix3", "matrix", "Basic Matrix", "Shows parts of a whole as quadrants.", "roundRect", "snake",
     {{{"grDir", "tL"}, {"flowDir", "row"}, {"contDir", "sameDir"}}}, 3},
    {"layout/venn1", "relationship", "Basic Venn", "Shows overlapping ideas as overlapping circles.", "ellipse",
     "cycle", {{{"stAng", "0"}, {"spanAng", "360"}, {}}}, 2},
}};

constexpr std::string_view QUICK_STYLE_TAIL = "quickstyle/simple1";
// The styleLbl names that the layout definitions use. The colour and quick-style parts write one
// entry for each, so a label new to a layout belongs here too.
constexpr std::array<std::string_view, 3> STYLE_LABELS = {"node1", "connector", "venn"};

std::string urn(std::string_view tail) { return std::string(uri::BUILTIN_URN_PREFIX) + std::string(tail); }

// The empty text body of points that show no text.
void empty_text(W& w) {
  w.raw("<dgm:spPr/><dgm:t><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr lang=\"en-US\"/></a:p></dgm:t>");
}

// The link runs both ways: cxnId names the connection here, and the connection names this point in
// parTransId or sibTransId, so both sides must use the ids of the same item.
void transition_point(W& w, const std::string& id, std::string_view type, const std::string& cxn) {
  w.open("dgm:pt", {{"modelId", id}, {"type", type}, {"cxnId", cxn}});
  w.empty("dgm:prSet");
  empty_text(w);
  w.close("dgm:pt");
}

// ---------------------------------------------------------- layout part

constexpr std::string_view BARE_SHAPE =
    "<dgm:shape r:blip=\"\"><dgm:adjLst/></dgm:shape><dgm:presOf/><dgm:constrLst/><dgm:ruleLst/>";
constexpr std::string_view SELF = "<dgm:presOf axis=\"self\"/>";
// For layouts whose loop visits only direct children, so that deeper items get no block of their
// own. The four lists are matched by position: a step added to one needs an entry in the others.
constexpr std::string_view DESCENDANTS =
    "<dgm:presOf axis=\"desc;self\" ptType=\"node;node\" st=\"1;1\" cnt=\"0;1\"/>";
constexpr std::string_view ARROWS =
    "<dgm:forEach name=\"arrows\" axis=\"followSib\" ptType=\"sibTrans\" cnt=\"1\"><dgm:layoutNode name=\"arrow\" "
    "styleLbl=\"connector\"><dgm:alg type=\"conn\"><dgm:param type=\"dim\" val=\"2D\"/></dgm:alg><dgm:shape "
    "type=\"rightArrow\" r:blip=\"\"><dgm:adjLst/></dgm:shape><dgm:presOf axis=\"self\"/><dgm:constrLst/>"
    "<dgm:ruleLst/></dgm:layoutNode></dgm:forEach>";
// Leaves two loops and the centre's layoutNode open; the spoke's block goes inside them and
// CENTRE_CLOSE ends all three. The cnt of 1 makes only the first top-level item the centre, and
// the inner loop then visits its children.
constexpr std::string_view CENTRE_OPEN =
    "<dgm:forEach name=\"middle\" axis=\"ch\" ptType=\"node\" cnt=\"1\"><dgm:layoutNode name=\"centre\" "
    "styleLbl=\"node1\"><dgm:alg type=\"tx\"/><dgm:shape type=\"ellipse\" r:blip=\"\"><dgm:adjLst/></dgm:shape>"
    "<dgm:presOf axis=\"self\"/><dgm:constrLst/><dgm:ruleLst/><dgm:forEach name=\"around\" axis=\"ch\" "
    "ptType=\"node\">";
constexpr std::string_view CENTRE_CLOSE = "</dgm:forEach></dgm:layoutNode></dgm:forEach>";
// Leaves the loop and its layoutNode open for JOINS_AND_CLOSE to end. The loop's name is the
// target of the ref there, so the two must change together.
constexpr std::string_view BRANCH_OPEN =
    "<dgm:forEach name=\"branches\" axis=\"ch\" ptType=\"node\"><dgm:layoutNode name=\"branch\"><dgm:alg "
    "type=\"hierRoot\"/>";
constexpr std::string_view BELOW_OPEN =
    "<dgm:layoutNode name=\"below\"><dgm:alg type=\"hierChild\"><dgm:param type=\"chAlign\" val=\"t\"/></dgm:alg>";
// Draws the connectors to the children, then runs the branches loop again for them through ref, so
// one definition covers a tree of any depth. The last closing tags end BELOW_OPEN's layoutNode,
// then BRANCH_OPEN's layoutNode and loop.
constexpr std::string_view JOINS_AND_CLOSE =
    "<dgm:forEach name=\"joins\" axis=\"ch\" ptType=\"parTrans\"><dgm:layoutNode name=\"join\" "
    "styleLbl=\"connector\"><dgm:alg type=\"conn\"><dgm:param type=\"dim\" val=\"1D\"/><dgm:param type=\"connRout\" "
    "val=\"bend\"/><dgm:param type=\"begPts\" val=\"bCtr\"/><dgm:param type=\"endPts\" val=\"tCtr\"/></dgm:alg>"
    "<dgm:shape type=\"conn\" r:blip=\"\"><dgm:adjLst/></dgm:shape><dgm:presOf axis=\"self\"/><dgm:constrLst/>"
    "<dgm:ruleLst/></dgm:layoutNode></dgm:forEach><dgm:forEach name=\"deeper\" ref=\"branches\"/>"
    "</dgm:layoutNode></dgm:layoutNode></dgm:forEach>";

void node_block(W& w, std::string_view name, std::string_view style, std::string_view shape,
                std::string_view presentation) {
  w.open("dgm:layoutNode", {{"name", name}, {"styleLbl", style}});
  w.empty("dgm:alg", {{"type", "tx"}});
  w.open("dgm:shape", {{"type", shape}, {"r:blip", ""}});
  w.empty("dgm:adjLst");
  w.close("dgm:shape");
  w.raw(presentation);
  w.raw("<dgm:constrLst/><dgm:ruleLst/>");
  w.close("dgm:layoutNode");
}

// The attribute of `el` named exactly `name` (no fallback to the local part).
const std::string* exact_attr(const El& el, std::string_view name) {
  for (const Attr& a : el.attrs)
    if (a.name == name) return &a.value;
  return nullptr;
}

}  // namespace

// Fills the digits from the right, four bits at a time: 26 gives A, then 1, then ten zeros, so the
// id ends in 00000000001A. Bits above the lowest 48 are dropped, so ids are distinct only for
// numbers below 2^48.
std::string model_id(uint64_t n) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out(MODEL_ID_HEAD);
  char digits[12];
  for (int k = 11; k >= 0; --k) {
    digits[k] = HEX[n & 0xF];
    n >>= 4;
  }
  out.append(digits, 12);
  out.push_back('}');
  return out;
}

// Number 0 is left to the document point. Item 2 gets 9, 10, 11 and 12, so no two items share an
// id.
std::array<std::string, 4> item_ids(size_t i) {
  const uint64_t base = 4 * static_cast<uint64_t>(i);
  return {model_id(base + 1), model_id(base + 2), model_id(base + 3), model_id(base + 4)};
}

// An accent scheme's enum value is one below its number, so value 2 gives accent3. When a part is
// read back, colors_of finds the scheme by comparing with the first string.
std::pair<std::string, std::string> colors_id(SmartArtColors colors) {
  if (colors == SmartArtColors::Colorful) return {urn("colors/colorful1"), "colorful"};
  const std::string n = std::to_string(static_cast<int>(colors) + 1);
  return {urn("colors/accent" + n + "_2"), "accent" + n};
}

std::string layout_id(SmartArtLayout layout) { return urn(LAYOUTS[static_cast<size_t>(layout)].urn_tail); }

// spec_of writes the part again with this function and compares the trees, so an element or
// attribute changed here means that parts in existing documents stop giving editable data.
std::string data_xml(const doc::SmartArtSpec& spec, std::string_view drawing_rid) {
  const LayoutRow& row = LAYOUTS[static_cast<size_t>(spec.layout)];
  const auto [cs_id, cs_cat] = colors_id(spec.colors);
  const std::string lo_id = urn(row.urn_tail), qs_id = urn(QUICK_STYLE_TAIL), doc_id = model_id(0);
  W w;
  w.buf.reserve(512 + spec.items.size() * 1'100);
  w.open("dgm:dataModel", {{"xmlns:dgm", uri::NS_DGM}, {"xmlns:a", uri::NS_A}});
  w.open("dgm:ptLst");
  w.open("dgm:pt", {{"modelId", doc_id}, {"type", "doc"}});
  // spec_of reads the layout from loTypeId and the colours from csTypeId; the other four only take
  // part in the comparison.
  w.empty("dgm:prSet", {{"loTypeId", lo_id},
                        {"loCatId", row.category},
                        {"qsTypeId", qs_id},
                        {"qsCatId", "simple"},
                        {"csTypeId", cs_id},
                        {"csCatId", cs_cat}});
  empty_text(w);
  w.close("dgm:pt");
  for (size_t i = 0; i < spec.items.size(); ++i) {
    const auto ids = item_ids(i);
    // spec_of tells items from the document and transition points by the missing type attribute,
    // so none may be added here.
    w.open("dgm:pt", {{"modelId", ids[0]}});
    w.raw("<dgm:prSet/><dgm:spPr/><dgm:t><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\"/>");
    w.leaf("a:t", {}, spec.items[i].text);
    w.raw("</a:r></a:p></dgm:t>");
    w.close("dgm:pt");
    transition_point(w, ids[2], "parTrans", ids[1]);
    transition_point(w, ids[3], "sibTrans", ids[1]);
  }
  w.close("dgm:ptLst");
  w.open("dgm:cxnLst");
  // One counter per possible parent: the document point, then each item.
  const auto parents = spec.parents();
  std::vector<uint32_t> order(spec.items.size() + 1, 0);
  for (size_t i = 0; i < spec.items.size(); ++i) {
    const auto ids = item_ids(i);
    // Slot 0 counts the document's children and slot p + 1 those of item p. With parents none, 0,
    // 0, none the slots are 0, 1, 1, 0 and the ordinals 0, 0, 1, 1.
    const size_t slot = parents[i] ? *parents[i] + 1 : 0;
    const std::string src = parents[i] ? item_ids(*parents[i])[0] : doc_id;
    const std::string ord = std::to_string(order[slot]++);
    // The order matters to spec_of, which needs a parent's level before it can give a child one
    // more. destOrd stays 0 because each item has exactly one incoming connection.
    w.empty("dgm:cxn", {{"modelId", ids[1]},
                        {"srcId", src},
                        {"destId", ids[0]},
                        {"srcOrd", ord},
                        {"destOrd", "0"},
                        {"parTransId", ids[2]},
                        {"sibTransId", ids[3]}});
  }
  w.close("dgm:cxnLst");
  w.raw("<dgm:bg/><dgm:whole/><dgm:extLst>");
  w.open("a:ext", {{"uri", uri::NS_DSP}});
  // spec_of takes relId back out of this element and hands it to data_xml, so the comparison does
  // not depend on which id the document uses.
  w.empty("dsp:dataModelExt", {{"xmlns:dsp", uri::NS_DSP}, {"relId", drawing_rid}, {"minVer", uri::NS_DGM}});
  w.raw("</a:ext></dgm:extLst></dgm:dataModel>");
  return std::move(w.buf);
}

// The outer layoutNode carries the row's algorithm; the switch then adds the loops that make the
// blocks inside it. The uniqueId is the same URN that data_xml writes as loTypeId.
std::string layout_xml(SmartArtLayout layout) {
  const LayoutRow& row = LAYOUTS[static_cast<size_t>(layout)];
  const std::string id = urn(row.urn_tail);
  W w;
  w.open("dgm:layoutDef", {{"xmlns:dgm", uri::NS_DGM}, {"xmlns:a", uri::NS_A}, {"xmlns:r", uri::NS_R}, {"uniqueId", id}});
  w.empty("dgm:title", {{"val", row.title}});
  w.empty("dgm:desc", {{"val", row.description}});
  w.open("dgm:catLst");
  w.empty("dgm:cat", {{"type", row.category}, {"pri", "1000"}});
  w.close("dgm:catLst");
  w.open("dgm:layoutNode", {{"name", "diagram"}});
  w.open("dgm:alg", {{"type", row.algorithm}});
  for (size_t k = 0; k < row.param_count; ++k)
    w.empty("dgm:param", {{"type", row.params[k].first}, {"val", row.params[k].second}});
  w.close("dgm:alg");
  w.raw(BARE_SHAPE);
  switch (layout) {
    case SmartArtLayout::Process:
    case SmartArtLayout::Cycle:
      w.open("dgm:forEach", {{"name", "items"}, {"axis", "ch"}, {"ptType", "node"}});
      node_block(w, "item", "node1", row.node_shape, DESCENDANTS);
      w.raw(ARROWS);
      w.close("dgm:forEach");
      break;
    case SmartArtLayout::Radial:
      w.raw(CENTRE_OPEN);
      node_block(w, "spoke", "node1", row.node_shape, DESCENDANTS);
      w.raw(CENTRE_CLOSE);
      break;
    case SmartArtLayout::Hierarchy:
      w.raw(BRANCH_OPEN);
      w.raw(BARE_SHAPE);
      node_block(w, "item", "node1", row.node_shape, SELF);
      w.raw(BELOW_OPEN);
      w.raw(BARE_SHAPE);
      w.raw(JOINS_AND_CLOSE);
      break;
    case SmartArtLayout::BasicList:
    case SmartArtLayout::Pyramid:
    case SmartArtLayout::Matrix:
    case SmartArtLayout::Venn:
      w.open("dgm:forEach", {{"name", "items"}, {"axis", "ch"}, {"ptType", "node"}});
      node_block(w, "item", layout == SmartArtLayout::Venn ? "venn" : "node1", row.node_shape, DESCENDANTS);
      w.close("dgm:forEach");
      break;
  }
  w.close("dgm:layoutNode");
  w.close("dgm:layoutDef");
  return std::move(w.buf);
}

// Each label gets the same fills; only the text colour depends on the label. The id matches
// csTypeId in the data model because both come from colors_id.
std::string colors_xml(SmartArtColors colors) {
  const auto [id, category] = colors_id(colors);
  const bool colorful = colors == SmartArtColors::Colorful;
  const std::string title = colorful ? std::string("Colorful") : "Accent " + std::to_string(static_cast<int>(colors) + 1);
  const std::vector<std::string> fills = read::diagram::scheme_accents(colors);
  W w;
  w.open("dgm:colorsDef", {{"xmlns:dgm", uri::NS_DGM}, {"xmlns:a", uri::NS_A}, {"uniqueId", id}});
  w.empty("dgm:title", {{"val", title}});
  w.raw("<dgm:desc val=\"\"/><dgm:catLst>");
  w.empty("dgm:cat", {{"type", category}, {"pri", "1000"}});
  w.close("dgm:catLst");
  for (const std::string_view label : STYLE_LABELS) {
    w.open("dgm:styleLbl", {{"name", label}});
    w.open("dgm:fillClrLst", {{"meth", colorful ? "cycle" : "repeat"}});
    for (const std::string& c : fills) w.empty("a:schemeClr", {{"val", c}});
    w.close("dgm:fillClrLst");
    w.raw("<dgm:linClrLst meth=\"repeat\"><a:schemeClr val=\"lt1\"/></dgm:linClrLst><dgm:effectClrLst/>"
          "<dgm:txLinClrLst/><dgm:txFillClrLst meth=\"repeat\">");
    // quick_style_xml makes the same choice for its fontRef; keep the two in step.
    w.empty("a:schemeClr", {{"val", label == "venn" ? "tx1" : "lt1"}});
    w.raw("</dgm:txFillClrLst><dgm:txEffectClrLst/>");
    w.close("dgm:styleLbl");
  }
  w.close("dgm:colorsDef");
  return std::move(w.buf);
}

std::string quick_style_xml() {
  constexpr std::string_view SCENE =
      "<dgm:scene3d><a:camera prst=\"orthographicFront\"/><a:lightRig rig=\"threePt\" dir=\"t\"/></dgm:scene3d>";
  W w;
  w.open("dgm:styleDef", {{"xmlns:dgm", uri::NS_DGM}, {"xmlns:a", uri::NS_A}, {"uniqueId", urn(QUICK_STYLE_TAIL)}});
  w.raw("<dgm:title val=\"Flat\"/><dgm:desc val=\"\"/><dgm:catLst><dgm:cat type=\"simple\" pri=\"1000\"/>"
        "</dgm:catLst>");
  w.raw(SCENE);
  for (const std::string_view label : STYLE_LABELS) {
    w.open("dgm:styleLbl", {{"name", label}});
    w.raw(SCENE);
    // The idx values choose entries in the theme's format lists; an effectRef of 0 means no
    // effect.
    w.raw("<dgm:sp3d/><dgm:txPr/><dgm:style><a:lnRef idx=\"2\"><a:scrgbClr r=\"0\" g=\"0\" b=\"0\"/></a:lnRef>"
          "<a:fillRef idx=\"1\"><a:scrgbClr r=\"0\" g=\"0\" b=\"0\"/></a:fillRef><a:effectRef idx=\"0\">"
          "<a:scrgbClr r=\"0\" g=\"0\" b=\"0\"/></a:effectRef><a:fontRef idx=\"minor\">");
    w.empty("a:schemeClr", {{"val", label == "venn" ? "tx1" : "lt1"}});
    w.raw("</a:fontRef></dgm:style>");
    w.close("dgm:styleLbl");
  }
  w.close("dgm:styleDef");
  return std::move(w.buf);
}

bool same(const El& a, const El& b, uint32_t depth) {
  // Bounds the recursion, and with it the stack, on deeply nested input; even equal trees then
  // count as different.
  if (depth > 256) return false;
  if (a.name != b.name || a.attrs.size() != b.attrs.size()) return false;
  // One direction is enough: the counts are equal and XML allows a name only once per element, so
  // when each attribute of a is found in b, b has no others.
  for (const Attr& attr : a.attrs) {
    const std::string* other = exact_attr(b, attr.name);
    if (!other || *other != attr.value) return false;
  }
  if (a.text() != b.text()) return false;
  auto ia = a.els().begin(), ea = a.els().end();
  auto ib = b.els().begin(), eb = b.els().end();
  for (; ia != ea && ib != eb; ++ia, ++ib)
    if (!same(*ia, *ib, depth + 1)) return false;
  // The loop stops at the shorter list, so with 2 children against 3 only this check finds the
  // difference.
  return ia == ea && ib == eb;
}

}  // namespace brivel::docx::smart_art
