#pragma once
// What the mail-merge tests share: sessions with a recipient list, the
// body's paragraph texts and the field objects of a paragraph.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine::mailings_test {

using cmd_test::outcome;
using cmd_test::params;
using cmd_test::real_session;

/// Runs a command that must succeed and gives its result.
inline json::Value ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  EXPECT_TRUE(r.has_value()) << id << " " << p << ": " << (r ? "" : r.error().to_string());
  return r ? *r : json::Value();
}

/// Loads a list from CSV text through the command.
inline void load_csv(Session& s, std::string_view csv) {
  ok(s, "mailings.recipients", json::Value::object({{"csv", json::Value(csv)}}).to_compact());
}

/// The plain text of every paragraph of a story, table cells included.
inline std::vector<std::string> texts(const doc::Document& d, doc::StoryRef story = doc::StoryRef::body()) {
  std::vector<std::string> out;
  for (const doc::Path& path : d.para_paths(story)) out.push_back(d.para(story, path)->plain_text());
  return out;
}

/// The raw text of each top-level body paragraph ("" for a table).
inline std::vector<std::string> raw_texts(const doc::Document& d) {
  std::vector<std::string> out;
  for (const auto& block : d.body) out.push_back(block->para() ? block->para()->text : std::string());
  return out;
}

/// The instructions and results of the field objects of a body paragraph.
inline std::vector<std::pair<std::string, std::string>> fields_of(const doc::Document& d, size_t block) {
  std::vector<std::pair<std::string, std::string>> out;
  const doc::Paragraph* para = d.body[block]->para();
  if (!para) return out;
  for (const doc::InlineObject& object : para->objects) {
    if (const auto* f = object.as<doc::obj::Field>()) out.emplace_back(f->instr, f->result);
  }
  return out;
}

}  // namespace brivel::engine::mailings_test
