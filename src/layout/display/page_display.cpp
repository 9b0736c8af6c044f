/*
 * Builds the draws of one page as a single list in painting order. Both public functions go
 * through build(), which runs pass() over the header, footer and body items and then adds the
 * change bars. pass() hands ordinary items straight to item_in(), but gathers the line pieces of a
 * bent WordArt story and sends them through draw_warped(). Recorded ranges are indices into the
 * growing list, so while a page is built draws may only be appended, not inserted earlier or
 * reordered.
 */
#include "layout/display/page_display.h"

#include "layout/display/item_draws.h"
#include "layout/display/line_draws.h"
#include "layout/display/wordart.h"
#include "layout/page/placed.h"
#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace brivel::layout::display {

namespace {

/// Insets of the box WordArt text is bent into.
constexpr float ART_INSET_X = 7.2f;
constexpr float ART_INSET_Y = 3.6f;

/// A WordArt shape whose preset bends its text: its text box story, its
/// box and its warp.
struct WarpedBox {
  uint32_t story = 0;
  geom::Rect rect;
  doc::TextWarp warp;
  /// The text fills the whole box even where the warp leaves it flat (the
  /// WordArt of older files).
  bool fit = false;
};

// Goes from the placed object to its anchor paragraph, then to the shape at its offset. The first
// step that finds nothing ends the search, and the story's lines are then drawn as ordinary text.
std::optional<WarpedBox> warped_box(const doc::Document& doc, const page::Object& o) {
  if (!o.text_box) return std::nullopt;
  const doc::Paragraph* p = doc.para(o.story, o.path.indices());
  if (!p) return std::nullopt;
  const auto found = p->object_at(o.offset);
  if (!found) return std::nullopt;
  const auto* shape = std::get_if<doc::obj::Shape>(&found->first->value);
  if (!shape || !shape->extra.warp) return std::nullopt;
  const auto part = doc.parts.find(o.text_box_story);
  const bool fit = part != doc.parts.end() && part->second.body.fit_text;
  const std::string& preset = shape->extra.warp->preset;
  // These two presets matter only when the text must fill its box. Without fit they give no box,
  // so the pieces take the ordinary path in pass().
  if (!fit && (preset == "textPlain" || preset == "textNoShape")) return std::nullopt;
  return WarpedBox{o.text_box_story, o.rect, *shape->extra.warp, fit};
}

/// An outline to warp, with how it is painted.
struct ArtEntry {
  BezierPath outline;
  doc::TextEffects effects;
  float alpha = 1;
  Rgb color;
};

/// The story's text bent into its box's preset: the warped outlines, then
/// the runs at alpha 0 (so the text stays findable). Draws that are not
/// text are dropped once the text is warped; without ink or without a warp
/// the pieces draw unchanged.
void draw_warped(DrawList drawn, const WarpedBox& box, DrawList& out) {
  std::vector<ArtEntry> art;
  DrawList invisible;
  // Runs and outlines are copied here, not moved, because keep() below may still have to hand over
  // the original draws whole.
  for (Draw& d : drawn) {
    if (auto* run = d.as<Draw::Glyphs>()) {
      // A run that is already transparent or has no face adds no outline, yet its text still gets
      // an alpha 0 copy.
      if (run->alpha > 0 && run->face)
        art.push_back({glyph_path(*run->face, run->size, run->glyphs, run->fake_italic), doc::TextEffects::empty(),
                       run->alpha, run->color});
      Draw::Glyphs copy = *run;
      copy.alpha = 0;
      invisible.emplace_back(std::move(copy));
    } else if (auto* text = d.as<Draw::ArtText>()) {
      art.push_back({text->outline, text->effects, text->alpha, text->color});
    }
  }
  // One box around the ink of the whole story, so that its runs bend together as one shape instead
  // of each filling the warp alone.
  std::optional<fonts::PathBox> ink;
  for (const ArtEntry& e : art) {
    const auto b = path_box(e.outline);
    if (!b) continue;
    if (!ink) ink = b;
    else ink = fonts::PathBox{std::min(ink->x0, b->x0), std::min(ink->y0, b->y0), std::max(ink->x1, b->x1),
                              std::max(ink->y1, b->y1)};
  }
  // Empties drawn by moving from it, so it must be the last thing done before returning.
  const auto keep = [&] { out.insert(out.end(), std::make_move_iterator(drawn.begin()), std::make_move_iterator(drawn.end())); };
  if (!ink) return keep();
  // A box 100 wide and 50 high leaves 85.6 by 42.8 for the text after insets on both sides; with
  // fit it stays 100 by 50.
  const float inset_x = box.fit ? 0 : ART_INSET_X, inset_y = box.fit ? 0 : ART_INSET_Y;
  geom::Rect r{box.rect.x + inset_x, box.rect.y + inset_y, std::max(box.rect.w - 2 * inset_x, 1.0f),
               std::max(box.rect.h - 2 * inset_y, 1.0f)};
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || std::isinf(r.w) || std::isinf(r.h)) r = geom::Rect{};
  // Height over width of the ink: 200 wide and 40 high gives 0.2. The lower bound on the width
  // avoids dividing by zero.
  const float ratio = float(ink->y1 - ink->y0) / std::max(float(ink->x1 - ink->x0), 0.001f);
  Warp warp = Warp::make(box.warp, r, ratio);
  if (warp.kind == WarpKind::None && box.fit && r.w > 0.5f && r.h > 0.5f) {
    // Flat text stretched to the box: a slant of nothing maps the text's
    // top to the box's top and its bottom to the box's bottom everywhere.
    warp.kind = WarpKind::Shape;
    warp.sweep_or_shape = WarpShape::SlantUp;
    warp.amount = 0;
    warp.rect = r;
  }
  if (warp.kind == WarpKind::None) return keep();
  for (ArtEntry& e : art)
    out.emplace_back(draw::ArtText{warp_path(e.outline, *ink, warp), std::move(e.effects), e.alpha, e.color});
  out.insert(out.end(), std::make_move_iterator(invisible.begin()), std::make_move_iterator(invisible.end()));
}

/// Records, when it goes out of scope, the draws added to `out` since it
/// was made as the range of one item.
class ItemRange {
 public:
  ItemRange(std::vector<DrawRange>* ranges, const DrawList& out) : m_ranges(ranges), m_out(out), m_begin(out.size()) {}
  ItemRange(const ItemRange&) = delete;
  ItemRange& operator=(const ItemRange&) = delete;
  // Also runs on the continue paths in pass(), which keeps one range per item. If the list held 12
  // draws and the item adds 3, the range is {12, 15}; an item that adds nothing gets equal ends.
  ~ItemRange() {
    if (m_ranges) m_ranges->push_back({m_begin, m_out.size()});
  }

 private:
  std::vector<DrawRange>* m_ranges;
  const DrawList& m_out;
  size_t m_begin;
};

// Collects the warped boxes before drawing, because a story's lines may stand in the list ahead of
// the object that owns them. Boxes are matched only with lines of the same item list.
void pass(const doc::Document& doc, const std::vector<page::Placed>& items, const DisplayOptions& options,
          float alpha, DrawList& out, std::vector<DrawRange>* ranges) {
  std::vector<WarpedBox> boxes;
  for (const page::Placed& p : items)
    if (const auto* o = item_as<page::Object>(p))
      if (auto box = warped_box(doc, *o)) boxes.push_back(std::move(*box));
  std::set<uint32_t> drawn;
  for (const page::Placed& p : items) {
    // Must be made before the branches below, so that skipped pieces are recorded too and range i
    // stays the range of item i.
    const ItemRange range(ranges, out);
    const auto* lines = std::get_if<page::Lines>(&p.item);
    const auto box = lines && !lines->story.is_body()
                         ? std::ranges::find(boxes, lines->story.id, &WarpedBox::story)
                         : boxes.end();
    if (box != boxes.end()) {
      // The story's pieces are drawn together where the first one stands.
      if (!drawn.insert(lines->story.id).second) continue;
      // Gathered in a separate list because the warp needs the ink of the whole story at once. The
      // result falls in the range of the first piece's item.
      DrawList pieces;
      for (const page::Placed& q : items) {
        const auto* piece = std::get_if<page::Lines>(&q.item);
        if (piece && piece->story == lines->story) item_in(doc, q, options, alpha, geom::Spin{}, pieces);
      }
      draw_warped(std::move(pieces), *box, out);
      continue;
    }
    item_in(doc, p, options, alpha, geom::Spin{}, out);
  }
}

// Looks for a tracked change in the formats of the line's clusters. A cluster whose style index is
// out of range, or whose style has no format, counts as unchanged.
bool changed_run(const para::ParaLayout& layout, const para::Line& line, bool ins_del, bool formatting) {
  for (uint64_t ci = line.cl_start; ci < line.cl_end && ci < layout.clusters.size(); ++ci) {
    const uint16_t s = layout.clusters[ci].style;
    if (s >= layout.styles.size() || !layout.styles[s].format) continue;
    const doc::ResolvedChar& f = *layout.styles[s].format;
    if (ins_del && (f.ins || f.del)) return true;
    if (formatting && f.fmt) return true;
  }
  return false;
}

void change_bars(const doc::Document& doc, const page::Page& page, const DisplayOptions& options, float alpha,
                 DrawList& out) {
  const MarkupOptions& r = options.review;
  if (!options.markup || !(r.insertions_deletions || r.formatting) || r.changed_lines == ChangeBar::None) return;
  // Outside means right only on odd pages with mirrored margins: page 3 gets its bars on the
  // right, page 4 on the left. Without mirrored margins it means left.
  const bool right = r.changed_lines == ChangeBar::Right ||
                     (r.changed_lines == ChangeBar::Outside && doc.settings.mirror_margins && page.number % 2 == 1);
  // With a body at x 72 and 468 wide, the bars stand at 549 on the right or 63 on the left.
  const float x = right ? page.body.x + page.body.w + CHANGE_BAR_OFFSET : page.body.x - CHANGE_BAR_OFFSET;
  const Rgb color = r.changed_lines_color.value_or(CHANGE_BAR_GREY);
  for (const page::Placed& p : page.items) {
    const auto* piece = std::get_if<page::Lines>(&p.item);
    // The positions below assume upright lines stacked downwards, so turned pieces get no bars.
    if (!piece || piece->turn != 0 || !piece->layout) continue;
    const para::ParaLayout& layout = *piece->layout;
    const uint64_t end = std::min<uint64_t>(piece->end_line, layout.lines.size());
    if (piece->first_line >= end) continue;
    const doc::Paragraph* para = doc.para(piece->story, piece->path.indices());
    // A formatting change of the paragraph itself marks each of its lines, while a change to the
    // paragraph mark marks just the line that ends the paragraph.
    const bool para_changed = r.formatting && para && para->props->fmt_change;
    const bool mark_changed = para && ((r.insertions_deletions && (para->mark->ins || para->mark->del)) ||
                                       (r.formatting && para->mark->fmt_change));
    // Line tops are measured within the layout, but the piece may begin at a later line. If its
    // first line has top 70 and the piece stands at y 100, a line with top 84 gets its bar from
    // 114.
    const float first_top = layout.lines[piece->first_line].top;
    for (uint64_t li = piece->first_line; li < end; ++li) {
      const para::Line& line = layout.lines[li];
      const bool marked = para_changed || changed_run(layout, line, r.insertions_deletions, r.formatting) ||
                          (line.brk == para::LineEnd::ParaEnd && mark_changed);
      if (!marked) continue;
      const float top = piece->origin.y + (line.top - first_top);
      out.emplace_back(draw::Line{x, top, x, top + line.height, CHANGE_BAR_WIDTH, alpha, color, LineStyle::Solid});
    }
  }
}

// Declared ahead because the two public functions call it before its definition.
DrawList build(const doc::Document& doc, const page::Page& page, const DisplayOptions& options, PageDisplay* where);

}  // namespace

PageDisplay page_display_by_item(const doc::Document& doc, const page::Page& page, const DisplayOptions& options) {
  PageDisplay out;
  // build() writes the ranges through the pointer and leaves out.draws alone; the finished list is
  // assigned after it returns.
  out.draws = build(doc, page, options, &out);
  return out;
}

DrawList page_display(const doc::Document& doc, const page::Page& page, const DisplayOptions& options) {
  return build(doc, page, options, nullptr);
}

namespace {

DrawList build(const doc::Document& doc, const page::Page& page, const DisplayOptions& options, PageDisplay* where) {
  DrawList out;
  // About four draws a placed item (runs, fills, lines), so the list
  // rarely grows twice.
  out.reserve(4 * (page.items.size() + page.header_items.size() + page.footer_items.size()) + 8);
  const float head = options.dim_headers ? DIMMED_ALPHA : 1.0f;
  const float body = options.dim_body ? DIMMED_ALPHA : 1.0f;
  // A null range list turns recording off without changing the draws, so both public functions
  // yield the same list.
  pass(doc, page.header_items, options, head, out, where ? &where->header : nullptr);
  pass(doc, page.footer_items, options, head, out, where ? &where->footer : nullptr);
  pass(doc, page.items, options, body, out, where ? &where->body : nullptr);
  // Taken before the bars are added, so their range starts right after the last body draw. The
  // bars use the body's opacity and dim with it.
  const size_t bars = out.size();
  change_bars(doc, page, options, body, out);
  if (where) where->change_bars = {bars, out.size()};
  return out;
}

}  // namespace

}  // namespace brivel::layout::display
