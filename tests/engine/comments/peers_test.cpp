// Comments and word counts against independent programs. Word counts of
// the plain-prose files of data/ (made by pandoc; LibreOffice's figures
// committed in data/lo_counts.json by data/make_prose.sh) must equal
// LibreOffice's. A comment and its answer made here and saved as DOCX must
// come back from our reader and from pandoc's (skipped without pandoc), and
// LibreOffice's statistics taken now must equal ours (skipped without
// soffice).

#include "comments_support.h"
#include "docx/docx.h"
#include "docx/write/write.h"
#include "engine/page_layouter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace brivel::engine {
namespace {

using namespace comments_test;

// Holds our word counts and comment listings against figures from LibreOffice and pandoc. A data
// file is read as bytes, parsed by the docx reader and put into a session, where commands run on
// it. For a live comparison the file goes into a scratch folder, a shell command converts it, and
// the output is searched as text or parsed as JSON. Committed figures are compared without another
// program. Where a test has both kinds of check, the live one comes last, because GTEST_SKIP
// leaves the test body at that point.
std::vector<uint8_t> data_bytes(const std::string& name) {
  std::ifstream in(std::string(BRIVEL_COMMENTS_DATA) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The one-paragraph session is only a shell for the parsed document. The layouter is created after
// the swap, so it starts with nothing from the placeholder text.
Session opened(const std::string& name) {
  Session s = real_session({"x"});
  s.set_document(MUST(docx::read::read(data_bytes(name))));
  s.layouter = std::make_shared<PageLayouter>();
  return s;
}

// Asks the shell to run the program with --version and takes exit status 0 as installed; a name
// the shell can't find gives a nonzero status. The name goes into the command unquoted, so pass a
// single plain word.
bool have(std::string_view program) {
  return std::system((std::string(program) + " --version >/dev/null 2>&1").c_str()) == 0;
}

// Returns what the command wrote to standard output. A pipe that can't be opened gives an empty
// string and the exit status is not reported, so callers judge success by the text they get.
std::string run_program(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    // Exactly n bytes are appended per block, so a short last block brings in nothing stale from
    // the buffer and zero bytes survive. A read of 0 ends the loop.
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The tag keeps the tests of one process apart and the process id keeps parallel runs apart, as in
// "brivel-comments-lo-4242". The caller removes the folder.
std::filesystem::path scratch(std::string_view tag) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("brivel-comments-" + std::string(tag) + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// These names are keys both in the command's result and in lo_counts.json. A name added here must
// exist in both, since the lookups below are dereferenced directly.
constexpr std::string_view COUNT_KEYS[] = {"words", "characters", "charactersWithSpaces", "paragraphs", "pages"};

TEST(CommentPeers, WordCountsEqualLibreOfficesOnPlainProse) {
  std::ifstream in(std::string(BRIVEL_COMMENTS_DATA) + "/lo_counts.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const json::Value figures = MUST(json::parse(text.str()));
  // Each member's name is a file name in the data folder, so a document joins this test by getting
  // an entry in the JSON.
  for (const auto& [name, expected] : *figures.as_object()) {
    Session s = opened(name);
    auto r = s.run("review.wordCount", json::Value::object());
    // The result is dereferenced below, so a failed command has to end the test here; a wrong
    // count only reports and lets the other keys and files run.
    ASSERT_TRUE(r) << name;
    for (std::string_view key : COUNT_KEYS) {
      EXPECT_EQ(*r->get(key)->as_u64(), *expected.get(key)->as_u64()) << name << " " << key;
    }
  }
}

// The figures are taken from a conversion to ODT: LibreOffice stores its document statistics as
// attributes in the package's meta.xml, and "unzip -p" prints that one member without unpacking
// the rest.
TEST(CommentPeers, LibreOfficeCountsTheProseAsWeDo) {
  if (!have("soffice")) GTEST_SKIP() << "soffice (LibreOffice) is not installed";
  const auto dir = scratch("lo");
  const auto file = dir / "prose.docx";
  // The conversion works on a copy, so whatever soffice writes beside its input stays out of the
  // data folder.
  std::filesystem::copy_file(std::string(BRIVEL_COMMENTS_DATA) + "/prose.docx", file);
  // A profile inside the scratch folder lets this run beside a LibreOffice that is already open,
  // and keeps the user's own settings out of the result.
  run_program("soffice --headless -env:UserInstallation=file://" + (dir / "profile").string() +
              " --convert-to odt --outdir '" + dir.string() + "' '" + file.string() + "' >/dev/null 2>&1");
  const std::string meta = run_program("unzip -p '" + (dir / "prose.odt").string() + "' meta.xml 2>/dev/null");
  // Cleaning up comes before the assertion, which returns from the test on failure and would leave
  // the folder behind.
  std::filesystem::remove_all(dir);
  ASSERT_NE(meta.find("meta:word-count"), std::string::npos) << "no statistics from LibreOffice";
  // The "meta:" prefix and the closing =" pin the whole name, so "character-count" can't match
  // inside "non-whitespace-character-count". stoull stops at the quote: from 123" it reads 123. An
  // absent attribute counts as 0.
  auto attribute = [&](std::string_view name) -> uint64_t {
    const std::string key = "meta:" + std::string(name) + "=\"";
    const size_t at = meta.find(key);
    return at == std::string::npos ? 0 : std::stoull(meta.substr(at + key.size()));
  };
  Session s = opened("prose.docx");
  auto r = s.run("review.wordCount", json::Value::object());
  ASSERT_TRUE(r);
  EXPECT_EQ(*r->get("words")->as_u64(), attribute("word-count"));
  // The names don't line up: LibreOffice's plain character-count includes spaces and so belongs to
  // charactersWithSpaces, while our "characters" leaves them out.
  EXPECT_EQ(*r->get("characters")->as_u64(), attribute("non-whitespace-character-count"));
  EXPECT_EQ(*r->get("charactersWithSpaces")->as_u64(), attribute("character-count"));
  EXPECT_EQ(*r->get("paragraphs")->as_u64(), attribute("paragraph-count"));
  EXPECT_EQ(*r->get("pages")->as_u64(), attribute("page-count"));
}

// The texts of the Str items under a pandoc JSON value, joined by spaces.
void strings_in(const json::Value& v, std::string& out) {
  if (const json::Object* o = v.as_object()) {
    const json::Value* tag = v.get("t");
    // Pandoc's nodes are objects with a tag "t" and content "c". Spaces are nodes of their own and
    // are passed over, so the joining space stands in for them: Str "Check", Space, Str "this"
    // gives "Check this".
    if (tag && tag->as_string() && *tag->as_string() == "Str") {
      if (!out.empty()) out += ' ';
      out += *v.get("c")->as_string();
      return;
    }
    for (const auto& [key, member] : *o) strings_in(member, out);
  } else if (const json::Array* a = v.as_array()) {
    for (const json::Value& item : *a) strings_in(item, out);
  }
}

// Every comment-start span pandoc reads: "author: text".
void comment_spans(const json::Value& v, std::vector<std::string>& out) {
  if (const json::Array* a = v.as_array()) {
    for (const json::Value& item : *a) comment_spans(item, out);
    return;
  }
  if (!v.as_object()) return;
  const json::Value* tag = v.get("t");
  if (tag && tag->as_string() && *tag->as_string() == "Span") {
    // A Span's content is [attributes, inlines], and its attributes are [id, classes, key-value
    // pairs]. Hence at(1) below for the classes, at(2) for the author, and the content's own at(1)
    // for the comment's text.
    const json::Value& attr = *v.get("c")->at(0);
    bool start = false;
    for (const json::Value& cls : *attr.at(1)->as_array()) start = start || *cls.as_string() == "comment-start";
    if (start) {
      std::string author;
      for (const json::Value& kv : *attr.at(2)->as_array()) {
        if (*kv.at(0)->as_string() == "author") author = *kv.at(1)->as_string();
      }
      std::string text;
      strings_in(*v.get("c")->at(1), text);
      out.push_back(author + ": " + text);
    }
  }
  // The walk goes on inside every object, a matched span included, so a comment-start nested in
  // another span is still found and is listed after the outer one.
  for (const auto& [key, member] : *v.as_object()) comment_spans(member, out);
}

// The document is written once and both readers get the same bytes, so a difference between them
// can't come from the save.
TEST(CommentPeers, ACommentAndItsAnswerSavedAsDocx) {
  Session s = opened("prose.docx");
  // The name has to be set before the commands run: after the round trip it is expected as the
  // author and, shortened to "R", as the initials.
  s.user_name = "Reviewer";
  ok(s, "select.text", R"({"text":"plain words"})");
  // Only the first 8 characters are compared, which fixes the id and leaves the rest of the answer
  // open. The reply below refers to this id 0.
  EXPECT_EQ(outcome(s, "review.newComment", R"({"text":"Check this"})").substr(0, 8), R"({"id":0,)");
  ok(s, "review.reply", R"({"id":0,"text":"Done"})");
  const std::vector<uint8_t> saved = MUST(docx::write::write_as(s.doc, docx::Flavor::Document));

  // Our reader: the comment anchored on the words, the answer under it.
  Session back = real_session({"x"});
  back.set_document(MUST(docx::read::read(saved)));
  // The comment sits in paragraph 0 at offset 6, just after the six bytes of "These ". The reply
  // has no anchor of its own here and points to comment 0 as its parent.
  EXPECT_EQ(listing(back), "0@0:6 parent=null Check this; 1@null parent=0 Done");
  EXPECT_EQ(marked_text(back.doc, doc::StoryRef::body(), doc::Path{0}).substr(0, 24), "These [plain words] open");
  EXPECT_EQ(back.doc.comments.at(0).author, "Reviewer");
  EXPECT_EQ(back.doc.comments.at(0).initials, "R");
  EXPECT_EQ(back.doc.comments.at(1).parent, 0u);

  if (!have("pandoc")) GTEST_SKIP() << "pandoc is not installed";
  const auto dir = scratch("pandoc");
  const auto file = dir / "c.docx";
  {
    // The inner block closes the stream, and so flushes it, before the other program opens the
    // file.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
  }
  // Without --track-changes=all pandoc drops comments; with it they arrive as spans.
  const std::string read = run_program("pandoc --track-changes=all -t json '" + file.string() + "' 2>/dev/null");
  std::filesystem::remove_all(dir);
  std::vector<std::string> spans;
  comment_spans(MUST(json::parse(read)), spans);
  EXPECT_EQ(spans, (std::vector<std::string>{"Reviewer: Check this", "Reviewer: Done"})) << read.substr(0, 400);
}

json::Value reply_peers() {
  std::ifstream in(std::string(BRIVEL_COMMENTS_DATA) + "/reply_peers.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return MUST(json::parse(text.str()));
}

// "review.comments" without the dates, which are the time of the run.
json::Value undated_listing(Session& s) {
  // The listing is rebuilt member by member without "date", in the same order, so it can be
  // compared as a whole with committed JSON.
  json::Value listed = MUST(s.run("review.comments", json::Value::object()));
  json::Value out = json::Value::array();
  for (const json::Value& c : *listed.as_array()) {
    json::Value kept = json::Value::object();
    for (const auto& [key, value] : *c.as_object()) {
      if (key != "date") kept.set(key, value);
    }
    out.push(std::move(kept));
  }
  return out;
}

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa".
size_t occurrences(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A comment and its reply on a pandoc-made file, saved as DOCX: the reply
// stands on its parent's range with a reference of its own, so readers
// that don't follow reply links still see it (LibreOffice's and pandoc's
// figures in data/reply_peers.json, made by data/make_reply_peers.py), and
// our reader gives back the listing from before the save, the reply
// unanchored.
TEST(CommentPeers, AReplySavedAsDocxIsSeenByEveryReader) {
  const json::Value want = reply_peers();
  Session s = opened("three_paras.docx");
  for (const json::Value& command : *want.get("commands")->as_array()) {
    const std::string& text = command.string_value();
    // A command is written as id=parameters and split at the first "=", so later ones stay in the
    // parameters.
    const size_t eq = text.find('=');
    ok(s, text.substr(0, eq), text.substr(eq + 1));
  }
  // This listing keeps its dates. It is compared with the one after reopening, so the dates must
  // survive the save too; the committed figures can only be compared undated.
  const std::string before = outcome(s, "review.comments");
  EXPECT_EQ(undated_listing(s), *want.get("listingBeforeSave"));
  const std::vector<uint8_t> saved = MUST(docx::write::write_as(s.doc, docx::Flavor::Document));
  const auto parts = MUST(docx::write::write_parts(s.doc, docx::Flavor::Document));
  std::string body;
  for (const auto& [name, data] : parts) {
    if (name == "word/document.xml") body.assign(data.begin(), data.end());
  }
  for (std::string_view id : {"0", "1"}) {
    // Including the closing quote and "/>" keeps id 1 from matching 10 or 12.
    const std::string attr = "w:id=\"" + std::string(id) + "\"/>";
    EXPECT_EQ(occurrences(body, "<w:commentRangeStart " + attr), 1u) << id;
    EXPECT_EQ(occurrences(body, "<w:commentRangeEnd " + attr), 1u) << id;
    EXPECT_EQ(occurrences(body, "<w:commentReference " + attr), 1u) << id;
  }

  Session back = real_session({"x"});
  back.set_document(MUST(docx::read::read(saved)));
  EXPECT_EQ(outcome(back, "review.comments"), before);
  EXPECT_EQ(undated_listing(back), *want.get("listingAfterOpen"));
  EXPECT_EQ(marked_text(back.doc, doc::StoryRef::body(), doc::Path{0}), "First [short] paragraph.");

  // Each peer's view, "author: text" per comment, holds what we list
  // (LibreOffice keeps its annotations in an order of its own).
  std::vector<std::string> ours;
  // Built from the committed listing, which this run's listing is compared with above.
  for (const json::Value& c : *want.get("listingBeforeSave")->as_array()) {
    ours.push_back(c.get("author")->string_value() + ": " + c.get("text")->string_value());
  }
  std::sort(ours.begin(), ours.end());
  for (std::string_view peer : {"libreofficeAnnotations", "pandocComments"}) {
    std::vector<std::string> seen;
    for (const json::Value& item : *want.get(peer)->as_array()) seen.push_back(item.string_value());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, ours) << peer;
  }

  // LibreOffice now, on what we write now.
  if (!have("soffice")) GTEST_SKIP() << "soffice (LibreOffice) is not installed";
  const auto dir = scratch("reply");
  const auto file = dir / "c.docx";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
  }
  run_program("soffice --headless -env:UserInstallation=file://" + (dir / "profile").string() +
              " --convert-to odt --outdir '" + dir.string() + "' '" + file.string() + "' >/dev/null 2>&1");
  // The converter keeps the file's stem, so c.docx comes out as c.odt.
  const std::string content = run_program("unzip -p '" + (dir / "c.odt").string() + "' content.xml 2>/dev/null");
  std::filesystem::remove_all(dir);
  ASSERT_FALSE(content.empty()) << "no ODT from LibreOffice";
  // The tag may close at once or go on with attributes, hence two searches. Neither matches
  // "<office:annotation-end". The two expected are the comment and its reply.
  EXPECT_EQ(occurrences(content, "<office:annotation>") + occurrences(content, "<office:annotation "), 2u);
  EXPECT_NE(content.find(">Done<"), std::string::npos);
}

}  // namespace
}  // namespace brivel::engine
