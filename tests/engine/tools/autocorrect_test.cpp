// AutoCorrect as you type: the finished word replaced, its ending made a
// symbol, an ordinal raised, an address linked or its first letter
// capitalised, through the typing commands and Session::run.

#include "engine/cmd/tools/autocorrect.h"
#include "engine/cmd/tools/autocorrect_options.h"
#include "tools_support.h"

namespace brivel::engine {
namespace {

using namespace tools_test;

struct TypingCase {
  // Free text: the suite's name generator below turns it into a valid test name.
  std::string_view name;
  /// Parameters of "tools.autocorrect" first; empty for none.
  std::string_view options;
  /// The paragraph's text before typing; the caret at its end.
  std::string_view start;
  // Typed one after another. A word and the character that ends it are separate items, because the
  // ending character sets off the correction of text already in the paragraph.
  std::vector<std::string> inputs;
  /// The body drawn (see tools_support.h).
  std::string_view expected;
};

const TypingCase TYPING_CASES[] = {
    {"entry at a paragraph's start, then its capital", "", "", {"teh", " "}, "The "},
    {"entry inside a sentence", "", "so ", {"teh", " "}, "so the "},
    {"entry before a comma", "", "so ", {"teh", ","}, "so the,"},
    {"capitalised word", "", "so ", {"Teh", " "}, "so The "},
    {"upper-case word", "", "so ", {"TEH", " "}, "so The "},
    {"mixed case matches nothing", "", "so ", {"tEh", " "}, "so tEh "},
    {"replacement holding a space", "", "so ", {"alot", " "}, "so a lot "},
    {"its first piece capitalised", "", "", {"alot", " "}, "A lot "},
    {"ellipsis ending", "", "so ", {"Wait...", " "}, "so Wait\u2026 "},
    {"ellipsis alone through its entry", "", "so ", {"...", " "}, "so \u2026 "},
    {"ellipsis alone without its entry", R"({"delete": "..."})", "so ", {"...", " "}, "so ... "},
    {"emoticon ending without its entry", R"~({"delete": ":)"})~", "so ", {"Hi:)", " "}, "so Hi\u263A "},
    {"emoticon alone", "", "so ", {":|", " "}, "so \U0001F610 "},
    {"the pronoun", "", "so ", {"i", " "}, "so I "},
    {"copyright sign", "", "so ", {"(c)", " "}, "so \u00A9 "},
    {"a sign's capital form is none", "", "so ", {"(C)", " "}, "so (C) "},
    {"fraction", "", "so ", {"1/2", " "}, "so \u00BD "},
    {"fractions off", R"({"fractions": false})", "so ", {"1/2", " "}, "so 1/2 "},
    {"user entry exactly", R"({"add": {"from": "abc", "to": "xyz"}})", "so ", {"abc", " "}, "so xyz "},
    {"user entry has no capital form", R"({"add": {"from": "abc", "to": "xyz"}})", "so ", {"Abc", " "},
     "so Abc "},
    {"user entry over a built-in one", R"({"add": {"from": "teh", "to": "THE"}})", "so ", {"teh", " "},
     "so THE "},
    {"replacing off", R"({"replaceText": false})", "so ", {"teh", " "}, "so teh "},
    {"all off", R"({"enabled": false})", "", {"teh", " "}, "teh "},
    {"a letter ends no word", "", "so ", {"teh", "x"}, "so tehx"},
    {"a hyphen ends no word", "", "so ", {"teh", "-"}, "so teh-"},
    {"Enter ends the word", "", "so ", {"teh", "\n"}, "so the|"},
    {"after a no-break space", "", "so\u00A0", {"teh", " "}, "so\u00A0the "},
    {"21st", "", "on ", {"21st", " "}, "on 21^st^ "},
    {"22nd", "", "on ", {"22nd", " "}, "on 22^nd^ "},
    {"23rd", "", "on ", {"23rd", " "}, "on 23^rd^ "},
    {"11th", "", "on ", {"11th", " "}, "on 11^th^ "},
    {"12th", "", "on ", {"12th", " "}, "on 12^th^ "},
    {"13th", "", "on ", {"13th", " "}, "on 13^th^ "},
    {"111th", "", "on ", {"111th", " "}, "on 111^th^ "},
    {"11st is no ordinal", "", "on ", {"11st", " "}, "on 11st "},
    {"an upper-case suffix is none", "", "on ", {"1ST", " "}, "on 1ST "},
    {"ten digits are too many", "", "on ", {"1234567890th", " "}, "on 1234567890th "},
    {"nine digits", "", "on ", {"123456781st", " "}, "on 123456781^st^ "},
    {"ordinals off", R"({"ordinals": false})", "on ", {"21st", " "}, "on 21st "},
    {"www address before a parenthesis", "", "see ", {"www.example.com)", " ", "go"},
     "see [www.example.com](http://www.example.com)) go"},
    {"http address before a period", "", "see ", {"http://x.org.", " "}, "see [http://x.org](http://x.org). "},
    {"eight bytes make no link", "", "see ", {"www.abcd", " "}, "see www.abcd "},
    {"links off", R"({"links": false})", "see ", {"www.example.com", " "}, "see www.example.com "},
    {"after a sentence's end", "", "", {"end", ".", " ", "next", " "}, "End. Next "},
    {"after an exclamation in quotes", "", "Stop!\" ", {"then", " "}, "Stop!\" Then "},
    {"a dotted word", "", "end.", {"x", " "}, "end.x "},
    {"after an abbreviation", "", "I met ", {"mr.", " ", "smith", " "}, "I met mr. smith "},
    {"after e.g.", "", "see ", {"e.g.", " ", "this", " "}, "see e.g. this "},
    {"after an initial", "", "Ask ", {"J.", " ", "smith", " "}, "Ask J. smith "},
    {"after an ellipsis", R"({"replaceText": false})", "so ", {"wait...", " ", "then", " "}, "so wait... then "},
    {"after a deleted abbreviation", R"({"deleteException": "mr."})", "I met ", {"mr.", " ", "smith", " "},
     "I met mr. Smith "},
    {"after a user's abbreviation", R"({"addException": "Approx2."})", "It is ", {"approx2.", " ", "ten", " "},
     "It is approx2. ten "},
    {"e.g. at a paragraph's start", "", "", {"e.g.", " "}, "E.g. "},
    {"an abbreviation at the start", "", "", {"mr.", " "}, "Mr. "},
    {"one letter and a period", "", "", {"x", "."}, "x."},
    {"sentences off", R"({"capSentences": false})", "", {"teh", " "}, "the "},
    {"a day name anywhere", "", "on ", {"monday", ","}, "on Monday,"},
    {"a day name's plural", "", "on ", {"mondays", " "}, "on mondays "},
    {"days off", R"({"capDays": false})", "on ", {"monday", ","}, "on monday,"},
    {"an upper-case letter inside", "", "", {"iPhone", " "}, "iPhone "},
    {"a digit inside", "", "", {"abc1", " "}, "abc1 "},
    {"a capital longer than its letter", "", "", {"\u0149x", " "}, "\u02BCNx "},
    {"a capital shorter than its letter", "", "", {"\uFB00x", " "}, "FFx "},
};

// The fixture TEST_P needs. Its cases run under the suite name "Cases/Typing", so the plain
// TEST(Typing, ...) tests below, which use the default fixture, form a suite of their own and do
// not clash with it.
class Typing : public testing::TestWithParam<TypingCase> {};

TEST_P(Typing, CorrectsTheFinishedWord) {
  const TypingCase& c = GetParam();
  Session s = real_session({c.start});
  if (!c.options.empty()) run_ok(s, "tools.autocorrect", c.options);
  // Offsets count UTF-8 bytes, so after "so" and a no-break space the caret stands at 4, not 3.
  s.sel = Selection::caret(doc::Pos::body(0, c.start.size()));
  type_all(s, c.inputs);
  EXPECT_EQ(drawn_body(s), c.expected);
  // The caret stays right after what was typed, however the lengths changed.
  const uint32_t last = static_cast<uint32_t>(s.doc.body.size() - 1);
  // A correction can change the length of the text before the caret: U+0149 takes two bytes and
  // its capital form three, U+FB00 takes three and "FF" two. An offset kept from before the
  // correction would be one byte off.
  EXPECT_EQ(s.sel.focus, doc::Pos::body(last, s.doc.body[last]->para()->text.size()));
  EXPECT_TRUE(s.sel.is_collapsed());
}

INSTANTIATE_TEST_SUITE_P(Cases, Typing, testing::ValuesIn(TYPING_CASES),
                         [](const testing::TestParamInfo<TypingCase>& info) {
                           // GoogleTest wants unique names without spaces or punctuation. Every
                           // other character becomes an underscore and the index keeps similar
                           // names apart: the first case ends up as
                           // "entry_at_a_paragraph_s_start__then_its_capital_0".
                           std::string name;
                           for (char ch : info.param.name) {
                             name += (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
                                         ? ch
                                         : '_';
                           }
                           return name + "_" + std::to_string(info.index);
                         });

TEST(Typing, TheLinkStyleAndTargetEndWithTheLink) {
  Session s = real_session({"see "});
  s.sel = Selection::caret(doc::Pos::body(0, 4));
  type_all(s, {"www.example.com", " ", "next"});
  const doc::Paragraph& p = *s.doc.body[0]->para();
  EXPECT_EQ(drawn(p), "see [www.example.com](http://www.example.com) next");
  // Offset 8 lies inside the link, which begins at 4, after "see ".
  EXPECT_EQ(*p.props_at(8).style, "Hyperlink");
  // The end of the text belongs to "next", typed after the link; a style here would mean that the
  // link's formatting had spread to later typing.
  EXPECT_FALSE(p.props_at(p.text.size()).style);
  // The style the link uses is in the document.
  EXPECT_TRUE(s.doc.styles->get("Hyperlink"));
}

struct CellCase {
  std::string_view name;
  std::string_view options;
  /// The cell typed in (the second holds "so ").
  uint32_t cell;
  // Only the beginning of the drawn body: the comparison cuts the drawing to this length.
  std::string_view expected;
};

TEST(Typing, TheFirstWordOfACellFollowsCapCells) {
  // The first word of a cell answers to "capCells" alone: it stays small with that switch off
  // although "capSentences" is on, and is capitalised in the opposite setting. In the second cell
  // "hello" follows "so ", which neither starts the cell nor ends a sentence.
  const CellCase cases[] = {
      {"default", "", 0, "[Hello ,so ]"},
      {"cells off", R"({"capCells": false})", 0, "[hello ,so ]"},
      {"sentences off, cells on", R"({"capSentences": false})", 0, "[Hello ,so ]"},
      {"not the first word", R"({"capCells": false})", 1, "[,so hello ]"},
  };
  for (const CellCase& c : cases) {
    Session s = real_session({"x"});
    // The table has to be the only block, since the path below starts with index 0.
    s.doc.body.clear();
    s.doc.body.push_back(doc::make_block(row_table({"", "so "})));
    if (!c.options.empty()) run_ok(s, "tools.autocorrect", c.options);
    // The path leads from the table through its row and cell to the cell's first paragraph. The
    // offset is the end of the text there: 0 in the empty cell, 3 after "so ".
    const doc::Pos at{doc::StoryRef::body(), doc::Path(std::vector<uint32_t>{0, 0, c.cell, 0}),
                      c.cell == 0 ? 0u : 3u};
    s.sel = Selection::caret(at);
    type_all(s, {"hello", " "});
    EXPECT_EQ(drawn_body(s).substr(0, c.expected.size()), c.expected) << c.name;
  }
}

// In the expected text {+...+} is a tracked insertion and {-...-} a tracked deletion.
struct TrackedCase {
  std::string_view name;
  std::string_view start;
  std::vector<std::string> inputs;
  std::string_view expected;
};

// With tracking on, the user's own fresh typing is simply replaced, and
// text that was there before is deleted as tracked beside the new text.
TEST(Typing, CorrectionsUnderTrackingAreTrackedChanges) {
  // Only the part that changes is tracked. For "so Wait..." the three periods are struck and
  // "Wait" is left alone; for "next" just the "n" is exchanged for "N", and "ext" keeps its place
  // between the two insertions.
  const TrackedCase cases[] = {
      {"own typing", "", {"teh", " "}, "{+The +}"},
      {"own typing in a sentence", "so ", {"teh", " "}, "so {+the +}"},
      {"text there before", "so teh", {" "}, "so {-teh-}{+the +}"},
      {"text there before, at the start", "teh", {" "}, "{-teh-}{+The +}"},
      {"an ending there before", "so Wait...", {" "}, "so Wait{-...-}{+\u2026 +}"},
      {"a capital there before", "next", {" "}, "{-n-}{+N+}ext{+ +}"},
  };
  for (const TrackedCase& c : cases) {
    Session s = real_session({c.start});
    // Switched on after the session has its start text, so that text counts as there before, and
    // only what is typed from here on is the user's own insertion.
    run_ok(s, "review.trackChanges", R"({"value": true})");
    s.sel = Selection::caret(doc::Pos::body(0, c.start.size()));
    type_all(s, c.inputs);
    EXPECT_EQ(drawn_body(s), c.expected) << c.name;
    EXPECT_EQ(s.sel.focus, doc::Pos::body(0, s.doc.body[0]->para()->text.size())) << c.name;
    // Accepting every change leaves the corrected text.
    run_ok(s, "review.acceptAll");
    std::string accepted = s.doc.body[0]->para()->text;
    // The same typing without tracking serves as the reference. For "so teh" and a space,
    // accepting removes the struck "teh" and keeps "the ", which gives "so the " in both sessions.
    Session plain = real_session({c.start});
    plain.sel = Selection::caret(doc::Pos::body(0, c.start.size()));
    type_all(plain, c.inputs);
    EXPECT_EQ(accepted, plain.doc.body[0]->para()->text) << c.name;
  }
}

TEST(Typing, UndoTakesBackTheCorrectionFirst) {
  Session s = real_session({""});
  type_all(s, {"teh", " "});
  EXPECT_EQ(drawn_body(s), "The ");
  // The correction is an undo step of its own, apart from the typing: one undo brings back "teh"
  // and keeps the space that set the correction off.
  run_ok(s, "edit.undo");
  EXPECT_EQ(drawn_body(s), "teh ");
}

struct SentenceCase {
  // The paragraph's text up to the word in question, including the space in front of it.
  std::string_view before;
  bool starts;
};

TEST(Typing, SentenceStartsAndCapitals) {
  // Default options, so these are just the built-in abbreviations.
  const std::vector<std::string> exceptions = cmd::tools::exception_list(AutoCorrectOptions{});
  // A sentence end needs a space after it, so "end." alone does not count. Closing quotes and
  // parentheses after the mark are looked through, while a quote with no mark before it starts
  // nothing. Two periods, an initial such as "J." and a listed abbreviation do not end a sentence.
  // The abbreviation is compared without regard to case, and an opening parenthesis or quote
  // before it is ignored, so "JR. " and "(e.g. " are both recognised.
  const SentenceCase sentences[] = {
      {"", true},          {"   ", true},          {"end.", false},       {"end. ", true},
      {"end! ", true},     {"end? ", true},        {"end, ", false},      {"(end.) ", true},
      {"\"end.\" ", true}, {"end.\u201D ", true},  {"\" ", false},        {"wait.. ", false},
      {". ", true},        {"J. ", false},         {"mr. ", false},       {"Mr. ", false},
      {"(e.g. ", false},   {"\u201Cetc. ", false}, {"approx. ", false},   {"JR. ", false},
      {"Ok. ", true},
  };
  for (const SentenceCase& c : sentences) {
    EXPECT_EQ(cmd::tools::starts_sentence(c.before, exceptions), c.starts) << c.before;
  }
  struct Piece {
    std::string_view piece;
    // The character that ends the piece; it can decide the answer, as "a" passes before a space
    // while "x" fails before a period.
    char32_t following;
    bool capitalise;
  };
  // A capital or a digit inside the word rules it out, and so does a word that already starts with
  // a capital. Apostrophes, hyphens and letters beyond ASCII are accepted. Of the pieces with
  // inner periods "e.g." and "i.e." pass, but "a.b." does not, nor does "e.g" while its last
  // period is only being typed.
  const Piece pieces[] = {
      {"", ' ', false},      {"next", ' ', true},   {"x", '.', false},      {"x.", ' ', false},
      {"ab", '.', true},     {"e.g.", ' ', true},   {"i.e.", ' ', true},    {"e.g", '.', false},
      {"a.b.", ' ', false},  {"don't", ' ', true},  {"well-off", ' ', true}, {"it\u2019s", ' ', true},
      {"iPhone", ' ', false}, {"abc1", ' ', false}, {"Next", ' ', false},   {"\u00E9t\u00E9", ' ', true},
      {"a", ' ', true},      {"a", '\n', true},
  };
  for (const Piece& c : pieces) {
    EXPECT_EQ(cmd::tools::should_capitalize(c.piece, c.following), c.capitalise) << c.piece;
  }
  // The suffix must fit the number: 1, 2 and 3 take "st", "nd" and "rd" by the last digit, but
  // numbers ending in 11 to 13 take "th", so "101st" and "112th" pass and "11st" fails. It must be
  // lower case and stand at the very end, after one to nine digits.
  const std::pair<std::string_view, bool> ordinals[] = {
      {"1st", true},  {"2nd", true},   {"3rd", true},    {"4th", true},     {"11th", true},
      {"12th", true}, {"13th", true},  {"101st", true},  {"112th", true},   {"11st", false},
      {"1th", false}, {"1ST", false},  {"st", false},    {"1st.", false},   {"123456789th", true},
      {"1234567890th", false},
  };
  for (const auto& [word, accepted] : ordinals) EXPECT_EQ(cmd::tools::ordinal_suffix(word), accepted) << word;
}

}  // namespace
}  // namespace brivel::engine
