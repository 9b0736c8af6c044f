#pragma once
// What the review tests share: paragraphs built run by run with their
// tracked marks, sessions over them, and the changes as compact text.

#include "cmd_support.h"
#include "doc/document/document.h"
#include "doc/edit/fragment.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/review/review.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine::review_test {

using namespace cmd_test;

/// One run: its text and formatting.
struct R {
  std::string_view text;
  doc::CharProps props = {};
};

inline doc::CharProps ins(uint32_t rev) {
  doc::CharProps p;
  p.ins = rev;
  return p;
}
inline doc::CharProps del(uint32_t rev) {
  doc::CharProps p;
  p.del = rev;
  return p;
}
/// Inserted, then deleted by a reviewer.
inline doc::CharProps both(uint32_t i, uint32_t d) {
  doc::CharProps p = ins(i);
  p.del = d;
  return p;
}
/// Bold now, recorded as not bold under `rev`; `size` also changed when set.
inline doc::CharProps bolded(uint32_t rev, std::optional<float> size = std::nullopt, bool italic = false) {
  doc::CharProps old;
  if (italic) old.italic = true;
  doc::CharProps p = old;
  p.bold = true;
  if (size) p.size = size;
  p.fmt_change = doc::PropChange<doc::CharProps>{rev, old};
  return p;
}

inline doc::Paragraph para(std::initializer_list<R> runs, doc::CharProps mark = {}) {
  doc::Paragraph p;
  for (const R& r : runs) EXPECT_TRUE(p.insert_text(p.text.size(), r.text, r.props));
  p.mark = mark;
  return p;
}

/// Three revisions by Ann (insert, delete, format), and one move pair
/// ("move1": 3 deletes, 4 inserts).
inline std::vector<doc::Revision> revisions() {
  std::vector<doc::Revision> out = {
      doc::Revision::make(doc::RevisionKind::Insert, "Ann", "2024-01-01T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Delete, "Ann", "2024-01-02T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Format, "Bob", "2024-01-03T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Delete, "Cy", "2024-01-04T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Insert, "Cy", "2024-01-04T00:00:00Z"),
  };
  out[3].move_name = "move1";
  out[4].move_name = "move1";
  return out;
}

/// A session with every command over the given paragraphs and the
/// revisions above.
inline Session session_of(std::vector<doc::Paragraph> paras) {
  Session s = real_session({"x"});
  s.doc.body.clear();
  for (doc::Paragraph& p : paras) s.doc.body.push_back(doc::para_block(std::move(p)));
  s.doc.revisions = revisions();
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  return s;
}

inline std::string pos_text(const doc::Pos& p) {
  std::string out = p.story.is_body() ? "" : p.story.to_string() + ":";
  out += p.path.to_string() + "@" + std::to_string(p.off);
  return out;
}

/// "kind start-end" for each change, joined by "; ".
inline std::string changes_text(const Session& s) {
  std::string out;
  for (const cmd::review::Change& c : cmd::review::changes(s.doc)) {
    if (!out.empty()) out += "; ";
    out += c.kind + " " + pos_text(c.start) + "-" + pos_text(c.end);
  }
  return out;
}

inline std::string sel_text(const Session& s) { return pos_text(s.sel.anchor) + "-" + pos_text(s.sel.focus); }

/// The body's text, paragraphs joined by "|".
inline std::string body_text(const Session& s) {
  std::string out;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    if (k > 0) out += '|';
    if (const doc::Paragraph* p = s.doc.body[k]->para()) out += p->text;
  }
  return out;
}

/// The runs of body paragraph k as "text[i2][d1]" pieces.
inline std::string runs_text(const Session& s, size_t k) {
  std::string out;
  const doc::Paragraph* p = s.doc.body[k]->para();
  if (!p) return "?";
  for (const doc::RunRange& r : p->run_ranges()) {
    out += "<" + p->text.substr(r.range.start, r.range.end - r.range.start);
    if (r.props->ins) out += " i" + std::to_string(*r.props->ins);
    if (r.props->del) out += " d" + std::to_string(*r.props->del);
    if (r.props->fmt_change) out += " f";
    out += ">";
  }
  if (p->mark->ins) out += "¶i";
  if (p->mark->del) out += "¶d";
  return out;
}

inline void ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << ": " << r.error().to_string();
}

inline std::string doc_json(const Session& s) { return doc::write_document_file(s.doc); }

}  // namespace brivel::engine::review_test
