// Proofing marks of a paragraph with a checker that flags "teh": masking,
// no-proof runs, the size limit, languages and the marks' form.

#include "layout/para/proofing.h"

#include "base/try.h"
#include "doc/object/inline_object.h"
#include "doc/style/resolved.h"
#include "doc/style/style_sheet.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

namespace brivel::layout::para {
namespace {

struct FakeChecker {
  std::string seen;
  size_t calls = 0;
  std::vector<Issue> operator()(std::string_view text, std::span<const LangRun>, const ProofOptions&, bool) {
    ++calls;
    seen = std::string(text);
    std::vector<Issue> out;
    for (size_t at = text.find("teh"); at != std::string_view::npos; at = text.find("teh", at + 1))
      out.push_back({at, at + 3, false, "spelling", proof::ProofLang::English});
    if (text.find("two space") != std::string_view::npos) out.push_back({0, 1, true, "grammar", std::nullopt});
    return out;
  }
};

doc::Paragraph runs_of(std::initializer_list<std::pair<std::string, doc::CharProps>> parts) {
  doc::Paragraph p;
  for (const auto& [text, props] : parts) {
    p.text += text;
    p.runs.push_back(doc::Run{text.size(), props});
  }
  return p;
}

std::vector<ProofRun> runs(const doc::Paragraph& p) { return proof_runs(doc::StyleSheet{}, p); }

std::vector<Issue> check(const doc::Paragraph& p, FakeChecker& fake) {
  const auto r = runs(p);
  return paragraph_issues(p, r, std::ref(fake), ProofOptions{}, true);
}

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
    FakeChecker fake;
    const doc::Paragraph p = runs_of({{"See ", {}}, {"teh", c.props}, {" word.", {}}});
    EXPECT_EQ(check(p, fake).size(), c.kept);
  }
  // Touching a no-proof run at its edge is not overlapping it.
  FakeChecker fake;
  const doc::Paragraph edge = runs_of({{"teh", {}}, {"link", link}});
  const auto kept = check(edge, fake);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(proof_issues(kept), (std::vector<ProofMark>{{0, 3, false}}));
}

TEST(proofing, MaskedTextKeepsOffsets) {
  doc::CharProps deleted;
  deleted.del = 1;
  doc::Paragraph p = runs_of({{"gone é ", deleted}, {"teh end", {}}});
  const auto issues = [&] {
    FakeChecker fake;
    auto found = check(p, fake);
    EXPECT_EQ(fake.seen, std::string(8, '\x01') + "teh end");
    return found;
  }();
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].start, 8u);

  doc::Paragraph with_object = runs_of({{"A teh", {}}});
  MUST(with_object.insert_object(1, doc::obj::CommentStart{4}, {}));
  EXPECT_EQ(proof_text(with_object), std::string("A\x01\x01\x01 teh"));
  FakeChecker fake;
  const auto found = check(with_object, fake);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(with_object.text.substr(found[0].start, 3), "teh");
}

TEST(proofing, SizeLimitAndBlankText) {
  const std::pair<size_t, size_t> sizes[] = {{100000, 1}, {100001, 0}};
  for (const auto& [size, calls] : sizes) {
    FakeChecker fake;
    doc::Paragraph p = runs_of({{std::string(size - 3, 'a') + "teh", {}}});
    check(p, fake);
    EXPECT_EQ(fake.calls, calls) << size;
  }
  FakeChecker fake;
  EXPECT_TRUE(check(runs_of({{"    ", {}}}), fake).empty());
  EXPECT_EQ(fake.calls, 0u);
}

TEST(proofing, RunLanguages) {
  struct Case {
    std::optional<std::string> tag;
    std::optional<proof::ProofLang> lang;
  };
  const Case cases[] = {{"pl-PL", proof::ProofLang::Polish},
                        {"en_GB", proof::ProofLang::English},
                        {"de-DE", std::nullopt},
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
}

TEST(proofing, GrammarMarks) {
  const std::vector<Issue> issues = {{0, 4, true, "x", std::nullopt}, {5, 9, false, "y", std::nullopt}};
  EXPECT_EQ(proof_issues(issues), (std::vector<ProofMark>{{0, 4, true}, {5, 9, false}}));
}

}  // namespace
}  // namespace brivel::layout::para
