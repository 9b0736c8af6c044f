#pragma once
// What the tools tests share: sessions, typing a list of inputs, and a
// paragraph drawn with its formatting marks.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine::tools_test {

using namespace cmd_test;

inline void run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

/// Types each input: "\n" is Enter, anything else one "text.insert".
inline void type_all(Session& s, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    if (input == "\n") {
      run_ok(s, "text.newParagraph");
      continue;
    }
    json::Value p = json::Value::object({{"text", json::Value(input)}});
    auto r = s.run("text.insert", p);
    ASSERT_TRUE(r) << input << ": " << r.error().to_string();
  }
}

/// A paragraph's text with its marks: superscript as ^x^, a link as
/// [text](target), a "Hyperlink" style without a link as <x>, tracked
/// insertions as {+x+} and deletions as {-x-}.
inline std::string drawn(const doc::Paragraph& p) {
  std::string out;
  for (const doc::RunRange& r : p.run_ranges()) {
    std::string piece = p.text.substr(r.range.start, r.range.end - r.range.start);
    const doc::CharProps& c = *r.props;
    if (c.vert_align == doc::VertAlign::Superscript) piece = "^" + piece + "^";
    if (c.link) {
      piece = "[" + piece + "](" + *c.link + ")";
    } else if (c.style && *c.style == "Hyperlink") {
      piece = "<" + piece + ">";
    }
    if (c.ins) piece = "{+" + piece + "+}";
    if (c.del) piece = "{-" + piece + "-}";
    out += piece;
  }
  return out;
}

/// Body paragraphs drawn, joined by "|"; a table's cells as [a,b;c,d].
inline std::string drawn_body(const doc::BlockList& blocks) {
  std::string out;
  for (size_t k = 0; k < blocks.size(); ++k) {
    if (k > 0) out += '|';
    if (const doc::Paragraph* p = blocks[k]->para()) {
      out += drawn(*p);
    } else if (const doc::Table* t = blocks[k]->table()) {
      out += "[";
      for (size_t r = 0; r < t->rows.size(); ++r) {
        if (r > 0) out += ";";
        for (size_t c = 0; c < t->rows[r].cells.size(); ++c) {
          if (c > 0) out += ",";
          out += drawn_body(t->rows[r].cells[c].blocks);
        }
      }
      out += "]";
    }
  }
  return out;
}
inline std::string drawn_body(const Session& s) { return drawn_body(s.doc.body); }

/// A table of one row of one-paragraph cells.
inline doc::Block row_table(std::vector<std::string> texts) {
  doc::Table table;
  doc::Row row;
  for (const std::string& text : texts) {
    doc::Cell cell = doc::Cell::empty();
    cell.blocks[0] = doc::para_block(doc::Paragraph::with_text(text, {}));
    row.cells.push_back(std::move(cell));
  }
  table.rows.push_back(std::move(row));
  table.grid.assign(texts.size(), 100.0f);
  return doc::Block(std::move(table));
}

}  // namespace brivel::engine::tools_test
