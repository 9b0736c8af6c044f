#pragma once
// Content controls as w:sdt elements. The model keeps them flat (markers in
// paragraphs, wraps around tables, rows and cells); WordprocessingML nests
// them. `plan` decides for each control of one block list whether it goes
// around whole blocks or inside one paragraph; `open` and `close` write the
// element's two ends.

#include "docx/xml/element.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {
class BlockList;
struct ContentControl;
}  // namespace brivel::doc

namespace brivel::docx {
class W;
}

namespace brivel::docx::write::sdt {

/// Where a control's marker stands: its block and byte offset.
struct MarkerAt {
  size_t block = 0;
  uint64_t off = 0;
};

/// Where the controls of one block list are written.
struct Plan {
  /// Per block: the controls whose w:sdt opens before it, outermost first.
  std::vector<std::vector<const doc::ContentControl*>> opens;
  /// Per block: how many block-level w:sdt elements close after it.
  std::vector<uint32_t> closes;
  /// (block, byte offset) of the markers written as inline w:sdt ends.
  std::set<std::pair<size_t, uint64_t>> inline_markers;
  /// The markers of the block-level controls that open or close in a
  /// paragraph.
  struct Markers {
    std::optional<MarkerAt> start;
    std::optional<MarkerAt> end;
  };
  std::map<const doc::ContentControl*, Markers> block_markers;

  /// Whether a block-level control is open at block `i`.
  bool covers(size_t i) const;
  /// The offsets of the inline markers of block `i`, ascending.
  std::vector<uint64_t> inline_in(size_t i) const;
};

/// The plan of a block list; an empty plan when it holds no controls.
Plan plan(const doc::BlockList& blocks);

/// Markup written in place of a control's kept run properties and end
/// properties, each when given (empty: none).
struct Replaced {
  std::optional<std::string> rpr;
  std::optional<std::string> end_pr;
};

/// Opens w:sdt with its complete w:sdtPr and the end properties, and opens
/// w:sdtContent. Kept markup that is not one element of the expected kind
/// is left out, with a message appended to `warnings`.
void open(W& w, const doc::ContentControl& control, std::vector<std::string>& warnings,
          const Replaced& replaced = {});

/// The name of the building block that holds the control's placeholder
/// text: the one the control was read with, else, for a control that
/// shows its value and has a placeholder text of its own (not its kind's),
/// a name made from that text, so that the same text always gets the same
/// name; empty when the control needs none.
std::string placeholder_part(const doc::ContentControl& control);

/// Closes w:sdtContent and w:sdt.
void close(W& w);

/// One element of kept markup, parsed inside a root that declares the
/// package's prefixes and written again from the parse.
struct Kept {
  std::string name;
  std::string xml;
};

/// `markup` as one element; nothing when it is not exactly one element.
std::optional<Kept> parse_kept(std::string_view markup);
/// The one element of a kept markup, parsed; nothing when it is not one.
std::optional<El> parse_kept_el(std::string_view markup);

}  // namespace brivel::docx::write::sdt
