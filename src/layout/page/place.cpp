#include "layout/page/place.h"

#include "layout/page/box.h"
#include "layout/page/floats.h"
#include "layout/page/notes.h"
#include "layout/para/layout_para.h"
#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/section/section_props.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brivel::layout::page {

namespace {

constexpr float TOL = 0.01f;
constexpr uint32_t MAX_NUMBER = std::numeric_limits<uint32_t>::max();
/// The room a following table is counted with when a paragraph keeps with it.
constexpr float KEPT_TABLE = 24;
// The most room a border takes above or below a paragraph, points.
constexpr float MAX_BORDER_ROOM = 144;
/// The height of a note separator the document does not define.
constexpr float PLAIN_SEPARATOR = 12;

float text_width(const doc::SectionProps& s) {
  const float w = s.page_w - s.margin_left - s.margin_right - s.gutter;
  return std::isfinite(w) ? std::max(w, 18.0f) : 18.0f;
}

float column_width(const PageBuilder& b) {
  if (b.column < b.columns.size()) return b.columns[b.column].width;
  return text_width(*b.section);
}

void start_page(Ctx& ctx, PageBuilder& b, size_t index, float body_top) {
  b.new_page(index, body_top);
  ctx.fields.page = b.pages.back().number;
}

// On to the next column of the page, or to a new page after the last one.
void move_on(Ctx& ctx, PageBuilder& b, size_t index, float body_top) {
  if (b.column + 1 < b.columns.size()) {
    b.columns_bottom.first = std::max(b.columns_bottom.first, b.cursor);
    ++b.column;
    b.cursor = b.top;
    return;
  }
  start_page(ctx, b, index, body_top);
}

float separator_height(const PageBuilder& b) {
  const bool cont = !b.notes.empty() && b.notes.front().cont == 1;
  const std::shared_ptr<const NoteSep>& sep = cont ? b.seps.continuation : b.seps.separator;
  return sep ? sep->height : PLAIN_SEPARATOR;
}

float heights(const std::vector<NoteBox>& boxes, size_t count) {
  float sum = 0;
  for (size_t i = 0; i < count && i < boxes.size(); ++i) sum += boxes[i].height;
  return sum;
}
float heights(const std::vector<NoteBox>& boxes) { return heights(boxes, boxes.size()); }

bool has_note(const std::vector<NoteBox>& boxes, uint32_t id) {
  return std::any_of(boxes.begin(), boxes.end(), [&](const NoteBox& b) { return b.note == id; });
}

// The deepest bottom of the body's paragraph pieces and cells on the page,
// at least `top`.
float content_bottom(const PageBuilder& b) {
  float out = b.top;
  if (b.pages.empty()) return out;
  const auto& items = b.pages.back().items;
  for (size_t i = b.first_flow; i < items.size(); ++i) {
    const doc::StoryRef* story = nullptr;
    if (const auto* l = std::get_if<Lines>(&items[i].item)) story = &l->story;
    else if (const auto* c = std::get_if<Cell>(&items[i].item)) story = &c->story;
    if (story == nullptr || !story->is_body()) continue;
    out = std::max(out, v_span(items[i]).second);
  }
  return out;
}

bool continues_row(const std::vector<para::Line>& lines, uint64_t i) {
  return i > 0 && i < lines.size() && lines[i].top == lines[i - 1].top;
}

bool is_break_end(para::LineEnd e) { return e == para::LineEnd::PageBreak || e == para::LineEnd::ColumnBreak; }

// The line holds nothing but page and column break characters.
bool only_breaks(const doc::Paragraph& para, const para::Line& line) {
  if (line.start >= line.end || line.end > para.text.size()) return false;
  for (uint64_t i = line.start; i < line.end; ++i)
    if (para.text[i] != '\x0C' && para.text[i] != '\x0E') return false;
  return true;
}

enum class PieceEnd : uint8_t { Normal, PageBreak, ColumnBreak };

// The widths a paragraph's rows were broken at: from each row's first
// byte on, up to the next, the width of the column they stand in.
using RowWidths = std::vector<std::pair<uint32_t, float>>;

// A paragraph placed from line `start` on in a column `width` wide, when
// its lines were broken for other widths (`widths`, as they stand): laid
// out again with the lines above `start` as they were (they stand in the
// columns before) and those from `start` on broken at the new width,
// around the page's wrap areas below the point where they go on. The
// frame's edge moves in for the rows of the narrower widths. Gives the new
// layout and the line in it that starts where line `start` did, and adds
// the new width to `widths`; none when no line does (the lines above came
// out otherwise, so that the text would not go on where it stopped), and
// for right-to-left paragraphs, whose lines stand against the frame's
// right edge.
std::optional<std::pair<std::shared_ptr<const para::ParaLayout>, uint64_t>> rebroken(
    Ctx& ctx, const PageBuilder& b, const doc::Paragraph& para, const para::ParaLayout& laid, RowWidths& widths,
    std::vector<para::Exclusion>& areas, uint64_t start, float width,
    const std::optional<std::pair<std::string, doc::Level>>& label) {
  const std::vector<para::Line>& lines = laid.lines;
  if (start == 0 || start >= lines.size() || laid.para->bidi || widths.empty()) return std::nullopt;
  const para::Line& at = lines[start];
  constexpr float FAR = 1e9f;
  RowWidths rows = widths;
  while (rows.size() > 1 && rows.back().first >= at.start) rows.pop_back();
  rows.emplace_back(at.start, width);
  rows.front().first = 0;
  float frame = 0;
  for (const auto& [top, w] : rows) frame = std::max(frame, w);
  // The right end of a row in a frame of width `w`, as the line breaker
  // makes it.
  const auto right_in = [&](float w) { return std::max(std::max(w, 12.0f) - laid.para->indent_right, 1.0f); };
  const doc::SectionProps& s = *b.section;
  const float col_x = s.margin_left + s.gutter + (b.column < b.columns.size() ? b.columns[b.column].x : 0.0f);
  // The areas the rows above were laid around, down to where the rows go
  // on, and those of this page below it.
  std::vector<para::Exclusion> exclusions;
  for (const para::Exclusion& e : areas) {
    if (e.top >= at.top) continue;
    exclusions.push_back(e);
    exclusions.back().bottom = std::min(e.bottom, at.top);
  }
  for (para::Exclusion& e : rel_exclusions(b.wraps, col_x, b.cursor - at.top)) {
    if (e.bottom <= at.top) continue;
    if (!e.contour) e.top = std::max(e.top, at.top);
    exclusions.push_back(std::move(e));
  }
  const size_t area_count = exclusions.size();
  for (size_t k = 0; k < rows.size(); ++k) {
    if (rows[k].second >= frame) continue;
    para::Exclusion edge;
    edge.edge = true;
    edge.left = right_in(rows[k].second);
    edge.right = FAR;
    edge.from = rows[k].first;
    edge.to = k + 1 < rows.size() ? rows[k + 1].first : std::numeric_limits<uint32_t>::max();
    exclusions.push_back(edge);
  }
  const uint32_t equation_number = ctx.equation_number;
  auto again = ctx.para_labelled(para, frame, nullptr, exclusions, label);
  ctx.equation_number = equation_number;
  if (again->clusters.size() != laid.clusters.size()) return std::nullopt;
  for (uint64_t j = 1; j < again->lines.size(); ++j) {
    if (again->lines[j].start != at.start || again->lines[j].top == again->lines[j - 1].top) continue;
    widths = std::move(rows);
    exclusions.resize(area_count);
    areas = std::move(exclusions);
    return std::pair{std::move(again), j};
  }
  return std::nullopt;
}

}  // namespace

namespace {

bool drawn(const std::optional<doc::Border>& s) { return s && s->style != doc::BorderStyle::None && s->width > 0; }

float room_of(const std::optional<doc::Border>& s) {
  if (!drawn(s)) return 0;
  const float r = s->space + s->width;
  return std::isfinite(r) ? std::clamp(r, 0.0f, MAX_BORDER_ROOM) : 0.0f;
}

}  // namespace

bool same_border_box(const std::optional<doc::Borders>& a, float a_left, float a_right,
                     const std::optional<doc::Borders>& b, float b_left, float b_right) {
  return a && b && a->any_visible() && *a == *b && a_left == b_left && a_right == b_right;
}

std::pair<float, float> border_room(const doc::ResolvedPara& para, const BorderJoin& join) {
  if (!para.borders) return {0, 0};
  const doc::Borders& b = *para.borders;
  return {join.prev ? 0.0f : room_of(b.top), join.next ? room_of(b.between) : room_of(b.bottom)};
}

void push_para(std::vector<Placed>& items, const doc::StoryRef& story, const doc::Path& path,
               const std::shared_ptr<const para::ParaLayout>& layout, uint64_t start, uint64_t end, float x, float y,
               float width, const BorderJoin& join) {
  if (!layout || end == 0 || end - 1 >= layout->lines.size() || start >= layout->lines.size()) return;
  const auto& lines = layout->lines;
  const doc::ResolvedPara& p = *layout->para;
  const float h = lines[end - 1].top + lines[end - 1].height - lines[start].top;
  const float lo = std::min(p.indent_left, p.indent_left + p.indent_first);
  const float left = p.bidi ? x + p.indent_right : x + lo;
  const float right = p.bidi ? x + width - lo : x + width - p.indent_right;
  const auto fin = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  if (p.shading) {
    float pad = 0;
    if (p.borders) pad = p.borders->left ? p.borders->left->space : 4.0f;
    items.push_back(Placed{Fill{{fin(left - pad), fin(y), fin(std::max(2 * pad + (right - left), 0.0f)),
                                 fin(std::max(h, 0.0f))},
                                *p.shading}});
  }
  items.push_back(Placed{Lines{path, story, layout, static_cast<uint32_t>(start), static_cast<uint32_t>(end), {x, y}, 0}});
  if (!p.borders) return;
  const doc::Borders& b = *p.borders;
  const auto space = [](const std::optional<doc::Border>& s) { return s ? s->space : 0.0f; };
  const float l = left - space(b.left), r = right + space(b.right);
  const bool first = start == 0, last = end >= lines.size();
  // Inside a box of several paragraphs the side rules run on from the
  // paragraph before and down to the one after.
  const float up = std::isfinite(join.up) ? std::max(join.up, 0.0f) : 0.0f;
  const float t = first && join.prev ? y - up : y - space(b.top);
  const float bt = last && join.next ? y + h : y + h + space(b.bottom);
  if (first && !join.prev && drawn(b.top)) items.push_back(Placed{Rule{*b.top, l, t, r, t}});
  if (last && !join.next && drawn(b.bottom)) items.push_back(Placed{Rule{*b.bottom, l, bt, r, bt}});
  if (last && join.next && drawn(b.between)) {
    const float at = y + h + b.between->space;
    items.push_back(Placed{Rule{*b.between, l, at, r, at}});
  }
  if (drawn(b.left)) items.push_back(Placed{Rule{*b.left, l, t, l, bt}});
  if (drawn(b.right)) items.push_back(Placed{Rule{*b.right, r, t, r, bt}});
}

void push_line_numbers(std::vector<Placed>& items, Ctx& ctx, PageBuilder& builder, const para::ParaLayout& layout,
                       uint64_t start, uint64_t end, float top) {
  const doc::SectionProps& s = *builder.section;
  if (!s.line_numbers || builder.endless || layout.para->style == "Header" || layout.para->suppress_line_numbers ||
      start >= end || start >= layout.lines.size())
    return;
  const doc::LineNumbering& numbering = *s.line_numbers;
  const float d = numbering.distance > 0 ? numbering.distance : 18.0f;
  for (uint64_t i = start; i < end && i < layout.lines.size(); ++i) {
    if (continues_row(layout.lines, i)) continue;
    if (builder.line_counter != MAX_NUMBER) ++builder.line_counter;
    const uint64_t offset = numbering.start == 0 ? 0 : numbering.start - 1;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(builder.line_counter) + offset, MAX_NUMBER));
    if (numbering.count_by >= 2 && n % numbering.count_by != 0) continue;
    auto& laid = ctx.line_numbers[n];
    if (!laid) {
      doc::CharProps props;
      props.size = 10.0f;
      const doc::Paragraph digits = doc::Paragraph::with_text(std::to_string(n), props);
      para::ParaEnv env;
      env.doc = ctx.document;
      env.width = 60;
      laid = std::make_shared<const para::ParaLayout>(para::layout_para(digits, env));
    }
    const bool has_line = !laid->lines.empty();
    const float nw = has_line && laid->lines[0].has_xs() ? laid->lines[0].back_x() : 10.0f;
    const float nb = has_line ? laid->lines[0].baseline : 10.0f;
    // Each column's numbers stand left of that column: in the page's
    // margin they would overprint those of the first column.
    const float col_x = builder.column < builder.columns.size() ? builder.columns[builder.column].x : 0.0f;
    const float x = s.margin_left + s.gutter + col_x - d - nw;
    const float y = top + layout.lines[i].baseline - layout.lines[start].top - nb;
    items.push_back(Placed{Lines{doc::Path{}, doc::StoryRef::part(LINE_NUMBER_STORY), laid, 0, 1, {x, y}, 0}});
  }
}

Placement place_para(Ctx& ctx, PageBuilder& b, const doc::Paragraph& para, size_t index, float body_top) {
  const doc::Document& document = *ctx.document;
  float w = column_width(b);

  // The list label, once per paragraph.
  const doc::ResolvedPara resolved = ctx.resolve_para(para.props);
  const std::optional<std::pair<std::string, doc::Level>> label = list_label(ctx, para, &resolved);

  // Text flowing on to a new page leaves its space before behind.
  const bool flowed_on = std::exchange(b.flowed_on, false);
  const auto space_before = [&](float sb) { return flowed_on ? std::min(sb, 0.0f) : sb; };

  // The first layout, where the paragraph would start.
  const size_t e0 = b.wraps.size();
  float ap = b.cursor + space_before(resolved.space_before);
  // Every layout of this paragraph starts from the same equation number.
  const uint32_t equation_number = ctx.equation_number;
  // The paragraph's floating objects were placed where it was anchored
  // while its text moved on (see below): they are not anchored again.
  bool floats_left = false;
  auto relay = [&](float at) {
    ctx.equation_number = equation_number;
    if (floats_left) return anchor_floats(ctx, b, para, at, b.wraps.size(), label, false);
    return anchor_floats(ctx, b, para, at, e0, label);
  };
  auto [rects, laid] = relay(ap);
  // The widths the lines of `laid` were broken at, and the wrap areas they
  // were laid around.
  RowWidths laid_w{{0, w}};
  const auto areas_at = [&](float at) {
    const doc::SectionProps& sect = *b.section;
    const float col_x = b.column < b.columns.size() ? b.columns[b.column].x : 0.0f;
    return rel_exclusions(b.wraps, sect.margin_left + sect.gutter + col_x, at);
  };
  std::vector<para::Exclusion> laid_areas = areas_at(ap);
  const size_t pages_then = b.pages.size();
  const size_t column_then = b.column;

  // Whether the column holds nothing of the flow above this paragraph. Its
  // own space before and top border do not count: they come again in every
  // column it moves to, so a line that does not fit below them in an empty
  // column would move on from page to page without end. Such a line is
  // placed anyway and runs past the bottom.
  bool column_empty = b.cursor <= b.top + TOL;
  const auto at_column_top = [&] { return column_empty || b.cursor <= b.top + TOL; };
  // Whether the column starts at the top of its page's body. One that a
  // continuous section starts below other text is not all a column can
  // hold: what does not fit in it goes on to a page of its own, rather
  // than being placed below the page's foot.
  const auto full_column = [&] { return b.pages.empty() || b.top <= b.pages.back().body.y + TOL; };
  const auto go_on = [&] {
    move_on(ctx, b, index, body_top);
    w = column_width(b);
    column_empty = true;
  };

  if (laid->para->page_break_before && !at_column_top() && !b.endless) {
    start_page(ctx, b, index, body_top);
    w = column_width(b);
    column_empty = true;
  }

  // Space before, and contextual spacing against the paragraph before.
  float sb = space_before(laid->para->space_before);
  const std::optional<PrevPara> prev = std::move(b.prev_para);
  b.prev_para.reset();
  if (prev && prev->style == laid->para->style && b.cursor > b.top + TOL) {
    if (prev->contextual_spacing) b.cursor -= prev->space_after;
    if (laid->para->contextual_spacing) sb = 0;
  }
  b.cursor += sb;

  // Borders: a box of its own, or one with the paragraphs around it that
  // have the same borders. A box's top and bottom borders take room of
  // their own, so the text stays their space away from them.
  const doc::ResolvedPara rp = *laid->para;  // a copy: `laid` may be laid out again below
  BorderJoin join;
  join.prev = prev && same_border_box(prev->borders, prev->indent_left, prev->indent_right, rp.borders,
                                      rp.indent_left, rp.indent_right);
  if (rp.borders && index + 1 < document.body.size())
    if (const doc::Paragraph* np = document.body[index + 1]->para()) {
      const doc::ResolvedPara next = ctx.resolve_para(np->props);
      join.next = same_border_box(rp.borders, rp.indent_left, rp.indent_right, next.borders, next.indent_left,
                                  next.indent_right);
    }
  const auto [room_above, room_below] = border_room(rp, join);
  b.cursor += room_above;

  // Keeping together, and with the next paragraph's first line.
  if (laid->para->keep_lines || laid->para->keep_next) {
    float needed = laid->height;
    if (laid->para->keep_next && index + 1 < document.body.size()) {
      const doc::Block& next = *document.body[index + 1];
      // The next block starts below this paragraph's space after: without
      // it a figure kept with its caption fits where the caption does not.
      needed += std::max(laid->para->space_after, 0.0f);
      if (next.table() != nullptr) {
        needed += KEPT_TABLE;
      } else if (const doc::Paragraph* np = next.para()) {
        // Through the cache: the next paragraph is laid out the same way
        // when it has no label and nothing to wrap around. Its equation
        // numbers are counted when it is placed, not here.
        const uint32_t numbers = ctx.equation_number;
        const auto nl = ctx.para_labelled(*np, w);
        ctx.equation_number = numbers;
        needed += nl->para->space_before + (nl->lines.empty() ? 0.0f : nl->lines.front().height);
      }
    }
    if (b.cursor + needed > b.flow_bottom && !at_column_top()) {
      const float free = b.bottom - b.note_area_height() - b.top;
      if (needed <= free) {
        go_on();
        b.cursor += std::min(laid->para->space_before, 0.0f) + room_above;
      }
    }
  }

  // Laid out again where it now starts.
  if (b.pages.size() != pages_then || b.column != column_then ||
      (std::abs(b.cursor - ap) > TOL && !b.wraps.empty())) {
    std::tie(rects, laid) = relay(b.cursor);
    laid_w = {{0, w}};
    laid_areas = areas_at(b.cursor);
    ap = b.cursor;
  }

  Placement result = Placement::Nothing;
  float box_bottom = b.cursor;
  if (!laid->lines.empty()) {
    // The notes the paragraph cites, by cluster.
    std::vector<std::pair<uint64_t, uint32_t>> cited = laid->sides().notes;
    const bool boxes = std::any_of(para.objects.begin(), para.objects.end(),
                                   [](const doc::InlineObject& o) { return !o.text_boxes().empty(); });
    if (boxes) {
      for (uint64_t k = 0; k < laid->clusters.size(); ++k) {
        const para::Cluster& cl = laid->clusters[k];
        if (cl.kind != para::ClusterKind::Object) continue;
        const uint64_t object = laid->extent(k).object;
        if (object >= para.objects.size()) continue;
        for (uint32_t tb : para.objects[object].text_boxes())
          for (uint32_t id : document.notes_in_text_box(tb)) cited.emplace_back(k, id);
      }
    }

    const doc::Path path = doc::Path::top(static_cast<uint32_t>(index));
    uint64_t start = 0;
    // Moves on with nothing placed since the last piece. One is all an
    // empty column allows; should another ever follow, the line is placed
    // where it stands, so that the loop always ends.
    int idle_moves = 0;
    // Moves on because the page's floating objects leave the first line no
    // room in the column: through the page's other columns to the next
    // page, where they are not, and no further.
    size_t pushed_moves = 0;
    // Objects placed with the piece: behind the text at the front of the
    // page, the others after the piece.
    const auto put_behind = [&](std::vector<Placed>& behind) {
      auto& page_items = b.pages.edit_back().items;
      page_items.insert(page_items.begin(), std::make_move_iterator(behind.begin()),
                        std::make_move_iterator(behind.end()));
      if (!b.page_marks.empty()) b.page_marks.back() += behind.size();
    };
    while (start < laid->lines.size()) {
      ++ctx.steps;
      // Going on in a column of another width: the rest is broken at its
      // width (the lines would run into the next column or leave this one
      // half empty).
      if (start > 0 && !laid_w.empty() && std::abs(w - laid_w.back().second) > TOL) {
        if (auto again = rebroken(ctx, b, para, *laid, laid_w, laid_areas, start, w, label)) {
          laid = std::move(again->first);
          start = again->second;
        }
      }
      const bool forced = (at_column_top() && full_column()) || idle_moves > 1;
      const auto& lines = laid->lines;
      const uint64_t count = lines.size();
      const float off = start == 0 ? std::max(lines[0].top, 0.0f) : 0.0f;
      const float piece_top = b.cursor + off;
      std::vector<NoteBox> taken;
      uint64_t end = start;
      PieceEnd ended = PieceEnd::Normal;
      // The page's floating objects push the first line below the bottom
      // of an empty column: it moves on rather than being placed off the
      // page (to be placed at the top of a column without them, even when
      // it is too tall for any).
      bool pushed_off = false;
      for (uint64_t i = start; i < count; ++i) {
        const para::Line& line = lines[i];
        std::vector<NoteBox> fresh;
        if (!b.endless) {
          for (const auto& [k, id] : cited) {
            if (k < line.cl_start || k >= line.cl_end) continue;
            if (has_note(b.notes, id) || has_note(taken, id) || has_note(fresh, id)) continue;
            const auto part = document.parts.find(id);
            if (part == document.parts.end() || part->second.kind != doc::PartKind::Footnote) continue;
            fresh.push_back(footnote_box(ctx, b, id, part->second));
          }
        }
        const float lb = piece_top + (line.top + line.height - lines[start].top);
        const float s = b.notes.empty() && !(taken.empty() && fresh.empty()) ? separator_height(b) : 0.0f;
        const float limit = b.flow_bottom - heights(taken) - heights(fresh) - s + TOL;
        const bool fits = lb <= limit;
        bool split = false;
        if (!fits && !fresh.empty()) {
          const float all = heights(b.notes) + heights(taken) + heights(fresh, fresh.size() - 1);
          const NoteBox& last = fresh.back();
          const std::vector<float> cuts = last.cuts();
          const float first = std::min(cuts.empty() ? last.height : cuts.front(), last.height);
          const float notice = b.seps.notice ? b.seps.notice->height : 0.0f;
          split = all + separator_height(b) + std::max(content_bottom(b), lb) + first + notice <= b.bottom + TOL;
        }
        if (i > start && !fits && !split) break;
        if (i == 0 && !fits && !split && forced && !b.wraps.empty() && off > TOL &&
            pushed_moves <= b.columns.size() + 1) {
          pushed_off = true;
          break;
        }
        if (i == start && !(fits || split || forced || (is_break_end(line.brk) && only_breaks(para, line))))
          break;
        for (NoteBox& box : fresh) taken.push_back(std::move(box));
        end = i + 1;
        if (split) break;
        if (!b.endless && is_break_end(line.brk)) {
          ended = line.brk == para::LineEnd::PageBreak ? PieceEnd::PageBreak : PieceEnd::ColumnBreak;
          // The empty end of a paragraph that ends with the break stays
          // with the break and takes no room after it.
          if (end + 1 == count && lines[end].cl_start == lines[end].cl_end) end = count;
          break;
        }
      }

      if (ended == PieceEnd::Normal && end > start && end < count && laid->para->widow_control && count > 1) {
        if (start == 0 && end - start == 1 && !forced) end = start;  // orphan: move on whole
        else if (end - start > 2 && count - end == 1) --end;          // widow: two go on together
      }
      if (end > start && end < count) {
        while (end > start && continues_row(lines, end)) --end;
      }

      if (end == start) {
        if (forced && !pushed_off) {
          end = start + 1;
        } else {
          if (pushed_off) {
            // Its own floating objects stay where it was anchored, on this
            // page; the text goes on without them.
            if (!floats_left && !rects.empty() && !b.pages.empty()) {
              const doc::SectionProps& sect = *b.section;
              const float col_x = b.column < b.columns.size() ? b.columns[b.column].x : 0.0f;
              const float x = sect.margin_left + sect.gutter + col_x;
              const FloatEnv env{&sect, 0, 0, x, w, ap, nullptr};
              auto [behind, front] = place_objects(ctx, doc::StoryRef::body(), path, para, *laid, 0,
                                                   laid->lines.size(), x, b.cursor, env, rects, 0,
                                                   ObjectsOf::Floating);
              put_behind(behind);
              auto& page_items = b.pages.edit_back().items;
              for (Placed& p : front) page_items.push_back(std::move(p));
              floats_left = true;
            }
            ++pushed_moves;
          } else if (full_column()) {
            // Columns below other text on the page lead to a page of their
            // own: moving through them is progress.
            ++idle_moves;
          }
          go_on();
          if (start == 0) {
            b.cursor += room_above;
            std::tie(rects, laid) = relay(b.cursor);
            laid_w = {{0, w}};
            laid_areas = areas_at(b.cursor);
            ap = b.cursor;
          }
          continue;
        }
      }

      // Finishing the piece [start, end).
      const uint64_t end_cluster = lines[end - 1].cl_end;
      std::erase_if(taken, [&](const NoteBox& box) {
        return std::none_of(cited.begin(), cited.end(),
                            [&](const auto& c) { return c.second == box.note && c.first < end_cluster; });
      });
      const float old_area = b.note_area_height();
      for (NoteBox& box : taken) b.notes.push_back(std::move(box));
      const float new_area = b.note_area_height();
      if (!b.balance_cap) {
        b.flow_bottom -= new_area - old_area;
      } else {
        b.flow_bottom = b.bottom - new_area;
        if (b.balance_cap->first + 1 == b.pages.size())
          b.flow_bottom = std::min(b.flow_bottom, b.top + b.balance_cap->second);
      }
      const doc::SectionProps& sect = *b.section;
      float shift = 0;
      if (!b.endless && b.page_counter % 2 == 0 && laid->para->mirror_indents) {
        shift = laid->para->bidi ? laid->para->indent_left - laid->para->indent_right
                                : laid->para->indent_right - laid->para->indent_left;
      }
      const float col_x = b.column < b.columns.size() ? b.columns[b.column].x : 0.0f;
      const float x = sect.margin_left + sect.gutter + col_x + shift;
      const float ptop = b.cursor + off;
      float piece_h = lines[end - 1].top + lines[end - 1].height - lines[start].top;
      // The last piece keeps the paragraph's full height: a dropped capital
      // reaching below the last line must not meet the next paragraph.
      if (end >= count) piece_h = std::max(piece_h, laid->height - lines[start].top);
      // Down to the line with the break, without an empty end after it.
      uint64_t last = end - 1;
      while (last > start && !is_break_end(lines[last].brk)) --last;
      const float break_h = lines[last].top + lines[last].height - lines[start].top;
      if (!b.notes.empty() && !b.endless && ptop + piece_h > b.flow_bottom + TOL)
        b.flow_bottom = std::min(std::max(content_bottom(b), ptop + piece_h), b.bottom);

      BorderJoin piece_join = join;
      piece_join.prev = start == 0 && join.prev && prev->page == b.pages.size() && prev->column == b.column;
      piece_join.up = piece_join.prev ? ptop - prev->box_bottom : 0.0f;
      box_bottom = ptop + piece_h + (end >= count && !join.next && rp.borders && rp.borders->bottom
                                         ? rp.borders->bottom->space
                                         : 0.0f);
      const FloatEnv env{&sect, 0, 0, x, w, b.endless ? ptop : ap, nullptr};
      auto [behind, front] = place_objects(ctx, doc::StoryRef::body(), path, para, *laid, start, end, x, ptop, env,
                                           rects, 0, floats_left ? ObjectsOf::InLine : ObjectsOf::All);
      // Straight onto the page, in the order the page keeps: the objects
      // behind the text first on the page, then the piece, the objects in
      // front of it and its line numbers.
      if (!b.pages.empty()) {
        put_behind(behind);
        auto& page_items = b.pages.edit_back().items;
        push_para(page_items, doc::StoryRef::body(), path, laid, start, end, x, ptop, w, piece_join);
        for (Placed& p : front) page_items.push_back(std::move(p));
        push_line_numbers(page_items, ctx, b, *laid, start, end, ptop);
      } else {
        // No page to show them: the lines still count.
        std::vector<Placed> dropped;
        push_line_numbers(dropped, ctx, b, *laid, start, end, ptop);
      }
      b.cursor = ptop + (ended == PieceEnd::Normal ? piece_h : break_h);
      b.content_bottom = std::max(b.content_bottom, b.cursor);
      result = Placement::Placed;
      column_empty = false;
      idle_moves = 0;

      if (ended == PieceEnd::PageBreak) {
        start_page(ctx, b, index, body_top);
        w = column_width(b);
        column_empty = true;
        result = Placement::PageBroken;
      } else if (ended == PieceEnd::ColumnBreak) {
        b.column_break = b.pages.size() - 1;
        go_on();
      } else if (end < count) {
        go_on();
      }
      start = end;
    }
  }

  b.cursor += room_below;
  b.cursor += laid->para->space_after;
  b.prev_para = PrevPara{laid->para->style, laid->para->contextual_spacing, laid->para->space_after, rp.borders,
                         rp.indent_left,      rp.indent_right,                box_bottom,          b.pages.size(),
                         b.column};
  return result;
}

}  // namespace brivel::layout::page
