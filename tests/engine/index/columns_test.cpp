// The index's own column section.

#include "index_support.h"

#include <fmt/format.h>

namespace brivel::engine {
namespace {

using namespace index_test;
namespace idx = cmd::index;
using Lines = std::vector<std::string>;

// Every section as "last block:columns,start,restart,left margin".
Lines sections_of(const Session& s) {
  Lines out;
  for (const auto& [last, props] : s.doc.sections()) {
    out.push_back(fmt::format("{}:{}{},{},{},{}", last, props->columns.count,
                              props->columns.widths.empty() ? "" : "w", static_cast<int>(props->start),
                              props->page_num_start ? std::to_string(*props->page_num_start) : "-",
                              props->margin_left));
  }
  return out;
}

// One paragraph with an XE field, then the index with `instr`, in a
// document of one section that starts on a new page numbered from 5 and
// has explicit column widths.
Session two_column_index(const std::string& instr) {
  Session s = with_entries({{R"(XE "Cats")"}});
  s.doc.last_section.margin_left = 90;
  s.doc.last_section.page_num_start = 5;
  s.doc.last_section.columns.widths = {{200, 10}, {200, 0}};
  built(s, instr);
  return s;
}

constexpr int NEXT_PAGE = static_cast<int>(doc::SectionStart::NextPage);
constexpr int CONTINUOUS = static_cast<int>(doc::SectionStart::Continuous);

TEST(IndexColumns, FirstAndSecondRebuild) {
  Session s = two_column_index(R"(INDEX \c "2")");
  // p1, the INDEX paragraph, the line "Cats, 1" and an empty paragraph.
  ASSERT_EQ(outline_of(s), (Lines{":p1", ":", "ListEntry:Cats, 1", ":"}));
  const Lines want = {fmt::format("1:1w,{},5,90", NEXT_PAGE), fmt::format("2:2,{},-,90", CONTINUOUS),
                      fmt::format("3:1w,{},-,90", CONTINUOUS)};
  EXPECT_EQ(sections_of(s), want);
  ASSERT_TRUE(idx::rebuild(s, 1, idx::KEEP_LEADER));
  EXPECT_EQ(sections_of(s), want);
  EXPECT_EQ(outline_of(s), (Lines{":p1", ":", "ListEntry:Cats, 1", ":"}));
}

TEST(IndexColumns, ChangingTheColumnCount) {
  Session s = two_column_index(R"(INDEX \c "2")");
  ok(s, "references.index", R"({"columns": 3, "headings": false})");
  EXPECT_EQ(sections_of(s), (Lines{fmt::format("1:1w,{},5,90", NEXT_PAGE), fmt::format("2:3,{},-,90", CONTINUOUS),
                                   fmt::format("3:1w,{},-,90", CONTINUOUS)}));
  ok(s, "references.index", R"({"columns": 1, "headings": false})");
  // One section again, starting as the removed break did; the empty
  // paragraph after the index stays.
  EXPECT_EQ(sections_of(s), (Lines{fmt::format("3:1w,{},5,90", NEXT_PAGE)}));
  EXPECT_EQ(outline_of(s), (Lines{":p1", ":", "ListEntry:Cats, 1", ":"}));
  ok(s, "references.index", R"({"columns": 2, "headings": false})");
  EXPECT_EQ(outline_of(s), (Lines{":p1", ":", "ListEntry:Cats, 1", ":"}));
  EXPECT_EQ(sections_of(s).size(), 3u);
}

TEST(IndexColumns, OneColumnOrNoLinesAddNoSection) {
  for (const std::string instr : {"INDEX", R"(INDEX \c "2" \h)"}) {
    Session s = with_entries({{instr == "INDEX" ? R"(XE "Cats")" : R"(XE ":")"}});
    built(s, instr);
    EXPECT_EQ(s.doc.sections().size(), 1u) << instr;
  }
}

}  // namespace
}  // namespace brivel::engine
