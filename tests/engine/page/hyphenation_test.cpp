// Automatic hyphenation's settings and the manual hyphenation search
// through Session::run, the search on documents laid out by page layout.

#include "page_support.h"

#include "doc/block/block.h"
#include "engine/page_layouter.h"
#include "proof/hyphen.h"
#include "proof/proof_lang.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace page_test;

// The given paragraphs become the whole body. A PageLayouter is attached, which sectioned in
// page_support.h does not do, because the manual search depends on where the lines wrap.
Session laid_out(std::vector<doc::Paragraph> paras) {
  doc::Document d = test::document({});
  d.body = doc::BlockList();
  for (auto& p : paras) d.body.push_back(Arc<doc::Block>(doc::Block(std::move(p))));
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.layouter = std::make_shared<PageLayouter>();
  return s;
}

// An empty `lang` leaves the run's language untouched instead of storing an empty tag; the
// paragraph is one run with the same properties throughout.
doc::Paragraph para(std::string_view text, std::string_view lang = "") {
  doc::CharProps props;
  if (!lang.empty()) props.lang = std::string(lang);
  return doc::Paragraph::with_text(text, props);
}

// Single spaces stand between the words and none at the end, so word k starts at byte k * (length
// + 1). The offset checks below rely on this.
std::string repeat(std::string_view word, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += std::string(k ? " " : "") + std::string(word);
  return out;
}

// All steps run on one session, so each expected answer builds on the state the step before left,
// and moving a row changes the rows after it. A call flips `value` only when it brings nothing
// usable: {}, a null zone, an array, or "yes" alone. {"zone":36} leaves it on, and so does "no"
// beside a zone. The zone is held to 0..1584 and the limit to at most 32767, with 3.9 cut to 3.
TEST(Hyphenation, SettingsToggleAndClamp) {
  Session s = laid_out({para("x")});
  const std::string before = doc_json(s.doc);
  const struct {
    std::string params, want;
  } steps[] = {
      {"{}", R"({"caps":true,"limit":0,"value":true,"zone":18.0})"},
      {R"({"value":"yes"})", R"({"caps":true,"limit":0,"value":false,"zone":18.0})"},
      {R"({"value":true})", R"({"caps":true,"limit":0,"value":true,"zone":18.0})"},
      {R"({"zone":36})", R"({"caps":true,"limit":0,"value":true,"zone":36.0})"},
      {R"({"zone":5000,"value":"no"})", R"({"caps":true,"limit":0,"value":true,"zone":1584.0})"},
      {R"({"zone":-3,"caps":false})", R"({"caps":false,"limit":0,"value":true,"zone":0.0})"},
      {R"({"limit":99999})", R"({"caps":false,"limit":32767,"value":true,"zone":0.0})"},
      {R"({"limit":-1})", R"({"caps":false,"limit":32767,"value":true,"zone":0.0})"},
      {R"({"limit":3.9,"value":false})", R"({"caps":false,"limit":3,"value":false,"zone":0.0})"},
      {R"({"zone":null})", R"({"caps":false,"limit":3,"value":true,"zone":0.0})"},
      {"[1]", R"({"caps":false,"limit":3,"value":false,"zone":0.0})"},
  };
  for (const auto& step : steps) EXPECT_EQ(outcome(s, "layout.hyphenation", step.params), step.want) << step.params;
  // One undo for each step, counted from the table so that added rows stay balanced, must lead
  // back to the JSON taken before the first.
  for (size_t k = 0; k < std::size(steps); ++k) ASSERT_TRUE(s.run("edit.undo", params("{}")));
  EXPECT_EQ(doc_json(s.doc), before);
}

// What the search answers, as {"word", "off", "suggest"} and the points.
struct Answer {
  std::string word;
  // Byte offset of the word in its paragraph, not a count of letters.
  uint64_t off = 0;
  // Break offsets counted from the start of the word, not of the paragraph.
  std::vector<uint64_t> points;
  // The proposed break, which has to be one of `points`.
  uint64_t suggest = 0;
};

// Gives nullopt both when the search is done without a find and when the command fails; a failure
// is also recorded by the EXPECT. The error text is read only if that check fails, so a successful
// result is never asked for its error.
std::optional<Answer> search(Session& s, std::string_view p = "{}") {
  const auto r = s.run("layout.manualHyphenation", params(p));
  EXPECT_TRUE(r) << r.error().to_string();
  if (!r || r->get("done")) return std::nullopt;
  Answer a;
  a.word = r->get("word")->string_value();
  a.off = *r->get("pos")->get("off")->as_u64();
  // The array is read until at(k) gives null, which marks its end.
  for (size_t k = 0; r->get("points")->at(k); ++k) a.points.push_back(*r->get("points")->at(k)->as_u64());
  a.suggest = *r->get("suggest")->as_u64();
  return a;
}

TEST(Hyphenation, ManualFindsTheSecondLinesWord) {
  Session s = laid_out({para(repeat("internationalization", 40))});
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  const std::optional<Answer> a = search(s);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->word, "internationalization");
  // The paragraph's first word has no line before it that could take its first part, so the find
  // must lie further on.
  EXPECT_GT(a->off, 0u);
  // The word has 20 letters and one space follows, so a word starts at every multiple of 21.
  EXPECT_EQ(a->off % 21, 0u);
  ASSERT_FALSE(a->points.empty());
  for (uint64_t p : a->points) {
    // At least two letters stay on either side of a break: 2 at the front, 20 - 2 = 18 at the
    // back.
    EXPECT_GE(p, 2u);
    EXPECT_LE(p, 18u);
  }
  EXPECT_NE(std::find(a->points.begin(), a->points.end(), a->suggest), a->points.end());
  // From the found position the same word; a byte on, the next line's.
  const std::string at = R"({"from":{"block":0,"off":)" + std::to_string(a->off) + "}}";
  // `from` is inclusive: a search that starts exactly on the word finds it again, while one byte
  // further on that word is passed over.
  EXPECT_EQ(search(s, at)->off, a->off);
  const std::string next = R"({"from":{"block":0,"off":)" + std::to_string(a->off + 1) + "}}";
  const std::optional<Answer> b = search(s, next);
  ASSERT_TRUE(b);
  EXPECT_GT(b->off, a->off);
  EXPECT_EQ(outcome(s, "layout.manualHyphenation", R"({"from":5})"), "bad parameters: bad `from`: a position is an object or an array");
  // A null `from` counts as absent, unlike the number 5, which is refused. The search for the
  // later word has not moved the starting point either.
  EXPECT_EQ(search(s, R"({"from":null})")->off, a->off);
}

// The room left on the line before depends on where the words wrap: a
// filler of k letters in front shifts it, so some k leaves room for the
// word's first part. The first answer over k = 0..30, if any.
std::optional<Answer> over_fillers(std::string_view word, std::string_view lang, bool caps) {
  // A filler of k letters and its space push every repeated word k + 1 bytes along. The fillers
  // tried have one to thirty letters, each in a fresh session, and the first find ends the loop.
  for (int k = 1; k <= 30; ++k) {
    Session s = laid_out({para(std::string(static_cast<size_t>(k), 'i') + " " + repeat(word, 30), lang)});
    s.doc.settings.hyphenate_caps = caps;
    if (auto a = search(s)) return a;
  }
  return std::nullopt;
}

TEST(Hyphenation, ManualSkipsWhatCannotBeSplit) {
  const struct {
    std::string name;
    doc::Paragraph p;
    // The value for hyphenate_caps; only the capitals row turns it off, so the other rows fail to
    // split for their own reasons.
    bool caps = true;
  } none[] = {
      {"four letters", para(repeat("abcd", 200))},
      {"soft hyphen after", para(repeat("internationalization\u00AD", 40))},
      {"capitals", para(repeat("INTERNATIONALIZATION", 40)), false},
  };
  for (const auto& c : none) {
    Session s = laid_out({c.p});
    s.doc.settings.hyphenate_caps = c.caps;
    s.changes += 1;
    EXPECT_FALSE(search(s)) << c.name;
  }
  // With hyphenateCaps on a word in capitals is proposed with the breaks
  // of its lower-case form; off, it is not. A capitalised word is either way.
  EXPECT_FALSE(over_fillers("INTERNATIONALIZATION", "", false));
  const auto capitals = over_fillers("INTERNATIONALIZATION", "", true);
  ASSERT_TRUE(capitals);
  EXPECT_EQ(capitals->word, "INTERNATIONALIZATION");
  // The offsets spell IN-TER-NA-TION-AL-IZA-TION: 2, 5, 7, 11, 13 and 16, with the last part
  // ending at 20.
  EXPECT_EQ(capitals->points, (std::vector<uint64_t>{2, 5, 7, 11, 13, 16}));
  // The setting is off here as well, yet the word is found: one leading capital does not make it a
  // word in capitals.
  const auto capitalised = over_fillers("Internationalization", "", false);
  ASSERT_TRUE(capitalised);
  EXPECT_EQ(capitalised->word, "Internationalization");
  // After a justified or centred line nothing is proposed.
  for (const doc::Align align : {doc::Align::Justify, doc::Align::Center}) {
    // Built anew for each alignment, since the paragraph is moved into its session.
    doc::Paragraph p = para(repeat("internationalization", 40));
    p.props.make_mut().align = align;
    Session s = laid_out({std::move(p)});
    EXPECT_FALSE(search(s)) << static_cast<int>(align);
  }
}

TEST(Hyphenation, ManualUsesTheRunsLanguage) {
  // 16 letters but 17 bytes in UTF-8, as ę takes two, so offsets behind it differ from letter
  // counts.
  const std::string word = "przedsiębiorstwo";
  const std::optional<Answer> a = over_fillers(word, "pl-PL", true);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->word, word);
  // These limits have to agree with the ones the command applies, or the two lists of points could
  // differ although the language is right.
  const proof::HyphenLimits limits{5, 2, 2, true};
  const auto polish = proof::hyphen::hyphen_points_in(word, limits, proof::ProofLang::from_tag("pl"));
  const auto english = proof::hyphen::hyphen_points_in(word, limits, proof::ProofLang::from_tag("en"));
  EXPECT_EQ(a->points, polish);
  // Guards the check above: if both languages broke the word alike, it would pass even with the
  // run's language ignored.
  EXPECT_NE(polish, english);
}

}  // namespace
}  // namespace brivel::engine
