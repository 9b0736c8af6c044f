#pragma once
// What the comment and proofing tests share: sessions with every command,
// paragraphs with their comment anchors drawn as brackets, and the comment
// listing as compact text.

#include "cmd_support.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/review/review.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine::comments_test {

using namespace cmd_test;

inline void ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

inline std::string doc_json(const Session& s) { return doc::write_document_file(s.doc); }

inline std::string pos_text(const doc::Pos& p) {
  std::string out = p.story.is_body() ? "" : p.story.to_string() + ":";
  return out + p.path.to_string() + "@" + std::to_string(p.off);
}

/// The paragraph's text with comment starts as "[" and ends as "]" and any
/// other object as "*".
inline std::string marked_text(const doc::Document& d, doc::StoryRef story, const doc::Path& path) {
  const doc::Paragraph* p = d.para(story, path);
  if (!p) return "?";
  std::string out;
  size_t index = 0;
  for (size_t pos = 0; pos < p->text.size();) {
    if (std::string_view(p->text).substr(pos, 3) == doc::OBJECT_ANCHOR) {
      const doc::InlineObject* o = index < p->objects.size() ? &p->objects[index] : nullptr;
      out += o && o->is<doc::InlineObject::CommentStart>() ? "[" : o && o->is<doc::InlineObject::CommentEnd>() ? "]" : "*";
      ++index;
      pos += 3;
      continue;
    }
    out += p->text[pos++];
  }
  return out;
}

/// "review.comments" as "id@path:off parent=p text" items joined by "; ".
inline std::string listing(Session& s) {
  auto r = s.run("review.comments", json::Value::object());
  if (!r) return r.error().to_string();
  std::string out;
  for (const json::Value& c : *r->as_array()) {
    if (!out.empty()) out += "; ";
    out += std::to_string(*c.get("id")->as_u64()) + "@";
    const json::Value* anchor = c.get("anchor");
    if (anchor->is_null()) {
      out += "null";
    } else {
      std::string path;
      for (const json::Value& i : *anchor->get("path")->as_array()) {
        if (!path.empty()) path += '/';
        path += std::to_string(*i.as_u64());
      }
      out += path + ":" + std::to_string(*anchor->get("off")->as_u64());
    }
    const json::Value* parent = c.get("parent");
    out += " parent=" + (parent->is_null() ? std::string("null") : std::to_string(*parent->as_u64()));
    out += " " + *c.get("text")->as_string();
  }
  return out;
}

/// One key of a listed comment as compact JSON.
inline std::string listed(Session& s, uint32_t id, std::string_view key) {
  auto r = s.run("review.comments", json::Value::object());
  if (!r) return r.error().to_string();
  for (const json::Value& c : *r->as_array()) {
    if (*c.get("id")->as_u64() == id) return c.get(key)->to_compact();
  }
  return "missing";
}

}  // namespace brivel::engine::comments_test
