/*
 * Finds the note references of the body, numbers them, and sets the notes on the pages. References
 * are gathered block by block in reading order, given the index of the section citing them, and
 * run through one numbering that follows each section's restart rule. The gathered references and
 * the last numbering live in the layout cache, so a later pass walks only blocks that changed and
 * numbers again only when an input differs. Placement works on the page builder's state: footnotes
 * cited in table pieces take room from the foot of the text, while endnotes flow from the cursor
 * through columns and new pages.
 */
#include "layout/page/notes.h"

#include "layout/page/box.h"
#include "layout/page/decor.h"
#include "layout/page/floats.h"

#include "base/siphash.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

namespace brivel::layout::page {

namespace {

// Slack in points for comparing heights, so that float rounding does not push out a note that just
// fits.
constexpr float TOL = 0.01f;
constexpr uint32_t MAX_NUMBER = std::numeric_limits<uint32_t>::max();

// Stops at the largest value instead of wrapping to 0, so a long numbering stays monotonic.
uint32_t plus_one(uint32_t n) { return n == MAX_NUMBER ? n : n + 1; }

// Margins wider than the page, or a width that is not finite, still give 18 pt. A 612 pt page with
// margins of 72 and no gutter gives 468.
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
  // While false, `page` holds only a placeholder 0 and must not be compared.
  bool page_known = false;
  uint64_t page = 0;
};

}  // namespace

// The result is indexed by section, in the order of `sections`; the numbering looks options up by
// that same index. The block index paired with each section is not used here.
std::vector<SectionNotes> note_options_of(const doc::Document& document,
                                          const std::vector<std::pair<size_t, const doc::SectionProps*>>& sections) {
  std::vector<SectionNotes> out;
  out.reserve(sections.size());
  for (const auto& [last, props] : sections)
    out.push_back(SectionNotes{document.note_options(*props, false), document.note_options(*props, true)});
  return out;
}

namespace {

// A note reference as the walk over the body meets it.
struct RefSeen {
  uint32_t id = 0;
  bool endnote = false;
  /// In deleted text: passed over where the view hides deleted text.
  bool deleted = false;
  friend bool operator==(const RefSeen&, const RefSeen&) = default;
};

// A reference with the index of the section citing it.
struct SectionRef {
  uint64_t section = 0;
  RefSeen ref;
  friend bool operator==(const SectionRef&, const SectionRef&) = default;
};

// Numbers the references of the body in reading order.
class Numberer {
 public:
  // Keeps references to both arguments, so they must outlive the numberer.
  Numberer(const std::vector<SectionNotes>& options, const std::map<uint32_t, uint64_t>& pages)
      : m_options(options), m_pages(pages) {}

  // Gives one reference its number: the kind's running number plus one if the numbering goes on,
  // otherwise the section's start number. Must be called in reading order, because each call is
  // judged against the one before of the same kind.
  void add(uint64_t s, uint32_t id, bool endnote) {
    const SectionNotes& so = s < m_options.size() ? m_options[s] : m_defaults;
    const doc::NoteOptions& o = endnote ? so.endnotes : so.footnotes;
    bool page_known = false;
    uint64_t page = 0;
    if (!endnote && !m_pages.empty()) {
      if (const auto it = m_pages.find(id); it != m_pages.end()) {
        page_known = true;
        page = it->second;
      }
    }
    // Footnotes and endnotes run apart. The state is empty before the first note of a kind, which
    // therefore takes the start number whatever the restart rule.
    std::optional<Running>& run = m_state[endnote ? 1 : 0];
    bool goes_on = false;
    if (run) {
      switch (o.num_restart) {
        case doc::NoteRestart::Continuous: goes_on = true; break;
        case doc::NoteRestart::EachSect: goes_on = s == run->section; break;
        // With a start of 1, footnotes on pages 4, 4 and 5 get 1, 2 and 1. A note whose page is
        // not known counts on, so with an empty page map, and for endnotes, this rule numbers
        // continuously.
        case doc::NoteRestart::EachPage: goes_on = !page_known || (run->page_known && run->page == page); break;
      }
    }
    const uint32_t n = goes_on ? plus_one(run->number) : o.num_start;
    run = Running{s, n, page_known, page};
    // The ordinal goes up with each reference of the kind and ignores restarts, so it still orders
    // notes whose shown numbers repeat.
    uint32_t& count = m_ordinal[endnote ? 1 : 0];
    count = plus_one(count);
    // A note cited twice keeps the number of its last reference; the earlier one has still used up
    // a number.
    m_out.insert_or_assign(id, fields::NoteNum{s, n, count, o.num_fmt});
  }

  // Moves the result out, so it is the last call on a numberer.
  fields::NoteNums take() { return std::move(m_out); }

 private:
  const std::vector<SectionNotes>& m_options;
  const std::map<uint32_t, uint64_t>& m_pages;
  const SectionNotes m_defaults{};
  std::optional<Running> m_state[2];
  uint32_t m_ordinal[2] = {0, 0};
  fields::NoteNums m_out;
};

}  // namespace

struct ObjectBlocks {
  // A copy of the list the indices belong to; its blocks are compared by pointer with those of the
  // next document state.
  doc::BlockList body;
  std::vector<size_t> blocks;
  /// Per entry of `blocks`, once looked at: the note references in it
  /// (shared with the lists before and after that hold the same block).
  std::vector<std::shared_ptr<const std::vector<RefSeen>>> refs;
  /// What the references were found with: the cache's fingerprint (the
  /// styles decide what is deleted text) and the parts (text boxes are
  /// walked into).
  uint64_t fingerprint = 0;
  doc::PartMap parts;
  /// The notes numbered last from the references, with what else they were
  /// numbered with.
  std::vector<SectionRef> numbered;
  std::vector<SectionNotes> options;
  bool hide_deleted = false;
  std::map<uint32_t, uint64_t> pages;
  std::shared_ptr<const PassNotes> notes;
};

namespace {

// Blocks that are not paragraphs count as possible holders without being looked into; the walk
// finds out later.
bool may_hold_objects(const doc::Block& block) {
  const doc::Paragraph* p = block.para();
  return p == nullptr || !p->objects.empty();
}

// The object blocks of the body, with the references of the blocks that are
// the very blocks looked at last time (when found with the same styles and
// parts) and the notes numbered last.
std::shared_ptr<ObjectBlocks> find_object_blocks(const doc::Document& document, const LayoutCache& cache) {
  const doc::BlockList& now = document.body;
  auto made = std::make_shared<ObjectBlocks>();
  made->body = now;
  made->fingerprint = cache.fingerprint;
  made->parts = document.parts;
  const ObjectBlocks* old = cache.object_blocks.get();
  const bool same_refs = old != nullptr && old->fingerprint == cache.fingerprint &&
                         doc::PartMap::ptr_eq(old->parts, document.parts);
  // Adds exactly one entry per block pushed, which keeps `refs` parallel to `blocks`. A null entry
  // means the block is still to be walked.
  const auto keep = [&](size_t k) {
    made->refs.push_back(same_refs && k < old->refs.size() ? old->refs[k] : nullptr);
  };
  // Counts the blocks shared by pointer at the start and at the end of both lists. From A B C D to
  // A X C D, `head` is 1 and `tail` is 2, so only X is examined anew.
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
    // The bound keeps the two runs from overlapping when the lists differ in length or a block
    // occurs twice: from A A to A, `head` is 1 and `tail` stays 0.
    while (head + tail < common) {
      --rb;
      --rn;
      if (!Arc<doc::Block>::ptr_eq(*rb, *rn)) break;
      ++tail;
    }
    for (size_t k = 0; k < old->blocks.size(); ++k) {
      // The indices ascend, so the first one past the shared start ends the copy.
      if (old->blocks[k] >= head) break;
      made->blocks.push_back(old->blocks[k]);
      keep(k);
    }
    // Carried over as a candidate only: pass_notes compares these inputs with the current ones
    // before it hands the old numbering out.
    made->numbered = old->numbered;
    made->options = old->options;
    made->hide_deleted = old->hide_deleted;
    made->pages = old->pages;
    made->notes = old->notes;
  }
  for (size_t k = head; k + tail < now.size(); ++k) {
    if (!may_hold_objects(*now[k])) continue;
    made->blocks.push_back(k);
    made->refs.emplace_back();
  }
  if (old != nullptr && tail > 0) {
    const size_t old_from = old->body.size() - tail;
    const size_t new_from = now.size() - tail;
    for (size_t k = 0; k < old->blocks.size(); ++k) {
      if (old->blocks[k] < old_from) continue;
      // Shifts an index by the change in length. With 10 blocks before, 12 now and a shared end of
      // 4, old block 7 becomes 7 - 6 + 8 = 9.
      made->blocks.push_back(old->blocks[k] - old_from + new_from);
      keep(k);
    }
  }
  return made;
}

// The note references of body block `block`, in reading order.
std::vector<RefSeen> refs_of(const doc::Document& document, const doc::Block& block) {
  std::vector<RefSeen> out;
  const doc::Paragraph* seen = nullptr;
  std::vector<bool> deleted;
  doc::BoxBudget budget;
  document.walk_objects(
      block,
      [&](const doc::Paragraph& para, size_t index) {
        const auto* ref = para.objects[index].as<doc::obj::NoteRef>();
        if (ref == nullptr) return true;
        if (seen != &para) {
          // Deleted text is asked for whatever the view shows, and kept as a flag. The list
          // therefore stays usable when the view switches between hiding and showing deleted text.
          // The answer covers a whole paragraph, so it is computed again only when the paragraph
          // changes.
          deleted = left_out_objects(document, para, nullptr, true, true);
          seen = &para;
        }
        out.push_back(RefSeen{ref->id, ref->kind == doc::NoteKind::Endnote, index < deleted.size() && deleted[index]});
        return true;
      },
      budget);
  return out;
}

}  // namespace

// The returned list belongs to the cache entry, which the next call of this function or of
// pass_notes replaces; the reference must not be held across either.
const std::vector<size_t>& object_blocks(const doc::Document& document, LayoutCache& cache) {
  cache.object_blocks = find_object_blocks(document, cache);
  return cache.object_blocks->blocks;
}

// `last_blocks` holds the last block index of each section, ascending. `blocks`, when given, must
// ascend too and limits the walk to those blocks; null walks the whole document.
fields::NoteNums number_notes(const doc::Document& document, const std::vector<size_t>& last_blocks,
                              const std::vector<SectionNotes>& options, bool hide_deleted,
                              const std::map<uint32_t, uint64_t>& pages, const std::vector<size_t>* blocks) {
  Numberer numberer(options, pages);
  size_t cursor = 0;
  const doc::Paragraph* seen = nullptr;
  std::vector<bool> left_out;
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
    // The cursor only moves forward and stops at the last section. With last blocks 4 and 9, block
    // 4 belongs to section 0, block 5 to section 1, and block 12 stays in section 1.
    numberer.add(cursor, ref->id, ref->kind == doc::NoteKind::Endnote);
    return true;
  };
  if (blocks == nullptr) {
    document.objects_in_reading_order_by_block(visit);
    return numberer.take();
  }
  // As the walk over every block does, with one budget, over the blocks
  // that may hold objects.
  doc::BoxBudget budget;
  for (size_t b : *blocks) {
    if (b >= document.body.size()) break;
    document.walk_objects(*document.body[b], [&](const doc::Paragraph& p, size_t j) { return visit(b, p, j); },
                          budget);
  }
  return numberer.take();
}

// Does the work of number_notes from cached references, and returns the previous result object
// itself when nothing it depends on has changed.
std::shared_ptr<const PassNotes> pass_notes(const doc::Document& document, LayoutCache& cache,
                                            const std::vector<size_t>& last_blocks,
                                            const std::vector<SectionNotes>& options, bool hide_deleted,
                                            const std::map<uint32_t, uint64_t>& pages) {
  // The new record is built beside the old one; the cache keeps the old until the end, because the
  // comparison below still reads it.
  std::shared_ptr<ObjectBlocks> found = find_object_blocks(document, cache);
  ObjectBlocks& ob = *found;
  // The references in reading order with their sections; only the blocks
  // not looked at before are walked.
  std::vector<SectionRef> refs;
  size_t cursor = 0;
  for (size_t k = 0; k < ob.blocks.size(); ++k) {
    const size_t b = ob.blocks[k];
    if (b >= document.body.size()) break;
    if (!ob.refs[k]) ob.refs[k] = std::make_shared<const std::vector<RefSeen>>(refs_of(document, *document.body[b]));
    if (ob.refs[k]->empty()) continue;
    while (cursor + 1 < last_blocks.size() && last_blocks[cursor] < b) ++cursor;
    for (const RefSeen& ref : *ob.refs[k]) refs.push_back(SectionRef{cursor, ref});
  }
  // The same references, numbered by the same options, number the same.
  const bool same = ob.notes != nullptr && ob.numbered == refs && ob.options == options &&
                    ob.hide_deleted == hide_deleted && ob.pages == pages && cache.object_blocks != nullptr &&
                    cache.object_blocks->fingerprint == ob.fingerprint &&
                    doc::PartMap::ptr_eq(cache.object_blocks->parts, ob.parts);
  if (!same) {
    Numberer numberer(options, pages);
    for (const SectionRef& r : refs) {
      // Hidden text keeps its notes numbered; deleted text the view hides
      // does not.
      if (r.ref.deleted && hide_deleted) continue;
      numberer.add(r.section, r.ref.id, r.ref.endnote);
    }
    auto notes = std::make_shared<PassNotes>();
    notes->numbers = std::make_shared<const fields::NoteNums>(numberer.take());
    SipHasher13 h;
    // The digest covers ids, numbers and formats, but not sections or ordinals, so a change in
    // those alone leaves it the same.
    h.write_u64(notes->numbers->size());
    for (const auto& [id, num] : *notes->numbers) {
      h.write_u32(id);
      h.write_u32(num.number);
      h.write_u64(static_cast<uint64_t>(num.format));
    }
    notes->digest = h.finish();
    notes->endnotes = endnote_queue(document, *notes->numbers);
    ob.notes = std::move(notes);
    // Stored together with the notes they produced; the next call compares against exactly these
    // inputs.
    ob.numbered = std::move(refs);
    ob.options = options;
    ob.hide_deleted = hide_deleted;
    ob.pages = pages;
  }
  cache.object_blocks = found;
  return ob.notes;
}

std::vector<std::pair<uint32_t, uint64_t>> endnote_queue(const doc::Document& document,
                                                        const fields::NoteNums& numbers) {
  // Ordinal first, so that sorting the tuples gives citation order, with the id breaking ties.
  std::vector<std::tuple<uint32_t, uint32_t, uint64_t>> found;
  for (const auto& [id, num] : numbers) {
    const auto part = document.parts.find(id);
    // Numbers without an endnote part behind them, footnotes included, do not enter the queue.
    if (part == document.parts.end() || part->second.kind != doc::PartKind::Endnote) continue;
    found.emplace_back(num.ordinal, id, num.section);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::pair<uint32_t, uint64_t>> out;
  out.reserve(found.size());
  for (const auto& [ordinal, id, section] : found) out.emplace_back(id, section);
  return out;
}

// Laid to the width of the whole text area, not of the current column. `builder.section` must be
// set.
NoteBox footnote_box(Ctx& ctx, const PageBuilder& builder, uint32_t id, const doc::Part& part) {
  BoxLayout box = layout_box(ctx, doc::StoryRef::part(id), part.blocks, doc::Path{}, text_width(*builder.section));
  return NoteBox{std::move(box.items), id, box.height, 0};
}

// Collects the footnotes cited by the placed body lines, boxes those not yet on the page, and
// raises the bottom of the text by the room they take.
void table_notes(Ctx& ctx, PageBuilder& b, std::span<const Placed> items) {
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
    for (const auto& [k, id] : laid.sides().notes) {
      // The range is half open, so a reference exactly at `to` is left to the piece that starts
      // there, and a paragraph split between pages cites each note once.
      if (k < from || k >= to || holds(b.notes, id)) continue;
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
  }
  if (ids.empty()) return;
  // Measured before the boxes are added, since only the growth is taken off below: an area going
  // from 40 to 65 pt lowers `flow_bottom` by 25.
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
  // A column index past the list falls back to the left edge of the text, matching the full text
  // width column_width gives then.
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
    // Clones, because the separator's items belong to the caller and must stay unmoved.
    page.push_back(p.clone());
    page.back().translate(dx, dy);
  }
}

}  // namespace

// Sets the separator at the cursor, then each note in the order of `ids`, splitting notes at their
// cuts where a column ends. `block` is passed on to the pages it opens.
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

  // Counts moves over all notes of the call. At the limit the remaining notes are set whole where
  // the cursor stands, which bounds the loop.
  size_t moves = 0;
  const auto move_on = [&] {
    ++moves;
    if (b.column + 1 < b.columns.size()) {
      // Remembers the deepest column before the cursor goes back to the top, as the cursor alone
      // would forget it.
      b.columns_bottom.first = std::max(b.columns_bottom.first, b.cursor);
      ++b.column;
      b.cursor = b.top;
      return;
    }
    b.new_page(block, b.top);
    // Notes laid out from here on see the new page's number in their fields.
    ctx.fields.page = b.pages.back().number;
  };
  // Moves the items out of the box, so a box can be placed once. The cursor advances even when
  // there is no page to take them.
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
    // Laid once, at the width of the column where the note begins; parts carried to later columns
    // keep that width.
    BoxLayout laid = layout_box(ctx, doc::StoryRef::part(id), part->second.blocks, doc::Path{}, column_width(b));
    NoteBox box{std::move(laid.items), id, laid.height, 0};
    while (true) {
      ++ctx.steps;
      const float room = b.flow_bottom - b.cursor + TOL;
      if (box.height <= room || moves >= MAX_ENDNOTE_MOVES) {
        place(box);
        break;
      }
      const std::vector<float> cuts = box.cuts();
      // Takes the last cut that fits. With cuts at 14, 28 and 42 and a room of 30, the note is
      // split at 28 and the rest goes on in the next column.
      std::optional<float> at;
      for (float c : cuts)
        if (c <= room) at = c;
      // At the top of a column moving on would gain no room, so the first cut is taken even though
      // it overruns; each round then places something.
      if (!at && b.cursor <= b.top + TOL && !cuts.empty()) at = cuts.front();
      if (at) {
        auto [head, tail] = std::move(box).split(*at);
        place(head);
        move_on();
        box = std::move(tail);
        continue;
      }
      // A note without cuts that is too tall for an empty column is set whole past the bottom, as
      // moving it on would repeat the same case.
      if (b.cursor <= b.top + TOL) {
        place(box);
        break;
      }
      // Nothing fits under what is already in the column; the same box is tried again, whole
      // first, at the top of the next one.
      move_on();
    }
  }
}

}  // namespace brivel::layout::page
