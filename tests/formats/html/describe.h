#pragma once
// A flow as short readable text, so that the reader's tests compare whole
// results in one line each.
//
// A paragraph is its kind ("p", "h1".."h6", "quote", "code", "rule"),
// then " ul0"/" ol1" for list membership and level, " ^" for a page break
// before, " =l", " =c", " =r", " =j" for its alignment, ": " and its
// inlines. Plain text is written as it is; formatted text as
// "<flags|text>" (b i u s code sup sub, link=…, font=…, size=…, color=…,
// hl=…); a picture as "[img W×H alt]" (points, whole); a bookmark as
// "[#name]". A table is "table" or "table-" (borderless) followed by its
// rows in braces, each cell as "(" + its spans, shading and "th" + ")" and
// its blocks joined by " / " in brackets. Blocks are joined by "\n".

#include "formats/model/flow.h"

#include <cmath>
#include <string>

namespace html_test {

namespace model = brivel::formats::model;

inline std::string describe_fmt(const model::Fmt& f) {
  std::string out;
  const auto add = [&](const std::string& part) {
    if (!out.empty()) out += ',';
    out += part;
  };
  if (f.bold) add("b");
  if (f.italic) add("i");
  if (f.underline) add("u");
  if (f.strike) add("s");
  if (f.code) add("code");
  if (f.superscript) add("sup");
  if (f.subscript) add("sub");
  if (f.link) add("link=" + *f.link);
  if (f.font) add("font=" + *f.font);
  if (f.size) {
    std::string size = std::to_string(*f.size);
    while (size.ends_with('0')) size.pop_back();
    if (size.ends_with('.')) size.pop_back();
    add("size=" + size);
  }
  if (f.color) add("color=" + f.color->hex());
  if (f.highlight) add("hl=" + f.highlight->hex());
  return out;
}

std::string describe_blocks(const std::vector<model::FBlock>& blocks, std::string_view joint);

inline std::string describe_para(const model::Para& p) {
  std::string out;
  switch (p.kind) {
    case model::ParaKind::Normal: out = "p"; break;
    case model::ParaKind::Heading: out = "h" + std::to_string(p.level); break;
    case model::ParaKind::Title: out = "title"; break;
    case model::ParaKind::Quote: out = "quote"; break;
    case model::ParaKind::Code: out = "code"; break;
    case model::ParaKind::Rule: out = "rule"; break;
  }
  if (p.list) out += std::string(p.list->ordered ? " ol" : " ul") + std::to_string(p.list->level);
  if (p.page_break) out += " ^";
  if (p.align) {
    switch (*p.align) {
      case brivel::doc::Align::Left: out += " =l"; break;
      case brivel::doc::Align::Center: out += " =c"; break;
      case brivel::doc::Align::Right: out += " =r"; break;
      case brivel::doc::Align::Justify: out += " =j"; break;
      case brivel::doc::Align::Distribute: out += " =d"; break;
    }
  }
  out += ": ";
  for (const model::Inline& item : p.inlines) {
    if (const auto* t = item.as<model::Inline::Text>()) {
      const std::string flags = describe_fmt(t->fmt);
      out += flags.empty() ? t->text : "<" + flags + "|" + t->text + ">";
    } else if (const auto* image = item.as<model::Inline::Image>()) {
      out += "[img " + std::to_string(static_cast<int>(std::lround(image->img.width))) + "x" +
             std::to_string(static_cast<int>(std::lround(image->img.height))) + " " + image->img.alt + "]";
    } else if (const auto* mark = item.as<model::Inline::Bookmark>()) {
      out += "[#" + mark->name + "]";
    } else {
      out += "[?]";
    }
  }
  return out;
}

inline std::string describe_table(const model::FTable& t) {
  std::string out = t.borderless ? "table-" : "table";
  for (const auto& row : t.rows) {
    out += "{";
    for (const model::Cell& cell : row) {
      std::string tags;
      if (cell.covered) tags += "covered";
      if (cell.colspan != 1 || cell.rowspan != 1) {
        if (!tags.empty()) tags += ",";
        tags += std::to_string(cell.colspan) + "x" + std::to_string(cell.rowspan);
      }
      if (cell.shading) tags += (tags.empty() ? "" : ",") + std::string("sh=") + cell.shading->hex();
      if (cell.header) tags += (tags.empty() ? "" : ",") + std::string("th");
      if (!tags.empty()) out += "(" + tags + ")";
      out += "[" + describe_blocks(cell.blocks, " / ") + "]";
    }
    out += "}";
  }
  return out;
}

inline std::string describe_blocks(const std::vector<model::FBlock>& blocks, std::string_view joint) {
  std::string out;
  for (const model::FBlock& block : blocks) {
    if (!out.empty()) out += joint;
    if (const model::Para* p = block.para()) out += describe_para(*p);
    else out += describe_table(*block.table());
  }
  return out;
}

inline std::string describe(const model::Flow& flow) { return describe_blocks(flow.blocks, "\n"); }

}  // namespace html_test
