#pragma once
// Small builders for documents whose paragraphs hold inline objects.
#include "doc/document/document.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc::testing {

/// A paragraph built from text pieces and objects in order.
struct P {
  Paragraph p;
  P& t(std::string_view s) {
    p.text += s;
    return *this;
  }
  P& o(InlineObject obj) {
    p.text += OBJECT_ANCHOR;
    p.objects.push_back(std::move(obj));
    return *this;
  }
  Arc<Block> block() const { return para_block(p); }
};

/// A paragraph holding only the given objects.
inline Arc<Block> objects_para(std::vector<InlineObject> objects) {
  P b;
  for (InlineObject& o : objects) b.o(std::move(o));
  return b.block();
}

/// A 1×1 table whose cell holds the blocks.
inline Arc<Block> table_of(BlockList cell) {
  Table t = Table::make(1, 1, 100);
  t.rows[0].cells[0].blocks = std::move(cell);
  return make_block(Block(std::move(t)));
}

inline InlineObject image(std::string media) {
  InlineObject::Image i;
  i.media = std::move(media);
  return InlineObject(std::move(i));
}

inline InlineObject shape(std::optional<uint32_t> box, uint32_t id = 0) {
  InlineObject::Shape s;
  s.story = box;
  s.extra.id = id;
  return InlineObject(std::move(s));
}

inline InlineObject group(std::vector<InlineObject> members) {
  InlineObject::Group g;
  for (InlineObject& m : members) g.children.emplace_back(0.0f, 0.0f, std::move(m));
  return InlineObject(std::move(g));
}

inline InlineObject note_ref(uint32_t id, NoteKind kind = NoteKind::Footnote) {
  InlineObject::NoteRef n;
  n.id = id;
  n.kind = kind;
  return InlineObject(n);
}

}  // namespace brivel::doc::testing
