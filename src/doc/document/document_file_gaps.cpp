/*
 * Counts what a document holds that the JSON document file does not write. document_file_gaps
 * reads the sizes of the picture store and the kept parts directly, and gets the object count by
 * walking the body, the parts and the note separators. The kept_in overloads call one another:
 * blocks lead through table cells to inline objects, and a group leads to its members.
 */
#include "doc/document/document_file_gaps.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/object/shape_look.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace brivel::doc {
namespace {

// A name, or markup for older programs, kept from the file the object was
// read from.
bool keeps_frame(const Float& fl) { return fl.kept && (!(*fl.kept)->name.empty() || !(*fl.kept)->fallback_xml.empty()); }

// Adds at most 1 for a single image, graphic or shape: the checks return at the first hit, so a
// graphic with both a kept frame and embedded markup counts once.
size_t kept_in(const InlineObject& o) {
  if (const auto* image = o.as<obj::Image>()) return image->embedded || keeps_frame(image->float_) ? 1 : 0;
  if (const auto* graphic = o.as<obj::Graphic>(); graphic && keeps_frame(graphic->float_)) return 1;
  if (const auto* shape = o.as<obj::Shape>(); shape && keeps_frame(shape->float_)) return 1;
  if (const auto* group = o.as<obj::Group>(); group && keeps_frame(group->float_)) return 1;
  if (const auto* graphic = o.as<obj::Graphic>()) return graphic->graphic->embedded ? 1 : 0;
  // A shape's look beyond its fields: a named outline its kind does not
  // draw, adjust values, a gradient, pattern or see-through fill, a dash.
  if (const auto* shape = o.as<obj::Shape>()) {
    const ShapeLook* look = shape->current_look();
    if (!look) return 0;
    // The names a shape's kind is written with anyway.
    static constexpr std::string_view OWN[] = {"rect",   "roundRect",  "ellipse", "triangle",           "diamond",
                                               "line",   "rightArrow", "star5",   "heart",              "straightConnector1",
                                               "bentConnector3", "curvedConnector3"};
    // An empty preset passes as the kind's own outline, so it alone does not make the shape count;
    // a name outside OWN does.
    const bool own_kind =
        look->preset.empty() || std::find(std::begin(OWN), std::end(OWN), look->preset) != std::end(OWN);
    return look->paint || !look->dash.empty() || !look->adj.empty() || !own_kind ? 1 : 0;
  }
  // A group that gets here has no kept frame and counts as the sum of its members; other kinds of
  // object give 0.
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
  // The separators are held outside the parts map, so the loop above does not reach them.
  gaps.kept_objects += kept_in(doc.footnote_separators) + kept_in(doc.endnote_separators);
  return gaps;
}

}  // namespace brivel::doc
