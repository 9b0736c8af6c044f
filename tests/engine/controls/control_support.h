#pragma once
// What the content-control tests share: paragraphs built from a pattern in
// which "[" and "]" stand for a control's start and end anchors, and the
// body drawn back the same way.

#include "cmd_support.h"
#include "doc/document/control.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine::controls_test {

using namespace cmd_test;
using doc::ContentControl;
using doc::ControlKind;

/// A control of the kind with the kind's placeholder and the lock.
inline ContentControl control(ControlKind kind, doc::ControlLock lock = doc::ControlLock::Unlocked) {
  ContentControl c = ContentControl::make(std::move(kind));
  c.lock = lock;
  return c;
}

/// A paragraph from a pattern: each "[" opens the next of the controls,
/// each "]" closes the innermost; the rest is text.
inline doc::Paragraph para_of(std::string_view pattern, std::vector<ContentControl> controls = {}) {
  doc::Paragraph p;
  size_t next = 0;
  std::string pending;
  auto flush = [&] {
    if (!pending.empty()) {
      EXPECT_TRUE(p.insert_text(p.text.size(), pending, doc::CharProps{}));
    }
    pending.clear();
  };
  for (char c : pattern) {
    if (c != '[' && c != ']') {
      pending += c;
      continue;
    }
    flush();
    const uint64_t end = p.text.size();
    if (c == '[') {
      EXPECT_LT(next, controls.size()) << pattern;
      ContentControl made = next < controls.size() ? controls[next] : ContentControl();
      ++next;
      EXPECT_TRUE(
          p.insert_object(end, doc::InlineObject(doc::InlineObject::ControlStart{Box<ContentControl>(std::move(made))}),
                          doc::CharProps{}));
    } else {
      EXPECT_TRUE(p.insert_object(end, doc::InlineObject(doc::InlineObject::ControlEnd{}), doc::CharProps{}));
    }
  }
  flush();
  return p;
}

inline Session session_of_document(doc::Document d) {
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  return s;
}

inline Session session_of(std::vector<doc::Paragraph> paras) {
  doc::Document d;
  d.body.clear();
  for (doc::Paragraph& p : paras) d.body.push_back(doc::para_block(std::move(p)));
  return session_of_document(std::move(d));
}

/// A session over one paragraph made from a pattern.
inline Session session_of(std::string_view pattern, std::vector<ContentControl> controls = {}) {
  std::vector<doc::Paragraph> paras;
  paras.push_back(para_of(pattern, std::move(controls)));
  return session_of(std::move(paras));
}

inline std::string draw(const doc::Paragraph& p) {
  std::string out;
  for (size_t k = 0; k < p.text.size();) {
    if (std::string_view(p.text).substr(k).starts_with(doc::OBJECT_ANCHOR)) {
      auto found = p.object_at(k);
      out += found && found->first->is<doc::InlineObject::ControlStart>() ? "["
             : found && found->first->is<doc::InlineObject::ControlEnd>() ? "]"
                                                                          : "*";
      k += doc::OBJECT_ANCHOR.size();
    } else {
      out += p.text[k++];
    }
  }
  return out;
}

/// The body's paragraphs drawn with "[" and "]" for the anchors, joined by
/// "|".
inline std::string body(const Session& s) {
  std::string out;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    if (k > 0) out += "|";
    if (const doc::Paragraph* p = s.doc.body[k]->para()) out += draw(*p);
  }
  return out;
}

inline std::string pos_text(const doc::Pos& p) { return p.path.to_string() + "@" + std::to_string(p.off); }

/// "path@off" of a caret, "path@off-path@off" (anchor first) of a selection.
inline std::string sel_text(const Session& s) {
  if (s.sel.is_collapsed()) return pos_text(s.sel.focus);
  return pos_text(s.sel.anchor) + "-" + pos_text(s.sel.focus);
}

/// The controls of the body in the order of the scan.
inline std::vector<doc::ControlRange> ranges(const Session& s) { return s.doc.control_ranges(doc::StoryRef::body()); }

/// The control of the body that starts first (the outer one of a nest).
inline ContentControl first(const Session& s) {
  auto all = ranges(s);
  EXPECT_FALSE(all.empty());
  const doc::ControlRange* best = nullptr;
  for (const doc::ControlRange& r : all) {
    if (!best || r.start < best->start) best = &r;
  }
  return best ? best->control : ContentControl();
}

/// The character style of the character at off of body paragraph `block`.
inline std::string style_at(const Session& s, uint32_t block, uint64_t off) {
  const doc::Paragraph* p = s.doc.body[block]->para();
  uint64_t end = 0;
  for (const doc::Run& r : p->runs) {
    end += r.len;
    if (end > off) return r.props->style ? std::string(*r.props->style) : "";
  }
  return "(mark)";
}

inline void run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

}  // namespace brivel::engine::controls_test
