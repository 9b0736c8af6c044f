#pragma once
// A document whose picture store holds metafile tables of data/, for the
// painters' tests.

#include "metafile/fixture.h"

#include "doc/document/document.h"
#include "layout/display/draw.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace brivel::metafile::test {

/// A document with each table `name.hex` stored under `name`.
inline doc::Document document_with(std::initializer_list<const char*> names) {
  doc::Document doc;
  for (const char* name : names)
    doc.media[name] = std::make_shared<const std::vector<uint8_t>>(fixture(std::string(name) + ".hex"));
  return doc;
}

/// A picture item showing `name` in `rect`.
inline layout::display::Draw picture_item(const char* name, ::brivel::geom::Rect rect, std::array<float, 4> crop = {},
                                          float alpha = 1) {
  return layout::display::Draw{layout::display::draw::Picture{name, rect, crop, alpha}};
}

}  // namespace brivel::metafile::test
