#include "layout/page/notes.h"

#include "layout/page/box.h"
#include "layout/page/decor.h"
#include "layout/page/floats.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace brivel::layout::page {

namespace {

constexpr float TOL = 0.01f;
constexpr uint32_t MAX_NUMBER = std::numeric_limits<uint32_t>::max();

uint32_t plus_one(uint32_t n) { return n == MAX_NUMBER ? n : n + 1; }

float text_width(const doc::SectionProps& s) {
  const float w = s.page_w - s.margin_left - s.margin_right - s.gutter;
  return std::isfinite(w) ? std::max(w, 18.0f) : 18.0f;
}

bool holds(const std::vector<NoteBox>& boxes, uint32_t id) {
  return std::any_of(boxes.begin(), boxes.end(), [&](const NoteBox& b) { return b.note == id; });
}

// The running numbering of one kind of note.
struct Running {
  uint64_t section = 0;
  uint32_t number = 0;
  bool page_known = false;
  uint64_t page = 0;
};

}  // namespace

std::vector<SectionNotes> note_options_of(const doc::Document& document,
                                          const std::vector<std::pair<size_t, const doc::SectionProps*>>& sections) {
  std::vector<SectionNotes> out;
  out.reserve(sections.size());
  for (const auto& [last, props] : sections)
    out.push_back(SectionNotes{document.note_options(*props, false), document.note_options(*props, true)});
  return out;
}

struct ObjectBlocks {
  doc::BlockList body;
  std::vector<size_t> blocks;
};

namespace {

bool may_hold_objects(const doc::Block& block) {
  const doc::Paragraph* p = block.para();
  return p == nullptr || !p->objects.empty();
}

}  // namespace

const std::vector<size_t>& object_blocks(const doc::Document& document, LayoutCache& cache) {
  const doc::BlockList& now = document.body;
  auto made = std::make_shared<ObjectBlocks>();
  made->body = now;
  const ObjectBlocks* old = cache.object_blocks.get();
  size_t head = 0;
  size_t tail = 0;
  if (old != nullptr) {
    const doc::BlockList& before = old->body;
    const size_t common = std::min(before.size(), now.size());
    auto b = before.begin();
    auto n = now.begin();
    while (head < common && Arc<doc::Block>::ptr_eq(*b, *n)) {
      ++head;
      ++b;
      ++n;
    }
    auto rb = before.end();
    auto rn = now.end();
    while (head + tail < common) {
      --rb;
      --rn;
      if (!Arc<doc::Block>::ptr_eq(*rb, *rn)) break;
      ++tail;
    }
    for (size_t k : old->blocks) {
      if (k >= head) break;
      made->blocks.push_back(k);
    }
  }
  for (size_t k = head; k + tail < now.size(); ++k)
    if (may_hold_objects(*now[k])) made->blocks.push_back(k);
  if (old != nullptr && tail > 0) {
    const size_t old_from = old->body.size() - tail;
    const size_t new_from = now.size() - tail;
    for (size_t k : old->blocks)
      if (k >= old_from) made->blocks.push_back(k - old_from + new_from);
  }
  cache.object_blocks = std::move(made);
  return cache.object_blocks->blocks;
}

fields::NoteNums number_notes(const doc::Document& document, const std::vector<size_t>& last_blocks,
                              const std::vector<SectionNotes>& options, bool hide_deleted,
                              const std::map<uint32_t, uint64_t>& pages, const std::vector<size_t>* blocks) {
  fields::NoteNums out;
  std::optional<Running> state[2];
  uint32_t ordinal[2] = {0, 0};
  size_t cursor = 0;
  const doc::Paragraph* seen = nullptr;
  std::vector<bool> left_out;
  const SectionNotes defaults{};
  const auto visit = [&](size_t block, const doc::Paragraph& para, size_t index) {
    const auto* ref = para.objects[index].as<doc::obj::NoteRef>();
    if (ref == nullptr) return true;
    // Hidden text keeps its notes numbered; deleted text the view hides
    // does not.
    if (seen != &para) {
      left_out = left_out_objects(document, para, nullptr, true, hide_deleted);
      seen = &para;
    }
    if (index < left_out.size() && left_out[index]) return true;
    while (cursor + 1 < last_blocks.size() && last_blocks[cursor] < block) ++cursor;
    const uint64_t s = cursor;
    const bool endnote = ref->kind == doc::NoteKind::Endnote;
    const SectionNotes& so = s < options.size() ? options[s] : defaults;
    const doc::NoteOptions& o = endnote ? so.endnotes : so.footnotes;
    bool page_known = false;
    uint64_t page = 0;
    if (!endnote && !pages.empty()) {
      if (const auto it = pages.find(ref->id); it != pages.end()) {
        page_known = true;
        page = it->second;
      }
    }
    std::optional<Running>& run = state[endnote ? 1 : 0];
    bool goes_on = false;
    if (run) {
      switch (o.num_restart) {
        case doc::NoteRestart::Continuous: goes_on = true; break;
        case doc::NoteRestart::EachSect: goes_on = s == run->section; break;
        case doc::NoteRestart::EachPage: goes_on = !page_known || (run->page_known && run->page == page); break;
      }
    }
    const uint32_t n = goes_on ? plus_one(run->number) : o.num_start;
    run = Running{s, n, page_known, page};
    uint32_t& count = ordinal[endnote ? 1 : 0];
    count = plus_one(count);
    out.insert_or_assign(ref->id, fields::NoteNum{s, n, count, o.num_fmt});
    return true;
  };
  if (blocks == nullptr) {
    document.objects_in_reading_order_by_block(visit);
    return out;
  }
  // As the walk over every block does, with one budget, over the blocks
  // that may hold objects.
  doc::BoxBudget budget;
  for (size_t b : *blocks) {
    if (b >= document.body.size()) break;
    document.walk_objects(*document.body[b], [&](const doc::Paragraph& p, size_t j) { return visit(b, p, j); },
                          budget);
  }
  return out;
}

std::vector<std::pair<uint32_t, uint64_t>> endnote_queue(const doc::Document& document,
                                                        const fields::NoteNums& numbers) {
  std::vector<std::tuple<uint32_t, uint32_t, uint64_t>> found;
  for (const auto& [id, num] : numbers) {
    const auto part = document.parts.find(id);
    if (part == document.parts.end() || part->second.kind != doc::PartKind::Endnote) continue;
    found.emplace_back(num.ordinal, id, num.section);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::pair<uint32_t, uint64_t>> out;
  out.reserve(found.size());
  for (const auto& [ordinal, id, section] : found) out.emplace_back(id, section);
  return out;
}

NoteBox footnote_box(Ctx& ctx, const PageBuilder& builder, uint32_t id, const doc::Part& part) {
  BoxLayout box = layout_box(ctx, doc::StoryRef::part(id), part.blocks, doc::Path{}, text_width(*builder.section));
  return NoteBox{std::move(box.items), id, box.height, 0};
}

void table_notes(Ctx& ctx, PageBuilder& b, const std::vector<Placed>& items) {
  if (b.endless) return;
  std::vector<uint32_t> ids;
  for (const Placed& item : items) {
    const auto* piece = std::get_if<Lines>(&item.item);
    if (piece == nullptr || !piece->story.is_body() || !piece->layout) continue;
    const para::ParaLayout& laid = *piece->layout;
    if (piece->first_line >= laid.lines.size() || piece->end_line == 0 || piece->end_line > laid.lines.size())
      continue;
    const uint64_t from = laid.lines[piece->first_line].cl_start;
    const uint64_t to = laid.lines[piece->end_line - 1].cl_end;
    for (const auto& [k, id] : laid.notes) {
      if (k < from || k >= to || holds(b.notes, id)) continue;
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
  }
  if (ids.empty()) return;
  const float old_area = b.note_area_height();
  for (uint32_t id : ids) {
    const auto part = ctx.document->parts.find(id);
    if (part == ctx.document->parts.end() || part->second.kind != doc::PartKind::Footnote) continue;
    b.notes.push_back(footnote_box(ctx, b, id, part->second));
  }
  b.flow_bottom -= b.note_area_height() - old_area;
}

namespace {

float column_x(const PageBuilder& b) {
  const doc::SectionProps& s = *b.section;
  return s.margin_left + s.gutter + (b.column < b.columns.size() ? b.columns[b.column].x : 0.0f);
}

float column_width(const PageBuilder& b) {
  if (b.column < b.columns.size()) return std::max(b.columns[b.column].width, 0.0f);
  return text_width(*b.section);
}

void append(PageBuilder& b, const std::vector<Placed>& items, float dx, float dy) {
  if (b.pages.empty()) return;
  auto& page = b.pages.edit_back().items;
  for (const Placed& p : items) {
    page.push_back(p.clone());
    page.back().translate(dx, dy);
  }
}

}  // namespace

void place_endnotes(Ctx& ctx, PageBuilder& b, const std::vector<uint32_t>& ids, size_t block) {
  if (ids.empty() || b.endless) return;
  const doc::Document& document = *ctx.document;
  if (const auto& sep = document.endnote_separators.separator) {
    const NoteSep box = sep_box(ctx, *sep, column_width(b));
    append(b, box.items, column_x(b), b.cursor);
    b.cursor += box.height;
  } else {
    // The plain separator: a 144 pt rule 12 pt below the text, the first
    // note 8 pt below the rule.
    b.cursor += 12;
    if (!b.pages.empty()) {
      doc::Border border;
      border.width = 0.5f;
      border.space = 0;
      border.style = doc::BorderStyle::Single;
      const float x = column_x(b);
      b.pages.edit_back().items.push_back(Placed{Rule{border, x, b.cursor, x + 144, b.cursor}});
    }
    b.cursor += 8;
  }

  size_t moves = 0;
  const auto move_on = [&] {
    ++moves;
    if (b.column + 1 < b.columns.size()) {
      b.columns_bottom.first = std::max(b.columns_bottom.first, b.cursor);
      ++b.column;
      b.cursor = b.top;
      return;
    }
    b.new_page(block, b.top);
    ctx.fields.page = b.pages.back().number;
  };
  const auto place = [&](NoteBox& box) {
    if (!b.pages.empty()) {
      auto& page = b.pages.edit_back().items;
      const float x = column_x(b);
      for (Placed& p : box.items) {
        p.translate(x, b.cursor);
        page.push_back(std::move(p));
      }
    }
    b.cursor += box.height;
  };
  for (uint32_t id : ids) {
    const auto part = document.parts.find(id);
    if (part == document.parts.end()) continue;
    BoxLayout laid = layout_box(ctx, doc::StoryRef::part(id), part->second.blocks, doc::Path{}, column_width(b));
    NoteBox box{std::move(laid.items), id, laid.height, 0};
    while (true) {
      const float room = b.flow_bottom - b.cursor + TOL;
      if (box.height <= room || moves >= MAX_ENDNOTE_MOVES) {
        place(box);
        break;
      }
      const std::vector<float> cuts = box.cuts();
      std::optional<float> at;
      for (float c : cuts)
        if (c <= room) at = c;
      if (!at && b.cursor <= b.top + TOL && !cuts.empty()) at = cuts.front();
      if (at) {
        auto [head, tail] = std::move(box).split(*at);
        place(head);
        move_on();
        box = std::move(tail);
        continue;
      }
      if (b.cursor <= b.top + TOL) {
        place(box);
        break;
      }
      move_on();
    }
  }
}

}  // namespace brivel::layout::page
