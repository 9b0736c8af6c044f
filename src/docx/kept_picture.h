#pragma once
// The parts of a picture that both the model and the picture's kept
// drawing markup (doc::Embedded) describe. The writer puts the kept markup
// back, which carries what the model does not hold; a part the model has
// changed since the file was read is written from the model instead, so
// that no edit is overwritten by what the file said. A part counts as
// changed when its print differs from the one taken when it was read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brivel::doc::obj {
struct Image;
}

namespace brivel::docx {

/// The parts, each a group of model fields with the markup written from it.
enum class PicturePart : uint8_t {
  /// Wrapping and position: the frame (inline or anchored), its distances,
  /// positions and wrap element.
  Placement,
  /// Description, title and decorative flag.
  AltText,
  /// Shown in shades of grey.
  Grey,
  /// The outline drawn around the picture.
  Outline,
  /// Shadow, glow and soft edge.
  Effects,
  /// The preset outline the picture is cut to.
  Geometry,
};
inline constexpr size_t PICTURE_PART_COUNT = 6;

using PictureParts = std::array<bool, PICTURE_PART_COUNT>;

/// One print per part, in the order of `PicturePart`.
std::vector<uint64_t> picture_prints(const doc::obj::Image& image);
/// The parts whose print differs from `read` (prints taken by
/// `picture_prints`); every part when `read` does not hold one per part.
PictureParts changed_parts(const doc::obj::Image& image, std::span<const uint64_t> read);

}  // namespace brivel::docx
