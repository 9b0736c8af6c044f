#pragma once
// Paragraphs by story and path, each with a number (the export's tag entry
// of a paragraph, or a mark that it holds a bookmark).
//
// A long export looks a paragraph up for every piece it places and keeps
// one for every paragraph it has drawn, hundreds of thousands. Their paths
// go into one pool and the slots into one open-addressed table, so neither
// a lookup nor a new paragraph allocates anything of its own, and what is
// kept lies in two blocks rather than a small allocation per paragraph
// scattered among the pages' short-lived ones.

#include "doc/core/story_ref.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace brivel::pdf {

class ParaIndex {
 public:
  static constexpr uint32_t NONE = UINT32_MAX;

  /// The number of the paragraph at `path` of `story`, or NONE. Every body
  /// reference is the same story, whatever its id.
  uint32_t find(doc::StoryRef story, std::span<const uint32_t> path) const;
  /// The paragraph's number and false when it is known; else `value`, now
  /// its number, and true.
  std::pair<uint32_t, bool> insert(doc::StoryRef story, std::span<const uint32_t> path, uint32_t value);
  /// The paragraphs known.
  size_t size() const { return m_count; }
  /// Forgets every paragraph and gives the memory back.
  void clear();

 private:
  struct Slot {
    uint64_t hash = 0;
    // Where the key starts in the pool; NO_KEY for an empty slot.
    uint32_t key = NO_KEY;
    uint32_t value = 0;
  };
  static constexpr uint32_t NO_KEY = UINT32_MAX;

  static uint64_t hash_of(doc::StoryRef story, std::span<const uint32_t> path);
  bool same(const Slot& slot, doc::StoryRef story, std::span<const uint32_t> path) const;
  // The slot holding the key, else the empty slot where it would go.
  size_t slot_of(uint64_t hash, doc::StoryRef story, std::span<const uint32_t> path) const;
  void grow();

  // A power of two in size, at most half full.
  std::vector<Slot> m_slots;
  // Per key: the story's kind and id (0 for the body), the path's length
  // and its indices.
  std::vector<uint32_t> m_pool;
  size_t m_count = 0;
};

}  // namespace brivel::pdf
