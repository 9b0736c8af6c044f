// The main document part.

#include "docx/write/parts.h"
#include "docx/write/story.h"

#include "doc/document/document.h"
#include "docx/xml/writer.h"

namespace brivel::docx::write {

namespace {

// A guess at the size of the main part, from the body's top level: the
// text plus the markup of each run and paragraph, tables by their cells.
size_t size_guess(const doc::BlockList& body) {
  constexpr size_t PER_PARA = 24;
  constexpr size_t PER_RUN = 64;
  constexpr size_t PER_CELL = 160;
  size_t bytes = 4096;
  for (const auto& block : body) {
    if (const doc::Paragraph* p = block->para()) {
      bytes += PER_PARA + p->text.size() + PER_RUN * p->runs.size();
    } else if (const doc::Table* t = block->table()) {
      for (const doc::Row& r : t->rows) bytes += PER_CELL * r.cells.size();
    }
  }
  return bytes + bytes / 4;
}

}  // namespace

std::string main_part(Writer& writer, PartRels& rels) {
  const doc::Document& doc = writer.doc;
  W w;
  // One allocation of about the right size: every doubling of a large
  // buffer copies it and touches fresh pages.
  w.buf.reserve(size_guess(doc.body));
  w.open("w:document", xml::body_ns());
  if (doc.settings.page_color) w.empty("w:background", {{"w:color", doc.settings.page_color->hex()}});
  w.open("w:body");
  writer.blocks(w, doc.body, rels, true, 0);
  writer.sectpr(w, doc.last_section, rels);
  w.close("w:body");
  w.close("w:document");
  return std::move(w.buf);
}

}  // namespace brivel::docx::write
