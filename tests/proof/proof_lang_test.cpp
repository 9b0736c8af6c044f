/*
 * Checks that a language tag picks its proofing language by the first subtag alone, ignoring case
 * and surrounding spaces, and that the dictionary generation getter follows its shared counter.
 */
#include "proof/proof_lang.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace p = brivel::proof;

namespace {

TEST(ProofLang, FromTagByPrimarySubtag) {
  struct Case {
    std::optional<std::string_view> tag;
    p::ProofLang want;
  };
  // A missing or blank tag means English, but an empty first subtag, as in "-en", is Other, and
  // "english" does not match by prefix.
  const Case cases[] = {
      {std::nullopt, p::ProofLang::English}, {"", p::ProofLang::English},       {"   ", p::ProofLang::English},
      {"en-US", p::ProofLang::English},      {"EN_gb", p::ProofLang::English},  {"eng", p::ProofLang::English},
      {"  pl_PL ", p::ProofLang::Polish},    {"POL", p::ProofLang::Polish},     {"pl", p::ProofLang::Polish},
      {"de-DE", p::ProofLang::Other},        {"fr", p::ProofLang::Other},       {"x-klingon", p::ProofLang::Other},
      {"p", p::ProofLang::Other},            {"english", p::ProofLang::Other},  {"-en", p::ProofLang::Other},
  };
  for (const Case& c : cases)
    EXPECT_EQ(p::ProofLang::from_tag(c.tag).value(), c.want.value()) << (c.tag ? *c.tag : "(none)");
}

TEST(ProofLang, DictionaryGenerationIsReadAtomically) {
  // Compared with a starting value because the counter is global.
  const uint64_t before = p::dictionary_generation();
  ++p::DICTIONARY_GENERATION;
  EXPECT_EQ(p::dictionary_generation(), before + 1);
}

}  // namespace
