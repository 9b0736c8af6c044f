#include "layout/display/page_display.h"

#include "layout/display/item_draws.h"
#include "layout/page/placed.h"
#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"

#include <algorithm>
#include <set>

namespace brivel::layout::display {

namespace {

/// The text-box story of a WordArt shape whose preset bends its text.
std::optional<uint32_t> warped_story(const doc::Document& doc, const page::Object& o) {
  if (!o.text_box) return std::nullopt;
  const doc::Paragraph* p = doc.para(o.story, o.path);
  if (!p) return std::nullopt;
  const auto found = p->object_at(o.offset);
  if (!found) return std::nullopt;
  const auto* shape = std::get_if<doc::obj::Shape>(&found->first->value);
  if (!shape || !shape->extra.warp) return std::nullopt;
  const std::string& preset = shape->extra.warp->preset;
  if (preset == "textPlain" || preset == "textNoShape") return std::nullopt;
  return o.text_box_story;
}

/// Records, when it goes out of scope, the draws added to `out` since it
/// was made as the range of one item.
class ItemRange {
 public:
  ItemRange(std::vector<DrawRange>* ranges, const DrawList& out) : m_ranges(ranges), m_out(out), m_begin(out.size()) {}
  ItemRange(const ItemRange&) = delete;
  ItemRange& operator=(const ItemRange&) = delete;
  ~ItemRange() {
    if (m_ranges) m_ranges->push_back({m_begin, m_out.size()});
  }

 private:
  std::vector<DrawRange>* m_ranges;
  const DrawList& m_out;
  size_t m_begin;
};

void pass(const doc::Document& doc, const std::vector<page::Placed>& items, const DisplayOptions& options,
          float alpha, DrawList& out, std::vector<DrawRange>* ranges) {
  std::set<uint32_t> warped;
  for (const page::Placed& p : items)
    if (const auto* o = std::get_if<page::Object>(&p.item))
      if (auto story = warped_story(doc, *o)) warped.insert(*story);
  std::set<uint32_t> drawn;
  for (const page::Placed& p : items) {
    const ItemRange range(ranges, out);
    const auto* lines = std::get_if<page::Lines>(&p.item);
    if (lines && !lines->story.is_body() && warped.contains(lines->story.id)) {
      // The story's pieces are drawn together where the first one stands.
      // The warps themselves are not built yet: the text draws as a preset
      // without a warp draws it, unchanged.
      if (!drawn.insert(lines->story.id).second) continue;
      for (const page::Placed& q : items) {
        const auto* piece = std::get_if<page::Lines>(&q.item);
        if (piece && piece->story == lines->story) item_in(doc, q, options, alpha, geom::Spin{}, out);
      }
      continue;
    }
    item_in(doc, p, options, alpha, geom::Spin{}, out);
  }
}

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
  const bool right = r.changed_lines == ChangeBar::Right ||
                     (r.changed_lines == ChangeBar::Outside && doc.settings.mirror_margins && page.number % 2 == 1);
  const float x = right ? page.body.x + page.body.w + CHANGE_BAR_OFFSET : page.body.x - CHANGE_BAR_OFFSET;
  const Rgb color = r.changed_lines_color.value_or(CHANGE_BAR_GREY);
  for (const page::Placed& p : page.items) {
    const auto* piece = std::get_if<page::Lines>(&p.item);
    if (!piece || piece->turn != 0 || !piece->layout) continue;
    const para::ParaLayout& layout = *piece->layout;
    const uint64_t end = std::min<uint64_t>(piece->end_line, layout.lines.size());
    if (piece->first_line >= end) continue;
    const doc::Paragraph* para = doc.para(piece->story, piece->path);
    const bool para_changed = r.formatting && para && para->props.fmt_change;
    const bool mark_changed = para && ((r.insertions_deletions && (para->mark.ins || para->mark.del)) ||
                                       (r.formatting && para->mark.fmt_change));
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

DrawList build(const doc::Document& doc, const page::Page& page, const DisplayOptions& options, PageDisplay* where);

}  // namespace

PageDisplay page_display_by_item(const doc::Document& doc, const page::Page& page, const DisplayOptions& options) {
  PageDisplay out;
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
  pass(doc, page.header_items, options, head, out, where ? &where->header : nullptr);
  pass(doc, page.footer_items, options, head, out, where ? &where->footer : nullptr);
  pass(doc, page.items, options, body, out, where ? &where->body : nullptr);
  const size_t bars = out.size();
  change_bars(doc, page, options, body, out);
  if (where) where->change_bars = {bars, out.size()};
  return out;
}

}  // namespace

}  // namespace brivel::layout::display
