#pragma once
// ListPlan: cutting runs of list paragraphs that name no list of the flow
// into lists whose level definitions number every item as the flow says;
// ListCount: how a reader counts a list's items.
//
// A format that numbers its items itself (an ODT or RTF list, a new
// document's numbering) states per level only a kind, a format and a start;
// a reader then counts each level on from its start and restarts it when an
// item of a level above is numbered. The flow's items carry the numbers the
// document showed, which may continue after an interruption, restart, or
// change format at a level. The plan keeps one list as long as its level
// definitions give every item its number, and starts a new list (whose
// levels start where the next items need) at the first item they would not.
// A list the flow names stays one list instead: its writer counts it with
// ListCount and states the number of each item the count would not give.

#include "formats/model/flow.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::formats::model {

/// How a reader of ODT or RTF numbers the items of one list that state no
/// number of their own: each level counts on from its start, every item,
/// numbered or not, restarts the levels below it, and an item below a level
/// no item has numbered yet counts that level as numbered at its start
/// (LibreOffice's count).
class ListCount {
 public:
  /// The number the next item at `level` gets (above 8 counts as 8).
  uint32_t next(uint8_t level, uint32_t start) const;
  /// Moves on past an item at `level` that got `number`.
  void take(uint8_t level, uint32_t number);
  /// The next item at `level` gets `number` (a list restarted there).
  void restart(uint8_t level, uint32_t number);

 private:
  /// The number the next item of each level gets; none: the level's start.
  std::array<std::optional<uint32_t>, 9> m_next{};
  /// Levels a deeper item passed before any item numbered them.
  std::array<bool, 9> m_passed{};
};

class ListPlan {
 public:
  struct Level {
    /// Whether an item has fixed this level yet; an unfixed level takes
    /// the kind, format and start of its first item.
    bool set = false;
    bool ordered = false;
    /// None: the writer's own format for the level.
    std::optional<doc::NumFormat> format;
    uint32_t start = 1;
  };
  using Levels = std::array<Level, 9>;

  /// Places the next list paragraph: true when it starts a new list (the
  /// first one too), whose levels `levels` then gives; they are filled in
  /// as later items fix them, so a writer reads them after the list ends.
  bool place(const ListInfo& info);
  /// A block that is no list paragraph ends the list.
  void end() { m_open = false; }
  const Levels& levels() const { return m_levels; }

 private:
  bool fits(const ListInfo& info) const;

  Levels m_levels{};
  /// The numbers the next items get, as a reader counts.
  ListCount m_count;
  bool m_open = false;
};

/// One piece of a level's label template: copied text, or the number of a
/// level (0-based).
struct LabelPiece {
  std::string text;
  std::optional<uint8_t> level;
  friend bool operator==(const LabelPiece&, const LabelPiece&) = default;
};
/// The pieces of a label template, as labels read it: "%" and a digit d
/// is the number of level d - 1 (the digit 0 counts as level 0); any other
/// "%" is copied. Neighbouring copied text is one piece.
std::vector<LabelPiece> label_pieces(std::string_view text);

/// The glyph a writer shows for a bullet level: the level's own text when
/// it is one ordinary character, else the writer's bullet for the level
/// (symbol-font glyphs in the private use area mean nothing without their
/// font).
std::string bullet_glyph(const ListLevelDef* def, uint8_t level);

/// The level's format a writer uses for an ordered item: the item's own, or
/// decimal, letters and roman numerals by level.
doc::NumFormat list_format(const std::optional<doc::NumFormat>& format, uint8_t level);

}  // namespace brivel::formats::model
