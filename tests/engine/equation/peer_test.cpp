// Equations made by the commands, saved as DOCX and read back by pandoc.
// Skips when pandoc is missing.
#include "equation_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace brivel::engine {
namespace {

using namespace eq_test;

// The standard output of the command, or nothing when it could not run.
std::optional<std::string> output_of(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  std::array<char, 4096> buffer{};
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

TEST(EquationPeers, PandocReadsTheSavedEquations) {
  if (std::system("pandoc --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs pandoc";
  Session s = cmd_test::real_session({"Two equations:", ""});
  s.sel = Selection::caret(doc::Pos::body(1, 0));
  ok(s, "insert.equation", R"({"builtin": "quadratic"})");
  ok(s, "equation.exit");
  ok(s, "text.newParagraph");
  ok(s, "insert.equation", R"({"id": "frac.stacked"})");
  ok(s, "equation.type", R"({"text": "a+b"})");
  ok(s, "equation.move", R"({"dir": "next"})");
  ok(s, "equation.type", R"({"text": "2"})");
  EXPECT_EQ(ok(s, "equation.get").get("linear")->to_compact(), R"("(a+b)/2")");
  ok(s, "equation.exit");

  brivel::test::TempDir dir("brivel-equation");
  const std::string path = (dir.path() / "eq.docx").string();
  ok(s, "file.saveAs", json::Value::object({{"path", path}}).to_compact());
  const auto latex = output_of("pandoc -f docx -t latex '" + path + "'");
  ASSERT_TRUE(latex);
  EXPECT_NE(latex->find("\\frac{a + b}{2}"), std::string::npos) << *latex;
  EXPECT_NE(latex->find("\\sqrt{b^{2} - 4ac}"), std::string::npos) << *latex;
  // Both are display equations: pandoc sets them apart.
  EXPECT_NE(latex->find("\\[\\frac{a + b}{2}\\]"), std::string::npos) << *latex;
}

}  // namespace
}  // namespace brivel::engine
