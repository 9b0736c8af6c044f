// Text runs in PDF: glyphs shown with an embedded font and carrying their
// source text, or drawn as outlines when their face could not be embedded.

#include "pdf/exporter.h"
#include "pdf/shapes.h"

#include "fonts/face.h"
#include "fonts/font_db.h"
#include "fonts/shape.h"
#include "base/log.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace brivel::pdf {

namespace d = layout::display;

namespace {

// Every glyph coordinate of a painted run, and each edge of a link box, must be smaller than this
// in magnitude. A run beyond it draws nothing, a link box beyond it is not kept.
constexpr float POSITION_LIMIT = 1e6f;
// Bounds painting only; the link box of a larger run is still worked out.
constexpr float MAX_RUN_SIZE = 5000;
// Synthetic italic leans the run right by this much per unit of height.
constexpr double ITALIC_SHEAR = 0.21;
// Stroke width of synthetic bold as a share of the run's size: at size 20 the stroke is 0.6 wide
// and, centred on the outline, thickens each edge by 0.3.
constexpr float BOLD_STROKE = 0.03f;

// The floor of 1 keeps the divisions by this value away from zero when a face reports no em size.
double units(const fonts::FontFace& face) { return std::max(face.units_per_em, 1.0); }

}  // namespace

// Decides whether glyphs() can use the run's own ranges as they are or has to build them with
// map_text. Neither order nor overlap of the ranges is checked, so several glyphs may share one
// range.
bool clusters_usable(std::string_view text, std::span<const std::pair<uint32_t, uint32_t>> clusters,
                     size_t glyph_count) {
  if (clusters.size() != glyph_count) return false;
  // Each range is not empty, lies in the text, and starts and ends where a
  // character does (or at an end of the text): one pass of plain reads, a
  // run having a range per glyph.
  const char* const bytes = text.data();
  const size_t length = text.size();
  // A UTF-8 continuation byte has the form 10xxxxxx. For "é" (C3 A9) the range 0 to 1 is refused,
  // because byte 1 is A9 and A9 & C0 is 80.
  const auto continues = [bytes](uint32_t off) { return (static_cast<uint8_t>(bytes[off]) & 0xC0) == 0x80; };
  for (const auto& [a, b] : clusters) {
    // Must come before the two reads below: a < b <= length puts a inside the text, and b is read
    // only when it is not the length.
    if (!(a < b && b <= length)) return false;
    if (a != 0 && continues(a)) return false;
    if (b != length && continues(b)) return false;
  }
  return true;
}

// Turns absolute glyph positions into records relative to the run's first glyph, in ems. The size
// divides, so it must not be zero; glyphs() checks that first.
void run_glyphs(std::span<const d::GlyphAt> glyphs, std::span<const std::pair<uint32_t, uint32_t>> ranges,
                float last_advance, float size, std::vector<PdfGlyph>& out) {
  // Each glyph written whole into room kept from run to run: a page has
  // thousands of glyphs in hundreds of runs.
  out.resize(glyphs.size());
  if (glyphs.empty()) return;
  const float y0 = glyphs.front().y;
  const size_t n = glyphs.size();
  const d::GlyphAt* const at = glyphs.data();
  PdfGlyph* const records = out.data();
  // Glyphs without a range of their own get the empty range 0 to 0.
  const size_t ranged = std::min(ranges.size(), n);
  for (size_t j = 0; j < n; ++j) {
    PdfGlyph& g = records[j];
    g.id = at[j].id;
    g.start = j < ranged ? ranges[j].first : 0;
    g.end = j < ranged ? ranges[j].second : 0;
    // The advance is the distance to the next glyph, so kerning and spacing are already in it: x
    // 10 and then 16 at size 12 gives 0.5. The last glyph has no neighbour and takes the caller's
    // value.
    g.x_advance = j + 1 < n ? (at[j + 1].x - at[j].x) / size : last_advance;
    g.x_offset = 0;
    // Layout y grows downwards but the offset grows upwards, hence y0 minus y: a glyph at 97 in a
    // run at 100 and size 12 gets +0.25.
    g.y_offset = (y0 - at[j].y) / size;
    g.y_advance = 0;
  }
}

// Looks the advance up once per face and glyph and keeps it, the face id in the upper half of the
// key and the glyph in the lower.
float Exporter::advance_in_ems(const fonts::FontFace& face, uint32_t glyph) {
  const uint64_t key = uint64_t{face.id} << 32 | glyph;
  const auto [at, fresh] = m_advances.try_emplace(key, 0.0f);
  if (fresh) at->second = static_cast<float>(face.advance(glyph) / units(face));
  return at->second;
}

// Converts a shaper's output from font units to ems. A glyph's text runs to the next larger
// cluster after it, so glyphs of one cluster share a range: clusters 0, 0, 2 over 5 bytes give 0
// to 2, 0 to 2 and 2 to 5.
std::vector<PdfGlyph> shaped_glyphs(std::span<const fonts::ShapedGlyph> glyphs, size_t text_length,
                                    double units_per_em) {
  const double u = std::max(units_per_em, 1.0);
  std::vector<PdfGlyph> out;
  out.reserve(glyphs.size());
  for (size_t j = 0; j < glyphs.size(); ++j) {
    const fonts::ShapedGlyph& s = glyphs[j];
    uint64_t end = text_length;
    for (size_t k = j + 1; k < glyphs.size(); ++k) {
      if (glyphs[k].cluster > s.cluster) {
        end = glyphs[k].cluster;
        break;
      }
    }
    PdfGlyph g;
    g.id = s.glyph;
    g.start = static_cast<uint32_t>(std::min<uint64_t>(s.cluster, text_length));
    // Holding the end at or above the start means no range has a negative length.
    g.end = static_cast<uint32_t>(std::max<uint64_t>(end, g.start));
    g.x_advance = static_cast<float>(s.x_advance / u);
    g.x_offset = static_cast<float>(s.x_offset / u);
    g.y_offset = static_cast<float>(s.y_offset / u);
    out.push_back(g);
  }
  return out;
}

// Collects the outlines of all the glyphs in one path, so they are painted in one draw. Glyphs
// without an outline, such as spaces, are passed over; when nothing is left the result is empty
// and the caller draws nothing.
std::optional<Path> glyph_outlines(const fonts::FontFace& face, float size, std::span<const d::GlyphAt> glyphs) {
  const double k = size / units(face);
  Path path;
  for (const d::GlyphAt& g : glyphs) {
    const auto outline = fonts::FontDb::global().outline(face, g.id);
    if (!outline || outline->empty()) continue;
    // A copy is scaled, so the outline that was looked up keeps its font units.
    fonts::Outline placed = *outline;
    for (fonts::PathEl& el : placed.elements) {
      for (fonts::PathPoint& p : el.points) {
        p.x = k * p.x + g.x;
        p.y = k * p.y + g.y;
      }
    }
    append_path(path, placed);
  }
  if (path.empty()) return std::nullopt;
  return path;
}

// Embeds a face at its first use and remembers the outcome, a failure included, so a face that
// cannot be embedded is not tried again for each run. Faces listed in m_outlined are never
// embedded.
std::optional<FontRef> Exporter::font(const fonts::FontFace& face) {
  if (m_outlined.contains(face.id)) return std::nullopt;
  if (const auto found = m_fonts.find(face.id); found != m_fonts.end()) return found->second;
  std::vector<AxisValue> axes;
  for (const fonts::Variation& v : face.variations) axes.emplace_back(v.tag, v.value);
  const double u = units(face);
  const fonts::FontFace* f = &face;
  // Widths are in thousandths of an em: 1024 units of 2048 give 500. The callback holds a pointer
  // to the face, which must live as long as the callback may be called.
  auto made = m_writer.add_font(face.data.bytes(), face.index, axes,
                                [f, u](uint32_t glyph) { return f->advance(glyph) * 1000.0 / u; });
  if (made) font_faces[made->id] = FaceName{face.id, face.family, face.style};
  m_fonts.emplace(face.id, made);
  return made;
}

// Inverts the face's character table at first use and keeps it per face, since map_text needs it
// for each run it handles.
const Exporter::CharMap& Exporter::char_map(const fonts::FontFace& face) {
  auto& slot = m_char_maps[face.id];
  if (!slot) {
    auto map = std::make_shared<CharMap>();
    // The first (lowest) character of a glyph wins.
    for (const auto& [ch, glyph] : face.chars()) map->try_emplace(glyph, ch);
    slot = std::move(map);
  }
  return *slot;
}

// Finds a text range for each glyph when the run brings no usable ones. Without text it makes one
// up from the glyphs' characters; otherwise it walks glyphs and characters side by side and
// compares how many of each are left.
std::pair<std::string, std::vector<std::pair<uint32_t, uint32_t>>> Exporter::map_text(
    const fonts::FontFace& face, std::span<const d::GlyphAt> glyphs, std::string_view text) {
  const CharMap& map = char_map(face);
  const auto char_of = [&](uint32_t glyph) -> std::optional<char32_t> {
    const auto it = map.find(glyph);
    if (it == map.end()) return std::nullopt;
    return it->second;
  };
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  ranges.reserve(glyphs.size());
  if (text.empty()) {
    std::string built;
    for (const d::GlyphAt& g : glyphs) {
      const uint32_t start = static_cast<uint32_t>(built.size());
      // A glyph with no known character counts as a space, so its range is not empty.
      unicode::append_utf8(built, char_of(g.id).value_or(U' '));
      ranges.emplace_back(start, static_cast<uint32_t>(built.size()));
    }
    return {std::move(built), std::move(ranges)};
  }
  const auto length = static_cast<uint32_t>(text.size());
  std::vector<std::pair<uint32_t, char32_t>> chars;
  for (size_t off = 0; off < text.size();) {
    const unicode::Decoded dc = unicode::decode_utf8(text, off);
    chars.emplace_back(static_cast<uint32_t>(off), dc.cp);
    off += dc.len;
  }
  const size_t m = chars.size();
  const size_t n = glyphs.size();
  const auto offset = [&](size_t p) { return p < m ? chars[p].first : length; };
  size_t p = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto previous = [&] {
      return i == 0 ? std::pair<uint32_t, uint32_t>{0, length} : ranges[i - 1];
    };
    // The characters are used up: further glyphs share the range before them.
    if (p >= m) {
      ranges.push_back(previous());
      continue;
    }
    // The last glyph takes the whole rest, so no text is lost.
    if (i == n - 1) {
      ranges.emplace_back(offset(p), length);
      p = m;
      continue;
    }
    const size_t g_left = n - i;
    const size_t r_left = m - p;
    const auto own = char_of(glyphs[i].id);
    size_t k = 1;
    if (r_left > g_left) {
      if (!(own && *own == chars[p].second)) {
        // The most characters this glyph can take while leaving one for each later glyph. In
        // "office" drawn as o, ffi, c, e, the second glyph has 5 characters and 3 glyphs left, so
        // a is 3; the character after those is the next glyph's c, and the range becomes 1 to 4.
        const size_t a = r_left - g_left + 1;
        const auto next = char_of(glyphs[i + 1].id);
        if (!next) {
          k = a;
        } else {
          std::optional<size_t> found;
          for (size_t j = 1; j < a && p + j < m; ++j) {
            if (chars[p + j].second == *next) {
              found = j;
              break;
            }
          }
          if (found) k = *found;
          else k = p + a < m && chars[p + a].second == *next ? a : 1;
        }
      }
    } else if (r_left < g_left) {
      // The first glyph takes a character even without a match, having no range before it to
      // share. For "é!" drawn as e, accent, exclamation mark the ranges are 0 to 2, 0 to 2 and 2
      // to 3.
      if (!(own && *own == chars[p].second) && i != 0) {
        // An extra glyph of the same character (a separately drawn accent).
        ranges.push_back(previous());
        continue;
      }
    }
    ranges.emplace_back(offset(p), offset(p + k));
    p += k;
  }
  return {std::string(text), std::move(ranges)};
}

// Paints the run as text or as outlines, then records its link box. The two parts are independent:
// a run that cannot be painted may still get a link box.
void Exporter::glyphs(Surface& s, const d::draw::Glyphs& run) {
  const fonts::FontFace* face = run.face;
  const float size = run.size;
  const size_t n = run.glyphs.size();
  const bool paintable =
      face != nullptr && std::isfinite(size) && size > 0 && size <= MAX_RUN_SIZE && n >= 1 &&
      std::ranges::all_of(run.glyphs, [](const d::GlyphAt& g) {
        return std::abs(g.x) < POSITION_LIMIT && std::isfinite(g.y) && std::abs(g.y) < POSITION_LIMIT;
      });
  if (paintable) {
    const std::optional<FontRef> f = font(*face);
    // The insert succeeds once per face, so each face is warned about once; faces in m_outlined
    // are left out of the warning.
    if (!f && !m_outlined.contains(face->id) && m_warned.insert(face->id).second) {
      // Leaving the run out would lose its text without a trace; its
      // outlines at least show it.
      const std::string message = fmt::format("PDF: font {} {} could not be embedded; its text is drawn as outlines",
                                              face->family, face->style);
      log::warn("brivel_pdf", message);
      warnings.push_back(message);
    }
    {
      const float x0 = run.glyphs.front().x, y0 = run.glyphs.front().y;
      // Leans the run about its baseline: at y0 = 100 a point at y = 90 moves right by 2.1 and one
      // at 100 stays. The pop at the end undoes it.
      if (run.fake_italic)
        s.push_transform({1, 0, -ITALIC_SHEAR, 1, ITALIC_SHEAR * y0, 0});
      const float alpha = norm(run.alpha);
      s.set_fill(Fill{Paint{run.color}, alpha, FillRule::NonZero});
      if (run.fake_bold) {
        Stroke st;
        st.paint = Paint{run.color};
        st.width = BOLD_STROKE * size;
        st.miter_limit = 10;
        st.cap = LineCap::Butt;
        st.join = LineJoin::Miter;
        st.opacity = alpha;
        s.set_stroke(std::move(st));
      } else {
        // Clears any stroke set earlier, which would otherwise be painted around the glyphs.
        s.set_stroke(std::nullopt);
      }
      if (f) {
        const float last_advance = advance_in_ems(*face, run.glyphs.back().id);
        if (clusters_usable(run.text, run.clusters, n)) {
          run_glyphs(run.glyphs, run.clusters, last_advance, size, m_records);
          s.draw_glyphs(x0, y0, m_records, *f, run.text, size);
        } else {
          const auto [text, ranges] = map_text(*face, run.glyphs, run.text);
          run_glyphs(run.glyphs, ranges, last_advance, size, m_records);
          s.draw_glyphs(x0, y0, m_records, *f, text, size);
        }
        // Glyph 0 stands for characters no face covers. PDF readers leave
        // the missing glyph of a font out, so its outline (the face's box)
        // is drawn as a path as well: the place of the characters shows, as
        // on a rendered page.
        std::vector<d::GlyphAt> missing;
        for (const d::GlyphAt& g : run.glyphs)
          if (g.id == 0) missing.push_back(g);
        missing_glyphs += missing.size();
        if (!missing.empty())
          if (const auto path = glyph_outlines(*face, size, missing)) s.draw_path(*path);
      } else {
        missing_glyphs += static_cast<uint64_t>(
            std::ranges::count_if(run.glyphs, [](const d::GlyphAt& g) { return g.id == 0; }));
        if (const auto path = glyph_outlines(*face, size, run.glyphs)) s.draw_path(*path);
      }
      s.set_fill(std::nullopt);
      s.set_stroke(std::nullopt);
      if (run.fake_italic) s.pop();
    }
  }
  if (!run.link || face == nullptr || n == 0) return;
  const d::GlyphAt& first = run.glyphs.front();
  const d::GlyphAt& last = run.glyphs.back();
  const float x0 = std::min(first.x, last.x);
  const float x1 = std::max(first.x, last.x) + static_cast<float>(face->advance(last.id) * size / units(*face));
  // The box reaches from 0.85 of the size above the baseline to 0.25 below it: 83 to 105 for a
  // baseline at 100 and size 20.
  const float y0 = first.y - 0.85f * size;
  const float y1 = first.y + 0.25f * size;
  for (const float v : {x0, x1, y0, y1})
    if (!std::isfinite(v) || std::abs(v) >= POSITION_LIMIT) return;
  if (!links.empty()) {
    LinkBox& prev = links.back();
    // Joins runs of one link on one line into a single box. At size 12 a box ending at 50 takes in
    // a run starting at 61 but not one at 62; overlapping runs join too.
    if (prev.target == *run.link && std::abs(prev.y0 - y0) < 0.5f && x0 - prev.x1 < size) {
      prev.x0 = std::min(prev.x0, x0);
      prev.x1 = std::max(prev.x1, x1);
      return;
    }
  }
  if (links.size() < MAX_LINK_BOXES) links.push_back({x0, y0, x1, y1, *run.link});
}

}  // namespace brivel::pdf
