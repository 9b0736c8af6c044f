// The body's section lookups (section_at, section_index_of, sections) and
// the lookups of tables (any, or those with comments in their cells) and
// of objects in a block list skip checked chunks by what they noted at
// the last mark_checked, and a checked chunk lists the
// comment anchors of its paragraphs. Whatever the edits (blocks replaced
// in a batch included), and whether or not a checkpoint came between
// them, they must answer exactly as a walk over every block does,
// including when a mutable paragraph is held across a lookup and changed
// afterwards.
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/edit/fragment.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace brivel::doc {
namespace {

bool comment_anchor(const InlineObject& o) {
  return o.is<InlineObject::CommentStart>() || o.is<InlineObject::CommentEnd>();
}

// Whether a comment anchor lies anywhere in the table's cells.
bool holds_comment(const Table& t) {
  for (const Row& row : t.rows) {
    for (const Cell& cell : row.cells) {
      for (const Arc<Block>& b : cell.blocks) {
        if (const Paragraph* p = b->para(); p && std::ranges::any_of(p->objects, comment_anchor)) return true;
        if (const Table* inner = b->table(); inner && holds_comment(*inner)) return true;
      }
    }
  }
  return false;
}

// The cached answers for every block are held against one walk over all
// of them.
void expect_walked(const Document& d, const std::string& where) {
  const size_t n = d.body.size();
  std::vector<std::pair<size_t, const SectionProps*>> walked;
  for (size_t k = 0; k < n; ++k) {
    const Paragraph* p = d.body[k]->para();
    if (p && p->section) walked.emplace_back(k, &*p->section);
  }
  walked.emplace_back(n == 0 ? 0 : n - 1, &d.last_section);
  ASSERT_EQ(d.sections(), walked) << where;
  size_t next = 0;
  size_t table = n;
  size_t holder = n;
  size_t commented = n;
  std::vector<size_t> next_table(n + 2, n);
  std::vector<size_t> next_commented(n + 2, n);
  std::vector<size_t> next_holder(n + 2, n);
  // A table of a chunk not checked may hold comments, whatever its cells.
  std::vector<bool> unchecked(n, false);
  for (size_t c = 0; c < d.body.chunk_count(); ++c) {
    const BlockList::ChunkView view = d.body.chunk(c);
    for (size_t k = 0; k < view.size; ++k) unchecked[view.start + k] = view.stamp == 0;
  }
  for (size_t k = n; k-- > 0;) {
    if (d.body[k]->is_table()) table = k;
    next_table[k] = table;
    if (const Table* t = d.body[k]->table(); t && (unchecked[k] || holds_comment(*t))) commented = k;
    next_commented[k] = commented;
    if (d.body[k]->is_table() || !d.body[k]->para()->objects.empty()) holder = k;
    next_holder[k] = holder;
  }
  for (size_t k = 0; k <= n + 1; ++k) {
    while (next < walked.size() - 1 && walked[next].first < k) ++next;
    // Past the end: the last section, and index 0 as it always was.
    const bool past = k >= std::max<size_t>(n, 1);
    ASSERT_EQ(&d.section_at(k), k >= n ? &d.last_section : walked[next].second) << where << ", block " << k;
    ASSERT_EQ(d.section_index_of(k), past ? 0 : next) << where << ", block " << k;
    ASSERT_EQ(d.body.next_table(k), next_table[k]) << where << ", block " << k;
    ASSERT_EQ(d.body.next_commented_table(k), next_commented[k]) << where << ", block " << k;
    ASSERT_EQ(d.body.next_with_objects(k), next_holder[k]) << where << ", block " << k;
  }
  // Every checked chunk lists the comment anchors of its paragraphs in
  // text order, the n-th anchor of a text holding the n-th object.
  for (size_t c = 0; c < d.body.chunk_count(); ++c) {
    const BlockList::ChunkView view = d.body.chunk(c);
    std::vector<BlockList::CommentAnchor> anchors;
    for (size_t k = 0; view.stamp != 0 && k < view.size; ++k) {
      const Paragraph* p = view.blocks[k]->para();
      if (!p) continue;
      const std::vector<uint64_t> offsets = p->object_offsets();
      for (size_t n = 0; n < offsets.size() && n < p->objects.size(); ++n) {
        const InlineObject& o = p->objects[n];
        if (const auto* start = o.as<InlineObject::CommentStart>()) {
          anchors.push_back({offsets[n], start->id, static_cast<uint16_t>(k), true});
        } else if (const auto* end = o.as<InlineObject::CommentEnd>()) {
          anchors.push_back({offsets[n], end->id, static_cast<uint16_t>(k), false});
        }
      }
    }
    ASSERT_TRUE(std::ranges::equal(view.comments, anchors)) << where << ", chunk " << c;
  }
}

SectionProps page(float width) {
  SectionProps s;
  s.page_w = width;
  return s;
}

Arc<Block> plain(size_t n) { return para_block(Paragraph::with_text("p" + std::to_string(n), CharProps{})); }

InlineObject shape() { return InlineObject(InlineObject::Shape{}); }

// Anchors a comment start and its end around the paragraph's first two
// bytes (an image between them every other time, so that the anchors are
// not the paragraph's only objects), or drops the first comment anchor.
void toggle_comment(Paragraph& p, uint32_t id) {
  const auto comment = [](const InlineObject& o) {
    return o.is<InlineObject::CommentStart>() || o.is<InlineObject::CommentEnd>();
  };
  const std::vector<uint64_t> offsets = p.object_offsets();
  for (size_t n = 0; n < offsets.size() && n < p.objects.size(); ++n) {
    if (comment(p.objects[n])) {
      ASSERT_TRUE(p.delete_range(offsets[n], offsets[n] + OBJECT_ANCHOR.size()));
      return;
    }
  }
  const uint64_t end = p.clamp(2);
  ASSERT_TRUE(p.insert_object(end, InlineObject(InlineObject::CommentEnd{id}), CharProps{}));
  if (id % 2 == 0) {
    ASSERT_TRUE(p.insert_object(p.clamp(1), InlineObject(InlineObject::Image{}), CharProps{}));
  }
  ASSERT_TRUE(p.insert_object(0, InlineObject(InlineObject::CommentStart{id}), CharProps{}));
}

// Anchors an object at the start of a paragraph, or drops the paragraph's
// objects with their anchors.
void toggle_object(Paragraph& p) {
  if (p.objects.empty()) {
    ASSERT_TRUE(p.insert_object(0, shape(), CharProps{}));
  } else {
    const std::vector<uint64_t> offsets = p.object_offsets();
    for (auto off = offsets.rbegin(); off != offsets.rend(); ++off)
      ASSERT_TRUE(p.delete_range(*off, *off + OBJECT_ANCHOR.size()));
  }
}

Arc<Block> with_object(size_t n) {
  Paragraph p = Paragraph::with_text("o" + std::to_string(n), CharProps{});
  toggle_object(p);
  return para_block(std::move(p));
}

// A 2 x 2 table: plain, with a comment anchored in a cell, or with a
// comment in a cell of a table inside one of its cells, by `n`.
Arc<Block> table_block(size_t n) {
  Table t = Table::make(2, 2, 200);
  if (n % 3 == 0) return make_block(Block(std::move(t)));
  Paragraph p = Paragraph::with_text("c" + std::to_string(n), CharProps{});
  toggle_comment(p, static_cast<uint32_t>(n));
  if (n % 3 == 1) {
    t.rows[1].cells[0].blocks = {para_block(std::move(p))};
  } else {
    Table inner = Table::make(1, 2, 100);
    inner.rows[0].cells[1].blocks = {para_block(std::move(p))};
    t.rows[0].cells[1].blocks = {plain(n), make_block(Block(std::move(inner)))};
  }
  return make_block(Block(std::move(t)));
}

Arc<Block> breaking(size_t n) {
  Paragraph p = Paragraph::with_text("s" + std::to_string(n), CharProps{});
  p.section = page(static_cast<float>(300 + n % 500));
  return para_block(std::move(p));
}

TEST(SectionLookup, HeldParagraphChangedAfterALookup) {
  Document d;
  d.body.clear();
  for (size_t k = 0; k < 1200; ++k) d.body.push_back(plain(k));
  d.ensure_nonempty();
  expect_walked(d, "start");
  // A mutable paragraph is taken, a lookup runs, then a break is set and
  // removed through the paragraph still held.
  Paragraph* held = *d.para_mut(StoryRef::body(), Path::top(700));
  EXPECT_EQ(&d.section_at(10), &d.last_section);
  held->section = page(500);
  expect_walked(d, "set through a held paragraph");
  EXPECT_EQ(d.section_at(10).page_w, 500);
  EXPECT_EQ(d.section_index_of(701), 1u);
  held->section.reset();
  expect_walked(d, "removed through a held paragraph");
  // The same after a checkpoint: the break set now is noted, and removing
  // it through a paragraph taken afterwards is seen at once.
  held->section = page(510);
  d.ensure_nonempty();
  expect_walked(d, "checked");
  Paragraph* again = *d.para_mut(StoryRef::body(), Path::top(700));
  EXPECT_EQ(d.section_at(0).page_w, 510);
  again->section.reset();
  EXPECT_EQ(&d.section_at(0), &d.last_section);
  expect_walked(d, "removed after a checkpoint");
  // An object anchored through a paragraph held across an object lookup,
  // then removed again after a checkpoint.
  d.ensure_nonempty();
  Paragraph* holder = *d.para_mut(StoryRef::body(), Path::top(900));
  EXPECT_EQ(d.body.next_with_objects(0), d.body.size());
  toggle_object(*holder);
  EXPECT_EQ(d.body.next_with_objects(0), 900u);
  expect_walked(d, "object anchored through a held paragraph");
  d.ensure_nonempty();
  EXPECT_EQ(d.body.next_with_objects(0), 900u);
  EXPECT_EQ(d.body.next_with_objects(901), d.body.size());
  toggle_object(**d.para_mut(StoryRef::body(), Path::top(900)));
  EXPECT_EQ(d.body.next_with_objects(0), d.body.size());
  expect_walked(d, "object removed after a checkpoint");
  // A block replaced through a held slot.
  Arc<Block>& slot = d.body[300];
  EXPECT_EQ(&d.section_at(0), &d.last_section);
  slot = breaking(7);
  expect_walked(d, "slot replaced");
}

TEST(SectionLookup, RandomEditsAnswerAsTheWalk) {
  std::mt19937 random(20261214);
  Document d;
  d.body.clear();
  for (size_t k = 0; k < 900; ++k) d.body.push_back(k % 97 == 0 ? breaking(k) : k % 89 == 0 ? with_object(k) : plain(k));
  d.ensure_nonempty();
  std::vector<Document> undo;
  for (int round = 0; round < 600; ++round) {
    const size_t n = d.body.size();
    const size_t at = random() % n;
    const std::string where = "round " + std::to_string(round);
    switch (random() % 13) {
      case 0: {
        // A break set through the document's own mutable lookup.
        auto p = d.para_mut(StoryRef::body(), Path::top(static_cast<uint32_t>(at)));
        if (p) (*p)->section = page(static_cast<float>(400 + round));
        break;
      }
      case 1: {
        auto p = d.para_mut(StoryRef::body(), Path::top(static_cast<uint32_t>(at)));
        if (p) (*p)->section.reset();
        break;
      }
      case 2: {
        // Several blocks at once: chunks split.
        const size_t count = random() % 600;
        std::vector<Arc<Block>> blocks;
        for (size_t k = 0; k < count; ++k)
          blocks.push_back(random() % 50 == 0 ? breaking(k) : random() % 40 == 0 ? with_object(k) : plain(k));
        d.body.insert(d.body.begin() + static_cast<std::ptrdiff_t>(at), blocks.begin(), blocks.end());
        break;
      }
      case 3: {
        // Several blocks removed: chunks join.
        const size_t count = std::min<size_t>(random() % 400, n - at - (n - at > 1 ? 1 : 0));
        d.body.erase(d.body.begin() + static_cast<std::ptrdiff_t>(at),
                     d.body.begin() + static_cast<std::ptrdiff_t>(at + count));
        break;
      }
      case 4:
        if (!d.insert_block(StoryRef::body(), Path::top(static_cast<uint32_t>(at)), Block(*table_block(at)->table()))) {
          FAIL() << where;
        }
        break;
      case 5: {
        // Splitting a paragraph moves its break to the second half; joining
        // brings it back.
        const Paragraph* p = d.body[at]->para();
        if (!p) break;
        if (random() % 2 == 0) {
          (void)d.split_paragraph(Pos::body(static_cast<uint32_t>(at), p->text.size() / 2));
        } else if (at + 1 < n && d.body[at + 1]->is_para()) {
          (void)d.delete_range(Pos::body(static_cast<uint32_t>(at), p->text.size()),
                               Pos::body(static_cast<uint32_t>(at + 1), 0));
        }
        break;
      }
      case 6:
        // An undo step is taken, as a command does before it changes anything.
        undo.push_back(d);
        if (undo.size() > 8) undo.erase(undo.begin());
        break;
      case 7:
        // Undo and redo swap the document with a step's copy.
        if (!undo.empty()) {
          std::swap(d, undo.back());
          if (random() % 2 == 0) undo.pop_back();
        }
        break;
      case 8: {
        // Paste a copied range (it may carry breaks) somewhere else.
        const size_t to = std::min(n - 1, at + random() % 40);
        const Fragment copied = d.copy_range(Pos::body(static_cast<uint32_t>(at), 0), Pos::body(static_cast<uint32_t>(to), 1));
        (void)d.insert_fragment(Pos::body(static_cast<uint32_t>(random() % n), 0), copied);
        break;
      }
      case 9: {
        // An object anchored or removed through the document's own lookup.
        auto p = d.para_mut(StoryRef::body(), Path::top(static_cast<uint32_t>(at)));
        if (p) toggle_object(**p);
        break;
      }
      case 10: {
        // Comment anchors added or removed through the document's own lookup.
        auto p = d.para_mut(StoryRef::body(), Path::top(static_cast<uint32_t>(at)));
        if (p) toggle_comment(**p, static_cast<uint32_t>(round));
        break;
      }
      case 11: {
        // A batch of blocks replaced, over one or several chunks: copies of
        // paragraphs with a comment toggled, a break set or dropped, or a
        // table or plain paragraph in place of whatever was there; checked
        // before or after (as the session checks after every command) or
        // not.
        if (random() % 2 == 0) d.ensure_nonempty();
        std::vector<std::pair<size_t, Arc<Block>>> blocks;
        for (size_t k = at; k < n; k += 1 + random() % 60) {
          const Paragraph* seen = std::as_const(d.body)[k]->para();
          Arc<Block> made;
          switch (random() % 5) {
            case 0:
            case 1: {
              if (!seen) continue;
              Paragraph changed = *seen;
              toggle_comment(changed, static_cast<uint32_t>(k));
              made = para_block(std::move(changed));
              break;
            }
            case 2: {
              if (!seen) continue;
              Paragraph changed = *seen;
              changed.section = changed.section ? OptBox<SectionProps>() : OptBox<SectionProps>(page(450));
              made = para_block(std::move(changed));
              break;
            }
            case 3:
              // Tables with and without comments, among kept tables that
              // were found with and without them.
              made = table_block(k);
              break;
            default:
              made = plain(k);
              break;
          }
          blocks.emplace_back(k, std::move(made));
        }
        std::vector<Arc<Block>> expected(d.body.cbegin(), d.body.cend());
        for (const auto& [k, b] : blocks) expected[k] = b;
        d.body.replace_at(std::move(blocks));
        ASSERT_EQ(d.body.size(), expected.size()) << where;
        for (size_t k = 0; k < expected.size(); ++k) {
          ASSERT_TRUE(Arc<Block>::ptr_eq(std::as_const(d.body)[k], expected[k])) << where << ", block " << k;
        }
        if (random() % 2 == 0) d.ensure_nonempty();
        break;
      }
      default:
        d.ensure_nonempty();
        break;
    }
    if (d.body.empty()) d.body.push_back(plain(0));
    expect_walked(d, where);
    if (HasFatalFailure()) return;
    // A lookup between the steps of one change must not make later
    // answers stale.
    if (random() % 4 == 0) {
      const size_t k = random() % d.body.size();
      auto held = d.para_mut(StoryRef::body(), Path::top(static_cast<uint32_t>(k)));
      (void)d.section_at(random() % d.body.size());
      (void)d.body.next_with_objects(random() % d.body.size());
      if (held) {
        if ((*held)->section) {
          (*held)->section.reset();
        } else {
          (*held)->section = page(333);
        }
        toggle_object(**held);
      }
      expect_walked(d, where + ", held");
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace brivel::doc
