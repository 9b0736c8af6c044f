#pragma once
// The body reader: the office:text content of "content.xml" into flow
// blocks, one event at a time.
//
// Paragraphs take their kind (heading, title, quotation, code, rule), their
// alignment and a page break from their style chain, and their base format
// from the styles between the paragraph and the style that decides the
// kind, so a heading style's own size never becomes direct formatting.
// Lists give list membership by their nesting and the nearest named list
// style; an item's later paragraphs become lines of its first. Tables keep
// their spans, covered cells and header rows; frames become pictures.
// Notes, comments, text boxes, forms, tracked changes and declarations
// are skipped whole; any other element is transparent.

#include "formats/model/flow.h"
#include "formats/odt/odt.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brivel::formats::odt {

struct Ev;
class Styles;

/// Nesting the reader follows; elements deeper are passed over.
inline constexpr uint32_t MAX_DEPTH = 512;
inline constexpr size_t MAX_LISTS = 64;
/// Chains of lists whose counts are kept; lists past them count alone.
inline constexpr size_t MAX_LIST_CHAINS = 1 << 16;
inline constexpr size_t MAX_TABLES = 8;
inline constexpr size_t MAX_ROW_CELLS = 63;
inline constexpr size_t MAX_TABLE_ROWS = 32'767;
inline constexpr uint64_t MAX_SPACES = 1000;

/// Fetches a package entry's bytes by name, or nothing.
using Fetch = std::function<std::optional<model::Bytes>(std::string_view name)>;

class Body {
 public:
  /// `paragraphs`: how many paragraphs and cells may be read.
  Body(const Styles& styles, Fetch fetch, ReadReport& report, uint64_t paragraphs = MAX_PARAGRAPHS);

  /// Handles one event of the walk; false once the paragraph budget is spent.
  bool operator()(const Ev& ev);
  /// The blocks read, with what was still open closed; at least one
  /// paragraph.
  std::vector<model::FBlock> finish();
  /// The list definitions the items name (one per chain of lists and list
  /// style used in it).
  std::vector<model::ListDef> take_lists() { return std::move(m_flow_lists); }
  /// Whether more paragraphs came than a document may hold.
  bool over_budget() const { return m_paragraphs > m_budget; }

 private:
  /// The number the next item of each level gets (none: the level's
  /// start), counted through one list and the lists that continue it.
  using ListCounts = std::array<std::optional<uint32_t>, 10>;
  struct ListEntry {
    std::optional<std::string> style;
    bool in_item = false;
    /// The open item's `text:start-value`.
    std::optional<uint32_t> item_start;
    /// A nested list of another style than the list around it counts its
    /// levels apart: the counts it set aside, given back when it ends.
    std::optional<ListCounts> outer_counts;
    /// Such a list is also a chain of its own (its counts kept when it
    /// ends), which a later list of its style may continue.
    std::optional<size_t> own_chain;
  };
  struct SavedLists {
    std::vector<ListEntry> lists;
    std::vector<bool> continuation;
    ListCounts counts;
    size_t chain = 0;
  };
  struct TableB {
    std::vector<std::vector<model::Cell>> rows;
    std::vector<model::Cell> row;
    uint32_t covered = 0;
  };
  struct Frame {
    std::optional<model::Bytes> image;
    std::optional<float> width;
    std::optional<float> height;
    std::string alt;
    /// An image was asked for, so a frame left empty lost a picture.
    bool tried = false;
  };
  /// What the subtree being skipped holds, for the report.
  enum class Skipped : uint8_t { Other, Forms, Changes };

  void start(std::string_view qualified, std::string_view name, const struct Ev& ev);
  void open_chain(const class Attrs& attrs, const std::string* style);
  void end(std::string_view qualified, std::string_view name);
  void text(std::string_view text);

  model::Fmt cur_fmt() const;
  std::vector<model::FBlock>& container();
  void push_text(std::string_view text);
  void start_para(const std::string* style, bool heading, uint8_t level);
  void end_para();
  void append(model::FBlock block);
  void end_table();
  void skip(uint64_t& counter);

  const Styles& m_styles;
  Fetch m_fetch;
  ReadReport& m_report;

  std::vector<std::vector<model::FBlock>> m_containers;
  std::vector<model::Fmt> m_formats;
  std::vector<ListEntry> m_lists;
  std::vector<bool> m_continuation;
  ListCounts m_counts{};
  // The counts of each chain of lists that continue one another (a list
  // and those that name it by `text:continue-list`, or continue numbering
  // after it), saved while another list is open; m_counts belongs to the
  // chain m_chain. Lists find a chain by their `xml:id` and by their style.
  std::vector<ListCounts> m_chains;
  size_t m_chain = 0;
  std::unordered_map<std::string, size_t> m_chain_of_id;
  std::unordered_map<std::string, size_t> m_chain_of_style;
  // The style of each chain's first list (none: it names none).
  std::vector<std::optional<std::string>> m_chain_styles;
  std::optional<size_t> m_last_chain;
  std::vector<SavedLists> m_saved;
  // The flow's lists: one per chain of lists and list style its items
  // took their labels from (a chain counts as one list, and a style of its
  // own gives a nested list labels of their own), and the flow list (from
  // 1) of each; the chain is the current one.
  std::vector<model::ListDef> m_flow_lists;
  std::map<std::pair<size_t, std::string>, uint32_t, std::less<>> m_flow_list_of;
  uint32_t flow_list(const std::string& style);
  std::vector<TableB> m_tables;
  std::vector<model::Cell> m_pending;
  std::optional<model::Para> m_para;
  std::optional<Frame> m_frame;
  bool m_capture = false;
  bool m_continues = false;
  bool m_in_body = false;
  uint64_t m_skip = 0;
  Skipped m_skipped = Skipped::Other;
  uint32_t m_depth = 0;
  uint64_t m_paragraphs = 0;
  uint64_t m_budget;
  uint64_t m_spaces_left = MAX_EXPANDED_SPACES;
  // The text of the event being handled, its white space collapsed.
  std::string m_collapsed;
};

}  // namespace brivel::formats::odt
