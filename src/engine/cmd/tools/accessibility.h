#pragma once
// The accessibility checker: problems a reader with a screen reader or low
// vision would meet in the body of a document, each with a severity, a
// rule id, a title, how to fix it and, for some rules, a command that does.
//
// How it works
// ------------
// One pass over the body's paragraphs in reading order (cells included)
// applies the paragraph rules (objects without alternative text or out of
// line, runs of empty paragraphs, skipped heading levels, "click here"
// links, text colour against what lies behind it); the tables' issues come
// after the paragraphs', each table's in the order its first paragraph was
// met, and the document's title rule last. (A table's rules are applied
// when its first paragraph is met, while its cells are at hand, and its
// issues held back until the walk is over.) Issues are kept in that order
// up to ISSUES_HELD, sorted by severity (a stable sort, so the order stays
// within one), and the first ISSUES_RETURNED are returned. Nothing is
// changed.

#include "base/opt_box.h"
#include "doc/core/position.h"
#include "doc/fwd.h"
#include "doc/props/color.h"
#include "doc/props/highlight.h"
#include "doc/style/resolve_cache.h"
#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brivel::engine::cmd::accessibility {

/// Issues kept while walking; later ones are dropped.
inline constexpr size_t ISSUES_HELD = 1000;
/// Issues returned after sorting.
inline constexpr size_t ISSUES_RETURNED = 500;

/// The contrast ratio of two colours by their relative luminance (WCAG 2),
/// from 1 to 21.
double contrast_ratio(doc::Rgb a, doc::Rgb b);

/// The issues of a document, errors first, at most ISSUES_RETURNED.
std::vector<json::Value> check(const doc::Document& document);

/// The walk of one check.
class Checker {
 public:
  explicit Checker(const doc::Document& document);

  /// Walks the body, then its tables, then the title.
  void run();
  /// The table rules for one table at `path`; its issues are held back
  /// until the walk is over.
  void table(const doc::Path& path, const doc::Table& table);
  /// Reports a run of empty top-level paragraphs when it is long enough.
  void blank_run(const std::vector<doc::Path>& run);

  /// The issues in the order found.
  std::vector<json::Value>& issues() { return m_issues; }

 private:
  // The table a paragraph lies in (innermost) and its cell.
  struct Around {
    const doc::Table* table = nullptr;
    const doc::Cell* cell = nullptr;
    // The table's path is the walk's path cut to this many numbers.
    size_t table_path = 0;
    bool remembered = false;
  };
  // What a paragraph's style gives it that the rules read.
  struct ParaFacts {
    std::optional<uint8_t> outline_level;
    std::optional<doc::Rgb> shading;
  };
  // By paragraph style: the facts of a paragraph that sets neither itself,
  // and whether a run that sets no colour or character style of its own
  // has the automatic colour.
  struct StyleMemo {
    ParaFacts facts;
    bool automatic = true;
  };

  void walk(const doc::BlockList& blocks, doc::Path& path, Around* around, uint32_t depth);
  void paragraph(const doc::Path& path, const doc::Paragraph& para, Around* around);
  const StyleMemo& memo_of(const doc::ParaProps& props);
  std::optional<uint8_t> outline_of(const doc::ParaProps& props, const StyleMemo& memo);
  std::optional<doc::Rgb> shading_of(const doc::ParaProps& props, const StyleMemo& memo);
  void objects(const doc::Path& path, const doc::Paragraph& para);
  void heading(const doc::Path& path, const doc::Paragraph& para, std::optional<uint8_t> outline_level);
  void link_text(const doc::Path& path, const doc::Paragraph& para);
  // What the contrast rule reads of a resolved run: its colour, what its
  // own highlight or shading puts behind it, its size and weight.
  struct RunLook {
    std::optional<doc::Rgb> colour;
    std::optional<doc::Rgb> back;
    float size = 0;
    bool bold = false;
  };
  // The fields those facts are resolved from: the paragraph style and the
  // run's character style, colour, highlight, shading, size and weight.
  struct LookKey {
    std::optional<std::string> para_style;
    OptString run_style;
    std::optional<doc::TextColor> color;
    std::optional<doc::Highlight> highlight;
    std::optional<doc::Rgb> shading;
    std::optional<float> size;
    std::optional<bool> bold;
    bool matches(std::optional<std::string_view> para, const doc::CharProps& run) const;
  };
  RunLook look_of(std::optional<std::string_view> para_style, const doc::CharProps& run);
  void contrast(const doc::Path& path, const doc::Paragraph& para, const StyleMemo& memo, const Around* around);
  double ratio(doc::Rgb text, doc::Rgb background);
  void add(json::Value issue);
  void add_table(json::Value issue);

  const doc::Document& m_doc;
  std::vector<json::Value> m_issues;
  // The tables' issues, which follow the paragraphs'.
  std::vector<json::Value> m_table_issues;
  std::vector<doc::Path> m_blank_run;
  std::optional<uint8_t> m_previous_heading;
  doc::ResolveCache m_cache;
  // By paragraph style id, none for a paragraph without one.
  std::unordered_map<std::optional<std::string>, StyleMemo> m_styles;
  // The last style looked up, which the next paragraph mostly shares (the
  // map's own entry, which stays where it is as the map grows).
  const std::pair<const std::optional<std::string>, StyleMemo>* m_last = nullptr;
  // Ratios worked out, by the two colours (48 bits).
  struct RatioSlot {
    uint64_t key = 0;
    double value = 0;
  };
  static constexpr unsigned RATIO_SLOTS_LOG2 = 6;
  std::array<RatioSlot, size_t{1} << RATIO_SLOTS_LOG2> m_ratios{};
  // Runs resolved; kept short, so that runs formatted in many ways cost a
  // bounded search each.
  std::vector<std::pair<LookKey, RunLook>> m_looks;
  // The entry used last, and the next to be replaced once all are taken.
  size_t m_look_last = 0;
  size_t m_look_next = 0;
};

}  // namespace brivel::engine::cmd::accessibility

namespace brivel::engine::cmd::tools {

/// "file.accessibility": {"issues": [...], "ok": no issues}.
[[nodiscard]] CmdResult<json::Value> accessibility(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::tools
