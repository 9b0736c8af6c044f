/*
 * Turns equation trees into Office Math markup, written straight into the part's XML writer.
 * `resolve_numbers` runs first for a display equation: it moves the shared counter and returns a
 * numbered copy with a flag per row, and both must go together into `write_equation`. That picks
 * one source: the flagged equation array, else kept markup that `usable_omml` accepts, else the
 * nodes, or the parsed linear text when there are none. Below it, `write_node`, `argument` and
 * `arg_inner` call each other down the tree with a growing depth, and `arg_inner` ends the descent
 * past MAX_DEPTH.
 */
#include "docx/write/math.h"

#include "doc/math/math_linear.h"
#include "docx/xml/element.h"
#include "docx/xml/parse.h"
#include "docx/xml/well_formed.h"
#include "docx/xml/writer.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace brivel::docx::write::math {

namespace {

using doc::MNode;
using doc::NodeList;

constexpr std::string_view CAMBRIA_MATH = "Cambria Math";
// The field whose result is an automatic equation number (the reader knows
// it by its first word).
constexpr std::string_view NUMBER_FIELD = " SEQ Equation \\* ARABIC ";
// `run` indexes this by the enum's number, so the order must follow `doc::MScr`. Roman is filtered
// out before the lookup, so its value is not written.
constexpr std::array<std::string_view, 6> SCR_VALUES = {"", "script", "fraktur", "double-struck", "sans-serif",
                                                        "monospace"};
// Indexed by the number of the run's style enum; reordering either side changes the style without
// an error.
constexpr std::array<std::string_view, 4> STY_VALUES = {"p", "b", "i", "bi"};
constexpr std::array<std::string_view, 3> COL_JC_VALUES = {"center", "left", "right"};
// Half points of a run's size, as the format allows them.
constexpr double MIN_HALF_POINTS = 2;
constexpr double MAX_HALF_POINTS = 3276;

// The control properties that end every structure's property element.
void ctrl(W& w) {
  w.raw("<m:ctrlPr><w:rPr>");
  w.empty("w:rFonts", {{"w:ascii", CAMBRIA_MATH}, {"w:hAnsi", CAMBRIA_MATH}});
  w.empty("w:i");
  w.raw("</w:rPr></m:ctrlPr>");
}

void mval(W& w, std::string_view name, std::string_view value) { w.empty(name, {{"m:val", value}}); }

// An argument: always a start and an end tag, its list between them when
// the list is shallow enough.
void argument(W& w, std::string_view name, const NodeList& list, size_t depth) {
  w.open(name);
  arg_inner(w, list, depth);
  w.close(name);
}

// A structure with only its control properties in its property element.
void plain_pr(W& w, std::string_view pr) {
  w.open(pr);
  ctrl(w);
  w.close(pr);
}

// Math properties come first, then the word-processing ones, then the text: the format fixes this
// order inside `m:r`.
void run(W& w, const doc::MRun& r) {
  w.open("m:r");
  if (r.lit || r.nor || r.scr != doc::MScr::Roman || r.sty || r.brk) {
    w.open("m:rPr");
    if (r.lit) w.empty("m:lit");
    if (r.nor) w.empty("m:nor");
    if (r.scr != doc::MScr::Roman) mval(w, "m:scr", SCR_VALUES[static_cast<size_t>(r.scr)]);
    if (r.sty) mval(w, "m:sty", STY_VALUES[static_cast<size_t>(*r.sty)]);
    if (r.brk) {
      // Zero means a break with no alignment point, so the attribute is left out; a break of 2
      // gives `m:alnAt="2"`.
      if (*r.brk == 0) w.empty("m:brk");
      else w.empty("m:brk", {{"m:alnAt", std::to_string(*r.brk)}});
    }
    w.close("m:rPr");
  }
  w.open("w:rPr");
  // Only a run marked as normal text may use its own font; for other runs a font in the model is
  // ignored.
  const std::string_view font = r.nor && r.font ? std::string_view(*r.font) : CAMBRIA_MATH;
  w.empty("w:rFonts", {{"w:ascii", font}, {"w:hAnsi", font}});
  if (r.color) w.val("w:color", r.color->hex());
  // A size that is no number says nothing the format can hold.
  if (r.size && !std::isnan(*r.size)) {
    // Sizes are stored in half points: 10.25 pt doubles to 20.5 and is written as 21, while 0
    // becomes 2 and 5000 pt becomes 3276. Clamping before the cast also keeps infinite or huge
    // sizes within what an int holds; a NaN would pass through the clamp, hence the test above.
    const double half = std::clamp(std::round(static_cast<double>(*r.size) * 2.0), MIN_HALF_POINTS, MAX_HALF_POINTS);
    const std::string value = std::to_string(static_cast<int>(half));
    w.val("w:sz", value);
    w.val("w:szCs", value);
  }
  w.close("w:rPr");
  // Without `xml:space`, readers may drop spaces at the ends of the text.
  w.leaf("m:t", {{"xml:space", "preserve"}}, r.text);
  w.close("m:r");
}

// The widest row sets the number of columns, at least one, and shorter rows are filled up with
// empty arguments. Rows of 3 and 1 cells give three columns, the second row ending in two empty
// `m:e`.
void matrix(W& w, const doc::mnode::Matrix& m, size_t depth) {
  size_t columns = 1;
  for (const auto& row : m.rows) columns = std::max(columns, row.size());
  w.open("m:m");
  w.open("m:mPr");
  w.open("m:mcs");
  for (size_t c = 0; c < columns; ++c) {
    // Columns past the end of the list of alignments are centred.
    const doc::ColJc jc = c < m.col_jc.size() ? m.col_jc[c] : doc::ColJc::Center;
    w.raw("<m:mc><m:mcPr>");
    mval(w, "m:count", "1");
    mval(w, "m:mcJc", COL_JC_VALUES[static_cast<size_t>(jc)]);
    w.raw("</m:mcPr></m:mc>");
  }
  w.close("m:mcs");
  ctrl(w);
  w.close("m:mPr");
  // A named empty list lets the conditional below yield a reference in both cases, so no cell is
  // copied.
  static const NodeList NONE;
  for (const auto& row : m.rows) {
    w.open("m:mr");
    for (size_t c = 0; c < columns; ++c) argument(w, "m:e", c < row.size() ? row[c] : NONE, depth + 1);
    w.close("m:mr");
  }
  w.close("m:m");
}

void write_node(W& w, const MNode& node, size_t depth);

void delim_pr(W& w, const doc::mnode::Delim& d) {
  w.open("m:dPr");
  // The format assumes "(", "|" and ")" where these elements are absent, so only other values are
  // written. A missing character also differs from the default and is written as an empty value,
  // which says that nothing is drawn there.
  if (d.beg != std::optional<char32_t>(U'(')) char_prop(w, "m:begChr", d.beg);
  if (d.sep != std::optional<char32_t>(U'|')) char_prop(w, "m:sepChr", d.sep);
  if (d.end != std::optional<char32_t>(U')')) char_prop(w, "m:endChr", d.end);
  // Growing is the default for delimiters, so only its absence is stated.
  if (!d.grow) mval(w, "m:grow", "0");
  if (d.shp_match) mval(w, "m:shp", "match");
  ctrl(w);
  w.close("m:dPr");
}

// An automatic equation number: the delimiter around a sequence field whose
// result is the number, so that the number reads back as automatic, while
// readers that know no fields still show it.
void auto_number(W& w, const doc::mnode::Delim& number, size_t depth) {
  // The field can hold a number only if the delimiter has exactly one element made of exactly one
  // run. Any other content is written as an ordinary delimiter.
  const doc::MRun* value = number.elems.size() == 1 && number.elems[0].size() == 1
                               ? number.elems[0][0].as<doc::MRun>()
                               : nullptr;
  if (!value) {
    write_node(w, MNode(number), depth);
    return;
  }
  // The markers must come as begin, separate, end, with the instruction before "separate" and the
  // shown result after it.
  const auto field_char = [&](std::string_view type) {
    w.open("m:r");
    w.empty("w:fldChar", {{"w:fldCharType", type}});
    w.close("m:r");
  };
  w.open("m:d");
  delim_pr(w, number);
  w.open("m:e");
  field_char("begin");
  w.open("m:r");
  w.leaf("w:instrText", {{"xml:space", "preserve"}}, NUMBER_FIELD);
  w.close("m:r");
  field_char("separate");
  run(w, *value);
  field_char("end");
  w.close("m:e");
  w.close("m:d");
}

// An equation array; the rows flagged in `auto_rows` end in an automatic
// number (the delimiter that numbering appended).
void eq_arr(W& w, const doc::mnode::EqArr& q, size_t depth, const std::vector<bool>& auto_rows) {
  const size_t inner = depth + 1;
  w.open("m:eqArr");
  w.open("m:eqArrPr");
  const bool numbered = std::any_of(q.rows.begin(), q.rows.end(),
                                    [](const NodeList& row) { return doc::math::has_number_mark(row); });
  // Spreads the array over the full width available, which numbered rows need. It looks at the
  // marks in the rows, not at `auto_rows`, so a marked row without an automatic number counts too.
  if (numbered) mval(w, "m:maxDist", "1");
  ctrl(w);
  w.close("m:eqArrPr");
  for (size_t k = 0; k < q.rows.size(); ++k) {
    const NodeList& row = q.rows[k];
    // Missing flags count as false, and a flagged row must still end in a delimiter; otherwise the
    // row is written like any other.
    const doc::mnode::Delim* number =
        k < auto_rows.size() && auto_rows[k] && !row.empty() ? row.back().as<doc::mnode::Delim>() : nullptr;
    // This branch calls `write_node` without passing through `arg_inner`, so it has to test the
    // depth itself. Past the limit, `argument` leaves an empty `m:e`.
    if (!number || inner > MAX_DEPTH) {
      argument(w, "m:e", row, inner);
      continue;
    }
    w.open("m:e");
    // Stops one short of the end: the last node is the number, which `auto_number` writes.
    for (size_t n = 0; n + 1 < row.size(); ++n) write_node(w, row[n], inner);
    auto_number(w, *number, inner);
    w.close("m:e");
  }
  w.close("m:eqArr");
}

// Each branch writes its children in the order the format demands, so lines cannot be swapped
// freely. Arguments get `inner`, while matrices and equation arrays get `depth` because they add
// one themselves. A node of none of these types writes nothing.
void write_node(W& w, const MNode& node, size_t depth) {
  const size_t inner = depth + 1;
  using namespace doc::mnode;
  if (const auto* r = node.as<doc::MRun>()) {
    run(w, *r);
  } else if (const auto* f = node.as<Frac>()) {
    w.open("m:f");
    w.open("m:fPr");
    // Any other kind writes no type, which readers take as a stacked fraction with a bar.
    if (f->kind == doc::FracKind::Skewed) mval(w, "m:type", "skw");
    else if (f->kind == doc::FracKind::Linear) mval(w, "m:type", "lin");
    else if (f->kind == doc::FracKind::NoBar) mval(w, "m:type", "noBar");
    ctrl(w);
    w.close("m:fPr");
    argument(w, "m:num", f->num, inner);
    argument(w, "m:den", f->den, inner);
    w.close("m:f");
  } else if (const auto* s = node.as<Script>()) {
    static constexpr std::array<std::string_view, 4> NAMES = {"m:sSup", "m:sSub", "m:sSubSup", "m:sPre"};
    static constexpr std::array<std::string_view, 4> PRS = {"m:sSupPr", "m:sSubPr", "m:sSubSupPr", "m:sPrePr"};
    // One index serves both name tables, so their order must stay that of `doc::ScriptKind`: Sup,
    // Sub, SubSup, Pre.
    const size_t k = static_cast<size_t>(s->kind);
    w.open(NAMES[k]);
    plain_pr(w, PRS[k]);
    switch (s->kind) {
      case doc::ScriptKind::Sup:
        argument(w, "m:e", s->base, inner);
        argument(w, "m:sup", s->sup, inner);
        break;
      case doc::ScriptKind::Sub:
        argument(w, "m:e", s->base, inner);
        argument(w, "m:sub", s->sub, inner);
        break;
      case doc::ScriptKind::SubSup:
        argument(w, "m:e", s->base, inner);
        argument(w, "m:sub", s->sub, inner);
        argument(w, "m:sup", s->sup, inner);
        break;
      // Scripts in front are the one kind whose base comes last.
      case doc::ScriptKind::Pre:
        argument(w, "m:sub", s->sub, inner);
        argument(w, "m:sup", s->sup, inner);
        argument(w, "m:e", s->base, inner);
        break;
    }
    w.close(NAMES[k]);
  } else if (const auto* r = node.as<Rad>()) {
    w.open("m:rad");
    w.open("m:radPr");
    if (r->deg_hide) mval(w, "m:degHide", "1");
    ctrl(w);
    w.close("m:radPr");
    // The degree element is written even when hidden, since the format requires it.
    argument(w, "m:deg", r->deg, inner);
    argument(w, "m:e", r->e, inner);
    w.close("m:rad");
  } else if (const auto* y = node.as<Nary>()) {
    w.open("m:nary");
    w.open("m:naryPr");
    // The integral sign is the format's default and is left out.
    if (y->chr != U'\u222B') char_prop(w, "m:chr", y->chr);
    // An unset limit position writes nothing and leaves the choice to the reader.
    if (y->lim_loc) mval(w, "m:limLoc", *y->lim_loc == doc::LimLoc::UndOvr ? "undOvr" : "subSup");
    if (y->grow) mval(w, "m:grow", "1");
    if (y->sub_hide) mval(w, "m:subHide", "1");
    if (y->sup_hide) mval(w, "m:supHide", "1");
    ctrl(w);
    w.close("m:naryPr");
    argument(w, "m:sub", y->sub, inner);
    argument(w, "m:sup", y->sup, inner);
    argument(w, "m:e", y->e, inner);
    w.close("m:nary");
  } else if (const auto* d = node.as<Delim>()) {
    w.open("m:d");
    delim_pr(w, *d);
    for (const NodeList& e : d->elems) argument(w, "m:e", e, inner);
    w.close("m:d");
  } else if (const auto* f = node.as<Func>()) {
    w.open("m:func");
    plain_pr(w, "m:funcPr");
    argument(w, "m:fName", f->name, inner);
    argument(w, "m:e", f->e, inner);
    w.close("m:func");
  } else if (const auto* l = node.as<Lim>()) {
    const std::string_view name = l->upper ? "m:limUpp" : "m:limLow";
    w.open(name);
    plain_pr(w, l->upper ? "m:limUppPr" : "m:limLowPr");
    argument(w, "m:e", l->e, inner);
    argument(w, "m:lim", l->lim, inner);
    w.close(name);
  } else if (const auto* a = node.as<Acc>()) {
    w.open("m:acc");
    w.open("m:accPr");
    char_prop(w, "m:chr", a->chr);
    ctrl(w);
    w.close("m:accPr");
    argument(w, "m:e", a->e, inner);
    w.close("m:acc");
  } else if (const auto* b = node.as<Bar>()) {
    w.open("m:bar");
    w.open("m:barPr");
    mval(w, "m:pos", b->top ? "top" : "bot");
    ctrl(w);
    w.close("m:barPr");
    argument(w, "m:e", b->e, inner);
    w.close("m:bar");
  } else if (const auto* b = node.as<BorderBox>()) {
    // Entry k of each table names flag k of the model's arrays: `hide[2]` writes `m:hideLeft`,
    // `strike[0]` writes `m:strikeH`.
    static constexpr std::array<std::string_view, 4> HIDE = {"m:hideTop", "m:hideBot", "m:hideLeft", "m:hideRight"};
    static constexpr std::array<std::string_view, 4> STRIKE = {"m:strikeH", "m:strikeV", "m:strikeBLTR",
                                                               "m:strikeTLBR"};
    w.open("m:borderBox");
    w.open("m:borderBoxPr");
    for (size_t k = 0; k < 4; ++k)
      if (b->hide[k]) mval(w, HIDE[k], "1");
    for (size_t k = 0; k < 4; ++k)
      if (b->strike[k]) mval(w, STRIKE[k], "1");
    ctrl(w);
    w.close("m:borderBoxPr");
    argument(w, "m:e", b->e, inner);
    w.close("m:borderBox");
  } else if (const auto* b = node.as<Boxed>()) {
    w.open("m:box");
    plain_pr(w, "m:boxPr");
    argument(w, "m:e", b->e, inner);
    w.close("m:box");
  } else if (const auto* g = node.as<GroupChr>()) {
    w.open("m:groupChr");
    w.open("m:groupChrPr");
    char_prop(w, "m:chr", g->chr);
    mval(w, "m:pos", g->top ? "top" : "bot");
    // The alignment names the side opposite the character: one on top gives `m:pos` "top" and
    // `m:vertJc` "bot".
    mval(w, "m:vertJc", g->top ? "bot" : "top");
    ctrl(w);
    w.close("m:groupChrPr");
    argument(w, "m:e", g->e, inner);
    w.close("m:groupChr");
  } else if (const auto* q = node.as<EqArr>()) {
    // No flags are passed, so numbers in arrays reached this way stay plain delimiters without a
    // field.
    eq_arr(w, *q, depth, {});
  } else if (const auto* m = node.as<Matrix>()) {
    matrix(w, *m, depth);
  } else if (const auto* p = node.as<Phant>()) {
    w.open("m:phant");
    w.open("m:phantPr");
    mval(w, "m:show", p->show ? "1" : "0");
    if (p->zero_wid) mval(w, "m:zeroWid", "1");
    if (p->zero_asc) mval(w, "m:zeroAsc", "1");
    if (p->zero_desc) mval(w, "m:zeroDesc", "1");
    ctrl(w);
    w.close("m:phantPr");
    argument(w, "m:e", p->e, inner);
    w.close("m:phant");
  }
}

// Whether the row's first '#' (in a run that is not literal) ends the run
// and nothing follows that run.
bool number_goes_last(const NodeList& row) {
  for (size_t k = 0; k < row.size(); ++k) {
    const auto* r = row[k].as<doc::MRun>();
    if (!r || r->lit) continue;
    const size_t at = r->text.find('#');
    if (at == std::string::npos) continue;
    // The first '#' settles it: "x=1#" as the last run passes (3 + 1 == 4), "a##" fails (1 + 1 !=
    // 3), and so does "a#" with another node after it.
    return at + 1 == r->text.size() && k + 1 == row.size();
  }
  return false;
}

}  // namespace

// No character gives an empty `m:val`, which differs from leaving the element out: that would
// bring back the format's default.
void char_prop(W& w, std::string_view name, std::optional<char32_t> c) {
  std::string value;
  if (c) unicode::append_utf8(value, *c);
  w.empty(name, {{"m:val", value}});
}

// Nodes at exactly MAX_DEPTH are still written; deeper ones are dropped without notice, which
// bounds the recursion.
void arg_inner(W& w, const NodeList& nodes, size_t depth) {
  if (depth > MAX_DEPTH) return;
  for (const MNode& node : nodes) write_node(w, node, depth);
}

// Each declaration starts with a space, so the result can follow a tag name directly. Other
// attributes of the body's list are skipped.
std::string wrap_ns() {
  std::string out;
  for (const auto& [name, value] : xml::body_ns()) {
    if (!name.starts_with("xmlns:")) continue;
    out += ' ';
    out += name;
    out += "=\"";
    out += xml::esc(value);
    out += '"';
  }
  return out;
}

// The result is a view of the caller's text, not a copy, so that text must outlive it.
std::optional<std::string_view> usable_omml(std::string_view omml) {
  // The prefix also fits `<m:oMathPara`, which the name test further down refuses.
  if (omml.size() < 8 || !omml.starts_with("<m:oMath")) return std::nullopt;
  // The declarations are the same for every equation: built once.
  static const std::string OPEN = "<w:x" + wrap_ns() + ">";
  std::string wrapped;
  wrapped.reserve(OPEN.size() + omml.size() + 6);
  wrapped.append(OPEN).append(omml).append("</w:x>");
  // Kept markup uses prefixes declared outside it, so it is parsed inside a wrapper that declares
  // them.
  const auto root = xml::parse_ns(wrapped, {});
  if (!root || root->nodes.size() != 1) return std::nullopt;
  const El* el = root->nodes[0].el();
  // The parser closes what is left open and stops at the root's end, so
  // only markup that reads back to itself is sure to be one whole element
  // with nothing after it.
  if (!el || el->name != "m:oMath" || el->to_xml() != omml) return std::nullopt;
  // It reads back to itself and yet may hold what other programs refuse
  // (a name with a character names cannot hold).
  if (xml::markup_error(omml)) return std::nullopt;
  return omml;
}

// Returns nothing when the caller's equation can be written as it stands. The counter moves for
// each marked row, even one that gets no delimiter: from 4, a row "x#" shows (5), and a marked row
// whose text goes on after its '#' shows nothing new but takes 6.
std::optional<doc::Math> resolve_numbers(const doc::Math& math, bool display, uint32_t& counter,
                                         std::vector<bool>* auto_rows) {
  // Cleared before the early returns, so flags of an earlier equation cannot reach
  // `write_equation`.
  if (auto_rows) auto_rows->clear();
  if (!display || math.nodes.size() != 1) return std::nullopt;
  const auto* arr = math.nodes[0].as<doc::mnode::EqArr>();
  if (!arr) return std::nullopt;
  doc::mnode::EqArr rows = *arr;
  bool changed = false;
  if (auto_rows) auto_rows->assign(rows.rows.size(), false);
  for (size_t k = 0; k < rows.rows.size(); ++k) {
    NodeList& row = rows.rows[k];
    if (!doc::math::has_number_mark(row)) continue;
    // Stays at the largest value instead of wrapping round to 0.
    if (counter < std::numeric_limits<uint32_t>::max()) ++counter;
    if (!number_goes_last(row)) continue;
    if (auto_rows) (*auto_rows)[k] = true;
    doc::mnode::Delim number;
    number.beg = U'(';
    number.end = U')';
    number.sep.reset();
    number.grow = true;
    number.elems.push_back(NodeList{MNode(doc::MRun::make(std::to_string(counter)))});
    // `eq_arr` finds the number as the row's last node, so nothing may be appended after it.
    row.emplace_back(std::move(number));
    changed = true;
  }
  if (!changed) {
    if (auto_rows) auto_rows->clear();
    return std::nullopt;
  }
  // The kept markup is not carried over, because it lacks the numbers just appended.
  doc::Math out;
  out.nodes.emplace_back(std::move(rows));
  out.jc = math.jc;
  out.linear = math.linear;
  return out;
}

void write_equation(W& w, std::string_view linear, bool display, const doc::Math& math,
                    const std::vector<bool>& auto_rows) {
  if (display) {
    w.open("m:oMathPara");
    // Centred as a group is the format's default and needs no property element.
    if (math.jc != doc::MathJc::CenterGroup) {
      w.open("m:oMathParaPr");
      mval(w, "m:jc", doc::MATH_JC_NAMES[static_cast<size_t>(math.jc)]);
      w.close("m:oMathParaPr");
    }
  }
  // Tested before the kept markup, which would otherwise win and lose the number fields.
  const auto* numbered = math.nodes.size() == 1 && !auto_rows.empty() ? math.nodes[0].as<doc::mnode::EqArr>() : nullptr;
  if (numbered) {
    w.open("m:oMath");
    eq_arr(w, *numbered, 0, auto_rows);
    w.close("m:oMath");
  } else if (const auto kept = usable_omml(math.omml)) {
    // The kept text already has its own `m:oMath` tags, so none are put round it.
    w.raw(*kept);
  } else {
    w.open("m:oMath");
    if (math.nodes.empty()) arg_inner(w, doc::math_linear::parse(linear), 0);
    else arg_inner(w, math.nodes, 0);
    w.close("m:oMath");
  }
  if (display) w.close("m:oMathPara");
}

}  // namespace brivel::docx::write::math
