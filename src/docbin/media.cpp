/*
 * Reads pictures out of Word's binary streams and keeps their bytes in one named, size-capped
 * store. `get` and `bse` look in their own cache first; on a miss they decode, through
 * `read_inline` or `officeart::fbse_blip`, and both paths end in `insert`, which names the bytes
 * and charges them to `m_stored`. The decoders are given `room()` as their limit, so a picture too
 * large for what is left fails before it is stored. The outcome then goes into the cache, whose
 * two maps share one entry limit.
 */
#include "docbin/media.h"

#include "base/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace brivel::docbin::media {
namespace {

constexpr uint16_t SP_CONTAINER = 0xF004;
constexpr uint16_t FBSE = 0xF007;
// `read_inline` clamps the final width and height to these, so a zero or negative stored size
// still gives a box of 1.
constexpr float MIN_SIZE = 1;
constexpr float MAX_SIZE = 1584;

uint16_t u16_at(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t u32_at(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

bool starts(std::span<const uint8_t> bytes, size_t at, std::string_view sig) {
  // The first test keeps the subtraction from wrapping when `at` lies past the end, so callers may
  // probe offsets without checking the length.
  return bytes.size() >= at && bytes.size() - at >= sig.size() && std::memcmp(bytes.data() + at, sig.data(), sig.size()) == 0;
}

std::string_view signature_ext(std::span<const uint8_t> bytes, size_t at) {
  if (starts(bytes, at, "\x89PNG")) return "png";
  if (starts(bytes, at, "\xFF\xD8\xFF")) return "jpeg";
  if (starts(bytes, at, "GIF8")) return "gif";
  if (starts(bytes, at, "BM")) return "bmp";
  return {};
}

// Turns 1500 into 1.5 and raises 5 to 0.01. Zero is handled by the caller, which takes it as
// unscaled.
float scale_of(uint16_t thousandths) { return std::clamp(static_cast<float>(thousandths) / 1000.0f, 0.01f, 100.0f); }

}  // namespace

std::optional<size_t> sniff(std::span<const uint8_t> bytes) {
  // The first offset with a match wins, so the order of this list decides when signatures appear
  // at several of them.
  for (size_t at : {0, 8, 12, 16, 20, 22, 24, 32}) {
    if (!signature_ext(bytes, at).empty()) return at;
  }
  return std::nullopt;
}

std::string ext_of(std::span<const uint8_t> bytes) {
  const std::string_view ext = signature_ext(bytes, 0);
  return std::string(ext.empty() ? "bmp" : ext);
}

std::optional<ShapeBlip> inline_shape(std::span<const uint8_t> bytes, std::span<const uint8_t> data, uint64_t limit) {
  officeart::Budget budget{MAX_INLINE_RECORDS};
  const std::vector<officeart::Rec> records = officeart::children(bytes, budget);
  // The first shape container supplies the properties, while blip entries are gathered from the
  // whole record list, before or after it.
  auto sp = std::find_if(records.begin(), records.end(), [](const officeart::Rec& r) { return r.type == SP_CONTAINER; });
  if (sp == records.end()) return std::nullopt;
  const officeart::Shape shape = officeart::shape(sp->body, budget);
  std::vector<std::span<const uint8_t>> entries;
  for (const officeart::Rec& r : records) {
    if (r.type == FBSE) entries.push_back(r.body);
  }
  if (entries.empty()) return std::nullopt;
  const uint32_t pib = shape.props.pib.value_or(0);
  // `pib` is 1-based: with three entries, 2 picks the second, while 0, a missing value or 4 falls
  // back to the first.
  const std::span<const uint8_t> entry = pib >= 1 && pib <= entries.size() ? entries[pib - 1] : entries.front();
  auto blip = officeart::fbse_blip(entry, data, limit);
  if (!blip) return std::nullopt;
  return ShapeBlip{std::move(*blip), shape.props.description, shape.props.crop};
}

void Pictures::log(Loss kind, std::string_view what) {
  // The kind's numeric value is the index, so a new `Loss` value needs a larger `m_logged`.
  uint32_t& logged = m_logged[static_cast<size_t>(kind)];
  if (logged >= MAX_LOGGED) return;
  ++logged;
  log::warn("brivel_docbin::media", ::fmt::format("docbin: {}", what));
}

std::optional<std::string> Pictures::insert(std::vector<uint8_t> bytes, const std::string& ext, bool raw) {
  // Tested before any counter changes, so a refused picture is neither numbered nor counted as a
  // placeholder.
  if (bytes.size() > room()) return std::nullopt;
  const std::string name = ::fmt::format("image{}.{}", m_media.size() + 1, ext);
  if (raw) {
    ++placeholders;
    log(Loss::Placeholder, ::fmt::format("{} is kept as {} and shows as a placeholder", name, ext));
    if (std::find(placeholder_exts.begin(), placeholder_exts.end(), ext) == placeholder_exts.end())
      placeholder_exts.push_back(ext);
  }
  // Must come before the next statement, which moves `bytes` away and would leave its size
  // unusable.
  m_stored += bytes.size();
  m_media.emplace(name, std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
  return name;
}

std::optional<std::string> Pictures::bse(uint32_t pib, std::span<const std::span<const uint8_t>> entries,
                                         std::span<const uint8_t> delay) {
  if (auto found = m_blips.find(pib); found != m_blips.end()) return found->second;
  // Rejects 0 and numbers past the end before `pib - 1` is used as an index. The cache lookup
  // above still answers known pictures when the limit is reached.
  if (m_inline.size() + m_blips.size() >= MAX_CACHED || pib == 0 || pib > entries.size()) return std::nullopt;
  ++attempts;
  std::optional<std::string> name;
  if (auto blip = officeart::fbse_blip(entries[pib - 1], delay, room()))
    name = insert(std::move(blip->bytes), blip->ext, blip->raw);
  if (!name) {
    ++dropped;
    log(Loss::Picture, ::fmt::format("picture {} of the blip store could not be read; left out", pib));
  }
  m_blips.emplace(pib, name);
  return name;
}

std::optional<Inline> Pictures::get(std::span<const uint8_t> data, uint32_t offset) {
  if (auto found = m_inline.find(offset); found != m_inline.end()) return found->second;
  // Comes after the lookup, so offsets already held keep working at the limit.
  if (m_inline.size() + m_blips.size() >= MAX_CACHED) {
    ++dropped;
    log(Loss::Picture, ::fmt::format("picture at data offset {} left out: {} pictures are held already", offset, MAX_CACHED));
    return std::nullopt;
  }
  ++attempts;
  std::optional<Inline> read = read_inline(data, offset);
  // A failure is remembered too: a file naming one bad offset many times
  // costs one attempt and counts as one picture lost.
  if (!read) {
    ++dropped;
    log(Loss::Picture, ::fmt::format("picture at data offset {} could not be read; left out", offset));
  }
  m_inline.emplace(offset, read);
  return read;
}

std::optional<Inline> Pictures::read_inline(std::span<const uint8_t> data, uint32_t offset) {
  // The fixed fields read below end at byte 36, so this one check covers them all.
  if (offset > data.size() || data.size() - offset < 36) return std::nullopt;
  const std::span<const uint8_t> at = data.subspan(offset);
  const uint32_t lcb = u32_at(at, 0);
  // A stored length beyond the stream is clipped to what is there.
  const std::span<const uint8_t> picture = at.first(std::min<uint64_t>(lcb, at.size()));
  const uint16_t cb_header = u16_at(at, 4);
  // A header length outside 32 to 256 is not believed and 68 is used instead.
  uint64_t header = cb_header >= 32 && cb_header <= 256 ? cb_header : 68;
  const int16_t mode = static_cast<int16_t>(u16_at(at, 6));
  float width = static_cast<float>(static_cast<int16_t>(u16_at(at, 28))) / 20.0f;
  float height = static_cast<float>(static_cast<int16_t>(u16_at(at, 30))) / 20.0f;
  const uint16_t mx = u16_at(at, 32);
  const uint16_t my = u16_at(at, 34);
  const float sx = mx ? scale_of(mx) : 1.0f;
  const float sy = my ? scale_of(my) : 1.0f;
  Inline out;
  if (mode == 102) {
    if (header >= picture.size()) return std::nullopt;
    // Mode 102 puts a length byte and that many bytes before the shape: with a header of 68 and a
    // length of 5, the records start at 74.
    header += 1 + uint64_t{picture[header]};
  }
  // Checked again because the skip above can pass the end.
  if (header >= picture.size()) return std::nullopt;
  const std::span<const uint8_t> rest = picture.subspan(header);
  if (mode == 100 || mode == 102) {
    // The whole stream goes along as well as `rest`, since a blip not embedded in its entry is
    // found by an offset from the start of `data`.
    auto shape = inline_shape(rest, data, room());
    if (!shape) return std::nullopt;
    auto name = insert(std::move(shape->blip.bytes), shape->blip.ext, shape->blip.raw);
    if (!name) return std::nullopt;
    out.name = std::move(*name);
    out.alt = std::move(shape->alt);
    out.crop = shape->crop;
    // A width of 100 cropped by 0.25 on both sides becomes 50 before scaling. Opposite crops can
    // add up to more than 1, hence the floor of 0.01.
    width *= std::max(1.0f - out.crop[0] - out.crop[2], 0.01f) * sx;
    height *= std::max(1.0f - out.crop[1] - out.crop[3], 0.01f) * sy;
  } else {
    width *= sx;
    height *= sy;
    const auto start = sniff(rest);
    if (!start) return std::nullopt;
    const std::span<const uint8_t> bitmap = rest.subspan(*start);
    // Checked against the room left before anything is copied.
    if (bitmap.size() > room()) return std::nullopt;
    auto name = insert(std::vector<uint8_t>(bitmap.begin(), bitmap.end()), ext_of(bitmap), false);
    if (!name) return std::nullopt;
    out.name = std::move(*name);
  }
  out.w = std::clamp(width, MIN_SIZE, MAX_SIZE);
  out.h = std::clamp(height, MIN_SIZE, MAX_SIZE);
  return out;
}

}  // namespace brivel::docbin::media
