/*
 * Wraps font data in HarfBuzz objects, from blob to face to font, each keeping the one before it
 * alive; faces and fonts are frozen before they are returned, so threads can share them.
 */
#include "fonts/hb_util.h"

namespace brivel::fonts::hb {

hb_blob_t* blob_of(const FontData& data) {
  const Bytes bytes = data.bytes();
  const char* ptr = reinterpret_cast<const char*>(bytes.data());
  // Clamped, since a plain cast would turn 4294967296 bytes into 0.
  const auto len = static_cast<unsigned>(std::min<size_t>(bytes.size(), 0xFFFFFFFFu));
  if (data.is_compiled_in()) return hb_blob_create(ptr, len, HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  // This owner keeps the bytes alive until HarfBuzz destroys the blob; compiled-in data needs
  // none.
  auto* keep = new std::shared_ptr<const std::vector<uint8_t>>(data.owner());
  return hb_blob_create(ptr, len, HB_MEMORY_MODE_READONLY, keep,
                        [](void* p) { delete static_cast<std::shared_ptr<const std::vector<uint8_t>>*>(p); });
}

std::shared_ptr<hb_face_t> face_of(const FontData& data, uint32_t index) {
  hb_blob_t* blob = blob_of(data);
  hb_face_t* face = hb_face_create(blob, index);
  // The face holds its own reference to the blob.
  hb_blob_destroy(blob);
  hb_face_make_immutable(face);
  return std::shared_ptr<hb_face_t>(face, hb_face_destroy);
}

std::shared_ptr<hb_font_t> font_of(const std::shared_ptr<hb_face_t>& face, const std::vector<int32_t>& coords) {
  hb_font_t* font = hb_font_create(face.get());
  // Font units throughout: the scale is the face's own units per em.
  const int upem = static_cast<int>(hb_face_get_upem(face.get()));
  hb_font_set_scale(font, upem, upem);
  if (!coords.empty()) hb_font_set_var_coords_normalized(font, coords.data(), static_cast<unsigned>(coords.size()));
  // Must come last, because HarfBuzz ignores setters on an immutable font.
  hb_font_make_immutable(font);
  return std::shared_ptr<hb_font_t>(font, hb_font_destroy);
}

}  // namespace brivel::fonts::hb
