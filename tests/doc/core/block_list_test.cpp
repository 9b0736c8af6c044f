// BlockList keeps its blocks in shared chunks; it must behave exactly like
// a vector of the same blocks under every edit, at every length, and a
// copy must never see the edits made to the list it was copied from.
#include "doc/block/block.h"
#include "doc/document/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {
namespace {

Arc<Block> numbered(size_t n) { return para_block(Paragraph::with_text(std::to_string(n), CharProps{})); }

// Every block the list did not hold at the last mark_checked, and every
// block reached through mutable access since, lies in an unchecked place.
void expect_changes_unchecked(const BlockList& list, const std::set<const Block*>& at_mark,
                              const std::set<const Block*>& touched) {
  std::vector<bool> unchecked(list.size());
  for (size_t i = list.next_unchecked(0); i < list.size(); i = list.next_unchecked(i + 1)) unchecked[i] = true;
  for (size_t i = 0; i < list.size(); ++i) {
    const Block* b = list[i].get();
    if (!at_mark.contains(b) || touched.contains(b)) {
      ASSERT_TRUE(unchecked[i]) << i;
    }
  }
}

void expect_same(const BlockList& list, const std::vector<Arc<Block>>& model) {
  ASSERT_EQ(list.size(), model.size());
  ASSERT_EQ(list.empty(), model.empty());
  for (size_t i = 0; i < model.size(); ++i) ASSERT_TRUE(Arc<Block>::ptr_eq(list[i], model[i])) << i;
  size_t i = 0;
  for (const Arc<Block>& b : list) ASSERT_TRUE(Arc<Block>::ptr_eq(b, model[i++]));
  ASSERT_EQ(i, model.size());
  i = model.size();
  for (auto it = list.rbegin(); it != list.rend(); ++it) ASSERT_TRUE(Arc<Block>::ptr_eq(*it, model[--i]));
  if (!model.empty()) {
    ASSERT_TRUE(Arc<Block>::ptr_eq(list.front(), model.front()));
    ASSERT_TRUE(Arc<Block>::ptr_eq(list.back(), model.back()));
    const size_t k = model.size() / 3;
    ASSERT_TRUE(Arc<Block>::ptr_eq(*(list.begin() + static_cast<ptrdiff_t>(k)), model[k]));
    ASSERT_EQ(list.end() - list.begin(), static_cast<ptrdiff_t>(model.size()));
    ASSERT_TRUE(Arc<Block>::ptr_eq(*std::prev(list.end()), model.back()));
  }
}

TEST(BlockList, EditsAsAVector) {
  std::mt19937 rng(7);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); };
  BlockList list;
  std::vector<Arc<Block>> model;
  // A copy taken now and then (as an undo snapshot is) must keep its
  // blocks whatever is done to the list afterwards.
  BlockList snapshot;
  std::vector<Arc<Block>> snapshot_model;
  size_t next = 0;
  // What the list held when it was last marked checked, and what was
  // reached through mutable access since.
  std::set<const Block*> at_mark;
  std::set<const Block*> touched;
  for (int step = 0; step < 6000; ++step) {
    const size_t op = pick(12);
    if (op <= 2 || model.size() < 8) {  // grow more than shrink until long
      const size_t at = pick(model.size());
      Arc<Block> b = numbered(next++);
      model.insert(model.begin() + static_cast<ptrdiff_t>(at), b);
      auto it = list.insert(list.begin() + static_cast<ptrdiff_t>(at), b);
      ASSERT_EQ(it - list.begin(), static_cast<ptrdiff_t>(at));
    } else if (op == 3) {
      const size_t at = pick(model.size());
      const size_t n = pick(600);
      std::vector<Arc<Block>> items;
      for (size_t k = 0; k < n; ++k) items.push_back(numbered(next++));
      model.insert(model.begin() + static_cast<ptrdiff_t>(at), items.begin(), items.end());
      list.insert(list.begin() + static_cast<ptrdiff_t>(at), items.begin(), items.end());
    } else if (op == 4) {
      model.push_back(numbered(next++));
      list.push_back(model.back());
    } else if (op == 5) {
      const size_t at = pick(model.size() - 1);
      model.erase(model.begin() + static_cast<ptrdiff_t>(at));
      auto it = list.erase(list.begin() + static_cast<ptrdiff_t>(at));
      ASSERT_EQ(it - list.begin(), static_cast<ptrdiff_t>(at));
    } else if (op == 6) {
      const size_t a = pick(model.size());
      const size_t b = std::min(model.size(), a + pick(700));
      model.erase(model.begin() + static_cast<ptrdiff_t>(a), model.begin() + static_cast<ptrdiff_t>(b));
      list.erase(list.begin() + static_cast<ptrdiff_t>(a), list.begin() + static_cast<ptrdiff_t>(b));
    } else if (op == 7) {
      model.pop_back();
      list.pop_back();
    } else if (op == 8) {
      const size_t at = pick(model.size() - 1);
      model[at] = numbered(next++);
      if (at % 2 == 0) list[at] = model[at];
      else *(list.begin() + static_cast<ptrdiff_t>(at)) = model[at];
    } else if (op == 9) {
      // A block changed in place: the same block, made this list's own.
      const size_t at = pick(model.size() - 1);
      Block& b = list[at].make_mut();
      b.para()->text += "+";
      touched.insert(&b);
      model[at] = std::as_const(list)[at];
    } else if (op == 10) {
      list.mark_checked();
      EXPECT_EQ(list.next_unchecked(0), list.size());
      at_mark.clear();
      touched.clear();
      for (const Arc<Block>& b : std::as_const(list)) at_mark.insert(b.get());
    } else if (op == 11) {
      // A walk from somewhere replacing every other block, stopping after
      // a few hundred or at the end.
      const size_t from = pick(model.size());
      const size_t stop = from + pick(700);
      size_t expected = from;
      list.replace_from(from, [&](size_t i, const Arc<Block>& b, std::optional<Arc<Block>>& replacement) {
        EXPECT_EQ(i, expected++);
        EXPECT_TRUE(Arc<Block>::ptr_eq(b, model[i]));
        if (i % 2 == 0) {
          model[i] = numbered(next++);
          replacement = model[i];
        }
        return i >= stop ? BlockList::Walk::Stop : BlockList::Walk::Next;
      });
      EXPECT_EQ(expected, std::max(from, std::min(stop + 1, model.size())));
    } else {
      BlockList copy = list;
      ASSERT_TRUE(copy == list);
      snapshot = copy;
      snapshot_model = model;
      list = std::move(copy);
    }
    expect_same(list, model);
    expect_same(snapshot, snapshot_model);
    if (op >= 8 || step % 5 == 0) expect_changes_unchecked(list, at_mark, touched);
    if (HasFatalFailure()) return;
  }
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  EXPECT_EQ(list.next_unchecked(0), 0u);
}

TEST(BlockList, ReplacingBlocksLeavesACopyAndTheOldBlocksAlone) {
  // A list of three chunks and more; each case walks from `from`, replaces
  // the blocks `replace` accepts and stops at `stop` (replacing it too when
  // accepted), with a copy of the list taken before (as an undo snapshot
  // is) or none.
  struct Case {
    std::string_view name;
    size_t from;
    size_t stop;  // past the end: the walk reaches the end
    bool (*replace)(size_t);
    bool copied;
  };
  const auto all = [](size_t) { return true; };
  const auto none = [](size_t) { return false; };
  const auto some = [](size_t i) { return i % 97 == 3; };
  const Case cases[] = {
      {"every block, shared", 0, 10'000, all, true},
      {"every block, not shared", 0, 10'000, all, false},
      {"from the middle of a chunk to the middle of another", 300, 700, all, true},
      {"stopping at the first block", 5, 5, all, true},
      {"a few, shared", 0, 10'000, some, true},
      {"a few, not shared", 100, 900, some, false},
      {"none", 0, 10'000, none, true},
      {"from past the end", 1000, 10'000, all, true},
  };
  constexpr size_t LENGTH = 1000;
  // Each case by the walk, and by replace_at with the same blocks at once.
  for (const Case& c : cases) {
    for (const bool batch : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (batch ? ", at once" : ", walking"));
      BlockList list;
      for (size_t i = 0; i < LENGTH; ++i) list.push_back(numbered(i));
      std::vector<Arc<Block>> before(list.cbegin(), list.cend());
      list.mark_checked();
      std::optional<BlockList> copy;
      if (c.copied) copy = list;
      std::vector<Arc<Block>> expected = before;
      const auto changed_block = [&](size_t i) {
        Paragraph changed = *before[i]->para();
        changed.text += "*";
        // Every other one gains a comment start, for the notes to see.
        if (i % 2 == 0) {
          EXPECT_TRUE(changed.insert_object(0, InlineObject(InlineObject::CommentStart{static_cast<uint32_t>(i)}), {}));
        }
        expected[i] = make_block(Block(std::move(changed)));
        return expected[i];
      };
      const size_t end = std::min(c.stop + 1, LENGTH);
      if (batch) {
        std::vector<std::pair<size_t, Arc<Block>>> blocks;
        for (size_t i = c.from; i < end; ++i) {
          if (c.replace(i)) blocks.emplace_back(i, changed_block(i));
        }
        list.replace_at(std::move(blocks));
      } else {
        std::vector<size_t> visited;
        list.replace_from(c.from, [&](size_t i, const Arc<Block>& b, std::optional<Arc<Block>>& replacement) {
          visited.push_back(i);
          EXPECT_TRUE(Arc<Block>::ptr_eq(b, before[i]));
          if (c.replace(i)) replacement = changed_block(i);
          return i == c.stop ? BlockList::Walk::Stop : BlockList::Walk::Next;
        });
        ASSERT_EQ(visited.size(), c.from < LENGTH ? end - c.from : 0u);
        for (size_t k = 0; k < visited.size(); ++k) EXPECT_EQ(visited[k], c.from + k);
      }
      expect_same(list, expected);
      if (copy) expect_same(*copy, before);
      for (size_t i = 0; i < LENGTH; ++i) {
        const bool replaced = i >= c.from && i < end && c.replace(i);
        // A replaced block is held by `before` and the copy only: the list
        // let go of it without changing it.
        if (replaced) {
          ASSERT_EQ(before[i].use_count(), c.copied ? 2u : 1u) << i;
        }
        ASSERT_EQ(before[i]->para()->text, std::to_string(i)) << i;
        // Only the chunks that got new blocks are to be checked again.
        const bool unchecked = list.next_unchecked(i) == i;
        const size_t start = list.chunk(list.chunk_holding(i)).start;
        const size_t size = list.chunk(list.chunk_holding(i)).size;
        bool chunk_changed = false;
        for (size_t j = start; j < start + size; ++j) {
          chunk_changed = chunk_changed || !Arc<Block>::ptr_eq(std::as_const(list)[j], before[j]);
        }
        ASSERT_EQ(unchecked, chunk_changed) << i;
      }
      // Checked again, the list notes what a list built from the same
      // blocks notes.
      list.mark_checked();
      BlockList fresh(expected.begin(), expected.end());
      fresh.mark_checked();
      for (size_t i = 0; i <= LENGTH; ++i) ASSERT_EQ(list.next_with_objects(i), fresh.next_with_objects(i)) << i;
      ASSERT_EQ(list.chunk_count(), fresh.chunk_count());
      for (size_t k = 0; k < list.chunk_count(); ++k) {
        ASSERT_TRUE(std::ranges::equal(list.chunk(k).comments, fresh.chunk(k).comments)) << k;
      }
    }
  }
}

// front_blocks reads the lists a step at a time, 64 lists a slice: every
// list gets its own first block, whatever its length, with nothing for a
// missing or empty list, across slice borders, and the lists unchanged.
TEST(BlockList, FrontBlocksOfManyListsAtOnce) {
  std::vector<BlockList> lists(150);
  for (size_t k = 0; k < lists.size(); ++k) {
    // Empty, one block, a few, and several chunks; some emptied by edits.
    const size_t length = k % 7 == 0 ? 0 : k % 7 == 1 ? 1 : k % 7 == 2 ? 600 : k % 5 + 2;
    for (size_t n = 0; n < length; ++n) lists[k].push_back(numbered(k * 1000 + n));
    if (k % 10 == 3) lists[k].erase(lists[k].begin(), lists[k].end());
    if (k % 10 == 5 && !lists[k].empty()) lists[k].erase(lists[k].begin());
  }
  std::vector<const BlockList*> given;
  for (size_t k = 0; k < lists.size(); ++k) given.push_back(k % 9 == 4 ? nullptr : &lists[k]);
  for (const size_t count : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{150}}) {
    std::vector<const Block*> out(count, reinterpret_cast<const Block*>(&lists));
    BlockList::front_blocks(std::span(given).first(count), out);
    for (size_t k = 0; k < count; ++k) {
      const Block* want = given[k] && !given[k]->empty() ? given[k]->front().get() : nullptr;
      EXPECT_EQ(out[k], want) << count << " " << k;
    }
  }
  EXPECT_EQ(lists[2].size(), 600u);
  EXPECT_EQ(lists[4].size(), 6u);
}

TEST(BlockList, BuiltLikeAVector) {
  const BlockList list = {numbered(1), numbered(2)};
  EXPECT_EQ(list.size(), 2u);
  BlockList other(list.begin(), list.end());
  EXPECT_TRUE(other == list);
  other.push_back(numbered(3));
  EXPECT_FALSE(other == list);
  EXPECT_TRUE(BlockList{} == BlockList{});
  const auto found = std::find_if(other.begin(), other.end(), [](const Arc<Block>& b) { return b->para()->text == "3"; });
  EXPECT_EQ(found - other.begin(), 2);
}

}  // namespace
}  // namespace brivel::doc
