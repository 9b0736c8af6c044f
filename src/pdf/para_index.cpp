/*
 * Finds a paragraph's number by hashing its story and path into a table probed slot by slot, with
 * the keys themselves in one shared pool. Lookup and insertion both go through slot_of, which
 * returns either the match or the free slot that ends the search. Single keys are never removed,
 * so no gap can cut a probe run short.
 */
#include "pdf/para_index.h"

#include <algorithm>

namespace brivel::pdf {

namespace {

constexpr size_t FIRST_SLOTS = 64;

// Hashing and comparing must both ignore a body reference's id.
uint32_t story_id(doc::StoryRef story) { return story.is_body() ? 0 : story.id; }

}  // namespace

uint64_t ParaIndex::hash_of(doc::StoryRef story, std::span<const uint32_t> path) {
  // The kind of a non-body story is not hashed; `same` tells equal ids apart.
  uint64_t h = story.is_body() ? 0 : 0x9e3779b97f4a7c15ULL ^ story.id;
  for (const uint32_t i : path) h = (h ^ i) * 0x100000001b3ULL + (h >> 29);
  // The table is found by the low bits: every bit of the path reaches them.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

bool ParaIndex::same(const Slot& slot, doc::StoryRef story, std::span<const uint32_t> path) const {
  const uint32_t* at = m_pool.data() + slot.key;
  if (at[0] != static_cast<uint32_t>(story.kind) || at[1] != story_id(story) || at[2] != path.size()) return false;
  return std::equal(path.begin(), path.end(), at + 3);
}

size_t ParaIndex::slot_of(uint64_t hash, doc::StoryRef story, std::span<const uint32_t> path) const {
  const size_t mask = m_slots.size() - 1;
  // Ends only because insert keeps half the slots empty.
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = m_slots[i];
    if (slot.key == NO_KEY || (slot.hash == hash && same(slot, story, path))) return i;
  }
}

uint32_t ParaIndex::find(doc::StoryRef story, std::span<const uint32_t> path) const {
  // Before the first insert there are no slots to probe.
  if (m_count == 0) return NONE;
  const Slot& slot = m_slots[slot_of(hash_of(story, path), story, path)];
  return slot.key == NO_KEY ? NONE : slot.value;
}

std::pair<uint32_t, bool> ParaIndex::insert(doc::StoryRef story, std::span<const uint32_t> path, uint32_t value) {
  // Must precede the search, since growing moves the slots. With 64 slots, the 33rd key doubles
  // them.
  if (2 * (m_count + 1) > m_slots.size()) grow();
  const uint64_t hash = hash_of(story, path);
  Slot& slot = m_slots[slot_of(hash, story, path)];
  if (slot.key != NO_KEY) return {slot.value, false};
  slot.hash = hash;
  slot.key = static_cast<uint32_t>(m_pool.size());
  slot.value = value;
  m_pool.push_back(static_cast<uint32_t>(story.kind));
  m_pool.push_back(story_id(story));
  m_pool.push_back(static_cast<uint32_t>(path.size()));
  m_pool.insert(m_pool.end(), path.begin(), path.end());
  ++m_count;
  return {value, true};
}

void ParaIndex::grow() {
  std::vector<Slot> old = std::move(m_slots);
  m_slots.assign(std::max(FIRST_SLOTS, 2 * old.size()), Slot{});
  const size_t mask = m_slots.size() - 1;
  // Stored hashes suffice: the keys are distinct and their pool offsets stay unchanged.
  for (const Slot& slot : old) {
    if (slot.key == NO_KEY) continue;
    size_t i = slot.hash & mask;
    while (m_slots[i].key != NO_KEY) i = (i + 1) & mask;
    m_slots[i] = slot;
  }
}

void ParaIndex::clear() {
  // Swapping frees the memory, which vector's clear would keep.
  std::vector<Slot>().swap(m_slots);
  std::vector<uint32_t>().swap(m_pool);
  m_count = 0;
}

}  // namespace brivel::pdf
