/*
 * Takes one hash for each part of a picture, so that a change to one part can be told from a
 * change to another. `part_text` picks the fields of a part, `print_of` hashes them, and
 * `changed_parts` compares fresh prints with those taken earlier. Prints are matched by position,
 * which is the numeric value of `PicturePart`.
 */
#include "docx/kept_picture.h"

#include "base/siphash.h"
#include "doc/object/drawing.h"
#include "json/codec.h"

#include <string>
#include <string_view>

namespace brivel::docx {

namespace {

uint64_t print_of(std::string_view text) {
  SipHasher13 h;
  h.write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  return h.finish();
}

// The text each part's print is taken of: the JSON form of its fields,
// plus the few fields that have none.
std::string part_text(const doc::obj::Image& image, PicturePart part) {
  switch (part) {
    case PicturePart::Placement: {
      // Size, turn and effect room are written over the kept markup always.
      doc::Float f = image.float_;
      // Alt text has a print of its own, so an edit to it must not mark the placement as changed
      // too. `f` is a copy, and the image keeps its values.
      f.alt = {};
      f.kept.reset();
      f.rot = 0;
      f.flip_h = f.flip_v = false;
      f.effect = {0, 0, 0, 0};
      return json::to_compact(f);
    }
    case PicturePart::AltText: return json::to_compact(image.float_.alt) + '\0' + image.alt;
    case PicturePart::Grey: return image.grayscale ? "1" : "0";
    case PicturePart::Outline:
      // "-" is not valid JSON, so a missing border never prints like a present one.
      return (image.border ? json::to_compact(*image.border) : std::string("-")) + '\0' +
             json::to_compact(image.border_width);
    case PicturePart::Effects: return json::to_compact(image.effects);
    case PicturePart::Geometry: {
      std::string text = image.geometry;
      // The NUL before each adjustment keeps neighbouring fields from running together.
      for (const doc::PresetAdj& a : image.geometry_adj) text += '\0' + a.name + '=' + a.formula;
      return text;
    }
  }
  return {};
}

}  // namespace

std::vector<uint64_t> picture_prints(const doc::obj::Image& image) {
  std::vector<uint64_t> out;
  out.reserve(PICTURE_PART_COUNT);
  for (size_t k = 0; k < PICTURE_PART_COUNT; ++k) out.push_back(print_of(part_text(image, static_cast<PicturePart>(k))));
  return out;
}

PictureParts changed_parts(const doc::obj::Image& image, std::span<const uint64_t> read) {
  PictureParts out{};
  const std::vector<uint64_t> now = picture_prints(image);
  // Prints of another count, such as an empty list, cannot be matched up, so every part then
  // counts as changed.
  for (size_t k = 0; k < PICTURE_PART_COUNT; ++k) out[k] = read.size() != PICTURE_PART_COUNT || read[k] != now[k];
  return out;
}

}  // namespace brivel::docx
