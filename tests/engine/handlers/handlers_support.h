#pragma once
// What the tests of the tools' smaller handlers share: sessions over the
// whole command table, paragraphs with formatted pieces, and sessions over
// a short list of stand-in commands.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/tools/tools.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brivel::engine::handlers_test {

using namespace cmd_test;

inline void run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

/// One piece of a paragraph: its text and whether it is bold.
struct Piece {
  std::string text;
  bool bold = false;
};

/// A paragraph of the pieces, each bold piece a run of its own.
inline doc::Paragraph pieces(const std::vector<Piece>& parts) {
  std::string text;
  for (const Piece& part : parts) text += part.text;
  doc::Paragraph para = doc::Paragraph::with_text(text, {});
  uint64_t at = 0;
  for (const Piece& part : parts) {
    if (part.bold) {
      EXPECT_TRUE(para.format(at, at + part.text.size(), [](doc::CharProps& c) { c.bold = true; }));
    }
    at += part.text.size();
  }
  return para;
}

/// A session over the given body blocks, with every command.
inline Session session_of(std::vector<doc::Block> blocks) {
  doc::Document d;
  d.body = {};
  for (doc::Block& block : blocks) d.body.push_back(doc::make_block(std::move(block)));
  d.ensure_nonempty();
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  return s;
}

/// The text between the selection's ends when they share a paragraph.
inline std::string selected(const Session& s) {
  const auto [start, end] = s.sel.ordered();
  if (start.story != end.story || start.path != end.path) return "<across paragraphs>";
  const doc::Paragraph* para = s.doc.para(start.story, start.path);
  if (!para) return "<no paragraph>";
  return para->text.substr(start.off, end.off - start.off);
}

/// A command that answers with its parameters, standing in for one whose
/// parameters a test wants to see.
inline CmdResult<json::Value> echo(Session&, const json::Value& params) {
  return json::Value::object({{"echo", params}});
}

/// A session with the tools rows and, in front of them, the given extra
/// rows (stand-ins for the commands the tools run).
inline Session tools_session(std::vector<CommandSpec> extra, doc::Document d = doc::Document()) {
  for (const CommandSpec& spec : cmd::tools::specs()) extra.push_back(spec);
  return Session(std::move(d), std::make_shared<const Registry>(Registry(std::move(extra))));
}

/// Two sections sharing one default header (part 1), each with its own
/// footer (parts 2 and 3), and a footnote (part 4) that no section names.
inline Session two_sections() {
  doc::Document d;
  doc::Paragraph first = doc::Paragraph::with_text("first section", {});
  doc::SectionProps own;
  own.headers.default_ = 1;
  own.footers.default_ = 2;
  first.section = own;
  d.body = {doc::para_block(std::move(first)), doc::para_block(doc::Paragraph::with_text("second section", {}))};
  d.last_section.headers.default_ = 1;
  d.last_section.footers.default_ = 3;
  for (const auto& [kind, text] : std::vector<std::pair<doc::PartKind, std::string>>{
           {doc::PartKind::Header, "header"},
           {doc::PartKind::Footer, "footer one"},
           {doc::PartKind::Footer, "footer two"},
           {doc::PartKind::Footnote, "note"}}) {
    EXPECT_TRUE(d.add_part(kind, doc::BlockList{doc::para_block(doc::Paragraph::with_text(text, {}))}));
  }
  return Session(std::move(d), std::make_shared<const Registry>(cmd::registry()));
}

/// Offset `off` of the first paragraph of a part.
inline doc::Pos in_part(uint32_t part, uint64_t off) { return doc::Pos{doc::StoryRef::part(part), doc::Path{0}, off}; }

}  // namespace brivel::engine::handlers_test
