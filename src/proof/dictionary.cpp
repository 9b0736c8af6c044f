/*
 * Turns a compressed, front-coded word list into a sorted table that can be searched by word. The
 * blob is inflated whole, then each line is rebuilt from the one before and split into its plain
 * word and a mask of break points. The words lie end to end in one string with their offsets
 * beside it, and lookups bisect over them, so the blob must already be in byte order.
 */
#include "proof/dictionary.h"

#include "base/log.h"
#include "unicode/unicode.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace brivel::proof::dict {

namespace {

constexpr std::string_view MAGIC = "TWHYPH1\n";

std::unexpected<DictError> dict_error(std::string_view what) {
  return std::unexpected(DictError{"hyphenation dictionary: " + std::string(what)});
}

[[nodiscard]] std::expected<std::string, DictError> inflate_raw(std::span<const uint8_t> in) {
  // Negative window bits tell zlib to expect raw DEFLATE, with no zlib header or checksum around
  // it.
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return dict_error("inflate failed: cannot start");
  std::string out;
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  char chunk[1 << 16];
  int rc = Z_OK;
  // Z_OK means more may follow. Even with the input used up, a completely filled chunk needs
  // another round, since zlib may still hold output.
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - zs.avail_out);
    // No progress with all input used: the stream stops before its end.
    if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)) {
      rc = Z_BUF_ERROR;
      break;
    }
  }
  std::string reason = rc == Z_BUF_ERROR ? "unexpected end of data" : zs.msg ? zs.msg : "error " + std::to_string(rc);
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return dict_error("inflate failed: " + reason);
  return out;
}

bool valid_utf8(std::string_view s) {
  for (size_t at = 0; at < s.size();) {
    const unicode::Decoded d = unicode::decode_utf8(s, at);
    // The decoder's U+FFFD marks a malformed sequence unless the text really spells that
    // character, as the bytes EF BF BD.
    if (d.cp == unicode::REPLACEMENT_CHARACTER && s.substr(at, 3) != "\xEF\xBF\xBD") return false;
    at += d.len;
  }
  return true;
}

}  // namespace

std::pair<std::string, uint64_t> parse_hyphenated(std::string_view line) {
  // The hyphen sets the bit numbered by the characters before it: "ta-ble" gives "table" and mask
  // 4 (bit 2). A leading hyphen, or one after more than 63 characters, is removed without setting
  // a bit.
  std::pair<std::string, uint64_t> out;
  out.first.reserve(line.size());
  unsigned kept = 0;  // characters kept so far
  for (char ch : line) {
    if (ch == '-') {
      if (kept >= 1 && kept <= 63) out.second |= uint64_t{1} << kept;
      continue;
    }
    // A character starts at every byte that is not a continuation byte.
    if ((static_cast<uint8_t>(ch) & 0xC0) != 0x80) ++kept;
    out.first.push_back(ch);
  }
  return out;
}

Dictionary::Dictionary() = default;
Dictionary::Dictionary(const Dictionary&) = default;
Dictionary::Dictionary(Dictionary&&) noexcept = default;
Dictionary& Dictionary::operator=(const Dictionary&) = default;
Dictionary& Dictionary::operator=(Dictionary&&) noexcept = default;
Dictionary::~Dictionary() = default;

std::expected<Dictionary, DictError> Dictionary::from_bytes(std::span<const uint8_t> compressed) {
  auto inflated = inflate_raw(compressed);
  if (!inflated) return std::unexpected(std::move(inflated).error());
  const std::string_view data = *inflated;
  if (data.size() < MAGIC.size() || !data.starts_with(MAGIC)) return dict_error("bad header");
  Dictionary out;
  // The leading 0 makes m_ends one longer than the word count, so word(i) can read entries i and i
  // + 1.
  out.m_ends.push_back(0);
  std::string line;
  for (size_t at = MAGIC.size(); at < data.size();) {
    if (data.size() - at == 1) return dict_error("truncated");
    const size_t prefix = static_cast<uint8_t>(data[at]);
    // The search starts after the prefix byte, because a prefix of 10 has the same value as a line
    // feed.
    const size_t feed = data.find('\n', at + 1);
    if (feed == std::string_view::npos) return dict_error("truncated");
    if (prefix > line.size()) return dict_error("bad prefix");
    // The prefix counts bytes of the previous line with its hyphens: after "ta-ble", prefix 6 and
    // "s" give "ta-bles".
    line.resize(prefix);
    line.append(data.substr(at + 1, feed - at - 1));
    if (!valid_utf8(line)) return dict_error("bad utf-8");
    auto [word, mask] = parse_hyphenated(line);
    out.m_text += word;
    out.m_ends.push_back(static_cast<uint32_t>(out.m_text.size()));
    out.m_points.push_back(mask);
    at = feed + 1;
  }
  return out;
}

Dictionary read_or_log(std::span<const uint8_t> compressed) {
  auto read = Dictionary::from_bytes(compressed);
  if (read) return std::move(*read);
  log::write(log::Level::Error, "brivel_proof::hyphen", read.error().message);
  // Here m_ends is empty too, but size() counts m_points and is 0, so get() never reads a word.
  return Dictionary();
}

const Dictionary& Dictionary::en_us() {
  // Built once; concurrent first callers wait for it.
  static const Dictionary shared = read_or_log(hyphen::en_us_dic());
  return shared;
}

std::optional<uint64_t> Dictionary::get(std::string_view wanted) const {
  // Bisection by unsigned bytes (string_view compares as memcmp does), a
  // shorter word before the longer ones it begins.
  size_t lo = 0, hi = size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const int c = word(mid).compare(wanted);
    if (c == 0) return m_points[mid];
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return std::nullopt;
}

}  // namespace brivel::proof::dict
