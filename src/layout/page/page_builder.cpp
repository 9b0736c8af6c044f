/*
 * Builds pages one at a time: lays out the columns, opens each page with its decorations, and
 * finishes it by aligning its content and setting the footnotes at its foot. `new_page` drives
 * this. It finishes the page before, works out the room of the next and takes over the notes that
 * did not fit. `flush_notes` splits a note at one of its `cuts` and leaves the remainder in
 * `carry`, which the next `new_page` turns back into `notes`. `first_flow` parts a page's
 * decorations from its content. `Snap` lets a caller try a placement and undo it.
 */
#include "layout/page/page_builder.h"

#include "layout/page/decor.h"
#include "layout/page/layout_cache.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::layout::page {

namespace {

constexpr float EPS = 0.01f;

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// min and max where a NaN operand gives way to the other one.
float min_of(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
float max_of(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

Placed plain_rule(float x0, float y0, float x1, float y1) {
  doc::Border border;
  border.width = 0.5f;
  border.space = 0;
  border.style = doc::BorderStyle::Single;
  return Placed{Rule{border, x0, y0, x1, y1}};
}

// The floor of 18 does not catch NaN: `std::max` returns its first argument when the comparison is
// false, so a NaN margin comes through, and `page_columns` and `new_page` deal with it themselves.
float text_width(const doc::SectionProps& s) {
  return std::max(s.page_w - s.margin_left - s.margin_right - s.gutter, 18.0f);
}

}  // namespace

// Boxes are relative to the text area's left edge. For a text width of 400, stored boxes at 0 and
// 400, each 300 wide, reach 700, so widths of 600 and a space of 100 are scaled by 400/700: the
// columns become about 171.4 wide, the second starts at 228.6 and ends at 400.
std::vector<doc::ColumnBox> page_columns(const doc::SectionProps& section) {
  std::vector<doc::ColumnBox> boxes = section.column_boxes();
  if (boxes.empty()) return boxes;
  const float width_of_text = text_width(section);
  const float w = std::isfinite(width_of_text) ? width_of_text : 18.0f;
  float left = boxes.front().x;
  float right = boxes.front().x + boxes.front().width;
  for (const doc::ColumnBox& b : boxes) {
    left = min_of(left, b.x);
    right = max_of(right, b.x + b.width);
  }
  if (std::isfinite(left) && std::isfinite(right) && left >= -EPS && right <= w + EPS) return boxes;
  // Laid out again from the text area's left edge, in the order they stand
  // across the page.
  std::vector<size_t> order(boxes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Only the indexes are sorted, so each box keeps its place in the returned list and text still
  // fills the columns in stored order, even when that runs right to left. Non-finite positions
  // count as 0 because NaN would break the ordering that sorting requires.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return finite_or_zero(boxes[a].x) < finite_or_zero(boxes[b].x); });
  std::vector<float> gaps(boxes.size(), 0.0f);
  float widths = 0;
  float spaces = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    const doc::ColumnBox& b = boxes[order[k]];
    widths += std::max(finite_or_zero(b.width), 0.0f);
    if (k + 1 < order.size()) {
      const doc::ColumnBox& next = boxes[order[k + 1]];
      // Overlapping columns would give a negative space; it counts as none. All spaces are
      // measured before the loop below overwrites the boxes they are measured from.
      gaps[k] = std::max(finite_or_zero(next.x - (b.x + b.width)), 0.0f);
      spaces += gaps[k];
    }
  }
  const auto count = static_cast<float>(boxes.size());
  // Columns and the spaces between them shrink alike: spaces kept whole
  // would leave columns as wide as they are apart only a sliver of text.
  const float scale = spaces + widths > 0 ? w / (spaces + widths) : 0.0f;
  float x = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    doc::ColumnBox& b = boxes[order[k]];
    const float width = widths > 0 ? std::max(finite_or_zero(b.width), 0.0f) * scale : w / count;
    b = {finite_or_zero(x), finite_or_zero(width)};
    x += width + gaps[k] * scale;
  }
  return boxes;
}

// Each line stands midway between two neighbouring columns, in page coordinates. With a left
// margin of 72, no gutter, a column from 0 to 200 and the next from 236, it stands at 72 + 218 =
// 290.
std::vector<Placed> column_rules(const doc::SectionProps& section, float top, float bottom) {
  std::vector<Placed> rules;
  const std::vector<doc::ColumnBox> boxes = page_columns(section);
  if (!section.columns.separator || section.columns.count < 2 || boxes.size() < 2) return rules;
  for (size_t i = 0; i + 1 < boxes.size(); ++i) {
    const doc::ColumnBox& a = boxes[i];
    const doc::ColumnBox& b = boxes[i + 1];
    const doc::ColumnBox& left = b.x < a.x ? b : a;
    const doc::ColumnBox& right = b.x < a.x ? a : b;
    // `left` and `right` are told apart by position, since neighbours in the list may run right to
    // left.
    const float x = section.margin_left + section.gutter + (left.x + left.width + right.x) / 2;
    rules.push_back(plain_rule(x, top, x, bottom));
  }
  return rules;
}

void end_column_rules(Page& page, const doc::SectionProps& section, float bottom) {
  if (!std::isfinite(bottom)) return;
  const float full = page.body.y + page.body.h;
  // Only the x positions are wanted here, so the top and bottom passed do not matter. They come
  // from the same calculation that placed the lines, which is why `is_ours` can compare them
  // exactly.
  const std::vector<Placed> lines = column_rules(section, 0, 0);
  const auto is_ours = [&](const Placed& p) {
    const auto* r = std::get_if<Rule>(&p.item);
    if (r == nullptr || r->x0 != r->x1 || std::abs(r->y0 - page.body.y) > EPS || std::abs(r->y1 - full) > EPS)
      return false;
    return std::ranges::any_of(lines, [&](const Placed& l) { return std::get<Rule>(l.item).x0 == r->x0; });
  };
  // Items keep their places (the builder counts the page's decorations),
  // so a page without the section's text keeps its lines whole.
  if (bottom >= full || bottom <= page.body.y + EPS) return;
  for (Placed& p : page.items)
    if (is_ours(p)) std::get<Rule>(p.item).y1 = bottom;
}

// The first box decides which separator is counted, as in `flush_notes`; the two must agree or the
// reserved room is wrong. Without a laid-out separator 12 is used: notes of 20 and 30 then need
// 62.
float PageBuilder::note_area_height() const {
  if (notes.empty()) return 0;
  const std::shared_ptr<const NoteSep>& sep = notes.front().cont == 1 ? seps.continuation : seps.separator;
  float total = sep ? sep->height : 12.0f;
  for (const NoteBox& box : notes) total += box.height;
  return total;
}

// The page before is finished first, while `cursor`, `bottom`, `first_flow` and `notes` still
// describe it. Alignment comes before the notes so that it moves only the content and not the
// notes appended after it.
void PageBuilder::new_page(size_t first_block, float new_top) {
  apply_valign();
  flush_notes();
  // The page is done but for what finishing adds (headers, footers).
  if (!pages.empty()) pages.fit(pages.size() - 1);
  // Copied only after `flush_notes` has read the old value, so a change of `notes_beneath` takes
  // effect from the next page on.
  page_notes_beneath = notes_beneath;
  float_tables.clear();
  wraps.clear();
  if (section->line_numbers && section->line_numbers->restart == doc::LineNumberRestart::Page) line_counter = 0;
  // Stays at the largest number instead of wrapping round to 0.
  if (page_counter != MAX_PAGE_NUMBER) ++page_counter;
  const float h = endless ? ENDLESS_PAGE_H : section->page_h;
  // An even page below a header (above a footer) of its own has the room
  // they leave it; a page asked for at the top of either kind of page gets
  // the room of its own kind.
  BodyRoom room{new_top, foot_top, least_bottom};
  const bool plain_top =
      std::abs(new_top - body_top) <= EPS || (even_room && std::abs(new_top - even_room->top) <= EPS);
  if (first_room && plain_top) room = *first_room;
  else if (even_room && plain_top) room = page_counter % 2 == 0 ? *even_room : BodyRoom{body_top, foot_top, least_bottom};
  // Dropped whether or not this page took it, so that no later page can.
  first_room.reset();
  new_top = room.top;
  // The body keeps at least 36 pt above the bottom margin, but never
  // reaches into a footer: a line that does not fit above it goes on.
  const bool footed = room.foot_top < std::numeric_limits<float>::max();
  const float above_foot = footed ? max_of(room.foot_top, new_top) : max_of(room.foot_top, new_top + 36);
  // On a page 792 high with a bottom margin of 72 the area ends at 720; a footer starting at 700
  // raises that to 700, and a `least_bottom` of 710 then pushes it down to 710.
  const float area_bottom = max_of(min_of(section->page_h - section->margin_bottom, above_foot), room.least_bottom);
  std::vector<Placed> items;
  if (!endless) items = page_border_rules(*section);
  const std::vector<doc::ColumnBox> boxes = page_columns(*section);
  if (!endless)
    for (Placed& rule : column_rules(*section, new_top, area_bottom)) items.push_back(std::move(rule));
  first_flow = items.size();
  Page page;
  page.items = std::move(items);
  page.section = section_index;
  page.body = {finite_or_zero(section->margin_left + section->gutter), finite_or_zero(new_top),
               finite_or_zero(text_width(*section)), finite_or_zero(std::max(area_bottom - new_top, 36.0f))};
  page.first_block = first_block;
  page.w = section->page_w;
  page.h = h;
  page.number = page_counter;
  pages.push_back(std::move(page));
  // `page_marks` runs parallel to `pages`; `Snap::rewind` relies on the last mark to count items
  // put in at the front.
  page_marks.push_back(0);
  column = 0;
  columns = boxes;
  top = cursor = new_top;
  bottom = flow_bottom = endless ? ENDLESS_BOTTOM : area_bottom;
  if (!carry.empty() && !endless) {
    notes = std::move(carry);
    carry.clear();
  }
  columns_bottom = {top, top};
  content_bottom = top;
  // Notes carried over take their room before any text is placed. The balance cap below can only
  // lower this limit further, and applies when the page just added has the index it names.
  if (!notes.empty()) flow_bottom = bottom - note_area_height();
  if (balance_cap && balance_cap->first + 1 == pages.size()) flow_bottom = std::min(flow_bottom, top + balance_cap->second);
}

// With `bottom` at 720, a note area of 62 and the cursor at 500, 158 is free: centred content
// moves down 79, bottom-aligned content 158. The cursor is not moved along, so a second call on
// the same page would shift the content again.
void PageBuilder::apply_valign() {
  if (section->valign == doc::VAlign::Top || endless || pages.empty()) return;
  const float free = std::max(bottom - note_area_height() - cursor, 0.0f);
  float shift = 0;
  if (section->valign == doc::VAlign::Center) shift = free / 2;
  else if (section->valign == doc::VAlign::Bottom) shift = free;
  else return;
  auto& items = pages.edit_back().items;
  for (size_t i = first_flow; i < items.size(); ++i) items[i].translate(0, shift);
}

void PageBuilder::flush_notes() {
  if (notes.empty()) return;
  const float need = note_area_height();
  const float x0 = section->margin_left + section->gutter;
  float content = top;
  bool any = false;
  if (!pages.empty()) {
    const auto& items = pages.back().items;
    for (size_t i = first_flow; i < items.size(); ++i) {
      const Placed& p = items[i];
      const doc::StoryRef* story = nullptr;
      if (const auto* l = std::get_if<Lines>(&p.item)) story = &l->story;
      if (const auto* c = std::get_if<Cell>(&p.item)) story = &c->story;
      // Only body text and body table cells hold the note area down; lines of other stories are
      // passed over.
      if (story == nullptr || !story->is_body()) continue;
      const float b = v_span(p).second;
      content = any ? std::max(content, b) : b;
      any = true;
    }
  }
  const float room = bottom - std::max(flow_bottom, content) + EPS;
  const bool all_fit = need <= room;
  // With `bottom` at 720, `flow_bottom` at 658, text ending at 650 and a need of 62, the notes
  // just fit and start at 658, or at 650 when they go right beneath the text. When they do not
  // fit, the area starts as high as the text allows.
  float area_top = all_fit ? (page_notes_beneath ? std::min(content, bottom - need) : bottom - need)
                           : std::max(flow_bottom, content);
  std::vector<NoteBox> taken = std::move(notes);
  notes.clear();
  const bool continued = taken.front().cont == 1;
  const std::shared_ptr<const NoteSep>& sep = continued ? seps.continuation : seps.separator;
  float y = area_top + (sep ? sep->height : 12.0f);
  std::vector<std::pair<NoteBox, float>> placed;
  std::optional<float> notice_at;
  for (size_t i = 0; i < taken.size(); ++i) {
    NoteBox& box = taken[i];
    if (all_fit || y + box.height <= bottom + EPS) {
      const float at = y;
      y += box.height;
      placed.emplace_back(std::move(box), at);
      continue;
    }
    const std::vector<float> cuts = box.cuts();
    const float notice = seps.notice ? seps.notice->height : 0.0f;
    std::optional<float> cut;
    for (float c : cuts) {
      // Cuts ascend, so the last match is the deepest one that leaves room for the notice. With 40
      // left, a notice of 12 and cuts at 10, 20 and 30, the limit is 28 and the cut falls at 20.
      if (c <= (bottom - y) - notice + EPS) cut = c;
    }
    if (!cut) {
      // When no cut fits, a note moves on whole only if another already stands here. The first
      // note is always set at least in part, cut at its first line or, if it cannot be cut, whole
      // past the bottom; otherwise it could be carried from page to page for ever.
      if (!placed.empty()) {
        carry.push_back(std::move(box));
      } else if (cuts.empty()) {
        const float at = y;
        y += box.height;
        placed.emplace_back(std::move(box), at);
      } else {
        cut = cuts.front();
      }
    }
    if (cut) {
      auto [head, tail] = std::move(box).split(*cut);
      const float at = y;
      y += head.height;
      placed.emplace_back(std::move(head), at);
      carry.push_back(std::move(tail));
      notice_at = y;
    }
    // Later notes follow even if they are short enough to fit, which keeps them in order.
    for (size_t j = i + 1; j < taken.size(); ++j) carry.push_back(std::move(taken[j]));
    break;
  }
  if (pages.empty()) return;
  auto& items = pages.edit_back().items;
  if (sep) {
    for (const Placed& p : sep->items) {
      // Separators are shared between pages, so they are cloned and never moved themselves.
      items.push_back(p.clone());
      items.back().translate(x0, area_top);
    }
  } else {
    const float length = continued ? text_width(*section) : 144.0f;
    items.push_back(plain_rule(x0, area_top + 6, x0 + length, area_top + 6));
  }
  for (auto& [box, at] : placed) {
    for (Placed& p : box.items) {
      p.translate(x0, at);
      items.push_back(std::move(p));
    }
  }
  if (notice_at && seps.notice) {
    for (const Placed& p : seps.notice->items) {
      items.push_back(p.clone());
      items.back().translate(x0, *notice_at);
    }
  }
}

std::vector<float> NoteBox::cuts() const {
  auto own = [&](const Placed& p) -> const Lines* {
    const auto* l = std::get_if<Lines>(&p.item);
    // Lines count as the note's own only when unturned and directly in its story; anything nested
    // deeper is treated as an obstacle below.
    if (l == nullptr || l->story.is_body() || l->story.id != note || l->turn != 0 || l->path.size() != 1) return nullptr;
    return l;
  };
  std::vector<std::pair<float, float>> blocked;
  for (const Placed& p : items) {
    if (std::holds_alternative<Fill>(p.item) || std::holds_alternative<Rule>(p.item) || own(p)) continue;
    blocked.push_back(v_span(p));
  }
  std::vector<float> candidates;
  float last = -std::numeric_limits<float>::infinity();
  for (const Placed& p : items) {
    const Lines* l = own(p);
    if (l == nullptr || !l->layout || l->first_line >= l->layout->lines.size()) continue;
    const auto& lines = l->layout->lines;
    const float first_top = lines[l->first_line].top;
    for (uint64_t i = l->first_line; i < std::min<uint64_t>(l->end_line, lines.size()); ++i) {
      const float line_top = lines[i].top - first_top + l->origin.y;
      candidates.push_back(line_top + lines[i].height);
      last = std::max(last, line_top);
    }
  }
  std::vector<float> kept;
  for (float c : candidates) {
    // `last` is the top of the lowest line, so that line's bottom is no cut, as nothing would be
    // left below it. Three lines of 12 give candidates 12, 24 and 36, of which 12 and 24 stay; an
    // object spanning 10 to 30 would rule out both.
    if (c <= EPS || c > last + EPS) continue;
    bool through = false;
    for (auto [t, b] : blocked) through = through || (t < c - EPS && c + EPS < b);
    if (!through) kept.push_back(c);
  }
  std::sort(kept.begin(), kept.end());
  std::vector<float> out;
  for (float c : kept) {
    if (out.empty() || c - out.back() >= EPS) out.push_back(c);
  }
  return out;
}

// Items wholly above or below the cut move over whole, while lines and fills that cross it are
// divided. The head keeps `cont`, but the tail always continues the note and so gets the
// continuation separator.
std::pair<NoteBox, NoteBox> NoteBox::split(float at) && {
  NoteBox head{{}, note, at, cont};
  NoteBox tail{{}, note, 0, 1};
  for (Placed& p : items) {
    const auto [t, b] = v_span(p);
    if (b <= at + EPS) {
      head.items.push_back(std::move(p));
    } else if (t >= at - EPS) {
      tail.items.push_back(std::move(p));
    } else if (auto* l = std::get_if<Lines>(&p.item); l && l->layout) {
      const auto& lines = l->layout->lines;
      const float first_top = lines[l->first_line].top;
      uint64_t n = l->first_line;
      while (n < l->end_line && lines[n].top - first_top + l->origin.y + lines[n].height <= at + EPS) ++n;
      if (n > l->first_line) {
        Lines upper = *l;
        upper.end_line = n;
        head.items.push_back(Placed{std::move(upper)});
      }
      if (n < l->end_line) {
        Lines lower = *l;
        lower.first_line = n;
        // `origin.y` is where the piece's first line stands, so it moves down by the distance
        // between the old first line and the new one.
        lower.origin.y = l->origin.y + (lines[n].top - first_top);
        tail.items.push_back(Placed{std::move(lower)});
      }
    } else if (auto* f = std::get_if<Fill>(&p.item)) {
      Fill upper = *f;
      Fill lower = *f;
      upper.rect.h = finite_or_zero(std::max(at - f->rect.y, 0.0f));
      lower.rect.y = finite_or_zero(at);
      lower.rect.h = finite_or_zero(std::max(f->rect.y + f->rect.h - at, 0.0f));
      head.items.push_back(Placed{upper});
      tail.items.push_back(Placed{lower});
    } else if (auto* r = std::get_if<Rule>(&p.item)) {
      Rule upper = *r;
      Rule lower = *r;
      upper.y0 = upper.y1 = std::min(r->y0, at);
      lower.y0 = lower.y1 = std::max(r->y0, at);
      head.items.push_back(Placed{upper});
      tail.items.push_back(Placed{lower});
    } else {
      head.items.push_back(std::move(p));
    }
  }
  float shift = at;
  if (!tail.items.empty()) {
    bool any = false;
    float lines_top = 0;
    for (const Placed& p : tail.items) {
      if (const auto* l = std::get_if<Lines>(&p.item)) {
        lines_top = any ? std::min(lines_top, l->origin.y) : l->origin.y;
        any = true;
      }
    }
    // Never more than `at`, so a gap between the cut and the next line is kept, and a line
    // starting slightly above the cut lands at the box top and not over it. A box 36 high cut at
    // 24 leaves a tail of 12.
    shift = any ? std::min(lines_top, at) : at;
    for (Placed& p : tail.items) {
      p.translate(0, -shift);
      if (auto* f = std::get_if<Fill>(&p.item); f && f->rect.y < 0) {
        f->rect.h = std::max(f->rect.h + f->rect.y, 0.0f);
        f->rect.y = 0;
      }
    }
  }
  tail.height = std::max(height - shift, 0.0f);
  return {std::move(head), std::move(tail)};
}

Snap Snap::take(PageBuilder& builder, const Ctx& ctx) {
  // The pages are moved out before the builder is copied and put back afterwards, which is what
  // keeps the copy free of pages. The copy in the snapshot therefore has empty `pages` and
  // `page_marks`.
  PageList pages = std::move(builder.pages);
  std::vector<size_t> marks = std::move(builder.page_marks);
  builder.pages.clear();
  builder.page_marks.clear();
  Snap snap{builder,
            pages.size(),
            pages.empty() ? 0 : pages.back().items.size(),
            marks.empty() ? 0 : marks.back(),
            ctx.counters,
            ctx.fields.page,
            ctx.equation_number,
            ctx.chains};
  builder.pages = std::move(pages);
  builder.page_marks = std::move(marks);
  return snap;
}

// The snapshot is only read, so it can be rewound to more than once. Pages added since go first,
// which makes the page that was last at the snapshot the last one again.
void Snap::rewind(PageBuilder& b, Ctx& ctx) const {
  if (b.pages.size() > pages) b.pages.resize(pages);
  if (b.page_marks.size() > pages) b.page_marks.resize(pages);
  if (!b.pages.empty()) {
    std::vector<Placed>& list = b.pages.edit_back().items;
    // Items drawn behind the text went in at the front and were counted in
    // the page's mark.
    const size_t now = b.page_marks.empty() ? 0 : b.page_marks.back();
    // If the mark was 1 and is now 3, two items are removed from the front. This has to come
    // before the cut at the end, because `items` counts the list as it was without them.
    const size_t front = std::min(now > mark ? now - mark : 0, list.size());
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(front));
    if (list.size() > items) list.erase(list.begin() + static_cast<std::ptrdiff_t>(items), list.end());
    if (!b.page_marks.empty()) b.page_marks.back() = mark;
  }
  // Assigning the saved builder would replace the pages with its empty list, so the trimmed pages
  // and marks are set aside and put back.
  PageList kept = std::move(b.pages);
  std::vector<size_t> marks = std::move(b.page_marks);
  b = builder;
  b.pages = std::move(kept);
  b.page_marks = std::move(marks);
  ctx.counters = counters;
  ctx.fields.page = page;
  ctx.equation_number = equation_number;
  ctx.chains = chains;
}

}  // namespace brivel::layout::page
