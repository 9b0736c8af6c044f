// Marking text with a language or as not to be proofed, the document's
// default language and the detection preference.

#include "handlers_support.h"

#include "doc/style/style_sheet.h"

namespace brivel::engine {
namespace {

using namespace handlers_test;

// The language and no-proofing flag of the run holding the byte at `off`
// of the first paragraph, as "lang/noProof" ("-" for unset).
std::string marks_at(const Session& s, uint64_t off) {
  const doc::CharProps& c = s.doc.body[0]->para()->props_at(off + 1);
  const std::string lang = c.lang ? std::string(*c.lang) : "-";
  const std::string no_proof = c.no_proof ? (*c.no_proof ? "true" : "false") : "-";
  return lang + "/" + no_proof;
}

const doc::Style* normal(const Session& s) { return s.doc.styles->get("Normal"); }

TEST(Language, MarksTheSelectionAndKeepsThePreference) {
  struct Case {
    std::string_view params;
    std::string_view outcome;  // "" for the selection
    std::string_view marks;    // of the selected word; "bonjour" has none at first
    bool detect;               // the preference afterwards
  };
  const Case cases[] = {
      {"{}", "", "en-US/-", true},
      {"[1, 2]", "", "en-US/-", true},
      // Keys of another type count as absent.
      {R"({"lang": 5, "noProof": "yes"})", "", "en-US/-", true},
      {R"({"lang": "pl_pl"})", "", "pl-PL/-", true},
      {R"({"lang": "PL_pl"})", "", "pl-PL/-", true},
      {R"({"lang": " fr-fr "})", "", "fr-FR/-", true},
      {R"({"lang": "zh_hant_tw"})", "", "zh-Hant-TW/-", true},
      {R"({"lang": "en US!"})", R"(bad parameters: `lang` must be a language tag such as pl-PL or en-US, not "en US!")",
       "-/-", true},
      {R"({"lang": "a\"b\n"})", R"(bad parameters: `lang` must be a language tag such as pl-PL or en-US, not "a\"b\n")",
       "-/-", true},
      {R"({"lang": ""})", R"(bad parameters: `lang` must be a language tag such as pl-PL or en-US, not "")", "-/-",
       true},
      // A bad tag stops the command before the preference is read.
      {R"({"lang": "?", "detect": false})",
       R"(bad parameters: `lang` must be a language tag such as pl-PL or en-US, not "?")", "-/-", true},
      {R"({"detect": false})", R"({"detect":false})", "-/-", false},
      {R"({"detect": false, "lang": "fr-FR"})", "", "fr-FR/-", false},
      {R"({"detect": false, "noProof": true})", "", "-/true", false},
      {R"({"noProof": true})", "", "-/true", true},
      {R"({"noProof": false, "lang": "de-DE"})", "", "de-DE/false", true},
      {R"({"default": true})", "bad parameters: `default` needs `lang`", "-/-", true},
      // The preference is the session's: the failed command leaves it set.
      {R"({"default": true, "detect": false})", "bad parameters: `default` needs `lang`", "-/-", false},
      // Not the default: the text is marked as with no keys.
      {R"({"default": false})", "", "en-US/-", true},
  };
  for (const Case& c : cases) {
    Session s = real_session({"hello bonjour world"});
    select(s, 0, 6, 0, 13);
    const std::string result = outcome(s, "review.language", c.params);
    if (c.outcome.empty()) {
      EXPECT_EQ(result, R"({"anchor":{"off":6,"path":[0],"story":"body"},"focus":{"off":13,"path":[0],"story":"body"}})")
          << c.params;
    } else {
      EXPECT_EQ(result, c.outcome) << c.params;
    }
    EXPECT_EQ(marks_at(s, 6), c.marks) << c.params;
    // The words around keep what they had.
    EXPECT_EQ(marks_at(s, 0), "-/-") << c.params;
    EXPECT_EQ(s.detect_language, c.detect) << c.params;
  }
}

TEST(Language, ChangesTheDocumentEvenForThePreferenceAlone) {
  Session s = real_session({"hello"});
  run_ok(s, "review.language", R"({"detect": false})");
  ASSERT_EQ(s.undo_stack.size(), 1u);
  EXPECT_EQ(s.undo_stack.back()->label, "Language");
  // Undo gives the document back but not the preference.
  run_ok(s, "edit.undo");
  EXPECT_FALSE(s.detect_language);
}

TEST(Language, CaretInAWordMarksTheWordElsewhereTheTyping) {
  Session s = real_session({"hello world "});
  s.sel = Selection::caret(doc::Pos::body(0, 2));
  run_ok(s, "review.language", R"({"lang": "en-GB"})");
  EXPECT_EQ(marks_at(s, 0), "en-GB/-");
  EXPECT_EQ(marks_at(s, 6), "-/-");
  s.sel = Selection::caret(doc::Pos::body(0, 12));
  run_ok(s, "review.language", R"({"lang": "pl-PL"})");
  run_ok(s, "text.insert", R"({"text": "tak"})");
  EXPECT_EQ(marks_at(s, 12), "pl-PL/-");
}

TEST(Language, DefaultLanguageReachesNormalOnlyWhenItHasOne) {
  struct Case {
    std::optional<std::string> normal_before;
    std::optional<std::string> normal_after;
  };
  const Case cases[] = {{std::nullopt, std::nullopt}, {"en-US", "de-DE"}};
  for (const Case& c : cases) {
    Session s = real_session({"hello"});
    doc::StyleSheet& sheet = s.doc.styles.make_mut();
    for (doc::Style& style : sheet.styles) {
      if (style.id == "Normal") style.chr.lang = c.normal_before;
    }
    select(s, 0, 0, 0, 5);
    run_ok(s, "review.language", R"({"lang": "de_de", "default": true})");
    EXPECT_EQ(s.doc.styles->default_chr.lang, std::string("de-DE"));
    ASSERT_TRUE(normal(s));
    EXPECT_EQ(std::optional<std::string>(normal(s)->chr.lang), c.normal_after);
    EXPECT_EQ(marks_at(s, 0), "de-DE/-");
  }
}

}  // namespace
}  // namespace brivel::engine
