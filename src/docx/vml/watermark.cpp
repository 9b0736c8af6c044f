/*
 * Translates between the model's watermark and the VML shape that shows it in a header. Reading
 * finds the shape by the start of its id, then takes the text, font, colour, rotation and opacity
 * from its attributes and children. Writing produces a whole run with the same id form, so that
 * what is written can be read back. Kept markup is not rebuilt: only its ids are renumbered, by
 * the same helpers that number a new run.
 */
#include "docx/vml/watermark.h"

#include "docx/read/drawing_color.h"
#include "docx/read/floating.h"
#include "docx/units.h"
#include "docx/xml/writer.h"

#include <cmath>

namespace brivel::docx::vml {

namespace {

// Compared as a prefix, since a number follows it: shape 3 has the id "PowerPlusWaterMarkObject3".
constexpr std::string_view SHAPE_ID = "PowerPlusWaterMarkObject";
// Word numbers its shapes from 2049 up ("_x0000_s2049").
constexpr uint32_t FIRST_SPID = 2048;

// Tells an absent attribute from an empty one. The view points into the element, which must
// outlive it and stay unchanged.
std::optional<std::string_view> exact_attr(const El& el, std::string_view name) {
  for (const Attr& a : el.attrs)
    if (a.name == name) return std::string_view(a.value);
  return std::nullopt;
}

// Looks at direct children and goes down only through "w:pict", so shapes inside other elements
// are not found. The depth limit bounds the recursion on nested input. The result points into the
// tree passed in.
const El* watermark_shape(const El& el, int depth = 0) {
  if (depth > 4) return nullptr;
  for (const El& c : el.els()) {
    if (c.name == "v:shape" && exact_attr(c, "id").value_or("").starts_with(SHAPE_ID)) return &c;
    if (c.name == "w:pict")
      if (const El* s = watermark_shape(c, depth + 1)) return s;
  }
  return nullptr;
}

std::string shape_id(uint32_t number) { return std::string(SHAPE_ID) + std::to_string(number); }
// Number 1 gives "_x0000_s2049", the first id of Word's range.
std::string spid(uint32_t number) { return "_x0000_s" + std::to_string(FIRST_SPID + number); }

void set_attr(El& el, std::string_view name, std::string value) {
  for (Attr& a : el.attrs)
    if (a.name == name) {
      a.value = std::move(value);
      return;
    }
  el.attrs.push_back(Attr{std::string(name), std::move(value)});
}

// Follows the same path as watermark_shape but does not stop at the first match. An "o:spid" is
// replaced where there is one and not added where there is none.
void number_shapes(El& el, uint32_t number, int depth) {
  if (depth > 4) return;
  for (Node& node : el.nodes) {
    El* c = node.el();
    if (!c) continue;
    if (c->name == "v:shape" && exact_attr(*c, "id").value_or("").starts_with(SHAPE_ID)) {
      set_attr(*c, "id", shape_id(number));
      if (exact_attr(*c, "o:spid")) set_attr(*c, "o:spid", spid(number));
    } else if (c->name == "w:pict") {
      number_shapes(*c, number, depth + 1);
    }
  }
}

std::string trim_quotes(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '"' || s.front() == '\'')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '"' || s.back() == '\'')) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::optional<doc::Watermark> watermark_of(const El& el) {
  // A bare shape is taken as it is, without the id test that the search applies.
  const El* shape = el.name == "v:shape" ? &el : watermark_shape(el);
  if (!shape) return std::nullopt;
  const El* path = shape->child("v:textpath");
  const auto text = path ? exact_attr(*path, "string") : std::nullopt;
  if (!text || text->empty()) return std::nullopt;
  doc::Watermark wm;
  wm.text = std::string(*text);
  if (const auto font = read::story::vml_style(exact_attr(*path, "style").value_or(""), "font-family"))
    if (auto f = trim_quotes(*font); !f.empty()) wm.font = std::move(f);
  if (const auto fill = exact_attr(*shape, "fillcolor"))
    if (const auto c = read::drawing_color::vml_color(*fill)) wm.color = *c;
  const std::string_view style = exact_attr(*shape, "style").value_or("");
  const auto rot = read::story::vml_style(style, "rotation");
  const double turn = rot ? units::measure(*rot, 1.0f).value_or(0.0f) : 0.0;
  // Half turns leave the text level: 180 and -180 give a remainder of 0. A rotation of 315 leaves
  // 135, so the watermark is diagonal.
  wm.diagonal = std::isfinite(turn) && std::fmod(std::abs(turn), 180.0) != 0.0;
  wm.semitransparent = false;
  if (const El* fill = shape->child("v:fill"))
    if (const auto op = exact_attr(*fill, "opacity")) {
      std::string_view o = *op;
      double v = 1;
      // 16.16 ("65536f" is 1), beyond the range of lengths.
      if (o.ends_with('f')) v = static_cast<double>(units::int_of(o.substr(0, o.size() - 1)).value_or(65536)) / 65536.0;
      else v = units::measure(o, 1.0f).value_or(1.0f);
      // "32768f" gives 0.5 and counts as semi-transparent; "65536f" gives 1 and does not. An
      // opacity that cannot be read falls back to 1, which is opaque.
      wm.semitransparent = v < 1.0;
    }
  return wm;
}

El numbered_watermark(El kept, uint32_t number) {
  if (kept.name == "v:shape") {
    // number_shapes examines children, not the element it is given, so a bare shape gets a
    // temporary parent and is moved out again afterwards.
    El holder("w:pict");
    holder.nodes.emplace_back(std::move(kept));
    number_shapes(holder, number, 0);
    return std::move(*holder.nodes.front().el());
  }
  number_shapes(kept, number, 0);
  return kept;
}

std::string watermark_run(const doc::Watermark& wm, uint32_t number) {
  // A run inside a header's paragraph: without the declaration a new
  // writer starts with, which would break the part it lands in.
  W w;
  w.buf.clear();
  w.open("w:r");
  w.open("w:pict");
  // The shape below refers to this definition as "#_x0000_t136", so the two ids must change
  // together.
  w.open("v:shapetype", {{"id", "_x0000_t136"},
                         {"coordsize", "21600,21600"},
                         {"o:spt", "136"},
                         {"adj", "10800"},
                         {"path", "m@7,l@8,m@5,21600l@6,21600e"}});
  w.empty("v:path", {{"textpathok", "t"}, {"o:connecttype", "custom"}});
  w.empty("v:textpath", {{"on", "t"}, {"fitshape", "t"}});
  w.close("v:shapetype");
  std::string style =
      "position:absolute;margin-left:0;margin-top:0;width:412.4pt;height:137.45pt;z-index:-251657216;"
      "mso-position-horizontal:center;mso-position-horizontal-relative:margin;mso-position-vertical:center;"
      "mso-position-vertical-relative:margin";
  if (wm.diagonal) style += ";rotation:315";
  const std::string fill = "#" + wm.color.hex();
  const std::string id = shape_id(number);
  const std::string shape_spid = spid(number);
  w.open("v:shape", {{"id", id},
                     {"o:spid", shape_spid},
                     {"type", "#_x0000_t136"},
                     {"style", style},
                     {"o:allowincell", "f"},
                     {"fillcolor", fill},
                     {"stroked", "f"}});
  // Read back as 0.5, below 1, so the flag survives a save and a load.
  if (wm.semitransparent) w.empty("v:fill", {{"opacity", ".5"}});
  // The size is nominal: "fitshape" above stretches the text to the shape's box.
  const std::string font = "font-family:\"" + wm.font + "\";font-size:1pt";
  w.empty("v:textpath", {{"style", font}, {"string", wm.text}});
  w.empty("w10:wrap", {{"anchorx", "margin"}, {"anchory", "margin"}});
  w.close("v:shape");
  w.close("w:pict");
  w.close("w:r");
  return std::move(w.buf);
}

}  // namespace brivel::docx::vml
