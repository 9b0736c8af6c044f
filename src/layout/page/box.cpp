#include "layout/page/box.h"

#include "layout/page/contour.h"
#include "layout/page/floats.h"
#include "layout/page/page_builder.h"
#include "layout/page/place.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/style/style_sheet.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <cmath>

namespace brivel::layout::page {

namespace {

float fin(float v) { return std::isfinite(v) ? v : 0.0f; }

// The previous paragraph of a box, as the next one's spacing sees it.
struct BoxPrev {
  std::string style;
  float credit = 0;
};

}  // namespace

std::optional<std::pair<std::string, doc::Level>> list_label(Ctx& ctx, const doc::Paragraph& para,
                                                             const doc::ResolvedPara* resolved) {
  const doc::Document& document = *ctx.document;
  std::optional<doc::NumRef> numbering = para.props.numbering;
  if (!numbering)
    numbering = resolved != nullptr ? resolved->numbering : document.styles.resolve_para_in(para.props, nullptr).numbering;
  if (!numbering || numbering->num == 0) return std::nullopt;
  auto l = ctx.counters.next_label(document.numbering, numbering->num, numbering->level);
  if (!l) return std::nullopt;
  return std::pair{std::move(l->text), std::move(l->level)};
}

BoxLayout layout_box(Ctx& ctx, const doc::StoryRef& story, const doc::BlockList& blocks, const doc::Path& prefix,
                     float width, uint64_t depth, const BoxOrigin& origin) {
  BoxLayout out;
  const bool deleted_before = ctx.deleted_hidden;
  ctx.deleted_hidden = ctx.options->hide_deleted || (story.is_body() && ctx.options->hide_deleted_body);
  const doc::Document& document = *ctx.document;
  float y = 0;
  size_t behind_at = 0;
  std::vector<WrapArea> wraps;
  std::optional<BoxPrev> prev;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const doc::Block& block = *blocks[i];
    doc::Path path = prefix;
    path.push(static_cast<uint32_t>(i));
    const doc::Paragraph* para = block.para();
    if (para == nullptr) {
      // FIXME: tables in boxes (notes, headers, cells) are laid out with
      // table layout; until it exists they are left out, as tables nested
      // deeper than MAX_BOX_DEPTH always are.
      (void)depth;
      continue;
    }
    const auto label = list_label(ctx, *para);
    auto laid = ctx.para_labelled(*para, width, std::nullopt, {}, label);

    // Only the later paragraph's contextual spacing counts in a box; a
    // negative space before stays only on the first block.
    float sb = laid->para.space_before;
    bool spacing_taken = false;
    if (prev && prev->style == laid->para.style && laid->para.contextual_spacing) {
      y -= prev->credit;
      sb = 0;
      spacing_taken = true;
    }
    if (i > 0 && sb < 0) sb = 0;
    y += sb;

    // Floating objects stand against the box's origin on the page; the ones
    // that wrap text take room from the paragraphs laid out after them.
    FloatRects rects;
    const FloatEnv env{origin.section, origin.x, origin.y, 0, width, y, nullptr};
    if (!para->objects.empty()) {
      const std::vector<bool> left_out =
          left_out_objects(document, *para, nullptr, ctx.options->show_hidden, ctx.deleted_hidden);
      for (size_t n = 0; n < para->objects.size(); ++n) {
        const doc::InlineObject& object = para->objects[n];
        const doc::Float* f = float_of(object);
        if (f == nullptr || f->wrap == doc::Wrap::Inline || (n < left_out.size() && left_out[n])) continue;
        const geom::Rect rect = float_rect(env, object_size(object).first, object_size(object).second, *f);
        rects.emplace(n, rect);
        const auto outline = ctx.cache ? wrap_outline(object, document, *ctx.cache) : std::nullopt;
        if (auto area = wrap_area(rect, *f, outline)) wraps.push_back(std::move(*area));
      }
    }
    if (!wraps.empty()) {
      const std::vector<para::Exclusion> exclusions = rel_exclusions(wraps, 0, y);
      if (!exclusions.empty()) laid = ctx.para_labelled(*para, width, std::nullopt, exclusions, label);
    }

    const float off = !laid->lines.empty() ? std::max(laid->lines.front().top, 0.0f) : 0.0f;
    if (!laid->lines.empty()) push_para(out.items, story, path, laid, 0, laid->lines.size(), 0, y + off, width);
    if (!para->objects.empty() && !laid->lines.empty()) {
      auto [behind, front] =
          place_objects(ctx, story, path, *para, *laid, 0, laid->lines.size(), 0, y + off, env, rects,
                        static_cast<unsigned>(depth));
      behind_at = std::min(behind_at, out.items.size());
      out.items.insert(out.items.begin() + static_cast<ptrdiff_t>(behind_at), std::make_move_iterator(behind.begin()),
                       std::make_move_iterator(behind.end()));
      behind_at += behind.size();
      for (Placed& p : front) out.items.push_back(std::move(p));
    }
    y += laid->height + laid->para.space_after;
    prev = BoxPrev{laid->para.style, spacing_taken ? 0.0f : laid->para.space_after};
  }
  out.height = std::max(fin(y), 0.0f);
  ctx.deleted_hidden = deleted_before;
  return out;
}

std::vector<Placed> fit_box(std::vector<Placed> items, float limit) {
  const float m = limit + 0.5f;
  std::vector<Placed> out;
  bool met_piece = false;
  for (Placed& p : items) {
    if (auto* l = std::get_if<Lines>(&p.item)) {
      if (l->turn != 0) {
        float top = l->origin.y;
        if (l->turn == 2) {
          float longest = 0;
          if (l->layout) {
            const auto& lines = l->layout->lines;
            for (uint64_t i = l->first_line; i < std::min<uint64_t>(l->end_line, lines.size()); ++i)
              longest = std::max(longest, lines[i].xs.empty() ? 0.0f : lines[i].xs.back());
          }
          top -= std::isfinite(longest) && longest > 0 ? longest : 0.0f;
        }
        if (top < m) out.push_back(std::move(p));
        continue;
      }
      if (!l->layout) continue;
      const auto& lines = l->layout->lines;
      const uint64_t end = std::min<uint64_t>(l->end_line, lines.size());
      if (l->first_line >= end) continue;
      const float first_top = lines[l->first_line].top;
      const auto bottom = [&](uint64_t i) { return l->origin.y + (lines[i].top - first_top) + lines[i].height; };
      if (met_piece && bottom(l->first_line) > m) continue;
      met_piece = true;
      uint64_t keep = l->first_line + 1;
      while (keep < end && !(bottom(keep) > m)) ++keep;
      l->end_line = keep;
      out.push_back(std::move(p));
    } else if (auto* f = std::get_if<Fill>(&p.item)) {
      if (!(f->rect.y < m)) continue;
      f->rect.h = std::max(std::min(f->rect.h, m - f->rect.y), 0.0f);
      out.push_back(std::move(p));
    } else if (auto* r = std::get_if<Rule>(&p.item)) {
      if (!(std::min(r->y0, r->y1) < m)) continue;
      r->y0 = std::min(r->y0, m);
      r->y1 = std::min(r->y1, m);
      out.push_back(std::move(p));
    } else if (v_span(p).first < m) {
      out.push_back(std::move(p));
    }
  }
  return out;
}

}  // namespace brivel::layout::page
