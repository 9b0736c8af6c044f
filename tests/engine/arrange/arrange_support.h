#pragma once
// What the arrange tests share: documents written as JSON text, laid out by
// the program's own page layout, and reading objects back.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "engine/io/io.h"
#include "engine/page_layouter.h"
#include "json/codec.h"
#include "layout/page/placed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine::arrange_test {

/// One object anchor in a paragraph's text.
inline const std::string ANCHOR = "\xEF\xBF\xBC";

/// A body paragraph of single 20 pt lines with no space around it, so that
/// on a Letter page paragraph k (one line each) begins at 72 + 20 k.
inline std::string para(const std::string& text, const std::vector<std::string>& objects = {}) {
  std::string out = R"({"kind":"para","text":")" + text + R"(","runs":[{"len":)" + std::to_string(text.size()) +
                    R"(}],"props":{"lineSpacing":{"rule":"exactly","value":20},"spaceBefore":0,"spaceAfter":0})";
  if (!objects.empty()) {
    out += R"(,"objects":[)";
    for (size_t k = 0; k < objects.size(); ++k) out += (k ? "," : "") + objects[k];
    out += "]";
  }
  return out + "}";
}

/// A paragraph of `anchors` anchors followed by `words` words of text.
inline std::string long_para(size_t words, const std::vector<std::string>& objects = {}) {
  std::string text;
  for (size_t k = 0; k < objects.size(); ++k) text += ANCHOR;
  for (size_t k = 0; k < words; ++k) text += k ? " word" : "Word";
  return para(text, objects);
}

/// A float record; `frame` is "page" for both references, or "column" and
/// "paragraph".
inline std::string placement(float x, float y, const std::string& wrap = "inFrontOfText", const std::string& extra = "",
                             bool page_frame = true) {
  return R"({"wrap":")" + wrap + R"(","hRel":")" + (page_frame ? "page" : "column") + R"(","vRel":")" +
         (page_frame ? "page" : "paragraph") + R"(","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) +
         extra + "}";
}

/// A shape of `kind` floating at page (x, y), w × h.
inline std::string shape(const std::string& kind, float x, float y, float w, float h, const std::string& more = "",
                         const std::string& wrap = "inFrontOfText") {
  return R"({"type":"shape","kind":")" + kind + R"(","w":)" + std::to_string(w) + R"(,"h":)" + std::to_string(h) +
         R"(,"stroke":[0,0,0],"stroke_width":0.75,"float":)" + placement(x, y, wrap) + more + "}";
}

/// A document from its body paragraphs, with optional members after the
/// body ("parts", "lastSection" and so on).
inline std::string document(const std::vector<std::string>& paras, const std::string& rest = "") {
  std::string out = R"({"body":[)";
  for (size_t k = 0; k < paras.size(); ++k) out += (k ? "," : "") + paras[k];
  return out + "]" + rest + "}";
}

/// A session over the document with every command and page layout.
inline Session laid(const std::string& json) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(json.data()), json.size());
  auto read = io::open_bytes("doc.json", bytes);
  EXPECT_TRUE(read) << (read ? "" : read.error());
  Session s(read ? std::move(*read) : doc::Document(), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  s.layouter = std::make_shared<PageLayouter>();
  return s;
}

/// Selects the object whose anchor is at (block, offset) of the body.
inline void pick(Session& s, uint32_t block, uint64_t off) { cmd_test::select(s, block, off, block, off + 3); }

/// The object anchored at the body position.
inline const doc::InlineObject* object_at(const Session& s, const doc::Pos& pos) {
  const doc::Paragraph* para = s.doc.para(pos.story, pos.path);
  auto hit = para ? para->object_at(pos.off) : std::nullopt;
  return hit ? hit->first : nullptr;
}
inline const doc::InlineObject* object_at(const Session& s, uint32_t block, uint64_t off) {
  return object_at(s, doc::Pos::body(block, off));
}

/// The placement of the object at the position (a picture, shape or group).
inline doc::Float float_at(const Session& s, uint32_t block, uint64_t off) {
  const doc::InlineObject* o = object_at(s, block, off);
  if (!o) return {};
  if (const auto* k = o->as<doc::obj::Shape>()) return k->float_;
  if (const auto* k = o->as<doc::obj::Image>()) return k->float_;
  if (const auto* k = o->as<doc::obj::Group>()) return k->float_;
  return {};
}

/// Where the object at the position is laid out now.
inline std::optional<layout::page::ObjectHit> laid_at(Session& s, const doc::Pos& pos) {
  auto pages = s.layout();
  const layout::page::DocLayout* d = pages ? pages->doc_layout() : nullptr;
  if (!d) return std::nullopt;
  return d->object(pos, 0);
}

}  // namespace brivel::engine::arrange_test
