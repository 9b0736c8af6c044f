/*
 * Lays a list of blocks out in one box of a given width, with items placed relative to the box's
 * top-left corner. layout_box walks the blocks with a running y: paragraphs go through its
 * lay_para, tables through table::layout_table, and both share the wrap areas that floating
 * objects and tables leave behind. The float_table helpers work out where a floating table stands
 * and how much room it takes. List labels come from counters in the context, so blocks have to be
 * laid out in reading order. fit_box is a separate step that trims finished items to a height.
 */
#include "layout/page/box.h"

#include "layout/page/contour.h"
#include "layout/page/floats.h"
#include "layout/page/page_builder.h"
#include "layout/page/place.h"
#include "layout/table/regions.h"
#include "layout/table/table_layout.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <cmath>

namespace brivel::layout::page {

namespace {

// Turns NaN and infinities into 0, so that one bad measure does not spread into the positions
// computed from it.
float fin(float v) { return std::isfinite(v) ? v : 0.0f; }

constexpr float TOLERANCE = 0.01f;
// Moves of a table below wrap areas, and of a floating table below others.
constexpr int MAX_CLEARING_ROUNDS = 64;
constexpr float MAX_TABLE_SIDE = 100000;

// The paragraphs of a table and of every table nested in it, in reading
// order, each with its path (the table's path, then row, cell and block
// indices). An explicit stack: the nesting may be as deep as the model holds.
std::vector<std::pair<const doc::Paragraph*, doc::Path>> flattened_paragraphs(const doc::Table& table,
                                                                             const doc::Path& path) {
  // A turn of the loop does one small step: it closes a finished table, moves on from a finished
  // row or cell, or takes one block. Empty tables, rows and cells therefore need no case of their
  // own.
  std::vector<std::pair<const doc::Paragraph*, doc::Path>> out;
  struct Open {
    const doc::Table* table;
    doc::Path path;
    size_t row = 0, cell = 0, block = 0;
  };
  std::vector<Open> stack{{&table, path}};
  while (!stack.empty()) {
    Open& top = stack.back();
    if (top.row >= top.table->rows.size()) {
      stack.pop_back();
      continue;
    }
    const doc::Row& row = top.table->rows[top.row];
    if (top.cell >= row.cells.size()) {
      ++top.row;
      top.cell = top.block = 0;
      continue;
    }
    const doc::BlockList& cell_blocks = row.cells[top.cell].blocks;
    if (top.block >= cell_blocks.size()) {
      ++top.cell;
      top.block = 0;
      continue;
    }
    // The index moves on before a nested table is pushed, so that this table resumes at the
    // following block once the nested one is done.
    const size_t k = top.block++;
    // For a table at path 4, the third block of the first cell in its second row gets the path 4,
    // 1, 0, 2.
    doc::Path at = top.path;
    at.push(static_cast<uint32_t>(top.row));
    at.push(static_cast<uint32_t>(top.cell));
    at.push(static_cast<uint32_t>(k));
    const doc::Block& b = *cell_blocks[k];
    if (const doc::Paragraph* p = b.para()) {
      out.emplace_back(p, std::move(at));
    } else if (const doc::Table* inner = b.table()) {
      stack.push_back({inner, std::move(at)});  // `top` is not used past this point
    }
  }
  return out;
}

// The previous paragraph of a box, as the next one's spacing sees it.
struct BoxPrev {
  std::string style;
  // Space after this paragraph that is already in y and that the next one may take back through
  // contextual spacing.
  float credit = 0;
  // Its borders, at its indents, and where its side rules end.
  std::optional<doc::Borders> borders;
  // The indents count as well as the borders: same_border_box is asked about both when deciding
  // whether two paragraphs share a box.
  float indent_left = 0;
  float indent_right = 0;
  // Bottom of the last line, from which the next paragraph measures the gap its joined borders
  // have to bridge.
  float box_bottom = 0;
};

// The y at or below `y` where a table spanning [x, x + w) meets no wrap
// area of the box.
float below_wraps(const std::vector<WrapArea>& wraps, float y, float x, float w) {
  // Moving below one area can land the table in another, so the test is repeated. With areas from
  // 0 to 50 and from 40 to 90, a y of 10 goes to 50 in the first round and to 90 in the second;
  // the third finds nothing and stops.
  for (int round = 0; round < MAX_CLEARING_ROUNDS; ++round) {
    float lowest = y;
    bool hit = false;
    for (const WrapArea& area : wraps) {
      const geom::Rect& r = area.rect;
      // The tolerance counts an area as met when it starts up to 0.01 below y, so rounding does
      // not hide it. An area ending exactly at y is not met.
      if (r.y <= y + TOLERANCE && y < r.y + r.h && r.x < x + w && x < r.x + r.w) {
        lowest = std::max(lowest, r.y + r.h);
        hit = true;
      }
    }
    if (!hit) break;
    y = lowest;
  }
  return y;
}

// A floating table of a box: framed by the page when the box stands on one,
// else by the box; clear of the box's earlier floating tables; its room
// becomes a wrap area. The flow does not move.
void place_float_table(Ctx& ctx, const doc::Table& t, const table::TableLayout& laid, float width, float y,
                       const BoxOrigin& origin, std::vector<WrapArea>& wraps, std::vector<geom::Rect>& rooms,
                       std::vector<Placed>& items) {
  // The caller must have checked that the table has float properties.
  const doc::TableFloat& f = *t.props.float_;
  float total = 0;
  for (const table::RowLayout& row : laid.rows) total += row.height;
  // The sides are bounded before any position is computed from them; the width is at least 1.
  const float h = std::clamp(fin(total), 0.0f, MAX_TABLE_SIDE);
  const float w = std::clamp(fin(laid.width), 1.0f, MAX_TABLE_SIDE);
  const doc::SectionProps* s = origin.section;
  // left and extent describe the horizontal frame in the box's own coordinates, so the box's
  // origin is subtracted from page positions: in a box at x 72, the page's left edge is -72.
  // Without a section, or for another reference, the frame is the box itself.
  float left = 0;
  float extent = width;
  if (s != nullptr && f.h_rel == doc::Anchor::Page) {
    left = -origin.x;
    extent = s->page_w;
  } else if (s != nullptr && f.h_rel == doc::Anchor::Margin) {
    left = s->margin_left + s->gutter - origin.x;
    extent = std::max(s->page_w - s->margin_left - s->margin_right - s->gutter, 18.0f);
  }
  float x = float_table_pos(left, extent, w, f.h_align, f.x);
  // For documents in a compatibility mode below 15, a table placed by offset moves left by its
  // first cell's left margin. Aligned tables are not shifted.
  if (!f.h_align && ctx.document->settings.compat_mode < 15) x -= table::first_cell_left_margin(ctx, t);
  // Without a section there is no page to measure from, so a table set against the margin or the
  // page stays at the current y, and its vertical alignment and offset are not used. Other
  // references start from y with an extent of 0, where centring gives y - h / 2.
  float top = y;
  if (s != nullptr && f.v_rel == doc::Anchor::Margin)
    top = float_table_pos(s->margin_top - origin.y, std::max(s->page_h - s->margin_top - s->margin_bottom, 18.0f), h,
                          f.v_align, f.y);
  else if (s != nullptr && f.v_rel == doc::Anchor::Page)
    top = float_table_pos(-origin.y, s->page_h, h, f.v_align, f.y);
  else if (f.v_rel != doc::Anchor::Margin && f.v_rel != doc::Anchor::Page)
    top = float_table_pos(y, 0, h, f.v_align, f.y);
  geom::Rect rect{fin(x), fin(top), w, h};
  // rooms holds the rectangles of earlier tables with their distances from text included, and this
  // table's own distances are added for the test.
  rect = clear_of_float_tables(rect, f, 0, left, rooms);
  const geom::Rect room = float_table_room(rect, f);
  // The room is recorded twice: in wraps for the text and tables that follow in the flow, and in
  // rooms for later floating tables.
  wraps.push_back(WrapArea{room, false, nullptr, doc::WrapText::BothSides});
  rooms.push_back(room);
  float row_top = rect.y;
  for (const table::RowLayout& row : laid.rows) {
    // Row items are relative to their row's corner, so they are shifted by the table's position
    // plus the heights of the rows above.
    for (const Placed& p : row.items) {
      items.push_back(p.clone());
      items.back().translate(rect.x, row_top);
    }
    row_top += row.height;
  }
}

}  // namespace

// The offset counts only when no alignment is given. With origin 72, extent 468 and size 200,
// centring gives 206, and an alignment other than start, inside or center gives 340.
float float_table_pos(float origin, float extent, float size, std::optional<doc::FloatAlign> align, float offset) {
  float v = 0;
  if (!align) v = origin + std::clamp(fin(offset), -MAX_FLOAT_OFFSET, MAX_FLOAT_OFFSET);
  else if (*align == doc::FloatAlign::Start || *align == doc::FloatAlign::Inside) v = origin;
  else if (*align == doc::FloatAlign::Center) v = origin + (extent - size) / 2;
  else v = origin + extent - size;
  return fin(v);
}

geom::Rect float_table_room(const geom::Rect& rect, const doc::TableFloat& placement) {
  const auto [l, t, r, b] = placement.dist_from_text();
  return {fin(rect.x - l), fin(rect.y - t), std::max(fin(rect.w + l + r), 0.0f), std::max(fin(rect.h + t + b), 0.0f)};
}

geom::Rect clear_of_float_tables(geom::Rect rect, const doc::TableFloat& placement, float shift,
                                 float reference_left, const std::vector<geom::Rect>& earlier) {
  // A table that allows overlap stays where it is, whatever it covers.
  if (earlier.empty() || placement.overlap) return rect;
  const auto [l, t, r, b] = placement.dist_from_text();
  // Holds for an unshifted table placed by a non-negative offset from the column or margin. If
  // such a table has to move down, its left distance is also kept inside the reference edge: with
  // an edge at 0 and a distance of 9, x becomes at least 9.
  const bool keep_left = shift == 0 && !placement.h_align && !(placement.x < 0) &&
                         (placement.h_rel == doc::Anchor::Column || placement.h_rel == doc::Anchor::Margin);
  const float gw = std::max(fin(rect.w + l + r), 0.0f);
  const float gh = std::max(fin(rect.h + t + b), 0.0f);
  // The comparisons are strict, so boxes that merely touch do not overlap. A table moved exactly
  // to the bottom of another is therefore clear of it.
  const auto overlaps = [](const geom::Rect& e, const geom::Rect& box) {
    return e.x < box.x + box.w && e.x + e.w > box.x && e.y < box.y + box.h && e.y + e.h > box.y;
  };
  for (int round = 0; round < MAX_CLEARING_ROUNDS; ++round) {
    const geom::Rect box{rect.x - l, rect.y - t, gw, gh};
    size_t first = 0;
    while (first < earlier.size() && !overlaps(earlier[first], box)) ++first;
    if (first == earlier.size()) break;
    // Takes the lowest bottom of the rooms overlapped now, which clears them in one move. The new
    // place may meet others, hence the rounds.
    float bottom = earlier[first].y + earlier[first].h;
    for (size_t k = first + 1; k < earlier.size(); ++k)
      if (overlaps(earlier[k], box)) bottom = std::max(bottom, earlier[k].y + earlier[k].h);
    // The top distance is added because the room, not the table, has to start at that bottom.
    rect.y = fin(bottom + t);
    if (keep_left) rect.x = std::max(rect.x, reference_left + l);
  }
  return rect;
}

std::optional<std::pair<std::string, doc::Level>> list_label(Ctx& ctx, const doc::Paragraph& para,
                                                             const doc::ResolvedPara* resolved) {
  const doc::Document& document = *ctx.document;
  // The paragraph's own numbering comes before the resolved one, so a num of 0 set on the
  // paragraph switches off a list its style would give.
  std::optional<doc::NumRef> numbering = para.props->numbering;
  if (!numbering)
    numbering = resolved != nullptr ? resolved->numbering : ctx.resolve_para(para.props).numbering;
  if (!numbering || numbering->num == 0) return std::nullopt;
  // The index is kept in the context and rebuilt when it was made from a different numbering
  // object, which is told by address.
  if (!ctx.num_index || ctx.num_index->source() != &document.numbering)
    ctx.num_index = std::make_shared<const doc::NumIndex>(document.numbering);
  // The label depends on the running counters, so layout_box asks once per paragraph and passes
  // the same label on when it lays the paragraph out again.
  auto l = ctx.counters.next_label(*ctx.num_index, numbering->num, numbering->level);
  if (!l) return std::nullopt;
  return std::pair{std::move(l->text), std::move(l->level)};
}

BoxLayout layout_box(Ctx& ctx, const doc::StoryRef& story, const doc::BlockList& blocks, const doc::Path& prefix,
                     float width, uint64_t depth, const BoxOrigin& origin, const table::CellText* cell) {
  BoxLayout out;
  // The flag stays set for nested calls made from here and is put back before returning, so the
  // caller's own setting survives.
  const bool deleted_before = ctx.deleted_hidden;
  ctx.deleted_hidden = ctx.options->hide_deleted || (story.is_body() && ctx.options->hide_deleted_body);
  const doc::Document& document = *ctx.document;
  float y = 0;
  // How many items at the front of out.items lie behind the text. With two there already, a
  // paragraph's new one goes in at index 2 and the count becomes 3: behind all text, yet in front
  // of the earlier two.
  size_t behind_at = 0;
  std::vector<WrapArea> wraps;
  std::vector<geom::Rect> float_rooms;
  std::optional<BoxPrev> prev;
  // One paragraph of the box at `path`; `first_block` when it opens the box,
  // `next_para` the paragraph right after it in the box, if any.
  const auto lay_para = [&](const doc::Paragraph* para, const doc::Path& path, bool first_block,
                            const doc::Paragraph* next_para) {
    const auto label = list_label(ctx, *para);
    // First layout, without wrap areas: the spacing it resolves is needed to find y, and the areas
    // can be set against the paragraph only once y is known.
    auto laid = ctx.para_labelled(*para, width, cell, {}, label);

    // Only the later paragraph's contextual spacing counts in a box; a
    // negative space before stays only on the first block.
    float sb = laid->para->space_before;
    bool spacing_taken = false;
    if (prev && prev->style == laid->para->style && laid->para->contextual_spacing) {
      // Normally both spaces add up: 8 after and 6 before leave 14. Here the 8 is taken back and
      // the 6 dropped, so the paragraphs meet.
      y -= prev->credit;
      sb = 0;
      spacing_taken = true;
    }
    if (!first_block && sb < 0) sb = 0;
    y += sb;

    // Floating objects stand against the box's origin on the page; the ones
    // that wrap text take room from the paragraphs laid out after them.
    FloatRects rects;
    // Built after the space before has been added, so floats that refer to the paragraph start
    // from its real top.
    const FloatEnv env{origin.section, origin.x, origin.y, 0, width, y, cell != nullptr ? &cell->layers : nullptr};
    if (has_float(*para)) {
      const std::vector<bool> left_out =
          left_out_objects(document, *para, env.table_style, ctx.options->show_hidden, ctx.deleted_hidden);
      for (size_t n = 0; n < para->objects.size(); ++n) {
        const doc::InlineObject& object = para->objects[n];
        const doc::Float* f = float_of(object);
        if (f == nullptr || f->wrap == doc::Wrap::Inline || (n < left_out.size() && left_out[n])) continue;
        const auto [w, h] = fitted_size(ctx, object, depth);
        const geom::Rect rect = float_rect(env, w, h, *f);
        // Keyed by the object's index, so that place_objects below can use the rectangle already
        // computed here.
        rects.emplace(n, rect);
        const auto outline = ctx.cache ? wrap_outline(object, document, *ctx.cache) : std::nullopt;
        if (auto area = wrap_area(rect, *f, outline)) wraps.push_back(std::move(*area));
      }
    }
    // The paragraph's own floats are in wraps by now, so its text goes round them too. The second
    // layout replaces the first, and everything below reads from it.
    if (!wraps.empty()) {
      const std::vector<para::Exclusion> exclusions = rel_exclusions(wraps, 0, y);
      if (!exclusions.empty()) laid = ctx.para_labelled(*para, width, cell, exclusions, label);
    }

    // Paragraphs with the same borders make one box; a box's top and
    // bottom borders take room of their own.
    const doc::ResolvedPara& rp = *laid->para;
    BorderJoin join;
    join.prev = prev && same_border_box(prev->borders, prev->indent_left, prev->indent_right, rp.borders,
                                        rp.indent_left, rp.indent_right);
    // The next paragraph's properties are resolved only when this one has borders, since without
    // them there is nothing to join. A table following directly leaves next_para null and so ends
    // the border box.
    if (rp.borders)
      if (const doc::Paragraph* np = next_para) {
        const doc::ResolvedPara next = ctx.resolve_para(np->props);
        join.next = same_border_box(rp.borders, rp.indent_left, rp.indent_right, next.borders, next.indent_left,
                                    next.indent_right);
      }
    const auto [room_above, room_below] = border_room(rp, join);
    // Distance from y to the top of the first line: the line's own offset plus the room for a top
    // border.
    const float off = (!laid->lines.empty() ? std::max(laid->lines.front().top, 0.0f) : 0.0f) + room_above;
    // The gap between the previous paragraph's last line and this one's first, needed to carry the
    // shared borders across the spacing.
    if (join.prev) join.up = y + off - prev->box_bottom;
    if (!laid->lines.empty())
      push_para(out.items, story, path, laid, 0, laid->lines.size(), 0, y + off, width, join);
    const float text_bottom = y + off + (laid->lines.empty() ? 0.0f : laid->lines.back().top + laid->lines.back().height -
                                                                           laid->lines.front().top);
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
    y += laid->height + room_above + room_below + laid->para->space_after;
    prev = BoxPrev{laid->para->style, spacing_taken ? 0.0f : laid->para->space_after, rp.borders, rp.indent_left,
                   rp.indent_right, text_bottom};
  };
  // One path for every block, its last index set for each: a box is often
  // a table cell of one paragraph, and copying the prefix and growing it
  // per block cost two allocations each.
  doc::Path path;
  if (!blocks.empty()) {
    path.indices.reserve(prefix.size() + 1);
    path.indices.assign(prefix.indices.begin(), prefix.indices.end());
    path.push(0);
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    const doc::Block& block = *blocks[i];
    path.indices.back() = static_cast<uint32_t>(i);
    if (const doc::Table* t = block.table()) {
      if (depth > MAX_BOX_DEPTH) {
        // Nested past the levels laid out as tables: the text stays, its
        // paragraphs set one after another in this box.
        const auto inner = flattened_paragraphs(*t, path);
        // Only the very first paragraph of a table that opens the box counts as the first block,
        // which matters for a negative space before.
        for (size_t k = 0; k < inner.size(); ++k)
          lay_para(inner[k].first, inner[k].second, i == 0 && k == 0, k + 1 < inner.size() ? inner[k + 1].first : nullptr);
        continue;
      }
      const table::TableLayout laid = table::layout_table(ctx, story, *t, path, width, depth + 1);
      if (!t->props.float_) {
        // A table is not wrapped like text; it moves down as a whole until it is below the areas
        // in its way.
        y = below_wraps(wraps, y, laid.x, laid.width);
        for (const table::RowLayout& row : laid.rows) {
          for (const Placed& p : row.items) {
            out.items.push_back(p.clone());
            out.items.back().translate(laid.x, y);
          }
          y += row.height;
        }
        // A table in the flow separates its neighbours: the paragraph after it neither takes back
        // spacing nor joins borders with the one before. A floating table leaves prev alone.
        prev.reset();
      } else {
        place_float_table(ctx, *t, laid, width, y, origin, wraps, float_rooms, out.items);
      }
      continue;
    }
    if (const doc::Paragraph* para = block.para())
      lay_para(para, path, i == 0, i + 1 < blocks.size() ? blocks[i + 1]->para() : nullptr);
  }
  // Negative spacing can pull y above the top, so the height is held at 0 or more. The bottom of
  // floating tables is reported apart, as they do not move y.
  out.height = std::max(fin(y), 0.0f);
  for (const geom::Rect& room : float_rooms) out.float_bottom = std::max(out.float_bottom, fin(room.y + room.h));
  ctx.deleted_hidden = deleted_before;
  return out;
}

std::vector<Placed> fit_box(std::vector<Placed> items, float limit) {
  // Half a point of slack keeps a line that passes the limit by rounding.
  const float m = limit + 0.5f;
  std::vector<Placed> out;
  bool met_piece = false;
  for (Placed& p : items) {
    if (auto* l = std::get_if<Lines>(&p.item)) {
      // Turned text is kept or dropped whole, judged by its top. With turn 2 the lines extend
      // upward from the origin, so an origin at 100 and a longest line of 40 put the top at 60.
      if (l->turn != 0) {
        float top = l->origin.y;
        if (l->turn == 2) {
          float longest = 0;
          if (l->layout) {
            const auto& lines = l->layout->lines;
            for (uint64_t i = l->first_line; i < std::min<uint64_t>(l->end_line, lines.size()); ++i)
              longest = std::max(longest, lines[i].has_xs() ? lines[i].back_x() : 0.0f);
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
      // The first upright piece with lines keeps at least one line even past the limit, so the box
      // does not lose its text entirely. Later pieces must fit their first line.
      if (met_piece && bottom(l->first_line) > m) continue;
      met_piece = true;
      // With a limit of 40 and lines ending at 12, 24, 36 and 48, three are kept.
      uint64_t keep = l->first_line + 1;
      while (keep < end && !(bottom(keep) > m)) ++keep;
      l->end_line = keep;
      out.push_back(std::move(p));
    } else if (auto* f = std::get_if<Fill>(&p.item)) {
      // Fills and rules are shortened to the limit instead of dropped, so backgrounds and side
      // borders end where the box is cut. One that starts below it goes.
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
