#pragma once
// What the text-box and WordArt tests share: text boxes and pictures put
// straight into the document, and the effects of a run as compact JSON.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "json/codec.h"

#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::art_test {

/// A floating text box anchored at (block, off) of the body, whose story
/// holds one paragraph per text; returns the story's id.
inline uint32_t add_box(Session& s, uint32_t block, uint64_t off, std::vector<std::string_view> texts = {}) {
  doc::BlockList blocks;
  for (std::string_view t : texts) blocks.push_back(doc::para_block(doc::Paragraph::with_text(t, doc::CharProps{})));
  const uint32_t id = MUST(s.doc.add_part(doc::PartKind::TextBox, std::move(blocks)));
  doc::obj::Shape box;
  box.kind = doc::ShapeKind::TextBox;
  box.w = 120;
  box.h = 60;
  box.story = id;
  box.float_.wrap = doc::Wrap::Square;
  MUST(s.doc.insert_object(doc::Pos::body(block, off), box, doc::CharProps{}));
  return id;
}

inline void add_picture(Session& s, uint32_t block, uint64_t off) {
  doc::obj::Image image;
  image.media = "a.png";
  image.w = 40;
  image.h = 30;
  MUST(s.doc.insert_object(doc::Pos::body(block, off), image, doc::CharProps{}));
}

inline void add_rectangle(Session& s, uint32_t block, uint64_t off) {
  doc::obj::Shape shape;
  shape.kind = doc::ShapeKind::Rectangle;
  shape.w = 50;
  shape.h = 20;
  MUST(s.doc.insert_object(doc::Pos::body(block, off), shape, doc::CharProps{}));
}

/// Selects the anchor at (block, off) of the body.
inline void pick(Session& s, uint32_t block, uint64_t off) { cmd_test::select(s, block, off, block, off + 3); }

/// The caret at `off` of the first paragraph of a part.
inline void caret_in(Session& s, uint32_t part, uint64_t off) {
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::part(part), doc::Path{0}, off});
}

inline const doc::Part& part(const Session& s, uint32_t id) { return s.doc.parts.at(id); }

/// The object anchored at (block, off) of the body.
inline const doc::InlineObject& object_at(const Session& s, uint32_t block, uint64_t off) {
  return *s.doc.para(doc::StoryRef::body(), doc::Path{block})->object_at(off)->first;
}

/// The text effects of a paragraph's run as compact JSON, "-" when unset.
inline std::string effects_of(const doc::Paragraph& para, size_t run) {
  const auto& fx = para.runs.at(run).props->text_effects;
  return fx ? json::to_value(**fx).to_compact() : "-";
}

inline const doc::Paragraph& para_of(const Session& s, doc::StoryRef story, uint32_t index = 0) {
  return *s.doc.para(story, doc::Path{index});
}

}  // namespace brivel::engine::art_test
