// Merge fields: what the commands write, how instructions are read, what a
// field gives for a record (conditions included), the address block and
// the greeting line.

#include "engine/cmd/mailings/mailings.h"
#include "mailings_support.h"

#include <cmath>

namespace brivel::engine {
namespace {

using namespace mailings_test;
namespace mm = cmd::mailings;

// Checks how merge instructions are written, read and evaluated. A command puts an instruction
// string and a shown text into a field object; `mergefield_name` and `placeholder` read such a
// string back without a session, and `act` evaluates it against one record of the session's
// recipient list. The tables that need a session build a new one for each row, so no row sees the
// list or document of the row before. `acted` flattens the result of `act` into one string, which
// lets a table compare text, next, skip and no action alike.
TEST(MailingsFields, CommandsWriteTheirInstructions) {
  struct Case {
    const char* id;
    const char* params;
    std::string instr;
    std::string shown;
  };
  // A name is quoted when it holds a space, even a leading one: `City` stays bare, ` Zip` becomes
  // `" Zip"`. Rule names match in any case but are not trimmed, so `"if "` is unknown and, like a
  // missing rule, falls back to NEXT. A `field` that is no string (the 3) gives the name `Field`,
  // and texts left out of an IF are written as empty quotes.
  const Case cases[] = {
      {"mailings.insertField", R"({"field": "First Name"})", "MERGEFIELD \"First Name\"", "\u00abFirst Name\u00bb"},
      {"mailings.insertField", R"({"field": "City"})", "MERGEFIELD City", "\u00abCity\u00bb"},
      {"mailings.insertField", R"({"field": " Zip"})", "MERGEFIELD \" Zip\"", "\u00ab Zip\u00bb"},
      {"mailings.addressBlock", "{}", "ADDRESSBLOCK", "\u00abAddressBlock\u00bb"},
      {"mailings.greetingLine", "{}", "GREETINGLINE", "\u00abGreetingLine\u00bb"},
      {"mailings.rules", "{}", "NEXT", ""},
      {"mailings.rules", R"({"rule": "bogus"})", "NEXT", ""},
      {"mailings.rules", R"({"rule": "if "})", "NEXT", ""},
      {"mailings.rules", R"({"rule": "MergeRec"})", "MERGEREC", ""},
      {"mailings.rules", R"({"rule": "skipif", "field": "Amount", "value": "0"})",
       "SKIPIF { MERGEFIELD Amount } = \"0\"", ""},
      {"mailings.rules", R"({"rule": "NEXTIF", "field": "Last Name", "value": "x"})",
       "NEXTIF { MERGEFIELD \"Last Name\" } = \"x\"", ""},
      {"mailings.rules", R"({"rule": "IF", "field": "Amount", "value": "100", "then": "big", "else": "small"})",
       "IF { MERGEFIELD Amount } = \"100\" \"big\" \"small\"", ""},
      {"mailings.rules", R"({"rule": "IF", "field": 3, "then": "y"})", "IF { MERGEFIELD Field } = \"\" \"y\" \"\"", ""},
      // A quote is refused only where the text is written.
      {"mailings.rules", R"({"rule": "NEXT", "value": "a\"b"})", "NEXT", ""},
  };
  for (const Case& c : cases) {
    Session s = real_session({"ab"});
    // Selects the "b" of "ab", so the insertion has to replace text and not just add to it.
    cmd_test::select(s, 0, 1, 0, 2);
    const json::Value sel = ok(s, c.id, c.params);
    // The whole vector is compared, so a second field in the paragraph would fail as well as a
    // wrong one.
    EXPECT_EQ(fields_of(s.doc, 0), (std::vector<std::pair<std::string, std::string>>{{c.instr, c.shown}}))
        << c.id << " " << c.params;
    // The selection was replaced; the caret stands after the anchor.
    EXPECT_EQ(s.doc.body[0]->para()->text, "a\uFFFC");
    // Offsets count UTF-8 bytes: "a" takes 1 and the anchor U+FFFC takes 3, so the caret after the
    // anchor is at 4.
    EXPECT_EQ(sel.get("focus")->get("off")->u64_value(), 4u);
  }
  Session s = real_session({""});
  // Unlike the rules, which fall back to the name `Field`, inserting a field insists on a name.
  EXPECT_EQ(outcome(s, "mailings.insertField"), "bad parameters: `field` (string) is required");
}

// Rule texts are written between double quotes with no escape, so a quote inside one would end it
// early when the instruction is read back. The error names the parameter at fault.
TEST(MailingsFields, RuleTextsWithAQuoteAreRefused) {
  const std::pair<const char*, std::string> cases[] = {
      {R"({"rule": "IF", "value": "a\"b"})", "bad parameters: `value` can't contain a double quote"},
      {R"({"rule": "IF", "then": "\"", "else": "x"})", "bad parameters: `then` can't contain a double quote"},
      {R"({"rule": "IF", "else": "say \"hi\""})", "bad parameters: `else` can't contain a double quote"},
      {R"({"rule": "SKIPIF", "value": "\" \"x"})", "bad parameters: `value` can't contain a double quote"},
  };
  for (const auto& [p, error] : cases) {
    Session s = real_session({"text"});
    EXPECT_EQ(outcome(s, "mailings.rules", p), error) << p;
    // The refusal comes before any edit: the paragraph keeps its text and no undo step is left
    // behind.
    EXPECT_EQ(s.doc.body[0]->para()->text, "text");
    EXPECT_TRUE(s.undo_stack.empty());
  }
}

TEST(MailingsFields, InstructionsAreReadAsWritten) {
  struct Case {
    const char* instr;
    // `nullopt` means the instruction is no MERGEFIELD at all; an empty string means the keyword
    // is there but no name follows.
    std::optional<std::string> name;
    // `nullopt` marks an instruction that has no merge placeholder, such as PAGE; an empty string
    // marks a rule, which is recognised but shows nothing.
    std::optional<std::string> shown;
  };
  // MERGEFIELD must be in capitals, while the rule, address and greeting keywords match in any
  // case. The name may follow the keyword without a space, and an unclosed quote runs to the end
  // of the instruction. An IF counts as a rule only with a capitalised MERGEFIELD inside, whereas
  // NEXTIF and SKIPIF are known by their keyword alone.
  const Case cases[] = {
      {"MERGEFIELD City \\* MERGEFORMAT", "City", "\u00abCity\u00bb"},
      {" MERGEFIELD \"First Name\" ", "First Name", "\u00abFirst Name\u00bb"},
      {"MERGEFIELD \"First Name", "First Name", "\u00abFirst Name\u00bb"},
      {"MERGEFIELDCity", "City", "\u00abCity\u00bb"},
      {"MERGEFIELD", "", "\u00ab\u00bb"},
      {"mergefield City", std::nullopt, std::nullopt},
      {"IF { MERGEFIELD A } = \"1\"", std::nullopt, ""},
      {"if { MERGEFIELD A } = \"1\"", std::nullopt, ""},
      {"IF { mergefield A } = \"1\"", std::nullopt, std::nullopt},
      {"IF 1 = 1", std::nullopt, std::nullopt},
      {"next", std::nullopt, ""},
      {"NEXTIF x", std::nullopt, ""},
      {"SKIPIF", std::nullopt, ""},
      {"MERGEREC", std::nullopt, ""},
      {"addressblock \\f", std::nullopt, "\u00abAddressBlock\u00bb"},
      {"GreetingLine", std::nullopt, "\u00abGreetingLine\u00bb"},
      {"PAGE", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mm::mergefield_name(c.instr), c.name) << c.instr;
    EXPECT_EQ(mm::placeholder(c.instr), c.shown) << c.instr;
  }
  EXPECT_EQ(mm::quote("First Name"), "\"First Name\"");
  // A tab does not call for quotes, a space does.
  EXPECT_EQ(mm::quote("Name\tTab"), "Name\tTab");
}

TEST(MailingsFields, NumbersAreReadWithoutTheLocale) {
  // The whole text has to be a number: a leading blank, trailing letters, a second sign, hex and a
  // decimal comma all give `nullopt`. A value too large for a double, such as 1e999, becomes
  // infinity and not a failure.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"100", 100.0},      {"100.0", 100.0},  {"+5", 5.0},         {"-2.5e1", -25.0}, {"1.", 1.0},
      {".5", 0.5},         {"1e999", HUGE_VAL}, {"INF", HUGE_VAL}, {"-Infinity", -HUGE_VAL}, {"+-1", std::nullopt},
      {"+", std::nullopt}, {"", std::nullopt}, {"0x10", std::nullopt}, {"1,5", std::nullopt}, {"nan(1)", std::nullopt},
      {"12abc", std::nullopt}, {" 1", std::nullopt},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(mm::read_number(text), number) << text;
  // NaN is unequal to itself, so it can't be a row of the table above and is tested with `isnan`.
  const auto nan = mm::read_number("NaN");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

// What a field gives for record 1, as text.
std::string acted(const Session& s, std::string_view instr, size_t record = 0) {
  // `record` counts from 0, so the default 0 is the record that MERGEREC shows as 1.
  const auto action = mm::act(s, instr, record);
  if (!action) return "none";
  if (std::holds_alternative<mm::MergeNext>(*action)) return "next";
  if (std::holds_alternative<mm::MergeSkip>(*action)) return "skip";
  // The prefix keeps an empty text apart from "none", and a merged word "next" apart from the move
  // to the next record.
  return "text:" + std::get<mm::MergeText>(*action).text;
}

TEST(MailingsFields, ConditionsCompareNumbersOrBytes) {
  struct Case {
    std::string amount;
    const char* instr;
    std::string expected;
  };
  // If both sides read as numbers they are compared as numbers, else byte by byte: 10 < 9 is
  // false, but "10a" < "9" is true because '1' sorts before '9'. NaN counts as a number, so only
  // <> holds for it. A missing or unknown operator tests equality, which is why 4 =< 5 gives "n".
  // In `"a"b" "yes" "no"` the value is `a`, and the next quoted text is the blank between `b"` and
  // `"yes`, hence the result " ".
  const Case cases[] = {
      {"100.0", R"(IF { MERGEFIELD Amount } = "100" "big" "small")", "text:big"},
      {"250", R"(IF { MERGEFIELD Amount } = "100" "big" "small")", "text:small"},
      {"250", R"(IF { MERGEFIELD Amount } > "100" "big" "small")", "text:big"},
      {"99.5", R"(IF { MERGEFIELD Amount } > "100" "big" "small")", "text:small"},
      {"", R"(IF { MERGEFIELD Amount } > "100" "big" "small")", "text:small"},
      {" 7 ", R"(IF { MERGEFIELD amount } >= " 7" "y" "n")", "text:y"},
      {"10", R"(IF { MERGEFIELD Amount } < "9" "y" "n")", "text:n"},
      {"10a", R"(IF { MERGEFIELD Amount } < "9" "y" "n")", "text:y"},
      {"B", R"(IF { MERGEFIELD Amount } > "A" "y" "n")", "text:y"},
      {"a", R"(IF { MERGEFIELD Amount } > "B" "y" "n")", "text:y"},
      {"Smith", R"(IF { MERGEFIELD Amount } = "smith" "y" "n")", "text:n"},
      {"Smith", R"(IF { MERGEFIELD Amount } <> "smith" "y" "n")", "text:y"},
      {"Smi", R"(IF { MERGEFIELD Amount } < "Smith" "y" "n")", "text:y"},
      {"+5", R"(IF { MERGEFIELD Amount } = "5" "y" "n")", "text:y"},
      {"inf", R"(IF { MERGEFIELD Amount } > "1e308" "y" "n")", "text:y"},
      {"nan", R"(IF { MERGEFIELD Amount } = "nan" "y" "n")", "text:n"},
      {"nan", R"(IF { MERGEFIELD Amount } <= "1" "y" "n")", "text:n"},
      {"nan", R"(IF { MERGEFIELD Amount } <> "nan" "y" "n")", "text:y"},
      {"5", R"(IF { MERGEFIELD Amount } "5" "y" "n")", "text:y"},
      {"5", R"(IF { MERGEFIELD Amount } == "5" "y" "n")", "text:y"},
      {"4", R"(IF { MERGEFIELD Amount } =< "5" "y" "n")", "text:n"},
      {"5", R"(IF { MERGEFIELD Amount } = "5" "y")", "text:y"},
      {"6", R"(IF { MERGEFIELD Amount } = "5" "y")", "text:"},
      // Without quotes the first quoted text is the value, the second the
      // only branch.
      {"big", R"(IF { MERGEFIELD Amount } = 100 "big" "small")", "text:small"},
      {"100", R"(IF { MERGEFIELD Amount } = 100 "big" "small")", "text:"},
      // A quote inside the value ends it there.
      {"a", R"(IF { MERGEFIELD Amount } = "a"b" "yes" "no")", "text: "},
      // No quote after the brace: the empty text.
      {"", R"(SKIPIF { MERGEFIELD Amount } =)", "skip"},
      {"x", R"(SKIPIF { MERGEFIELD Amount } =)", "text:"},
      {"0", R"(SKIPIF { MERGEFIELD Amount } = "0")", "skip"},
      {"1", R"(NEXTIF { MERGEFIELD Amount } = "0")", "text:"},
      {"0", R"(NEXTIF { MERGEFIELD Amount } = "0")", "next"},
      // An inner code that is no MERGEFIELD compares the empty text.
      {"5", R"(NEXTIF { PAGE } = "")", "next"},
      {"5", R"(IF 5 = "5" "y" "n")", "none"},
      {"5", "NEXT", "next"},
      {"5", "MERGEREC", "text:1"},
      {"5", "PAGE", "none"},
      {"5", "MERGEFIELD Missing", "text:"},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    // Building the list through json::Value escapes the amount and keeps it a string, so blanks
    // and forms such as "+5" reach the comparison unchanged.
    ok(s, "mailings.recipients",
       json::Value::object({{"rows", json::Value::array({json::Value::array({json::Value(c.amount)})})},
                            {"fields", json::Value::array({json::Value("Amount")})}})
           .to_compact());
    EXPECT_EQ(acted(s, c.instr), c.expected) << c.amount << " " << c.instr;
  }
}

TEST(MailingsFields, AddressBlockAndGreetingLine) {
  // `FirstName` and `Last_Name` are both recognised, so an underscore in a column name makes no
  // difference here.
  const char* header = R"(["Title", "FirstName", "Last_Name", "Company", "Address", "City", "State", "PostalCode", "Country"])";
  struct Case {
    const char* row;
    std::string block;
    std::string greeting;
  };
  // Empty parts vanish along with their separators: without a city the line is "NY 10001", with no
  // leading comma. A cell of blanks is not empty, so two spaces as first name keep a line of the
  // block and give "Dear   ,". The greeting leaves out the title, and without a name it falls back
  // to "Dear Sir or Madam,".
  const Case cases[] = {
      {R"(["Dr", "Ann", "Lee", "", "1 Main St", "Oslo", "", "0150", "Norway"])",
       "Dr Ann Lee\n1 Main St\nOslo, 0150\nNorway", "Dear Ann Lee,"},
      {R"(["", "", "", "", "", "", "NY", "10001", ""])", "NY 10001", "Dear Sir or Madam,"},
      {R"(["", "", "", "Acme", "", "Oslo", "", "", ""])", "Acme\nOslo", "Dear Sir or Madam,"},
      {R"(["Ms", "Ann", "", "", "", "", "", "", ""])", "Ms Ann", "Dear Ann,"},
      {R"(["", "  ", "", "", "", "Rome", "RM", "", ""])", "  \nRome, RM", "Dear   ,"},
      {R"(["", "", "", "", "", "", "", "", ""])", "", "Dear Sir or Madam,"},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    // Row and header are already JSON arrays, so they are pasted into the parameters as they
    // stand.
    ok(s, "mailings.recipients", std::string(R"({"rows": [)") + c.row + R"(], "fields": )" + header + "}");
    EXPECT_EQ(mm::address_block(s, 0), c.block) << c.row;
    EXPECT_EQ(mm::greeting(s, 0), c.greeting) << c.row;
    // Evaluating the field has to give the same text as the direct call, whatever the case of the
    // keyword, a leading blank or a trailing switch.
    EXPECT_EQ(acted(s, "addressblock"), "text:" + c.block);
    EXPECT_EQ(acted(s, " GREETINGLINE \\l"), "text:" + c.greeting);
    // Beyond the list: nothing to address.
    EXPECT_EQ(mm::address_block(s, 1), "");
    EXPECT_EQ(mm::greeting(s, 1), "Dear Sir or Madam,");
  }
  // A session without any list behaves like a record beyond the end of one.
  Session none = real_session({""});
  EXPECT_EQ(mm::address_block(none, 0), "");
  EXPECT_EQ(mm::greeting(none, 0), "Dear Sir or Madam,");
}

// Without `value` the command flips the switch, which starts off; with `value` it sets it, so
// asking for false when it is already false leaves it false. Switching is no edit of the document
// and leaves no undo step.
TEST(MailingsFields, HighlightSwitch) {
  Session s = real_session({""});
  EXPECT_EQ(outcome(s, "mailings.highlightFields"), R"({"value":true})");
  EXPECT_EQ(outcome(s, "mailings.highlightFields"), R"({"value":false})");
  EXPECT_EQ(outcome(s, "mailings.highlightFields", R"({"value": false})"), R"({"value":false})");
  EXPECT_EQ(outcome(s, "mailings.highlightFields", R"({"value": true})"), R"({"value":true})");
  EXPECT_TRUE(s.undo_stack.empty());
}

}  // namespace
}  // namespace brivel::engine
