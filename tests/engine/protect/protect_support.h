#pragma once
// What the protection tests share: paragraphs written as patterns where
// "<n" opens editable region n for everyone, "(n" opens region n for the
// editor "Ann", ">n" closes region n (n one digit), and "[" and "]" are the
// start and end of the next content control of a list; sessions over them.

#include "cmd_support.h"
#include "doc/control/content_control.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/protect/protect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine::protect_test {

using namespace cmd_test;
using doc::InlineObject;

inline doc::Paragraph para_of(std::string_view pattern, std::vector<doc::ContentControl> controls = {}) {
  doc::Paragraph p;
  std::string pending;
  size_t next_control = 0;
  auto flush = [&] {
    if (!pending.empty()) {
      EXPECT_TRUE(p.insert_text(p.text.size(), pending, doc::CharProps{}));
    }
    pending.clear();
  };
  auto object = [&](InlineObject o) {
    flush();
    EXPECT_TRUE(p.insert_object(p.text.size(), std::move(o), doc::CharProps{}));
  };
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if ((c == '<' || c == '(' || c == '>') && i + 1 < pattern.size()) {
      const auto id = static_cast<uint32_t>(pattern[++i] - '0');
      if (c == '<') object(InlineObject::PermStart{id, "everyone", ""});
      if (c == '(') object(InlineObject::PermStart{id, "", "Ann"});
      if (c == '>') object(InlineObject::PermEnd{id});
    } else if (c == '[') {
      doc::ContentControl made = next_control < controls.size() ? controls[next_control] : doc::ContentControl();
      ++next_control;
      object(InlineObject::ControlStart{Box<doc::ContentControl>(std::move(made))});
    } else if (c == ']') {
      object(InlineObject::ControlEnd{});
    } else {
      pending += c;
    }
  }
  flush();
  return p;
}

inline doc::Document document_of(std::initializer_list<std::string_view> patterns) {
  doc::Document d;
  d.body.clear();
  for (std::string_view pattern : patterns) d.body.push_back(doc::para_block(para_of(pattern)));
  return d;
}

inline Session session_over(doc::Document d, std::optional<std::string> mode = std::nullopt) {
  d.settings.protection = std::move(mode);
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  return s;
}

inline Session session_of(std::initializer_list<std::string_view> patterns,
                          std::optional<std::string> mode = std::nullopt) {
  return session_over(document_of(patterns), std::move(mode));
}

/// "ok", "guarded" or the refusal's text.
inline std::string verdict(const Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = cmd::protect::check_before(s, id, params(p));
  if (!r) return r.error().to_string();
  return *r ? "guarded" : "ok";
}

/// The body's paragraphs' texts joined by "|", anchors shown as "#".
inline std::string texts(const Session& s) {
  std::string out;
  for (const doc::Path& path : s.doc.para_paths(doc::StoryRef::body())) {
    if (!out.empty()) out += '|';
    std::string text = s.doc.para(doc::StoryRef::body(), path)->text;
    for (size_t at = text.find(doc::OBJECT_ANCHOR); at != std::string::npos; at = text.find(doc::OBJECT_ANCHOR, at))
      text.replace(at, doc::OBJECT_ANCHOR.size(), "#");
    out += text;
  }
  return out;
}

}  // namespace brivel::engine::protect_test
