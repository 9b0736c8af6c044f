#include "doc/document/document_file_gaps.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"

namespace brivel::doc {
namespace {

size_t kept_in(const InlineObject& o) {
  if (const auto* image = o.as<obj::Image>()) return image->embedded ? 1 : 0;
  if (const auto* graphic = o.as<obj::Graphic>()) return graphic->graphic->embedded ? 1 : 0;
  size_t n = 0;
  if (const auto* group = o.as<obj::Group>()) {
    for (const GroupChild& member : group->children) n += kept_in(*member.obj);
  }
  return n;
}

size_t kept_in(const BlockList& blocks) {
  size_t n = 0;
  for (const auto& block : blocks) {
    if (const Paragraph* p = block->para()) {
      for (const InlineObject& o : p->objects) n += kept_in(o);
    } else if (const Table* t = block->table()) {
      for (const Row& row : t->rows) {
        for (const Cell& cell : row.cells) n += kept_in(cell.blocks);
      }
    }
  }
  return n;
}

size_t kept_in(const NoteSeparators& s) {
  size_t n = 0;
  for (const auto* list : {&s.separator, &s.continuation_separator, &s.continuation_notice}) {
    if (*list) n += kept_in(**list);
  }
  return n;
}

}  // namespace

DocumentFileGaps document_file_gaps(const Document& doc) {
  DocumentFileGaps gaps;
  gaps.pictures = doc.media.size();
  gaps.kept_parts = doc.kept_parts.size();
  gaps.kept_objects = kept_in(doc.body);
  for (const auto& [id, part] : doc.parts) gaps.kept_objects += kept_in(part.blocks);
  gaps.kept_objects += kept_in(doc.footnote_separators) + kept_in(doc.endnote_separators);
  return gaps;
}

}  // namespace brivel::doc
