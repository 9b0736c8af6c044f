#pragma once
// What the index tests share: documents with XE fields and a compact view
// of the index they give.

#include "engine/cmd/index/index.h"
#include "references/references_support.h"

#include <string>
#include <vector>

namespace brivel::engine::index_test {

using namespace refs_test;

/// Puts a simple field at a byte offset of a body paragraph.
inline void field_at(Session& s, uint32_t block, uint64_t off, std::string instr) {
  doc::Paragraph& para = *MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(block)));
  MUST(para.insert_object(off, doc::obj::Field{std::move(instr), "", false, false}, doc::CharPropsRef()));
}

/// A session whose paragraphs each start a new page (the first on page 1)
/// when `pages`, laid out; paragraph k holds XE fields of `entries[k]`.
inline Session with_entries(const std::vector<std::vector<std::string>>& entries, bool pages = false) {
  std::vector<Para> paras;
  for (size_t k = 0; k < entries.size(); ++k) paras.push_back({"p" + std::to_string(k + 1), ""});
  Session s = session_of(paras, pages);
  for (size_t k = 0; k < entries.size(); ++k) {
    if (pages && k > 0) {
      MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(k))))
          ->props.make_mut()
          .page_break_before = true;
    }
    for (const std::string& instr : entries[k]) add_field(s, static_cast<uint32_t>(k), instr);
  }
  return s;
}

/// The lines of the body's index: the text, with "  " per level of indent
/// beyond the first, "*" around bold and "_" around italic pieces.
inline std::vector<std::string> index_lines(const Session& s) {
  std::vector<std::string> out;
  const auto found = cmd::index::index_field(s.doc.body);
  if (!found) return out;
  for (size_t k = found->first + 1; k < s.doc.body.size(); ++k) {
    const doc::Paragraph* p = s.doc.body[k]->para();
    if (!p || !p->props->style || *p->props->style != "ListEntry") break;
    std::string line;
    const float indent = p->props->indent_left.value_or(0);
    for (float at = 36; at <= indent; at += 18) line += "  ";
    for (const doc::RunRange& run : p->run_ranges()) {
      const std::string text = p->text.substr(run.range.start, run.range.end - run.range.start);
      const bool b = run.props->bold.value_or(false), i = run.props->italic.value_or(false);
      line += (b ? "*" : "") + std::string(i ? "_" : "") + text + (i ? "_" : "") + (b ? "*" : "");
    }
    out.push_back(line);
  }
  return out;
}

/// Appends a paragraph holding an INDEX field with `instr` and rebuilds it.
inline std::vector<std::string> built(Session& s, const std::string& instr, uint8_t leader = cmd::index::KEEP_LEADER) {
  const uint32_t at = static_cast<uint32_t>(s.doc.body.size());
  MUST(s.doc.insert_block(doc::StoryRef::body(), doc::Path::top(at), doc::Block(doc::Paragraph())));
  add_field(s, at, instr);
  auto r = cmd::index::rebuild(s, at, leader);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
  return index_lines(s);
}

}  // namespace brivel::engine::index_test
