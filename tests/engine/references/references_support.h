#pragma once
// What the references tests share: documents built from styled paragraphs,
// the fields and bookmarks they hold, and compact views of what commands
// leave behind.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/page_layouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine::refs_test {

using cmd_test::outcome;
using cmd_test::params;

/// A paragraph of the body: its text and its own style id (none: empty).
struct Para {
  std::string text;
  std::string style;
};

inline doc::Paragraph make_para(const Para& p) {
  doc::Paragraph para = doc::Paragraph::with_text(p.text, doc::CharProps{});
  if (!p.style.empty()) para.props.make_mut().style = p.style;
  return para;
}

/// A session over the paragraphs, with every command; the caret at the
/// start of the body. With `laid_out`, pages come from page layout.
inline Session session_of(const std::vector<Para>& paras, bool laid_out = false) {
  doc::Document d;
  d.body.clear();
  for (const Para& p : paras) d.body.push_back(doc::para_block(make_para(p)));
  d.ensure_nonempty();
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  if (laid_out) s.layouter = std::make_shared<PageLayouter>();
  return s;
}

/// Appends a simple field to the end of a body paragraph.
inline void add_field(Session& s, uint32_t block, std::string instr, std::string result = "", bool locked = false) {
  doc::Paragraph& para = *MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(block)));
  MUST(para.insert_object(para.text.size(), doc::obj::Field{std::move(instr), std::move(result), locked, false},
                          doc::CharPropsRef()));
}

/// The body paragraph at a top-level index.
inline const doc::Paragraph& body_para(const Session& s, size_t block) {
  static const doc::Paragraph none;
  const doc::Paragraph* p = s.doc.body.size() > block ? s.doc.body[block]->para() : nullptr;
  return p ? *p : none;
}

/// "style:plain text" of every top-level body block, tables as "[table]".
inline std::vector<std::string> outline_of(const Session& s) {
  std::vector<std::string> out;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    const doc::Paragraph* p = s.doc.body[k]->para();
    if (!p) {
      out.push_back("[table]");
      continue;
    }
    const std::string style = p->props->style ? std::string(*p->props->style) : std::string();
    out.push_back(style + ":" + p->plain_text());
  }
  return out;
}

/// The instructions and results of a paragraph's simple fields, as
/// "instr=result" joined by " | ".
inline std::string fields_of(const doc::Paragraph& p) {
  std::string out;
  for (const doc::InlineObject& o : p.objects) {
    const auto* f = o.as<doc::obj::Field>();
    if (!f) continue;
    if (!out.empty()) out += " | ";
    out += f->instr + "=" + f->result;
  }
  return out;
}

/// The names of a paragraph's bookmark starts and ends as "[name" and
/// "name]" at their byte offsets: "0:[_Toc000000001 5:_Toc000000001]".
inline std::string bookmarks_of(const doc::Paragraph& p) {
  std::string out;
  const std::vector<uint64_t> at = p.object_offsets();
  for (size_t k = 0; k < at.size() && k < p.objects.size(); ++k) {
    std::string item;
    if (const auto* b = p.objects[k].as<doc::obj::BookmarkStart>()) item = "[" + b->name;
    if (const auto* b = p.objects[k].as<doc::obj::BookmarkEnd>()) item = b->name + "]";
    if (item.empty()) continue;
    if (!out.empty()) out += " ";
    out += std::to_string(at[k]) + ":" + item;
  }
  return out;
}

/// Runs a command that must succeed and returns its result.
inline json::Value ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  EXPECT_TRUE(r.has_value()) << id << " " << p << ": " << (r ? "" : r.error().to_string());
  return r ? *r : json::Value();
}

inline std::string doc_json(const Session& s) { return doc::write_document_file(s.doc); }

}  // namespace brivel::engine::refs_test
