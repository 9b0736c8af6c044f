#pragma once
// Counters: the labels of list paragraphs (3., b), 2.1.4, a bullet), worked
// out while the paragraphs are walked in reading order.
//
// Labels are not stored in the document. A walk (a layout pass, an update
// of sequence fields) makes one Counters, calls next_label once for every
// list paragraph in reading order, and drops it at the end; a label is
// right only when every list paragraph before it went through the same
// Counters in order.
//
// The counters belong to the abstract list, so nums sharing an abstract
// list continue each other, unless a num's start overrides reset them the
// first time that num is numbered at the overridden level or above it. A
// level's counter remembers whether it has given a number, apart from the
// number itself, so a level that starts at 0 counts 0, 1, 2, and an
// override to 0 or 1 gives exactly that number.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doc/style/numbering.h"

namespace brivel::doc {

/// One list paragraph's label and the level that governs it (a copy, for
/// the label's formatting and placement).
struct ListLabel {
  std::string text;
  Level level;
  /// The number the paragraph's own level counted (its value however the
  /// level writes it: 4 for "4.", "d)" or "iv"); 0 for a bullet or a level
  /// numbered none.
  uint32_t number = 0;
  /// The number each level shows in labels at this paragraph (entry k for
  /// level k, what "%k+1" writes before its format): the counter's value, a
  /// fresh level's start, a start override of the num still waiting, and
  /// for deeper levels what they are after this paragraph restarted them.
  /// For a bullet or a level numbered none its own entry is its counter.
  std::array<uint32_t, 9> shown{};

  friend bool operator==(const ListLabel&, const ListLabel&) = default;
};

class Counters {
 public:
  /// The label of the next paragraph of the num `num_id` at `level` (levels
  /// above 8 count as 8), moving the counters on. Nothing, and no counter
  /// changed, when the num, its abstract list or the level is missing. A
  /// level whose format is none gives its text without its own number
  /// ("-", "."), or nothing when that is empty; it does not count, but
  /// restarts the levels below it.
  std::optional<ListLabel> next_label(const Numbering& numbering, uint32_t num_id, uint8_t level);
  /// The same, the num and its abstract list found through an index of
  /// the numbering.
  std::optional<ListLabel> next_label(const NumIndex& numbering, uint32_t num_id, uint8_t level);

  friend bool operator==(const Counters&, const Counters&);

 private:
  static constexpr size_t LEVELS = 9;

  struct Counter {
    enum class State : uint8_t {
      /// Nothing given since the counter was made or restarted: the next
      /// number is the level's start.
      Fresh,
      /// A start override of 0 or 1 awaits: the next number is `value`.
      Pending,
      /// `value` was the last number given.
      Given,
    };
    uint32_t value = 0;
    State state = State::Fresh;
    friend bool operator==(const Counter&, const Counter&) = default;
  };
  using ListCounters = std::array<Counter, LEVELS>;

  std::optional<ListLabel> next_label_of(const Num* num, const AbstractNum* list, uint8_t level);

  // A map sorted by id, held in chunks that copies share. Page layout
  // copies the counters at every page it may resume from, and a document
  // may have thousands of lists of which a page numbers a few: a copy
  // shares every chunk, and a change copies only the chunk it touches.
  template <typename V>
  class Chunked {
   public:
    /// The value of `key`, inserted (default) when missing.
    V& slot(uint32_t key);
    /// Equal entries in order, however they are chunked.
    bool same(const Chunked& other) const;

   private:
    using Entries = std::vector<std::pair<uint32_t, V>>;
    std::vector<std::shared_ptr<Entries>> m_chunks;
  };

  Chunked<ListCounters> m_by_abstract;
  /// Per num, the levels whose start overrides have been applied (bit k for
  /// level k).
  Chunked<uint16_t> m_started;
};

}  // namespace brivel::doc
