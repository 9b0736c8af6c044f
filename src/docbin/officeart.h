#pragma once
// Office Art records: the drawings and pictures of a Word 97-2003 file.
//
// One block of the table stream holds the drawing group (with the blip
// store, the file's pictures) and one drawing per document kind (the main
// text and the headers), each a tree of group and shape containers. This
// reads that block into the blip store's entries and, per drawing, the
// shapes by id with their properties; and it decodes blips into picture
// bytes. Every record is clipped to what exists around it, and one budget
// of record headers bounds the whole read.

#include "doc/props/color.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brivel::docbin::officeart {

/// The most record headers one content block may make the reader parse.
inline constexpr uint64_t MAX_RECORDS = 200'000;
/// The most blip-store entries kept.
inline constexpr size_t MAX_BLIPS = 10'000;
/// The deepest group kept below a drawing's top group.
inline constexpr uint32_t MAX_GROUP_DEPTH = 11;
/// The longest description kept, in UTF-16 units.
inline constexpr size_t MAX_DESCRIPTION = 4096;
/// The most bytes a metafile blip may inflate to.
inline constexpr uint64_t MAX_METAFILE_BYTES = 0x4000000;
/// The most allocation a DIB blip may ask of its decoder.
inline constexpr uint64_t MAX_DIB_BYTES = 0x10000000;

/// Record headers left to parse.
struct Budget {
  uint64_t left = MAX_RECORDS;
};

/// One record: its body clipped to the enclosing bytes.
struct Rec {
  std::span<const uint8_t> body;
  uint16_t instance = 0;
  uint16_t type = 0;
};

/// The records of `body`, one after another, while the budget lasts.
std::vector<Rec> children(std::span<const uint8_t> body, Budget& budget);

/// The properties the reader uses of one shape.
struct Props {
  std::string description;
  std::optional<uint32_t> pib;
  std::optional<uint32_t> line_width;
  std::optional<uint32_t> posh, posrelh, posv, posrelv;
  /// Left, top, right, bottom, EMU.
  std::array<std::optional<int32_t>, 4> wrap_distances;
  /// Left, top, right, bottom fractions, each 0 to 0.99.
  std::array<float, 4> crop = {0, 0, 0, 0};
  std::optional<doc::Rgb> fill;
  std::optional<doc::Rgb> line;
  float rotation = 0;
  std::optional<bool> filled;
  std::optional<bool> lined;

  /// Applies one property table (its record's instance and body).
  void apply(uint16_t count, std::span<const uint8_t> body);
};

struct Shape {
  Props props;
  /// The shape type (its FSP's instance).
  uint16_t type = 0;
  uint32_t id = 0;
  uint32_t flags = 0;
  std::optional<std::array<int32_t, 4>> group_rect;
  std::optional<std::array<int32_t, 4>> child_anchor;
  bool has_text_box = false;

  bool deleted() const { return (flags & 0x8) != 0; }
};

/// A shape or a group with its own shape and children.
struct Node {
  Shape shape;
  bool group = false;
  std::vector<Node> children;
};

struct Content {
  /// FBSE bodies in blip-store order (views of the table stream).
  std::vector<std::span<const uint8_t>> bse;
  std::map<uint32_t, Node> main;
  std::map<uint32_t, Node> header;
};

Content content(std::span<const uint8_t> bytes);
std::optional<Node> group(std::span<const uint8_t> body, uint32_t depth, Budget& budget);
Shape shape(std::span<const uint8_t> body, Budget& budget);

/// A decoded picture: its bytes, extension and whether it stays in a form
/// that cannot be drawn.
struct Blip {
  std::vector<uint8_t> bytes;
  std::string ext;
  bool raw = false;
};

/// The blip of an FBSE body, embedded after its name or in `delay` at its offset.
std::optional<Blip> fbse_blip(std::span<const uint8_t> fbse, std::span<const uint8_t> delay, uint64_t limit);
/// One blip record decoded, at most `limit` bytes.
std::optional<Blip> blip(const Rec& record, uint64_t limit);

/// A packed DIB as a BMP file, nothing when its header does not hold together.
std::optional<std::vector<uint8_t>> dib_to_bmp(std::span<const uint8_t> dib);
/// The largest side and decoded size of a DIB turned into PNG.
inline constexpr uint32_t DIB_MAX_SIDE = 16384;
inline constexpr uint64_t DIB_MAX_BYTES = 256ULL << 20;
/// A BMP file's pixels as PNG, decoded within the limits above; nothing
/// when they cannot be decoded or encoded.
std::optional<std::vector<uint8_t>> dib_png(std::span<const uint8_t> bmp);

}  // namespace brivel::docbin::officeart
