// Face lookup by family and style.

#include "fonts/db_impl.h"
#include "base/ascii.h"
#include "fonts/font_db.h"
#include "unicode/unicode.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <cmath>
#include <limits>

namespace brivel::fonts::fontdb {

namespace {

// Parses an f32 as decimal text with optional sign, fraction and exponent;
// inf, infinity and nan in any case count too.
std::optional<float> parse_f32(std::string_view s) {
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (ascii::iequals(body, "inf") || ascii::iequals(body, "infinity"))
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  if (ascii::iequals(body, "nan")) return std::numeric_limits<float>::quiet_NaN();
  if (body.empty() || body[0] == '+' || body[0] == '-') return std::nullopt;
  // from_chars also takes "inf"/"nan"; the checks above and the character
  // set below keep to plain decimal text.
  for (char c : body)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return std::nullopt;
  float value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (end != body.data() + body.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large rounds to infinity, too small to zero (strtof does both;
    // the text is plain decimal by now).
    const std::string text(body);
    value = std::strtof(text.c_str(), nullptr);
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// The variation settings of a style's brace list, or nothing when one is
// malformed.
std::optional<std::vector<Variation>> parse_settings(std::string_view list) {
  std::vector<Variation> out;
  while (!list.empty() && list.back() == '}') list.remove_suffix(1);
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    const std::string_view setting = list.substr(start, comma == std::string_view::npos ? list.npos : comma - start);
    const size_t colon = setting.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view tag = unicode::trim(setting.substr(0, colon));
    const std::string_view number = unicode::trim(setting.substr(colon + 1));
    if (tag.size() != 4) return std::nullopt;
    const auto value = parse_f32(number);
    if (!value) return std::nullopt;
    out.push_back({axis_tag(tag), *value});
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

// The nearest face of the family by style, from a list read under the lock.
std::optional<SharedFace> find_plain(const std::vector<SharedFace>& faces, std::string_view family,
                                     std::string_view style) {
  std::vector<const SharedFace*> candidates;
  for (const SharedFace& f : faces)
    if (ascii::iequals(f->family, family)) candidates.push_back(&f);
  if (candidates.empty())
    for (const SharedFace& f : faces)
      if (ascii::iequals(f->legacy_family, family)) candidates.push_back(&f);
  if (candidates.empty()) return std::nullopt;
  const std::string key = norm(style);
  for (const SharedFace* f : candidates)
    if (norm((*f)->style) == key) return *f;
  const float want_weight = style_weight(style);
  const bool want_italic = style_italic(style);
  const SharedFace* best = nullptr;
  float best_score = 0;
  for (const SharedFace* f : candidates) {
    const float score = std::fabs((*f)->weight - want_weight) + ((*f)->italic != want_italic ? 1000.0f : 0.0f);
    // Total order of f32: a NaN score sorts after every number.
    const bool better = best == nullptr || (!std::isnan(score) && (std::isnan(best_score) || score < best_score));
    if (better) {
      best = f;
      best_score = score;
    }
  }
  return *best;
}

}  // namespace

std::optional<SharedFace> FontDb::find(std::string_view family, std::string_view style) {
  const size_t brace = style.find('{');
  if (brace == std::string_view::npos) {
    std::shared_lock read(m_impl->faces_lock);
    return find_plain(m_impl->faces, family, style);
  }
  {
    std::shared_lock read(m_impl->faces_lock);
    for (const SharedFace& f : m_impl->faces)
      if (f->named(family) && f->style == style) return f;
  }
  const std::string_view base_style = unicode::trim(style.substr(0, brace));
  const auto base = find(family, base_style);
  if (!base) return std::nullopt;
  const auto font = (*base)->reader_font();
  if (!font) return base;
  const auto fvar = font->table(make_tag("fvar"));
  if (!fvar || fvar->size() < 10 || sfnt::u16(*fvar, 8) == 0) return base;

  auto settings = parse_settings(style.substr(brace + 1));
  if (!settings) return std::nullopt;
  std::vector<Variation> variations = (*base)->variations;
  for (const Variation& s : *settings) {
    auto it = std::find_if(variations.begin(), variations.end(), [&](const Variation& v) { return v.tag == s.tag; });
    if (it != variations.end()) it->value = s.value;
    else variations.push_back(s);
  }
  {
    // Style texts come from documents: past the cap, the base face serves.
    std::shared_lock read(m_impl->faces_lock);
    if (m_impl->variation_instances >= MAX_VARIATION_INSTANCES) return base;
  }
  auto made = make_face((*base)->data, (*base)->index, (*base)->family, std::string(style), (*base)->legacy_family,
                        std::move(variations));
  if (!made) return std::nullopt;
  made->names = (*base)->names;
  SharedFace face = std::move(made);
  std::unique_lock write(m_impl->faces_lock);
  m_impl->faces.push_back(face);
  ++m_impl->variation_instances;
  return face;
}

SharedFace FontDb::face(std::string_view family, std::string_view style) {
  if (auto f = find(family, style)) return *f;
  load_cataloged(family);
  if (auto f = find(family, style)) return *f;
  if (const auto english = english_family(family); english && !ascii::iequals(*english, family)) {
    if (auto f = find(*english, style)) return *f;
    load_cataloged(*english);
    if (auto f = find(*english, style)) return *f;
  }
  if (auto f = find("Source Sans 3", style)) return *f;
  if (auto f = find("Source Sans 3", "Regular")) return *f;
  {
    std::shared_lock read(m_impl->faces_lock);
    if (!m_impl->faces.empty()) return m_impl->faces.front();
  }
  return last_resort_face();
}

}  // namespace brivel::fonts::fontdb
