// Formatting over ranges and restyling.
#include "doc/document/document.h"
#include "doc/document/lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace brivel::doc {
namespace {

Arc<Block> format_text(const char* t) { return para_block(Paragraph::with_text(t, CharProps{})); }
// Shared by the tests below as the change to apply. It sets only bold and leaves other formatting
// as it finds it.
auto bold = [](CharProps& c) { c.bold = true; };

TEST(FormatRange, MarksAndRanges) {
  Document d;
  d.body = {format_text("abc"), format_text("def"), format_text("ghi")};
  d.add_part(PartKind::Header, {}).value();
  // A range whose ends lie in different stories succeeds and does nothing, unlike a deletion,
  // which reports an error. The header is the first part added, so its id is 1.
  ASSERT_TRUE(d.format_range(Pos::body(0, 0), Pos{StoryRef::part(1), Path{0}, 0}, bold));
  EXPECT_FALSE(d.body[0]->para()->mark->bold);

  // A collapsed range in a paragraph with text changes nothing, so no empty run is cut out at the
  // position.
  ASSERT_TRUE(d.format_range(Pos::body(1, 1), Pos::body(1, 1), bold));
  EXPECT_EQ(d.body[1]->para()->runs.size(), 1u);
  Document e;
  ASSERT_TRUE(e.format_range(Pos::body(0, 0), Pos::body(0, 0), bold));
  EXPECT_TRUE(e.body[0]->para()->mark->bold);  // a collapsed range in an empty paragraph

  // Ends in reverse order are accepted. The range covers all three paragraphs from start to end,
  // and so their marks become bold too.
  ASSERT_TRUE(d.format_range(Pos::body(2, 3), Pos::body(0, 0), bold));
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(d.body[k]->para()->mark->bold) << k;
  Document f;
  f.body = {format_text("abc"), format_text("def")};
  // The range runs past the end of the first paragraph, but neither paragraph is covered in full,
  // so neither mark changes. The first is cut into two runs, "a" plain and "bc" bold.
  ASSERT_TRUE(f.format_range(Pos::body(0, 1), Pos::body(1, 2), bold));
  EXPECT_FALSE(f.body[0]->para()->mark->bold);
  EXPECT_FALSE(f.body[1]->para()->mark->bold);
  EXPECT_EQ(f.body[0]->para()->runs.size(), 2u);
}

// "a" plain, "[b]" bold, per run.
std::string runs_of(const Paragraph& p) {
  std::string out;
  uint64_t at = 0;
  // Runs store only their lengths, so the start of each is the sum of those before it. The
  // brackets depend on whether bold is set, not on its value, so a run with bold set to false
  // would be bracketed too.
  for (const Run& r : p.runs) {
    std::string part = p.text.substr(at, r.len);
    out += r.props->bold ? "[" + part + "]" : part;
    at += r.len;
  }
  return out;
}

TEST(FormatRange, EmptyPathsAddressTheFirstBlock) {
  auto empty = [](uint64_t off) { return Pos{StoryRef::body(), Path{}, off}; };
  struct Case {
    const char* what;
    Pos from, to;
    const char* first;
    const char* second;
    bool first_mark;
  };
  // An empty path stands for block 0 at either end. Going from offset 4 into the next paragraph
  // formats "ef" and "g" but no mark; only the last case covers the first paragraph in full and
  // reaches its mark.
  const Case cases[] = {
      {"empty start", empty(2), Pos::body(0, 4), "ab[cd]ef", "ghi", false},
      {"empty end", Pos::body(0, 4), empty(2), "ab[cd]ef", "ghi", false},
      {"both empty", empty(2), empty(4), "ab[cd]ef", "ghi", false},
      {"into the next paragraph", empty(4), Pos::body(1, 1), "abcd[ef]", "[g]hi", false},
      {"the whole first paragraph", empty(0), Pos::body(0, 6), "[abcdef]", "ghi", true},
  };
  for (const Case& c : cases) {
    Document d;
    d.body = {format_text("abcdef"), format_text("ghi")};
    ASSERT_TRUE(d.format_range(c.from, c.to, bold)) << c.what;
    EXPECT_EQ(runs_of(*d.body[0]->para()), c.first) << c.what;
    EXPECT_EQ(runs_of(*d.body[1]->para()), c.second) << c.what;
    EXPECT_EQ(d.body[0]->para()->mark->bold.value_or(false), c.first_mark) << c.what;
  }
}

TEST(FormatRange, LinksNeverReachTheMark) {
  // Sets the address and the style together, as making a hyperlink would, so the test can follow
  // what becomes of each on the paragraph mark.
  auto link = [](CharProps& c) {
    c.link = "https://example.invalid";
    c.style = "Hyperlink";
  };
  // The range covers the whole paragraph, which would normally format the mark as well. The link
  // is kept off it, a style of its own such as "Strong" survives, and a mark that already had the
  // "Hyperlink" style loses it.
  for (const char* mark_style : {"Strong", "Hyperlink"}) {
    Document d;
    d.body = {format_text("abc")};
    d.body[0].make_mut().para()->mark.make_mut().style = mark_style;
    ASSERT_TRUE(d.format_range(Pos::body(0, 0), Pos::body(0, 3), link));
    const Paragraph& p = *d.body[0]->para();
    EXPECT_TRUE(p.runs[0].props->link);
    EXPECT_FALSE(p.mark->link);
    if (std::string(mark_style) == "Strong") EXPECT_EQ(p.mark->style, std::optional<std::string>("Strong"));
    else EXPECT_FALSE(p.mark->style);
  }
}

TEST(FormatRange, StopsAtABadOffsetAfterEarlierParagraphs) {
  Document d;
  // The second paragraph is one character of three bytes in UTF-8, so offset 1 lies inside it.
  // Paragraphs are changed in order and not rolled back, which leaves the first one bold after the
  // error.
  d.body = {format_text("abc"), format_text("\xE2\x82\xAC")};
  auto r = d.format_range(Pos::body(0, 0), Pos::body(1, 1), bold);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), DocError::bad_offset(1));
  EXPECT_TRUE(d.body[0]->para()->runs[0].props->bold);
}

// A long range makes one record per distinct result, whatever records the
// runs held (each its own, as built here, or shared), and leaves the runs a
// change does not alter as they were.
TEST(FormatRange, EqualResultsShareOneRecord) {
  Document d;
  d.body.clear();
  // Each paragraph gets four runs: bytes 0 to 3 with italic set, a plain space, bold on "two", and
  // a plain rest. Italic is true for even k and explicitly false for odd k, which is not the same
  // as unset.
  for (int k = 0; k < 40; ++k) {
    Paragraph p = Paragraph::with_text("one two three", CharProps{});
    (void)p.format(0, 3, [&](CharProps& c) { c.italic = k % 2 == 0; });
    (void)p.format(4, 7, bold);
    d.body.push_back(para_block(std::move(p)));
  }
  // The copy holds the state before the change. It gives the run counts to compare with, and shows
  // at the end that editing one document does not reach the other.
  const Document before = d;
  auto georgia = [](CharProps& c) { c.font = "Georgia"; };
  ASSERT_TRUE(d.format_range(d.start_of(StoryRef::body()), d.end_of(StoryRef::body()), georgia));
  std::vector<const CharProps*> records;
  for (size_t k = 0; k < d.body.size(); ++k) {
    const Paragraph& p = *d.body[k]->para();
    // Setting one font everywhere leaves neighbouring runs as different as they were, so none may
    // merge or split.
    ASSERT_EQ(p.runs.size(), before.body[k]->para()->runs.size());
    for (const doc::Run& r : p.runs) {
      EXPECT_EQ(r.props->font, std::optional<std::string>("Georgia"));
      // Records are compared by address, so two equal but separate records would count twice,
      // which is what the limit below is meant to catch.
      if (std::find(records.begin(), records.end(), r.props.get()) == records.end()) records.push_back(r.props.get());
    }
    EXPECT_EQ(p.mark->font, std::optional<std::string>("Georgia"));
  }
  // Plain, italic and bold with the new font (italic set to false keeps
  // its own value): at most one record each, not one per run.
  EXPECT_LE(records.size(), 4u);
  // The document changed, its copy did not.
  EXPECT_FALSE(before.body[0]->para()->runs[0].props->font);

  // A change that alters nothing keeps the runs' records and stamp.
  Paragraph& first = *d.body[0].make_mut().para();
  const uint64_t stamp = first.rev;
  const CharProps* record = first.runs[0].props.get();
  // The function returns the record it was given, so nothing is replaced. The stamp must then stay
  // the same, or an unchanged paragraph would look edited.
  ASSERT_TRUE(first.remap(0, first.text.size(), [](const CharPropsRef& r) { return r; }));
  EXPECT_EQ(first.rev, stamp);
  EXPECT_EQ(first.runs[0].props.get(), record);
}

// Ranges that end between runs (changed in place) and inside runs (cut)
// alike: bold exactly over the range, the other formatting kept, the
// stamp renewed. Bold bytes are shown in capitals.
TEST(FormatRange, RangesBetweenAndInsideRuns) {
  const struct {
    uint64_t from, to;
    const char* bold;
  } cases[] = {{0, 13, "ONE TWO THREE"}, {2, 9, "onE TWO Three"}, {4, 7, "one TWO three"},
               {0, 4, "ONE two three"},  {0, 5, "ONE Two three"}, {7, 13, "one two THREE"}};
  for (const auto& c : cases) {
    Paragraph p = Paragraph::with_text("one two three", CharProps{});
    CharProps big;
    big.size = 12;
    // The lengths 4 + 3 + 6 add up to the 13 bytes of the text, as run lengths must. The middle
    // run, "two", has a size of its own, and the outer runs share the record the paragraph started
    // with.
    p.runs = {doc::Run{4, p.runs[0].props}, doc::Run{3, CharPropsRef(big)}, doc::Run{6, p.runs[0].props}};
    const uint64_t stamp = p.rev;
    ASSERT_TRUE(p.format(c.from, c.to, bold));
    std::string shown;
    for (size_t k = 0; k < p.text.size(); ++k) {
      const char ch = p.text[k];
      // The formatting of byte k is asked for at position k + 1, just after it. A bold space looks
      // the same as a plain one, so the range 0 to 4 shows only "ONE" in capitals.
      shown += p.props_at(k + 1).bold.value_or(false) ? static_cast<char>(std::toupper(ch)) : ch;
    }
    EXPECT_EQ(shown, c.bold) << c.from << ".." << c.to;
    // Position 5 lies in the middle run and must keep its size of 12, whether that run was cut or
    // changed whole. Position 1 lies in the first run, which never had a size.
    EXPECT_EQ(p.props_at(5).size, std::optional<float>(12.0f));
    EXPECT_FALSE(p.props_at(1).size);
    EXPECT_NE(p.rev, stamp);
  }
}

TEST(FormatParagraphs, Ranges) {
  Document d;
  d.body = {format_text("abc"), format_text("def")};
  auto left = [](ParaProps& p) { p.align = Align::Right; };
  // The range ends at offset 0 of the second paragraph and takes in none of its text, so that
  // paragraph is left out.
  ASSERT_TRUE(d.format_paragraphs(Pos::body(0, 1), Pos::body(1, 0), left));
  EXPECT_EQ(d.body[0]->para()->props->align, std::optional<Align>(Align::Right));
  EXPECT_FALSE(d.body[1]->para()->props->align);
  // A collapsed range still formats the paragraph it stands in, even at offset 0, where the end of
  // a longer range would not count.
  ASSERT_TRUE(d.format_paragraphs(Pos::body(1, 0), Pos::body(1, 0), left));
  EXPECT_EQ(d.body[1]->para()->props->align, std::optional<Align>(Align::Right));

  // The empty path is block 0.
  Document e;
  e.body = {format_text("abc"), format_text("def")};
  ASSERT_TRUE(e.format_paragraphs(Pos{StoryRef::body(), Path{}, 1}, Pos{StoryRef::body(), Path{}, 2}, left));
  EXPECT_EQ(e.body[0]->para()->props->align, std::optional<Align>(Align::Right));
  EXPECT_FALSE(e.body[1]->para()->props->align);
}

TEST(Restyle, CountsParagraphsAndLeavesOthersShared) {
  Document d;
  Paragraph p = Paragraph::with_text("ab", CharProps{});
  p.runs = {doc::Run{1, CharProps{}}, doc::Run{1, CharProps{}}};
  p.runs[0].props.make_mut().style = "Emph";
  p.runs[1].props.make_mut().style = "Emph";
  p.runs[1].props.make_mut().bold = true;
  p.props.make_mut().style = "Emph";
  Paragraph q = Paragraph::with_text("cd", CharProps{});
  q.runs[0].props.make_mut().style = "Emph";
  // An empty run is added on purpose: rebuilding the runs drops it, so this paragraph ends with
  // one run.
  q.runs.push_back(doc::Run{0, CharProps{}});
  Table t = Table::make(1, 1, 100);
  t.props.style = "Emph";
  d.body = {para_block(p), format_text("plain"), make_block(Block(std::move(t))), para_block(q)};
  Document copy = d;
  // The count is of paragraphs, not of uses: the first one names the style in two runs and in its
  // own properties but counts once, and the last one makes two.
  EXPECT_EQ(d.restyle("Emph", std::nullopt), 2u);
  // Untouched blocks must remain the same shared object as in the copy, not merely an equal one.
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[1], copy.body[1]));
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[2], copy.body[2]));  // a table style alone is not a use
  EXPECT_FALSE(d.body[0]->para()->props->style);
  EXPECT_EQ(d.body[3]->para()->runs.size(), 1u);
  EXPECT_EQ(d.restyle("Nothing", std::string("X")), 0u);

  // Two runs that differ only in the removed style merge.
  Document m;
  Paragraph r = Paragraph::with_text("ab", CharProps{});
  r.runs = {doc::Run{1, CharProps{}}, doc::Run{1, CharProps{}}};
  r.runs[0].props.make_mut().style = "Gone";
  m.body = {para_block(r)};
  // Once the style is removed both runs have equal formatting, so they are joined into one of
  // length 2.
  EXPECT_EQ(m.restyle("Gone", std::nullopt), 1u);
  EXPECT_EQ(m.body[0]->para()->runs.size(), 1u);
}

TEST(Restyle, NestingLimit) {
  // Wraps one styled paragraph in the given number of one-cell tables, built from the inside out.
  auto nest = [](int levels) {
    Paragraph p = Paragraph::with_text("x", CharProps{});
    p.props.make_mut().style = "S";
    Arc<Block> inner = para_block(p);
    for (int k = 0; k < levels; ++k) {
      Table t = Table::make(1, 1, 10);
      t.rows[0].cells[0].blocks = {inner};
      inner = make_block(Block(std::move(t)));
    }
    return inner;
  };
  Document d;
  // Sixteen levels of tables are still searched. At seventeen the paragraph is not reached, and
  // the call returns 0 instead of an error.
  d.body = {nest(16)};
  EXPECT_EQ(d.restyle("S", std::string("T")), 1u);
  d.body = {nest(17)};
  EXPECT_EQ(d.restyle("S", std::string("T")), 0u);
}

}  // namespace
}  // namespace brivel::doc
