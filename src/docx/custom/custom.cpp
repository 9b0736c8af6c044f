/*
 * Turns the tree of custom properties into a flat list of named, typed values. The local name of a
 * property's first child element decides its form: a name in the simple-type table keeps the text,
 * and for other names `el_xml` rebuilds the markup recursively.
 */
#include "docx/custom/custom.h"

#include "docx/xml/writer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace brivel::docx::custom {

namespace {

constexpr std::array<std::string_view, 22> SIMPLE_TYPES = {
    "i1",   "i2",  "i4",   "i8",   "r4",    "r8",    "cy",    "int",   "ui1",   "ui2",    "ui4",
    "ui8", "bstr", "uint", "bool", "date", "lpstr", "error", "clsid", "lpwstr", "decimal", "filetime",
};

constexpr size_t MAX_DEPTH = 256;

}  // namespace

void el_xml(const El& el, std::string& out, size_t depth) {
  // The element passed in with depth 0 counts as the first level, so depth 256 is still written. A
  // deeper element is dropped whole while its parent still gets its end tag, so the output stays
  // balanced.
  if (depth > MAX_DEPTH) return;
  out += '<';
  out += el.name;
  for (const Attr& a : el.attrs) {
    if (a.name.starts_with("xmlns")) continue;
    out += ' ';
    out += a.name;
    out += "=\"";
    xml::esc_into(out, a.value);
    out += '"';
  }
  if (el.nodes.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  for (const Node& n : el.nodes) {
    if (const std::string* text = n.text()) xml::esc_into(out, *text);
    else if (const El* child = n.el()) el_xml(*child, out, depth + 1);
  }
  out += "</";
  out += el.name;
  out += '>';
}

std::vector<doc::CustomProp> read(const El& root) {
  std::vector<doc::CustomProp> out;
  size_t seen = 0;
  for (const El& prop : root.els()) {
    if (prop.local() != "property") continue;
    // Counted before the checks below, so properties skipped for lacking a name or value also use
    // up the limit.
    if (seen++ == MAX_PROPERTIES) break;
    const auto name = prop.attr("name");
    if (!name || name->empty()) continue;
    const El* value = prop.els().first();
    if (!value) continue;
    doc::CustomProp p;
    p.name = std::string(*name);
    const std::string_view local = value->local();
    if (std::find(SIMPLE_TYPES.begin(), SIMPLE_TYPES.end(), local) != SIMPLE_TYPES.end()) {
      p.kind = std::string(local);
      p.value = value->text();
    } else {
      p.kind = "raw";
      el_xml(*value, p.value, 0);
    }
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace brivel::docx::custom
