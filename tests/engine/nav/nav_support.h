#pragma once
// What the navigation tests share: small documents, positions and
// selections written compactly ("1:4" is offset 4 of body block 1,
// "3/0/1/0:2" a paragraph in a table cell, "part 2 0:1" a position in part
// 2; a selection is "anchor..focus", or one position when collapsed), and
// running a command from its JSON text.

#include "base/arc.h"
#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "engine/session.h"
#include "json/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::nav_test {

inline json::Value js(std::string_view text) { return MUST(json::parse(text)); }

inline std::string show(const doc::Pos& pos) {
  std::string out = pos.story.is_body() ? "" : "part " + std::to_string(pos.story.id) + " ";
  for (size_t k = 0; k < pos.path.size(); ++k) {
    if (k > 0) out += '/';
    out += std::to_string(pos.path[k]);
  }
  return out + ":" + std::to_string(pos.off);
}

inline std::string show(const Selection& sel) {
  if (sel.is_collapsed()) return show(sel.anchor);
  return show(sel.anchor) + ".." + show(sel.focus);
}

inline doc::Pos at(uint32_t block, uint64_t off) { return doc::Pos::body(block, off); }

inline doc::Pos at(std::vector<uint32_t> path, uint64_t off) {
  return doc::Pos{doc::StoryRef::body(), doc::Path(std::move(path)), off};
}

inline Arc<doc::Block> para(std::string_view text) {
  return doc::para_block(doc::Paragraph::with_text(text, doc::CharProps{}));
}

/// A body of one unformatted paragraph per text.
inline doc::Document paras(std::initializer_list<std::string_view> texts) {
  doc::Document d;
  d.body.clear();
  for (std::string_view text : texts) d.body.push_back(para(text));
  return d;
}

/// A paragraph whose properties run right to left.
inline Arc<doc::Block> rtl_para(std::string_view text) {
  doc::Paragraph p = doc::Paragraph::with_text(text, doc::CharProps{});
  p.props.make_mut().bidi = true;
  return doc::para_block(std::move(p));
}

/// A table of one row whose cells hold the given paragraphs.
inline Arc<doc::Block> table(std::initializer_list<std::initializer_list<std::string_view>> cells) {
  doc::Table t = doc::Table::make(1, static_cast<uint32_t>(cells.size()), 200);
  size_t c = 0;
  for (const auto& texts : cells) {
    doc::BlockList& blocks = t.rows[0].cells[c++].blocks;
    blocks.clear();
    for (std::string_view text : texts) blocks.push_back(para(text));
  }
  return doc::make_block(doc::Block(std::move(t)));
}

/// Runs a command with parameters given as JSON text; the display text of
/// its error, or "" on success.
inline std::string run(Session& s, std::string_view id, std::string_view params = "{}") {
  auto result = s.run(id, js(params));
  return result ? std::string() : result.error().to_string();
}

/// The result of a command that must succeed, as compact JSON.
inline std::string result_of(Session& s, std::string_view id, std::string_view params = "{}") {
  auto result = s.run(id, js(params));
  EXPECT_TRUE(result) << id << " " << params << ": " << result.error().to_string();
  return result ? result->to_compact() : std::string();
}

}  // namespace brivel::engine::nav_test
