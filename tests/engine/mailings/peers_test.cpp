// Mail merge against its peers. python's csv module read data/letter.csv,
// pandoc and python-docx read the merged letters, the label sheet and the
// envelope the program wrote (data/make_data.py, readings committed in
// data/csv_rows.json and data/peers.json). The same steps here must give
// what those readings say; where pandoc and python-docx are installed they
// read this build's files too and must read the same.

#include "engine/io/io.h"
#include "mailings_support.h"
#include "support/commands.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <cmath>
#include <fstream>

namespace brivel::engine {
namespace {

using namespace mailings_test;
namespace bt = ::brivel::test;

// Parsed on the first call and kept in a static, so the references the tests take into it with
// get() stay valid for the whole run.
const json::Value& committed() {
  static const json::Value readings = MUST(json::parse(bt::read_file(bt::data_path("peers.json"))));
  return readings;
}

// The list must be a JSON array: as_array() is dereferenced without a check.
std::vector<std::string> strings(const json::Value& list) {
  std::vector<std::string> out;
  for (const json::Value& v : *list.as_array()) out.push_back(v.string_value());
  return out;
}

// The steps of the letter: "Dear «Name» of «City»: " and an IF rule on
// Amount, over the committed list.
Session letter() {
  Session s = real_session({""});
  // The path goes through a JSON value rather than a raw string, so that characters JSON has to
  // escape are written correctly.
  ok(s, "mailings.recipients", json::Value::object({{"path", json::Value(bt::data_path("letter.csv"))}}).to_compact());
  ok(s, "text.insert", R"({"text": "Dear "})");
  ok(s, "mailings.insertField", R"({"field": "Name"})");
  ok(s, "text.insert", R"({"text": " of "})");
  ok(s, "mailings.insertField", R"({"field": "City"})");
  ok(s, "text.insert", R"({"text": ": "})");
  ok(s, "mailings.rules", R"({"rule": "IF", "field": "Amount", "value": "100", "then": "exact", "else": "other"})");
  return s;
}

Session labels() {
  Session s = real_session({""});
  // Two records: Ann Lee fills the first label and Bo Ray the second, the last row ending without
  // a line feed.
  load_csv(s, "FirstName,LastName,Address,City,State,PostalCode\nAnn,Lee,1 Main St,Springfield,IL,62701\n"
              "Bo,Ray,2 Oak Ave,Shelbyville,IL,62565");
  // No parameters are passed, so the committed label reading holds only for the sheet the command
  // makes by default.
  ok(s, "mailings.labels");
  return s;
}

Session envelope() {
  Session s = real_session({""});
  // The blanks around the size are part of the step: the page size checked later also covers a
  // name written like this.
  ok(s, "mailings.envelopes", R"({"size": " dl "})");
  return s;
}

bool have_pandoc() { return bt::succeeds("pandoc --version"); }
// Importing the module, not just starting the interpreter, makes a Python without python-docx
// count as not installed.
bool have_python_docx() { return bt::succeeds(bt::system_python() + " -c 'import docx'"); }

// Returns the path even when saving fails. A fatal ASSERT can't be used in a function that returns
// a value, so the failure is recorded and the caller goes on to read the file.
std::string save(const Session& s, const bt::TempDir& dir, const std::string& name) {
  const std::string path = (dir.path() / name).string();
  auto saved = io::save_path_with(path, s.doc, std::nullopt, std::nullopt);
  EXPECT_TRUE(saved) << (saved ? "" : saved.error());
  return path;
}

// Runs the script that also made the committed readings, in its --read mode, and parses what it
// prints. The path stands between single quotes in a shell command, so it must not hold one
// itself.
json::Value docx_reading(const std::string& path) {
  const std::string out =
      bt::command_output(bt::system_python() + " '" + bt::data_path("make_data.py") + "' --read '" + path + "'");
  auto parsed = json::parse(out);
  EXPECT_TRUE(parsed) << out;
  // Output that is no JSON gives a default value, so the caller's comparison with the committed
  // reading can still run after the failure is recorded.
  return parsed ? *parsed : json::Value();
}

TEST(MailingsPeers, TheListReadsAsPythonsCsvReadsIt) {
  Session s = letter();
  const json::Value listed = ok(s, "mailings.editRecipients");
  // Python's csv reader knows no header and returns it as the first row, so our headers go in
  // front of the records before the two are compared.
  std::vector<std::vector<std::string>> ours = {strings(*listed.get("headers"))};
  for (const json::Value& row : *listed.get("rows")->as_array()) ours.push_back(strings(row));
  const json::Value python = MUST(json::parse(bt::read_file(bt::data_path("csv_rows.json"))));
  std::vector<std::vector<std::string>> theirs;
  for (const json::Value& row : *python.as_array()) theirs.push_back(strings(row));
  EXPECT_EQ(ours, theirs);
}

TEST(MailingsPeers, MergedLettersReadAsPandocAndPythonDocxReadThem) {
  const json::Value& expected = *committed().get("letters");
  Session s = letter();
  ok(s, "mailings.finish");
  std::vector<std::string> letters;
  size_t breaks = 0;
  // Each text is a copy, so the form feeds can be taken out without touching the document.
  // Pandoc's plain text doesn't show the page breaks; they are counted here and checked against
  // python-docx's count instead.
  for (std::string text : texts(s.doc)) {
    breaks += static_cast<size_t>(std::count(text.begin(), text.end(), '\f'));
    std::erase(text, '\f');
    letters.push_back(text);
  }
  EXPECT_EQ(letters, strings(*expected.get("pandoc")));
  EXPECT_EQ(breaks, expected.get("docx")->get("pageBreaks")->u64_value());

  bt::TempDir dir("brivel-mailings-peers");
  // The first session's document already holds the merged letters, so the run that writes a file
  // starts from the unmerged letter again.
  Session saved = letter();
  const std::string path = (dir.path() / "m.docx").string();
  ok(saved, "mailings.finish", json::Value::object({{"path", json::Value(path)}}).to_compact());
  // The skip leaves the test here, after the checks that need only the committed readings have
  // run.
  if (!have_pandoc() || !have_python_docx()) GTEST_SKIP() << "pandoc or python-docx is not installed";
  // Without --wrap=none pandoc would break long paragraphs over several lines, and the texts would
  // no longer match.
  const std::string plain = bt::command_output("pandoc -t plain --wrap=none '" + path + "'");
  std::vector<std::string> read;
  for (size_t at = 0; at < plain.size();) {
    // Paragraphs are parted by a blank line. After the last one find() gives npos, which min()
    // turns into the end of the text. For "A\n\nB\n" the gaps are 1 and 5, giving "A" and "B\n",
    // whose line feed is then cut; the next start, 7, ends the loop.
    const size_t gap = std::min(plain.find("\n\n", at), plain.size());
    std::string para = plain.substr(at, gap - at);
    while (!para.empty() && para.back() == '\n') para.pop_back();
    // Four line feeds in a row leave an empty piece between two gaps, which is no paragraph.
    if (!para.empty()) read.push_back(para);
    at = gap + 2;
  }
  EXPECT_EQ(read, strings(*expected.get("pandoc")));
  EXPECT_EQ(docx_reading(path), *expected.get("docx"));
}

TEST(MailingsPeers, TheLabelSheetReadsAsPythonDocxReadsIt) {
  const json::Value& expected = *committed().get("labels");
  Session s = labels();
  const doc::SectionProps& sec = s.doc.last_section;
  const auto numbers = [](const json::Value& list) {
    std::vector<double> out;
    for (const json::Value& v : *list.as_array()) out.push_back(v.f64_value());
    return out;
  };
  // The committed list has its margins in the order left, right, top, bottom; this vector must
  // keep the same order.
  EXPECT_EQ(numbers(*expected.get("margins")),
            (std::vector<double>{sec.margin_left, sec.margin_right, sec.margin_top, sec.margin_bottom}));
  const doc::Table& t = *s.doc.body[0]->table();
  EXPECT_EQ(numbers(*expected.get("grid")), std::vector<double>(t.grid.begin(), t.grid.end()));
  const json::Array& rows = *expected.get("rows")->as_array();
  // Fatal, because the loop indexes our rows by the committed row count.
  ASSERT_EQ(rows.size(), t.rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    // Each committed row is a pair: its height, then its height rule.
    EXPECT_EQ(rows[r].at(0)->f64_value(), *t.rows[r].props.height);
    // python-docx's WD_ROW_HEIGHT_RULE.EXACTLY.
    EXPECT_EQ(rows[r].at(1)->u64_value(), 2u);
  }
  std::vector<std::string> first_row;
  for (const doc::Cell& c : t.rows[0].cells) {
    std::string text;
    // Joins a cell's paragraphs with line feeds, as python-docx's cell text does. Each block in
    // the first row has to be a paragraph, since para() is dereferenced.
    for (size_t i = 0; i < c.blocks.size(); ++i) text += (i ? "\n" : "") + c.blocks[i]->para()->text;
    first_row.push_back(text);
  }
  EXPECT_EQ(first_row, strings(*expected.get("firstRow")));

  if (!have_python_docx()) GTEST_SKIP() << "python-docx is not installed";
  bt::TempDir dir("brivel-mailings-peers");
  // Here the whole reading is compared, so any value the script reports and the checks above leave
  // out is covered too.
  EXPECT_EQ(docx_reading(save(s, dir, "labels.docx")), expected);
}

TEST(MailingsPeers, TheEnvelopeReadsAsPythonDocxReadsIt) {
  const json::Value& expected = *committed().get("envelope");
  Session s = envelope();
  EXPECT_TRUE(expected.get("landscape")->bool_value());
  EXPECT_TRUE(s.doc.last_section.landscape);
  // python-docx reads whole twips: a twentieth of a point.
  EXPECT_NEAR(expected.get("page")->at(0)->f64_value(), s.doc.last_section.page_w, 0.05);
  EXPECT_NEAR(expected.get("page")->at(1)->f64_value(), s.doc.last_section.page_h, 0.05);

  if (!have_python_docx()) GTEST_SKIP() << "python-docx is not installed";
  bt::TempDir dir("brivel-mailings-peers");
  // Both sides are python-docx readings, already rounded to twips, so they are compared exactly
  // and without the tolerance used above.
  EXPECT_EQ(docx_reading(save(s, dir, "envelope.docx")), expected);
}

}  // namespace
}  // namespace brivel::engine
