// Style lookup and the edits of the style list: exact ids, display names
// ignoring ASCII case, chains through cycles and missing parents, fresh ids,
// upsert and remove with re-parenting.
#include "doc/style/style_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::doc {
namespace {

Style make(std::string id, std::string name = "", std::optional<std::string> based_on = std::nullopt,
           StyleKind kind = StyleKind::Paragraph) {
  Style s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  s.kind = kind;
  return s;
}

StyleSheet sheet_of(std::vector<Style> styles) {
  StyleSheet sheet = StyleSheet::empty();
  sheet.styles = std::move(styles);
  return sheet;
}

std::vector<std::string> ids(const std::vector<const Style*>& chain) {
  std::vector<std::string> out;
  for (const Style* s : chain) out.push_back(s->id);
  return out;
}

TEST(StyleSheetEmpty, NothingSetParagraphDefaultsPresent) {
  StyleSheet sheet = StyleSheet::empty();
  EXPECT_TRUE(sheet.default_chr.is_empty());
  EXPECT_TRUE(sheet.default_para.is_empty());
  EXPECT_TRUE(sheet.default_para_present);
  EXPECT_TRUE(sheet.styles.empty());
}

TEST(StyleSheetLookup, GetIsExactAndTakesTheFirst) {
  StyleSheet sheet = sheet_of({make("A", "first"), make("a"), make("A", "second"), make("")});
  EXPECT_EQ(sheet.get("A")->name, "first");
  EXPECT_EQ(sheet.get("a"), &sheet.styles[1]);
  EXPECT_EQ(sheet.get(""), &sheet.styles[3]);
  EXPECT_EQ(sheet.get("B"), nullptr);
  EXPECT_EQ(sheet.get("A "), nullptr);
}

TEST(StyleSheetLookup, FindByIdThenByNameIgnoringAsciiCase) {
  StyleSheet sheet = sheet_of({
      make("Heading1", "Heading 1"),
      make("Other", "Strong"),
      make("Strong", "Bold text"),
      make("Uber", "\xc3\x9c" "berschrift"),  // Überschrift
      make("Title", "TITLE"),
  });
  struct Case {
    const char* text;
    const char* found;  // id, or nullptr
  };
  const Case cases[] = {
      {"heading 1", "Heading1"},
      {"HEADING 1", "Heading1"},
      // Ids are never compared ignoring case, and no name is "heading1".
      {"heading1", nullptr},
      // An id match wins over an earlier style whose name is the text.
      {"Strong", "Strong"},
      {"bold TEXT", "Strong"},
      {"\xc3\x9c" "berschrift", "Uber"},
      // Ü and ü differ beyond ASCII.
      {"\xc3\xbc" "berschrift", nullptr},
      {"title", "Title"},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const Style* s = sheet.find(c.text);
    if (c.found) {
      ASSERT_NE(s, nullptr) << c.text;
      EXPECT_EQ(s->id, c.found) << c.text;
    } else {
      EXPECT_EQ(s, nullptr) << c.text;
    }
  }
}

TEST(StyleSheetChain, RootFirstCutAtCyclesMissingParentsAnd32) {
  StyleSheet sheet = sheet_of({
      make("Solo"),
      make("A", "", "B"),
      make("B", "", "A"),
      make("Self", "", "Self"),
      make("Orphan", "", "Missing"),
      make("Child", "", "Parent"),
      make("Parent", "", "Root"),
      make("Root"),
  });
  EXPECT_EQ(ids(sheet.chain("Nobody")), std::vector<std::string>{});
  EXPECT_EQ(ids(sheet.chain("Solo")), std::vector<std::string>{"Solo"});
  EXPECT_EQ(ids(sheet.chain("A")), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(ids(sheet.chain("Self")), std::vector<std::string>{"Self"});
  EXPECT_EQ(ids(sheet.chain("Orphan")), std::vector<std::string>{"Orphan"});
  EXPECT_EQ(ids(sheet.chain("Child")), (std::vector<std::string>{"Root", "Parent", "Child"}));

  // A line of 40 styles, each based on the next: the named style and its 31
  // nearest ancestors.
  std::vector<Style> line;
  for (int k = 0; k < 40; ++k) {
    line.push_back(make("S" + std::to_string(k), "", k + 1 < 40 ? std::optional("S" + std::to_string(k + 1))
                                                               : std::nullopt));
  }
  StyleSheet long_sheet = sheet_of(line);
  auto chain = long_sheet.chain("S0");
  ASSERT_EQ(chain.size(), MAX_STYLE_CHAIN);
  EXPECT_EQ(chain.front()->id, "S31");
  EXPECT_EQ(chain[30]->id, "S1");
  EXPECT_EQ(chain.back()->id, "S0");
}

TEST(StyleSheetChain, DuplicateIdsFollowTheFirst) {
  // The later "P" is never reached: its id is already in the chain.
  StyleSheet sheet = sheet_of({make("C", "", "P"), make("P", "first", "P"), make("P", "second")});
  auto chain = sheet.chain("C");
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0]->name, "first");
}

TEST(StyleSheetNewId, LettersAndDigitsThenNumbers) {
  StyleSheet sheet = sheet_of({make("Heading1"), make("Style"), make("Style1"), make("MyStyle")});
  struct Case {
    const char* name;
    const char* id;
  };
  const Case cases[] = {
      {"Heading 1", "Heading11"},
      {"My Style!", "MyStyle1"},
      {"Fresh one", "Freshone"},
      {"-", "Style2"},
      {"", "Style2"},
      {"Style", "Style2"},
      {"1. \xc3\x9c" "berschrift", "1\xc3\x9c" "berschrift"},
      // Letters and digits of every script stay, marks and symbols go.
      {"\xd0\x9f\xd1\x80\xd0\xb8 \xe2\x82\xac 5", "\xd0\x9f\xd1\x80\xd0\xb8" "5"},
      {"\xe6\xbc\xa2\xe5\xad\x97\xe2\x85\xa2", "\xe6\xbc\xa2\xe5\xad\x97\xe2\x85\xa2"},  // 漢字Ⅲ: a letter number
      {"e\xcc\x81", "e"},  // the combining acute is not alphabetic
      // Bytes that are no UTF-8 are dropped.
      {"A\xff" "B", "AB"},
  };
  for (const Case& c : cases) EXPECT_EQ(sheet.new_id(c.name), c.id) << c.name;

  StyleSheet taken = sheet_of({make("Heading1"), make("Heading11")});
  EXPECT_EQ(taken.new_id("Heading 1"), "Heading12");
}

TEST(StyleSheetNewId, NeverAnIdInUseEvenPast9999) {
  // With the base and all of its forms 1 to 9999 taken the numbers go on,
  // so that storing the new style can never replace an existing one.
  StyleSheet sheet = sheet_of({make("Note")});
  for (int n = 1; n <= 9999; ++n) sheet.styles.push_back(make("Note" + std::to_string(n)));
  const std::string id = sheet.new_id("Note");
  EXPECT_EQ(id, "Note10000");
  EXPECT_EQ(sheet.get(id), nullptr);

  const size_t before = sheet.styles.size();
  Style fresh = make(id, "Note");
  sheet.upsert(fresh);
  EXPECT_EQ(sheet.styles.size(), before + 1);
  EXPECT_EQ(sheet.get("Note")->name, "");
}

TEST(StyleSheetUpsert, ReplacesInPlaceOrAppends) {
  StyleSheet sheet = sheet_of({make("A", "a"), make("B", "b"), make("B", "b2")});
  sheet.upsert(make("B", "new"));
  ASSERT_EQ(sheet.styles.size(), 3u);
  EXPECT_EQ(sheet.styles[1].name, "new");
  EXPECT_EQ(sheet.styles[2].name, "b2");
  sheet.upsert(make("C", "c"));
  ASSERT_EQ(sheet.styles.size(), 4u);
  EXPECT_EQ(sheet.styles[3].id, "C");
}

TEST(StyleSheetRemove, ReparentsAndUnlinks) {
  struct Case {
    const char* what;
    std::vector<Style> styles;
    const char* remove;
    // The basedOn of each remaining style, "-" for none.
    std::vector<std::string> parents;
  };
  const Case cases[] = {
      {"A on B on C: A on C", {make("A", "", "B"), make("B", "", "C"), make("C")}, "B", {"C", "-"}},
      {"A on B, B without parent", {make("A", "", "B"), make("B")}, "B", {"-"}},
      {"B on A, A on B: A without parent", {make("A", "", "B"), make("B", "", "A")}, "B", {"-"}},
      // The first B goes; A named that id, so it takes the removed style's
      // (absent) parent even though another B remains.
      {"only the first of two", {make("B", "first"), make("A", "", "B"), make("B", "", "Z")}, "B", {"-", "Z"}},
  };
  for (const Case& c : cases) {
    StyleSheet sheet = sheet_of(c.styles);
    auto removed = sheet.remove(c.remove);
    ASSERT_TRUE(removed) << c.what;
    EXPECT_EQ(removed->id, c.remove) << c.what;
    std::vector<std::string> parents;
    for (const Style& s : sheet.styles) parents.push_back(s.based_on.value_or("-"));
    EXPECT_EQ(parents, c.parents) << c.what;
  }

  Style linked = make("L");
  linked.next = "B";
  linked.linked = "B";
  Style keeps = make("K");
  keeps.next = "Other";
  keeps.linked = "Other";
  StyleSheet sheet = sheet_of({make("B"), linked, keeps});
  sheet.remove("B");
  EXPECT_FALSE(sheet.styles[0].next);
  EXPECT_FALSE(sheet.styles[0].linked);
  EXPECT_EQ(sheet.styles[1].next, "Other");
  EXPECT_EQ(sheet.styles[1].linked, "Other");

  // The formatting of the removed style is not copied into its children.
  Style parent = make("P");
  parent.chr.bold = true;
  StyleSheet formatted = sheet_of({parent, make("C", "", "P")});
  formatted.remove("P");
  EXPECT_TRUE(formatted.styles[0].chr.is_empty());
}

TEST(StyleSheetRemove, UnknownIdChangesNothing) {
  StyleSheet sheet = sheet_of({make("A", "", "B"), make("B")});
  const StyleSheet before = sheet;
  EXPECT_FALSE(sheet.remove("C"));
  EXPECT_FALSE(sheet.remove("a"));
  EXPECT_EQ(sheet, before);
}

TEST(StyleSheetCopy, DeepAndIndependent) {
  StyleSheet sheet = StyleSheet::builtin();
  StyleSheet copy = sheet;
  copy.styles[0].chr.bold = true;
  (*copy.styles[42].table)->fill = Rgb{1, 2, 3};
  EXPECT_FALSE(sheet.styles[0].chr.bold);
  EXPECT_FALSE((*sheet.styles[42].table)->fill);
  EXPECT_FALSE(sheet == copy);
}

}  // namespace
}  // namespace brivel::doc
