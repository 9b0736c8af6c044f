#include "doc/graphics/text_effects.h"

#include <gtest/gtest.h>

#include <string>

#include "doc/core/debug_text.h"

namespace brivel::doc {
namespace {

json::Content str(const char* s) { return json::Content(std::string(s)); }
json::Content object(json::ContentMap members) { return json::Content(std::move(members)); }
json::Content array(json::ContentSeq items) { return json::Content(std::move(items)); }

TEST(TextEffectsOverlay, ReplacesOnlyThePartsTheOtherSets) {
  struct Case {
    const char* what;
    json::Content lower;
    json::Content upper;
    json::Content expected;
  };
  const Case cases[] = {
      {"other empty leaves this as it was", array({str("F"), json::Content(), str("S")}), object({}),
       array({str("F"), json::Content(), str("S")})},
      {"other with only null parts changes nothing", object({{"fill", str("F")}}), object({{"glow", json::Content()}}),
       object({{"fill", str("F")}})},
      {"parts merged in part order", object({{"shadow", str("S")}, {"fill", str("F")}}), object({{"glow", str("G")}}),
       object({{"fill", str("F")}, {"shadow", str("S")}, {"glow", str("G")}})},
      {"set part replaced", object({{"fill", str("F")}, {"glow", str("G")}}), object({{"fill", str("F2")}}),
       object({{"fill", str("F2")}, {"glow", str("G")}})},
      {"array form read by position", array({str("F"), str("O")}),
       array({json::Content(), json::Content(), json::Content(), json::Content(), str("R")}),
       object({{"fill", str("F")}, {"outline", str("O")}, {"reflection", str("R")}})},
      {"onto the empty record", object({}), object({{"outline", str("O")}}), object({{"outline", str("O")}})},
      {"unknown members of this record are dropped on merge", object({{"extra", str("x")}, {"fill", str("F")}}),
       object({{"glow", str("G")}}), object({{"fill", str("F")}, {"glow", str("G")}})},
  };
  for (const auto& c : cases) {
    TextEffects lower{c.lower};
    lower.overlay(TextEffects{c.upper});
    EXPECT_EQ(lower, TextEffects{c.expected}) << c.what << ": " << debug_text(lower);
  }
}

TEST(TextEffectsRecord, EmptyIsAPresentObjectAndRendersItsJson) {
  EXPECT_EQ(TextEffects::empty().raw, json::Content(json::ContentMap{}));
  EXPECT_EQ(debug_text(TextEffects::empty()), "TextEffects { raw: {} }");
  EXPECT_EQ(debug_text(TextEffects{object({{"fill", str("F\"")}})}), R"(TextEffects { raw: {"fill":"F\""} })");
  EXPECT_NE(TextEffects{object({{"fill", str("F")}})}, TextEffects{object({{"fill", str("G")}})});
}

}  // namespace
}  // namespace brivel::doc
