#pragma once
// What the SmartArt and chart tests share: the graphic object in the body,
// objects put straight into the document, and the levels of an outline.

#include "cmd_support.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"

#include <string>
#include <vector>

namespace brivel::engine::graphic_test {

/// The first graphic object of the body, or nullptr.
inline const doc::obj::Graphic* first_graphic(const Session& s) {
  for (const doc::Path& path : s.doc.para_paths(doc::StoryRef::body())) {
    for (const doc::InlineObject& o : s.doc.para(doc::StoryRef::body(), path)->objects) {
      if (const auto* g = std::get_if<doc::obj::Graphic>(&o.value)) return g;
    }
  }
  return nullptr;
}

/// A graphic of `kind` without data, as another program's file gives it,
/// anchored at (block, off) and selected.
inline void add_foreign(Session& s, doc::GraphicKind kind, uint32_t block = 0, uint64_t off = 0) {
  doc::Graphic graphic;
  graphic.kind = kind;
  graphic.w = 100;
  graphic.h = 80;
  doc::obj::Graphic object;
  object.w = 100;
  object.h = 80;
  object.graphic = Arc<doc::Graphic>(std::move(graphic));
  const doc::Pos at = doc::Pos::body(block, off);
  const doc::Pos after = MUST(s.doc.insert_object(at, object, doc::CharProps{}));
  s.sel = Selection{at, after};
}

/// A picture anchored at (block, off) and selected.
inline void add_picture(Session& s, uint32_t block = 0, uint64_t off = 0) {
  doc::obj::Image image;
  image.media = "a.png";
  image.w = 40;
  image.h = 30;
  const doc::Pos at = doc::Pos::body(block, off);
  const doc::Pos after = MUST(s.doc.insert_object(at, image, doc::CharProps{}));
  s.sel = Selection{at, after};
}

/// The item levels of a diagram's answer {"smartArt": {"items": ...}}.
inline std::vector<int> levels_of(const json::Value& answer) {
  std::vector<int> levels;
  for (const json::Value& item : *answer.get("smartArt")->get("items")->as_array()) {
    levels.push_back(static_cast<int>(*item.get("level")->as_u64()));
  }
  return levels;
}

/// The item texts of the same answer.
inline std::vector<std::string> texts_of(const json::Value& answer) {
  std::vector<std::string> texts;
  for (const json::Value& item : *answer.get("smartArt")->get("items")->as_array()) {
    texts.push_back(*item.get("text")->as_string());
  }
  return texts;
}

}  // namespace brivel::engine::graphic_test
