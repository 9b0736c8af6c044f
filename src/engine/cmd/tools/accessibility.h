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
// links, text colour against what lies behind it) and remembers each table
// met; then each table gets the table rules once, and the document its
// title rule. Issues are kept in walk order up to ISSUES_HELD, sorted by
// severity (a stable sort, so walk order stays within one), and the first
// ISSUES_RETURNED are returned. Nothing is changed.

#include "doc/core/position.h"
#include "doc/fwd.h"
#include "doc/props/color.h"
#include "doc/style/resolve_cache.h"
#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <cstdint>
#include <set>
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
  /// The table rules for one table at `path`.
  void table(const doc::Path& path, const doc::Table& table);
  /// Reports a run of empty top-level paragraphs when it is long enough.
  void blank_run(const std::vector<doc::Path>& run);

  /// The issues in the order found.
  std::vector<json::Value>& issues() { return m_issues; }

 private:
  void objects(const doc::Path& path, const doc::Paragraph& para);
  void heading(const doc::Path& path, const doc::Paragraph& para, const doc::ResolvedPara& resolved);
  void link_text(const doc::Path& path, const doc::Paragraph& para);
  void contrast(const doc::Path& path, const doc::Paragraph& para, const doc::ResolvedPara& resolved);
  void add(json::Value issue);

  const doc::Document& m_doc;
  std::vector<json::Value> m_issues;
  std::vector<doc::Path> m_tables;
  std::set<std::vector<uint32_t>> m_table_set;
  std::vector<doc::Path> m_blank_run;
  std::optional<uint8_t> m_previous_heading;
  doc::ResolveCache m_cache;
};

}  // namespace brivel::engine::cmd::accessibility

namespace brivel::engine::cmd::tools {

/// "file.accessibility": {"issues": [...], "ok": no issues}.
[[nodiscard]] CmdResult<json::Value> accessibility(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::tools
