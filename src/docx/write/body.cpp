// The main document part, and the styles and numbering parts in their
// plainest form.

#include "docx/write/parts.h"
#include "docx/write/story.h"

#include "doc/core/document.h"
#include "docx/xml/writer.h"

namespace brivel::docx::write {

std::string main_part(Writer& writer, PartRels& rels) {
  const doc::Document& doc = writer.doc;
  W w;
  // Most of a body's bytes are its text; reserving up front saves the
  // buffer's doublings on large documents.
  w.buf.reserve(4096);
  w.open("w:document", xml::body_ns());
  if (doc.settings.page_color) w.empty("w:background", {{"w:color", doc.settings.page_color->hex()}});
  w.open("w:body");
  writer.blocks(w, doc.body, rels, true, 0);
  writer.sectpr(w, doc.last_section, rels);
  w.close("w:body");
  w.close("w:document");
  return std::move(w.buf);
}

std::string styles_part(const doc::Document& doc) {
  (void)doc;
  W w;
  w.open("w:styles", xml::body_ns());
  w.close("w:styles");
  return std::move(w.buf);
}

std::string numbering_part(const doc::Document& doc) {
  (void)doc;
  W w;
  w.open("w:numbering", xml::body_ns());
  w.close("w:numbering");
  return std::move(w.buf);
}

}  // namespace brivel::docx::write
