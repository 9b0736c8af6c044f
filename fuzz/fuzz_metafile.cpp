// EMF and WMF playback on hostile bytes, then placing the picture into a
// box with a crop: a picture that parses must place without fault, and
// every bitmap it keeps holds exactly its pixels.
#include "metafile/picture.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel::metafile;
  auto picture = parse(std::span<const uint8_t>(data, size));
  if (!picture) return 0;
  for (const PlacedItem& item : picture->place({10, 20, 210, 170}, {0.1f, 0, 0.2f, 0.05f}))
    if (const auto* b = std::get_if<PlacedBitmap>(&item); b && b->index >= picture->items.size()) std::abort();
  for (Item& item : picture->items) {
    const auto* b = std::get_if<BitmapData>(&item.value);
    const uint64_t want = b ? uint64_t(b->width) * b->height * 4 : 0;
    if (auto px = item.take_pixels(); px && px->pixels.size() != want) std::abort();
  }
  return 0;
}
