#include "layout/page/textbox.h"

#include "layout/page/box.h"
#include "layout/page/layout_cache.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <tuple>
#include <variant>

namespace brivel::layout::page::textbox {

namespace {

// Slack of the fit tests between boxes, points.
constexpr float FIT_SLACK = 0.5f;
// The widest inset a box's body may set, and the tallest a box grows to
// fit its text, points.
constexpr float MAX_INSET = 1584;
constexpr float MAX_FITTED_HEIGHT = 14400;

uint32_t bits_of(float v) {
  uint32_t out = 0;
  std::memcpy(&out, &v, sizeof out);
  return out;
}

// (layout width, fit height) of a box with inner size (iw, ih): text turned
// a quarter turn runs along the box's height.
std::pair<float, float> flow_of(doc::TextVert vert, float iw, float ih) {
  if (vert == doc::TextVert::Vert || vert == doc::TextVert::Vert270) return {ih, iw};
  return {iw, ih};
}

const doc::Part* part_of(const doc::Document& document, uint32_t id) {
  const auto it = document.parts.find(id);
  return it == document.parts.end() ? nullptr : &it->second;
}

// The top of line `i` of a piece, in the coordinates the piece stands in.
float line_top(const Lines& l, uint64_t i) {
  const auto& lines = l.layout->lines;
  return l.origin.y + (lines[i].top - lines[l.first_line].top);
}

bool has_lines(const Lines& l) {
  return l.layout && l.first_line < l.end_line && l.end_line <= l.layout->lines.size();
}

// The bottom of an item, for the height of a box's content.
std::optional<float> bottom_of(const Placed& placed) {
  if (auto turned = placed.turned_bounds()) return turned->y + turned->h;
  if (const auto* l = std::get_if<Lines>(&placed.item)) {
    if (!has_lines(*l)) return std::nullopt;
    const para::Line& last = l->layout->lines[l->end_line - 1];
    return line_top(*l, l->end_line - 1) + last.height;
  }
  if (const auto* r = std::get_if<Rule>(&placed.item)) return std::max(r->y0, r->y1);
  return v_span(placed).second;
}

float content_height(const std::vector<Placed>& items) {
  float out = 0;
  for (const Placed& p : items) {
    const std::optional<float> b = bottom_of(p);
    if (b && std::isfinite(*b)) out = std::max(out, *b);
  }
  return out;
}

// Leaves the innermost box of the nesting guard.
void leave(doc::BoxBudget& budget) {
  if (!budget.stack.empty()) budget.stack.pop_back();
}

// The items of a box after the share that earlier boxes of its chain
// showed: everything from the line at `cut` on, moved up to the top; none
// when the cut's paragraph is not in the layout.
std::optional<std::vector<Placed>> after_cut(std::vector<Placed> items, const Cut& cut) {
  float y = 0;
  bool found = false;
  for (const Placed& p : items) {
    const auto* l = std::get_if<Lines>(&p.item);
    if (l == nullptr || !(l->path == cut.path) || !has_lines(*l)) continue;
    const auto& lines = l->layout->lines;
    uint64_t at = l->end_line - 1;
    for (uint64_t i = l->first_line; i < l->end_line; ++i)
      if (lines[i].end > cut.off) {
        at = i;
        break;
      }
    y = line_top(*l, at);
    found = true;
    break;
  }
  if (!found) return std::nullopt;
  const float limit = y - FIT_SLACK;
  std::vector<Placed> out;
  for (Placed& p : items) {
    if (auto* l = std::get_if<Lines>(&p.item)) {
      if (l->turn != 0) {
        float top = l->origin.y;
        if (l->turn == 2 && has_lines(*l)) {
          float longest = 0;
          for (uint64_t i = l->first_line; i < l->end_line; ++i)
            if (l->layout->lines[i].has_xs()) longest = std::max(longest, l->layout->lines[i].back_x());
          top -= std::isfinite(longest) ? std::max(longest, 0.0f) : 0.0f;
        }
        if (limit <= top) out.push_back(std::move(p));
        continue;
      }
      if (!has_lines(*l)) continue;
      uint64_t first = l->first_line;
      while (first < l->end_line && line_top(*l, first) < limit) ++first;
      if (first == l->end_line) continue;
      l->origin.y = line_top(*l, first);
      l->first_line = first;
      out.push_back(std::move(p));
    } else if (auto* f = std::get_if<Fill>(&p.item)) {
      const float bottom = f->rect.y + f->rect.h;
      if (!(limit < bottom)) continue;
      f->rect.y = std::max(f->rect.y, y);
      f->rect.h = std::max(bottom - f->rect.y, 0.0f);
      out.push_back(std::move(p));
    } else if (const auto* r = std::get_if<Rule>(&p.item)) {
      if (limit <= std::max(r->y0, r->y1)) out.push_back(std::move(p));
    } else if (limit <= v_span(p).first) {
      out.push_back(std::move(p));
    }
  }
  for (Placed& p : out) p.translate(0, -y);
  return out;
}

// The first line that does not fit in `fit`: among the upright pieces, the
// first line of each reaching below the limit, the highest of them; the
// very first line of the first piece always stays.
std::optional<Cut> next_cut(const std::vector<Placed>& items, float fit) {
  std::optional<Cut> out;
  bool first_piece = true;
  for (const Placed& p : items) {
    const auto* l = std::get_if<Lines>(&p.item);
    if (l == nullptr || l->turn != 0 || !has_lines(*l)) continue;
    const auto& lines = l->layout->lines;
    for (uint64_t i = l->first_line; i < l->end_line; ++i) {
      if (first_piece && i == l->first_line) continue;
      const float top = line_top(*l, i);
      if (!(top + lines[i].height > fit + FIT_SLACK)) continue;
      if (!out || top < out->y) out = Cut{top, l->path, lines[i].start};
      break;
    }
    first_piece = false;
  }
  return out;
}

// Stacked text: every character on a line of its own, by a character
// spacing as wide as the box.
doc::BlockList stacked_copy(const doc::BlockList& blocks) {
  doc::BlockList out;
  for (const Arc<doc::Block>& block : blocks) {
    const doc::Paragraph* para = block->para();
    if (para == nullptr) {
      out.push_back(block);
      continue;
    }
    doc::Paragraph copy = *para;
    for (doc::Run& run : copy.runs) run.props.make_mut().spacing = STACKED_WIDTH;
    copy.props.make_mut().word_wrap = false;
    copy.rev = doc::para::next_rev();
    out.push_back(doc::make_block(doc::Block(std::move(copy))));
  }
  return out;
}

// What the context's numbering and equations stand at.
struct Counted {
  doc::Counters counters;
  uint32_t equation_number = 0;

  static Counted of(const Ctx& ctx) { return {ctx.counters, ctx.equation_number}; }
  void put(Ctx& ctx) const {
    ctx.counters = counters;
    ctx.equation_number = equation_number;
  }
};

// The width of the widest line of laid items.
float natural_width(const std::vector<Placed>& items) {
  float out = 0;
  for (const Placed& p : items) {
    const auto* l = std::get_if<Lines>(&p.item);
    if (!l || !has_lines(*l)) continue;
    for (uint64_t i = l->first_line; i < l->end_line; ++i) {
      const para::Line& line = l->layout->lines[i];
      if (!line.has_xs()) continue;
      const float w = line.back_x() - line.front_x();
      if (std::isfinite(w)) out = std::max(out, w);
    }
  }
  return out;
}

// The width a box's story is laid out in: the box's own, or for a box whose
// lines never wrap, wide enough for its widest paragraph (the text then
// runs past the box's right edge, as the box grows in other programs).
float flow_width(Ctx& ctx, uint32_t id, const doc::Part* part, float width, uint64_t depth) {
  if (part == nullptr || !part->body.no_wrap || part->body.vert != doc::TextVert::Horz) return width;
  // Measuring must not number the story's lists a second time.
  const Counted before = Counted::of(ctx);
  const float widest = natural_width(lay(ctx, id, part->blocks, MAX_FITTED_HEIGHT, part->body.vert, depth));
  before.put(ctx);
  const float needed = widest + FIT_SLACK;
  return std::isfinite(needed) && needed > width ? std::min(needed, MAX_FITTED_HEIGHT) : width;
}

// The shares of every box of chain `c`.
std::vector<std::vector<Placed>> split_chain(Ctx& ctx, size_t c, uint64_t depth) {
  const doc::Document& document = *ctx.document;
  const std::vector<uint32_t>& ids = ctx.chains.chains[c];
  std::vector<std::vector<Placed>> out(ids.size());
  if (ids.empty() || !ctx.box_budget.enter(ids.front())) return out;
  const std::map<uint32_t, doc::BoxSize> sizes = document.text_box_sizes(std::set<uint32_t>(ids.begin(), ids.end()));
  const doc::Part* story = part_of(document, ids.front());
  static const doc::BlockList NO_BLOCKS;
  const doc::BlockList& blocks = story != nullptr ? story->blocks : NO_BLOCKS;
  const Counted before = Counted::of(ctx);
  std::optional<Counted> after;
  // The story laid out once per (width, direction).
  std::vector<std::tuple<uint32_t, doc::TextVert, std::vector<Placed>>> layouts;
  std::optional<Cut> cut;
  bool ended = false;
  for (size_t k = 0; k < ids.size(); ++k) {
    if (ended) continue;
    const doc::Part* part = part_of(document, ids[k]);
    const doc::TextVert vert = part != nullptr ? part->body.vert : doc::TextVert::Horz;
    const auto size = sizes.find(ids[k]);
    const Insets in = Insets::of(part != nullptr ? &part->body : nullptr);
    const auto [iw, ih] = size != sizes.end() ? inner_size(in, size->second.w, size->second.h) : inner_size(in, 0, 0);
    auto [width, fit] = flow_of(vert, iw, ih);
    width = std::max(width, MIN_WIDTH);
    auto laid = std::find_if(layouts.begin(), layouts.end(), [&](const auto& entry) {
      return std::get<0>(entry) == bits_of(width) && std::get<1>(entry) == vert;
    });
    if (laid == layouts.end()) {
      before.put(ctx);
      std::vector<Placed> items = lay(ctx, ids.front(), blocks, width, vert, depth);
      if (!after) after = Counted::of(ctx);
      layouts.emplace_back(bits_of(width), vert, std::move(items));
      laid = std::prev(layouts.end());
    }
    std::vector<Placed> items = std::get<2>(*laid);
    if (cut) {
      auto rest = after_cut(std::move(items), *cut);
      if (!rest) {
        ended = true;
        continue;
      }
      items = std::move(*rest);
    }
    cut = next_cut(items, fit);
    ended = !cut;
    out[k] = fit_box(std::move(items), fit);
  }
  // After the chain the numbering stands as after its story once.
  if (after) after->put(ctx);
  leave(ctx.box_budget);
  return out;
}

}  // namespace

void Chains::build(const doc::Document& document) {
  if (built) return;
  built = true;
  const bool linked = std::any_of(document.parts.begin(), document.parts.end(),
                                  [](const auto& entry) { return entry.second.body.next.has_value(); });
  if (!linked) return;
  chains = document.text_box_chains();
  for (size_t c = 0; c < chains.size(); ++c)
    for (size_t p = 0; p < chains[c].size(); ++p) index.emplace(chains[c][p], std::pair{c, p});
}

std::pair<float, float> inner_size(float w, float h) { return inner_size(Insets{}, w, h); }

Insets Insets::of(const doc::TextBody* body) {
  Insets out;
  if (body == nullptr) return out;
  const auto side = [](const std::optional<float>& v, float fallback) {
    return v && std::isfinite(*v) ? std::clamp(*v, 0.0f, MAX_INSET) : fallback;
  };
  out.left = side(body->inset_left, INSET_X);
  out.top = side(body->inset_top, INSET_Y);
  out.right = side(body->inset_right, INSET_X);
  out.bottom = side(body->inset_bottom, INSET_Y);
  return out;
}

std::pair<float, float> inner_size(const Insets& insets, float w, float h) {
  const float iw = (std::isfinite(w) ? w : 0.0f) - insets.left - insets.right;
  const float ih = (std::isfinite(h) ? h : 0.0f) - insets.top - insets.bottom;
  return {iw, ih};
}

float fitted_height(Ctx& ctx, uint32_t id, float w, float h, uint64_t depth) {
  const doc::Document& document = *ctx.document;
  const doc::Part* part = part_of(document, id);
  if (part == nullptr || !part->body.auto_fit || part->body.vert != doc::TextVert::Horz) return h;
  ctx.chains.build(document);
  if (ctx.chains.index.contains(id)) return h;
  const Insets insets = Insets::of(&part->body);
  if (!ctx.box_budget.enter(id)) return h;
  const float width = flow_width(ctx, id, part, std::max(inner_size(insets, w, h).first, MIN_WIDTH), depth);
  // Measuring must not number the story's lists a second time.
  const Counted before = Counted::of(ctx);
  const float content = content_height(lay(ctx, id, part->blocks, width, part->body.vert, depth));
  before.put(ctx);
  leave(ctx.box_budget);
  const float needed = content + insets.top + insets.bottom;
  return std::isfinite(needed) && std::isfinite(h) && needed > h ? std::min(needed, MAX_FITTED_HEIGHT) : h;
}

uint32_t shown_story(Ctx& ctx, uint32_t id) {
  ctx.chains.build(*ctx.document);
  const auto at = ctx.chains.index.find(id);
  if (at == ctx.chains.index.end()) return id;
  const size_t c = at->second.first;
  if (c >= ctx.chains.chains.size() || ctx.chains.chains[c].empty()) return id;
  return ctx.chains.chains[c].front();
}

std::vector<Placed> lay(Ctx& ctx, uint32_t story, const doc::BlockList& blocks, float width, doc::TextVert vert,
                        uint64_t depth) {
  const doc::StoryRef ref = doc::StoryRef::part(story);
  if (vert != doc::TextVert::Stacked) return layout_box(ctx, ref, blocks, doc::Path{}, width, depth + 1).items;
  return layout_box(ctx, ref, stacked_copy(blocks), doc::Path{}, STACKED_WIDTH, depth + 1).items;
}

std::vector<Placed> box_items(Ctx& ctx, uint32_t id, const geom::Rect& rect, uint64_t depth) {
  const doc::Document& document = *ctx.document;
  const doc::Part* part = part_of(document, id);
  const doc::VAlign anchor = part != nullptr ? part->body.anchor : doc::VAlign::Top;
  const doc::TextVert vert = part != nullptr ? part->body.vert : doc::TextVert::Horz;
  const Insets in = Insets::of(part != nullptr ? &part->body : nullptr);
  const auto [iw, ih] = inner_size(in, rect.w, rect.h);
  const auto [width, fit] = flow_of(vert, iw, ih);

  ctx.chains.build(document);
  std::vector<Placed> items;
  if (const auto at = ctx.chains.index.find(id); at != ctx.chains.index.end()) {
    const auto [c, p] = at->second;
    auto laid = ctx.chains.laid.find(c);
    if (laid == ctx.chains.laid.end()) {
      std::vector<std::vector<Placed>> shares = split_chain(ctx, c, depth);
      laid = ctx.chains.laid.insert_or_assign(c, std::move(shares)).first;
    }
    if (p < laid->second.size()) items = laid->second[p];
  } else {
    if (!ctx.box_budget.enter(id)) return {};
    static const doc::BlockList NO_BLOCKS;
    const float flow = flow_width(ctx, id, part, std::max(width, MIN_WIDTH), depth);
    items = lay(ctx, id, part != nullptr ? part->blocks : NO_BLOCKS, flow, vert, depth);
    leave(ctx.box_budget);
    items = fit_box(std::move(items), fit);
  }

  // Centred and bottom-anchored content moves down only: what overflows
  // the box keeps its top at the top.
  const float free = fit - content_height(items);
  float offset = 0;
  if (anchor == doc::VAlign::Center) offset = std::max(free / 2, 0.0f);
  else if (anchor == doc::VAlign::Bottom) offset = std::max(free, 0.0f);
  if (!std::isfinite(offset)) offset = 0;

  for (Placed& p : items) {
    switch (vert) {
      case doc::TextVert::Vert: p.turn(1, rect.x + rect.w - in.right - offset, rect.y + in.top); break;
      case doc::TextVert::Vert270: p.turn(2, rect.x + in.left + offset, rect.y + rect.h - in.bottom); break;
      default: p.translate(rect.x + in.left, rect.y + in.top + offset); break;
    }
  }
  return items;
}

}  // namespace brivel::layout::page::textbox
