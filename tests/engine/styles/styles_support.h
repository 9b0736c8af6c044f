#pragma once
// What the style command tests share: paragraphs with runs, styles by id,
// and results or error texts as compact JSON.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::engine::styles_test {

using namespace cmd_test;

inline doc::Paragraph& para_of(Session& s, uint32_t block) { return *s.doc.body[block].make_mut().para(); }
inline const doc::Paragraph& para_at(const Session& s, uint32_t block) { return *s.doc.body[block]->para(); }

/// Gives body paragraph `block` runs of these lengths and properties (the
/// lengths must add up to its text).
inline void set_runs(Session& s, uint32_t block, std::vector<std::pair<uint64_t, doc::CharProps>> runs) {
  doc::Paragraph& p = para_of(s, block);
  p.runs.clear();
  for (auto& [len, props] : runs) p.runs.push_back(doc::Run{len, std::move(props)});
}

/// Character properties from their JSON form.
inline doc::CharProps chars(std::string_view json) { return MUST(json::from_value<doc::CharProps>(params(json))); }
inline doc::ParaProps paras(std::string_view json) { return MUST(json::from_value<doc::ParaProps>(params(json))); }

/// The first style with the id; fails the test when there is none.
inline const doc::Style& style_of(const Session& s, std::string_view id) {
  const doc::Style* style = s.doc.styles->get(id);
  EXPECT_NE(style, nullptr) << id;
  static const doc::Style none;
  return style ? *style : none;
}

inline doc::Style& style_mut(Session& s, std::string_view id) {
  for (doc::Style& style : s.doc.styles.make_mut().styles) {
    if (style.id == id) return style;
  }
  ADD_FAILURE() << "no style " << id;
  return s.doc.styles.make_mut().styles.front();
}

/// A record as compact JSON with its keys in ascending order.
template <typename T>
std::string compact(const T& value) {
  return json::to_value(value).to_compact();
}

/// The runs of a body paragraph as compact JSON ([{"len", "props"}]).
inline std::string runs_of(const Session& s, uint32_t block) { return compact(para_at(s, block).runs); }

/// Puts a table of one row of these cell texts in front of body block
/// `block`; returns the position of its first cell's paragraph.
inline doc::Pos insert_table(Session& s, uint32_t block, std::vector<std::string> cells) {
  doc::Table t = doc::Table::make(1, static_cast<uint32_t>(cells.size()), 72.0f * static_cast<float>(cells.size()));
  for (size_t c = 0; c < cells.size(); ++c) {
    t.rows[0].cells[c].blocks[0] = Arc<doc::Block>(doc::Block(doc::Paragraph::with_text(cells[c], {})));
  }
  MUST(s.doc.insert_block(doc::StoryRef::body(), doc::Path::top(block), doc::Block(std::move(t))));
  return doc::Pos{doc::StoryRef::body(), doc::Path{block, 0, 0, 0}, 0};
}

inline json::Value run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  EXPECT_TRUE(r) << id << " " << p << ": " << (r ? "" : r.error().to_string());
  return r ? *r : json::Value();
}

/// A custom style to add to a sheet.
inline doc::Style custom(std::string id, std::string name, doc::StyleKind kind = doc::StyleKind::Paragraph) {
  doc::Style style;
  style.id = std::move(id);
  style.name = std::move(name);
  style.kind = kind;
  return style;
}

}  // namespace brivel::engine::styles_test
