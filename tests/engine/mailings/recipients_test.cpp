// Loading recipient lists: delimited text, files of any encoding, Base64
// data, workbooks and JSON rows; field names, the address map and the
// merge kind.

#include "engine/cmd/insert/base64.h"
#include "engine/cmd/mailings/mailings.h"
#include "formats/sheet/sheet.h"
#include "mailings_support.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace brivel::engine {
namespace {

using namespace mailings_test;
namespace bt = ::brivel::test;

// Building the parameters as a value lets the cases hold quotes, tabs and carriage returns without
// JSON escaping by hand.
json::Value csv_params(std::string_view csv, bool headers) {
  return json::Value::object({{"csv", json::Value(csv)}, {"headers", json::Value(headers)}});
}

// Reads the list back through the command itself: without parameters, mailings.editRecipients
// lists the recipients and doesn't replace them.
std::vector<std::vector<std::string>> list_rows(Session& s) {
  std::vector<std::vector<std::string>> out;
  const json::Value listed = ok(s, "mailings.editRecipients");
  for (const json::Value& row : *listed.get("rows")->as_array()) {
    std::vector<std::string> cells;
    for (const json::Value& c : *row.as_array()) cells.push_back(c.string_value());
    out.push_back(std::move(cells));
  }
  return out;
}

std::vector<std::string> list_fields(Session& s) {
  std::vector<std::string> out;
  const json::Value listed = ok(s, "mailings.editRecipients");
  for (const json::Value& f : *listed.get("headers")->as_array()) {
    out.push_back(f.string_value());
  }
  return out;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(MailingsRecipients, DelimitedTextIsReadCellByCell) {
  struct Case {
    const char* name;
    std::string csv;
    Rows rows;
  };
  // The first line decides the delimiter by count. "a,b,c;d" has two commas to one semicolon, so
  // the comma wins; "a;b,c" has one of each, and the semicolon is taken. Without any delimiter it
  // is the tab, which is why "a,b" in the second line stays one cell.
  const Case cases[] = {
      {"one semicolon", "x;y\n1;2", {{"x", "y"}, {"1", "2"}}},
      {"comma and semicolon tie: semicolon", "a;b,c\n1;2", {{"a", "b,c"}, {"1", "2"}}},
      {"comma and tab tie: tab", "a\tb,c\n1\t2", {{"a", "b,c"}, {"1", "2"}}},
      {"more commas win", "a,b,c;d\n1,2,3", {{"a", "b", "c;d"}, {"1", "2", "3"}}},
      {"no delimiter: tab", "name\na,b", {{"name"}, {"a,b"}}},
      {"a quote opens quoting anywhere", "x\"y,z\"w", {{"xy,zw"}}},
      {"doubled quotes", "\"a\"\"b\",c", {{"a\"b", "c"}}},
      {"quoted line feed and delimiter", "a,b\n\"l1\nl2\",x\ny,\"p,q\"", {{"a", "b"}, {"l1\nl2", "x"}, {"y", "p,q"}}},
      {"quoted delimiters count in the first line", "\"a;b\"\nc;d", {{"a;b", ""}, {"c", "d"}}},
      {"quote at the end", "a,\"b", {{"a", "b"}}},
      {"carriage returns end rows", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
      {"CRLF once", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"CR then CRLF: an empty row between, dropped", "a,b\r\r\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"empty and delimiter-only rows dropped, a blank kept", "a,b\n\n,,\n \nc,d", {{"a", "b"}, {" ", ""}, {"c", "d"}}},
      {"a first line with CR before LF", "a;b\r\n1;2", {{"a", "b"}, {"1", "2"}}},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    // Without headers the first line is a record like the others, so its cells can be checked as
    // well.
    ASSERT_TRUE(s.run("mailings.recipients", csv_params(c.csv, false))) << c.name;
    EXPECT_EQ(list_rows(s), c.rows) << c.name;
    // The reader's own rows, before any padding.
    const Rows parsed = cmd::mailings::parse_csv(c.csv);
    // Only the row counts are compared, because the list fills short rows up to the widest. In the
    // case of the quoted delimiter the first line is the single cell "a;b", and the list shows an
    // empty second cell beside it.
    ASSERT_EQ(parsed.size(), c.rows.size()) << c.name;
  }
}

TEST(MailingsRecipients, HeaderRowNamesTheFields) {
  struct Case {
    std::string csv;
    bool headers;
    std::vector<std::string> fields;
    Rows rows;
  };
  // In "Name, ,name" the blank header is named after its position, "Column 2", and the last
  // repeats the first apart from case, so it becomes "name 2". With a header, its width is the
  // limit: "1,2,3,4" under "A,B" keeps two cells. Without one the widest row sets the width, and
  // "a,b" is filled up to three.
  const Case cases[] = {
      {"Name, ,name\n1,2,3", true, {"Name", "Column 2", "name 2"}, {{"1", "2", "3"}}},
      {" City ,Zip\nOslo", true, {"City", "Zip"}, {{"Oslo", ""}}},
      {"A,B\n1,2,3,4", true, {"A", "B"}, {{"1", "2"}}},
      {"a,b\n1,2,3", false, {"Column 1", "Column 2", "Column 3"}, {{"a", "b", ""}, {"1", "2", "3"}}},
      {"Only,Header", true, {"Only", "Header"}, {}},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    const auto r = s.run("mailings.recipients", csv_params(c.csv, c.headers));
    ASSERT_TRUE(r) << c.csv;
    EXPECT_EQ(list_fields(s), c.fields) << c.csv;
    EXPECT_EQ(list_rows(s), c.rows) << c.csv;
    // The header is not counted as a record, so a list with nothing but a header reports 0.
    EXPECT_EQ(r->get("records")->u64_value(), c.rows.size());
  }
}

TEST(MailingsRecipients, ReadingStopsAfterAHeaderAndAHundredThousandRecords) {
  std::string csv = "N\n";
  // One record more than the limit, each holding its own number, so the last one kept shows where
  // reading stopped.
  for (int i = 1; i <= 100'001; ++i) csv += std::to_string(i) + "\n";
  Session s = real_session({""});
  const json::Value r = ok(s, "mailings.recipients", csv_params(csv, true).to_compact());
  EXPECT_EQ(r.get("records")->u64_value(), 100'000u);
  EXPECT_EQ(s.merge.rows.back(), std::vector<std::string>{"100000"});
  // The parser knows nothing of headers and stops at 100,001 rows, which leaves room for a header
  // and 100,000 records.
  EXPECT_EQ(cmd::mailings::parse_csv(csv).size(), 100'001u);
}

TEST(MailingsRecipients, JsonRowsByNameOrByPosition) {
  struct Case {
    const char* params;
    std::string outcome;
    Rows rows;
  };
  // Without `fields` the names are gathered from all the objects, and a value that is missing or
  // null becomes an empty cell. Given field names are trimmed but the keys of a row are not: " p "
  // names the field "p", so the row's own " p " matches nothing and its 1.5 is counted as outside
  // the fields. `rows` wins over `csv` even when it is empty, and a `fields` that is no array
  // counts as missing.
  const Case cases[] = {
      {R"({"rows": [{"b": 1, "a": true}, {"c": null}]})", R"({"fields":["a","b","c"],"records":2})",
       {{"true", "1", ""}, {"", "", ""}}},
      {R"({"rows": [["x"], 5], "fields": ["p", "q"]})",
       R"({"fields":["p","q"],"records":1,"warnings":["1 entry of `rows` neither an object nor an array passed over"]})",
       {{"x", ""}}},
      {R"({"rows": [{"q": [1, {"k": "v"}], " p ": 1.5}, "s", null], "fields": [" p ", "q"]})",
       R"({"fields":["p","q"],"records":1,"warnings":["2 entries of `rows` neither an object nor an array passed over","1 value outside the fields passed over"]})",
       {{"", "[1,{\"k\":\"v\"}]"}}},
      {R"({"rows": [{"p": 1.5}], "fields": ["p"]})", R"({"fields":["p"],"records":1})", {{"1.5"}}},
      {R"({"rows": [], "csv": "a\n1"})", R"({"fields":[],"records":0})", {}},
      {R"({"rows": [{"a": 1}, ["x"]]})", "bad parameters: `fields` is required when `rows` are arrays", {}},
      {R"({"rows": [["x"]], "fields": "p"})", "bad parameters: `fields` is required when `rows` are arrays", {}},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    EXPECT_EQ(outcome(s, "mailings.recipients", c.params), c.outcome) << c.params;
    // Also checked for the refused cases, where a fresh session must still have no rows.
    EXPECT_EQ(s.merge.rows, c.rows) << c.params;
  }
}

TEST(MailingsRecipients, WhatALoadPassesOverIsSaid) {
  // F0 to F1000 makes 1001 columns, one more than are read.
  std::string wide = "F0";
  for (int i = 1; i <= 1000; ++i) wide += ",F" + std::to_string(i);
  // The loop runs from 0 through 100,000, so this has 100,001 records, one past the limit; the
  // next text has exactly 100,000.
  std::string tall = "N\n";
  for (int i = 0; i <= 100'000; ++i) tall += "x\n";
  std::string full = "N\n";
  for (int i = 0; i < 100'000; ++i) full += "x\n";
  json::Value many_rows = json::Value::array();
  for (int i = 0; i <= 100'000; ++i) many_rows.push(json::Value::array({json::Value("x")}));
  struct Case {
    const char* name;
    json::Value params;
    std::string warnings;
  };
  // In "1,2,3," the trailing comma opens an empty fourth cell, which is not counted: only the 3
  // and the 6 lie beyond the two fields. The wide header is cut to 1000 fields, so its row has one
  // cell too many. The blank lines after exactly 100,000 records are no records and must not bring
  // up the limit's warning.
  const Case cases[] = {
      {"clean", params(R"({"csv": "A,B\n1,2"})"), "null"},
      {"cells past the header", params(R"({"csv": "A,B\n1,2,3,\n4,5,6"})"),
       R"(["2 cells beyond the 2 fields passed over"])"},
      {"a header wider than the limit", json::Value::object({{"csv", json::Value(wide + "\n" + wide)}}),
       R"(["only the first 1000 columns are read","1 cell beyond the 1000 fields passed over"])"},
      {"rows past the limit", json::Value::object({{"csv", json::Value(tall)}}),
       R"(["only the first 100000 records are read"])"},
      {"exactly the limit", json::Value::object({{"csv", json::Value(full + "\n\n")}}), "null"},
      {"JSON entries skipped", params(R"({"rows": [{"a": 1}, 2, "s", null]})"),
       R"(["3 entries of `rows` neither an object nor an array passed over"])"},
      {"JSON values outside the fields", params(R"({"rows": [{"a": 1, "b": 2}, ["x", "y"]], "fields": ["a"]})"),
       R"(["2 values outside the fields passed over"])"},
      {"JSON rows past the limit", json::Value::object({{"rows", many_rows}, {"fields", params(R"(["N"])")}}),
       R"(["only the first 100000 records are read"])"},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    const auto r = s.run("mailings.recipients", c.params);
    ASSERT_TRUE(r) << c.name;
    // The key is absent when nothing was passed over, which the cases write as "null".
    const json::Value* warnings = r->get("warnings");
    EXPECT_EQ(warnings ? warnings->to_compact() : "null", c.warnings) << c.name;
  }
}

// One command does both jobs: without rows it lists what is loaded, and with rows it loads them
// under the same rules as mailings.recipients. Before any load there is nothing to list, and it is
// refused.
TEST(MailingsRecipients, EditingReplacesOrListsTheRecipients) {
  Session s = real_session({""});
  EXPECT_EQ(outcome(s, "mailings.editRecipients"),
            "not available: mailings.editRecipients: select recipients first");
  load_csv(s, "Name,City\nAnn,Oslo");
  EXPECT_EQ(outcome(s, "mailings.editRecipients"), R"({"headers":["Name","City"],"rows":[["Ann","Oslo"]]})");
  // Rows given as arrays need `fields` even though the loaded list has names; those are not taken
  // over.
  EXPECT_EQ(outcome(s, "mailings.editRecipients", R"({"rows": [["Bo", "Rome"]]})"),
            "bad parameters: `fields` is required when `rows` are arrays");
  EXPECT_EQ(outcome(s, "mailings.editRecipients", R"({"rows": [["Bo", "Rome"]], "fields": ["N", "C"]})"),
            R"({"fields":["N","C"],"records":1})");
  EXPECT_EQ(s.merge.rows, (Rows{{"Bo", "Rome"}}));
}

TEST(MailingsRecipients, AFailedLoadKeepsTheList) {
  struct Case {
    const char* params;
    std::string error;
  };
  // A source of the wrong type counts as absent, so a number for `csv` and an object for `rows`
  // give the same error as no source at all. Text made only of line ends has no rows and is an
  // empty list, not a missing one.
  const Case cases[] = {
      {"{}", "bad parameters: `csv`, `path`, `data` or `rows` required"},
      {"[1]", "bad parameters: `csv`, `path`, `data` or `rows` required"},
      {R"({"csv": 1, "rows": {}})", "bad parameters: `csv`, `path`, `data` or `rows` required"},
      {R"({"csv": ""})", "the recipient list is empty"},
      {R"({"csv": "\r\n\n"})", "the recipient list is empty"},
      {R"({"data": "a*b"})", "bad parameters: `data` isn't valid base64"},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    load_csv(s, "Name\nAnn\nBo");
    // Moves from record 0 to record 1, so that a failed load which reset the position would show
    // below.
    ok(s, "mailings.next");
    EXPECT_EQ(outcome(s, "mailings.recipients", c.params), c.error) << c.params;
    EXPECT_EQ(s.merge.rows, (Rows{{"Ann"}, {"Bo"}})) << c.params;
    EXPECT_EQ(s.merge.current, 1u) << c.params;
  }
}

TEST(MailingsRecipients, FilesAndDataAreDecodedAsText) {
  bt::TempDir dir("brivel-mailings");
  const auto write = [&](const std::string& name, const std::string& bytes) {
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before the path is handed to a command.
    std::ofstream(dir.path() / name, std::ios::binary) << bytes;
    return (dir.path() / name).string();
  };
  // "Näme;Ort\nÅsa;Köln" in UTF-16 little-endian with its mark, and in
  // Windows-1252 without one.
  std::string utf16 = "\xFF\xFE";
  // Splits each UTF-16 unit into its low and then its high byte, which gives little-endian order
  // whatever the machine's own order is.
  for (char16_t u : std::u16string(u"N\u00e4me;Ort\nÅsa;K\u00f6ln")) {
    utf16 += static_cast<char>(u & 0xFF);
    utf16 += static_cast<char>(u >> 8);
  }
  // A \x escape takes in every hex digit that follows; here the letters after each one are m, s
  // and l, so it ends after two digits.
  const std::string cp1252 = "N\xE4me;Ort\n\xC5sa;K\xF6ln";
  // Both encodings must come out as the same UTF-8 text.
  const Rows expected = {{"\u00c5sa", "K\u00f6ln"}};
  for (const std::string& bytes : {utf16, cp1252}) {
    Session s = real_session({""});
    const std::string path = write("list.txt", bytes);
    EXPECT_EQ(outcome(s, "mailings.recipients", json::Value::object({{"path", json::Value(path)}}).to_compact()),
              "{\"fields\":[\"N\u00e4me\",\"Ort\"],\"records\":1}");
    EXPECT_EQ(s.merge.rows, expected);
    const std::vector<uint8_t> raw(bytes.begin(), bytes.end());
    Session d = real_session({""});
    // The blank before the Base64 text and the line feed after it must be ignored. `data` goes
    // before `path`: the file named here doesn't exist, and the load still succeeds.
    const json::Value data = json::Value::object({{"data", json::Value(" " + cmd::insert::base64_encode(raw) + "\n")},
                                                  {"path", json::Value("never/read.csv")}});
    ASSERT_TRUE(d.run("mailings.recipients", data));
    EXPECT_EQ(d.merge.rows, expected);
  }
}

TEST(MailingsRecipients, OnlyRegularFilesOfBoundedSizeAreRead) {
  bt::TempDir dir("brivel-mailings");
  const std::string fifo = (dir.path() / "pipe.csv").string();
  // Needs a file system that has named pipes; without the pipe neither its case nor the watcher
  // means anything, so the test stops here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = (dir.path() / "big.csv").string();
  {
    std::ofstream out(big, std::ios::binary);
    out << "Name\nAnn\n";
  }
  // One byte over 64 MB, the smallest size that is refused. The stream above is closed by its own
  // block first, so no later write can change the length.
  std::filesystem::resize_file(big, (64u << 20) + 1);
  const std::string missing = (dir.path() / "missing.csv").string();

  struct Case {
    std::string path;
    std::string error;
  };
  // Each error starts with the path as it was given. The directory and the missing file are
  // reported in the system's own words, the pipe and the oversized file in the command's.
  const Case cases[] = {
      {fifo, fifo + ": not a regular file"},
      {dir.path().string(), dir.path().string() + ": Is a directory"},
      {big, big + ": recipient lists larger than 64 MB are not read"},
      {missing, missing + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    // A pipe is refused without being opened for reading (which would wait
    // for a writer): a watcher that finds a reader at the pipe's other end
    // says so, and lets that reader go by opening and closing it.
    std::atomic<bool> finished{false}, read_the_pipe{false};
    std::thread watcher([&] {
      while (!finished.load()) {
        // Opening a pipe for writing with O_NONBLOCK fails at once while nobody has it open for
        // reading, so a descriptor here means that the command opened it.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          read_the_pipe = true;
          ::close(fd);
        }
        std::this_thread::yield();
      }
    });
    EXPECT_EQ(outcome(s, "mailings.recipients", json::Value::object({{"path", json::Value(c.path)}}).to_compact()),
              c.error);
    // Set only after the command has returned, so the watcher looks for as long as the load runs.
    // Joining it before the flag is read makes its last finding visible.
    finished = true;
    watcher.join();
    EXPECT_FALSE(read_the_pipe) << c.path;
    EXPECT_TRUE(s.merge.fields.empty());
  }
  struct stat st {};
  // The pipe must still be there as a pipe, neither removed nor replaced by a file.
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A confined session reads nothing outside its folder.
  bt::TempDir inside("brivel-mailings-in");
  Session s = real_session({""});
  // From here on the session's file access is tied to this folder, and the label is what its
  // refusals call the folder.
  s.files = io::FileAccess::beneath(inside.path(), "the test folder");
  {
    // The file exists and holds a proper list, so the refusal can only come from where it lies.
    std::ofstream(dir.path() / "outside.csv") << "Name\nAnn\n";
  }
  const std::string outside = (dir.path() / "outside.csv").string();
  const auto refused = s.run("mailings.recipients", json::Value::object({{"path", json::Value(outside)}}));
  ASSERT_FALSE(refused);
  // Only the folder's label is looked for, which leaves the rest of the message free to change.
  EXPECT_NE(refused.error().message().find("the test folder"), std::string::npos) << refused.error().message();
  EXPECT_TRUE(s.merge.rows.empty());
}

TEST(MailingsRecipients, WorkbooksAskForASheetOrReadTheChosenOne) {
  const std::string book = bt::data_path("three.xlsx");
  const json::Value path = json::Value(book);
  struct Case {
    std::optional<json::Value> sheet;
    std::string outcome;
  };
  // A missing sheet and a null one both ask for a choice. Numbers count from 1, so 2 is South;
  // names are matched after trimming and without regard to case. 1.0 is refused although its value
  // is whole, so a number has to be written as an integer.
  const Case cases[] = {
      {std::nullopt, R"({"chooseSheet":true,"sheets":["North","South","East"]})"},
      {json::Value(nullptr), R"({"chooseSheet":true,"sheets":["North","South","East"]})"},
      {json::Value(2), R"({"fields":["Name","City"],"records":1,"sheet":"South"})"},
      {json::Value(" south "), R"({"fields":["Name","City"],"records":1,"sheet":"South"})"},
      {json::Value("East"), R"({"fields":["Name","City"],"records":2,"sheet":"East"})"},
      {json::Value(0), "bad parameters: `sheet` must be a sheet name or number"},
      {json::Value(-1), "bad parameters: `sheet` must be a sheet name or number"},
      {json::Value(1.5), "bad parameters: `sheet` must be a sheet name or number"},
      {json::Value(1.0), "bad parameters: `sheet` must be a sheet name or number"},
      {json::Value(true), "bad parameters: `sheet` must be a sheet name or number"},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    // A list is loaded beforehand so that it can be seen whether a question or an error leaves it
    // alone.
    load_csv(s, "Old\nlist");
    json::Value p = json::Value::object({{"path", path}});
    if (c.sheet) p.set("sheet", *c.sheet);
    const std::string got = cmd_test::outcome_of(s, "mailings.recipients", p);
    EXPECT_EQ(got, c.outcome) << (c.sheet ? c.sheet->to_compact() : "none");
    // Only a finished load reports the key "sheet". The closing quote in the search keeps it from
    // matching "sheets" in the question, and the error text has the word in backquotes.
    if (got.find("\"sheet\"") == std::string::npos) {
      EXPECT_EQ(s.merge.fields, std::vector<std::string>{"Old"});
    }
  }
  // The second sheet's record, and a sheet number past the last.
  Session s = real_session({""});
  ok(s, "mailings.recipients", json::Value::object({{"path", path}, {"sheet", json::Value(2)}}).to_compact());
  EXPECT_EQ(s.merge.rows, (Rows{{"Sam", "Leeds"}}));
  const auto past = s.run("mailings.recipients", json::Value::object({{"path", path}, {"sheet", json::Value(4)}}));
  ASSERT_FALSE(past);
  // A well-formed number that names no sheet is a failure of the load, not a bad parameter like 0
  // or -1.
  EXPECT_EQ(past.error().kind(), CmdError::Kind::Failed);
}

TEST(MailingsRecipients, ANameDecidesWorkbookOrTextBeforeTheContent) {
  // Text bytes under a workbook name are read as a workbook, and fail as
  // the workbook reader says; workbook bytes under a text name are still a
  // workbook.
  const std::string text = "Name\nAnn\n";
  const std::vector<uint8_t> text_bytes(text.begin(), text.end());
  const std::string encoded = cmd::insert::base64_encode(text_bytes);
  Session s = real_session({""});
  // With `data` given, the path serves only for its name, and the extension counts in capitals
  // too.
  const auto r = s.run("mailings.recipients",
                       json::Value::object({{"data", json::Value(encoded)}, {"path", json::Value("list.XLSX")}}));
  ASSERT_FALSE(r);
  // The expected text is taken from the workbook reader for the same bytes, so the test doesn't
  // fix its wording.
  EXPECT_EQ(r.error().message(), formats::sheet::sheet_names(text_bytes).error().text);

  const std::vector<uint8_t> book = bt::read_bytes(bt::data_path("three.xlsx"));
  // The sheet is chosen here, since a workbook with three sheets would otherwise be answered with
  // a question.
  const json::Value as_csv = json::Value::object({{"data", json::Value(cmd::insert::base64_encode(book))},
                                                  {"path", json::Value("list.csv")},
                                                  {"sheet", json::Value(1)}});
  EXPECT_EQ(cmd_test::outcome_of(s, "mailings.recipients", as_csv),
            R"({"fields":["Name","City"],"records":2,"sheet":"North"})");
}

TEST(MailingsRecipients, ExtensionsOfPaths) {
  // The extension comes back in lower case and is looked for after the last slash or backslash, so
  // the dot in "dir.x/file" doesn't count. "a." has an extension that is empty, while ".csv" has
  // none, because a leading dot belongs to the name.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"a.CSV", "csv"}, {"dir.x/list.Tsv", "tsv"}, {"dir\\book.XLSX", "xlsx"}, {"a.", ""},  {".csv", std::nullopt},
      {"dir.x/file", std::nullopt}, {"..", std::nullopt}, {"a/", std::nullopt}, {"", std::nullopt}, {"a.b.ods", "ods"},
  };
  for (const auto& [path, ext] : cases) EXPECT_EQ(cmd::mailings::extension(path), ext) << path;
}

TEST(MailingsRecipients, AddressRolesMatchFieldNames) {
  struct Case {
    std::string header;
    std::string address;
  };
  // Names match without regard to case, blanks or underscores, so "Given_Name" and "Zip Code" find
  // their roles. When two fields fit one role the first in the list gets it: "Given_Name" stands
  // before "first". A role without a field is null, and "E_mail" fits none of the nine.
  const Case cases[] = {
      {"First Name,E_mail,Zip Code",
       R"({"address":null,"city":null,"company":null,"country":null,"firstName":"First Name","lastName":null,"postal":"Zip Code","state":null,"title":null})"},
      {"surname,TOWN,Given_Name,first,Courtesy Title,Street,postcode,Region,Organization,COUNTRY",
       R"({"address":"Street","city":"TOWN","company":"Organization","country":"COUNTRY","firstName":"Given_Name","lastName":"surname","postal":"postcode","state":"Region","title":"Courtesy Title"})"},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    // A header without records is enough, since matching looks only at the field names.
    load_csv(s, c.header);
    const json::Value matched = ok(s, "mailings.matchFields");
    EXPECT_EQ(matched.get("address")->to_compact(), c.address) << c.header;
    // The answer also lists every field, whether or not it took a role.
    EXPECT_EQ(matched.get("fields")->as_array()->size(), s.merge.fields.size());
  }
}

TEST(MailingsRecipients, TheKindIsOneOfSix) {
  // A kind that is missing or no string falls back to letters; a string is trimmed, put in lower
  // case and must then be one of the six.
  const std::pair<const char*, std::string> cases[] = {
      {"{}", R"({"kind":"letters"})"},
      {R"({"kind": " DIRECTORY "})", R"({"kind":"directory"})"},
      {R"({"kind": 3})", R"({"kind":"letters"})"},
      {R"({"kind": "memo"})",
       "bad parameters: `kind` must be one of letters, emails, envelopes, labels, directory, normal"},
  };
  for (const auto& [p, expected] : cases) {
    Session s = real_session({""});
    // Starting from a kind other than the default shows that the fallback really sets letters, and
    // that a refused kind changes nothing.
    s.merge.kind = "labels";
    EXPECT_EQ(outcome(s, "mailings.start", p), expected) << p;
    if (expected.starts_with("bad")) {
      EXPECT_EQ(s.merge.kind, "labels");
    }
  }
}

}  // namespace
}  // namespace brivel::engine
