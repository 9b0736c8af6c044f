// Paragraphs and runs: making, queries, and every editing primitive, also on
// paragraphs whose runs and objects do not match their text.
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <limits>

namespace brivel::doc {
namespace {

// Three bytes long, which the offsets below rely on: "ab" + A has 5 bytes.
const std::string A = std::string(OBJECT_ANCHOR);

// An object whose plain text is `shown` (a field result).
InlineObject obj(std::string shown) {
  InlineObject::Field f;
  f.result = std::move(shown);
  return InlineObject(std::move(f));
}

CharProps font(const char* name) {
  CharProps p;
  p.font = name;
  return p;
}

// Fills the members directly without normalizing, so runs and objects may disagree with the text.
// The mark keeps its defaults unless a test sets it.
Paragraph para(std::string text, std::vector<Run> runs, std::vector<InlineObject> objects = {}) {
  Paragraph p;
  p.text = std::move(text);
  p.runs = std::move(runs);
  p.objects = std::move(objects);
  return p;
}

// Gives each run as font name and byte length, "A2 B1 " for instance, with a blank after the last
// one as well. Only the font is shown, so runs that differ in other properties look alike.
std::string dump_runs(const Paragraph& p) {
  std::string out;
  for (const Run& r : p.runs) out += (r.props->font ? *r.props->font : std::string("-")) + std::to_string(r.len) + " ";
  return out;
}

TEST(Paragraph, StampsAreFreshAndKeptByCopies) {
  Paragraph a;
  Paragraph b;
  // Holds only while nothing else takes a stamp between the two constructions.
  EXPECT_EQ(b.rev, a.rev + 1);
  Paragraph c = a;
  EXPECT_EQ(c.rev, a.rev);
  EXPECT_EQ(c, a);
  c.rev = 99999;
  EXPECT_EQ(c, a);  // the stamp is never compared
  Paragraph d = a;
  d.section = SectionProps{};
  EXPECT_NE(d, a);
}

TEST(Paragraph, WithText) {
  CharProps p = font("P");
  // Anchors are stripped because a plain string brings no objects for them, leaving a run of 2
  // bytes and not 5. A text of nothing but an anchor ends up without runs, yet the mark still
  // receives the properties.
  auto x = Paragraph::with_text("a" + A + "b", p);
  EXPECT_EQ(x.text, "ab");
  ASSERT_EQ(x.runs.size(), 1u);
  EXPECT_EQ(x.runs[0].len, 2u);
  EXPECT_EQ(x.mark, p);
  for (std::string t : {std::string(), A}) {
    auto y = Paragraph::with_text(t, p);
    EXPECT_TRUE(y.text.empty());
    EXPECT_TRUE(y.runs.empty());
    EXPECT_EQ(y.mark, p);
  }
  auto s = Paragraph::with_text("x", {}).styled("Heading1");
  EXPECT_EQ(s.props->style, std::optional<std::string>("Heading1"));
}

TEST(Paragraph, PropsAtAndClamp) {
  // An offset on a border belongs to the run that ends there: 3 lies between A and B and answers
  // A. Offset 0 has nothing before it and takes the first run, the end takes the last one, and
  // anything past the end takes the mark.
  Paragraph p = para("abcde", {{3, font("A")}, {2, font("B")}});
  p.mark = font("M");
  struct Case {
    uint64_t off;
    const char* font;
  } cases[] = {{0, "A"}, {3, "A"}, {4, "B"}, {5, "B"}, {6, "M"}};
  for (const auto& c : cases) EXPECT_EQ(*p.props_at(c.off).font, c.font) << c.off;
  Paragraph empty;
  empty.mark = font("M");
  EXPECT_EQ(*empty.props_at(0).font, "M");

  Paragraph u = para("a\xC3\xA9z", {});  // é takes bytes 1..2
  // Clamping goes down to the start of a character, so 2, inside é, becomes 1, and an offset past
  // the end becomes the length, 4.
  EXPECT_EQ(u.clamp(2), 1u);
  EXPECT_EQ(u.clamp(100), 4u);
  EXPECT_EQ(u.clamp(0), 0u);
}

TEST(Paragraph, ObjectsAndPlainText) {
  // The bytes are x at 0, the anchor at 1 to 3, y at 4 and é at 5 to 6. An object with an empty
  // text adds nothing to the plain text.
  Paragraph p = para("x" + A + "y\xC3\xA9", {}, {obj("")});
  EXPECT_EQ(p.plain_text(), "xy\xC3\xA9");
  p.objects[0] = obj("12");
  EXPECT_EQ(p.plain_text(), "x12y\xC3\xA9");
  EXPECT_TRUE(p.object_at(1).has_value());
  // The second member is the index into the objects.
  EXPECT_EQ(p.object_at(1)->second, 0u);
  EXPECT_FALSE(p.object_at(0));
  EXPECT_FALSE(p.object_at(2));                  // inside the anchor
  EXPECT_FALSE(p.object_at(p.text.size()));      // at the end
  EXPECT_FALSE(p.object_at(6));                  // inside é
  // Anchors and objects are matched by order, so here the second anchor has none. object_offsets()
  // still lists it, as it goes by the text alone.
  Paragraph missing = para(A + A, {}, {obj("a")});
  EXPECT_FALSE(missing.object_at(3));            // anchor without object
  EXPECT_EQ(missing.plain_text(), "a");
  EXPECT_EQ(missing.object_offsets(), (std::vector<uint64_t>{0, 3}));
}

TEST(Paragraph, DeletedRangesArePerRun) {
  CharProps d1 = font("A");
  d1.del = 1;
  CharProps d2 = font("B");
  d2.del = 2;
  // The runs of 2 and 3 bytes give 1 to 3 and 3 to 6, which touch but are not joined.
  Paragraph p = para("abcdef", {{1, font("X")}, {2, d1}, {3, d2}});
  EXPECT_EQ(p.deleted_ranges(), (std::vector<ByteRange>{{1, 3}, {3, 6}}));
}

TEST(ParagraphEdit, InsertText) {
  Paragraph p = para("abc", {{3, font("A")}});
  uint64_t before = p.rev;
  // Inserting nothing returns 0 and keeps the stamp, but the offset is checked even then, as the
  // next case shows.
  EXPECT_EQ(p.insert_text(1, "", font("A")).value(), 0u);
  EXPECT_EQ(p.rev, before);
  EXPECT_EQ(p.insert_text(9, "", font("A")).error(), DocError::bad_offset(9));
  // The return value counts the bytes really inserted, 2 without the anchor. As the properties
  // equal those of the run, 3 and 2 bytes become one run of 5.
  EXPECT_EQ(p.insert_text(0, "ab" + A, font("A")).value(), 2u);
  EXPECT_EQ(p.text, "ababc");
  EXPECT_EQ(dump_runs(p), "A5 ");
  EXPECT_GT(p.rev, before);
  // In the middle of a run with other props: head, new, tail.
  EXPECT_EQ(p.insert_text(2, "X", font("B")).value(), 1u);
  EXPECT_EQ(dump_runs(p), "A2 B1 A3 ");
  Paragraph u = para("\xC3\xA9", {{2, font("A")}});
  EXPECT_EQ(u.insert_text(1, "x", font("A")).error().to_string(),
            "offset 1 is not a character boundary in the paragraph");
}

TEST(ParagraphEdit, InsertObjectShiftsLaterObjects) {
  // The text has 2 + 3 + 3 = 8 bytes. The new anchor stands before both others, so its object must
  // go to index 0 or each anchor would show the wrong one. The equal run grows to 11.
  Paragraph p = para("ab" + A + A, {{8, font("A")}}, {obj("1"), obj("2")});
  ASSERT_TRUE(p.insert_object(0, obj("0"), font("A")));
  EXPECT_EQ(p.plain_text(), "0ab12");
  EXPECT_EQ(p.runs.size(), 1u);
  EXPECT_EQ(p.runs[0].len, 11u);
  // More anchors than objects: the object goes to the end of the list.
  Paragraph q = para(A + A + "x", {{7, font("A")}}, {});
  // Two anchors stand before offset 7, so the object would belong at index 2, which the empty list
  // does not reach.
  ASSERT_TRUE(q.insert_object(7, obj("z"), font("A")));
  EXPECT_EQ(q.objects.size(), 1u);
  EXPECT_EQ(q.insert_object(99, obj("w"), font("A")).error(), DocError::bad_offset(99));
}

TEST(ParagraphEdit, Delete) {
  Paragraph p = para("abcdefg", {{7, font("A")}});
  Paragraph q = p;
  // The two ends may come in either order; both calls remove "cde".
  ASSERT_TRUE(p.delete_range(5, 2));
  ASSERT_TRUE(q.delete_range(2, 5));
  EXPECT_EQ(p, q);
  EXPECT_EQ(p.text, "abfg");
  uint64_t stamp = p.rev;
  // An empty range succeeds and leaves the stamp alone.
  ASSERT_TRUE(p.delete_range(3, 3));
  EXPECT_EQ(p.rev, stamp);

  Paragraph whole = para("ab" + A, {{2, font("A")}, {3, font("B")}}, {obj("o")});
  whole.mark = font("M");
  // Once all text is gone the mark takes the look of the first run, A, rather than keeping M or
  // using B.
  ASSERT_TRUE(whole.delete_range(0, 5));
  EXPECT_TRUE(whole.text.empty());
  EXPECT_TRUE(whole.runs.empty());
  EXPECT_TRUE(whole.objects.empty());
  EXPECT_EQ(*whole.mark->font, "A");

  Paragraph two = para(A + "x" + A + A + "y", {{11, font("A")}}, {obj("0"), obj("1"), obj("2")});
  // The second and third anchors start at bytes 4 and 7, and y is at 10. Their objects must go
  // with them, or y would be preceded by leftovers in the list.
  ASSERT_TRUE(two.delete_range(3, 10));  // "x", anchors 1 and 2
  EXPECT_EQ(two.plain_text(), "0y");
  EXPECT_EQ(two.delete_range(0, 50).error(), DocError::bad_offset(50));
}

// Emptying a paragraph gives its mark the text's look but never the
// text's revisions: those were changes of the text, not of the break.
TEST(ParagraphEdit, DeletingTheWholeTextKeepsTheMarksOwnRevisions) {
  CharProps tracked = font("A");
  tracked.ins = 1;
  tracked.del = 2;
  tracked.fmt_change = PropChange<CharProps>{3, font("Old")};
  // The marks use revisions 7 and 8 and the text 1, 2 and 3, so a number carried over from the
  // text would be noticed.
  struct Case {
    const char* name;
    std::optional<uint32_t> mark_ins;
    std::optional<uint32_t> mark_del;
  } cases[] = {{"a plain mark", std::nullopt, std::nullopt},
               {"an inserted mark", 7, std::nullopt},
               {"a deleted mark", std::nullopt, 8}};
  for (const Case& c : cases) {
    Paragraph p = para("abc", {{3, tracked}});
    CharProps mark = font("M");
    mark.ins = c.mark_ins;
    mark.del = c.mark_del;
    p.mark = mark;
    ASSERT_TRUE(p.delete_range(0, 3)) << c.name;
    EXPECT_EQ(*p.mark->font, "A") << c.name;
    EXPECT_EQ(p.mark->ins, c.mark_ins) << c.name;
    EXPECT_EQ(p.mark->del, c.mark_del) << c.name;
    EXPECT_FALSE(p.mark->fmt_change) << c.name;
  }
}

TEST(ParagraphEdit, DeleteExcept) {
  // a b U+FFFC c d e f: the anchor at 2.
  auto make = [] { return para("ab" + A + "cdef", {{9, font("A")}}, {obj("O")}); };
  Paragraph none = make();
  // A kept offset has to be where an anchor starts. 3 is inside the anchor at 2, so it protects
  // nothing and the whole text goes.
  ASSERT_TRUE(none.delete_except(0, 9, {3}));
  EXPECT_TRUE(none.text.empty());
  Paragraph kept = make();
  // Reversed ends and a repeated offset make no difference: the anchor and its object remain once.
  ASSERT_TRUE(kept.delete_except(9, 0, {2, 2}));
  EXPECT_EQ(kept.text, A);
  EXPECT_EQ(kept.objects.size(), 1u);
  // An end that is no boundary fails before anything changes.
  Paragraph bad = make();
  EXPECT_EQ(bad.delete_except(0, 40, {2}).error(), DocError::bad_offset(40));
  EXPECT_EQ(bad.text, make().text);
}

TEST(ParagraphEdit, TextWithout) {
  Paragraph p = para("abcdefghij", {});
  // The ranges need not be sorted: cutting "fgh" and "ab" leaves "cde" and "ij".
  EXPECT_EQ(p.text_without({{5, 8}, {0, 2}}), "cdeij");
  Paragraph q = para("a" + A + "b" + A, {}, {obj("X"), obj("Y")});
  // The skipped anchor still uses up its object X, otherwise the second anchor would show X in
  // place of Y.
  EXPECT_EQ(q.text_without({{1, 4}}), "abY");
}

TEST(ParagraphEdit, AppendAndSplit) {
  Paragraph head = para("ab", {{2, font("A")}});
  Paragraph other = para("cd", {{2, font("A")}});
  other.section = SectionProps{};
  other.section->columns.count = 2;
  other.mark = font("Other");
  head.mark = font("Mine");
  // The equal runs on both sides of the seam merge into one of 4 bytes. The section comes from the
  // appended paragraph, while the mark stays that of the head.
  head.append(other);
  EXPECT_EQ(head.text, "abcd");
  EXPECT_EQ(dump_runs(head), "A4 ");
  ASSERT_TRUE(head.section);
  EXPECT_EQ(head.section->columns.count, 2u);
  EXPECT_EQ(*head.mark->font, "Mine");

  // At 0: empty head keeps props and mark, the tail takes everything.
  Paragraph p = para("xy" + A, {{5, font("A")}}, {obj("o")});
  p.props.make_mut().style = "S";
  p.mark = font("M");
  p.section = SectionProps{};
  // The section moves to the tail, which is now the paragraph that ends it. The mark's look goes
  // to both halves, and the head gets its stamp after the tail, hence the greater one.
  auto tail = p.split_off(0);
  ASSERT_TRUE(tail);
  EXPECT_TRUE(p.text.empty());
  EXPECT_EQ(p.props->style, std::optional<std::string>("S"));
  EXPECT_EQ(*p.mark->font, "M");
  EXPECT_FALSE(p.section);
  EXPECT_EQ(tail->text, "xy" + A);
  EXPECT_EQ(tail->objects.size(), 1u);
  EXPECT_TRUE(tail->section);
  EXPECT_EQ(*tail->mark->font, "M");
  EXPECT_GT(p.rev, tail->rev);

  // At the end, inside a hyperlink run: no link and no Hyperlink style.
  CharProps link = font("L");
  link.link = "https://x.invalid";
  link.style = "Hyperlink";
  Paragraph h = para("abcd", {{2, font("A")}, {2, link}});
  auto end_tail = h.split_off(4);
  ASSERT_TRUE(end_tail);
  EXPECT_TRUE(end_tail->text.empty());
  EXPECT_FALSE(end_tail->mark->link);
  EXPECT_FALSE(end_tail->mark->style);
  EXPECT_EQ(*end_tail->mark->font, "L");
  // Inside the link both halves keep link properties on their text; only an empty tail's mark
  // drops them. The head then holds just "ab", so offset 7 lies past its end.
  Paragraph mid = para("abcd", {{4, link}});
  auto mid_tail = mid.split_off(2);
  EXPECT_EQ(dump_runs(mid), "L2 ");
  EXPECT_EQ(dump_runs(*mid_tail), "L2 ");
  EXPECT_EQ(mid.split_off(7).error(), DocError::bad_offset(7));
}

TEST(ParagraphEdit, Format) {
  Paragraph p = para("abcdef", {{6, font("A")}});
  int calls = 0;
  uint64_t stamp = p.rev;
  // An empty range neither calls the function nor renews the stamp.
  ASSERT_TRUE(p.format(2, 2, [&](CharProps&) { ++calls; }));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(p.rev, stamp);
  // Reversed ends again mean bytes 2 to 4. The single run is split into three of 2 bytes, and the
  // function is called only for the middle one.
  ASSERT_TRUE(p.format(4, 2, [&](CharProps& c) {
    ++calls;
    c.bold = true;
  }));
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(p.runs.size(), 3u);
  EXPECT_EQ(p.runs[1].len, 2u);
  EXPECT_TRUE(p.runs[1].props->bold);
  // With all three equally bold the splits are no longer needed, and the runs merge back into one.
  ASSERT_TRUE(p.format(0, 6, [](CharProps& c) { c.bold = true; }));
  EXPECT_EQ(p.runs.size(), 1u);
}

TEST(ParagraphEdit, Normalize) {
  // Runs must end up covering the text exactly. Too little is filled with the look of the last
  // run: 1 + 2 bytes for a text of 5 adds another B2, which stays separate. Too much is cut: 4 + 3
  // becomes 4 + 1. Without any runs the mark supplies the look, and an empty text has none. In the
  // 7-byte case A1 and A2 join once the empty B is gone, and B1 and B3 join once the empty C is
  // gone, giving A3 B4.
  struct Case {
    std::string text;
    std::vector<doc::Run> runs;
    std::string expected;
  } cases[] = {
      {"abcde", {{2, font("A")}, {3, font("A")}}, "A5 "},
      {"ab", {{0, font("A")}, {2, font("B")}}, "B2 "},
      {"abcde", {{1, font("A")}, {2, font("B")}}, "A1 B2 B2 "},
      {"abcde", {{4, font("A")}, {3, font("B")}}, "A4 B1 "},
      {"", {{4, font("A")}}, ""},
      {"ab", {}, "M2 "},
      // Runs kept move down over dropped ones and merge with what they land after.
      {"abcdefg", {{1, font("A")}, {0, font("B")}, {2, font("A")}, {1, font("B")}, {0, font("C")}, {3, font("B")}},
       "A3 B4 "},
      {"abcd", {{0, font("A")}, {1, font("B")}, {1, font("C")}, {0, font("B")}, {2, font("C")}}, "B1 C3 "},
  };
  for (auto& c : cases) {
    Paragraph p = para(c.text, c.runs);
    // A font found in no row, so runs taken from the mark can be told apart.
    p.mark = font("M");
    p.normalize();
    EXPECT_EQ(dump_runs(p), c.expected) << c.text;
  }
}

TEST(ParagraphEdit, HostileRunsAndObjectsStayInBounds) {
  // Run lengths that overflow when added, and far more than the text.
  const uint64_t huge = std::numeric_limits<uint64_t>::max() - 1;
  auto make = [&] { return para("ab" + A + "cd", {{huge, font("A")}, {huge, font("B")}, {7, font("C")}}, {}); };
  Paragraph p = make();
  // The first run alone already exceeds the 7 bytes of text, so each offset within it answers A.
  EXPECT_EQ(*p.props_at(3).font, "A");
  // The second run starts at huge, and adding its length would wrap; the end stops at the largest
  // value instead.
  EXPECT_EQ(p.run_ranges()[1].range.end, std::numeric_limits<uint64_t>::max());
  EXPECT_FALSE(p.object_at(2));
  EXPECT_EQ(p.plain_text(), "abcd");
  // Only the first run reaches the text, so B and C disappear and A is split into 1, 4 and 2
  // bytes.
  ASSERT_TRUE(p.format(1, 5, [](CharProps& c) { c.bold = true; }));
  EXPECT_EQ(p.runs.size(), 3u);
  Paragraph q = make();
  ASSERT_TRUE(q.delete_range(0, 2));
  EXPECT_EQ(q.text, A + "cd");
  // After an edit the lengths add up to the 5 bytes left, however far off they were before.
  uint64_t total = 0;
  for (const doc::Run& r : q.runs) total += r.len;
  EXPECT_EQ(total, q.text.size());
  Paragraph s = make();
  auto tail = s.split_off(5);
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->text, "cd");
  Paragraph t = make();
  // No expectation follows: the call just has to return with these lengths.
  t.insert_run(3, 1, font("Z"));
  Paragraph u = make();
  // The second offset is far past the end and is ignored. Adding the anchor's length to it would
  // overflow.
  EXPECT_TRUE(u.delete_except(0, 7, {2, std::numeric_limits<uint64_t>::max() - 1}));
  EXPECT_EQ(u.text, A);
  // A range that starts behind its end removes nothing, and the anchor shows nothing as it has no
  // object.
  EXPECT_EQ(make().text_without({{std::numeric_limits<uint64_t>::max(), 0}}), "abcd");
}

}  // namespace
}  // namespace brivel::doc
