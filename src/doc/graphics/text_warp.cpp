/*
 * Keeps the preset warp names and the rules for adjust values, and converts warps to and from
 * JSON. `set_adj` is where names, range and count are enforced; `sanitized` rebuilds a warp
 * through `make` and `set_adj`, so read data ends up under the same rules. The codecs store what
 * they read without applying them.
 */
#include "doc/graphics/text_warp.h"

#include <algorithm>

#include "base/try.h"
#include "json/codec.h"

namespace brivel::doc {

// The size is fixed in the type, so with a name removed the array would end in an empty entry, and
// `make` would then accept an empty preset.
const std::array<std::string_view, 41> TEXT_WARP_PRESETS = {
    "textNoShape",       "textPlain",         "textStop",           "textTriangle",
    "textTriangleInverted", "textChevron",    "textChevronInverted", "textRingInside",
    "textRingOutside",   "textArchUp",        "textArchDown",       "textCircle",
    "textButton",        "textArchUpPour",    "textArchDownPour",   "textCirclePour",
    "textButtonPour",    "textCurveUp",       "textCurveDown",      "textCanUp",
    "textCanDown",       "textWave1",         "textWave2",          "textDoubleWave1",
    "textWave4",         "textInflate",       "textDeflate",        "textInflateBottom",
    "textDeflateBottom", "textInflateTop",    "textDeflateTop",     "textDeflateInflate",
    "textDeflateInflateDeflate", "textFadeRight", "textFadeLeft",   "textFadeUp",
    "textFadeDown",      "textSlantUp",       "textSlantDown",      "textCascadeUp",
    "textCascadeDown",
};

namespace {

constexpr size_t MAX_ADJ = 8;
constexpr size_t MAX_ADJ_NAME = 16;
constexpr int64_t ADJ_LIMIT = 100'000'000;

// Plain ranges do not depend on the locale, and negative char values are simply refused.
bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Any byte outside ASCII belongs to a character that is not an ASCII letter
// or digit, so checking bytes is checking characters.
bool valid_adj_name(std::string_view name) {
  return !name.empty() && name.size() <= MAX_ADJ_NAME && std::all_of(name.begin(), name.end(), is_ascii_alnum);
}

}  // namespace

std::optional<TextWarp> TextWarp::make(std::string_view preset) {
  for (std::string_view known : TEXT_WARP_PRESETS) {
    if (known == preset) return TextWarp{std::string(known), {}};
  }
  return std::nullopt;
}

void TextWarp::set_adj(std::string_view name, int64_t value) {
  if (!valid_adj_name(name)) return;
  // Clamped ahead of the search so that an updated entry and a new one both store the bounded
  // value.
  const int64_t clamped = std::clamp(value, -ADJ_LIMIT, ADJ_LIMIT);
  for (WarpAdj& entry : adj) {
    if (entry.name == name) {
      entry.value = clamped;
      return;
    }
  }
  // Checked only after the search, so a name already present can still be changed when the list is
  // full.
  if (adj.size() >= MAX_ADJ) return;
  adj.push_back(WarpAdj{std::string(name), clamped});
}

std::optional<int64_t> TextWarp::adj_value(std::string_view name) const {
  for (const WarpAdj& entry : adj) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

std::optional<TextWarp> TextWarp::sanitized() const {
  std::optional<TextWarp> out = make(preset);
  if (!out) return std::nullopt;
  // Later duplicates overwrite the value but keep the first one's place: a=1, b=2, a=3 becomes
  // a=3, b=2. `adj_value` for a thus gives 1 before cleaning and 3 after. Entries with invalid
  // names take up none of the 8 places.
  for (const WarpAdj& entry : adj) out->set_adj(entry.name, entry.value);
  return out;
}

void append_debug(std::string& out, const WarpAdj& adj) {
  out += '(';
  json::append_debug_string(out, adj.name);
  out += ", ";
  out += std::to_string(adj.value);
  out += ')';
}

}  // namespace brivel::doc

// An adjust value is the pair [name, integer].
void brivel::json::Codec<brivel::doc::WarpAdj>::write(Writer& w, const doc::WarpAdj& v) {
  w.begin_array();
  w.string(v.name);
  w.i64(v.value);
  w.end_array();
}

brivel::json::Value brivel::json::Codec<brivel::doc::WarpAdj>::to_value(const doc::WarpAdj& v) {
  Value out = Value::array();
  out.push(Value(v.name));
  out.push(Value(v.value));
  return out;
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::WarpAdj>::read(De& de, doc::WarpAdj& out) {
  // Element 0 is the name and element 1 the integer, the order `write` and `to_value` use.
  return read_fixed_seq(de, 2, "a tuple of size 2", [&](size_t k, De& d) -> Result<void> {
    if (k == 0) return Codec<std::string>::read(d, out.name);
    return Codec<int64_t>::read(d, out.value);
  });
}

namespace brivel::doc {
namespace {
// The record arrives untyped, so this test may stand only in the field table of TextWarp.
bool omit_no_adj(const void* rec) { return static_cast<const TextWarp*>(rec)->adj.empty(); }

const json::FieldDesc TEXT_WARP_FIELDS[] = {
    json::field<&TextWarp::preset>("preset"),
    json::field<&TextWarp::adj>("adj", json::FIELD_DEFAULT, omit_no_adj),
};
}  // namespace
const json::RecordDesc TEXT_WARP_DESC{"struct TextWarp", "struct TextWarp with 2 elements", TEXT_WARP_FIELDS};

void append_debug(std::string& out, const TextWarp& v) { json::append_record_debug(out, &v, TEXT_WARP_DESC); }
}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::TextWarp, brivel::doc::TEXT_WARP_DESC)
