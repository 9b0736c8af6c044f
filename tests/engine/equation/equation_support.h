#pragma once
// What the equation command tests share.

#include "cmd_support.h"
#include "doc/document/document.h"
#include "doc/math/math_edit.h"
#include "doc/math/math_linear.h"
#include "doc/object/inline_object.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace brivel::engine::eq_test {

using cmd_test::outcome;
using cmd_test::params;

/// Runs a command that must succeed.
inline json::Value ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  EXPECT_TRUE(r.has_value()) << id << " " << p << ": " << (r ? "" : r.error().to_string());
  return r ? *r : json::Value();
}

/// The equation anchored at (block, off) of the body, or nullptr.
inline const doc::obj::Equation* equation(const Session& s, uint32_t block, uint64_t off) {
  const doc::Paragraph* para = s.doc.para(doc::StoryRef::body(), doc::Path::top(block));
  if (!para) return nullptr;
  const auto found = para->object_at(off);
  return found ? found->first->as<doc::obj::Equation>() : nullptr;
}

/// The caret of the pending edit as compact JSON ("none" when not editing).
inline std::string caret(Session& s) {
  auto r = s.run("equation.get", json::Value::object());
  if (!r) return r.error().to_string();
  const json::Value* pos = r->get("pos");
  return pos && !pos->is_null() ? pos->to_compact() : "none";
}

/// A session over the paragraphs, with an equation of the linear text
/// inserted into the first one at its end and being edited.
inline Session editing(std::string_view linear, std::initializer_list<std::string_view> texts = {""}) {
  Session s = cmd_test::real_session(texts);
  json::Value p = json::Value::object({{"linear", linear}});
  EXPECT_TRUE(s.run("insert.equation", p).has_value());
  return s;
}

/// The document as its file text, for comparing whole documents.
inline std::string file_of(const Session& s) { return doc::write_document_file(s.doc); }

}  // namespace brivel::engine::eq_test

namespace brivel::engine::eq_test {

/// The error of a command that must fail, as "kind: message" with kind one
/// of bad, unavailable, failed.
inline std::string failure(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  if (r) return "succeeded: " + r->to_compact();
  switch (r.error().kind()) {
    case CmdError::Kind::BadParams: return "bad: " + r.error().message();
    case CmdError::Kind::NotAvailable: return "unavailable: " + r.error().message();
    case CmdError::Kind::Failed: return "failed: " + r.error().message();
    case CmdError::Kind::UnknownCommand: return "unknown: " + r.error().message();
  }
  return "";
}

/// The nodes of the equation at the start of the body as JSON.
inline std::string nodes_json(const Session& s, uint32_t block = 0, uint64_t off = 0) {
  const doc::obj::Equation* eq = equation(s, block, off);
  return eq ? json::Codec<doc::NodeList>::to_value(eq->math.nodes).to_compact() : "no equation";
}

/// The tags of the top-level nodes, joined by spaces.
inline std::string tags(const Session& s, uint32_t block = 0, uint64_t off = 0) {
  const doc::obj::Equation* eq = equation(s, block, off);
  if (!eq) return "no equation";
  std::string out;
  for (const doc::MNode& node : eq->math.nodes) {
    if (!out.empty()) out += ' ';
    out += node.tag();
  }
  return out;
}

}  // namespace brivel::engine::eq_test
