#pragma once
// The picture store of one Word 97-2003 read: inline pictures (a PICF
// header in the Data stream at the offset their character names) and
// blip-store pictures, each decoded once, named "image{n}.{ext}" in
// storing order and kept under one byte cap. Results are remembered by
// Data-stream offset or blip number, failures included, so that a picture
// used many times (or a bad offset named many times) costs one decoding.

#include "docbin/officeart.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docbin::media {

/// The most bytes all pictures of one file together may take.
inline constexpr uint64_t MAX_PICTURE_BYTES = 0x10000000;
/// The most pictures remembered (inline and blip-store together).
inline constexpr size_t MAX_CACHED = 5000;
/// Record headers one inline shape may make the reader parse.
inline constexpr uint64_t MAX_INLINE_RECORDS = 10'000;

/// One inline picture as the text shows it.
struct Inline {
  std::string name;
  std::string alt;
  /// Left, top, right, bottom fractions.
  std::array<float, 4> crop = {0, 0, 0, 0};
  float w = 0;
  float h = 0;
};

class Pictures {
 public:
  explicit Pictures(uint64_t cap = MAX_PICTURE_BYTES) : m_cap(cap) {}

  /// The inline picture whose PICF is at `offset` of `data`.
  std::optional<Inline> get(std::span<const uint8_t> data, uint32_t offset);
  /// The blip-store picture `pib` (1-based) of `bse`, blips not embedded
  /// in their entry read from `delay`.
  std::optional<std::string> bse(uint32_t pib, std::span<const std::span<const uint8_t>> bse,
                                 std::span<const uint8_t> delay);
  /// Stores `bytes`; nothing when they do not fit under the cap.
  std::optional<std::string> insert(std::vector<uint8_t> bytes, const std::string& ext, bool raw);

  /// The pictures by name, taken out of the store.
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> take() { return std::move(m_media); }

  /// Pictures that could not be read (each failing offset or pib once).
  uint64_t dropped = 0;
  /// Pictures kept in a form that cannot be drawn, and their extensions.
  uint64_t placeholders = 0;
  std::vector<std::string> placeholder_exts;
  /// Decodings tried, successful or not.
  uint64_t attempts = 0;
  uint64_t stored() const { return m_stored; }

  /// What the log is told, each kind at most `MAX_LOGGED` times a document
  /// (the counts above and the open's warnings keep the totals).
  enum class Loss : uint8_t { Picture, Placeholder, Drawing };
  static constexpr uint32_t MAX_LOGGED = 10;
  /// Logs "docbin: " and `what` under "brivel_docbin::media" while the
  /// kind is under its cap.
  void log(Loss kind, std::string_view what);

 private:
  uint64_t room() const { return m_stored >= m_cap ? 0 : m_cap - m_stored; }
  std::optional<Inline> read_inline(std::span<const uint8_t> data, uint32_t offset);

  uint64_t m_cap;
  uint64_t m_stored = 0;
  std::array<uint32_t, 3> m_logged{};
  std::map<uint32_t, std::optional<Inline>> m_inline;
  std::map<uint32_t, std::optional<std::string>> m_blips;
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> m_media;
};

/// The blip of an inline shape (the records after a PICF header), with the
/// shape's description and crop; blips not embedded read from `data`.
struct ShapeBlip {
  officeart::Blip blip;
  std::string alt;
  std::array<float, 4> crop = {0, 0, 0, 0};
};
std::optional<ShapeBlip> inline_shape(std::span<const uint8_t> bytes, std::span<const uint8_t> data, uint64_t limit);

/// Where a bitmap's signature starts among the offsets pictures are found at.
std::optional<size_t> sniff(std::span<const uint8_t> bytes);
/// "png", "jpeg", "gif" or "bmp" by the bytes' signature.
std::string ext_of(std::span<const uint8_t> bytes);

}  // namespace brivel::docbin::media
