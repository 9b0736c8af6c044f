/*
 * Reads colours from text and moves them to and from JSON and debug text. Rgb::parse trims Unicode
 * white space, drops leading '#' signs and hands three pairs of characters to parse_group; one bad
 * pair rejects the whole text. The TextColor codec picks its alternative by position in
 * TEXT_COLOR_NAMES and leaves the numbers of an explicit colour to the Rgb codec.
 */
#include "doc/props/color.h"

#include "base/ascii.h"
#include "json/codec.h"

#include <fmt/format.h>

namespace brivel::doc {
namespace {

// Code points with the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes `seq` as exactly one UTF-8 character; false when it is not one
// well-formed character.
bool decode(std::string_view seq, char32_t& out) {
  // `seq` must not be empty, as its first byte is read at once. Without the cast, 0xE3 would be
  // negative where char is signed and pass the ASCII test below.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(seq[i]); };
  size_t len = seq.size();
  unsigned char lead = byte(0);
  char32_t c;
  size_t want;
  if (lead < 0x80) {
    c = lead;
    want = 1;
  } else if ((lead & 0xE0) == 0xC0) {
    c = lead & 0x1F;
    want = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    c = lead & 0x0F;
    want = 3;
  } else if ((lead & 0xF8) == 0xF0) {
    c = lead & 0x07;
    want = 4;
  } else {
    return false;
  }
  if (len != want) return false;
  for (size_t i = 1; i < len; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return false;
    // Each continuation byte adds six low bits: E3 80 80 goes 0x3, 0xC0, 0x3000, the ideographic
    // space.
    c = (c << 6) | (byte(i) & 0x3F);
  }
  out = c;
  return true;
}

// Byte count a lead byte announces, or 0 for one that cannot start a character. The ranges must
// match those in decode, which rejects a piece of another length.
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Narrows the view from both ends, so the result still points into the caller's text. Bytes that
// do not decode count as content and stop the trimming.
std::string_view trim_white_space(std::string_view s) {
  while (!s.empty()) {
    size_t len = sequence_length(static_cast<unsigned char>(s.front()));
    char32_t c;
    // The order matters: a length of 0 would hand decode an empty piece.
    if (len == 0 || len > s.size() || !decode(s.substr(0, len), c) || !is_white_space(c)) break;
    s.remove_prefix(len);
  }
  while (!s.empty()) {
    // Step back over continuation bytes to the start of the last character.
    size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    char32_t c;
    // A stray continuation byte ends the loop here: 'A' followed by 0x80 gives a two-byte piece
    // whose lead asks for one.
    if (!decode(s.substr(start), c) || !is_white_space(c)) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

// One two-character group as a base-16 number. Beside two digits, the
// integer syntax also allows an explicit plus sign before a single digit
// ("+F" is 15); a minus sign never reads as an unsigned number.
std::optional<uint8_t> parse_group(char first, char second) {
  const auto low = ascii::hex_value(second);
  if (!low) return std::nullopt;
  if (first == '+') return *low;
  const auto high = ascii::hex_value(first);
  if (!high) return std::nullopt;
  // "80" gives 8 * 16 + 0 = 128, and the largest pair, "FF", gives 255, so the cast loses nothing.
  return static_cast<uint8_t>(*high * 16 + *low);
}

}  // namespace

std::optional<Rgb> Rgb::parse(std::string_view text) {
  // Trimming happens once, before the '#' signs go: " ##ff8000 " reads as (255, 128, 0), but in "#
  // ff8000" the inner space stays and makes seven characters.
  std::string_view s = trim_white_space(text);
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  // This counts bytes, so three two-byte characters get past it and are turned away by the loop
  // below.
  if (s.size() != 6) return std::nullopt;
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  auto r = parse_group(s[0], s[1]);
  auto g = parse_group(s[2], s[3]);
  auto b = parse_group(s[4], s[5]);
  if (!r || !g || !b) return std::nullopt;
  return Rgb{*r, *g, *b};
}

// Padding each byte to two digits keeps the length at the six that parse demands: (0, 10, 255) is
// "000AFF".
std::string Rgb::hex() const { return fmt::format("{:02X}{:02X}{:02X}", r, g, b); }

std::optional<Rgb> TextColor::rgb() const {
  if (const Rgb* rgb = std::get_if<Rgb>(&value)) return *rgb;
  return std::nullopt;
}

void append_debug(std::string& out, const Rgb& rgb) { out += fmt::format("Rgb({}, {}, {})", rgb.r, rgb.g, rgb.b); }

void append_debug(std::string& out, const TextColor& color) {
  if (auto rgb = color.rgb()) {
    out += "Rgb(";
    append_debug(out, *rgb);
    out += ')';
  } else {
    out += "Auto";
  }
}

}  // namespace brivel::doc

// Rgb is positional: an array of exactly three integers 0..255.
void brivel::json::Codec<brivel::doc::Rgb>::write(Writer& w, const doc::Rgb& v) {
  w.begin_array();
  w.u64(v.r);
  w.u64(v.g);
  w.u64(v.b);
  w.end_array();
}

brivel::json::Value brivel::json::Codec<brivel::doc::Rgb>::to_value(const doc::Rgb& v) {
  return Value::array({Value(unsigned{v.r}), Value(unsigned{v.g}), Value(unsigned{v.b})});
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::Rgb>::read(De& de, doc::Rgb& out) {
  if (auto r = de.begin_seq("tuple struct Rgb"); !r) return r;
  // Elements go straight into `out`, so a failure at the third leaves the first two already
  // replaced.
  uint8_t* parts[3] = {&out.r, &out.g, &out.b};
  for (size_t k = 0; k < 3; ++k) {
    auto more = de.next_element();
    if (!more) return std::unexpected(std::move(more).error());
    // `k` is the number of elements found so far: [255, 128] reports a length of 2.
    if (!*more) return std::unexpected(Error::invalid_length(k, "tuple struct Rgb with 3 elements"));
    if (auto r = Codec<uint8_t>::read(de, *parts[k]); !r) return r;
  }
  return de.end(Form::Seq, 3);
}

// TextColor: "Auto" or {"Rgb": [r, g, b]} ({"Auto": null} reads too).
void brivel::json::Codec<brivel::doc::TextColor>::write(Writer& w, const doc::TextColor& v) {
  if (v.is_auto()) {
    w.string("Auto");
    return;
  }
  w.begin_object();
  w.key("Rgb");
  // The return above leaves only the explicit alternative, so rgb() holds a value here.
  Codec<doc::Rgb>::write(w, *v.rgb());
  w.end_object();
}

brivel::json::Value brivel::json::Codec<brivel::doc::TextColor>::to_value(const doc::TextColor& v) {
  if (v.is_auto()) return Value("Auto");
  return Value::object({{"Rgb", Codec<doc::Rgb>::to_value(*v.rgb())}});
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::TextColor>::read(De& de, doc::TextColor& out) {
  return read_externally_tagged(de, doc::TEXT_COLOR_NAMES, "enum TextColor",
                                [&](size_t variant, De& d, bool has_value) -> Result<void> {
                                  // Index 0 is "Auto"; whatever else matches is taken as "Rgb", so
                                  // a further name would need its own branch.
                                  if (variant == 0) {
                                    out = doc::TextColor::automatic();
                                    return has_value ? read_unit_value(d) : Result<void>{};
                                  }
                                  if (!has_value) return std::unexpected(unit_variant_where("newtype variant"));
                                  // A local record keeps `out` unchanged when the array fails to
                                  // read.
                                  doc::Rgb rgb;
                                  if (auto r = Codec<doc::Rgb>::read(d, rgb); !r) return r;
                                  out = doc::TextColor::of(rgb);
                                  return {};
                                });
}
