#pragma once
// Finding content controls in a block list.
//
// Nothing links a control's end marker to its start. In one block list the
// inline markers of paragraphs (controlStart and controlEnd objects) and the
// wraps of the list's own tables form one sequence of events, and ends are
// matched to starts like brackets, whatever their forms. A control whose two
// markers are both inline becomes a ControlRange; the others only take part
// in the matching (and so in the depth of the pairs inside them).
//
// Every walk here stops below 16 levels of nested tables: the lists inside
// them are neither scanned nor changed, while the wraps of the tables of a
// level-16 list still take part in that list's events.

#include "doc/block/block.h"
#include "doc/control/content_control.h"
#include "doc/core/position.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace brivel::doc {

/// One step of the scan of one block list. Events point into the list they
/// were made from and are valid only while it is unchanged.
struct ControlEvent {
  /// An entry of the `open` list of a table's own wrap.
  struct BlockOpen {
    const ContentControl* control = nullptr;
    size_t block = 0;
    friend bool operator==(const BlockOpen&, const BlockOpen&) = default;
  };
  /// A controlStart anchor at byte offset `off` of paragraph `block`.
  struct InlineStart {
    uint64_t off = 0;
    const ContentControl* control = nullptr;
    size_t block = 0;
    friend bool operator==(const InlineStart&, const InlineStart&) = default;
  };
  /// A controlEnd anchor (with its offset), or one unit of the `close`
  /// count of a table's own wrap (without).
  struct Close {
    std::optional<uint64_t> off;
    size_t block = 0;
    friend bool operator==(const Close&, const Close&) = default;
  };

  std::variant<BlockOpen, InlineStart, Close> value;

  // Not defaulted: clang sizes up the variant while the forms' member
  // initialisers are still unparsed, takes BlockOpen for one without a
  // default constructor and deletes the variant's, and so a defaulted one.
  ControlEvent() : value(BlockOpen{}) {}
  ControlEvent(BlockOpen e) : value(e) {}    // NOLINT: every form is an event
  ControlEvent(InlineStart e) : value(e) {}  // NOLINT
  ControlEvent(Close e) : value(e) {}        // NOLINT

  template <typename K>
  bool is() const {
    return std::holds_alternative<K>(value);
  }
  template <typename K>
  const K* as() const {
    return std::get_if<K>(&value);
  }
  /// True for BlockOpen and InlineStart.
  bool opens() const { return !is<Close>(); }
  /// The index of the paragraph or table in the list.
  size_t block() const;
  /// The control of an opening event; null for a close.
  const ContentControl* control() const;

  friend bool operator==(const ControlEvent&, const ControlEvent&) = default;
};

/// An inline content control found in a story: both markers are anchors in
/// paragraphs of the same block list.
struct ControlRange {
  /// A copy of the control owned by the controlStart object.
  ContentControl control;
  /// The controlStart anchor.
  Pos start;
  /// The controlEnd anchor.
  Pos end;
  /// How many opens of the same block list were still unclosed around it.
  size_t depth = 0;

  /// Just after the controlStart anchor.
  Pos content_start() const;
  /// True for a position of the same story from content_start() up to and
  /// including end (the place just before the controlEnd anchor).
  bool contains(const Pos& pos) const;

  friend bool operator==(const ControlRange&, const ControlRange&) = default;
};

namespace control {

/// Levels of nested tables that the walks descend into.
inline constexpr uint32_t MAX_LEVEL = 16;

/// A matched opening event and Close event (indexes into the events), with
/// the number of opens still unclosed around the pair when it closed.
struct ControlPair {
  size_t open = 0;
  size_t close = 0;
  size_t depth = 0;
  friend bool operator==(const ControlPair&, const ControlPair&) = default;
};

struct Pairing {
  /// In the order of their Close events, so inner pairs come first.
  std::vector<ControlPair> pairs;
  /// Indexes of events without a partner, ascending.
  std::vector<size_t> unmatched;
};

/// An unpaired controlStart or controlEnd anchor.
struct InlineOrphan {
  Path path;
  uint64_t off = 0;
  friend bool operator==(const InlineOrphan&, const InlineOrphan&) = default;
};

/// An unpaired entry of a table's wrap: with `opens`, entry `index` of its
/// `open` list; without, one unit of its `close` count (index 0).
struct BlockOrphan {
  Path path;
  size_t index = 0;
  bool opens = false;
  friend bool operator==(const BlockOrphan&, const BlockOrphan&) = default;
};

/// The events of a block list in order: for a table, its own wrap's opens
/// then at most MAX_WRAP_CLOSES closes; for a paragraph holding control
/// markers, one event per marker anchor in text order (anchors without an
/// object are skipped). Rows, cells and cell contents are not looked at.
std::vector<ControlEvent> control_events(const BlockList& blocks);

/// Matches the events like brackets: a Close pairs with the most recent
/// unclosed open of either form.
Pairing pair_events(std::span<const ControlEvent> events);

/// A place among the events of a block list: before event `event` of block
/// `block`, counting a paragraph's anchored inline objects (markers or not)
/// and a table wrap's opens and then its closes.
struct EventPlace {
  size_t block = 0;
  size_t event = 0;
};
/// How many opens before the place are still unclosed there, as the
/// pairing of the whole list counts them. Checked chunks of the list are
/// stepped over by their counts of unpaired markers.
size_t opens_at(const BlockList& blocks, EventPlace at);
/// How many closes from the place on pair with nothing opened from there
/// on: with as many opens unclosed at the place, that many of the
/// innermost find their close.
size_t closes_from(const BlockList& blocks, EventPlace at);

/// Appends the ranges of `blocks` (whose path is `prefix`), in pair order,
/// then those inside its tables, table by table, row by row, cell by cell.
/// `prefix` is restored; nothing is scanned at a level above MAX_LEVEL.
void scan(StoryRef story, const BlockList& blocks, Path& prefix, uint32_t level, std::vector<ControlRange>& out);

/// Appends the unpaired markers of `blocks` and of the lists inside its
/// tables, in the same order as scan.
void orphans(const BlockList& blocks, Path& prefix, uint32_t level, std::vector<InlineOrphan>& inline_out,
             std::vector<BlockOrphan>& block_out);

/// Visits every control: those of tables', rows' and cells' open lists and
/// of controlStart objects, in reading order.
void walk_controls(const BlockList& blocks, const std::function<void(const ContentControl&)>& visit);

/// Makes copied blocks self-contained: removes every inline marker and
/// table-wrap entry whose partner lies outside them. Blocks are replaced
/// only when something was removed. Row and cell wraps are left alone.
void balance_blocks(std::span<Block> blocks);

}  // namespace control
}  // namespace brivel::doc
