// A bold change tracked, a region around "Some text" and read-only
// protection with a password, saved as DOCX: what Python's hashlib,
// xmllint and LibreOffice read from brivel-cli's file, and what a second
// run did with it (data/protect_peers.json, written by
// data/protect_peers.py) must match what we write and do now.

#include "docx/crypt/protection.h"
#include "docx/docx.h"
#include "docx/write/write.h"
#include "protect_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace brivel::engine {
namespace {

using namespace protect_test;

// Replays the recorded commands in a session over the fixture, writes the result and checks it
// from three sides: the XML parts as text, the run changes in memory and the values in the JSON
// record. The bytes saved from that session are then opened in four separate sessions, so that
// what one command changes or refuses can't affect the next. Each of the four outcomes is compared
// with what the record holds for the same command.
json::Value peers() {
  std::ifstream in(std::string(BRIVEL_TEST_DATA) + "/protect_peers.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return MUST(json::parse(text.str()));
}

std::vector<uint8_t> fixture() {
  std::ifstream in(std::string(BRIVEL_TEST_DATA) + "/some_text.docx", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The search resumes one byte after each hit, so overlapping matches would count too.
size_t occurrences(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The commands of data/protect_peers.py's first run.
const std::pair<std::string_view, std::string_view> FIRST_RUN[] = {
    {"review.restrict", R"({"mode":"trackedChanges"})"},
    {"select.all", "{}"},
    {"format.bold", "{}"},
    {"review.restrict", R"({"stop":true})"},
    {"select.range", R"({"anchor":{"off":0,"path":[1],"story":"body"},"focus":{"off":9,"path":[1],"story":"body"}})"},
    {"review.restrict", R"({"exception":"add"})"},
    {"review.restrict", R"({"mode":"readOnly","password":"secret"})"},
};

// The mode is copied out before the document is moved, and passed on because session_over
// overwrites settings.protection with its argument. Without it a protected file would open
// unprotected.
Session opened(std::span<const uint8_t> bytes) {
  doc::Document d = MUST(docx::read::read(bytes));
  const std::optional<std::string> mode = d.settings.protection;
  return session_over(std::move(d), mode);
}

// A part that isn't in the list reads as empty text, so a search in it finds nothing.
std::string part(const docx::write::PartList& parts, std::string_view name) {
  for (const auto& [n, data] : parts) {
    if (n == name) return std::string(data.begin(), data.end());
  }
  return "";
}

TEST(ProtectPeers, SavedFileMatchesWhatThePeersRead) {
  const json::Value want = peers();
  Session s = opened(fixture());
  s.user_name = "Reviewer";
  // The order matters: exceptions are refused while protection is enforced, so the tracked mode is
  // stopped before the region is added, and read-only comes last. A refused step ends the test, as
  // the later ones build on it.
  for (const auto& [id, p] : FIRST_RUN) ASSERT_TRUE(s.run(id, params(p))) << id << " " << s.last_error;
  const auto parts = MUST(docx::write::write_parts(s.doc, docx::Flavor::Document));
  const std::string document = part(parts, "word/document.xml");
  const std::string settings = part(parts, "word/settings.xml");

  // hashlib recomputed the stored hash from the password.
  EXPECT_TRUE(want.get("hashlibVerifies")->bool_value());
  // The salt is new on each run, so the stored hash can't be compared with a recorded one;
  // checking the password against it is what stays comparable.
  EXPECT_EQ(docx::crypt::check_protection_password(s.doc.settings.protect_hash, "secret"),
            docx::crypt::PasswordCheck::Match);
  const json::Value& markup = *want.get("markup");
  const json::Value& protection = *markup.get("protection");
  for (const char* attr : {"edit", "enforcement", "algorithmName", "spinCount"}) {
    const std::string written = "w:" + std::string(attr) + "=\"" + protection.get(attr)->string_value() + "\"";
    EXPECT_NE(settings.find(written), std::string::npos) << written;
  }
  // The space at the end of the searched text keeps out elements whose names merely begin the same
  // way.
  EXPECT_EQ(occurrences(document, "<w:permStart "), markup.get("permStart")->as_u64());
  EXPECT_EQ(occurrences(document, "<w:permEnd "), markup.get("permEnd")->as_u64());
  EXPECT_EQ(occurrences(document, "<w:rPrChange "), markup.get("rPrChange")->as_u64());
  // Equal counts mean that each recorded change names the reviewer and that nothing else in the
  // document does.
  EXPECT_EQ(occurrences(document, "w:author=\"Reviewer\""), markup.get("rPrChange")->as_u64());
  EXPECT_EQ(markup.get("boldInEarlierFormatting")->as_u64(), 0u);

  // LibreOffice listed one Format redline by Reviewer for each paragraph's
  // recorded run change.
  size_t changed_runs = 0;
  for (const doc::Path& path : s.doc.para_paths(doc::StoryRef::body())) {
    for (const doc::Run& run : s.doc.para(doc::StoryRef::body(), path)->runs) {
      if (!run.props->fmt_change) continue;
      ++changed_runs;
      EXPECT_EQ(s.doc.revisions.at(run.props->fmt_change->rev).author, "Reviewer");
      // `old` holds the formatting from before the change, so bold must be missing there.
      EXPECT_FALSE(run.props->fmt_change->old->bold);
    }
  }
  const json::Array& redlines = *want.get("libreofficeRedlines")->as_array();
  EXPECT_EQ(redlines.size(), changed_runs);
  for (const json::Value& r : redlines) {
    EXPECT_EQ(r.get("type")->string_value(), "Format");
    EXPECT_EQ(r.get("author")->string_value(), "Reviewer");
  }

  // The second runs over the saved file.
  const std::vector<uint8_t> bytes = MUST(docx::write::write_as(s.doc, docx::Flavor::Document));
  const auto error_of = [](const json::Value& v) {
    // "brivel-cli: {id}: {error}"
    const std::string text = v.get("error")->string_value();
    // For "brivel-cli: text.insert: not available: x" the first ": " is at 10, so the second
    // search starts at 12 and finds 23, and the text from 25 on is "not available: x". Later
    // colons stay in the message.
    return text.substr(text.find(": ", text.find(": ") + 2) + 2);
  };
  Session outside = opened(bytes);
  select(outside, 0, 2, 0, 2);
  EXPECT_EQ(outcome(outside, "text.insert", R"({"text":"X"})"), error_of(*want.get("outside")));
  Session inside = opened(bytes);
  // The region's start anchor takes bytes 0-3 of this paragraph and the nine characters 3-12, so a
  // caret at 5 is inside it.
  select(inside, 1, 5, 1, 5);
  EXPECT_EQ(inside.run("text.insert", params(R"({"text":"X"})")).has_value(), want.get("inside")->get("code")->as_u64() == 0);
  Session wrong = opened(bytes);
  EXPECT_EQ(outcome(wrong, "review.restrict", R"({"stop":true,"password":"wrong"})"), error_of(*want.get("wrongPassword")));
  Session right = opened(bytes);
  ASSERT_TRUE(right.run("review.restrict", params(R"({"stop":true,"password":"secret"})")));
  const auto stopped = MUST(docx::write::write_parts(right.doc, docx::Flavor::Document));
  EXPECT_EQ(part(stopped, "word/settings.xml").find("documentProtection") != std::string::npos,
            want.get("rightPassword")->get("protectionLeft")->bool_value());
}

}  // namespace
}  // namespace brivel::engine
