#include "docx/read/math.h"

#include "base/ascii.h"
#include "docx/units.h"
#include "docx/xml/element.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brivel::docx::read::math {

namespace {

using doc::MNode;
using doc::NodeList;

constexpr char32_t DEFAULT_NARY = U'\u222B';
constexpr char32_t DEFAULT_ACCENT = U'\u0302';
constexpr char32_t DEFAULT_GROUP = U'\u23DF';
// A run's size in points is kept within what the format's half points can say.
constexpr double MIN_RUN_SIZE = 1.0;
constexpr double MAX_RUN_SIZE = 1638.0;
constexpr float DEFAULT_WRAP_INDENT = 72.0f;
constexpr float MAX_WRAP_INDENT = 1584.0f;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// An OMML on/off element: on without a value; off for the usual spellings
// of false.
bool on(const El& el) {
  const auto v = el.attr("m:val");
  if (!v) return true;
  const std::string_view t = trim(*v);
  return !(t == "0" || t == "off" || t == "false" || t == "False" || t == "FALSE");
}

// `on` of the property element's first child of the name; off without one.
bool prop(const El* pr, std::string_view name) {
  const El* c = pr ? pr->child(name) : nullptr;
  return c && on(*c);
}

// `on` of the child, or `absent` when there is none.
bool prop_or(const El* pr, std::string_view name, bool absent) {
  const El* c = pr ? pr->child(name) : nullptr;
  return c ? on(*c) : absent;
}

// The "m:val" of the property element's first child of the name.
std::optional<std::string_view> val(const El* pr, std::string_view name) {
  const El* c = pr ? pr->child(name) : nullptr;
  if (!c) return std::nullopt;
  return c->attr("m:val");
}

// A character property as the file gives it.
struct CharProp {
  bool present = false;  // the property element has such a child
  char32_t c = 0;        // 0: no or an empty value
};

CharProp chr(const El* pr, std::string_view name = "m:chr") {
  const El* c = pr ? pr->child(name) : nullptr;
  if (!c) return {};
  const auto v = c->attr("m:val");
  if (!v || v->empty()) return {true, 0};
  return {true, unicode::decode_utf8(*v, 0).cp};
}

// A character with a default for both an absent and an empty property.
char32_t chr_or(const El* pr, char32_t fallback) {
  const CharProp c = chr(pr);
  return c.c != 0 ? c.c : fallback;
}

// A delimiter character: absent gives the default; no or an empty value
// gives no character.
std::optional<char32_t> delim_chr(const El* pr, std::string_view name, char32_t absent) {
  const CharProp c = chr(pr, name);
  if (!c.present) return absent;
  if (c.c == 0) return std::nullopt;
  return c.c;
}

// A decimal number with an optional leading '+', fitting 32 bits.
std::optional<uint32_t> unsigned_of(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// A decimal number, fractions and exponents allowed; an optional leading '+'.
std::optional<double> number_of(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

void node(const El& el, size_t depth, NodeList& out);

// The nodes of the element's children, read at `depth`; empty below the limit.
NodeList arg(const El& el, size_t depth) {
  NodeList out;
  if (depth > MAX_DEPTH) return out;
  for (const El& c : el.els()) node(c, depth, out);
  return out;
}

// The first child of the name read as an argument one level below
// `depth`; empty when there is none or it would be too deep.
NodeList sub_arg(const El& structure, std::string_view name, size_t depth) {
  const El* c = structure.child(name);
  if (!c || depth + 1 > MAX_DEPTH) return {};
  return arg(*c, depth + 1);
}

std::string run_text(const El& run) {
  std::string text;
  for (const El& c : run.els()) {
    if (c.name == "m:t" || c.name == "w:t") text += c.text();
    else if (c.name == "w:tab") text += '\t';
  }
  return text;
}

void wrpr(const El* rpr, doc::MRun& run) {
  if (!rpr) return;
  if (const El* sz = rpr->child("w:sz")) {
    if (const auto v = sz->attr("w:val"))
      if (const auto half_points = number_of(*v)) {
        const double points = *half_points / 2.0;
        if (std::isfinite(points) && points >= MIN_RUN_SIZE && points <= MAX_RUN_SIZE)
          run.size = static_cast<float>(points);
      }
  }
  if (const auto color = rpr->child_val("w:color")) run.color = doc::Rgb::parse(*color);
  if (run.nor) {
    if (const El* fonts = rpr->child("w:rFonts")) {
      auto font = fonts->attr("w:ascii");
      if (!font) font = fonts->attr("w:hAnsi");
      if (font) run.font = std::string(*font);
    }
  }
  const El* b = rpr->child("w:b");
  const El* i = rpr->child("w:i");
  const bool bold = b && units::on_off(*b);
  const bool italic = i && units::on_off(*i);
  if (bold && italic) run.sty = doc::MSty::BoldItalic;
  else if (bold) run.sty = doc::MSty::Bold;
  else if (italic) run.sty = doc::MSty::Italic;
}

void read_run(const El& el, bool math_run, NodeList& out) {
  doc::MRun run;
  run.text = run_text(el);
  if (run.text.empty()) return;
  if (math_run) {
    if (const El* rpr = el.child("m:rPr")) {
      if (const auto sty = val(rpr, "m:sty")) {
        if (*sty == "p") run.sty = doc::MSty::Plain;
        else if (*sty == "b") run.sty = doc::MSty::Bold;
        else if (*sty == "i") run.sty = doc::MSty::Italic;
        else if (*sty == "bi") run.sty = doc::MSty::BoldItalic;
      }
      if (const auto scr = val(rpr, "m:scr")) {
        if (*scr == "script") run.scr = doc::MScr::Script;
        else if (*scr == "fraktur") run.scr = doc::MScr::Fraktur;
        else if (*scr == "double-struck") run.scr = doc::MScr::DoubleStruck;
        else if (*scr == "sans-serif") run.scr = doc::MScr::SansSerif;
        else if (*scr == "monospace") run.scr = doc::MScr::Monospace;
      }
      run.nor = prop(rpr, "m:nor");
      run.lit = prop(rpr, "m:lit");
      if (const El* brk = rpr->child("m:brk")) {
        const auto at = brk->attr("m:alnAt");
        const auto n = at ? unsigned_of(*at) : std::nullopt;
        run.brk = static_cast<uint8_t>(std::min<uint32_t>(n.value_or(0), 255));
      }
    }
  } else {
    run.nor = true;
    run.sty = doc::MSty::Plain;
  }
  wrpr(el.child("w:rPr"), run);
  out.emplace_back(std::move(run));
}

void matrix_columns(const El* mpr, std::vector<doc::ColJc>& col_jc) {
  const El* mcs = mpr ? mpr->child("m:mcs") : nullptr;
  if (!mcs) return;
  for (const El& mc : mcs->children("m:mc")) {
    if (col_jc.size() >= MAX_MATRIX_COLUMNS) break;
    const El* pr = mc.child("m:mcPr");
    doc::ColJc jc = doc::ColJc::Center;
    if (const auto v = val(pr, "m:mcJc")) {
      if (*v == "right") jc = doc::ColJc::Right;
      else if (*v == "left") jc = doc::ColJc::Left;
    }
    const auto count_text = val(pr, "m:count");
    uint32_t count = count_text ? unsigned_of(*count_text).value_or(1) : 1;
    if (count == 0) count = 1;
    const size_t n = std::min<size_t>({count, MAX_MATRIX_COLUMNS, MAX_MATRIX_COLUMNS - col_jc.size()});
    col_jc.insert(col_jc.end(), n, jc);
  }
}

// Whether the delimiter holds nothing but a sequence field: the automatic
// number that the writer puts after a row's number mark.
bool is_number_field(const El& d) {
  const auto elems = d.children("m:e");
  if (std::distance(elems.begin(), elems.end()) != 1) return false;
  bool begun = false;
  std::string instr;
  for (const El& r : elems.begin()->els()) {
    if (r.name != "m:r") return false;
    for (const El& c : r.els()) {
      if (c.name == "w:fldChar" && c.attr("w:fldCharType") == std::optional<std::string_view>("begin")) begun = true;
      else if (c.name == "w:instrText") instr += c.text();
    }
  }
  const std::string_view code = trim(instr);
  return begun && code.size() >= 4 && ascii::to_lower(code.substr(0, 3)) == "seq" && is_space(code[3]);
}

// Whether the nodes read so far end in the row's number mark: the first
// run that is not literal and holds a '#' is the last node, and that '#'
// ends it.
bool ends_in_number_mark(const NodeList& nodes) {
  for (size_t k = 0; k < nodes.size(); ++k) {
    const auto* r = nodes[k].as<doc::MRun>();
    if (!r || r->lit) continue;
    const size_t at = r->text.find('#');
    if (at == std::string::npos) continue;
    return k + 1 == nodes.size() && at + 1 == r->text.size();
  }
  return false;
}

// One row of an equation array. An automatic number after the row's number
// mark is left out, so the mark stays a mark and the row is numbered again
// when it is written.
NodeList row(const El& e, size_t depth) {
  NodeList out;
  for (const El& c : e.els()) {
    if (c.name == "m:d" && ends_in_number_mark(out) && is_number_field(c)) continue;
    node(c, depth, out);
  }
  return out;
}

void node(const El& el, size_t depth, NodeList& out) {
  const std::string_view n = el.name;
  const auto pr = [&](std::string_view name) { return el.child(name); };
  const auto a = [&](std::string_view name) { return sub_arg(el, name, depth + 1); };
  // Delimiter elements, array rows and matrix cells: one level down.
  const auto item = [&](const El& e) { return depth + 1 > MAX_DEPTH ? NodeList() : arg(e, depth + 1); };

  if (n == "m:r") {
    read_run(el, true, out);
  } else if (n == "w:r") {
    read_run(el, false, out);
  } else if (n == "m:f") {
    doc::mnode::Frac f;
    if (const auto type = val(pr("m:fPr"), "m:type")) {
      if (*type == "skw") f.kind = doc::FracKind::Skewed;
      else if (*type == "lin") f.kind = doc::FracKind::Linear;
      else if (*type == "noBar") f.kind = doc::FracKind::NoBar;
    }
    f.num = a("m:num");
    f.den = a("m:den");
    out.emplace_back(std::move(f));
  } else if (n == "m:sSup" || n == "m:sSub" || n == "m:sSubSup" || n == "m:sPre") {
    doc::mnode::Script s;
    s.kind = n == "m:sSup"   ? doc::ScriptKind::Sup
             : n == "m:sSub" ? doc::ScriptKind::Sub
             : n == "m:sPre" ? doc::ScriptKind::Pre
                             : doc::ScriptKind::SubSup;
    s.base = a("m:e");
    if (s.kind != doc::ScriptKind::Sup) s.sub = a("m:sub");
    if (s.kind != doc::ScriptKind::Sub) s.sup = a("m:sup");
    out.emplace_back(std::move(s));
  } else if (n == "m:rad") {
    doc::mnode::Rad r;
    r.deg_hide = prop(pr("m:radPr"), "m:degHide");
    r.deg = a("m:deg");
    r.e = a("m:e");
    out.emplace_back(std::move(r));
  } else if (n == "m:nary") {
    const El* p = pr("m:naryPr");
    doc::mnode::Nary y;
    y.chr = chr_or(p, DEFAULT_NARY);
    if (const auto loc = val(p, "m:limLoc")) {
      if (*loc == "undOvr") y.lim_loc = doc::LimLoc::UndOvr;
      else if (*loc == "subSup") y.lim_loc = doc::LimLoc::SubSup;
    }
    y.grow = prop(p, "m:grow");
    y.sub_hide = prop(p, "m:subHide");
    y.sup_hide = prop(p, "m:supHide");
    y.sub = a("m:sub");
    y.sup = a("m:sup");
    y.e = a("m:e");
    out.emplace_back(std::move(y));
  } else if (n == "m:d") {
    const El* p = pr("m:dPr");
    doc::mnode::Delim d;
    d.beg = delim_chr(p, "m:begChr", U'(');
    d.end = delim_chr(p, "m:endChr", U')');
    d.sep = delim_chr(p, "m:sepChr", U'|');
    d.grow = prop_or(p, "m:grow", true);
    d.shp_match = val(p, "m:shp") == std::optional<std::string_view>("match");
    for (const El& e : el.children("m:e")) d.elems.push_back(item(e));
    if (d.elems.empty()) d.elems.emplace_back();
    out.emplace_back(std::move(d));
  } else if (n == "m:func") {
    doc::mnode::Func f;
    f.name = a("m:fName");
    f.e = a("m:e");
    out.emplace_back(std::move(f));
  } else if (n == "m:limLow" || n == "m:limUpp") {
    doc::mnode::Lim l;
    l.upper = n == "m:limUpp";
    l.e = a("m:e");
    l.lim = a("m:lim");
    out.emplace_back(std::move(l));
  } else if (n == "m:acc") {
    doc::mnode::Acc c;
    c.chr = chr_or(pr("m:accPr"), DEFAULT_ACCENT);
    c.e = a("m:e");
    out.emplace_back(std::move(c));
  } else if (n == "m:bar") {
    doc::mnode::Bar b;
    b.top = val(pr("m:barPr"), "m:pos") == std::optional<std::string_view>("top");
    b.e = a("m:e");
    out.emplace_back(std::move(b));
  } else if (n == "m:borderBox") {
    const El* p = pr("m:borderBoxPr");
    doc::mnode::BorderBox b;
    b.hide = {prop(p, "m:hideTop"), prop(p, "m:hideBot"), prop(p, "m:hideLeft"), prop(p, "m:hideRight")};
    b.strike = {prop(p, "m:strikeH"), prop(p, "m:strikeV"), prop(p, "m:strikeBLTR"), prop(p, "m:strikeTLBR")};
    b.e = a("m:e");
    out.emplace_back(std::move(b));
  } else if (n == "m:box") {
    doc::mnode::Boxed b;
    b.e = a("m:e");
    out.emplace_back(std::move(b));
  } else if (n == "m:groupChr") {
    const El* p = pr("m:groupChrPr");
    doc::mnode::GroupChr g;
    g.chr = chr_or(p, DEFAULT_GROUP);
    g.top = val(p, "m:pos") == std::optional<std::string_view>("top");
    g.e = a("m:e");
    out.emplace_back(std::move(g));
  } else if (n == "m:eqArr") {
    doc::mnode::EqArr q;
    for (const El& e : el.children("m:e")) q.rows.push_back(depth + 1 > MAX_DEPTH ? NodeList() : row(e, depth + 1));
    out.emplace_back(std::move(q));
  } else if (n == "m:m") {
    doc::mnode::Matrix m;
    matrix_columns(pr("m:mPr"), m.col_jc);
    for (const El& mr : el.children("m:mr")) {
      if (m.rows.size() >= MAX_MATRIX_ROWS) break;
      std::vector<NodeList>& row = m.rows.emplace_back();
      for (const El& e : mr.children("m:e")) {
        if (row.size() >= MAX_MATRIX_COLUMNS) break;
        row.push_back(item(e));
      }
    }
    out.emplace_back(std::move(m));
  } else if (n == "m:phant") {
    const El* p = pr("m:phantPr");
    doc::mnode::Phant h;
    h.show = prop_or(p, "m:show", true);
    h.zero_wid = prop(p, "m:zeroWid");
    h.zero_asc = prop(p, "m:zeroAsc");
    h.zero_desc = prop(p, "m:zeroDesc");
    h.e = a("m:e");
    out.emplace_back(std::move(h));
  } else if (n == "w:ins" || n == "w:moveTo" || n == "w:smartTag" || n == "w:customXml" || n == "m:oMath") {
    // Wrappers whose content belongs to the equation as it stands; one
    // level each, so nested wrappers end too.
    if (depth > MAX_DEPTH) return;
    for (const El& c : el.els()) node(c, depth + 1, out);
  } else if (n == "w:sdt") {
    const El* content = el.child("w:sdtContent");
    if (!content || depth > MAX_DEPTH) return;
    for (const El& c : content->els()) node(c, depth + 1, out);
  }
  // Everything else (deletions, control properties, bookmarks, proofing
  // marks, an argument outside its structure) is passed over with its content.
}

}  // namespace

doc::Math read_omath(const El& omath, doc::MathJc jc) {
  doc::Math m;
  NodeList nodes;
  for (const El& c : omath.els()) node(c, 0, nodes);
  m.nodes = doc::math::merge_runs(std::move(nodes));
  m.omml = omath.to_xml();
  m.jc = jc;
  return m;
}

doc::MathJc para_jc(const El& omath_para) {
  const El* pr = omath_para.child("m:oMathParaPr");
  const auto jc = val(pr, "m:jc");
  if (!jc) return doc::MathJc::CenterGroup;
  if (*jc == "center") return doc::MathJc::Center;
  if (*jc == "left") return doc::MathJc::Left;
  if (*jc == "right") return doc::MathJc::Right;
  return doc::MathJc::CenterGroup;
}

doc::MathProps read_math_pr(const El& math_pr) {
  doc::MathProps p;
  if (const auto v = val(&math_pr, "m:brkBin")) {
    if (*v == "after") p.brk_bin = doc::BrkBin::After;
    else if (*v == "repeat") p.brk_bin = doc::BrkBin::Repeat;
  }
  if (const auto v = val(&math_pr, "m:brkBinSub")) {
    if (*v == "-+") p.brk_bin_sub = doc::BrkBinSub::MinusPlus;
    else if (*v == "+-") p.brk_bin_sub = doc::BrkBinSub::PlusMinus;
  }
  if (const auto v = val(&math_pr, "m:wrapIndent")) {
    const auto points = units::measure(*v, 20.0f);
    if (points && std::isfinite(*points) && *points >= 0) p.wrap_indent = std::min(*points, MAX_WRAP_INDENT);
    else p.wrap_indent = DEFAULT_WRAP_INDENT;
  }
  if (const El* wr = math_pr.child("m:wrapRight")) p.wrap_right = on(*wr);
  return p;
}

}  // namespace brivel::docx::read::math
