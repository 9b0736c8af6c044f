#include "cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace brivel::cli {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string slurp(std::FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

Outcome invoke(std::vector<std::string> args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int code = run_main(args, Streams{out, err});
  Outcome o{code, slurp(out), slurp(err)};
  std::fclose(out);
  std::fclose(err);
  return o;
}

TEST(CliFrame, UsageTextIsExact) {
  std::string expected = read_file(std::string(BRIVEL_TEST_DATA) + "/usage.txt");
  ASSERT_EQ(expected.size(), 1757u);
  EXPECT_EQ(std::string(USAGE), expected);
  EXPECT_EQ(VERSION_LINE, "brivel-cli 0.5.0\n");
  EXPECT_EQ(VERSION_LINE.size(), 17u);
}

TEST(CliFrame, FirstWordChoosesTheAction) {
  const std::string usage(USAGE);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;
  } cases[] = {
      {{}, 0, usage, ""},
      {{"help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"--help", "ignored"}, 0, usage, ""},
      {{"--version"}, 0, "brivel-cli 0.5.0\n", ""},
      {{"-V", "convert", "x"}, 0, "brivel-cli 0.5.0\n", ""},
      {{"HELP"}, 1, "", "brivel-cli: unknown command `HELP`\n\n" + usage + "\n"},
      {{"-v"}, 1, "", "brivel-cli: unknown command `-v`\n\n" + usage + "\n"},
      {{""}, 1, "", "brivel-cli: unknown command ``\n\n" + usage + "\n"},
  };
  for (const auto& c : cases) {
    Outcome o = invoke(c.args);
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(o.code, c.code);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
  }
}

}  // namespace
}  // namespace brivel::cli
