#pragma once
// What the text module's tests share: documents with tables and lists, the
// body drawn as text, the caret as text.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine::text_test {

using namespace cmd_test;

/// A table of rows of cell texts (one paragraph per cell).
inline doc::Block table_of(std::vector<std::vector<std::string>> rows) {
  doc::Table table;
  for (const auto& texts : rows) {
    doc::Row row;
    for (const std::string& text : texts) {
      doc::Cell cell = doc::Cell::empty();
      cell.blocks[0] = doc::para_block(doc::Paragraph::with_text(text, {}));
      row.cells.push_back(std::move(cell));
    }
    table.rows.push_back(std::move(row));
  }
  table.grid.assign(rows.empty() ? 1 : rows[0].size(), 100.0f);
  return doc::Block(std::move(table));
}

inline void draw_blocks(const doc::BlockList& blocks, std::string& out, char sep) {
  for (size_t k = 0; k < blocks.size(); ++k) {
    if (k > 0) out += sep;
    if (const doc::Paragraph* p = blocks[k]->para()) {
      out += p->text;
    } else if (const doc::Table* t = blocks[k]->table()) {
      out += "[";
      for (size_t r = 0; r < t->rows.size(); ++r) {
        if (r > 0) out += ";";
        for (size_t c = 0; c < t->rows[r].cells.size(); ++c) {
          if (c > 0) out += ",";
          draw_blocks(t->rows[r].cells[c].blocks, out, '/');
        }
      }
      out += "]";
    }
  }
}

/// The body: paragraphs joined by "|", a table as [a,b;c,d].
inline std::string body(const Session& s) {
  std::string out;
  draw_blocks(s.doc.body, out, '|');
  return out;
}

inline std::string pos_text(const doc::Pos& p) { return p.path.to_string() + "@" + std::to_string(p.off); }

/// "path@off" of a caret, "path@off-path@off" (anchor first) of a selection.
inline std::string sel_text(const Session& s) {
  if (s.sel.is_collapsed()) return pos_text(s.sel.focus);
  return pos_text(s.sel.anchor) + "-" + pos_text(s.sel.focus);
}

inline Session session_of(doc::Document d) {
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  return s;
}

inline doc::Paragraph& para_mut(Session& s, uint32_t block) { return *s.doc.body[block].make_mut().para(); }

inline void run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

/// Types each character as its own "text.insert".
inline void type(Session& s, std::string_view text) {
  for (size_t k = 0; k < text.size();) {
    size_t len = 1;
    while (k + len < text.size() && (static_cast<unsigned char>(text[k + len]) & 0xC0) == 0x80) len += 1;
    auto r = s.run("text.insert", json::Value::object({{"text", json::Value(text.substr(k, len))}}));
    ASSERT_TRUE(r) << r.error().to_string();
    k += len;
  }
}

}  // namespace brivel::engine::text_test
