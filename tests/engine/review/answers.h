#pragma once
// What the tests of tracked answers share: the fixtures, sessions over a
// shared command table, a document's shape as text (what a reviewer's
// answer must give back), and the document as a reader of the accepted
// text sees it, mapped onto the positions of a tracked document.

#include "review_support.h"

#include "docx/docx.h"
#include "docx/write/write.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::engine::answers {

using namespace review_test;

inline std::shared_ptr<const Registry> shared_registry() {
  static const std::shared_ptr<const Registry> table = std::make_shared<const Registry>(cmd::registry());
  return table;
}

/// A session over the document with every command, a fixed user and a
/// clock that stands still (one user's quick edits share their revisions).
inline Session session_over(doc::Document d) {
  Session s(std::move(d), shared_registry());
  s.clock = [] { return int64_t{1709629622}; };
  s.user_name = "Ann";
  s.clamp_selection();
  return s;
}

inline std::vector<uint8_t> data_bytes(const std::string& name) {
  std::ifstream in(std::string(BRIVEL_REVIEW_DATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  return {s.begin(), s.end()};
}

inline doc::Document read_docx(std::span<const uint8_t> bytes) { return MUST(docx::read::read(bytes)); }

inline doc::Document docx_round_trip(const doc::Document& d) {
  return read_docx(MUST(docx::write::write_as(d, docx::Flavor::Document)));
}

namespace detail {

inline void shape_of(const doc::BlockList& blocks, std::string& out, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  for (size_t k = 0; k < blocks.size(); ++k) {
    const doc::Block& block = *blocks[k];
    if (const doc::Paragraph* p = block.para()) {
      out += indent + "P[";
      out += p->props->style ? *p->props->style : "";
      if (p->props->numbering && p->props->numbering->num != 0) {
        out += " list" + std::to_string(p->props->numbering->level);
      }
      out += "] " + p->text + "\n";
    } else if (const doc::Table* t = block.table()) {
      out += indent + "Table " + std::to_string(t->rows.size()) + " rows\n";
      for (const doc::Row& row : t->rows) {
        out += indent + " Row " + std::to_string(row.cells.size()) + " cells\n";
        for (const doc::Cell& cell : row.cells) {
          out += indent + "  Cell\n";
          shape_of(cell.blocks, out, depth + 2);
        }
      }
    }
  }
}

}  // namespace detail

/// The body as a reviewer's answer is judged: each paragraph's text, style
/// and list level, and the shape of each table with its cells' paragraphs.
inline std::string shape(const doc::Document& d) {
  std::string out;
  detail::shape_of(d.body, out, 0);
  return out;
}

/// A copy of the document with every change accepted (or rejected).
inline doc::Document resolved(const doc::Document& d, bool accept) {
  Session s = session_over(d);
  auto r = s.run(accept ? "review.acceptAll" : "review.rejectAll", params("{}"));
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  EXPECT_TRUE(cmd::review::changes(s.doc).empty());
  return std::move(s.doc);
}

// ------------------------------------------------------------ the accepted view

/// A piece of a visible paragraph: bytes [from, to) of the tracked
/// paragraph at `path`, standing at `at` in the visible paragraph.
struct Seg {
  doc::Path path;
  uint64_t from = 0;
  uint64_t to = 0;
  uint64_t at = 0;
};

/// A paragraph of the document as accepting all would leave it, with where
/// its text lies in the tracked document.
struct Visible {
  doc::Path first;  // the tracked paragraph it starts with
  std::vector<Seg> segs;
  std::string text;
  /// The path of the block list holding it (the first path without its
  /// last index).
  std::vector<uint32_t> container;
};

namespace detail {

inline bool row_gone(const doc::Row& row) { return row.props.del.has_value(); }

inline bool table_present(const doc::Table& t) {
  for (const doc::Row& row : t.rows) {
    if (!row_gone(row)) return true;
  }
  return false;
}

inline void visible_in(const doc::BlockList& blocks, const doc::Path& prefix, std::vector<Visible>& out) {
  std::vector<size_t> present;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const doc::Table* t = blocks[i]->table();
    if (!t || table_present(*t)) present.push_back(i);
  }
  std::optional<Visible> group;
  // Whether a paragraph comes before the group's first paragraph.
  bool after_para = false;
  for (size_t k = 0; k < present.size(); ++k) {
    const size_t i = present[k];
    doc::Path path = prefix;
    path.push(static_cast<uint32_t>(i));
    if (const doc::Paragraph* p = blocks[i]->para()) {
      if (!group) {
        group = Visible{path, {}, "", prefix.indices};
        after_para = k > 0 && blocks[present[k - 1]]->is_para();
      }
      for (const doc::RunRange& run : p->run_ranges()) {
        if (run.props->del || run.range.end == run.range.start) continue;
        group->segs.push_back(Seg{path, run.range.start, run.range.end, group->text.size()});
        group->text += p->text.substr(run.range.start, run.range.end - run.range.start);
      }
      const bool next_para = k + 1 < present.size() && blocks[present[k + 1]]->is_para();
      if (p->mark->del && next_para) continue;
      // Paragraphs joined by deleted breaks, with nothing left to read and
      // the last break deleted too, go whole once accepted: before a table,
      // or after a paragraph at the end of their list.
      const bool next_table = k + 1 < present.size();
      if (p->mark->del && group->text.empty() && !p->section && (next_table || after_para)) {
        group.reset();
        continue;
      }
      out.push_back(std::move(*group));
      group.reset();
    } else if (const doc::Table* t = blocks[i]->table()) {
      for (uint32_t r = 0; r < t->rows.size(); ++r) {
        if (row_gone(t->rows[r])) continue;
        for (uint32_t c = 0; c < t->rows[r].cells.size(); ++c) {
          doc::Path cell = path;
          cell.push(r);
          cell.push(c);
          visible_in(t->rows[r].cells[c].blocks, cell, out);
        }
      }
    }
  }
  if (group) out.push_back(std::move(*group));
}

}  // namespace detail

/// The body's paragraphs as accepting every change would leave them, in
/// reading order (table cells included).
inline std::vector<Visible> visible(const doc::Document& d) {
  std::vector<Visible> out;
  detail::visible_in(d.body, doc::Path{}, out);
  return out;
}

/// The tracked position of offset `off` of a visible paragraph: just after
/// the visible character before it (so before any deleted text that
/// follows), offset 0 of its first paragraph at its start.
inline doc::Pos tracked_pos(const Visible& v, uint64_t off) {
  if (off > 0) {
    for (const Seg& s : v.segs) {
      if (s.at < off && off <= s.at + (s.to - s.from)) return doc::Pos{doc::StoryRef::body(), s.path, s.from + off - s.at};
    }
  }
  return doc::Pos{doc::StoryRef::body(), v.first, 0};
}

}  // namespace brivel::engine::answers
