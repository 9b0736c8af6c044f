#pragma once
// The shaper's objects for our faces (internal to the fonts component).

#include "fonts/face.h"

#include <hb-ot.h>
#include <hb.h>

#include <memory>

namespace brivel::fonts::hb {

/// A blob over font data that keeps a shared buffer alive while the blob lives.
hb_blob_t* blob_of(const FontData& data);

/// The shaper's face of font data at an index (always made; check the data
/// with sfnt::Font::open first).
std::shared_ptr<hb_face_t> face_of(const FontData& data, uint32_t index);

/// An immutable font object over a face, set to normalized coordinates.
std::shared_ptr<hb_font_t> font_of(const std::shared_ptr<hb_face_t>& face, const std::vector<int32_t>& coords);

/// The font object a face is measured and shaped with: its variation
/// instance when it has one, else the default font object. Null when the
/// face has no shaper data.
inline hb_font_t* font_for(const FontFace& face) {
  if (face.shaper_instance && face.shaper_instance->font) return face.shaper_instance->font.get();
  return face.shaper_data.font.get();
}

}  // namespace brivel::fonts::hb
