#include "cli.h"
#include "doc/document/document.h"
#include "docx/crypt/decrypt.h"
#include "docx/docx.h"

#include "engine/cmd/registry.h"
#include "engine/command.h"
#include "json/reader.h"
#include "json/value.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace brivel::cli {
namespace {

using ::brivel::test::read_file;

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
  ASSERT_EQ(expected.size(), 2263u);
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


// Each subcommand answers "--help" (anywhere among its arguments, before any
// file is read) and a lone "-h" with its own lines of the usage text.
TEST(CliFrame, EachSubcommandAnswersHelpWithItsUsage) {
  const std::string usage(USAGE);
  const std::vector<std::string> words = {"convert", "info",     "text",   "inspect", "render",
                                          "run",     "commands", "parity", "mcp",     "zotero"};
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    const std::string own = usage_of(word);
    ASSERT_TRUE(own.starts_with("USAGE:\n  brivel-cli " + word + " ")) << own;
    EXPECT_NE(usage.find(own.substr(7)), std::string::npos) << own;
    EXPECT_TRUE(own.ends_with("\n"));
    // Its own lines only: no other subcommand's line.
    for (const std::string& other : words) {
      if (other != word) {
        EXPECT_EQ(own.find("brivel-cli " + other + " "), std::string::npos) << other;
      }
    }
    for (const std::vector<std::string>& rest : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"missing-file.docx", "--help"}, {"--help", "--bogus"}}) {
      std::vector<std::string> args = {word};
      args.insert(args.end(), rest.begin(), rest.end());
      const Outcome o = invoke(args);
      EXPECT_EQ(o.code, 0) << rest[0];
      EXPECT_EQ(o.out, own) << rest[0];
      EXPECT_EQ(o.err, "") << rest[0];
    }
  }
  // The lines under a subcommand's own line belong to it.
  EXPECT_EQ(usage_of("run").find("--password-file P") != std::string::npos, true);
  EXPECT_EQ(usage_of("zotero").find("(--cmd runs first") != std::string::npos, true);
  // An option that takes a value never takes "--help" as it.
  EXPECT_EQ(invoke({"run", "--cmd", "--help"}).out, usage_of("run"));
  // "-h" beside other arguments is a positional like any other.
  const Outcome named = invoke({"text", "-h", "x"});
  EXPECT_EQ(named.code, 1);
  EXPECT_EQ(named.out, "");
}

std::string example(std::string_view name) { return std::string(BRIVEL_EXAMPLES) + "/" + std::string(name); }

// The folders tests wrote into, removed when the test program ends.
std::vector<std::filesystem::path>& cli_scratch_dirs() {
  static std::vector<std::filesystem::path> dirs;
  return dirs;
}

class CliScratchCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ec;
    for (const auto& dir : cli_scratch_dirs()) std::filesystem::remove_all(dir, ec);
  }
};

[[maybe_unused]] ::testing::Environment* const cli_scratch_cleanup =
    ::testing::AddGlobalTestEnvironment(new CliScratchCleanup);

// A fresh folder for files a test writes.
std::string scratch(std::string_view name) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() /
                 ("brivel-cli-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  if (fs::create_directories(dir)) cli_scratch_dirs().push_back(dir);
  return (dir / name).string();
}

TEST(CliOptions, RefusalsComeBeforeAnyFileIsRead) {
  const std::string usage(USAGE);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"info", "--json", "x"}, "brivel-cli: info: unknown option --json\n"},
      {{"text", "--helps"}, "brivel-cli: text: unknown option --helps\n"},
      {{"inspect", "a.json", "--"}, "brivel-cli: inspect: unknown option --\n"},
      {{"convert", "a.json", "b.txt", "--Markup"}, "brivel-cli: convert: unknown option --Markup\n"},
      {{"render", "a", "b", "--page", "--zoom"}, "brivel-cli: render: unknown option --zoom\n"},
      {{"run", "--cmd", "--bogus"}, "brivel-cli: run: unknown option --bogus\n"},
      {{"commands", "--markdown"}, "brivel-cli: commands: unknown option --markdown\n"},
      {{"parity", "--json"}, "brivel-cli: parity: unknown option --json\n"},
      {{"mcp", "--port", "1"}, "brivel-cli: mcp: unknown option --port\n"},
      {{"zotero", "refresh", "x", "--connect", "h"}, "brivel-cli: zotero: unknown option --connect\n"},
      {{"convert", "only.json"}, "brivel-cli: missing argument\n\n" + usage + "\n"},
      {{"convert", "--markup"}, "brivel-cli: missing argument\n\n" + usage + "\n"},
      {{"info"}, "brivel-cli: missing argument\n\n" + usage + "\n"},
      {{"run", "--cmd"}, "brivel-cli: --cmd needs a value\n"},
      {{"run", "in.docx", "--cmd", "caret.docEnd"},
       "brivel-cli: run: unexpected argument `in.docx` (give the document with --file)\n"},
      {{"run", "--cmd", "caret.docEnd", "--print", "in.docx"},
       "brivel-cli: run: unexpected argument `in.docx` (give the document with --file)\n"},
  };
  for (const auto& c : cases) {
    Outcome o = invoke(c.args);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
  }
}

TEST(CliOptions, ValuesAndPositionals) {
  static constexpr OptionRow RENDER[] = {{"--page", true}, {"--scale", true}};
  const std::vector<std::string> args = {"--page", "2", "in.json", "--scale", "--x", "out.png", "", "-"};
  EXPECT_EQ(arg_value(args, "--page"), "2");
  EXPECT_EQ(arg_value(args, "--scale"), "--x");
  EXPECT_EQ(arg_value(args, "--none"), std::nullopt);
  EXPECT_EQ(arg_value(std::vector<std::string>{"a", "--page"}, "--page"), std::nullopt);
  EXPECT_EQ(arg_value(std::vector<std::string>{"--page", "1", "--page", "2"}, "--page"), "1");
  // An option's value is never taken for a file.
  EXPECT_EQ(positional(args, 0, RENDER).value(), "in.json");
  EXPECT_EQ(positional(args, 1, RENDER).value(), "out.png");
  EXPECT_FALSE(positional(std::vector<std::string>{"--page", "2"}, 0, RENDER));
  // The empty argument and "-" are positionals.
  EXPECT_EQ(positional(std::vector<std::string>{"", "-"}, 1, RENDER).value(), "-");
  EXPECT_EQ(positional(std::vector<std::string>{"", "-"}, 0, RENDER).value(), "");

  struct Number {
    const char* text;
    std::optional<uint64_t> value;
  } numbers[] = {{"3", 3},       {"+7", 7},   {"18446744073709551615", UINT64_MAX},
                 {"18446744073709551616", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt},
                 {"+", std::nullopt}, {"2.5", std::nullopt}, {" 1", std::nullopt}};
  for (const auto& n : numbers) EXPECT_EQ(read_unsigned(n.text), n.value) << n.text;
  EXPECT_EQ(read_number("1.5e1"), 15.0);
  EXPECT_TRUE(std::isinf(*read_number("inf")));
  EXPECT_TRUE(std::isnan(*read_number("NaN")));
  EXPECT_FALSE(read_number("abc"));
  EXPECT_FALSE(read_number("1x"));
}

TEST(CliRender, PageBeforeTheFilesNeverOverwritesTheInput) {
  const std::string input = scratch("in.json");
  std::filesystem::copy_file(example("handbook.json"), input, std::filesystem::copy_options::overwrite_existing);
  const std::string before = read_file(input);
  std::filesystem::remove(scratch("out.png"));
  Outcome o = invoke({"render", "--page", "2", input, scratch("out.png")});
  EXPECT_EQ(o.code, 0) << o.err;
  // The input was read as the input, and is untouched; the picture went to
  // the output.
  EXPECT_EQ(read_file(input), before);
  EXPECT_EQ(read_file(scratch("out.png")).substr(1, 3), "PNG");
}

TEST(CliDocuments, ExampleInfoTextInspect) {
  Outcome info = invoke({"info", example("handbook.json")});
  ASSERT_EQ(info.code, 0) << info.err;
  json::Value v = json::parse(info.out).value();
  EXPECT_EQ(v.to_pretty() + "\n", info.out);
  EXPECT_EQ(v.get("paragraphs")->to_compact(), "41");
  EXPECT_EQ(v.get("properties")->get("title")->to_compact(), "\"The Open Studio Handbook\"");
  EXPECT_EQ(*v.get("path"), json::Value(example("handbook.json")));

  Outcome text = invoke({"text", example("handbook.json")});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_TRUE(text.out.starts_with("The Open Studio Handbook\nHow a small community")) << text.out;
  EXPECT_TRUE(text.out.ends_with("Visit the community board for events.\n")) << text.out;

  Outcome inspect = invoke({"inspect", example("handbook.json")});
  ASSERT_EQ(inspect.code, 0) << inspect.err;
  json::Value tree = json::parse(inspect.out).value();
  EXPECT_EQ(tree.get("blocks")->as_array()->size(), 22u);
  EXPECT_EQ(tree.get("blocks")->at(13)->get("type")->to_compact(), "\"table\"");
  EXPECT_EQ(tree.get("parts")->at(2)->get("kind")->to_compact(), "\"footnote\"");
}

// Points the program at the fonts LibreOffice laid its fixtures out with;
// false when they are not installed.
bool use_libreoffice_fonts() {
  if (!std::filesystem::exists("/usr/share/fonts/truetype/liberation") ||
      !std::filesystem::exists("/usr/share/fonts/truetype/dejavu"))
    return false;
  setenv("BRIVEL_FONT_DIRS", "/usr/share/fonts/truetype/dejavu:/usr/share/fonts/truetype/liberation", 1);
  return true;
}

// The LibreOffice layout fixtures (they live with the layout tests).
std::filesystem::path libreoffice_fixtures() {
  return std::filesystem::path(BRIVEL_TEST_DATA).parent_path().parent_path() / "layout/data/lo";
}

// The page count of a LibreOffice layout fixture, with the fonts LibreOffice
// laid it out with (the fixture and its count live with the layout tests).
TEST(CliDocuments, InfoCountsThePagesLibreOfficeDoes) {
  if (!use_libreoffice_fonts()) GTEST_SKIP() << "needs fonts-dejavu-core and fonts-liberation";
  const std::filesystem::path lo = libreoffice_fixtures();
  Outcome info = invoke({"info", (lo / "prose-serif.docx").string()});
  ASSERT_EQ(info.code, 0) << info.err;
  const json::Value v = json::parse(info.out).value();
  const std::string want = test::read_file(lo / "prose-serif.pages");
  EXPECT_EQ(v.get("pages")->to_compact() + "\n", want);
  EXPECT_TRUE(v.get("layoutMs")->is_number());
}

// The tables of the table fixtures as python-docx reads them (rows and
// columns, committed beside each fixture), and the pages of the one whose
// rows run over pages as LibreOffice counts them.
TEST(CliDocuments, InspectCountsTableRowsAndColumnsAsPythonDocx) {
  if (!use_libreoffice_fonts()) GTEST_SKIP() << "needs fonts-dejavu-core and fonts-liberation";
  const std::filesystem::path lo = libreoffice_fixtures();
  for (const char* name : {"tables", "table-split", "table-styles"}) {
    Outcome inspect = invoke({"inspect", (lo / (std::string(name) + ".docx")).string()});
    ASSERT_EQ(inspect.code, 0) << name << ": " << inspect.err;
    const json::Value tree = json::parse(inspect.out).value();
    std::string counts;
    for (const json::Value& block : *tree.get("blocks")->as_array())
      if (block.get("type")->to_compact() == "\"table\"")
        counts += block.get("rows")->to_compact() + " " + block.get("cols")->to_compact() + "\n";
    EXPECT_EQ(counts, test::read_file(lo / (std::string(name) + ".tables"))) << name;
  }
  Outcome info = invoke({"info", (lo / "table-split.docx").string()});
  ASSERT_EQ(info.code, 0) << info.err;
  const json::Value v = json::parse(info.out).value();
  EXPECT_EQ(v.get("pages")->to_compact() + "\n", test::read_file(lo / "table-split.pages"));
}

// Each page of the headers fixture shows the header and footer its
// section's rules choose: the title page's own on page 1, the even ones on
// page 2, the default ones on page 3.
TEST(CliRun, LayoutShowsEachPagesHeaderAndFooter) {
  const char* fonts = "/usr/share/fonts/truetype/dejavu:/usr/share/fonts/truetype/liberation";
  if (!std::filesystem::exists("/usr/share/fonts/truetype/liberation") ||
      !std::filesystem::exists("/usr/share/fonts/truetype/dejavu"))
    GTEST_SKIP() << "needs fonts-dejavu-core and fonts-liberation";
  setenv("BRIVEL_FONT_DIRS", fonts, 1);
  const std::filesystem::path file =
      std::filesystem::path(BRIVEL_TEST_DATA).parent_path().parent_path() / "layout/data/lo/headers.docx";
  const auto doc = docx::read::read(test::read_bytes(file.string()));
  ASSERT_TRUE(doc);
  const doc::SectionProps& s = doc->last_section;
  ASSERT_TRUE(s.title_page && doc->settings.even_odd_headers);
  Outcome o = invoke({"run", "--file", file.string(), "--cmd", "document.layout", "--print"});
  ASSERT_EQ(o.code, 0) << o.err;
  const std::string prefix = "document.layout: ";
  ASSERT_TRUE(o.out.starts_with(prefix)) << o.out;
  const json::Value v = json::parse(o.out.substr(prefix.size())).value();
  const json::Value* pages = v.get("pages");
  ASSERT_TRUE(pages != nullptr && pages->as_array() != nullptr);
  ASSERT_EQ(pages->as_array()->size(), 3u);
  const std::optional<uint32_t> headers[] = {s.headers.first, s.headers.even, s.headers.default_};
  const std::optional<uint32_t> footers[] = {s.footers.first, s.footers.even, s.footers.default_};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(headers[i] && footers[i]);
    const json::Value& page = *pages->at(i);
    EXPECT_EQ(*page.get("number"), json::Value(uint64_t(i + 1)));
    EXPECT_EQ(*page.get("header"), json::Value(uint64_t(*headers[i]))) << "page " << i + 1;
    EXPECT_EQ(*page.get("footer"), json::Value(uint64_t(*footers[i]))) << "page " << i + 1;
  }
  // The three headers are three stories.
  EXPECT_NE(*headers[0], *headers[1]);
  EXPECT_NE(*headers[1], *headers[2]);
}

// "document.layout" reports where the caret stands: at the start of the
// two-column fixture first, then where a click on the second page put it,
// then on the first page after moving up from the top of the second.
TEST(CliRun, LayoutReportsTheCaretAfterClicksAndMoves) {
  const std::filesystem::path file = std::filesystem::path(BRIVEL_LAYOUT_DATA) / "lo/columns.docx";
  Outcome o = invoke({"run", "--file", file.string(), "--cmd", "document.layout", "--cmd",
                      R"(caret.set={"page": 1, "x": 100, "y": 300})", "--cmd", "document.layout", "--cmd",
                      R"(caret.set={"page": 1, "x": 100, "y": 0})", "--cmd", "caret.up", "--cmd", "document.layout",
                      "--print"});
  ASSERT_EQ(o.code, 0) << o.err;
  std::vector<json::Value> carets;
  size_t pages = 0;
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = "document.layout: ";
    if (!line.starts_with(prefix)) continue;
    const json::Value v = json::parse(line.substr(prefix.size())).value();
    pages = v.get("pages")->as_array()->size();
    carets.push_back(*v.get("caret"));
  }
  ASSERT_EQ(carets.size(), 3u) << o.out;
  ASSERT_GE(pages, 2u);
  const auto number = [](const json::Value& caret, const char* key) { return caret.get(key)->as_f64().value_or(-1); };
  // At the start: page 0, at the top-left of the text area.
  EXPECT_EQ(*carets[0].get("page"), json::Value(0));
  EXPECT_NEAR(number(carets[0], "x"), 72, 1);
  EXPECT_NEAR(number(carets[0], "y"), 72, 6);
  // The click at y 300 on page 1 lands on the line there.
  EXPECT_EQ(*carets[1].get("page"), json::Value(1));
  const double h = number(carets[1], "h");
  EXPECT_GE(h, 4);
  EXPECT_LE(number(carets[1], "y"), 300);
  EXPECT_GT(number(carets[1], "y") + h, 300);
  // Up from the first line of page 1 reaches the last line of page 0.
  EXPECT_EQ(*carets[2].get("page"), json::Value(0));
  EXPECT_GT(number(carets[2], "y"), 600);
  // A click on a page past the end finds no text.
  Outcome past = invoke({"run", "--file", file.string(), "--cmd",
                         R"(caret.set={"page": )" + std::to_string(pages) + R"(, "x": 100, "y": 300})"});
  EXPECT_EQ(past.code, 1);
  EXPECT_NE(past.err.find("no text on that page"), std::string::npos) << past.err;
}

TEST(CliDocuments, ConvertAndItsFailures) {
  const std::string out = scratch("handbook.txt");
  Outcome o = invoke({"convert", example("handbook.json"), out});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "");
  // What plain text can't hold is said.
  EXPECT_EQ(o.err, "wrote " + out + "\nwarning: " + out +
                       ": 2 headers and footers and 1 footnote or endnote not written: this writer writes only the body\n");
  // Text files end their lines with CR LF.
  EXPECT_TRUE(read_file(out).starts_with("The Open Studio Handbook\r\nHow a small"));

  Outcome missing = invoke({"info", scratch("missing.json")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("missing.json"), std::string::npos) << missing.err;

  const std::string damaged = scratch("damaged.json");
  std::FILE* f = std::fopen(damaged.c_str(), "w");
  std::fputs("{\"body\": [", f);
  std::fclose(f);
  Outcome bad = invoke({"text", damaged});
  EXPECT_EQ(bad.code, 1);
  EXPECT_TRUE(bad.err.starts_with("brivel-cli: ")) << bad.err;

  Outcome empty = invoke({"text", ""});
  EXPECT_EQ(empty.code, 1);
  EXPECT_TRUE(empty.err.starts_with("brivel-cli: ")) << empty.err;

  // A format without a writer in this build says so, and writes nothing.
  Outcome odt = invoke({"convert", example("handbook.json"), scratch("out.zzz")});
  EXPECT_EQ(odt.code, 1);
  EXPECT_FALSE(std::filesystem::exists(scratch("out.zzz")));
}

TEST(CliDocuments, WhatTheReaderPassesOverIsSaid) {
  // Word files made by pandoc (data/make_docx.sh): one with a picture,
  // which is not read yet, and an equation, which is, and one of plain
  // text. The picture is said by every subcommand that shows or writes
  // the document; the second file says nothing.
  const std::string busy = std::string(BRIVEL_TEST_DATA) + "/picture-and-equation.docx";
  const std::string plain = std::string(BRIVEL_TEST_DATA) + "/plain.docx";
  // The picture is read now, so nothing is said.
  const std::string warning;
  const std::string out = scratch("out.docx");
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"convert", busy, out}, "", warning + "wrote " + out + "\n"},
      {{"run", "--file", busy, "--save", out}, "", warning + "wrote " + out + "\n"},
      {{"text", busy}, "A picture:\n\nAn equation x^2+1 inline.\n", warning},
      {{"convert", plain, out}, "", "wrote " + out + "\n"},
      {{"run", "--file", plain, "--save", out}, "", "wrote " + out + "\n"},
      {{"text", plain}, "Plain text only.\nA second paragraph.\n", ""},
      {{"info", plain}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[c.args.size() > 3 ? 2 : 1]);
    Outcome o = invoke(c.args);
    ASSERT_EQ(o.code, 0) << o.err;
    if (c.args[0] != "info") {
      EXPECT_EQ(o.out, c.out);
    }
    EXPECT_EQ(o.err, c.err);
  }
  Outcome info = invoke({"info", busy});
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_EQ(info.err, warning);
  EXPECT_TRUE(info.out.starts_with("{")) << info.out;
  // The written file has nothing left to pass over, so reading it again is
  // quiet: the warning belongs to the reading of the original.
  ASSERT_EQ(invoke({"convert", busy, out}).code, 0);
  EXPECT_EQ(invoke({"text", out}).err, "");
}

namespace {

// The words of a text, white space and a byte-order mark aside: peers
// indent headings and mark the start of their text files differently.
std::vector<std::string> words_of(std::string text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

TEST(CliDocuments, PeerMadeFilesSayEveryKindPassedOver) {
  // Word files written by LibreOffice and pandoc (make_lo_fixture.sh,
  // make_docx.sh, make_pandoc_fixture.sh and the DOCX peers' own
  // make_peer_fixtures.sh remake them): a rewrite warns of each kind of
  // content the reader passes over, and says nothing when nothing is.
  const std::string data = std::string(BRIVEL_TEST_DATA) + "/";
  const std::string peers = data + "../../docx/data/peers/";
  struct Case {
    std::string file;
    std::string passed_over;  // empty: nothing is passed over
    std::string peer_text;    // the text a peer gives the file, if committed
  };
  const Case cases[] = {
      {data + "lo_pictures.docx", "1 picture left out: their bytes are missing from the package or only linked",
       data + "lo_pictures.txt"},
      {data + "picture-and-equation.docx", "", ""},
      {data + "pandoc_picture_note.docx", "", ""},
      {data + "plain.docx", "", ""},
      {peers + "lo_tracked.docx", "", ""},
      {peers + "pandoc_tracked.docx", "", ""},
  };
  const std::string out = scratch("peer-out.docx");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Outcome o = invoke({"convert", c.file, out});
    ASSERT_EQ(o.code, 0) << o.err;
    const std::string warning = c.passed_over.empty() ? "" : "warning: " + c.file + ": " + c.passed_over + "\n";
    EXPECT_EQ(o.err, warning + "wrote " + out + "\n");
    if (!c.peer_text.empty()) {
      Outcome text = invoke({"text", c.file});
      ASSERT_EQ(text.code, 0) << text.err;
      EXPECT_EQ(words_of(text.out), words_of(read_file(c.peer_text)));
    }
  }
}

TEST(CliRun, CommandsSaveAndRoundTrip) {
  const std::string out = scratch("run.json");
  Outcome o = invoke({"run", "--file", example("handbook.json"), "--author", "Ada", "--cmd",
                      R"(file.properties={"title": "Renamed"})", "--cmd", "document.text={\"story\": \"body\"}",
                      "--save", out, "--print"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_TRUE(o.out.starts_with("file.properties: {\"category\":\"\"")) << o.out;
  EXPECT_NE(o.out.find("\ndocument.text: {\"text\":\"The Open Studio Handbook\\n"), std::string::npos);
  EXPECT_EQ(o.err, "wrote " + out + "\n");
  Outcome info = invoke({"info", out});
  json::Value v = json::parse(info.out).value();
  EXPECT_EQ(*v.get("properties")->get("title"), json::Value("Renamed"));
  EXPECT_EQ(*v.get("properties")->get("lastModifiedBy"), json::Value("Ada"));

  // Without --save nothing is written, even after changes.
  Outcome quiet = invoke({"run", "--cmd", "document.setText={\"text\": \"x\"}"});
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");

  // A template, and "--save" followed by "--print" saves to "--print".
  Outcome templ = invoke({"run", "--template", "report", "--cmd", "document.text", "--print"});
  EXPECT_EQ(templ.code, 0);
  EXPECT_TRUE(templ.out.starts_with("document.text: {\"text\":\"Report Title\\n")) << templ.out;
}

TEST(CliRun, PasswordsComeFromFilesNeverTheCommandLine) {
  const std::string pw = scratch("pw.txt"), other = scratch("other.txt");
  std::ofstream(pw) << "s3cret\n";
  std::ofstream(other) << "another one";
  const std::string enc = scratch("enc.docx");
  // `file.encrypt` given no password takes the one --new-password-file reads.
  Outcome made = invoke({"run", "--file", example("handbook.docx"), "--new-password-file", pw, "--cmd",
                         "file.encrypt", "--save", enc});
  ASSERT_EQ(made.code, 0) << made.err;
  const auto encrypted = read_file(enc);
  EXPECT_TRUE(docx::crypt::is_encrypted({reinterpret_cast<const uint8_t*>(encrypted.data()), encrypted.size()}));
  const auto text_with = [&](const std::string& file, const std::string& password_file) {
    return invoke({"run", "--file", file, "--password-file", password_file, "--cmd", "document.text", "--print"});
  };
  EXPECT_EQ(text_with(enc, pw).code, 0);
  EXPECT_EQ(text_with(enc, other).err, "brivel-cli: " + enc + ": the password is incorrect\n");

  // Opened with one password, saved with another by --save.
  const std::string again = scratch("again.docx");
  Outcome resaved = invoke({"run", "--file", enc, "--password-file", pw, "--new-password-file", other, "--save", again});
  ASSERT_EQ(resaved.code, 0) << resaved.err;
  EXPECT_EQ(text_with(again, other).code, 0);
  EXPECT_EQ(text_with(again, pw).code, 1);

  // An opened encrypted document saves to an export format as file.exportPdf
  // writes one: without the password, which such a format cannot carry.
  const std::string copy = scratch("copy.txt");
  Outcome exported = invoke({"run", "--file", enc, "--password-file", pw, "--save", copy});
  ASSERT_EQ(exported.code, 0) << exported.err;
  EXPECT_TRUE(read_file(copy).starts_with("Brivel Handbook")) << read_file(copy);
  // A new password asked for such a save is refused, not dropped.
  Outcome refused = invoke({"run", "--file", example("handbook.docx"), "--new-password-file", pw, "--save",
                            scratch("copy.pdf")});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err,
            "brivel-cli: bad parameters: only Word documents (.docx, .docm, .dotx, .dotm) can be saved with a password\n");

  // A truncated encrypted file is a damaged encrypted file, not a broken ZIP.
  // Cut inside its tables the compound file no longer opens; cut later, its
  // package stream is short.
  for (const size_t size : {size_t(600), size_t(1024), encrypted.size() / 2}) {
    const std::string cut = scratch("cut.docx");
    std::ofstream(cut, std::ios::binary) << encrypted.substr(0, size);
    Outcome damaged = invoke({"text", cut});
    EXPECT_EQ(damaged.code, 1) << size;
    const std::string want = "brivel-cli: " + cut + ": encrypted document: " +
                             (size <= 1024 ? "the file is damaged (" : "can't read EncryptedPackage (");
    EXPECT_TRUE(damaged.err.starts_with(want)) << size << ": " << damaged.err;
  }
}

// What a command line prints, or nothing when it cannot run.
std::optional<std::string> capture(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

TEST(CliRun, TableCommandsOnTheHandbook) {
  const std::string out = scratch("table.docx");
  Outcome o = invoke(
      {"run", "--file", example("handbook.json"), "--cmd",
       R"~(select.range={"anchor":{"story":"body","path":[13,1,1,0],"off":0},"focus":{"story":"body","path":[13,1,2,0],"off":0}})~",
       "--cmd", "table.merge", "--cmd", "table.insertRowBelow", "--cmd", R"~(table.formula={"formula":"=count(above)"})~",
       "--cmd", R"~(table.sort={"column":0,"descending":true,"header":true})~", "--print", "--save", out});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("\ntable.formula: {\"result\":\"0\"}\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.err, "wrote " + out + "\n");
  // Read back by our own reader: the rows in their sorted order.
  Outcome text = invoke({"text", out});
  ASSERT_EQ(text.code, 0);
  EXPECT_NE(text.out.find("Equipment\tLocation\tSteward\tBooking\nLight table\tNorth windows\tAnyone\tFirst come\n"
                          "Large-format printer\tOffice\tInes W.\tCalendar\nKiln (cone 10)\tYard shed\tTomas R.\t48 h "
                          "notice\nEtching press\tBack room Mara K.\tSign-up sheet\n\t0\t\n"),
            std::string::npos)
      << text.out;

  // The peers read the same table.
  const std::optional<std::string> docx = capture(
      "/usr/bin/python3 -c 'import docx,sys\n"
      "t=docx.Document(sys.argv[1]).tables[0]\n"
      "print(len(t.rows), t.rows[1].cells[0].text, "
      "sum(1 for r in t.rows if r._tr.xpath(\"./w:tc/w:tcPr/w:gridSpan[@w:val=\\\"2\\\"]\")))' " + out +
      " 2>/dev/null");
  if (docx) {
    EXPECT_EQ(*docx, "6 Light table 2\n");
  }
  const std::optional<std::string> plain = capture("pandoc -f docx -t plain " + out + " 2>/dev/null");
  if (plain) {
    for (const char* cell : {"Equipment", "Light table", "Large-format", "Kiln (cone 10)", "Etching press",
                             "Back room", "Mara K.", "Sign-up sheet", "48 h notice"}) {
      EXPECT_NE(plain->find(cell), std::string::npos) << cell;
    }
  }
  if (!docx || !plain) GTEST_SKIP() << "python-docx or pandoc missing: the peers' reading was not checked";
}

TEST(CliRun, SavesInsideTheRunSayWhatTheyLeaveOut) {
  // A document with a picture, saved as DOCX by a command of the run:
  // what the save leaves out reaches standard error, with or without
  // --print.
  doc::Document with_picture;
  {
    doc::Paragraph p = doc::Paragraph::with_text("x", {});
    ASSERT_TRUE(p.insert_object(0, doc::InlineObject(doc::InlineObject::Image{}), doc::CharProps{}));
    with_picture.body = doc::BlockList{doc::para_block(std::move(p))};
  }
  const std::string source = scratch("picture.json");
  std::ofstream(source, std::ios::binary) << doc::write_document_file(with_picture);
  const std::string saved = scratch("picture.docx");
  for (const bool print : {false, true}) {
    std::vector<std::string> args = {"run", "--file", source, "--cmd",
                                     "file.saveAs={\"path\": \"" + saved + "\"}"};
    if (print) args.push_back("--print");
    Outcome o = invoke(args);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "warning: " + saved +
                         ": left out 1 picture or drawing that can't be written (a picture without its bytes, a "
                         "chart or diagram, a nested group)\n")
        << print;
    EXPECT_EQ(o.out.starts_with("file.saveAs: {"), print) << o.out;
  }

  // A pandoc-made DOCX with a picture and a footnote, saved over itself:
  // its notes, styles, lists and its picture are written, and nothing is
  // left out to be said, with --print or not.
  // (make_pandoc_fixture.sh remakes the file.)
  const std::string fixture = std::string(BRIVEL_TEST_DATA) + "/pandoc_picture_note.docx";
  const std::string in = scratch("in.docx");
  for (const bool print : {false, true}) {
    std::filesystem::copy_file(fixture, in, std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> args = {"run", "--file", in, "--cmd", "file.save", "--cmd", "file.save"};
    if (print) args.push_back("--print");
    Outcome save = invoke(args);
    ASSERT_EQ(save.code, 0) << save.err;
    EXPECT_EQ(save.err, "") << print;
  }
  // Saving with --save after a save command does not say it twice.
  std::filesystem::copy_file(fixture, in, std::filesystem::copy_options::overwrite_existing);
  Outcome both = invoke({"run", "--file", in, "--cmd", "file.save", "--save", scratch("again.docx")});
  ASSERT_EQ(both.code, 0) << both.err;
  EXPECT_EQ(both.err, "wrote " + scratch("again.docx") + "\n");
  EXPECT_NE(read_file(in), read_file(fixture));
  // The text pandoc gives the file is what we read of it, before and after.
  const std::string peer = read_file(std::string(BRIVEL_TEST_DATA) + "/pandoc_picture_note.txt");
  EXPECT_TRUE(peer.starts_with("Field notes\n\nA paragraph with a note.[1]\n")) << peer;
  for (const std::string& file : {fixture, in}) {
    Outcome text = invoke({"text", file});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_TRUE(text.out.starts_with("Field notes\nA paragraph with a note.")) << text.out;
  }

  Outcome clean = invoke({"run", "--cmd", "document.setText={\"text\": \"x\"}", "--cmd",
                          "file.saveAs={\"path\": \"" + scratch("clean.json") + "\"}"});
  EXPECT_EQ(clean.code, 0);
  EXPECT_EQ(clean.err, "");
}

TEST(CliDocuments, PipesAndDevicesAreRefusedAtOnce) {
  // Nothing is read from a device or a pipe, and a pipe named as the output
  // stays a pipe.
  Outcome zero = invoke({"text", "/dev/zero"});
  EXPECT_EQ(zero.code, 1);
  EXPECT_EQ(zero.out, "");
  EXPECT_EQ(zero.err, "brivel-cli: /dev/zero: not a regular file\n");

  const std::string fifo = scratch("f.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Outcome convert = invoke({"convert", example("handbook.json"), fifo});
  EXPECT_EQ(convert.code, 1);
  EXPECT_EQ(convert.err, "brivel-cli: " + fifo + ": the target is not a regular file\n");
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  // Opening the pipe neither waits for a writer nor reads it.
  Outcome read_pipe = invoke({"text", fifo});
  EXPECT_EQ(read_pipe.code, 1);
  EXPECT_EQ(read_pipe.err, "brivel-cli: " + fifo + ": not a regular file\n");
}

TEST(CliDocuments, AFileThatWouldBuildTooMuchIsRefused) {
  // 200 empty cells: read under the usual bound, refused under one of 20
  // bytes per byte of the file, with the reader's message and nothing out.
  std::string rows;
  for (int r = 0; r < 4; ++r) {
    rows += r ? R"(,{"cells":[)" : R"({"cells":[)";
    for (int c = 0; c < 50; ++c) rows += c ? R"(,{"blocks":[]})" : R"({"blocks":[]})";
    rows += "]}";
  }
  const std::string path = scratch("cells.json");
  std::ofstream(path) << R"({"body":[{"kind":"table","grid":[],"rows":[)" << rows << "]}]}";
  ASSERT_EQ(std::filesystem::file_size(path), 2894u);
  Outcome usual = invoke({"text", path});
  EXPECT_EQ(usual.code, 0) << usual.err;
  doc::ScopedDocumentFileBound lowered({.floor = 0, .per_byte = 20});
  Outcome refused = invoke({"text", path});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "brivel-cli: " + path +
                             ": the file describes more than its size allows: over 57880 bytes of blocks, runs, rows, "
                             "cells and objects for its 2894 bytes at line 1 column 1797\n");
}

TEST(CliRun, MalformedCommandsGiveOneLine) {
  std::string deep(200, '[');
  struct Case {
    std::string cmd;
    std::string err;
  } cases[] = {
      {"no.such", "brivel-cli: no.such: unknown command `no.such`\n"},
      {"file.info=", "brivel-cli: file.info: bad JSON params: EOF while parsing a value at line 1 column 0\n"},
      {"file.info={bad", "brivel-cli: file.info: bad JSON params: key must be a string at line 1 column 2\n"},
      {"file.info=" + deep, "brivel-cli: file.info: bad JSON params: recursion limit exceeded at line 1 column 128\n"},
      {"file.setAuthor={}", "brivel-cli: file.setAuthor: bad parameters: `name` (string) is required\n"},
      {"=1", "brivel-cli: : unknown command ``\n"},
  };
  for (const auto& c : cases) {
    Outcome o = invoke({"run", "--cmd", c.cmd, "--cmd", "document.text", "--print"});
    EXPECT_EQ(o.code, 1) << c.cmd;
    // The run stops at the failure: the later command never printed.
    EXPECT_EQ(o.out, "") << c.cmd;
    EXPECT_EQ(o.err, c.err) << c.cmd;
  }
  Outcome author = invoke({"run", "--author", " "});
  EXPECT_EQ(author.err, "brivel-cli: --author: bad parameters: `name` must not be blank\n");
}

TEST(CliRun, FindCollapseGoToAndZoom) {
  Outcome o = invoke({"run", "--file", example("handbook.json"), "--cmd",
                      R"(select.text={"text":"studio","occurrence":3})", "--cmd", R"(select.collapse={"end":true})",
                      "--cmd", R"(edit.goto={"paragraph":22})", "--cmd", "view.zoomIn", "--cmd", "view.state",
                      "--print"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  std::istringstream lines(o.out);
  std::string line;
  std::vector<std::string> out;
  while (std::getline(lines, line)) out.push_back(line);
  ASSERT_EQ(out.size(), 5u) << o.out;
  EXPECT_EQ(out[0], R"(select.text: {"anchor":{"off":12,"path":[14],"story":"body"},)"
                    R"("focus":{"off":18,"path":[14],"story":"body"}})");
  EXPECT_EQ(out[1], R"(select.collapse: {"anchor":{"off":18,"path":[14],"story":"body"},)"
                    R"("focus":{"off":18,"path":[14],"story":"body"}})");
  EXPECT_EQ(out[2], R"(edit.goto: {"anchor":{"off":0,"path":[13,2,0,0],"story":"body"},)"
                    R"("focus":{"off":0,"path":[13,2,0,0],"story":"body"}})");
  EXPECT_EQ(out[3], R"(view.zoomIn: {"fit":"","zoom":1.100000023841858})");
  EXPECT_TRUE(out[4].starts_with(R"(view.state: {"accessibilityPane":false,)")) << out[4];
  EXPECT_TRUE(out[4].ends_with(R"("webWidth":800.0,"zoom":1.100000023841858})")) << out[4];

  // The CLI's sessions have pages, so the page moves run.
  Outcome moved = invoke({"run", "--file", example("handbook.json"), "--cmd", "caret.down"});
  EXPECT_EQ(moved.code, 0);
  EXPECT_EQ(moved.err, "");
}

TEST(CliListings, NavigationCommandsInOrder) {
  // The caret, column, edit and view modules, in registration order.
  const std::vector<std::string> expected = {
      "caret.left", "caret.right", "caret.up", "caret.down", "caret.wordLeft", "caret.wordRight", "caret.home",
      "caret.end", "caret.paraUp", "caret.paraDown", "caret.docStart", "caret.docEnd", "caret.pageUp",
      "caret.pageDown", "caret.set", "select.all", "select.range", "select.word", "select.sentence",
      "select.paragraph", "select.dragUnit", "select.line", "select.text", "select.collapse", "select.column",
      "edit.goto", "edit.goBack", "view.marks", "view.printLayout", "view.webLayout", "view.draft", "view.outline",
      "view.readMode", "view.hideWhiteSpace", "view.focus", "view.ruler", "view.gridlines", "table.viewGridlines",
      "view.navigationPane", "view.zoom", "view.zoom100", "view.zoomIn", "view.zoomOut", "view.onePage",
      "view.multiplePages", "view.pageWidth", "view.darkMode", "view.stylesPane", "view.commentsPane",
      "view.accessibilityPane", "view.altTextPane", "view.newWindow", "view.split", "view.state"};
  ASSERT_EQ(expected.size(), 54u);
  Outcome table = invoke({"commands"});
  ASSERT_EQ(table.code, 0);
  std::istringstream lines(table.out);
  std::string line;
  std::vector<std::string> ids;
  while (std::getline(lines, line)) {
    const std::string id = line.substr(0, line.find(' '));
    if (std::find(expected.begin(), expected.end(), id) != expected.end()) ids.push_back(id);
  }
  EXPECT_EQ(ids, expected);
  EXPECT_NE(table.out.find("select.all                       Select All                           Mod+A                    "
                           "Home \u203a Editing \u203a Select\n"),
            std::string::npos);

  // The catalog rows these commands provide, per ribbon tab.
  Outcome report = invoke({"parity"});
  ASSERT_EQ(report.code, 0);
  const json::Value parity = json::parse(report.out).value();
  std::map<std::string, uint64_t> live;
  for (const json::Value& tab : *parity.get("tabs")->as_array()) {
    live[tab.get("tab")->string_value()] = *tab.get("live")->as_u64();
  }
  EXPECT_GE(live["View"], 19u);
  EXPECT_GE(live["Editing"], 15u);
  EXPECT_GE(live["Home"], 3u);
  EXPECT_GE(live["Review"], 1u);
  EXPECT_GE(live["Table Layout"], 1u);
}

TEST(CliListings, CommandsAndParity) {
  const size_t commands = engine::cmd::registry().size();
  Outcome table = invoke({"commands"});
  ASSERT_EQ(table.code, 0);
  EXPECT_EQ(static_cast<size_t>(std::count(table.out.begin(), table.out.end(), '\n')), commands);
  EXPECT_NE(table.out.find("file.new                         New"), std::string::npos);

  Outcome json_list = invoke({"commands", "--json"});
  ASSERT_EQ(json_list.code, 0);
  json::Value list = json::parse(json_list.out).value();
  EXPECT_EQ(list.as_array()->size(), commands);
  EXPECT_EQ(list.at(0)->as_object()->size(), 6u);

  Outcome report = invoke({"parity"});
  ASSERT_EQ(report.code, 0);
  json::Value parity = json::parse(report.out).value();
  EXPECT_NE(parity.get("live"), nullptr);
  EXPECT_NE(parity.get("tabs"), nullptr);

  Outcome markdown = invoke({"parity", "--markdown"});
  ASSERT_EQ(markdown.code, 0);
  EXPECT_TRUE(markdown.out.starts_with("# Brivel feature parity\n\nGenerated by `")) << markdown.out;
  EXPECT_NE(markdown.out.find("\n## Missing\n\n"), std::string::npos);
}

TEST(CliOutput, ClosedStdoutEndsQuietly) {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  std::FILE* out = ::fdopen(fds[1], "w");
  std::FILE* err = std::tmpfile();
  int code = run_main({"commands"}, Streams{out, err});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(slurp(err), "");
  std::fclose(out);
  std::fclose(err);
}

// Typing with AutoFormat through `run`: a bulleted item from "* ", a table
// from "+---+--+" and a character from its code, saved as a document file.
TEST(CliRun, TypedListTableAndCharacterAreSaved) {
  const ::brivel::test::TempDir dir("brivel-cli-typed");
  const std::string out = (dir.path() / "typed.docx").string();
  Outcome o = invoke({"run", "--cmd", R"(text.insert={"text":"*"})", "--cmd", R"(text.insert={"text":" "})", "--cmd",
                      R"(text.insert={"text":"One"})", "--cmd", "text.newParagraph", "--cmd", "text.newParagraph",
                      "--cmd", R"(text.insert={"text":"+---+--+"})", "--cmd", "text.newParagraph", "--cmd",
                      R"(text.insert={"text":"00e9"})", "--cmd", "text.toggleUnicode", "--print", "--save", out});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("text.toggleUnicode: {\"anchor\":{\"off\":2,\"path\":[1,0,0,0],\"story\":\"body\"}"),
            std::string::npos)
      << o.out;
  // Read back by our own reader: the list item, the table's first cell.
  Outcome text = invoke({"text", out});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_NE(text.out.find("One"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\u00E9"), std::string::npos) << text.out;

  if (std::system("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python-docx (Debian's python3-docx for /usr/bin/python3) is missing";
  }
  const std::string script = (dir.path() / "peer.py").string();
  std::ofstream(script) << "import sys, docx\n"
                           "d = docx.Document(sys.argv[1])\n"
                           "for p in d.paragraphs:\n"
                           "    if p.text == 'One':\n"
                           "        num = p._p.pPr is not None and p._p.pPr.numPr is not None\n"
                           "        print('list', p.style.name.lower(), num)\n"
                           "t = d.tables[0]\n"
                           "print('table', len(t.rows), len(t.columns), t.cell(0, 0).text)\n"
                           "print('widths', ' '.join('%.1f' % c.width.pt for c in t.columns))\n";
  const std::string result = (dir.path() / "peer.txt").string();
  const std::string command = "/usr/bin/python3 " + script + " " + out + " > " + result;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(result);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "list list paragraph True\ntable 1 2 \u00E9\nwidths 280.8 187.2\n");
}

}  // namespace
}  // namespace brivel::cli

namespace brivel::cli {
namespace {

std::string layout_data(std::string_view name) {
  return std::string(BRIVEL_TEST_DATA) + "/../../layout/data/" + std::string(name);
}

// Width and height of a PNG from its header.
std::pair<uint32_t, uint32_t> png_size(const std::string& bytes) {
  const auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

TEST(CliRender, PagesOfAWordDocument) {
  const std::string out = scratch("prose.png");
  Outcome o = invoke({"render", layout_data("lo/prose-serif.docx"), out, "--page", "2"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(png_size(read_file(out)), (std::pair<uint32_t, uint32_t>{1224, 1584}));
  Outcome missing = invoke({"render", layout_data("lo/prose-serif.docx"), out, "--page", "99"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "brivel-cli: page 99 does not exist (the document has 4 pages)\n");
}

TEST(CliRender, MarkupWidensThePageForBalloons) {
  const std::string out = scratch("comments.png");
  Outcome o = invoke({"convert", layout_data("comments.docx"), out, "--markup"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(png_size(read_file(out)), (std::pair<uint32_t, uint32_t>{(612 + 216) * 2, 792 * 2}));
  Outcome plain = invoke({"render", layout_data("comments.docx"), out, "--scale", "1"});
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(png_size(read_file(out)).first, 612u);
  Outcome marked = invoke({"render", layout_data("comments.docx"), out, "--scale", "1", "--markup"});
  ASSERT_EQ(marked.code, 0) << marked.err;
  EXPECT_EQ(png_size(read_file(out)).first, 828u);
}

}  // namespace
}  // namespace brivel::cli
