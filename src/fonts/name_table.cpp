/*
 * Decodes the strings of a font's name table and chooses one text for each name id.
 * read_name_records filters the raw records down to those with a known string encoding and gives
 * them a language tag where it can; NamePicker then ranks the records of each id by that tag.
 * Strings stay as undecoded views until NameRecord::text is called, so the font bytes must outlive
 * the records, and the records must outlive a picker built on them.
 */
#include "fonts/name_table.h"

#include "unicode/unicode.h"

#include <algorithm>
#include <array>

namespace brivel::fonts {

namespace {

// Pairs a language id with a lower-case tag. Different ids may share a tag: 0x040A and 0x0C0A both
// give es-es.
struct Lcid {
  uint16_t id;
  const char* tag;
};

// Windows language ids of `name` records and their language tags.
constexpr Lcid WINDOWS_LANGUAGES[] = {
    {0x0401, "ar-sa"}, {0x0402, "bg-bg"}, {0x0403, "ca-es"}, {0x0404, "zh-tw"}, {0x0405, "cs-cz"},
    {0x0406, "da-dk"}, {0x0407, "de-de"}, {0x0408, "el-gr"}, {0x0409, "en-us"}, {0x040A, "es-es"},
    {0x040B, "fi-fi"}, {0x040C, "fr-fr"}, {0x040D, "he-il"}, {0x040E, "hu-hu"}, {0x040F, "is-is"},
    {0x0410, "it-it"}, {0x0411, "ja-jp"}, {0x0412, "ko-kr"}, {0x0413, "nl-nl"}, {0x0414, "nb-no"},
    {0x0415, "pl-pl"}, {0x0416, "pt-br"}, {0x0417, "rm-ch"}, {0x0418, "ro-ro"}, {0x0419, "ru-ru"},
    {0x041A, "hr-hr"}, {0x041B, "sk-sk"}, {0x041C, "sq-al"}, {0x041D, "sv-se"}, {0x041E, "th-th"},
    {0x041F, "tr-tr"}, {0x0420, "ur-pk"}, {0x0421, "id-id"}, {0x0422, "uk-ua"}, {0x0423, "be-by"},
    {0x0424, "sl-si"}, {0x0425, "et-ee"}, {0x0426, "lv-lv"}, {0x0427, "lt-lt"}, {0x0428, "tg-cyrl-tj"},
    {0x0429, "fa-ir"}, {0x042A, "vi-vn"}, {0x042B, "hy-am"}, {0x042C, "az-latn-az"}, {0x042D, "eu-es"},
    {0x042E, "hsb-de"}, {0x042F, "mk-mk"}, {0x0432, "tn-za"}, {0x0434, "xh-za"}, {0x0435, "zu-za"},
    {0x0436, "af-za"}, {0x0437, "ka-ge"}, {0x0438, "fo-fo"}, {0x0439, "hi-in"}, {0x043A, "mt-mt"},
    {0x043B, "se-no"}, {0x043E, "ms-my"}, {0x043F, "kk-kz"}, {0x0440, "ky-kg"}, {0x0441, "sw-ke"},
    {0x0442, "tk-tm"}, {0x0443, "uz-latn-uz"}, {0x0444, "tt-ru"}, {0x0445, "bn-in"}, {0x0446, "pa-in"},
    {0x0447, "gu-in"}, {0x0448, "or-in"}, {0x0449, "ta-in"}, {0x044A, "te-in"}, {0x044B, "kn-in"},
    {0x044C, "ml-in"}, {0x044D, "as-in"}, {0x044E, "mr-in"}, {0x044F, "sa-in"}, {0x0450, "mn-mn"},
    {0x0451, "bo-cn"}, {0x0452, "cy-gb"}, {0x0453, "km-kh"}, {0x0454, "lo-la"}, {0x0456, "gl-es"},
    {0x0457, "kok-in"}, {0x045A, "syr-sy"}, {0x045B, "si-lk"}, {0x045D, "iu-cans-ca"}, {0x045E, "am-et"},
    {0x0461, "ne-np"}, {0x0462, "fy-nl"}, {0x0463, "ps-af"}, {0x0464, "fil-ph"}, {0x0465, "dv-mv"},
    {0x0468, "ha-latn-ng"}, {0x046A, "yo-ng"}, {0x046B, "quz-bo"}, {0x046C, "nso-za"}, {0x046D, "ba-ru"},
    {0x046E, "lb-lu"}, {0x046F, "kl-gl"}, {0x0470, "ig-ng"}, {0x0478, "ii-cn"}, {0x047A, "arn-cl"},
    {0x047C, "moh-ca"}, {0x047E, "br-fr"}, {0x0480, "ug-cn"}, {0x0481, "mi-nz"}, {0x0482, "oc-fr"},
    {0x0483, "co-fr"}, {0x0484, "gsw-fr"}, {0x0485, "sah-ru"}, {0x0486, "qut-gt"}, {0x0487, "rw-rw"},
    {0x0488, "wo-sn"}, {0x048C, "prs-af"}, {0x0801, "ar-iq"}, {0x0804, "zh-cn"}, {0x0807, "de-ch"},
    {0x0809, "en-gb"}, {0x080A, "es-mx"}, {0x080C, "fr-be"}, {0x0810, "it-ch"}, {0x0813, "nl-be"},
    {0x0814, "nn-no"}, {0x0816, "pt-pt"}, {0x081A, "sr-latn-cs"}, {0x081D, "sv-fi"}, {0x082C, "az-cyrl-az"},
    {0x082E, "dsb-de"}, {0x083B, "se-se"}, {0x083C, "ga-ie"}, {0x083E, "ms-bn"}, {0x0843, "uz-cyrl-uz"},
    {0x0845, "bn-bd"}, {0x0850, "mn-mong-cn"}, {0x085D, "iu-latn-ca"}, {0x085F, "tzm-latn-dz"},
    {0x086B, "quz-ec"}, {0x0C01, "ar-eg"}, {0x0C04, "zh-hk"}, {0x0C07, "de-at"}, {0x0C09, "en-au"},
    {0x0C0A, "es-es"}, {0x0C0C, "fr-ca"}, {0x0C1A, "sr-cyrl-cs"}, {0x0C3B, "se-fi"}, {0x0C6B, "quz-pe"},
    {0x1001, "ar-ly"}, {0x1004, "zh-sg"}, {0x1007, "de-lu"}, {0x1009, "en-ca"}, {0x100A, "es-gt"},
    {0x100C, "fr-ch"}, {0x101A, "hr-ba"}, {0x103B, "smj-no"}, {0x1401, "ar-dz"}, {0x1404, "zh-mo"},
    {0x1407, "de-li"}, {0x1409, "en-nz"}, {0x140A, "es-cr"}, {0x140C, "fr-lu"}, {0x141A, "bs-latn-ba"},
    {0x143B, "smj-se"}, {0x1801, "ar-ma"}, {0x1809, "en-ie"}, {0x180A, "es-pa"}, {0x180C, "fr-mc"},
    {0x181A, "sr-latn-ba"}, {0x183B, "sma-no"}, {0x1C01, "ar-tn"}, {0x1C09, "en-za"}, {0x1C0A, "es-do"},
    {0x1C1A, "sr-cyrl-ba"}, {0x1C3B, "sma-se"}, {0x2001, "ar-om"}, {0x2009, "en-jm"}, {0x200A, "es-ve"},
    {0x201A, "bs-cyrl-ba"}, {0x203B, "sms-fi"}, {0x2401, "ar-ye"}, {0x2409, "en-029"}, {0x240A, "es-co"},
    {0x243B, "smn-fi"}, {0x2801, "ar-sy"}, {0x2809, "en-bz"}, {0x280A, "es-pe"}, {0x2C01, "ar-jo"},
    {0x2C09, "en-tt"}, {0x2C0A, "es-ar"}, {0x3001, "ar-lb"}, {0x3009, "en-zw"}, {0x300A, "es-ec"},
    {0x3401, "ar-kw"}, {0x3409, "en-ph"}, {0x340A, "es-cl"}, {0x3801, "ar-ae"}, {0x380A, "es-uy"},
    {0x3C01, "ar-bh"}, {0x3C0A, "es-py"}, {0x4001, "ar-qa"}, {0x4009, "en-in"}, {0x400A, "es-bo"},
    {0x4409, "en-my"}, {0x440A, "es-sv"}, {0x4809, "en-sg"}, {0x480A, "es-hn"}, {0x4C0A, "es-ni"},
    {0x500A, "es-pr"}, {0x540A, "es-us"},
};

// Null for an id that is not listed, which leaves the record's language empty but does not drop
// the record.
const char* windows_language(uint16_t id) {
  for (const Lcid& l : WINDOWS_LANGUAGES)
    if (l.id == id) return l.tag;
  return nullptr;
}

// Mac Roman bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> MAC_ROMAN = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// The limit counts code points, not 16-bit units, so a surrogate pair uses up one of max_chars. An
// odd last byte is ignored.
std::string decode_utf16be(Bytes b, size_t max_chars) {
  std::string out;
  // Only a first guess at the size, since non-ASCII text takes more bytes and makes the string
  // grow. The minimum matters because max_chars is SIZE_MAX by default.
  out.reserve(std::min(b.size() / 2, max_chars));
  for (size_t i = 0, n = 0; i + 1 < b.size() && n < max_chars; i += 2, ++n) {
    char32_t cp = sfnt::u16(b, i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < b.size()) {
      const char32_t lo = sfnt::u16(b, i + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
        // extra step of 2 then skips the low half. When the second unit is not a low surrogate
        // nothing is skipped, and that unit is decoded by itself in the next round.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    unicode::append_utf8(out, cp);  // an unpaired surrogate becomes U+FFFD
  }
  return out;
}

std::string decode_mac_roman(Bytes b, size_t max_chars) {
  std::string out;
  out.reserve(std::min(b.size(), max_chars));
  for (size_t i = 0; i < b.size() && i < max_chars; ++i) {
    const uint8_t byte = b[i];
    // Bytes below 0x80 are ASCII and map to themselves; the table starts at 0x80, so byte 0x8A
    // reads entry 10, U+00E4.
    unicode::append_utf8(out, byte < 0x80 ? char32_t{byte} : char32_t{MAC_ROMAN[byte - 0x80]});
  }
  return out;
}

}  // namespace

// Any platform other than 1 is taken as UTF-16BE. That holds for records from read_name_records,
// which leaves out other encodings; a record built by hand must keep to the same rule.
std::string NameRecord::text(size_t max_chars) const {
  return platform == 1 ? decode_mac_roman(raw, max_chars) : decode_utf16be(raw, max_chars);
}

// The hyphen is part of the test so that a longer code such as "enm" does not count as English.
// The comparison is case-sensitive and relies on tags being lower case.
bool is_english_tag(std::string_view tag) { return tag == "en" || tag.starts_with("en-"); }

std::vector<NameRecord> read_name_records(Bytes table) {
  std::vector<NameRecord> records;
  ByteReader c = sfnt::reader_at(table, 0);
  const auto header = c.fields<uint16_t, uint16_t, uint16_t>();
  if (!header) return records;
  const auto [format, count, storage] = *header;
  // A record is 12 bytes, so the bytes left limit the reservation: a count of 65535 with 120 bytes
  // left reserves room for 10.
  records.reserve(std::min<size_t>(count, c.remaining() / 12));
  for (size_t i = 0; i < count; ++i) {
    const auto record = c.fields<uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t>();
    // A table cut short keeps the records read before the cut.
    if (!record) break;
    const auto [platform, encoding, language_id, name_id, length, string_offset] = *record;
    // Added as size_t because the sum of two 16-bit values can exceed 16 bits: 65535 + 65535 is
    // 131070.
    const size_t offset = size_t{storage} + string_offset;
    // The full stored length has to fit, even when only its first part will be kept. A bad record
    // is skipped alone, as the ones after it may be good.
    if (!sfnt::fits(table, offset, length)) continue;
    NameRecord r;
    r.platform = platform;
    r.encoding = encoding;
    r.language_id = language_id;
    r.name_id = name_id;
    const bool utf16 = r.platform == 0 || (r.platform == 3 && (r.encoding == 0 || r.encoding == 1 || r.encoding == 10));
    const bool mac_roman = r.platform == 1 && r.encoding == 0;
    if (!utf16 && !mac_roman) continue;
    // The cap is even, so it does not split a UTF-16 unit. It can separate a surrogate pair, and
    // the half that remains then decodes as U+FFFD.
    r.raw = table.subspan(offset, std::min<size_t>(length, MAX_NAME_STRING_BYTES));
    // Platform 0 records, and platform 1 records with a language id other than 0, get no tag, so
    // the picker can take them only as the first record of their id.
    if (r.platform == 3) {
      if (const char* tag = windows_language(r.language_id)) r.language = tag;
    } else if (r.platform == 1 && r.language_id == 0) {
      r.language = "en";
    }
    records.push_back(std::move(r));
  }
  return records;
}

// Keeps pointers to the elements of records, so the vector must stay alive and unchanged for as
// long as pick is used.
NamePicker::NamePicker(const std::vector<NameRecord>& records) {
  for (const NameRecord& r : records) {
    Choice& c = m_choices[r.name_id];
    if (c.first == nullptr) c.first = &r;
    // The first US English record settles the id. For records in the order ja-jp, en-gb, en-us,
    // first stays ja-jp while english moves from en-gb to en-us; a later English record changes
    // nothing.
    if (c.us_english) continue;
    if (r.platform == 3 && r.language_id == 0x0409) {
      c.english = &r;
      c.us_english = true;
    } else if (c.english == nullptr && r.language && is_english_tag(*r.language)) {
      c.english = &r;
    }
  }
}

std::optional<std::string> NamePicker::pick(uint16_t name_id) const {
  const auto it = m_choices.find(name_id);
  if (it == m_choices.end()) return std::nullopt;
  // One of the two pointers is set for every id in the map, because the constructor fills first as
  // soon as it creates an entry.
  return (it->second.english != nullptr ? it->second.english : it->second.first)->text();
}

// Goes through all records again on each call, so a caller with many ids should build one
// NamePicker. The temporary picker may go away at once because the text is returned as its own
// string.
std::optional<std::string> pick_name(const std::vector<NameRecord>& records, uint16_t name_id) {
  return NamePicker(records).pick(name_id);
}

}  // namespace brivel::fonts
