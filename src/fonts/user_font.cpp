/*
 * Turns font files supplied by a user into faces of the font database, and takes them out again.
 * The bytes are identified by their leading tag, checked for size and, for a web font, unpacked to
 * plain font data. Each face must then parse and map a character before the new ones join the
 * shared list, along with a record of their ids; removal goes by those ids. Decoding and parsing
 * run before a lock is taken for writing. Where user_lock and faces_lock are held together,
 * user_lock comes first. Successful changes end with fonts_changed, after both locks are released.
 */
#include "fonts/user_font.h"

#include "base/ascii.h"
#include "fonts/cmap.h"
#include "fonts/db_impl.h"
#include "fonts/font_db.h"
#include "unicode/unicode.h"

#include <fmt/format.h>
#include <zlib.h>

#include <woff2/decode.h>
#include <woff2/output.h>

#include <algorithm>

namespace brivel::fonts {

namespace {

// The name in quoted form: double quotes, with quotes, backslashes and
// control characters escaped.
std::string quoted_name(std::string_view name) {
  std::string out = "\"";
  for (auto [cp, off, len] : unicode::Utf8Chars(name)) {
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(cp));
        else unicode::append_utf8(out, cp);
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string UserFontError::text() const {
  switch (kind) {
    case Kind::Empty: return "the font file is empty";
    case Kind::TooLarge:
      // Rounds up to whole megabytes, so a file just over a limit does not read as equal to it:
      // 1048577 bytes give 2 MB, not 1.
      return fmt::format("the font file is too large ({} MB; at most {} MB)", (size + 1048575) / 1048576, limit_mb);
    case Kind::NotAFont: return "not a font file (TrueType, OpenType, TTC, WOFF or WOFF2)";
    case Kind::BadWebFont: return fmt::format("the web font couldn't be read: {}", detail);
    case Kind::Unreadable: return fmt::format("the font couldn't be read: {}", detail);
    case Kind::AlreadyAvailable: return fmt::format("already available: {}", fmt::join(families, ", "));
    case Kind::TooMany:
      return fmt::format("too many added fonts (at most {}); remove some first", user::MAX_USER_FONTS);
    case Kind::NotAdded: return quoted_name(detail) + " isn't a font you added";
  }
  return {};
}

std::vector<std::string> UserFont::families() const {
  std::vector<std::string> out;
  for (const auto& [family, style] : faces)
    if (std::none_of(out.begin(), out.end(), [&](const std::string& f) { return ascii::iequals(f, family); }))
      out.push_back(family);
  return out;
}

namespace user {

namespace {

UserFontError error(UserFontError::Kind kind, std::string detail = {}) {
  UserFontError e;
  e.kind = kind;
  e.detail = std::move(detail);
  return e;
}

// Reads big-endian, the byte order of sfnt and WOFF files. The caller makes sure that at + 3 lies
// inside b. The casts keep a first byte of 0x80 or more from shifting into the sign bit of an int.
uint32_t be32(Bytes b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint16_t be16(Bytes b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v >> 8);
  out[at + 1] = static_cast<uint8_t>(v);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  put16(out, at, static_cast<uint16_t>(v >> 16));
  put16(out, at + 2, static_cast<uint16_t>(v));
}

}  // namespace

// Judges by the first four bytes alone, so a match tells which decoder to try, not that the file
// is well formed. The length test also keeps be32 inside the data.
std::optional<Kind> sniff(Bytes data) {
  if (data.size() <= 3) return std::nullopt;
  const uint32_t tag = be32(data, 0);
  if (tag == 0x00010000 || tag == make_tag("true") || tag == make_tag("typ1")) return Kind::TrueType;
  if (tag == make_tag("OTTO")) return Kind::Cff;
  if (tag == make_tag("ttcf")) return Kind::Collection;
  if (tag == make_tag("wOFF")) return Kind::Woff;
  if (tag == make_tag("wOF2")) return Kind::Woff2;
  return std::nullopt;
}

// Deflate gives at most 258 bytes for a 2-bit code: no zlib stream
// inflates to more than 1,032 times its own size.
constexpr uint64_t MAX_INFLATE_RATIO = 1032;

// Rebuilds a plain sfnt file in two passes: the first checks each directory entry and adds up the
// output size, the second copies or inflates the tables into a buffer of that size. The second
// pass relies on the checks of the first, so the checks must stay ahead of it.
std::expected<std::vector<uint8_t>, std::string> unpack_woff(Bytes data) {
  // Header: 44 bytes; table directory: 20 bytes a table.
  if (data.size() < 44) return std::unexpected("the header is cut short");
  const uint32_t flavor = be32(data, 4);
  const uint16_t count = be16(data, 12);
  if (count == 0) return std::unexpected("it has no tables");
  if (44 + 20 * size_t{count} > data.size()) return std::unexpected("the table directory is cut short");
  struct Entry {
    uint32_t tag, offset, comp_length, orig_length, checksum;
  };
  std::vector<Entry> entries;
  // 12 bytes of header and 16 for each directory record; the tables follow. In 64 bits the sum
  // cannot wrap before the limit test in the loop.
  uint64_t total = 12 + 16 * uint64_t{count};
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 44 + 20 * i;
    Entry e{be32(data, at), be32(data, at + 4), be32(data, at + 8), be32(data, at + 12), be32(data, at + 16)};
    if (uint64_t{e.offset} + e.comp_length > data.size()) return std::unexpected("a table lies outside the file");
    if (e.comp_length > e.orig_length) return std::unexpected("a table is larger packed than unpacked");
    // The unpacked sizes are allocated before anything is inflated: a claim
    // no stream of the packed size can meet is refused first, so a small
    // file cannot make us zero a hundred megabytes.
    if (e.comp_length < e.orig_length && e.orig_length > MAX_INFLATE_RATIO * e.comp_length)
      return std::unexpected("a table claims more than its packed bytes can hold");
    // Tables start on 4-byte boundaries, so each size is rounded up: 5 becomes 8, and 8 stays 8.
    // The step of `at` below uses the same rounding; the two must agree, or tables could run past
    // the buffer.
    total += (uint64_t{e.orig_length} + 3) & ~uint64_t{3};
    // Checked before anything is allocated: the sizes are the file's claim.
    if (total > MAX_UNPACKED_BYTES)
      return std::unexpected(fmt::format("it unpacks to more than {} MB", MAX_UNPACKED_BYTES / 1048576));
    entries.push_back(e);
  }
  std::vector<uint8_t> out(static_cast<size_t>(total), 0);
  put32(out, 0, flavor);
  put16(out, 4, count);
  // Finds the largest power of two not above count, for the header's binary search fields. With 10
  // tables power is 8 and log2 is 3, so the fields become 128, 3 and 160 - 128 = 32.
  uint16_t power = 1, log2 = 0;
  while (power * 2u <= count) {
    power = static_cast<uint16_t>(power * 2);
    ++log2;
  }
  put16(out, 6, static_cast<uint16_t>(power * 16));
  put16(out, 8, log2);
  put16(out, 10, static_cast<uint16_t>(count * 16 - power * 16));
  // Tables keep the order they have in the WOFF file; the directory stays
  // in the file's (tag) order.
  std::vector<size_t> by_offset(count);
  for (size_t i = 0; i < count; ++i) by_offset[i] = i;
  std::stable_sort(by_offset.begin(), by_offset.end(),
                   [&](size_t a, size_t b) { return entries[a].offset < entries[b].offset; });
  std::vector<uint32_t> placed(count);
  size_t at = 12 + 16 * size_t{count};
  for (size_t i : by_offset) {
    const Entry& e = entries[i];
    const Bytes packed = data.subspan(e.offset, e.comp_length);
    // Equal lengths mark a table stored uncompressed, as the WOFF format defines, so it must not
    // go through zlib.
    if (e.comp_length == e.orig_length) {
      std::copy(packed.begin(), packed.end(), out.begin() + static_cast<ptrdiff_t>(at));
    } else {
      // On entry got is the room uncompress may fill, on return the number of bytes it wrote. A
      // stream holding more than orig_length fails, and the second test catches one that ends
      // early.
      uLongf got = e.orig_length;
      if (uncompress(out.data() + at, &got, packed.data(), packed.size()) != Z_OK || got != e.orig_length)
        return std::unexpected("a table does not inflate to its size");
    }
    // Kept by directory index, not by place in the data, so the last loop can give each record the
    // offset where its table ended up.
    placed[i] = static_cast<uint32_t>(at);
    at += (size_t{e.orig_length} + 3) & ~size_t{3};
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t rec = 12 + 16 * i;
    put32(out, rec, entries[i].tag);
    put32(out, rec + 4, entries[i].checksum);
    put32(out, rec + 8, placed[i]);
    put32(out, rec + 12, entries[i].orig_length);
  }
  return out;
}

// An unreadable header gives a size of 0, which passes the first test and is then refused by the
// conversion. The size is the file's own claim, so the limit is set on the output as well, where
// it applies to the bytes actually written.
std::expected<std::vector<uint8_t>, std::string> unpack_woff2(Bytes data) {
  const size_t final_size = woff2::ComputeWOFF2FinalSize(data.data(), data.size());
  // The claimed size is checked before anything is allocated.
  if (final_size > MAX_UNPACKED_BYTES)
    return std::unexpected(fmt::format("it unpacks to more than {} MB", MAX_UNPACKED_BYTES / 1048576));
  std::string buffer;
  woff2::WOFF2StringOut out(&buffer);
  // The library's own default (30 MB) is below what we accept.
  out.SetMaxSize(MAX_UNPACKED_BYTES);
  if (!woff2::ConvertWOFF2ToTTF(data.data(), data.size(), &out)) return std::unexpected("damaged file");
  buffer.resize(out.Size());
  return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

namespace {

// The size a web font claims to unpack to, read from its header or table
// directory before anything is allocated; nothing when the claim cannot be
// read (the unpacker then reports the damage).
std::optional<uint64_t> unpacked_claim(Bytes data, Kind kind) {
  if (kind == Kind::Woff2) {
    const size_t size = woff2::ComputeWOFF2FinalSize(data.data(), data.size());
    return size == 0 ? std::nullopt : std::optional<uint64_t>(size);
  }
  if (data.size() < 44) return std::nullopt;
  const uint16_t count = be16(data, 12);
  if (44 + 20 * size_t{count} > data.size()) return std::nullopt;
  uint64_t total = 12 + 16 * uint64_t{count};
  // The same sum as in unpack_woff, without its checks on single tables. Even 65,535 sizes of 4 GB
  // each fit in 64 bits.
  for (size_t i = 0; i < count; ++i) total += (uint64_t{be32(data, 44 + 20 * i + 12)} + 3) & ~uint64_t{3};
  return total;
}

}  // namespace

// The order of the tests decides which error is reported: empty, too large, unknown type, too
// large once unpacked, damaged. Plain fonts are copied through after a look at their first four
// bytes, so the caller still has to open them.
std::expected<std::vector<uint8_t>, UserFontError> decode_font_file(Bytes data) {
  if (data.empty()) return std::unexpected(error(UserFontError::Kind::Empty));
  if (data.size() > MAX_FILE_BYTES) {
    UserFontError e = error(UserFontError::Kind::TooLarge);
    e.size = data.size();
    return std::unexpected(e);
  }
  const auto kind = sniff(data);
  if (!kind) return std::unexpected(error(UserFontError::Kind::NotAFont));
  if (*kind != Kind::Woff && *kind != Kind::Woff2) return std::vector<uint8_t>(data.begin(), data.end());
  // A web font claiming to unpack to more than the limit is too large, said
  // with the claimed size and the unpacked limit, before it is unpacked.
  if (const auto claim = unpacked_claim(data, *kind); claim && *claim > MAX_UNPACKED_BYTES) {
    UserFontError e = error(UserFontError::Kind::TooLarge);
    e.size = *claim;
    e.limit_mb = MAX_UNPACKED_BYTES / 1048576;
    return std::unexpected(e);
  }
  auto unpacked = *kind == Kind::Woff ? unpack_woff(data) : unpack_woff2(data);
  if (!unpacked) return std::unexpected(error(UserFontError::Kind::BadWebFont, std::move(unpacked).error()));
  if (unpacked->size() > MAX_UNPACKED_BYTES) {
    UserFontError e = error(UserFontError::Kind::TooLarge);
    e.size = unpacked->size();
    e.limit_mb = MAX_UNPACKED_BYTES / 1048576;
    return std::unexpected(e);
  }
  // The unpacked type is again the file's claim, so it is sniffed anew; a web font inside a web
  // font is refused rather than unpacked in turn.
  const auto inner = sniff(*unpacked);
  if (!inner || *inner == Kind::Woff || *inner == Kind::Woff2)
    return std::unexpected(error(UserFontError::Kind::BadWebFont, "it doesn't hold a TrueType or OpenType font"));
  return std::move(*unpacked);
}

// Builds a bare file name from the name given; the extension follows the content instead.
// "C:\fonts\My.Font!.woff2" holding TrueType data becomes "My_Font_.ttf".
std::string stored_name(std::string_view given, Bytes font_data) {
  const size_t slash = given.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? given : given.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  std::string stem;
  size_t chars = 0;
  for (auto [cp, off, len] : unicode::Utf8Chars(name)) {
    if (chars++ == MAX_STEM_CHARS) break;
    if (unicode::is_alphabetic(cp) || unicode::is_numeric(cp) || cp == ' ' || cp == '-' || cp == '_')
      unicode::append_utf8(stem, cp);
    else
      stem += '_';
  }
  stem = std::string(unicode::trim(stem));
  // An empty stem would leave just an extension, and command-line tools can take a leading '-' for
  // an option. "-a" becomes "font-a".
  if (stem.empty() || stem.front() == '-') stem = "font" + stem;
  const auto kind = sniff(font_data);
  const char* ext = kind == Kind::Collection ? "ttc" : kind == Kind::Cff ? "otf" : "ttf";
  return stem + "." + ext;
}

// Ignores ASCII case, so the names also differ on file systems that do so. If "Body.ttf" and
// "body-2.ttf" are taken, "Body.ttf" becomes "Body-3.ttf".
std::string unique_name(const std::string& name, std::span<const UserFont> added) {
  const auto taken = [&](std::string_view n) {
    return std::any_of(added.begin(), added.end(), [&](const UserFont& f) { return ascii::iequals(f.file, n); });
  };
  if (!taken(name)) return name;
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (int n = 2; n <= 9999; ++n) {
    std::string candidate = fmt::format("{}-{}.{}", stem, n, ext);
    if (!taken(candidate)) return candidate;
  }
  return fmt::format("{}-x.{}", stem, ext);
}

}  // namespace user

namespace fontdb {

namespace {

// Whether faces' character maps map some character to a glyph other than 0.
// Pairs to glyph 0 can come by the million from a few bytes, and a
// collection can repeat such a face 256 times: each character map is walked
// once, and all of them together walk at most MAX_PAIRS pairs. A map not
// shown to map anything within that counts as mapping nothing.
class MapsACharacter {
 public:
  // Stops at the first pair that maps a character, so an ordinary font costs few steps. Answers
  // and the remaining budget carry over from call to call, so one object serves the faces of one
  // file.
  bool operator()(const FontFace& face) {
    const auto font = face.reader_font();
    if (!font) return false;
    const auto table = font->table(make_tag("cmap"));
    if (!table) return false;
    const Key key{table->data(), table->size(), sfnt::glyph_count(*font)};
    for (const auto& [k, maps] : m_seen)
      if (k == key) return maps;
    bool maps = false;
    if (const auto cmap = CharMap::of(*font)) {
      cmap->for_each([&](uint32_t c, uint32_t glyph) {
        if (m_budget == 0) return false;
        --m_budget;
        maps = glyph != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        return !maps;
      });
    }
    m_seen.emplace_back(key, maps);
    return maps;
  }

 private:
  // Identifies a table by address and length, not by content, so the font data must stay in memory
  // as long as the object is used. The glyph count is part of it because two faces can share a
  // table and still differ in that count.
  struct Key {
    const uint8_t* table;
    size_t size;
    uint16_t glyphs;
    friend bool operator==(const Key&, const Key&) = default;
  };
  std::vector<std::pair<Key, bool>> m_seen;
  uint64_t m_budget = CharMap::MAX_PAIRS;
};

}  // namespace

// One face that does not parse or maps no character refuses the whole file before the shared lists
// are touched. Faces whose family and style are already present are left out, and the file is
// refused as available when none remains.
std::expected<std::pair<UserFont, std::optional<std::string>>, UserFontError> FontDb::install_font(
    std::string_view file_name, Bytes bytes) {
  using K = UserFontError::Kind;
  const auto fail = [](K kind, std::string detail = {}) {
    UserFontError e;
    e.kind = kind;
    e.detail = std::move(detail);
    return std::unexpected(e);
  };
  auto data = user::decode_font_file(bytes);
  if (!data) return std::unexpected(std::move(data).error());
  {
    std::shared_lock read(m_impl->user_lock);
    if (m_impl->user.fonts.size() >= user::MAX_USER_FONTS) return fail(K::TooMany);
  }
  const Bytes font = *data;
  // 12 bytes cover the tag and, for a collection, the face count read at offset 8.
  if (font.size() < 12) return fail(K::Unreadable, "not a valid OpenType file");
  const bool collection = sfnt::u32(font, 0) == sfnt::TTCF;
  if (!collection && !sfnt::Font::open(font, 0)) return fail(K::Unreadable, "not a valid OpenType file");
  uint32_t count = 1;
  if (collection) {
    count = sfnt::u32(font, 8);
    if (font.size() < 12 + 4 * uint64_t{count}) count = 0;
  }
  // A collection may claim four billion faces: stop looking past the limit.
  std::vector<Found> found = enumerate_faces(font, std::min<uint32_t>(count, user::MAX_FACES_PER_FILE + 1));
  if (found.empty()) return fail(K::Unreadable, "no face with a family name");
  if (found.size() > user::MAX_FACES_PER_FILE)
    return fail(K::Unreadable, fmt::format("more than {} faces", user::MAX_FACES_PER_FILE));
  // Has to come before the move below, since font is a view of the bytes in data.
  const std::string recorded = user::stored_name(file_name, font);
  const FontData shared = FontData::shared(std::move(*data));
  std::vector<SharedFace> made;
  MapsACharacter maps_a_character;
  for (Found& f : found) {
    const std::string display = fmt::format("{} {}", f.family, f.style);
    auto face = make_face(shared, f.index, std::move(f.family), std::move(f.style), std::move(f.legacy_family),
                          std::move(f.variations));
    if (!face) return fail(K::Unreadable, fmt::format("{} doesn't parse", display));
    if (!maps_a_character(*face)) return fail(K::Unreadable, fmt::format("{} maps no characters", display));
    made.push_back(std::move(face));
  }

  // From here to the unlock, installs and removals take turns: the file name stays unique, and no
  // removal can meet faces that have no record yet.
  std::unique_lock user_write(m_impl->user_lock);
  // Checked again under the write lock: concurrent installs all passed the
  // first check together.
  if (m_impl->user.fonts.size() >= user::MAX_USER_FONTS) return fail(K::TooMany);
  const std::string unique = user::unique_name(recorded, m_impl->user.fonts);
  std::vector<SharedFace> added;
  {
    std::unique_lock faces_write(m_impl->faces_lock);
    // Faces present before this file are the ones compared, so two faces of one file with the same
    // names are both added.
    const size_t before = m_impl->faces.size();
    for (const SharedFace& f : made) {
      const bool exists = std::any_of(m_impl->faces.begin(), m_impl->faces.begin() + static_cast<ptrdiff_t>(before),
                                      [&](const SharedFace& g) {
                                        return ascii::iequals(g->family, f->family) && ascii::iequals(g->style, f->style);
                                      });
      if (exists) continue;
      m_impl->faces.push_back(f);
      added.push_back(f);
    }
  }
  if (added.empty()) {
    UserFontError e;
    e.kind = K::AlreadyAvailable;
    for (const SharedFace& f : made)
      if (e.families.empty() || e.families.back() != f->family) e.families.push_back(f->family);
    return std::unexpected(std::move(e));
  }
  UserFont record;
  record.file = unique;
  // Records added rather than made: a face skipped as a duplicate came from elsewhere, and
  // removing this file must not take it away.
  for (const SharedFace& f : added) {
    record.faces.emplace_back(f->family, f->style);
    record.ids.push_back(f->id);
  }
  m_impl->user.fonts.push_back(record);
  // Lets fonts_changed run with neither lock held. The list has its own copy of record, so the
  // local one can be moved out below.
  user_write.unlock();
  fonts_changed();
  return std::pair{std::move(record), std::optional<std::string>()};
}

// Matches by family or by a name that a face answers to. One matching face takes out its whole
// file, while faces of the same name from other sources stay, as erasing goes by the recorded ids.
std::expected<std::vector<UserFont>, UserFontError> FontDb::remove_user_font(std::string_view name) {
  std::vector<UserFont> removed;
  {
    std::unique_lock user_write(m_impl->user_lock);
    std::vector<uint32_t> named;
    {
      std::shared_lock read(m_impl->faces_lock);
      for (const SharedFace& f : m_impl->faces)
        if (f->named(name)) named.push_back(f->id);
    }
    std::vector<UserFont> kept;
    for (UserFont& font : m_impl->user.fonts) {
      const bool by_family = std::any_of(font.faces.begin(), font.faces.end(),
                                         [&](const auto& fs) { return ascii::iequals(fs.first, name); });
      const bool by_id = std::any_of(font.ids.begin(), font.ids.end(), [&](uint32_t id) {
        return std::find(named.begin(), named.end(), id) != named.end();
      });
      (by_family || by_id ? removed : kept).push_back(std::move(font));
    }
    m_impl->user.fonts = std::move(kept);
  }
  if (removed.empty()) {
    UserFontError e;
    e.kind = UserFontError::Kind::NotAdded;
    e.detail = std::string(name);
    return std::unexpected(std::move(e));
  }
  {
    std::unique_lock write(m_impl->faces_lock);
    std::erase_if(m_impl->faces, [&](const SharedFace& f) {
      return std::any_of(removed.begin(), removed.end(), [&](const UserFont& u) {
        return std::find(u.ids.begin(), u.ids.end(), f->id) != u.ids.end();
      });
    });
  }
  fonts_changed();
  return removed;
}

std::optional<std::filesystem::path> FontDb::user_font_dir() const {
  // The folder is copied out under the lock; the result is empty when none is set.
  std::shared_lock read(m_impl->user_lock);
  return m_impl->user.folder;
}

}  // namespace fontdb

}  // namespace brivel::fonts
