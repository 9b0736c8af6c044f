// Tracked changes against pandoc's readings. The hand-made files of data/
// (written by data/make_tracked.py, with pandoc's readings committed in
// data/tracked_peers.json) accepted and rejected whole must give the
// paragraphs pandoc reads with --track-changes=accept and =reject. And a
// document edited under tracking here and saved as DOCX: pandoc's accepted
// and rejected readings of it must equal its readings of our
// "review.acceptAll" and "review.rejectAll" saves, the rejected one the
// untouched document (that part is skipped when pandoc is missing).

#include "harness.h"

#include <fstream>
#include <sstream>

namespace brivel::engine {
namespace {

using namespace answers;

// pandoc drops white space where paragraphs join and at their ends; the
// words and their order are what must agree.
std::string squeezed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\t') out += c;
  }
  return out;
}

// The non-empty paragraphs of the body, table cells included, squeezed.
std::vector<std::string> paragraph_texts(const doc::Document& d) {
  std::vector<std::string> out;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    std::string text = squeezed(d.para(doc::StoryRef::body(), path)->plain_text());
    if (!text.empty()) out.push_back(std::move(text));
  }
  return out;
}

TEST(ReviewPeers, HandMadeFilesResolveAsPandocReadsThem) {
  std::ifstream in(std::string(BRIVEL_REVIEW_DATA) + "/tracked_peers.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const json::Value readings = MUST(json::parse(text.str()));
  for (const char* name : {"ins_del.docx", "move.docx", "formatting.docx"}) {
    for (const char* mode : {"accept", "reject"}) {
      Session s = real_session({"x"});
      s.doc = MUST(docx::read::read(data_bytes(name)));
      s.clamp_selection();
      ASSERT_FALSE(cmd::review::changes(s.doc).empty()) << name;
      ok(s, std::string_view(mode) == "accept" ? "review.acceptAll" : "review.rejectAll");
      std::vector<std::string> want;
      for (const json::Value& p : *readings.get(std::string(name) + " " + mode)->as_array()) {
        want.push_back(squeezed(p.string_value()));
      }
      EXPECT_EQ(paragraph_texts(s.doc), want) << name << " " << mode;
      EXPECT_EQ(outcome(s, "review.changes"), "[]") << name << " " << mode;
    }
  }
}

std::vector<uint8_t> docx_of(const Session& s) { return MUST(docx::write::write_as(s.doc, docx::Flavor::Document)); }

TEST(ReviewPeers, PandocReadsOurResolutionsAsItResolvesTheTrackedFile) {
  if (!have_pandoc()) GTEST_SKIP() << "pandoc is missing";
  Session s = real_session({"The quick brown fox jumps.", "It was a bright cold day. The clocks struck thirteen.",
                            "Last line"});
  const std::string untouched = pandoc_reading(docx_of(s), "accept");
  s.user_name = "Reviewer";
  ok(s, "review.trackChanges", R"({"value": true})");
  // A typed replacement, a deleted phrase, a split paragraph and a moved sentence.
  select(s, 0, 4, 0, 9);
  ok(s, "text.insert", R"({"text": "slow"})");
  select(s, 1, 9, 1, 16);
  ok(s, "text.delete");
  select(s, 1, 26, 1, 53);
  ok(s, "edit.cut");
  s.sel = Selection::caret(doc::Pos::body(2, 9));
  ok(s, "edit.paste");
  s.sel = Selection::caret(doc::Pos::body(0, 4));
  ok(s, "text.newParagraph");
  std::string kinds;
  for (const auto& c : cmd::review::changes(s.doc)) kinds += c.kind + " ";
  EXPECT_NE(kinds.find("moveFrom"), std::string::npos) << kinds;
  EXPECT_NE(kinds.find("moveTo"), std::string::npos) << kinds;

  const std::vector<uint8_t> tracked = docx_of(s);
  for (const char* mode : {"accept", "reject"}) {
    Session t = real_session({"x"});
    t.doc = MUST(docx::read::read(tracked));
    t.clamp_selection();
    ok(t, std::string_view(mode) == "accept" ? "review.acceptAll" : "review.rejectAll");
    EXPECT_EQ(pandoc_reading(docx_of(t), "accept"), pandoc_reading(tracked, mode)) << mode;
    if (std::string_view(mode) == "reject") {
      EXPECT_EQ(pandoc_reading(docx_of(t), "accept"), untouched);
    }
  }
}

}  // namespace
}  // namespace brivel::engine
