// Chart number and date formats against the values peers made
// (data/chart/ssf: the spreadsheet format package's texts for a shared set
// of codes, and python's dates of serial days), committed so that no peer
// is needed here.

#include "docx/chart/support.h"
#include "support/files.h"

#include <charconv>

namespace brivel::docx::test {
namespace {

std::vector<std::vector<std::string>> tsv(std::string_view name) {
  const std::string text = brivel::test::read_file(std::string(BRIVEL_TEST_DATA) + "/chart/ssf/" + std::string(name));
  std::vector<std::vector<std::string>> rows;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::vector<std::string> row;
    const std::string_view line(text.data() + at, end - at);
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string_view::npos; from = tab + 1)
      row.emplace_back(line.substr(from, tab - from));
    row.emplace_back(line.substr(from));
    rows.push_back(std::move(row));
    at = end + 1;
  }
  return rows;
}

double number(const std::string& s) {
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

TEST(ChartPeers, FormatCodesAsTheSpreadsheetPackageWritesThem) {
  const auto rows = tsv("ssf_values.tsv");
  ASSERT_GE(rows.size(), 30u);
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(ch::category_text(number(r[1]), r[0], 1.0, false), r[2]) << r[0] << " with " << r[1];
  }
}

TEST(ChartPeers, SerialDaysAsPythonCountsThem) {
  const auto rows = tsv("serial_dates.tsv");
  ASSERT_GE(rows.size(), 20u);
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 4u);
    const bool date1904 = r[1] == "1";
    EXPECT_EQ(ch::category_text(number(r[0]), "yyyy-mm-dd", 1.0, date1904), r[2]) << r[0] << " " << r[1];
    if (r[3] != "-") {
      EXPECT_EQ(ch::category_text(number(r[0]), "dddd", 1.0, date1904), r[3]) << r[0] << " " << r[1];
    }
  }
}

}  // namespace
}  // namespace brivel::docx::test
