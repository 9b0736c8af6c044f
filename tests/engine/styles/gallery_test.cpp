// The style lists, the gallery and visibility flags, the Styles pane and
// the Apply Styles box through Session::run.

#include "engine/cmd/para/para.h"
#include "styles_support.h"

#include <string>
#include <vector>

namespace brivel::engine::gallery_test {
namespace {

using namespace styles_test;
using doc::StyleKind;

// A sheet of only these styles.
Session session_with(std::vector<doc::Style> styles) {
  // The whole list is replaced rather than added to, so a test's expected rows come from exactly
  // the styles it passes. Not even "Normal" is left unless the caller gives it.
  Session s = real_session({"text"});
  s.doc.styles.make_mut().styles = std::move(styles);
  return s;
}

// Pass std::nullopt for a style that states no priority, which is a different case from any
// number, 0 included.
doc::Style prioritized(std::string id, std::string name, std::optional<uint32_t> priority) {
  doc::Style style = custom(std::move(id), std::move(name));
  style.priority = priority;
  return style;
}

// The "id" of every row, joined by ",".
std::string ids_of(const json::Value& rows) {
  std::string out;
  // Needs an array whose rows all have a string "id", because the pointers are dereferenced
  // without a check. An empty array gives "".
  for (const json::Value& row : *rows.as_array()) out += (out.empty() ? "" : ",") + *row.get("id")->as_string();
  return out;
}

json::Value row_of(const json::Value& rows, std::string_view id) {
  for (const json::Value& row : *rows.as_array()) {
    if (*row.get("id")->as_string() == id) return row;
  }
  // An id without a row gives a default value, so a caller that goes on to read fields from the
  // result must know the row is there.
  return json::Value();
}

TEST(ManageStyles, RecommendedAndAlphabeticalOrders) {
  Session s = session_with({
      prioritized("a", "Zeta", 100),
      prioritized("b", "beta", std::nullopt),
      prioritized("c", "Alpha", 98),
      prioritized("d", "BETA", 99),
      prioritized("e", "Émile", 5),
      prioritized("f", "alpha", 98),
      prioritized("g", "eve", 5),
  });
  // Rows go by priority, then lower-cased name, then sheet order. "g" and "e" share 5, and "eve"
  // sorts before "émile"; "c" and "f" tie on both 98 and "alpha" and stay as given. "b" has no
  // priority and lands beside "d", which has 99: after the 98s and before "a" with 100.
  EXPECT_EQ(ids_of(run_ok(s, "styles.manage")), "g,e,c,f,b,d,a");
  EXPECT_EQ(ids_of(run_ok(s, "styles.manage", R"({"sort":"recommended"})")), "g,e,c,f,b,d,a");
  // A "sort" that is not a string counts as not given and falls back to the recommended order,
  // while an unknown string is refused below. The words themselves are matched with their case.
  EXPECT_EQ(ids_of(run_ok(s, "styles.manage", R"({"sort":1})")), "g,e,c,f,b,d,a");
  // Lower-cased names in code-point order: "é" sorts after every ASCII letter.
  EXPECT_EQ(ids_of(run_ok(s, "styles.manage", R"({"sort":"alphabetical"})")), "c,f,b,d,g,a,e");
  EXPECT_EQ(outcome(s, "styles.manage", R"({"sort":"Alphabetical"})"),
            "bad parameters: unknown sort `Alphabetical` (recommended|alphabetical)");
  // Every successful call queues one request, a refused one none.
  EXPECT_EQ(s.ui_requests.size(), 4u);
  for (const json::Value& request : s.ui_requests) EXPECT_EQ(request.to_compact(), R"({"open":"manageStyles"})");
  // Listing styles changes nothing in the document, so it must not leave an undo step.
  EXPECT_TRUE(s.undo_stack.empty());
}

TEST(ManageStyles, LinkedPairsNumberingAndTableRows) {
  // "P" and "C" name each other, which makes them a pair: the character half gets no row of its
  // own and the paragraph half is reported as "linked".
  doc::Style para = custom("P", "Para");
  para.linked = "C";
  doc::Style chr = custom("C", "Para Char", StyleKind::Character);
  chr.linked = "P";
  doc::Style lonely = custom("L", "Lonely");
  lonely.linked = "Missing";
  // A link in one direction is no pair. "W" names "C2", but "C2" names "L", so "W" stays a plain
  // paragraph style and "C2" keeps its own row.
  doc::Style one_way = custom("W", "One way");
  one_way.linked = "C2";
  doc::Style chr2 = custom("C2", "Elsewhere", StyleKind::Character);
  chr2.linked = "L";
  doc::Style grid = custom("TableGrid", "Table Grid", StyleKind::Table);
  grid.quick = true;
  Session s = session_with({para, chr, lonely, one_way, chr2, custom("N", "Numbers", StyleKind::Numbering), grid});
  const json::Value rows = run_ok(s, "styles.manage", R"({"sort":"alphabetical"})");
  // By name the order is Elsewhere, Lonely, One way, Para, Table Grid. "C" is folded into "P", and
  // the numbering style "N" is left out of this list altogether.
  EXPECT_EQ(ids_of(rows), "C2,L,W,P,TableGrid");
  EXPECT_EQ(*row_of(rows, "P").get("type"), json::Value("linked"));
  // "L" is reported as linked even though the style it names is not in the sheet.
  EXPECT_EQ(*row_of(rows, "L").get("type"), json::Value("linked"));
  EXPECT_EQ(*row_of(rows, "W").get("type"), json::Value("paragraph"));
  EXPECT_EQ(*row_of(rows, "C2").get("type"), json::Value("character"));
  // The quick flag was set on this table style, yet "inGallery" is false: a table style is not
  // shown as a gallery member whatever its flag says.
  EXPECT_EQ(row_of(rows, "TableGrid").to_compact(),
            R"({"basedOn":null,"builtIn":true,"format":{},"hidden":false,"id":"TableGrid","inGallery":false,)"
            R"("name":"Table Grid","priority":null,"type":"table"})");
}

TEST(ManageStyles, BasedOnNamesAndTheFormatSummary) {
  Session s = real_session({"text"});
  doc::Style under_heading = custom("Sub", "Sub");
  under_heading.based_on = "Heading1";
  // The summary keeps only part of this. An "Auto" colour, the underline, the exact line spacing
  // and the right indent must all be missing from the row below, while an explicit false, as for
  // bold, is kept because it overrides the parent.
  under_heading.chr = chars(R"({"color":"Auto","size":10.5,"bold":false,"italic":true,"caps":true,"smallCaps":false,)"
                            R"("underline":"single","font":"Georgia"})");
  under_heading.para = paras(R"({"lineSpacing":{"rule":"exactly","value":12},"align":"justify","spaceBefore":3,)"
                             R"("spaceAfter":4.25,"indentLeft":-7,"indentRight":9})");
  s.doc.styles.make_mut().upsert(under_heading);
  doc::Style tinted = custom("Tint", "Tint");
  tinted.based_on = "Normal";
  // The first byte is below 0x10 to check the padding: 0x0a must come out as "0A" in "0ABCFF", not
  // as a single digit.
  tinted.chr.color = doc::TextColor::of(doc::Rgb{0x0a, 0xbc, 0xff});
  // Multiple spacing is reported as a bare number, unlike the exact rule above, which is left out.
  tinted.para.line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Multiple, 1.15f};
  s.doc.styles.make_mut().upsert(tinted);
  doc::Style orphan = custom("Orphan", "Orphan");
  // A parent that the sheet lacks is reported as null in the managed list, not as its raw id.
  orphan.based_on = "Gone";
  s.doc.styles.make_mut().upsert(orphan);

  const json::Value rows = run_ok(s, "styles.manage");
  // Here "basedOn" is the parent's display name, "Heading 1", although the style stores the id
  // "Heading1". The plain list further down gives the id.
  EXPECT_EQ(row_of(rows, "Sub").to_compact(),
            R"({"basedOn":"Heading 1","builtIn":false,"format":{"align":"justify","bold":false,"caps":true,)"
            R"("font":"Georgia","indentLeft":-7.0,"italic":true,"size":10.5,"smallCaps":false,"spaceAfter":4.25,)"
            R"("spaceBefore":3.0},"hidden":false,"id":"Sub","inGallery":false,"name":"Sub","priority":null,)"
            R"("type":"paragraph"})");
  EXPECT_EQ(row_of(rows, "Tint").get("format")->to_compact(), R"({"color":"0ABCFF","lineSpacing":1.15})");
  EXPECT_EQ(*row_of(rows, "Tint").get("basedOn"), json::Value("Normal"));
  EXPECT_TRUE(row_of(rows, "Orphan").get("basedOn")->is_null());
  // The plain list shows the parent's id, every kind and hidden styles.
  const json::Value list = run_ok(s, "styles.list");
  EXPECT_EQ(list.as_array()->size(), s.doc.styles->styles.size());
  EXPECT_EQ(row_of(list, "Sub").to_compact(),
            R"({"basedOn":"Heading1","id":"Sub","kind":"paragraph","name":"Sub","quick":false})");
  EXPECT_EQ(row_of(list, "DefaultParagraphFont").get("kind")->to_compact(), R"("character")");
  // The one request comes from "styles.manage"; the plain list opens no dialog.
  EXPECT_TRUE(s.ui_requests.size() == 1u);
}

TEST(SortStylesByName, LowerCasesOnceAndKeepsTies) {
  const doc::Style a = custom("1", "ÄPFEL"), b = custom("2", "äpfel"), c = custom("3", "Zebra"), d = custom("4", "apfel");
  // "ÄPFEL" and "äpfel" are equal once lower-cased, which takes more than ASCII folding, so "a"
  // must stay ahead of "b" as given. Comparing pointers rather than names is what tells the two
  // apart.
  const std::vector<const doc::Style*> given = {&a, &c, &b, &d};
  const std::vector<const doc::Style*> sorted = cmd::para::sort_styles_by_name(given);
  EXPECT_EQ(sorted, (std::vector<const doc::Style*>{&d, &c, &a, &b}));
}

TEST(SetVisibility, FlagsAndRefusals) {
  struct Case {
    const char* params;
    const char* want;
  };
  // Hiding a style also takes it out of the gallery, but when both flags are true the gallery wins
  // and the style is shown. A flag that is not a boolean counts as missing. For a table style the
  // call succeeds and still reports "inGallery" as false.
  const Case cases[] = {
      {R"({"style":"Normal","hidden":true})", R"({"hidden":true,"inGallery":false,"style":"Normal"})"},
      {R"({"style":"Normal","hidden":true,"gallery":true})", R"({"hidden":false,"inGallery":true,"style":"Normal"})"},
      {R"({"style":"normal","gallery":false})", R"({"hidden":false,"inGallery":false,"style":"Normal"})"},
      {R"({"style":"TableGrid","gallery":true})", R"({"hidden":false,"inGallery":false,"style":"TableGrid"})"},
      {R"({"style":"Normal","gallery":"yes"})", "bad parameters: give `gallery` and/or `hidden`"},
      {R"({"style":"Normal"})", "bad parameters: give `gallery` and/or `hidden`"},
      {R"({"style":"Nope","hidden":true})", "bad parameters: no style `Nope`"},
      {R"({"hidden":true})", "bad parameters: `style` (string) is required"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"text"});
    // "Normal" has to start in the gallery, otherwise the false reported after hiding it would
    // prove nothing.
    ASSERT_TRUE(style_of(s, "Normal").quick);
    const std::string before = json::to_compact(s.doc);
    EXPECT_EQ(outcome(s, "styles.setVisibility", c.params), c.want) << c.params;
    // An expected text that starts with "{" is a result; anything else is a refusal, which must
    // leave the document exactly as it was.
    if (c.want[0] != '{') {
      EXPECT_TRUE(json::to_compact(s.doc) == before) << c.params;
    }
  }
}

TEST(AddToGallery, ValueDefaultsToTrueAndHiddenStays) {
  Session s = real_session({"text"});
  style_mut(s, "Quote").hidden = true;
  run_ok(s, "styles.addToGallery", R"({"style":"Quote","value":false})");
  EXPECT_FALSE(style_of(s, "Quote").quick);
  // The 0 is not a boolean, so the default of true applies. The call before it turned the flag
  // off, which makes this change visible.
  run_ok(s, "styles.addToGallery", R"({"style":"Quote","value":0})");
  EXPECT_TRUE(style_of(s, "Quote").quick);
  // Adding to the gallery by this command leaves the hidden flag alone.
  EXPECT_TRUE(style_of(s, "Quote").hidden);
  EXPECT_EQ(outcome(s, "styles.addToGallery"), "bad parameters: `style` (string) is required");
  EXPECT_EQ(outcome(s, "styles.addToGallery", R"({"style":"Nope"})"), "bad parameters: no style `Nope`");
}

TEST(StylesPaneAndApply, PaneToggleAndTheApplyBox) {
  Session s = real_session({"text"});
  ASSERT_FALSE(s.view.styles_pane);
  run_ok(s, "styles.pane");
  EXPECT_TRUE(s.view.styles_pane);
  run_ok(s, "styles.pane");
  EXPECT_FALSE(s.view.styles_pane);
  // Without a "style" key the command opens the pane. It sets the flag rather than flipping it as
  // "styles.pane" does, so the second call below leaves the pane open.
  EXPECT_EQ(outcome(s, "styles.apply"), R"({"pane":true})");
  EXPECT_EQ(outcome(s, "styles.apply", R"({"other":1})"), R"({"pane":true})");
  EXPECT_TRUE(s.view.styles_pane);
  EXPECT_TRUE(s.undo_stack.empty());

  struct Case {
    const char* params;
    const char* want;
  };
  // A "style" key that is present must hold a usable string: null is refused and not taken as
  // absent. Blanks alone count as empty, but other text is looked up untrimmed, so " Quote" finds
  // nothing.
  const Case cases[] = {
      {R"({"style":"   "})", "bad parameters: `style` must not be empty"},
      {R"({"style":7})", "bad parameters: `style` must be a string (name or id)"},
      {R"({"style":null})", "bad parameters: `style` must be a string (name or id)"},
      {R"({"style":" Quote"})", "bad parameters: no style ` Quote`"},
  };
  for (const Case& c : cases) {
    Session t = real_session({"text"});
    const std::string before = json::to_compact(t.doc);
    EXPECT_EQ(outcome(t, "styles.apply", c.params), c.want) << c.params;
    EXPECT_TRUE(json::to_compact(t.doc) == before) << c.params;
    EXPECT_TRUE(t.undo_stack.empty()) << c.params;
  }

  // A style runs "para.style", with its own undo step.
  Session t = real_session({"text"});
  // The lookup ignores ASCII case, and the result is the selection that "para.style" returns, here
  // a caret at the start of the text.
  EXPECT_EQ(outcome(t, "styles.apply", R"({"style":"quote"})"),
            R"({"anchor":{"off":0,"path":[0],"story":"body"},"focus":{"off":0,"path":[0],"story":"body"}})");
  EXPECT_EQ(para_at(t, 0).props->style, std::optional<std::string>("Quote"));
  // Exactly one step shows that handing over to "para.style" does not record the change twice.
  ASSERT_EQ(t.undo_stack.size(), 1u);
  EXPECT_EQ(t.undo_stack.back()->label, "Apply Style");
}

}  // namespace
}  // namespace brivel::engine::gallery_test
