// The chart part written from a chart's data, read back only when it is
// exactly what we write, and drawn through the chart renderer.

#include "docx/chart_spec/chart_spec.h"

#include "docx/read/chart/chart.h"
#include "docx/uris.h"
#include "docx/xml/element.h"
#include "docx/xml/ns_scope.h"
#include "docx/xml/parse.h"
#include "docx/xml/pull_common.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace brivel::docx::chart_spec {

namespace {

using doc::ChartType;

void val_el(W& w, std::string_view name, std::string_view value) { w.empty(name, {{"val", value}}); }

// The category id is written first, in the order `axes` then defines the two axes, and both take
// the ids from the same constants, so each reference in the chart element finds its axis.
void axis_ids(W& w) {
  val_el(w, "c:axId", CATEGORY_AXIS_ID);
  val_el(w, "c:axId", VALUE_AXIS_ID);
}

// The four bar and column types share one element; "c:barDir" and "c:grouping", written by
// `chart_xml`, tell them apart when `type_of` reads the part back.
std::string_view type_element(ChartType type) {
  switch (type) {
    case ChartType::Column:
    case ChartType::ColumnStacked:
    case ChartType::Bar:
    case ChartType::BarStacked: return "c:barChart";
    case ChartType::Line: return "c:lineChart";
    case ChartType::Area: return "c:areaChart";
    case ChartType::Pie: return "c:pieChart";
    case ChartType::Doughnut: return "c:doughnutChart";
    case ChartType::Scatter: return "c:scatterChart";
  }
  // Reached only for a value outside the enumerators; the switch names each type and has no
  // default.
  return "c:barChart";
}

bool is_bar(ChartType t) {
  return t == ChartType::Column || t == ChartType::ColumnStacked || t == ChartType::Bar || t == ChartType::BarStacked;
}

bool is_stacked(ChartType t) { return t == ChartType::ColumnStacked || t == ChartType::BarStacked; }

bool is_horizontal(ChartType t) { return t == ChartType::Bar || t == ChartType::BarStacked; }

// Writes one "c:ser". The order of the children is part of the fixed form: `Written` compares
// children in sequence, so a moved line here stops parts written earlier from being read back as
// data.
void series(W& w, const doc::ChartSpec& spec, size_t i,
            const std::optional<std::vector<std::optional<double>>>& scatter_xs) {
  const doc::ChartSeries& s = spec.series[i];
  const std::string index = std::to_string(i);
  w.open("c:ser");
  val_el(w, "c:idx", index);
  val_el(w, "c:order", index);
  // An unnamed series gets no "c:tx" at all. `spec_of` leaves the name empty when that element is
  // missing, so both directions agree.
  if (!s.name.empty()) {
    w.open("c:tx");
    w.leaf("c:v", {}, s.name);
    w.close("c:tx");
  }
  auto categories = [&] {
    w.open("c:cat");
    str_lit(w, spec.categories);
    w.close("c:cat");
  };
  // The element name varies because scatter series keep their numbers under "c:yVal" and the other
  // types under "c:val"; `spec_of` makes the same choice.
  auto values = [&](std::string_view name) {
    w.open(name);
    num_lit(w, s.values);
    w.close(name);
  };
  switch (spec.type) {
    case ChartType::Column:
    case ChartType::ColumnStacked:
    case ChartType::Bar:
    case ChartType::BarStacked:
      val_el(w, "c:invertIfNegative", "0");
      categories();
      values("c:val");
      break;
    case ChartType::Line:
      w.open("c:marker");
      val_el(w, "c:symbol", "none");
      w.close("c:marker");
      categories();
      values("c:val");
      val_el(w, "c:smooth", "0");
      break;
    case ChartType::Area:
    case ChartType::Pie:
    case ChartType::Doughnut:
      categories();
      values("c:val");
      break;
    case ChartType::Scatter:
      // The line of the series has no fill, so a scatter chart shows its points without lines
      // joining them.
      w.raw("<c:spPr><a:ln w=\"19050\"><a:noFill/></a:ln></c:spPr>");
      w.open("c:xVal");
      // The same categories go out as numbers when `scatter_xs` could give them, else as texts.
      // `bounded_literal` accepts either kind of literal, so `spec_of` needs no case for this.
      if (scatter_xs)
        num_lit(w, *scatter_xs);
      else
        str_lit(w, spec.categories);
      w.close("c:xVal");
      values("c:yVal");
      val_el(w, "c:smooth", "0");
      break;
  }
  w.close("c:ser");
}

// Defines the axes that `axis_ids` referred to. Pie and doughnut charts have none, and `chart_xml`
// writes no axis ids for them either; the two places must stay in step.
void axes(W& w, ChartType type) {
  switch (type) {
    case ChartType::Pie:
    case ChartType::Doughnut: return;
    case ChartType::Scatter:
      // A scatter chart has two value axes. The horizontal one takes the category id, so
      // `axis_ids` can write the same pair for this type too.
      value_axis(w, CATEGORY_AXIS_ID, VALUE_AXIS_ID, "b", false, "midCat");
      value_axis(w, VALUE_AXIS_ID, CATEGORY_AXIS_ID, "l", true, "midCat");
      return;
    default: {
      // Horizontal bars swap the sides: categories run up the left and values along the bottom.
      const bool horizontal = is_horizontal(type);
      category_axis(w, horizontal ? "l" : "b");
      value_axis(w, VALUE_AXIS_ID, CATEGORY_AXIS_ID, horizontal ? "b" : "l", true, "between");
      return;
    }
  }
}

// An unsigned decimal with an optional "+"; the largest value for one too
// large to hold; nothing for any other text.
std::optional<uint64_t> unsigned_of(std::string_view t) {
  // Only one sign is dropped: "+5" gives 5, while "+" alone and "++5" give nothing.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  uint64_t v = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    // A value up to 1844674407370955160 has room for one more digit of any size. Above that the
    // result sticks at the maximum, which is itself over the bound, so later digits keep it there;
    // a later character that is no digit still gives nothing.
    if (v > (std::numeric_limits<uint64_t>::max() - 9) / 10)
      v = std::numeric_limits<uint64_t>::max();
    else
      v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

// A point count: 0 for a missing or unreadable one.
uint64_t count_of(std::optional<std::string_view> text) { return (text ? unsigned_of(*text) : std::nullopt).value_or(0); }

// The direct text of an element without the texts that are only white space.
std::string solid_text(const El& el) {
  // Texts that are kept go in whole, with their outer spaces: " a " stays " a ". Only indentation
  // between elements is left out, so a part that is merely laid out differently still compares
  // equal.
  std::string out;
  for (const Node& n : el.nodes)
    if (const std::string* t = n.text())
      if (t->find_first_not_of(" \t\r\n") != std::string::npos) out += *t;
  return out;
}

// The pointer refers into the element's own attribute, so it holds only while the element lives
// unchanged; null means there is no such attribute.
const std::string* exact_attr(const El& el, std::string_view name) {
  for (const Attr& a : el.attrs)
    if (a.name == name) return &a.value;
  return nullptr;
}

// The chart part written again is compared with the part read as its
// tokens come, without a tree of its own: a part of 100,000 values would
// otherwise be parsed into a second tree of some 400,000 nodes on every
// read. The comparison is `same` against the tree that parsing our own
// output gives: its names are written under the prefixes the parser
// normalises to, so the raw names are the parsed ones, namespace
// declarations are no attributes, and a text node is the character data
// (with its references) between two tags.
class Written {
 public:
  explicit Written(std::string_view text) : m_parser(text) {}

  // Passes over whatever comes before the first element, such as an XML declaration, and compares
  // from there. The parser only moves forward, so one object serves one comparison.
  bool same_root(const El& root) {
    xml::Event ev;
    while (next(ev)) {
      if (ev.kind == xml::EventKind::Start || ev.kind == xml::EventKind::Empty) return same_el(root, ev, 0);
      if (ev.kind == xml::EventKind::Eof) return false;
    }
    return false;
  }

 private:
  // Tries `next_common` first and falls back to the general `next`. False means no event could be
  // had, which the callers count as a difference.
  bool next(xml::Event& ev) {
    if (m_parser.next_common(ev)) return true;
    auto got = m_parser.next();
    if (!got) return false;
    ev = *got;
    return true;
  }

  // Every written attribute must be in the tree with the same value, and the counts must agree.
  // The count catches attributes only the tree has: with "idx" and "val" there and only "val"
  // written, 1 differs from 2.
  bool same_attrs(const El& a, std::string_view raw_attrs) {
    xml::AttrReader reader(raw_attrs);
    xml::RawAttr raw;
    size_t count = 0;
    while (reader.next(raw)) {
      if (xml::NsScope::is_declaration(raw.name)) continue;
      ++count;
      const std::string* mine = exact_attr(a, raw.name);
      if (!mine) return false;
      // A value without "&" has no reference to resolve and is compared directly, which spares
      // most values the copy into the buffer.
      if (raw.value.find('&') == std::string_view::npos) {
        if (*mine != raw.value) return false;
      } else if (!xml::normalize_attr_value(raw.value, m_value) || *mine != m_value) {
        return false;
      }
    }
    return count == a.attrs.size();
  }

  // Called with the start tag already taken from the parser; on success it has consumed everything
  // up to the matching end tag, so the caller goes on with the next sibling. After a false result
  // the parser stands somewhere in the middle, and the whole comparison must stop.
  bool same_el(const El& a, const xml::Event& start, uint32_t depth) {
    if (depth > 256 || a.name != start.name || !same_attrs(a, start.content)) return false;
    auto child = a.els().begin();
    const auto end = a.els().end();
    const std::string text = solid_text(a);
    // An empty element has no end event. Entering the loop would consume the events of the parent.
    if (start.kind == xml::EventKind::Empty) return child == end && text.empty();
    std::string written_text, node;
    // Character data gathers in `node` until the next tag, because one text can come in pieces:
    // "a&amp;b" is a text, a reference and a text, joined to "a&b". The white space test must wait
    // for the joined text to match what `solid_text` does with the tree.
    auto flush = [&] {
      if (node.find_first_not_of(" \t\r\n") != std::string::npos) written_text += node;
      node.clear();
    };
    xml::Event ev;
    while (next(ev)) {
      switch (ev.kind) {
        case xml::EventKind::Text:
        case xml::EventKind::CData: node.append(ev.content); break;
        case xml::EventKind::Ref: xml::resolve_reference(ev.name, node); break;
        case xml::EventKind::Start:
        case xml::EventKind::Empty:
          flush();
          if (child == end || !same_el(*child, ev, depth + 1)) return false;
          ++child;
          break;
        // Children left over in the tree fail here; children left over in the written text fail
        // above, when `child` is already at the end.
        case xml::EventKind::End: flush(); return child == end && text == written_text;
        case xml::EventKind::Eof: return false;
        default: break;
      }
    }
    return false;
  }

  xml::PullParser m_parser;
  // Holds an attribute value with its references resolved; a member so that its memory is reused
  // from one attribute to the next.
  std::string m_value;
};

// The reverse of `type_element`, and lenient: a missing "c:barDir" reads as columns, and any
// grouping but "stacked" as clustered. A wrong guess does no harm in `spec_of`, since a
// "percentStacked" part is written again as "clustered" and then differs.
std::optional<ChartType> type_of(const El& chart) {
  const std::string& name = chart.name;
  if (name == "c:barChart") {
    const El* dir = chart.child("c:barDir");
    const bool bar = dir && dir->attr("val") == "bar";
    const El* grouping = chart.child("c:grouping");
    const bool stacked = grouping && grouping->attr("val") == "stacked";
    if (bar) return stacked ? ChartType::BarStacked : ChartType::Bar;
    return stacked ? ChartType::ColumnStacked : ChartType::Column;
  }
  if (name == "c:lineChart") return ChartType::Line;
  if (name == "c:areaChart") return ChartType::Area;
  if (name == "c:pieChart") return ChartType::Pie;
  if (name == "c:doughnutChart") return ChartType::Doughnut;
  if (name == "c:scatterChart") return ChartType::Scatter;
  return std::nullopt;
}

}  // namespace

std::string number_text(double value) {
  // The comparison with 0 also holds for negative zero, which would otherwise be written with a
  // sign. Infinities and NaN have no digits to place.
  if (value == 0 || !std::isfinite(value)) return "0";
  // The shortest digits that read back come from the scientific form; they
  // are then placed without an exponent.
  char buf[64];
  // Without a precision, `to_chars` gives the fewest digits that read back as the same double, at
  // most 24 characters in this form, so the buffer suffices.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (r.ec != std::errc{}) return "0";
  const std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  const size_t e = sci.find('e');
  std::string digits;
  bool negative = false;
  for (const char c : sci.substr(0, e)) {
    if (c == '-') negative = true;
    else if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  // `from_chars` reads a minus sign but no plus sign, so a "+" is stepped over first.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  // The decimal point stands after digit number exponent + 1.
  const int point = exponent + 1;
  std::string out = negative ? "-" : "";
  // 0.00125 is "1.25e-03": digits 125, exponent -3, point -2, so two zeros go between "0." and the
  // digits.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    // 1500 is "1.5e+03": digits 15, point 4, so two zeros are added to fill the places before the
    // point.
    out += digits;
    out.append(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    // 12.5 is "1.25e+01": digits 125, point 2, which splits them into "12" and "5".
    out += digits.substr(0, static_cast<size_t>(point));
    out += '.';
    out += digits.substr(static_cast<size_t>(point));
  }
  return out;
}

// The count covers the empty texts too, and each point carries its position. "Q1", "", "Q3" gives
// a count of 3 with points 0 and 2, from which `bounded_literal` restores the gap.
void str_lit(W& w, std::span<const std::string> texts) {
  w.open("c:strLit");
  val_el(w, "c:ptCount", std::to_string(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty()) continue;
    w.open("c:pt", {{"idx", std::to_string(i)}});
    w.leaf("c:v", {}, texts[i]);
    w.close("c:pt");
  }
  w.close("c:strLit");
}

void num_lit(W& w, std::span<const std::optional<double>> values) {
  w.open("c:numLit");
  w.leaf("c:formatCode", {}, "General");
  val_el(w, "c:ptCount", std::to_string(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    // A number that is not finite is left out like a missing one, before `number_text` could turn
    // it into "0" and draw a false point. The count still includes it.
    if (!values[i] || !std::isfinite(*values[i])) continue;
    w.open("c:pt", {{"idx", std::to_string(i)}});
    w.leaf("c:v", {}, number_text(*values[i]));
    w.close("c:pt");
  }
  w.close("c:numLit");
}

// The axis it crosses is fixed, so it must be paired with a value axis written under
// VALUE_AXIS_ID.
void category_axis(W& w, std::string_view pos) {
  w.open("c:catAx");
  val_el(w, "c:axId", CATEGORY_AXIS_ID);
  w.raw("<c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>");
  val_el(w, "c:axPos", pos);
  w.raw("<c:majorTickMark val=\"none\"/><c:minorTickMark val=\"none\"/><c:tickLblPos val=\"nextTo\"/>");
  val_el(w, "c:crossAx", VALUE_AXIS_ID);
  w.raw("<c:crosses val=\"autoZero\"/><c:auto val=\"1\"/><c:lblAlgn val=\"ctr\"/><c:lblOffset val=\"100\"/>"
        "<c:noMultiLvlLbl val=\"0\"/>");
  w.close("c:catAx");
}

// `id` is the axis's own id and `crosses` that of the other axis; the two axes of a chart must
// name each other.
void value_axis(W& w, std::string_view id, std::string_view crosses, std::string_view pos, bool gridlines,
                std::string_view between) {
  w.open("c:valAx");
  val_el(w, "c:axId", id);
  w.raw("<c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>");
  val_el(w, "c:axPos", pos);
  if (gridlines) w.empty("c:majorGridlines");
  w.raw("<c:majorTickMark val=\"none\"/><c:minorTickMark val=\"none\"/><c:tickLblPos val=\"nextTo\"/>");
  // `gridlines` decides two things: an axis with gridlines also hides its own line.
  if (gridlines) w.raw("<c:spPr><a:ln><a:noFill/></a:ln></c:spPr>");
  val_el(w, "c:crossAx", crosses);
  val_el(w, "c:crosses", "autoZero");
  val_el(w, "c:crossBetween", between);
  w.close("c:valAx");
}

// The output is also the yardstick for reading: `spec_of` accepts a part only if this function
// writes it again. Any change to an element, a fixed value or their order turns charts saved in
// the former form into plain drawings.
std::string chart_xml(const doc::ChartSpec& spec) {
  size_t points = spec.categories.size();
  for (const doc::ChartSeries& s : spec.series) points += s.values.size();
  W w;
  // Only an estimate to avoid regrowth. Two series of 10 values over 10 categories make 30 points
  // and reserve 1,024 + 800 + 1,440 = 3,264 bytes.
  w.buf.reserve(1'024 + spec.series.size() * 400 + points * 48);
  w.open("c:chartSpace", {{"xmlns:c", uri::NS_C}, {"xmlns:a", uri::NS_A}, {"xmlns:r", uri::NS_R}});
  val_el(w, "c:roundedCorners", "0");
  w.open("c:chart");
  if (spec.title) {
    w.raw("<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:r>");
    w.leaf("a:t", {}, *spec.title);
    w.raw("</a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title>");
  }
  // Without a title this must be 1, or an application may show one of its own, such as the name of
  // a single series.
  val_el(w, "c:autoTitleDeleted", spec.title ? "0" : "1");
  w.raw("<c:plotArea><c:layout/>");

  const ChartType type = spec.type;
  const std::string_view element = type_element(type);
  w.open(element);
  if (is_bar(type)) {
    val_el(w, "c:barDir", is_horizontal(type) ? "bar" : "col");
    val_el(w, "c:grouping", is_stacked(type) ? "stacked" : "clustered");
  } else if (type == ChartType::Line || type == ChartType::Area) {
    val_el(w, "c:grouping", "standard");
  } else if (type == ChartType::Scatter) {
    val_el(w, "c:scatterStyle", "lineMarker");
  }
  val_el(w, "c:varyColors", type == ChartType::Pie || type == ChartType::Doughnut ? "1" : "0");
  std::optional<std::vector<std::optional<double>>> xs;
  // Worked out once here, because all series share the categories as their x values.
  if (type == ChartType::Scatter) xs = read::chart::scatter_xs(spec.categories);
  for (size_t i = 0; i < spec.series.size(); ++i) series(w, spec, i, xs);
  if (spec.data_labels)
    w.raw("<c:dLbls><c:showLegendKey val=\"0\"/><c:showVal val=\"1\"/><c:showCatName val=\"0\"/>"
          "<c:showSerName val=\"0\"/><c:showPercent val=\"0\"/><c:showBubbleSize val=\"0\"/></c:dLbls>");
  if (is_bar(type)) {
    val_el(w, "c:gapWidth", "150");
    // Full overlap puts the stacked parts of a bar in one column; without it they would stand side
    // by side.
    if (is_stacked(type)) val_el(w, "c:overlap", "100");
    axis_ids(w);
  } else if (type == ChartType::Line) {
    val_el(w, "c:marker", "1");
    axis_ids(w);
  } else if (type == ChartType::Pie) {
    val_el(w, "c:firstSliceAng", "0");
  } else if (type == ChartType::Doughnut) {
    val_el(w, "c:firstSliceAng", "0");
    val_el(w, "c:holeSize", "50");
  } else {
    // Area and scatter charts end up here: they need the axis ids and nothing more.
    axis_ids(w);
  }
  w.close(element);
  axes(w, type);
  w.raw("</c:plotArea>");
  if (spec.legend) {
    // Indexed by the number of the `LegendPos` enumerator, so the letters must follow the order of
    // that enum.
    static constexpr std::string_view POS[] = {"r", "l", "t", "b"};
    w.open("c:legend");
    val_el(w, "c:legendPos", POS[static_cast<size_t>(*spec.legend)]);
    val_el(w, "c:overlay", "0");
    w.close("c:legend");
  }
  w.raw("<c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/></c:chart><c:spPr><a:solidFill><a:schemeClr "
        "val=\"bg1\"/></a:solidFill><a:ln><a:noFill/></a:ln></c:spPr></c:chartSpace>");
  // `buf` is a member of a local object, which is not moved implicitly on return; without the move
  // the whole text would be copied.
  return std::move(w.buf);
}

bool same(const El& a, const El& b, uint32_t depth) {
  if (depth > 256) return false;
  if (a.name != b.name || a.attrs.size() != b.attrs.size()) return false;
  for (const Attr& attr : a.attrs) {
    const std::string* other = exact_attr(b, attr.name);
    if (!other || *other != attr.value) return false;
  }
  // The texts of an element are joined before comparing, so where they stand among the children
  // does not count: "x", child, "y" equals "xy", child.
  if (solid_text(a) != solid_text(b)) return false;
  auto ia = a.els().begin(), ea = a.els().end();
  auto ib = b.els().begin(), eb = b.els().end();
  for (; ia != ea && ib != eb; ++ia, ++ib)
    if (!same(*ia, *ib, depth + 1)) return false;
  // Both must be at their end, or one element has more children than the other.
  return ia == ea && ib == eb;
}

namespace {

// A literal's entries, or nothing when it holds more than `most` (which a
// part we write never does: all its counts are the chart's point count).
std::optional<std::vector<std::string>> bounded_literal(const El& parent, uint64_t most) {
  // Only the first literal counts. No literal gives an empty list, which differs from the empty
  // optional returned for one that is too long.
  const El* lit = nullptr;
  for (const El& c : parent.els())
    if (c.name == "c:strLit" || c.name == "c:numLit") {
      lit = &c;
      break;
    }
  if (!lit) return std::vector<std::string>{};
  const El* count_el = lit->child("c:ptCount");
  // The claimed count is cut to MAX_LITERAL before anything is allocated, so a part claiming a
  // billion points costs at most 4,001 strings.
  const uint64_t count = std::min<uint64_t>(count_of(count_el ? count_el->attr("val") : std::nullopt), MAX_LITERAL);
  if (count > most) return std::nullopt;
  std::vector<std::string> out(static_cast<size_t>(count));
  for (const El& pt : lit->children("c:pt")) {
    const auto idx = pt.attr("idx");
    const auto k = idx ? unsigned_of(*idx) : std::nullopt;
    // Points without a readable index or beyond the count are skipped. When two points share an
    // index, the later one wins.
    if (!k || *k >= count) continue;
    const El* v = pt.child("c:v");
    out[*k] = v ? v->text() : std::string();
  }
  return out;
}

}  // namespace

// The count is already cut to MAX_LITERAL, so with that same limit the result is never empty and
// can be dereferenced.
std::vector<std::string> literal(const El& parent) { return *bounded_literal(parent, MAX_LITERAL); }

// Takes out what it recognises without judging the rest. Anything it passes over, such as
// formatting or a second chart in the plot area, is missing from the rewritten part and makes the
// comparison at the end fail.
std::optional<doc::ChartSpec> spec_of(const El& root) {
  const El* chart = root.child("c:chart");
  const El* plot = chart ? chart->child("c:plotArea") : nullptr;
  if (!plot) return std::nullopt;
  const El* kind = nullptr;
  for (const El& c : plot->els())
    if (c.name.size() > 4 && c.name.ends_with("Chart")) {
      kind = &c;
      break;
    }
  if (!kind) return std::nullopt;
  const auto type = type_of(*kind);
  if (!type) return std::nullopt;
  const bool scatter = *type == ChartType::Scatter;

  // One series over the limit is enough to know there are too many, so the scan stops there.
  constexpr size_t SERIES_LOOKED_AT = doc::ChartSpec::MAX_SERIES + 1;
  std::vector<const El*> sers;
  for (const El& s : kind->children("c:ser")) {
    if (sers.size() == SERIES_LOOKED_AT) break;
    sers.push_back(&s);
  }
  uint64_t longest = 0;
  for (const El* s : sers) {
    const El* count = s->find("c:ptCount");
    longest = std::max(longest, count_of(count ? count->attr("val") : std::nullopt));
  }
  // The order of the tests matters: `count_of` can return the largest 64-bit value, and the
  // product is formed only once both factors are known to be within their limits, so that it
  // cannot wrap round to a small number.
  if (sers.size() > doc::ChartSpec::MAX_SERIES || longest > doc::ChartSpec::MAX_POINTS ||
      longest * sers.size() > doc::ChartSpec::MAX_VALUES)
    return std::nullopt;
  if (sers.empty()) return std::nullopt;
  // The first series speaks for all, since `chart_xml` repeats the same categories in each. A part
  // whose series differ in them fails the comparison.
  const El* cat = sers.front()->child(scatter ? "c:xVal" : "c:cat");
  if (!cat) return std::nullopt;

  // A literal longer than the longest count cannot be one we write; it is
  // not read, so that a part costs no more than its counts allow.
  doc::ChartSpec spec;
  spec.type = *type;
  auto categories = bounded_literal(*cat, longest);
  if (!categories) return std::nullopt;
  spec.categories = std::move(*categories);
  for (const El* s : sers) {
    doc::ChartSeries out;
    if (const El* tx = s->child("c:tx"))
      if (const El* v = tx->child("c:v")) out.name = v->text();
    if (const El* val = s->child(scatter ? "c:yVal" : "c:val")) {
      const auto texts = bounded_literal(*val, longest);
      if (!texts) return std::nullopt;
      // Numbers must also be spelled our way: "1.50" is never matched, as `number_text` writes 1.5
      // without the last zero.
      out.values = read::chart::plain_values(*texts);
    }
    spec.series.push_back(std::move(out));
  }
  if (const El* title = chart->child("c:title"))
    if (const El* t = title->find("a:t")) spec.title = t->text();
  if (const El* legend = chart->child("c:legend")) {
    const El* pos = legend->child("c:legendPos");
    const auto val = pos ? pos->attr("val") : std::nullopt;
    // Right stands for a missing or unknown position too; it is written as "r", so such a part
    // differs and is turned down.
    spec.legend = doc::LegendPos::Right;
    if (val == "l") spec.legend = doc::LegendPos::Left;
    else if (val == "t") spec.legend = doc::LegendPos::Top;
    else if (val == "b") spec.legend = doc::LegendPos::Bottom;
  }
  if (const El* labels = kind->child("c:dLbls"))
    if (const El* show = labels->child("c:showVal")) spec.data_labels = show->attr("val") == "1";

  // Must come before the comparison: if cleaning changes the data, the rewritten part no longer
  // matches, and what is returned is data that is already within its limits.
  spec = doc::ChartSpec::sanitized(std::move(spec));
  // The temporary string from `chart_xml` lives until the end of this full expression, so the view
  // given to `Written` stays valid throughout `same_root`.
  if (!Written(chart_xml(spec)).same_root(root)) return std::nullopt;
  return spec;
}

std::vector<doc::GraphicItem> chart_items(const doc::ChartSpec& spec, std::span<const doc::Rgb> theme, float width,
                                          float height) {
  const auto root = xml::parse(chart_xml(spec));
  if (!root) return {};
  return read::chart::chart_items(*root, theme, width, height);
}

}  // namespace brivel::docx::chart_spec
