// Proofing marks of a paragraph through the proofing service ("teh" is
// misspelt): masking, no-proof runs, the size limit, languages and the
// marks' form.

#include "layout/para/proofing.h"

#include "base/try.h"
#include "doc/object/inline_object.h"
#include "doc/style/resolved.h"
#include "doc/style/style_sheet.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

namespace brivel::layout::para {
namespace {

doc::Paragraph runs_of(std::initializer_list<std::pair<std::string, doc::CharProps>> parts) {
  doc::Paragraph p;
  for (const auto& [text, props] : parts) {
    p.text += text;
    p.runs.push_back(doc::Run{text.size(), props});
  }
  return p;
}

std::vector<ProofRun> runs(const doc::Paragraph& p) { return proof_runs(doc::StyleSheet{}, p); }

std::vector<proof::Issue> check(const doc::Paragraph& p, bool grammar = false) {
  const auto r = runs(p);
  return paragraph_issues(p, r, ProofOptions{grammar ? uint8_t{1} : uint8_t{0}, {}});
}

std::vector<ProofMark> marks(const doc::Paragraph& p, bool grammar = false) { return proof_issues(check(p, grammar)); }

TEST(proofing, NoProofRunsHideTheirFindings) {
  doc::CharProps link, hidden, no_proof;
  link.link = "https://example.com";
  hidden.hidden = true;
  no_proof.no_proof = true;
  struct Case {
    doc::CharProps props;
    size_t kept;
  };
  for (const Case& c : {Case{link, 0}, Case{hidden, 0}, Case{no_proof, 0}, Case{doc::CharProps{}, 1}}) {
    const doc::Paragraph p = runs_of({{"See ", {}}, {"teh", c.props}, {" word.", {}}});
    EXPECT_EQ(check(p).size(), c.kept);
  }
  // Touching a no-proof run at its edge is not overlapping it.
  const doc::Paragraph edge = runs_of({{"teh ", {}}, {"link", link}});
  EXPECT_EQ(marks(edge), (std::vector<ProofMark>{{0, 3, false}}));
}

TEST(proofing, MaskedTextKeepsOffsets) {
  doc::CharProps deleted;
  deleted.del = 1;
  doc::Paragraph p = runs_of({{"gone é ", deleted}, {"teh end", {}}});
  EXPECT_EQ(proof_text(p), std::string(8, '\x01') + "teh end");
  EXPECT_EQ(marks(p), (std::vector<ProofMark>{{8, 11, false}}));

  doc::Paragraph with_object = runs_of({{"A teh", {}}});
  MUST(with_object.insert_object(1, doc::obj::CommentStart{4}, {}));
  EXPECT_EQ(proof_text(with_object), std::string("A\x01\x01\x01 teh"));
  const auto found = check(with_object);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(with_object.text.substr(found[0].start, 3), "teh");
}

TEST(proofing, SizeLimitAndBlankText) {
  const std::pair<size_t, size_t> sizes[] = {{100000, 1}, {100001, 0}};
  for (const auto& [size, found] : sizes) {
    std::string text = "teh";
    while (text.size() + 4 <= size) text += " the";
    text.append(size - text.size(), '.');
    EXPECT_EQ(check(runs_of({{text, {}}})).size(), found) << size;
  }
  // Blank text is not checked, not even for its spaces.
  EXPECT_TRUE(check(runs_of({{"    ", {}}}), true).empty());
}

TEST(proofing, RunLanguages) {
  struct Case {
    std::optional<std::string> tag;
    std::optional<proof::ProofLang> lang;
  };
  const Case cases[] = {{"pl-PL", proof::ProofLang::Polish},
                        {"en_GB", proof::ProofLang::English},
                        {"de-DE", proof::ProofLang::Other},
                        {std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    doc::ResolvedChar format;
    format.lang = c.tag;
    const ProofRun run = ProofRun::of(2, 5, format);
    EXPECT_EQ(run.lang, c.lang) << c.tag.value_or("none");
    EXPECT_FALSE(run.no_proof);
  }
  const auto r = runs(runs_of({{"ab", {}}, {"cde", {}}}));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].start, 2u);
  EXPECT_EQ(r[1].end, 5u);

  // Untagged text is English by default; German text gets no findings, not
  // English ones; Polish text gets the Polish rules (a correct word, so the
  // answer is the same with or without a Polish dictionary on disk: only
  // the lower-case sentence start is marked).
  doc::CharProps de, pl;
  de.lang = "de-DE";
  pl.lang = "pl-PL";
  const doc::Paragraph mixed = runs_of({{"teh  ", {}}, {"Die Katze ist sehr  schön. ", de}, {"tak", pl}});
  EXPECT_EQ(marks(mixed, true), (std::vector<ProofMark>{{0, 3, false}, {0, 3, true}, {3, 5, true}, {33, 36, true}}));
  // A run without a tag passes no range: the service's default holds.
  const ProofRun tagged[] = {{0, 5, std::nullopt, false}, {5, 9, proof::ProofLang::Other, false}};
  const auto ranges = lang_ranges(tagged);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].start, 5u);
  EXPECT_EQ(ranges[0].lang, proof::ProofLang::Other);
}

TEST(proofing, GrammarMarksOnlyWithTheFlag) {
  const doc::Paragraph p = runs_of({{"It was the the end", {}}});
  EXPECT_EQ(marks(p, true), (std::vector<ProofMark>{{7, 14, true}}));
  EXPECT_TRUE(marks(p, false).empty());
}

}  // namespace
}  // namespace brivel::layout::para
