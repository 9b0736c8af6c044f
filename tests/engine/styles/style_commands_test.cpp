// Applying, creating, changing and deleting styles through Session::run:
// how styles are found, what a paragraph style takes off the runs, list
// references, new ids, linked pairs and table styles.

#include "styles_support.h"

#include <string>

namespace brivel::engine::styles_test {
namespace {

using doc::StyleKind;

TEST(ApplyStyle, FindsByIdThenNameAndRefusesOtherwise) {
  struct Case {
    const char* params;
    const char* want;  // the error, or the paragraph's style afterwards
  };
  const Case cases[] = {
      {R"({"style":"Heading1"})", "Heading1"},
      // The display name in another ASCII case.
      {R"({"style":"heading 1"})", "Heading1"},
      {R"({"style":"QUOTE"})", "Quote"},
      // Never trimmed.
      {R"({"style":" Heading1"})", "bad parameters: no style ` Heading1`"},
      {R"({"style":"Heading 1 "})", "bad parameters: no style `Heading 1 `"},
      {R"({"style":"Nope"})", "bad parameters: no style `Nope`"},
      {R"({})", "bad parameters: `style` (string) is required"},
      {R"({"style":3})", "bad parameters: `style` (string) is required"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"some words"});
    const std::string before = json::to_compact(s.doc);
    auto r = s.run("para.style", params(c.params));
    if (r) {
      // The fallback "-" matches no expected value, so a paragraph left without a style fails the
      // comparison instead of reading an empty optional.
      EXPECT_EQ(para_at(s, 0).props->style.value_or("-"), c.want) << c.params;
    } else {
      EXPECT_EQ(r.error().to_string(), c.want) << c.params;
      // A refused lookup must leave the document untouched, the paragraph's former style included.
      EXPECT_TRUE(json::to_compact(s.doc) == before) << c.params;
    }
  }
}

TEST(ApplyStyle, ListReferencesGoOnlyForNormalTitleAndHeadings) {
  struct Case {
    const char* id;
    const char* style;
    uint32_t num;
    bool kept;
  };
  // A reference with number 0 survives even "para.normal", where number 3 is removed. "Quote" and
  // "ListParagraph" keep theirs, so a list item can take such a style and remain in its list.
  const Case cases[] = {
      {"para.normal", "", 3, false},
      {"para.normal", "", 0, true},
      {"para.heading2", "", 3, false},
      {"para.style", "Title", 3, false},
      {"para.style", "Quote", 3, true},
      {"para.style", "ListParagraph", 3, true},
      // Any id of seven bytes or more starting with "Heading".
      {"para.style", "HeadingX", 3, false},
      {"para.style", "Headin", 3, true},
      {"para.style", "heading", 3, true},
  };
  for (const Case& c : cases) {
    Session s = real_session({"item"});
    // "Headin" is one byte short and "heading" differs in case, so both sit just outside the
    // heading rule. The names start with "custom " so that each style is found by its id and not
    // through a name.
    for (const char* id : {"HeadingX", "Headin", "heading"}) s.doc.styles.make_mut().upsert(custom(id, std::string("custom ") + id));
    para_of(s, 0).props.make_mut().numbering = doc::NumRef{c.num, 2};
    // An empty style in the table stands for a command that takes no parameters.
    const std::string p = *c.style ? std::string(R"({"style":")") + c.style + "\"}" : "{}";
    run_ok(s, c.id, p);
    EXPECT_EQ(para_at(s, 0).props->numbering.has_value(), c.kept) << c.id << " " << c.style << " " << c.num;
  }
}

TEST(ApplyStyle, WithinOneParagraphRunsLoseFontsSizesAndColour) {
  const doc::CharProps look = chars(
      R"({"font":"Arial","fontTheme":"minorHAnsi","fontCs":"Arial","fontEa":"MS Mincho","size":20,"sizeCs":20,)"
      R"("color":{"Rgb":[255,0,0]},"bold":true,"italic":true,"highlight":"yellow","style":"Strong","lang":"de-DE"})");
  Session s = real_session({"one two", "three"});
  // Two runs with equal properties are set on purpose: after the command they must come back
  // merged, as one run of 3 + 4 = 7.
  set_runs(s, 0, {{3, look}, {4, look}});
  // The paragraph mark carries the same formatting, because it has to lose the same properties as
  // the runs.
  para_of(s, 0).mark = look;
  set_runs(s, 1, {{5, look}});
  // This is only a caret, yet the whole paragraph is cleaned, not just the word or run around it.
  select(s, 0, 1, 0, 1);
  run_ok(s, "para.heading1");
  // Every font slot, both sizes and the colour go, so that the heading's own look shows through.
  // Emphasis, highlight, language and the character style stay.
  const char* kept = R"({"bold":true,"highlight":"yellow","italic":true,"lang":"de-DE","style":"Strong"})";
  EXPECT_EQ(runs_of(s, 0), std::string(R"([{"len":7,"props":)") + kept + "}]");
  EXPECT_EQ(compact(para_at(s, 0).mark), kept);
  EXPECT_EQ(para_at(s, 0).props->style, std::optional<std::string>("Heading1"));
  // The neighbour paragraph has the same formatting and shows that the cleaning stops at the
  // paragraph with the caret.
  EXPECT_EQ(compact(para_at(s, 1).runs[0].props), compact(look));

  // Over two paragraphs the runs keep everything.
  Session two = real_session({"one two", "three"});
  set_runs(two, 0, {{7, look}});
  set_runs(two, 1, {{5, look}});
  // The selection now runs from the first paragraph into the second. Both take the style, but
  // direct formatting is removed only when the selection lies within one paragraph.
  select(two, 0, 1, 1, 2);
  run_ok(two, "para.heading1");
  EXPECT_EQ(two.doc.body[0]->para()->props->style, std::optional<std::string>("Heading1"));
  EXPECT_EQ(two.doc.body[1]->para()->props->style, std::optional<std::string>("Heading1"));
  EXPECT_EQ(compact(two.doc.body[0]->para()->runs[0].props), compact(look));
}

TEST(ApplyStyle, CharacterStyleGoesToTheWordAndTypingPropsAreCleared) {
  Session s = real_session({"alpha beta gamma"});
  select(s, 0, 8, 0, 8);  // inside "beta"
  run_ok(s, "para.style", R"({"style":"Strong"})");
  // The caret at 8 lies in "beta", which covers offsets 6 to 10, so the 16 characters split into
  // 6, 4 and 6.
  EXPECT_EQ(runs_of(s, 0), R"([{"len":6},{"len":4,"props":{"style":"Strong"}},{"len":6}])");
  // The same command handles both kinds of style: a character style goes on the runs and must not
  // be written as the paragraph's style.
  EXPECT_FALSE(para_at(s, 0).props->style);

  // A paragraph style drops the pending typing formatting.
  Session t = real_session({"alpha"});
  // The caret stands at the end of the word, so bold becomes pending typing formatting instead of
  // changing "alpha". The test depends on that state existing first.
  select(t, 0, 5, 0, 5);
  run_ok(t, "format.bold");
  ASSERT_TRUE(t.typing);
  run_ok(t, "para.style", R"({"style":"Quote"})");
  EXPECT_FALSE(t.typing);
}

TEST(CreateStyle, NewParagraphStyleFromTheSelection) {
  Session s = real_session({"bold end", "next"});
  // The runs differ so that the result tells which one was read. The caret at 8 = 5 + 3 is at the
  // end, where the run before it, the bold one, decides.
  set_runs(s, 0, {{5, chars(R"({"italic":true,"size":13,"link":"https://x.example","ins":4})")},
                  {3, chars(R"({"bold":true,"style":"Strong"})")}});
  para_of(s, 0).props = paras(R"({"align":"center","numbering":{"num":2,"level":0},"spaceAfter":3,"style":"Quote"})");
  select(s, 0, 8, 0, 8);
  // The name is trimmed at both ends, the wide space U+3000 included, but keeps its two inner
  // spaces. The id drops all spaces.
  EXPECT_EQ(run_ok(s, "styles.create", R"({"name":"  Lead  Text \u3000"})").to_compact(), R"({"id":"LeadText"})");
  const doc::Style& made = style_of(s, "LeadText");
  // Only direct formatting is copied. The run's "Strong", the paragraph's "Quote" and the list
  // reference stay out of the new style, which is based on "Normal" and not on the style the
  // paragraph had. "next" points to the new style itself.
  EXPECT_EQ(compact(made),
            R"({"basedOn":"Normal","builtin":false,"chr":{"bold":true},"hidden":false,"id":"LeadText",)"
            R"("kind":"paragraph","linked":null,"name":"Lead  Text","next":"LeadText",)"
            R"("para":{"align":"center","spaceAfter":3.0},"priority":50,"quick":true,"table":null})");
  // Comparing addresses shows that the style was appended at the end of the sheet. The reference
  // is valid only as long as the sheet is not changed.
  EXPECT_EQ(&made, &s.doc.styles->styles.back());
  // It is applied: the paragraph takes it, and the list reference stays.
  EXPECT_EQ(para_at(s, 0).props->style, std::optional<std::string>("LeadText"));
  EXPECT_TRUE(para_at(s, 0).props->numbering);

  // At offset 0 the first run decides.
  Session first = real_session({"bold end"});
  set_runs(first, 0, {{5, chars(R"({"italic":true,"size":13})")}, {3, chars(R"({"bold":true})")}});
  // The caret of a new session is at offset 0, where there is no run before it to read.
  run_ok(first, "styles.create", R"({"name":"Start"})");
  EXPECT_EQ(compact(style_of(first, "Start").chr), R"({"italic":true,"size":13.0})");
}

TEST(CreateStyle, NamesIdsBasesAndTheSelectionSwitch) {
  struct Case {
    const char* params;
    const char* want;  // the result or error
    const char* based_on;
    bool empty;  // no formatting taken
  };
  // A base that is unknown or not a string falls back to "Normal" without an error. Only a real
  // false turns off copying from the selection; "no" and 0 do not. A name without a usable
  // character gives the id "Style". Names are trimmed before the clash check, which looks at other
  // styles' ids as well as their names.
  const Case cases[] = {
      {R"({"name":"!!!"})", R"({"id":"Style"})", "Normal", false},
      {R"({"name":"X","basedOn":"nonexistent"})", R"({"id":"X"})", "Normal", false},
      {R"({"name":"X","basedOn":7})", R"({"id":"X"})", "Normal", false},
      {R"({"name":"X","basedOn":"heading 2"})", R"({"id":"X"})", "Heading2", false},
      {R"({"name":"X","fromSelection":false})", R"({"id":"X"})", "Normal", true},
      {R"({"name":"X","fromSelection":"no"})", R"({"id":"X"})", "Normal", false},
      {R"({"name":"X","fromSelection":0})", R"({"id":"X"})", "Normal", false},
      {R"({"name":" \t "})", "bad parameters: name is empty", nullptr, false},
      {R"({"name":4})", "bad parameters: `name` (string) is required", nullptr, false},
      {R"({"name":"heading 1"})", "a style named `heading 1` already exists", nullptr, false},
      {R"({"name":" Heading1 "})", "a style named `Heading1` already exists", nullptr, false},
  };
  for (const Case& c : cases) {
    Session s = real_session({"word"});
    // Bold text gives the selection something to copy, so an empty "chr" can only mean that
    // copying was off.
    set_runs(s, 0, {{4, chars(R"({"bold":true})")}});
    const std::string before = json::to_compact(s.doc);
    EXPECT_EQ(outcome(s, "styles.create", c.params), c.want) << c.params;
    // A null base marks the refused cases, which must not leave a half-made style behind.
    if (!c.based_on) {
      EXPECT_TRUE(json::to_compact(s.doc) == before) << c.params;
      continue;
    }
    // The id is read from the expected result, so a table row needs to state it only once.
    const std::string id = *params(c.want).get("id")->as_string();
    const doc::Style& made = style_of(s, id);
    EXPECT_EQ(made.based_on, std::optional<std::string>(c.based_on)) << c.params;
    EXPECT_EQ(made.chr.is_empty(), c.empty) << c.params;
    EXPECT_EQ(para_at(s, 0).props->style, std::optional<std::string>(id)) << c.params;
  }

  // The same name in lower case is taken; punctuation only goes on counting.
  Session s = real_session({"word"});
  run_ok(s, "styles.create", R"({"name":" Lead Text "})");
  EXPECT_EQ(outcome(s, "styles.create", R"({"name":"lead text"})"), "a style named `lead text` already exists");
  run_ok(s, "styles.create", R"({"name":"!!!"})");
  EXPECT_EQ(outcome(s, "styles.create", R"({"name":"???"})"), R"({"id":"Style1"})");
}

TEST(CreateStyle, NeverReplacesAStyleWhenTheNumbersRunPast9999) {
  Session s = real_session({"word"});
  doc::Style note = custom("Note", "Note");
  // Bold marks the original, so the checks at the end can tell it from a style written over it.
  note.chr.bold = true;
  s.doc.styles.make_mut().upsert(note);
  // This takes "Note1" to "Note9999", which leaves 10000 as the first free number. The names have
  // a space, so none of them clashes with "N.o.t.e".
  for (int n = 1; n <= 9999; ++n) s.doc.styles.make_mut().upsert(custom("Note" + std::to_string(n), "note " + std::to_string(n)));
  const size_t count = s.doc.styles->styles.size();
  EXPECT_EQ(outcome(s, "styles.create", R"({"name":"N.o.t.e"})"), R"({"id":"Note10000"})");
  // One more style than before proves an addition; overwriting an existing id would leave the
  // count unchanged.
  EXPECT_EQ(s.doc.styles->styles.size(), count + 1);
  EXPECT_EQ(style_of(s, "Note").name, "Note");
  EXPECT_EQ(style_of(s, "Note").chr.bold, std::optional<bool>(true));
  EXPECT_EQ(style_of(s, "Note10000").name, "N.o.t.e");
}

TEST(ModifyStyle, OverlaysAndNamesAsGiven) {
  Session s = real_session({"word"});
  // Records are laid over the style: fields that are not given keep their value, as italic does
  // below. The style to change is found in any case, but "next" is stored as typed and not turned
  // into an id, and the name keeps its leading blanks.
  run_ok(s, "styles.modify",
         R"({"style":"quote","chr":{"bold":true,"size":9},"para":{"tabs":[{"pos":72}],"align":"right"},)"
         R"("next":"heading 1","name":"  My Quote"})");
  const doc::Style& quote = style_of(s, "Quote");
  EXPECT_EQ(quote.chr.bold, std::optional<bool>(true));
  EXPECT_EQ(quote.chr.size, std::optional<float>(9));
  EXPECT_EQ(quote.chr.italic, std::optional<bool>(true));  // the built-in's stays
  EXPECT_EQ(compact(quote.para.tabs), R"([{"align":"left","leader":"none","pos":72.0}])");
  EXPECT_EQ(quote.next, std::optional<std::string>("heading 1"));
  EXPECT_EQ(quote.name, "  My Quote");
  EXPECT_TRUE(s.dirty);

  // A blank name changes nothing, and the command still succeeds.
  Session blank = real_session({"word"});
  const std::string before = json::to_compact(blank.doc);
  // A "next" that is not a string is ignored in the same way as the blank name.
  EXPECT_EQ(outcome(blank, "styles.modify", R"({"style":"Normal","name":"   ","next":5})"),
            R"({"anchor":{"off":0,"path":[0],"story":"body"},"focus":{"off":0,"path":[0],"story":"body"}})");
  EXPECT_TRUE(json::to_compact(blank.doc) == before);
}

// A new name that another style has (as its name, in any case, or as its
// id) is refused as styles.create refuses it; the style's own name in
// another case is no clash.
TEST(ModifyStyle, ANameAnotherStyleHasIsRefused) {
  // An empty second string means that the name is accepted. The style under change is "Heading1",
  // so its own id and its own name in lower case pass. The clash check and its message use the
  // trimmed name.
  const std::pair<const char*, const char*> cases[] = {
      {"Heading 2", "a style named `Heading 2` already exists"},
      {"  heading 2 ", "a style named `heading 2` already exists"},
      {"Heading2", "a style named `Heading2` already exists"},
      {"Normal", "a style named `Normal` already exists"},
      {"heading 1", ""},
      {"Heading1", ""},
      {"Chapter", ""},
  };
  for (const auto& [name, refusal] : cases) {
    Session s = real_session({"word"});
    const std::string before = json::to_compact(s.doc);
    const std::string got = outcome_of(
        s, "styles.modify", json::Value::object({{"style", json::Value("Heading 1")}, {"name", json::Value(name)}}));
    if (*refusal != '\0') {
      EXPECT_EQ(got, refusal) << name;
      EXPECT_TRUE(json::to_compact(s.doc) == before) << name;
    } else {
      EXPECT_EQ(got.substr(0, 1), "{") << name << ": " << got;
      // An accepted name is stored exactly as given, so "heading 1" replaces the earlier capital.
      EXPECT_EQ(style_of(s, "Heading1").name, name);
    }
  }
}

TEST(ModifyStyle, UnreadableRecordsFailAndChangeNothing) {
  // The first two cases pair a good record with a bad one in both orders: neither order may apply
  // the good half. A null record is an error and does not mean "leave as it is".
  const char* cases[] = {
      R"({"style":"Normal","chr":{"size":"big"},"para":{"align":"center"}})",
      R"({"style":"Normal","para":{"align":"center"},"chr":{"size":"big"}})",
      R"({"style":"Normal","chr":null})",
      R"({"style":"Normal","para":"wide"})",
  };
  for (const char* c : cases) {
    Session s = real_session({"word"});
    const std::string before = json::to_compact(s.doc);
    const std::string got = outcome(s, "styles.modify", c);
    // Only the prefix is compared, which leaves the wording of the read error free to change.
    EXPECT_TRUE(got.starts_with("bad parameters: ")) << c << " " << got;
    EXPECT_TRUE(json::to_compact(s.doc) == before) << c;
  }
  Session s = real_session({"word"});
  EXPECT_EQ(outcome(s, "styles.modify", R"({"style":"Nope"})"), "bad parameters: no style `Nope`");
}

TEST(DeleteStyle, ParagraphsMoveToTheBaseOrLoseTheReference) {
  Session s = real_session({"a", "b", "c", "d"});
  doc::Style lead = custom("Lead", "Lead text");
  // The chain is Child, Lead, Quote. Deleting the middle link must join Child to Quote, or Child
  // would be left with a base that no longer exists.
  lead.based_on = "Quote";
  s.doc.styles.make_mut().upsert(lead);
  doc::Style loose = custom("Loose", "Loose");
  // The base is not in the sheet, so paragraphs using "Loose" have no style to move to.
  loose.based_on = "Gone";
  s.doc.styles.make_mut().upsert(loose);
  doc::Style child = custom("Child", "Child");
  child.based_on = "Lead";
  s.doc.styles.make_mut().upsert(child);
  para_of(s, 0).props.make_mut().style = "Lead";
  para_of(s, 1).props.make_mut().style = "Lead";
  para_of(s, 2).props.make_mut().style = "Loose";
  para_of(s, 3).mark.make_mut().style = "Lead";  // a mark counts as a paragraph changed

  // The count of 3 is paragraphs 0 and 1 plus paragraph 3, where only the mark used the style. The
  // rebased "Child" is not counted.
  EXPECT_EQ(outcome(s, "styles.delete", R"({"style":"lead TEXT"})"), R"({"deleted":["Lead"],"restyled":3})");
  EXPECT_EQ(s.doc.styles->get("Lead"), nullptr);
  EXPECT_EQ(para_at(s, 0).props->style, std::optional<std::string>("Quote"));
  EXPECT_EQ(para_at(s, 1).props->style, std::optional<std::string>("Quote"));
  // Every reference moves, the mark's too.
  EXPECT_EQ(para_at(s, 3).mark->style, std::optional<std::string>("Quote"));
  EXPECT_EQ(style_of(s, "Child").based_on, std::optional<std::string>("Quote"));

  EXPECT_EQ(outcome(s, "styles.delete", R"({"style":"Loose"})"), R"({"deleted":["Loose"],"restyled":1})");
  // With no base to fall back on, the reference is removed rather than set to the unknown "Gone".
  EXPECT_FALSE(para_at(s, 2).props->style);
  EXPECT_TRUE(s.dirty);
}

TEST(DeleteStyle, LinkedPartnersGoOnlyWhenTheyLinkBack) {
  struct Case {
    const char* partner_links;  // the character style's "linked"
    bool partner_builtin;
    const char* want;
  };
  // The partner goes along only if it links back and is not built in. In the first case the single
  // paragraph counts twice, once for its own style and once for the run that uses "LeadChar"; in
  // the others only the paragraph's style counts.
  const Case cases[] = {
      {"Lead", false, R"({"deleted":["Lead","LeadChar"],"restyled":2})"},
      {"Other", false, R"({"deleted":["Lead"],"restyled":1})"},
      {"Lead", true, R"({"deleted":["Lead"],"restyled":1})"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"ab"});
    doc::Style lead = custom("Lead", "Lead");
    lead.linked = "LeadChar";
    doc::Style partner = custom("LeadChar", "Lead Char", StyleKind::Character);
    partner.linked = c.partner_links;
    partner.builtin = c.partner_builtin;
    // The partner is put in the sheet first, yet the result must still list the requested style
    // first.
    s.doc.styles.make_mut().upsert(partner);
    s.doc.styles.make_mut().upsert(lead);
    para_of(s, 0).props.make_mut().style = "Lead";
    set_runs(s, 0, {{1, chars(R"({"style":"LeadChar"})")}, {1, {}}});
    EXPECT_EQ(outcome(s, "styles.delete", R"({"style":"Lead"})"), c.want) << c.partner_links;
    const bool survives = s.doc.styles->get("LeadChar") != nullptr;
    // Whether the partner should survive is read from the expected text, so the table needs no
    // extra column for it.
    EXPECT_EQ(survives, std::string(c.want).find("LeadChar") == std::string::npos);
    // The surviving partner no longer links to the deleted style.
    if (survives) {
      // A link left in place would point to a style that no longer exists.
      EXPECT_NE(style_of(s, "LeadChar").linked, std::optional<std::string>("Lead"));
    }
  }
}

TEST(DeleteStyle, BuiltInAndTableStyles) {
  Session s = real_session({"a"});
  // The message gives the display name even when the request used another case, as the next check
  // shows. Built-in table styles have a wording of their own.
  EXPECT_EQ(outcome(s, "styles.delete", R"({"style":"Normal"})"), "`Normal` is a built-in style and can't be deleted");
  EXPECT_EQ(outcome(s, "styles.delete", R"({"style":"heading 1"})"),
            "`Heading 1` is a built-in style and can't be deleted");
  EXPECT_EQ(outcome(s, "styles.delete", R"({"style":"TableGrid"})"),
            "`Table Grid` is a built-in table style and can't be deleted");
  EXPECT_EQ(outcome(s, "styles.delete", "{}"), "bad parameters: `style` (string) is required");

  // A custom table style goes through the table-style deletion.
  s.sel = Selection::caret(insert_table(s, 1, {"x", "y"}));
  run_ok(s, "table.newStyle", R"({"name":"Ledger"})");
  const json::Value gone = run_ok(s, "styles.delete", R"({"style":"ledger"})");
  EXPECT_EQ(gone.get("deleted")->to_compact(), R"(["Ledger"])");
  // The table-style deletion reports "tables". "restyled" has to carry the same number, so that
  // callers can read one field for every kind of style. Here it is the one table that uses
  // "Ledger".
  EXPECT_EQ(*gone.get("restyled"), *gone.get("tables"));
  EXPECT_EQ(*gone.get("restyled"), json::Value(1));
  EXPECT_EQ(s.doc.styles->get("Ledger"), nullptr);
}

}  // namespace
}  // namespace brivel::engine::styles_test
