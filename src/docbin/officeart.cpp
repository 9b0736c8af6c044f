/*
 * Walks the nested drawing records of a Word file into shapes, groups and blip entries, and
 * separately turns a blip record into picture bytes. `content` drives the first path: it goes down
 * through `group` to `shape`, which hands property tables to `Props::apply`. `fbse_blip` starts
 * the second: it finds the record and passes it to `blip`, which unpacks or converts the bytes
 * under a size limit. Nested walks share one `Budget` by reference, so the total number of headers
 * parsed stays bounded however the records nest. Record bodies are views, so the source bytes must
 * outlive them.
 */
#include "docbin/officeart.h"

#include "image/pixels.h"
#include "unicode/unicode.h"

#include <zlib.h>

#include <algorithm>

namespace brivel::docbin::officeart {
namespace {

constexpr uint16_t DGG_CONTAINER = 0xF000;
constexpr uint16_t BSTORE_CONTAINER = 0xF001;
constexpr uint16_t DG_CONTAINER = 0xF002;
constexpr uint16_t SPGR_CONTAINER = 0xF003;
constexpr uint16_t SP_CONTAINER = 0xF004;
constexpr uint16_t FBSE = 0xF007;
constexpr uint16_t FSPGR = 0xF009;
constexpr uint16_t FSP = 0xF00A;
constexpr uint16_t FOPT = 0xF00B;
constexpr uint16_t CLIENT_TEXTBOX = 0xF00D;
constexpr uint16_t CHILD_ANCHOR = 0xF00F;
constexpr uint16_t SECONDARY_FOPT = 0xF121;
constexpr uint16_t TERTIARY_FOPT = 0xF122;
constexpr size_t MAX_DRAWINGS = 8;

uint16_t u16_at(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t u32_at(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// The header at `at` with its body clipped to `bytes`; the caller has
// checked that 8 bytes are there.
Rec record_at(std::span<const uint8_t> bytes, size_t at) {
  Rec r;
  // The low four bits of the first word are dropped, so 0x0013 gives instance 1.
  r.instance = static_cast<uint16_t>(u16_at(bytes, at) >> 4);
  r.type = u16_at(bytes, at + 2);
  const uint64_t len = std::min<uint64_t>(u32_at(bytes, at + 4), bytes.size() - at - 8);
  r.body = bytes.subspan(at + 8, len);
  return r;
}

std::optional<std::array<int32_t, 4>> rect_of(std::span<const uint8_t> body) {
  // A body of another size gives nothing, and `shape` then leaves its rectangle as it was.
  if (body.size() != 16) return std::nullopt;
  std::array<int32_t, 4> r{};
  for (size_t k = 0; k < 4; ++k) r[k] = static_cast<int32_t>(u32_at(body, 4 * k));
  return r;
}

std::optional<doc::Rgb> colour_of(uint32_t op) {
  // Palette, scheme and system colours name a colour elsewhere.
  if (op & 0x19000000u) return std::nullopt;
  // The lowest byte is the first component: 0x00336699 gives 0x99, 0x66, 0x33.
  return doc::Rgb{static_cast<uint8_t>(op), static_cast<uint8_t>(op >> 8), static_cast<uint8_t>(op >> 16)};
}

std::string utf16_text(std::span<const uint8_t> bytes) {
  std::string out;
  const size_t units = std::min(bytes.size() / 2, MAX_DESCRIPTION);
  for (size_t k = 0; k < units; ++k) {
    char32_t u = u16_at(bytes, 2 * k);
    if (u == 0) break;
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const char32_t low = u16_at(bytes, 2 * k + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Joins a surrogate pair: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which is
        // 0x1F600.
        unicode::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++k;
        continue;
      }
    }
    // A surrogate without its partner, including a high one at the length cap, becomes the
    // replacement character.
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    unicode::append_utf8(out, u);
  }
  return out;
}

std::optional<std::vector<uint8_t>> inflate_to(std::span<const uint8_t> data, uint64_t limit) {
  if (data.empty() || limit == 0) return std::nullopt;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::vector<uint8_t> out;
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(std::min<size_t>(data.size(), UINT32_MAX));
  uint8_t chunk[16384];
  int rc = Z_OK;
  // `inflate` returns something other than `Z_OK` at the end of the stream, on bad data and when
  // it can make no progress, so truncated input ends the loop too.
  while (rc == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    const size_t made = sizeof chunk - z.avail_out;
    // Past the limit the picture is unreadable, never cut short.
    if (out.size() + made > limit) {
      inflateEnd(&z);
      return std::nullopt;
    }
    out.insert(out.end(), chunk, chunk + made);
  }
  inflateEnd(&z);
  // Requires the stream's proper end, so a picture cut off in the file is refused rather than
  // returned in part.
  if (rc != Z_STREAM_END || out.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::vector<Rec> children(std::span<const uint8_t> body, Budget& budget) {
  std::vector<Rec> out;
  size_t at = 0;
  // `at` never passes the end because each body is clipped to what remains, so the subtraction
  // cannot wrap. Fewer than 8 trailing bytes are ignored, and a spent budget simply ends the list
  // early.
  while (body.size() - at >= 8 && budget.left > 0) {
    --budget.left;
    Rec r = record_at(body, at);
    out.push_back(r);
    at += 8 + r.body.size();
  }
  return out;
}

void Props::apply(uint16_t count, std::span<const uint8_t> body) {
  const size_t n = std::min<size_t>(count, body.size() / 6);
  // The table is `n` entries of 6 bytes, followed by the variable-length data of its complex
  // entries in the same order. With two entries that data starts at 12; if the first is complex
  // with `op` 10, it takes 12 to 22 and the next starts at 22.
  uint64_t complex_at = 6 * uint64_t{n};
  for (size_t k = 0; k < n; ++k) {
    const uint16_t opid = u16_at(body, 6 * k);
    const uint32_t op = u32_at(body, 6 * k + 2);
    const uint16_t id = opid & 0x3FFF;
    if (opid & 0x8000) {
      // Both ends are clipped to the body, so an oversized length gives a shorter or empty range.
      const uint64_t start = std::min<uint64_t>(complex_at, body.size());
      const uint64_t end = std::min<uint64_t>(complex_at + op, body.size());
      if (id == 0x0381) description = utf16_text(body.subspan(start, (end - start) & ~uint64_t{1}));
      // Advances for complex properties that are not used as well, or the data of later ones would
      // be read from the wrong place.
      complex_at += op;
      continue;
    }
    // A signed 16.16 fixed-point number: 0x00008000 is 0.5.
    const float fixed = static_cast<float>(static_cast<int32_t>(op)) / 65536.0f;
    switch (id) {
      case 0x0004: rotation = fixed; break;
      // The file's order is top, bottom, left, right, while `crop` holds left, top, right, bottom.
      // Negative crops become 0, and the 0.99 cap keeps one side from removing the whole picture.
      case 0x0100: crop[1] = std::clamp(fixed, 0.0f, 0.99f); break;
      case 0x0101: crop[3] = std::clamp(fixed, 0.0f, 0.99f); break;
      case 0x0102: crop[0] = std::clamp(fixed, 0.0f, 0.99f); break;
      case 0x0103: crop[2] = std::clamp(fixed, 0.0f, 0.99f); break;
      case 0x0104: pib = op; break;
      case 0x0181: fill = colour_of(op); break;
      case 0x01C0: line = colour_of(op); break;
      case 0x01BF:
        // Bit 20 says whether bit 4 carries a value: 0x00100010 sets true, 0x00100000 sets false,
        // and 0x00000010 leaves the earlier setting alone.
        if (op & (1u << 20)) filled = (op & (1u << 4)) != 0;
        break;
      case 0x01FF:
        // The same scheme as the fill flag, with bit 19 guarding bit 3.
        if (op & (1u << 19)) lined = (op & (1u << 3)) != 0;
        break;
      case 0x01CB: line_width = op; break;
      case 0x0384:
      case 0x0385:
      case 0x0386:
      case 0x0387: wrap_distances[id - 0x0384] = static_cast<int32_t>(op); break;
      case 0x038F: posh = op; break;
      case 0x0390: posrelh = op; break;
      case 0x0391: posv = op; break;
      case 0x0392: posrelv = op; break;
      default: break;
    }
  }
}

Shape shape(std::span<const uint8_t> body, Budget& budget) {
  Shape s;
  for (const Rec& r : children(body, budget)) {
    switch (r.type) {
      case FSPGR:
        if (auto rect = rect_of(r.body)) s.group_rect = rect;
        break;
      case FSP:
        s.type = r.instance;
        s.id = r.body.size() >= 4 ? u32_at(r.body, 0) : 0;
        s.flags = r.body.size() >= 8 ? u32_at(r.body, 4) : 0;
        break;
      case FOPT:
      case SECONDARY_FOPT:
      // For a property table the instance is the number of entries. The tables apply to one
      // `Props` in file order, so a later one overrides values set earlier.
      case TERTIARY_FOPT: s.props.apply(r.instance, r.body); break;
      case CLIENT_TEXTBOX: s.has_text_box = true; break;
      case CHILD_ANCHOR:
        if (auto rect = rect_of(r.body)) s.child_anchor = rect;
        break;
      default: break;
    }
  }
  return s;
}

std::optional<Node> group(std::span<const uint8_t> body, uint32_t depth, Budget& budget) {
  const std::vector<Rec> list = children(body, budget);
  // The first shape container describes the group itself; the members are read from the records
  // after it.
  auto own = std::find_if(list.begin(), list.end(), [](const Rec& r) { return r.type == SP_CONTAINER; });
  if (own == list.end()) return std::nullopt;
  Node node;
  node.group = true;
  node.shape = shape(own->body, budget);
  for (auto it = own + 1; it != list.end(); ++it) {
    if (it->type == SPGR_CONTAINER) {
      // Skips a subgroup nested too deeply but goes on with its siblings, which bounds the
      // recursion.
      if (depth + 1 > MAX_GROUP_DEPTH) continue;
      if (auto inner = group(it->body, depth + 1, budget)) node.children.push_back(std::move(*inner));
    } else if (it->type == SP_CONTAINER) {
      Node leaf;
      leaf.shape = shape(it->body, budget);
      if (!leaf.shape.deleted()) node.children.push_back(std::move(leaf));
    }
  }
  return node;
}

Content content(std::span<const uint8_t> bytes) {
  Content out;
  if (bytes.size() < 8) return out;
  Budget budget;
  // The first header is read without `children`, so it is charged by hand.
  --budget.left;
  const Rec dgg = record_at(bytes, 0);
  if (dgg.type == DGG_CONTAINER) {
    for (const Rec& child : children(dgg.body, budget)) {
      if (child.type != BSTORE_CONTAINER) continue;
      // A later blip store replaces an earlier one.
      out.bse.clear();
      for (const Rec& entry : children(child.body, budget)) {
        if (entry.type == FBSE && out.bse.size() < MAX_BLIPS) out.bse.push_back(entry.body);
      }
    }
  }
  // The first record is stepped over whatever its type. Its clipped body keeps `at` within
  // `bytes`, as the subtraction in the loop condition needs.
  size_t at = 8 + dgg.body.size();
  // Each drawing is one label byte and a record with an 8-byte header, so 9 bytes must remain.
  // Records of another type count towards `MAX_DRAWINGS` too.
  for (size_t entries = 0; entries < MAX_DRAWINGS && bytes.size() - at >= 9 && budget.left > 0; ++entries) {
    const uint8_t label = bytes[at];
    --budget.left;
    const Rec dg = record_at(bytes, at + 1);
    at += 9 + dg.body.size();
    if (dg.type != DG_CONTAINER) continue;
    std::map<uint32_t, Node>& map = label == 0 ? out.main : out.header;
    for (const Rec& child : children(dg.body, budget)) {
      if (child.type != SPGR_CONTAINER) continue;
      std::optional<Node> top = group(child.body, 0, budget);
      if (!top) continue;
      // The outermost group is just a wrapper here: its children are stored and its own shape is
      // not.
      for (Node& node : top->children) {
        // Copied first so that the key does not refer into the node being moved. On a duplicate id
        // `try_emplace` keeps the earlier shape.
        const uint32_t id = node.shape.id;
        map.try_emplace(id, std::move(node));
      }
    }
  }
  return out;
}

std::optional<std::vector<uint8_t>> dib_to_bmp(std::span<const uint8_t> dib) {
  if (dib.size() < 4) return std::nullopt;
  const uint32_t header = u32_at(dib, 0);
  if (header < 12 || header > 124) return std::nullopt;
  uint64_t entry = 0;
  uint64_t entries = 0;
  if (header == 12) {
    if (dib.size() < 12) return std::nullopt;
    const uint16_t bits = u16_at(dib, 10);
    // Palette entries take 3 bytes after the 12-byte header and 4 bytes after the longer ones.
    entry = 3;
    entries = bits <= 8 ? uint64_t{1} << bits : 0;
  } else {
    if (dib.size() < 36) return std::nullopt;
    const uint16_t bits = u16_at(dib, 14);
    const uint32_t used = u32_at(dib, 32);
    entry = 4;
    entries = used != 0 ? std::min<uint64_t>(used, 256) : (bits <= 8 ? uint64_t{1} << bits : 0);
  }
  // The pixel offset counts the 14-byte file header added below: a 40-byte header with 8 bits per
  // pixel and no stored colour count gives 14 + 40 + 4 × 256 = 1078.
  uint64_t offset = 14 + uint64_t{header} + entry * entries;
  if (header == 40) {
    const uint32_t compression = u32_at(dib, 16);
    // With the 40-byte header the channel masks follow it as separate data, three of 4 bytes for
    // compression 3 and four for 6. Longer headers contain their masks.
    if (compression == 3) offset += 12;
    if (compression == 6) offset += 16;
  }
  const uint64_t file_size = uint64_t{dib.size()} + 14;
  // Both values go into 32-bit fields, so larger ones are refused instead of truncated.
  if (offset > UINT32_MAX || file_size > UINT32_MAX) return std::nullopt;
  std::vector<uint8_t> bmp;
  bmp.reserve(file_size);
  auto put32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) bmp.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  bmp.push_back('B');
  bmp.push_back('M');
  put32(static_cast<uint32_t>(file_size));
  put32(0);
  put32(static_cast<uint32_t>(offset));
  bmp.insert(bmp.end(), dib.begin(), dib.end());
  return bmp;
}

std::optional<std::vector<uint8_t>> dib_png(std::span<const uint8_t> bmp) {
  static constexpr image::Limits LIMITS{DIB_MAX_SIDE, DIB_MAX_BYTES};
  auto pixels = image::decode_pixels(bmp, LIMITS);
  if (!pixels) return std::nullopt;
  auto png = image::encode_png(*pixels);
  if (!png) return std::nullopt;
  return std::move(*png);
}

std::optional<Blip> blip(const Rec& record, uint64_t limit) {
  const char* ext = nullptr;
  bool metafile = false;
  switch (record.type) {
    case 0xF01A: ext = "emf"; metafile = true; break;
    case 0xF01B: ext = "wmf"; metafile = true; break;
    case 0xF01C: ext = "pict"; metafile = true; break;
    case 0xF01D:
    case 0xF02A: ext = "jpeg"; break;
    case 0xF01E: ext = "png"; break;
    case 0xF029: ext = "tiff"; break;
    case 0xF01F: ext = "bmp"; break;
    default: return std::nullopt;
  }
  // An odd instance means a second 16-byte identifier precedes the picture. The header is then 33
  // bytes for a bitmap and 66 for a metafile, against 17 and 50 with one.
  const size_t uids = (record.instance & 1) ? 32 : 16;
  const size_t header = uids + (metafile ? 34 : 1);
  if (record.body.size() < header) return std::nullopt;
  Blip out;
  out.ext = ext;
  if (!metafile) {
    const std::span<const uint8_t> picture = record.body.subspan(header);
    if (picture.empty() || picture.size() > limit) return std::nullopt;
    if (record.type == 0xF01F) {
      auto bmp = dib_to_bmp(picture);
      if (!bmp) return std::nullopt;
      // A PNG over the limit is handled like a failed decoding: the BMP is tried next against the
      // same limit.
      if (auto png = dib_png(*bmp); png && png->size() <= limit) {
        out.bytes = std::move(*png);
        out.ext = "png";
        return out;
      }
      // Pixels that cannot be decoded stay as the BMP file, kept but not drawn.
      if (bmp->size() > limit) return std::nullopt;
      out.bytes = std::move(*bmp);
      out.raw = true;
      return out;
    }
    // These formats are copied as they are, with their extension taken from the record type and
    // not from the bytes.
    out.bytes.assign(picture.begin(), picture.end());
    return out;
  }
  out.raw = record.type == 0xF01C;
  const std::span<const uint8_t> head = record.body.subspan(uids, 34);
  const uint32_t size = u32_at(head, 0);
  const uint32_t saved = u32_at(head, 28);
  const uint8_t compression = head[32];
  const std::span<const uint8_t> rest = record.body.subspan(header);
  const std::span<const uint8_t> data = rest.first(std::min<uint64_t>(saved, rest.size()));
  uint64_t cap = std::min(limit, MAX_METAFILE_BYTES);
  if (compression == 0) {
    // A non-zero stated size lowers the cap: data that inflates beyond it is refused, while a
    // smaller result is accepted.
    if (size != 0) cap = std::min<uint64_t>(cap, size);
    auto inflated = inflate_to(data, cap);
    if (!inflated) return std::nullopt;
    out.bytes = std::move(*inflated);
    return out;
  }
  // Any other compression value means the bytes are taken as stored.
  if (data.empty() || data.size() > cap) return std::nullopt;
  out.bytes.assign(data.begin(), data.end());
  return out;
}

std::optional<Blip> fbse_blip(std::span<const uint8_t> fbse, std::span<const uint8_t> delay, uint64_t limit) {
  if (fbse.size() < 34) return std::nullopt;
  const uint32_t size = u32_at(fbse, 20);
  const uint32_t fo_delay = u32_at(fbse, 28);
  // Byte 33 is the length of a name after the 36 fixed bytes: a length of 10 puts an embedded
  // record at 46.
  const uint64_t after_name = 36 + uint64_t{fbse[33]};
  // An embedded record takes precedence; `delay` is consulted when no full record header fits
  // after the name.
  if (fbse.size() >= after_name && fbse.size() - after_name >= 8) return blip(record_at(fbse, after_name), limit);
  if (delay.size() < fo_delay) return std::nullopt;
  // At least 8 bytes are asked for so that a stated size of 0 still lets the header be read. The
  // sum is made in 64 bits and clipped to the stream.
  const uint64_t end = std::min<uint64_t>(delay.size(), uint64_t{fo_delay} + std::max<uint64_t>(size, 8));
  const std::span<const uint8_t> range = delay.subspan(fo_delay, end - fo_delay);
  if (range.size() < 8) return std::nullopt;
  return blip(record_at(range, 0), limit);
}

}  // namespace brivel::docbin::officeart
