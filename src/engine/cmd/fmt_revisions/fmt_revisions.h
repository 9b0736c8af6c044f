#pragma once
// Tracked formatting changes: recorded after every command that changes
// the document, listed as property differences, described in words, and
// accepted or rejected at every level.
//
// How recording works
// -------------------
// With change tracking and tracked formatting on, the pass after each
// command compares the document with the snapshot taken before it, block
// by block at the same places. Blocks both documents still share are
// skipped without a look, lists whose length changed and paragraphs whose
// text changed are skipped whole (those are text edits, tracked as such).
// In the paragraphs left, every piece between the run boundaries of both
// versions whose formatting changed gets a recorded change holding the
// formatting as it was (the author's first earlier state when the author
// changed it before), under one format revision per author and second.

#include "doc/core/revision.h"
#include "doc/fwd.h"
#include "doc/props/char_props.h"
#include "doc/props/para_props.h"
#include "doc/props/prop_change.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {
struct SectionProps;
struct Table;
struct TableProps;
struct RowProps;
struct CellProps;
}  // namespace brivel::doc

namespace brivel::engine::cmd::fmt_revisions {

/// Lists nested deeper than this are neither recorded nor resolved.
inline constexpr uint32_t MAX_DEPTH = 16;
/// The most characters of a key that `words` reads.
inline constexpr size_t MAX_LABEL_CHARS = 64;

/// With change tracking and tracked formatting on, records the formatting
/// changes the command `id` made since `before` as tracked formatting
/// changes. Never fails.
void record(Session& session, std::string_view id, const doc::Document& before);

/// One recording pass (or one comparison of documents).
class Recorder {
 public:
  /// `earlier` is the snapshot's revision list; `revisions` the document's,
  /// where the pass finds or appends its format revision.
  Recorder(std::string author, std::string date, std::span<const doc::Revision> earlier,
           std::vector<doc::Revision>& revisions);

  /// Compares the lists at the same places (nothing when their lengths
  /// differ or depth is over MAX_DEPTH) and records in `current`.
  void blocks(const doc::BlockList& earlier, doc::BlockList& current, uint32_t depth);
  /// From now on also records the changes of tables, rows and cells whose
  /// structure stayed, and of section breaks (a command's own pass does; a
  /// comparison of documents does not).
  void with_containers() { m_containers = true; }
  /// Records the change of a section's properties (its header and footer
  /// parts aside); true when it changed anything.
  bool section(const doc::SectionProps& earlier, doc::SectionProps& current);
  /// Records the formatting differences of one paragraph whose text did not
  /// change; a paragraph where nothing is to change is left as it was.
  void para(const doc::Paragraph& earlier, doc::Paragraph& current);

  /// The decision for one pair of properties: (true, value) when the
  /// current properties' recorded change is to become `value`.
  std::pair<bool, std::optional<doc::PropChange<doc::CharProps>>> change(const doc::CharProps& earlier,
                                                                       const doc::CharProps& current);
  std::pair<bool, std::optional<doc::PropChange<doc::ParaProps>>> change(const doc::ParaProps& earlier,
                                                                       const doc::ParaProps& current);

  /// The index of this pass's format revision, found (the latest one of the
  /// same author and date) or appended on first use.
  uint32_t rid();

  const std::string& author() const { return m_author; }

 private:
  template <typename T>
  std::pair<bool, std::optional<doc::PropChange<T>>> decide(const T& earlier, const T& current);
  bool own_change(uint32_t rev) const;
  bool own_insertion(const doc::CharProps& props) const;
  bool own_revision(std::optional<uint32_t> rev) const;
  // Records the table's, its rows' and its cells' own changes.
  void containers(const doc::Table& earlier, doc::Table& current);
  // The revision `rid` would give, without appending it yet.
  uint32_t peek_rid();

  std::string m_author;
  std::string m_date;
  std::optional<uint32_t> m_rid;
  std::optional<uint32_t> m_found;
  bool m_searched = false;
  bool m_containers = false;
  std::span<const doc::Revision> m_earlier;
  std::vector<doc::Revision>& m_revisions;
};

// ----------------------------------------------------------- differences

/// The property differences of a recorded change, as {"prop", "value"}
/// items: the current members that differ, in key order, then the members
/// that are gone (false for booleans, null otherwise). Empty without a
/// recorded change.
std::vector<json::Value> char_diff(const doc::CharProps& props);
std::vector<json::Value> para_diff(const doc::ParaProps& props);
std::vector<json::Value> table_diff(const doc::TableProps& props);
std::vector<json::Value> row_diff(const doc::RowProps& props);
std::vector<json::Value> cell_diff(const doc::CellProps& props);
/// Header and footer references are left out.
std::vector<json::Value> section_diff(const doc::SectionProps& props);

/// The label of a property key: "underlineColor" gives "Underline color".
std::string words(std::string_view key);

/// "Formatted: Bold, Size: 14"; "Formatted" for an empty list.
std::string describe(std::span<const json::Value> items);

// ------------------------------------------------------------ resolution

/// Accepting drops the recorded change; rejecting puts the earlier
/// formatting back, keeping the run's link and its insertion and deletion
/// marks.
void resolve_char(doc::CharProps& props, bool accept);
/// As resolve_char; also drops the numbering change record, always.
void resolve_para(doc::ParaProps& props, bool accept);
void resolve_row(doc::Row& row, bool accept);
void resolve_cell(doc::Cell& cell, bool accept);
void resolve_table(doc::Table& table, bool accept);
/// Rejecting keeps the current header and footer references.
void resolve_section(doc::SectionProps& props, bool accept);
/// Resolves the recorded changes of tables, rows, cells (nested tables
/// included) and section breaks in a block list; runs, marks and paragraph
/// properties are left to the caller.
void resolve_containers(doc::BlockList& blocks, bool accept, uint32_t depth);

}  // namespace brivel::engine::cmd::fmt_revisions
