// One PDF page: page colour, watermark, header and footer, body; with the
// logical structure of what it paints when the export is tagged.

#include "pdf/exporter.h"
#include "pdf/shapes.h"

#include "doc/document/document.h"
#include "fonts/face.h"
#include "fonts/shape.h"
#include "fonts/word.h"
#include "layout/para/para_layout.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>

// g++ 12 sees the string of a TagNode inside a TagChild variant as maybe
// uninitialised when a McRef alternative is moved in; it is not. (clang
// has no such warning, and would warn of the unknown name.)
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace brivel::pdf {

namespace d = layout::display;
namespace lp = layout::page;

namespace {

// The limit counts decoded characters, not bytes, and serves both heading titles and the
// watermark's text.
constexpr size_t TITLE_CHARS = 200;

// An empty string counts as blank, since all_of over nothing is true. Only ASCII white space is
// looked for, so a no-break space makes a string non-blank.
bool blank(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; });
}

std::string_view trim(std::string_view s) {
  const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

// Builds a Div holding one Figure, which holds the marked content. The alternative text sits on
// the Figure, not on the Div.
TagNode figure_entry(McRef ref, std::string alt) {
  TagNode figure{"Figure", std::nullopt, std::move(alt), {}};
  figure.children.push_back(TagChild{ref});
  TagNode div{"Div", std::nullopt, std::nullopt, {}};
  div.children.push_back(TagChild{std::move(figure)});
  return div;
}

// No item of `items` paints anything: there are none, or only turned
// groups of none.
bool draws_nothing(const std::vector<d::Draw>& items) {
  // An empty list gives true, which is what ends the recursion: a Spun counts as nothing when its
  // own items do, at whatever depth.
  return std::ranges::all_of(items, [](const d::Draw& item) {
    const auto* spun = item.as<d::draw::Spun>();
    return spun != nullptr && draws_nothing(spun->items);
  });
}

// The drawing of a placed chart or diagram: its own, else the one of the
// object at its anchor.
const doc::Graphic* graphic_of(const doc::Document& document, const lp::Graphic& placed) {
  if (placed.graphic) return &**placed.graphic;
  if (const doc::Paragraph* para = document.para(placed.story, placed.path.indices()))
    if (const auto obj = para->object_at(placed.offset))
      if (const auto* g = obj->first->as<doc::InlineObject::Graphic>()) return &*g->graphic;
  return nullptr;
}

}  // namespace

// Steps by whole decoded characters, so the cut never falls inside a UTF-8 sequence. For "aéb" and
// a count of 2 the offset goes 0, 1, 3 and three bytes are kept; a shorter text is returned whole.
std::string first_chars(std::string_view text, size_t count) {
  size_t off = 0;
  for (size_t n = 0; n < count && off < text.size(); ++n) off += unicode::decode_utf8(text, off).len;
  return std::string(text.substr(0, off));
}

// Deleted text stays in the title when markup is shown and is left out otherwise. `excluded` is
// taken by value because the deleted ranges are appended to the caller's own.
std::string title_text(bool markup, const doc::Paragraph& paragraph, std::vector<doc::ByteRange> excluded) {
  if (!markup) {
    for (const doc::ByteRange& r : paragraph.deleted_ranges()) excluded.push_back(r);
  }
  return paragraph.text_without(std::move(excluded));
}

Exporter::Exporter(const doc::Document& doc, Writer& writer, const PdfOptions& options, std::set<uint32_t> outlined)
    : m_doc(doc), m_writer(writer), m_options(options), m_outlined(std::move(outlined)) {}

// The cache is keyed by the address of the properties, so paragraphs sharing one such object are
// resolved once. A missing level is cached too. The addresses must stay valid for as long as the
// cache is used.
std::optional<uint8_t> OutlineLevels::of(const doc::Paragraph& para) {
  const doc::ParaProps* props = &*para.props;
  const auto [at, fresh] = m_levels.try_emplace(props);
  if (fresh) at->second = m_doc.styles->resolve_para_in(*props, nullptr).outline_level;
  return at->second;
}

size_t Exporter::para_entry(const lp::Lines& lines) {
  // Numbered in 32 bits: an entry takes far more than 16 bytes, so no
  // export holds 2^32 of them.
  const auto [entry, fresh] = m_para_tags.insert(lines.story, lines.path.indices(), static_cast<uint32_t>(tags.size()));
  // A later piece of the same paragraph, say on the next page, gets the entry its first piece
  // made, so type and title are settled only once.
  if (!fresh) return entry;
  TagNode node{"P", std::nullopt, std::nullopt, {}};
  if (const doc::Paragraph* para = m_doc.para(lines.story, lines.path.indices())) {
    const std::optional<uint8_t> level = m_outline_levels.of(*para);
    // Levels count from 0: level 0 gives H1 and level 5 gives H6. Level 6 and above, or no level,
    // stays a P without a title.
    if (level && *level < 6) {
      node.type = "H" + std::to_string(*level + 1);
      std::vector<doc::ByteRange> hidden;
      if (lines.layout)
        for (const auto& [a, b] : lines.layout->sides().hidden) hidden.push_back({a, b});
      node.title = first_chars(trim(title_text(m_options.markup, *para, std::move(hidden))), TITLE_CHARS);
    }
  }
  // Lands at index `entry`, because the index was given tags.size() above. Nothing may be added to
  // `tags` between that insert and this line.
  tags.push_back(std::move(node));
  return entry;
}

std::deque<TagNode> Exporter::take_tags() {
  // Kept in place: the entries are moved up over the empty ones and the
  // spare blocks given back, so the tree is never copied.
  std::erase_if(tags, [](const TagNode& node) { return node.children.empty(); });
  tags.shrink_to_fit();
  // Erasing has shifted the entries, so the numbers held here no longer point at the right ones.
  m_para_tags.clear();
  return std::move(tags);
}

// Paints from back to front: page colour, watermark, header, footer, body, change bars. With
// tagging on, each part is bracketed either as an artifact or as marked content that an entry in
// `tags` refers to.
void Exporter::page(Surface& s, const lp::Page& page, float width, float height) {
  const bool tagged = m_options.tagged;
  const auto artifact = [&](Artifact kind, const auto& paint) {
    if (tagged) s.begin_artifact(kind);
    paint();
    if (tagged) s.end_marked();
  };
  // Without tagging the reference returned is an empty one, so callers must check `tagged` before
  // storing it.
  const auto marked = [&](std::string_view tag, const auto& paint) -> McRef {
    if (!tagged) {
      paint();
      return {};
    }
    const McRef ref = s.begin_tagged(tag);
    paint();
    s.end_marked();
    return ref;
  };
  const auto paint_all = [&](std::span<const d::Draw> draws) {
    for (const d::Draw& item : draws) draw(s, item);
  };

  if (m_doc.settings.page_color) {
    // A size that is negative, infinite or not a number becomes 0, so the rectangle always has
    // finite sides.
    const float w = std::isfinite(width) && width >= 0 ? width : 0;
    const float h = std::isfinite(height) && height >= 0 ? height : 0;
    artifact(Artifact::Plain, [&] {
      s.set_stroke(std::nullopt);
      s.set_fill(Fill{Paint{*m_doc.settings.page_color}, 1, FillRule::NonZero});
      s.draw_path(Path::rect({0, 0, w, h}));
      s.set_fill(std::nullopt);
    });
  }
  if (m_doc.settings.watermark && !blank(m_doc.settings.watermark->text))
    artifact(Artifact::Watermark, [&] { watermark(s, width, height); });

  d::DisplayOptions options;
  options.markup = m_options.markup;
  const d::PageDisplay display = draws(m_doc, page, options);
  d::stand_ins(display.draws, stand_ins);
  for (const d::DrawRange& r : display.header) artifact(Artifact::Plain, [&] { paint_all(item_draws(display, r)); });
  for (const d::DrawRange& r : display.footer) artifact(Artifact::Plain, [&] { paint_all(item_draws(display, r)); });

  // Item i of the page owns the draws in body range i. The loop stops at the shorter list, so
  // neither index can run out.
  for (size_t i = 0; i < page.items.size() && i < display.body.size(); ++i) {
    const lp::Placed& placed = page.items[i];
    const std::span<const d::Draw> items = item_draws(display, display.body[i]);
    if (const auto* lines = std::get_if<lp::Lines>(&placed.item)) {
      // This runs for untagged exports as well; the entries then never get children, and take_tags
      // drops them.
      const size_t entry = para_entry(*lines);
      // At most one reference for each of the piece's draws: the entry
      // grows once per piece, not step by step as its runs are added (and
      // still by doubling, for a paragraph that runs over many pages).
      if (tagged) {
        std::vector<TagChild>& children = tags[entry].children;
        // With 8 children in a capacity of 8 and 3 more draws, need is 11 and room for 16 is
        // reserved.
        if (const size_t need = children.size() + items.size(); need > children.capacity())
          children.reserve(std::max(need, 2 * children.capacity()));
      }
      for (const d::Draw& item : items) {
        // Only these draws become children of the paragraph. Figures found among them get entries
        // of their own in `tags`, after the paragraph's, even when more of its text follows.
        if (item.as<d::draw::Glyphs>() || item.as<d::draw::Turned>()) {
          const McRef ref = marked("Span", [&] { draw(s, item); });
          if (tagged) tags[entry].children.push_back(TagChild{ref});
        } else if (item.as<d::draw::Picture>()) {
          const McRef ref = marked("Figure", [&] { draw(s, item); });
          if (tagged) tags.push_back(figure_entry(ref, "picture"));
        } else if (const auto* fig = item.as<d::draw::Figure>()) {
          // Counted whether or not the export is tagged.
          if (draws_nothing(fig->items)) ++(fig->kind == doc::GraphicKind::Chart ? blank_charts : blank_diagrams);
          const McRef ref = marked("Figure", [&] { paint_all(fig->items); });
          std::string alt = !blank(fig->alt) ? fig->alt
                            : fig->kind == doc::GraphicKind::Chart ? std::string("chart")
                                                                   : std::string("diagram");
          if (tagged) tags.push_back(figure_entry(ref, std::move(alt)));
        } else if (const auto* spun = item.as<d::draw::Spun>();
                   spun && std::ranges::any_of(spun->items, [](const d::Draw& c) { return c.as<d::draw::Picture>() != nullptr; })) {
          // Only the group's direct items were searched for a picture. A turned group without one
          // is painted as an artifact below.
          const McRef ref = marked("Figure", [&] { draw(s, item); });
          if (tagged) tags.push_back(figure_entry(ref, "picture"));
        } else {
          artifact(Artifact::Plain, [&] { draw(s, item); });
        }
      }
    } else if (const auto* pic = lp::item_as<lp::Picture>(placed)) {
      std::string alt = "picture";
      if (const doc::Paragraph* para = m_doc.para(pic->story, pic->path.indices())) {
        if (const auto obj = para->object_at(pic->offset)) {
          if (const auto* image = obj->first->as<doc::InlineObject::Image>(); image && !image->alt.empty())
            alt = image->alt;
        }
      }
      const McRef ref = marked("Figure", [&] { paint_all(items); });
      if (tagged) tags.push_back(figure_entry(ref, std::move(alt)));
    } else if (const auto* graphic = lp::item_as<lp::Graphic>(placed)) {
      std::optional<std::string> alt;
      std::optional<doc::GraphicKind> kind;
      // The placed drawing's own kind comes first and the anchored object's only fills a gap,
      // while the alternative text can come only from the anchored object.
      if (graphic->graphic) kind = (*graphic->graphic)->kind;
      if (const doc::Paragraph* para = m_doc.para(graphic->story, graphic->path.indices())) {
        if (const auto obj = para->object_at(graphic->offset)) {
          if (const auto* g = obj->first->as<doc::InlineObject::Graphic>()) {
            if (!blank(g->alt)) alt = g->alt;
            if (!kind) kind = g->graphic->kind;
          }
        }
      }
      // An unknown kind is treated as a diagram, here and in the count below. From here on `alt`
      // is set, so it can be dereferenced when the entry is made.
      if (!alt) alt = kind.value_or(doc::GraphicKind::Diagram) == doc::GraphicKind::Chart ? "chart" : "diagram";
      if (const doc::Graphic* drawing = graphic_of(m_doc, *graphic); drawing == nullptr || drawing->items.empty())
        ++(kind.value_or(doc::GraphicKind::Diagram) == doc::GraphicKind::Chart ? blank_charts : blank_diagrams);
      const McRef ref = marked("Figure", [&] { paint_all(items); });
      if (tagged) tags.push_back(figure_entry(ref, std::move(*alt)));
    } else {
      artifact(Artifact::Plain, [&] { paint_all(items); });
    }
  }
  // Skipped when the range is empty, so that no artifact without content is written.
  if (display.change_bars.end > display.change_bars.begin)
    artifact(Artifact::Plain, [&] { paint_all(item_draws(display, display.change_bars)); });
}

// Centres one line of text on the page, sized to span about 70% of the width or the diagonal. The
// caller must have checked that a watermark is set.
void Exporter::watermark(Surface& s, float width, float height) {
  const doc::Watermark& wm = *m_doc.settings.watermark;
  const fonts::word::Resolved resolved = fonts::word::resolve(wm.font, false, false);
  const fonts::FontFace& face = *resolved.face;
  const std::string text = first_chars(wm.text, TITLE_CHARS);
  const std::vector<fonts::ShapedGlyph> shaped = fonts::shape(face, text, {}, fonts::same_char);
  double advance = 0;
  for (const fonts::ShapedGlyph& g : shaped) advance += g.x_advance;
  const double upem = std::max(face.units_per_em, 1.0);
  // The text's width in ems, that is, its width at font size 1.
  const double u = advance / upem;
  // Zero, subnormal, infinite and NaN widths end here, before u is divided by. Nothing has been
  // pushed yet, so no pop is owed.
  if (!std::isnormal(u) || u <= 0) return;
  // The height is capped at 2000, so on a taller page the text is centred 1000 from the origin
  // rather than at mid-height.
  const double W = width, N = std::min<double>(height, 2000);
  double angle = 0, size = 0;
  if (wm.diagonal) {
    angle = -std::atan(N / std::max(W, 1.0));
    // For a 600 by 800 page the diagonal is 1000: text 5 ems wide gets 700 / 5 = 140, while 2 ems
    // would give 350 and is held to 300.
    size = std::min(0.7 * std::sqrt(W * W + N * N) / u, 300.0);
  } else {
    size = std::min(0.7 * W / u, 300.0);
  }
  // p is minus half the text's width. The matrix turns the start point (p, 0.35 * size) about the
  // centre, the 0.35 lowering the baseline so the letters straddle the middle. Unturned, with W =
  // 600 and u = 5, size is 84 and p is -210, so the text runs from x = 90 to 510.
  const double c = std::cos(angle), sn = std::sin(angle), p = -u * size / 2;
  s.push_transform({c, sn, -sn, c, c * p - 0.35 * size * sn + W / 2, 0.35 * size * c + p * sn + N / 2});
  s.set_stroke(std::nullopt);
  s.set_fill(Fill{Paint{wm.color}, wm.semitransparent ? 0.5f : 1.0f, FillRule::NonZero});
  if (const auto f = font(face)) {
    const std::vector<PdfGlyph> records = shaped_glyphs(shaped, text.size(), upem);
    s.draw_glyphs(0, 0, records, *f, text, static_cast<float>(size));
  } else {
    // The outline path, for a face that could not be embedded too: a
    // watermark left out would be lost without a trace.
    std::vector<d::GlyphAt> placed;
    // The pen advances in font units and k scales it to the drawn size. The vertical offset
    // changes sign because y grows downwards on the surface.
    double pen = 0;
    const double k = size / upem;
    for (const fonts::ShapedGlyph& g : shaped) {
      placed.push_back({g.glyph, static_cast<float>(k * (pen + g.x_offset)), static_cast<float>(-k * g.y_offset)});
      pen += g.x_advance;
    }
    if (const auto path = glyph_outlines(face, static_cast<float>(size), placed)) s.draw_path(*path);
  }
  s.set_fill(std::nullopt);
  s.pop();
}

}  // namespace brivel::pdf
