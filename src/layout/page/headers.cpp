#include "layout/page/headers.h"

#include "layout/page/box.h"
#include "layout/page/decor.h"

#include "layout/fields/fields.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

namespace brivel::layout::page {

namespace {

constexpr uint32_t MAX_COUNT = std::numeric_limits<uint32_t>::max();

float text_width(const doc::SectionProps& s) {
  const float w = s.page_w - s.margin_left - s.margin_right - s.gutter;
  return std::isfinite(w) ? std::max(w, 18.0f) : 18.0f;
}

const doc::Part* story_part(const doc::Document& document, std::optional<uint32_t> id) {
  if (!id) return nullptr;
  const auto it = document.parts.find(*id);
  return it == document.parts.end() ? nullptr : &it->second;
}

// Header and footer layout never watches page counts: their page-count
// fields are laid out with the final counts and never restart the pass.
BoxLayout unwatched_box(Ctx& ctx, uint32_t id, const doc::Part& part, float width, const BoxOrigin& origin) {
  const bool watched = ctx.watch_page_counts;
  ctx.watch_page_counts = false;
  BoxLayout box = layout_box(ctx, doc::StoryRef::part(id), part.blocks, doc::Path{}, width, 0, origin);
  ctx.watch_page_counts = watched;
  return box;
}

void inherit(std::optional<uint32_t>& slot, const std::optional<uint32_t>& earlier) {
  if (!slot) slot = earlier;
}

// A field that shows the page's own values.
bool page_field(std::string_view instr) {
  const std::string name = fields::field_name(instr);
  return name == "PAGE" || name == "NUMPAGES" || name == "SECTION" || name == "SECTIONPAGES";
}

// Whether blocks lay out the same on every page: nothing in them reads the
// page's values or the running values the pages carry on (list counters,
// equation numbers, linked text boxes).
bool same_on_every_page(const doc::Document& document, const doc::BlockList& blocks) {
  return holds_no_running_values(document, blocks, page_field);
}

// Cuts a header's items off at `limit`, where the body's room begins: its
// lines that would reach below it, and what stands wholly below it, are
// not drawn over the body.
void cut_at(std::vector<Placed>& items, float limit) {
  constexpr float SLACK = 0.5f;
  std::erase_if(items, [&](Placed& p) {
    if (auto* l = std::get_if<Lines>(&p.item); l && l->layout && l->turn == 0) {
      const auto& lines = l->layout->lines;
      if (l->first_line >= lines.size()) return false;
      const float first_top = lines[l->first_line].top;
      uint32_t end = l->first_line;
      while (end < l->end_line && end < lines.size() &&
             l->origin.y + lines[end].top - first_top + lines[end].height <= limit + SLACK)
        ++end;
      l->end_line = end;
      return end == l->first_line;
    }
    return v_span(p).first >= limit - SLACK;
  });
}

// Cuts a footer's items off above `limit`, the bottom of the body text
// that a line taller than the room left runs down to: its lines that would
// start above it, and what stands wholly above it, are not drawn over the
// body's text.
void cut_above(std::vector<Placed>& items, float limit) {
  constexpr float SLACK = 0.5f;
  std::erase_if(items, [&](Placed& p) {
    if (auto* l = std::get_if<Lines>(&p.item); l && l->layout && l->turn == 0) {
      const auto& lines = l->layout->lines;
      if (l->first_line >= lines.size()) return false;
      const float first_top = lines[l->first_line].top;
      uint32_t first = l->first_line;
      while (first < l->end_line && first < lines.size() &&
             l->origin.y + lines[first].top - first_top < limit - SLACK)
        ++first;
      if (first >= l->end_line || first >= lines.size()) return true;
      l->origin.y += lines[first].top - first_top;
      l->first_line = first;
      return false;
    }
    return v_span(p).second <= limit + SLACK;
  });
}

// The bottom of the body's text on the page: its paragraph pieces', also
// those in table cells.
std::optional<float> body_text_bottom(const Page& page) {
  std::optional<float> bottom;
  for (const Placed& p : page.items) {
    const auto* l = std::get_if<Lines>(&p.item);
    if (l == nullptr || !l->story.is_body()) continue;
    const float at = v_span(p).second;
    if (std::isfinite(at)) bottom = bottom ? std::max(*bottom, at) : at;
  }
  return bottom;
}

}  // namespace

struct HeaderMemo::State {
  // (part, section, placed on a page, x bits, y bits) → the box.
  std::map<std::tuple<uint32_t, size_t, bool, uint32_t, uint32_t>, BoxLayout> boxes;
  // Per part: whether it shows the same on every page.
  std::map<uint32_t, bool> alike;
  size_t laid = 0;
};

HeaderMemo::HeaderMemo() : m_state(std::make_unique<State>()) {}
HeaderMemo::~HeaderMemo() = default;

size_t HeaderMemo::laid() const { return m_state->laid; }

BoxLayout HeaderMemo::box(Ctx& ctx, uint32_t id, const doc::Part& part, float width, size_t section,
                          const BoxOrigin& origin) {
  auto [seen, fresh] = m_state->alike.try_emplace(id, false);
  if (fresh) seen->second = same_on_every_page(*ctx.document, part.blocks);
  ++m_state->laid;
  if (!seen->second) return layout_box(ctx, doc::StoryRef::part(id), part.blocks, doc::Path{}, width, 0, origin);
  const auto key = std::tuple{id, section, origin.section != nullptr, std::bit_cast<uint32_t>(origin.x),
                              std::bit_cast<uint32_t>(origin.y)};
  if (const auto it = m_state->boxes.find(key); it != m_state->boxes.end()) {
    --m_state->laid;
    return it->second;
  }
  BoxLayout box = layout_box(ctx, doc::StoryRef::part(id), part.blocks, doc::Path{}, width, 0, origin);
  m_state->boxes.emplace(key, box);
  return box;
}

std::vector<HeaderRefs> inherited_refs(const std::vector<const doc::SectionProps*>& sections) {
  std::vector<HeaderRefs> out;
  out.reserve(sections.size());
  for (size_t i = 0; i < sections.size(); ++i) {
    HeaderRefs refs{sections[i]->headers, sections[i]->footers};
    // The section before already holds what it inherited, so one step back
    // reaches the nearest earlier section of every kind.
    if (i > 0) {
      const HeaderRefs& before = out[i - 1];
      inherit(refs.headers.default_, before.headers.default_);
      inherit(refs.headers.first, before.headers.first);
      inherit(refs.headers.even, before.headers.even);
      inherit(refs.footers.default_, before.footers.default_);
      inherit(refs.footers.first, before.footers.first);
      inherit(refs.footers.even, before.footers.even);
    }
    out.push_back(refs);
  }
  return out;
}

float body_top_for(Ctx& ctx, const doc::SectionProps& p, std::optional<uint32_t> header) {
  const doc::Part* part = story_part(*ctx.document, header);
  if (part == nullptr) return p.margin_top;
  const BoxLayout box = unwatched_box(ctx, *header, *part, text_width(p), BoxOrigin{&p, p.margin_left + p.gutter, p.header});
  const float reach = p.header + box.height;
  return std::isnan(reach) ? p.margin_top : std::max(p.margin_top, reach);
}

float foot_top_for(Ctx& ctx, const doc::SectionProps& p, std::optional<uint32_t> footer) {
  const doc::Part* part = story_part(*ctx.document, footer);
  if (part == nullptr) return std::numeric_limits<float>::max();
  const BoxLayout box = unwatched_box(ctx, *footer, *part, text_width(p), BoxOrigin{});
  return p.page_h - p.footer - box.height;
}

BodyRoom bounded_room(const doc::SectionProps& p, bool header, float reach, bool footer, float foot_top) {
  BodyRoom room{reach, foot_top};
  const float from = header ? p.header : p.margin_top;
  const float to = footer ? p.page_h - p.footer : p.page_h - p.margin_bottom;
  if (!std::isfinite(from) || !std::isfinite(to)) return room;
  const float span = std::max(to - from, 0.0f);
  // Only the header's reach is bounded, never the top margin.
  if (header && std::isfinite(reach)) room.top = std::max(p.margin_top, std::min(reach, from + HEADER_SHARE * span));
  if (!std::isfinite(room.top)) return room;
  const float lowest = room.top + BODY_SHARE * span;
  if (footer) room.foot_top = std::isnan(foot_top) ? lowest : std::max(foot_top, lowest);
  // The body keeps its share below a tall header or above a tall footer
  // even where the bottom margin is deeper than the footer.
  if (header || footer) room.least_bottom = std::min(lowest, to);
  return room;
}

BodyRoom body_room(Ctx& ctx, const doc::SectionProps& p, std::optional<uint32_t> header,
                   std::optional<uint32_t> footer) {
  const bool shows_header = story_part(*ctx.document, header) != nullptr;
  const bool shows_footer = story_part(*ctx.document, footer) != nullptr;
  return bounded_room(p, shows_header, body_top_for(ctx, p, header), shows_footer, foot_top_for(ctx, p, footer));
}

std::optional<uint32_t> chosen_story(const doc::HeaderSet& refs, bool title_page, bool first_of_section,
                                     bool even_odd, uint32_t number) {
  if (title_page && first_of_section) return refs.first;
  // An even page without an even story of its own or inherited shows none,
  // never the default one.
  if (even_odd && number % 2 == 0) return refs.even;
  return refs.default_;
}

void lay_page_headers(Ctx& ctx, Page& page, const std::vector<const doc::SectionProps*>& sections,
                      const std::vector<HeaderRefs>& refs, bool first, HeaderCounts counts, HeaderMemo* memo) {
  const doc::Document& document = *ctx.document;
  const size_t s = page.section;
  if (s >= sections.size()) return;
  const doc::SectionProps& p = *sections[s];
  const bool even_odd = document.settings.even_odd_headers;
  const std::optional<uint32_t> header = chosen_story(refs[s].headers, p.title_page, first, even_odd, page.number);
  const std::optional<uint32_t> footer = chosen_story(refs[s].footers, p.title_page, first, even_odd, page.number);

  ctx.fields.page = page.number;
  ctx.fields.page_format = p.page_num_format;
  ctx.fields.num_pages = counts.pages;
  ctx.fields.section_pages = counts.section_pages;
  ctx.fields.section = s + 1 > MAX_COUNT ? MAX_COUNT : static_cast<uint32_t>(s + 1);

  const float w = text_width(p);
  const float x = p.margin_left + p.gutter;
  const auto lay = [&](uint32_t id, const doc::Part& part, const BoxOrigin& origin) {
    if (memo != nullptr) return memo->box(ctx, id, part, w, s, origin);
    return layout_box(ctx, doc::StoryRef::part(id), part.blocks, doc::Path{}, w, 0, origin);
  };
  // Where the body starts below this page's header: the footer keeps clear
  // of the body's least room below it.
  float reach = p.margin_top;
  const doc::Part* header_part = story_part(document, header);
  const doc::Part* footer_part = story_part(document, footer);
  if (header_part != nullptr) {
    BoxLayout box = lay(*header, *header_part, BoxOrigin{&p, x, p.header});
    const float below = p.header + box.height;
    reach = std::isnan(below) ? p.margin_top : std::max(p.margin_top, below);
    for (Placed& item : box.items) item.translate(x, p.header);
    // A header taller than its share of the page stops where the body's
    // room begins.
    const float top = bounded_room(p, true, reach, footer_part != nullptr, std::numeric_limits<float>::max()).top;
    if (reach > top + 0.01f) cut_at(box.items, top);
    page.header_items = std::move(box.items);
    page.header = header;
  }
  if (const doc::Part* part = footer_part) {
    const float h = lay(*footer, *part, BoxOrigin{}).height;
    const float y = bounded_room(p, header_part != nullptr, reach, true, p.page_h - p.footer - h).foot_top;
    BoxLayout box = lay(*footer, *part, BoxOrigin{&p, x, y});
    for (Placed& item : box.items) item.translate(x, y);
    // A body line taller than the room above the footer takes the top of
    // an empty column anyway: the footer gives way to it.
    if (const std::optional<float> text = body_text_bottom(page); text && *text > y + 0.01f)
      cut_above(box.items, *text);
    page.footer_items = std::move(box.items);
    page.footer = footer;
  }
}

void lay_headers(Ctx& ctx, PageList& pages, const std::vector<const doc::SectionProps*>& sections,
                 const std::function<bool(size_t)>& lay, std::vector<uint8_t>* uses) {
  const doc::Document& document = *ctx.document;
  const std::vector<HeaderRefs> refs = inherited_refs(sections);
  std::vector<uint32_t> section_pages(sections.size(), 0);
  for (const Page& page : pages)
    if (page.section < sections.size() && section_pages[page.section] != MAX_COUNT) ++section_pages[page.section];
  const uint32_t total = pages.size() > MAX_COUNT ? MAX_COUNT : static_cast<uint32_t>(pages.size());
  std::vector<bool> started(sections.size(), false);
  const bool watched = ctx.watch_page_counts;
  const bool used_counts = ctx.uses_page_counts;
  if (uses != nullptr) uses->assign(pages.size(), 0);
  HeaderMemo memo;
  for (size_t i = 0; i < pages.size(); ++i) {
    const size_t s = pages[i].section;
    if (s >= sections.size()) continue;
    const bool first = !started[s];
    started[s] = true;
    if (lay && !lay(i)) continue;
    // A page without a header or footer is left as it is, so a page
    // shared with an earlier layout is not copied for nothing.
    const doc::SectionProps& p = *sections[s];
    const bool even_odd = document.settings.even_odd_headers;
    const uint32_t number = pages[i].number;
    if (story_part(document, chosen_story(refs[s].headers, p.title_page, first, even_odd, number)) == nullptr &&
        story_part(document, chosen_story(refs[s].footers, p.title_page, first, even_odd, number)) == nullptr)
      continue;
    // Watched only to learn whether a page count was laid out here.
    ctx.watch_page_counts = uses != nullptr;
    ctx.uses_page_counts = false;
    const doc::Counters counters = uses != nullptr ? ctx.counters : doc::Counters{};
    const uint32_t equation_number = ctx.equation_number;
    const bool chained = !ctx.chains.laid.empty();
    lay_page_headers(ctx, pages.edit(i), sections, refs, first, HeaderCounts{total, section_pages[s]}, &memo);
    if (uses != nullptr) {
      uint8_t& use = (*uses)[i];
      if (ctx.uses_page_counts) use |= COUNTED;
      if (chained || !ctx.chains.laid.empty() || ctx.counters != counters || ctx.equation_number != equation_number)
        use |= CARRIED;
    }
  }
  ctx.watch_page_counts = watched;
  ctx.uses_page_counts = used_counts;
}

void mirror_page(Page& page, const std::vector<const doc::SectionProps*>& sections) {
  if (page.number % 2 != 0 || page.section >= sections.size()) return;
  const doc::SectionProps& p = *sections[page.section];
  const float d = p.margin_right - p.margin_left - p.gutter;
  if (!std::isfinite(d) || std::abs(d) < 0.001f) return;
  // Borders measured from the page edge stay put; those measured from the
  // text move with it.
  const size_t kept =
      p.page_border_offset == doc::PageBorderOffset::Page ? page_border_rules(p).size() : 0;
  for (size_t i = std::min(kept, page.items.size()); i < page.items.size(); ++i) page.items[i].translate(d, 0);
  for (Placed& item : page.header_items) item.translate(d, 0);
  for (Placed& item : page.footer_items) item.translate(d, 0);
  page.body.x += d;
}

void mirror_page(PageList& pages, size_t i, const std::vector<const doc::SectionProps*>& sections) {
  const Page& seen = pages[i];
  if (seen.number % 2 != 0 || seen.section >= sections.size()) return;
  const doc::SectionProps& p = *sections[seen.section];
  const float d = p.margin_right - p.margin_left - p.gutter;
  if (!std::isfinite(d) || std::abs(d) < 0.001f) return;
  mirror_page(pages.edit(i), sections);
}

void mirror_pages(PageList& pages, const std::vector<const doc::SectionProps*>& sections, size_t from) {
  for (size_t i = from; i < pages.size(); ++i) mirror_page(pages, i, sections);
}

constexpr int MAX_RUNNING_DEPTH = 32;

bool holds_no_running_values(const doc::Document& document, const doc::BlockList& blocks,
                             bool (*running_field)(std::string_view instr), int depth) {
  if (depth > MAX_RUNNING_DEPTH) return false;
  for (const Arc<doc::Block>& block : blocks) {
    if (const doc::Table* table = block->table()) {
      for (const doc::Row& row : table->rows)
        for (const doc::Cell& cell : row.cells)
          if (!holds_no_running_values(document, cell.blocks, running_field, depth + 1)) return false;
      continue;
    }
    const doc::Paragraph* para = block->para();
    if (para == nullptr) continue;
    std::optional<doc::NumRef> numbering = para->props->numbering;
    if (!numbering) numbering = document.styles->resolve_para_in(para->props, nullptr).numbering;
    if (numbering && numbering->num != 0) return false;
    for (const doc::InlineObject& object : para->objects) {
      if (object.is<doc::obj::Equation>() || !object.text_boxes().empty()) return false;
      if (const auto* f = object.as<doc::obj::Field>(); f && running_field(f->instr)) return false;
      if (const auto* f = object.as<doc::obj::FieldStart>(); f && running_field(f->instr)) return false;
    }
  }
  return true;
}

}  // namespace brivel::layout::page
