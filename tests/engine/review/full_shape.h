#pragma once
// A document's body as the tests of tracked answers judge it, block by
// block: each paragraph's text and every direct property but its recorded
// changes (style, list and level, alignment, indents...), its section
// break, and the shape of each table with its cells' paragraphs.

#include "doc/document/document.h"
#include "doc/props/para_props.h"
#include "doc/section/section_props.h"
#include "json/codec.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace brivel::engine::answers {

inline void full_shape_of(const doc::BlockList& blocks, std::string& out, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  for (const auto& block : blocks) {
    if (const doc::Paragraph* p = block->para()) {
      // Every direct property of the paragraph but its recorded changes:
      // style, list and level among them.
      const doc::ParaProps shown = p->props->formatting();
      out += indent + "P " + json::Codec<doc::ParaProps>::to_value(shown).to_compact();
      if (p->section) {
        doc::SectionProps section = *p->section;
        section.fmt_change.reset();
        out += " section " + json::Codec<doc::SectionProps>::to_value(section).to_compact();
      }
      out += " " + p->text + "\n";
    } else if (const doc::Table* t = block->table()) {
      out += indent + "Table " + std::to_string(t->rows.size()) + " rows\n";
      for (const doc::Row& row : t->rows) {
        out += indent + " Row " + std::to_string(row.cells.size()) + " cells\n";
        for (const doc::Cell& cell : row.cells) {
          out += indent + "  Cell\n";
          full_shape_of(cell.blocks, out, depth + 2);
        }
      }
    }
  }
}

// The body as a reviewer's answer is judged here, block by block.
inline std::string full_shape(const doc::Document& d) {
  std::string out;
  full_shape_of(d.body, out, 0);
  return out;
}

// The first line where two shapes differ, with its neighbours, so that a
// failure shows where it is.
inline std::string first_difference(const std::string& got, const std::string& want) {
  std::vector<std::string> a;
  std::vector<std::string> b;
  const auto lines = [](const std::string& text, std::vector<std::string>& out) {
    size_t start = 0;
    for (size_t k = text.find('\n'); k != std::string::npos; k = text.find('\n', start)) {
      out.push_back(text.substr(start, k - start));
      start = k + 1;
    }
    if (start < text.size()) out.push_back(text.substr(start));
  };
  lines(got, a);
  lines(want, b);
  size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  std::string out = fmt::format("    (block line {} of {} / {})\n", k, a.size(), b.size());
  for (size_t i = k > 0 ? k - 1 : 0; i < k + 2; ++i) {
    if (i < a.size()) out += "    got : " + a[i] + "\n";
    if (i < b.size()) out += "    want: " + b[i] + "\n";
  }
  return out;
}

}  // namespace brivel::engine::answers
