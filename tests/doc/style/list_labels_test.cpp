// List labels: counters in reading order with restarts, shared counters of
// one abstract list, start overrides, restartAfter, legal numbering,
// bullets and none levels, placeholders, saturation, and counters that keep
// "a number was given" apart from the number.
#include "doc/style/list_labels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace brivel::doc {
namespace {

// The labels of paragraphs (num, level) in order, "-" for no label.
struct Para {
  uint32_t num;
  uint8_t level;
};

// Every case is also numbered through an index of the numbering, which
// must give the same labels and leave the same counters.
std::vector<std::string> labels(const Numbering& n, std::initializer_list<Para> paras, Counters& c) {
  std::vector<std::string> out;
  Counters indexed = c;
  const NumIndex index(n);
  for (const Para& p : paras) {
    auto label = c.next_label(n, p.num, p.level);
    EXPECT_EQ(indexed.next_label(index, p.num, p.level), label) << p.num << " " << int(p.level);
    out.push_back(label ? label->text : "-");
  }
  EXPECT_TRUE(indexed == c);
  return out;
}

std::vector<std::string> labels(const Numbering& n, std::initializer_list<Para> paras) {
  Counters c;
  return labels(n, paras, c);
}

using Texts = std::vector<std::string>;

// One list of the kind; its num id is 1.
Numbering one_list(ListKind kind) {
  Numbering n;
  n.add_list(kind);
  return n;
}

// A list with one level per format, each "%<its level>.", and num 1 on it.
Numbering list_of(std::initializer_list<Level> levels) {
  Numbering n;
  n.abstracts = {AbstractNum{0, {}, levels}};
  n.nums = {Num{1, 0, {}, {}}};
  return n;
}

Level level(NumFormat f, std::string text, uint32_t start = 1) {
  Level l;
  l.format = f;
  l.text = std::move(text);
  l.start = start;
  return l;
}

TEST(ListLabels, NestedLevelsRestartUnderShallowerOnes) {
  const Numbering number = one_list(ListKind::Number);
  EXPECT_EQ(labels(number, {{1, 0}, {1, 0}, {1, 1}, {1, 1}, {1, 0}, {1, 1}}),
            (Texts{"1.", "2.", "a.", "b.", "3.", "a."}));
  const Numbering legal = one_list(ListKind::Legal);
  EXPECT_EQ(labels(legal, {{1, 0}, {1, 0}, {1, 1}, {1, 1}, {1, 0}, {1, 1}}),
            (Texts{"1.", "2.", "2.1.", "2.2.", "3.", "3.1."}));
  // An unnumbered shallower level shows its start.
  EXPECT_EQ(labels(legal, {{1, 1}, {1, 2}}), (Texts{"1.1.", "1.1.1."}));
  const Numbering outline = one_list(ListKind::Outline);
  EXPECT_EQ(labels(outline, {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 4}, {1, 0}}),
            (Texts{"I.", "A.", "1.", "a.", "i.", "ii.", "II."}));
  // Levels above 8 count as level 8.
  EXPECT_EQ(labels(number, {{1, 12}, {1, 8}, {1, 255}}), (Texts{"i.", "ii.", "iii."}));
}

TEST(ListLabels, RestartFalseAndRestartAfter) {
  Numbering keeps = one_list(ListKind::Number);
  keeps.abstracts[0].levels[1].restart = false;
  EXPECT_EQ(labels(keeps, {{1, 0}, {1, 1}, {1, 1}, {1, 0}, {1, 1}}), (Texts{"1.", "a.", "b.", "2.", "c."}));

  // restartAfter is 1-based: with 1, only level 0 restarts level 2.
  Numbering after = one_list(ListKind::Number);
  after.abstracts[0].levels[2].restart_after = 1;
  EXPECT_EQ(labels(after, {{1, 0}, {1, 1}, {1, 2}, {1, 1}, {1, 2}, {1, 0}, {1, 2}}),
            (Texts{"1.", "a.", "i.", "b.", "ii.", "2.", "i."}));
  // With 2, levels 0 and 1 restart it.
  after.abstracts[0].levels[2].restart_after = 2;
  EXPECT_EQ(labels(after, {{1, 0}, {1, 1}, {1, 2}, {1, 1}, {1, 2}}), (Texts{"1.", "a.", "i.", "b.", "i."}));
  // restartAfter counts only while restart is set.
  after.abstracts[0].levels[2].restart = false;
  EXPECT_EQ(labels(after, {{1, 2}, {1, 0}, {1, 2}}), (Texts{"i.", "1.", "ii."}));
  // 0: no level is shallow enough.
  after.abstracts[0].levels[2].restart = true;
  after.abstracts[0].levels[2].restart_after = 0;
  EXPECT_EQ(labels(after, {{1, 2}, {1, 0}, {1, 2}}), (Texts{"i.", "1.", "ii."}));
}

TEST(ListLabels, LegalNumberingAndReferencedFormats) {
  Numbering n = list_of({level(NumFormat::UpperRoman, "%1."), level(NumFormat::LowerLetter, "%1.%2.")});
  EXPECT_EQ(labels(n, {{1, 0}, {1, 1}}), (Texts{"I.", "I.a."}));  // each number in its level's format
  n.abstracts[0].levels[1].legal = true;
  EXPECT_EQ(labels(n, {{1, 0}, {1, 1}, {1, 0}, {1, 1}}), (Texts{"I.", "1.1.", "II.", "2.1."}));
  // decimalZero keeps its leading zero under legal numbering.
  n.abstracts[0].levels[0].format = NumFormat::DecimalZero;
  EXPECT_EQ(labels(n, {{1, 0}, {1, 1}}), (Texts{"01.", "01.1."}));

  // A referenced none or bullet level writes nothing, but its number under
  // legal numbering.
  for (NumFormat f : {NumFormat::None, NumFormat::Bullet}) {
    Numbering m = list_of({level(f, "\u2022"), level(NumFormat::LowerLetter, "[%1]%2")});
    EXPECT_EQ(labels(m, {{1, 1}}), (Texts{"[]a"})) << ooxml(f);
    m.abstracts[0].levels[1].legal = true;
    EXPECT_EQ(labels(m, {{1, 1}}), (Texts{"[1]1"})) << ooxml(f);
  }
}

TEST(ListLabels, PlaceholdersAndPercentSigns) {
  const struct {
    const char* text;
    const char* label;
  } cases[] = {
      {"%%1", "%3"},           {"50%", "50%"},    {"%a", "%a"},       {"%", "%"},           {"%%", "%%"},
      {"(%1)", "(3)"},         {"%0.", "3."},     {"%1%1", "33"},     {"%2.", "i."},        {"%9-%1", "1-3"},
      {"\u00E9%1\u2022", "\u00E93\u2022"},        {"%\u00E91", "%\u00E91"}, {"", ""},
  };
  for (const auto& c : cases) {
    Numbering n = list_of({level(NumFormat::Decimal, c.text), level(NumFormat::LowerRoman, "%2")});
    Counters counters;
    labels(n, {{1, 0}, {1, 0}}, counters);
    auto third = counters.next_label(n, 1, 0);
    ASSERT_TRUE(third) << c.text;
    EXPECT_EQ(third->text, c.label) << c.text;
  }
  // A placeholder for a missing level is its start-1 number in decimal; one
  // deeper than the paragraph's level shows that level's start.
  Numbering deeper = list_of({level(NumFormat::Decimal, "%1.%2.%5"), level(NumFormat::UpperRoman, "", 4)});
  EXPECT_EQ(labels(deeper, {{1, 0}, {1, 0}}), (Texts{"1.IV.1", "2.IV.1"}));
}

TEST(ListLabels, BulletAndNoneLevels) {
  // A bullet's label is its text unchanged; it still counts and restarts
  // (the legal level below shows its number).
  Numbering n = list_of({level(NumFormat::Bullet, "\u2022%1"), level(NumFormat::Decimal, "%1/%2")});
  n.abstracts[0].levels[1].legal = true;
  EXPECT_EQ(labels(n, {{1, 1}, {1, 1}, {1, 0}, {1, 1}, {1, 0}, {1, 1}}),
            (Texts{"1/1", "1/2", "\u2022%1", "1/1", "\u2022%1", "2/1"}));

  // A none level shows its text without its own number ("%2." gives "."),
  // and does not count: the next item at level 0 goes on from 1.
  Numbering none = list_of({level(NumFormat::Decimal, "%1."), level(NumFormat::None, "%2.")});
  EXPECT_EQ(labels(none, {{1, 0}, {1, 1}, {1, 0}}), (Texts{"1.", ".", "2."}));
  // The start overrides of levels above it wait for an item there.
  none.nums.push_back(Num{2, 0, {{0, 7}}, {}});
  EXPECT_EQ(labels(none, {{1, 0}, {2, 1}, {1, 0}, {2, 0}}), (Texts{"1.", ".", "2.", "7."}));
  // An empty text, or one of placeholders alone, gives no label at all.
  Numbering blank = list_of({level(NumFormat::None, ""), level(NumFormat::None, "%2")});
  EXPECT_EQ(labels(blank, {{1, 0}, {1, 1}}), (Texts{"-", "-"}));
}

TEST(ListLabels, AnItemAtANoneLevelRestartsTheLevelsBelow) {
  // Parts without a number, their points counted from 1 in each part; the
  // literal text of the none level and its own unchanged counter.
  Numbering n = list_of({level(NumFormat::None, "Part"), level(NumFormat::Decimal, "%2)"),
                         level(NumFormat::LowerLetter, "%3.")});
  EXPECT_EQ(labels(n, {{1, 0}, {1, 1}, {1, 1}, {1, 2}, {1, 0}, {1, 1}, {1, 2}}),
            (Texts{"Part", "1)", "2)", "a.", "Part", "1)", "a."}));
  // A level that does not restart, or restarts only after a shallower
  // level, keeps counting across the none item.
  n.abstracts[0].levels[1].restart = false;
  EXPECT_EQ(labels(n, {{1, 1}, {1, 0}, {1, 1}}), (Texts{"1)", "Part", "2)"}));
  n.abstracts[0].levels[1].restart = true;
  n.abstracts[0].levels[2].restart_after = 1;
  EXPECT_EQ(labels(n, {{1, 0}, {1, 2}, {1, 1}, {1, 2}}), (Texts{"Part", "a.", "1)", "b."}));
  // A legal level below shows the none level's number, which stays at its
  // start.
  Numbering legal = list_of({level(NumFormat::None, ""), level(NumFormat::Decimal, "%1.%2")});
  legal.abstracts[0].levels[1].legal = true;
  EXPECT_EQ(labels(legal, {{1, 0}, {1, 1}, {1, 0}, {1, 1}}), (Texts{"-", "1.1", "-", "1.1"}));

  // The level returned governs the paragraph: an override wins.
  Numbering o = one_list(ListKind::Number);
  Level over = level(NumFormat::UpperLetter, "(%1)", 3);
  over.chr.bold = true;
  o.nums[0].level_overrides = {{0, over}};
  auto label = Counters().next_label(o, 1, 0);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text, "(C)");
  EXPECT_EQ(label->level, over);
}

TEST(ListLabels, SharedCountersOverridesAndRestart) {
  // Two nums on one abstract list continue each other.
  Numbering n = one_list(ListKind::Number);
  n.nums.push_back(Num{2, 0, {}, {}});
  EXPECT_EQ(labels(n, {{1, 0}, {2, 0}, {1, 0}, {2, 1}}), (Texts{"1.", "2.", "3.", "a."}));

  // Start overrides apply once, on the num's first use; a later pair for a
  // level wins; pairs above level 8 are skipped.
  Numbering o = one_list(ListKind::Number);
  o.nums.push_back(Num{2, 0, {{0, 3}, {0, 5}, {9, 2}, {200, 4}}, {}});
  EXPECT_EQ(labels(o, {{1, 0}, {1, 0}, {2, 0}, {2, 0}, {1, 0}, {2, 0}}), (Texts{"1.", "2.", "5.", "6.", "7.", "8."}));

  // After restart, the new num starts again; the old one continues the
  // shared counters.
  Numbering r = one_list(ListKind::Number);
  Counters c;
  EXPECT_EQ(labels(r, {{1, 0}, {1, 0}, {1, 0}}, c), (Texts{"1.", "2.", "3."}));
  const uint32_t again = *r.restart(1);
  EXPECT_EQ(labels(r, {{again, 0}, {1, 0}, {again, 0}}, c), (Texts{"1.", "2.", "3."}));

  // A sublist with a num of its own on the same abstract list, overriding
  // every level (as pandoc writes nested lists): it starts at 1 and the
  // outer list goes on after it. Its level-0 override waits until the num
  // is numbered at level 0.
  Numbering sub = one_list(ListKind::Number);
  sub.nums.push_back(Num{2, 0, {{0, 1}, {1, 1}, {2, 1}}, {}});
  EXPECT_EQ(labels(sub, {{1, 0}, {1, 0}, {2, 1}, {2, 1}, {1, 0}, {2, 1}, {2, 0}, {2, 0}}),
            (Texts{"1.", "2.", "a.", "b.", "3.", "a.", "1.", "2."}));

  // An override level's own start counts.
  Numbering s = one_list(ListKind::Number);
  s.nums[0].level_overrides = {{0, level(NumFormat::Decimal, "%1.", 10)}};
  EXPECT_EQ(labels(s, {{1, 0}, {1, 0}}), (Texts{"10.", "11."}));
}

// A label carries the number its level counted, whatever the format writes
// ("b." is 2, "v." is 5 after an override), and 0 for a bullet.
TEST(ListLabels, TheNumberOfTheLabel) {
  Numbering o = one_list(ListKind::Number);
  o.nums.push_back(Num{2, 0, {{0, 5}}, {}});
  Counters c;
  std::vector<uint32_t> numbers;
  for (const auto& [num, lvl] : std::vector<std::pair<uint32_t, uint8_t>>{{1, 0}, {1, 1}, {1, 1}, {2, 0}, {1, 0}})
    numbers.push_back(c.next_label(o, num, lvl)->number);
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 1, 2, 5, 6}));
  Numbering b = one_list(ListKind::Bullet);
  EXPECT_EQ(Counters{}.next_label(b, 1, 0)->number, 0u);
}

// A label carries the number every level shows at it, as its placeholders
// would write them: a counter's value, a fresh level's start, a start
// override still waiting above the paragraph, one applied by a shallower
// paragraph to a level that does not restart, a level numbered none that
// no item moves; bullets show theirs too.
TEST(ListLabels, TheNumbersEveryLevelShows) {
  Level kept = level(NumFormat::Decimal, "%2.", 4);
  kept.restart = false;
  // (Legal, so that the none level's label writes its number.)
  Level part = level(NumFormat::None, "%1", 7);
  part.legal = true;
  Numbering n = list_of({part, kept, level(NumFormat::Bullet, "-", 3)});
  n.nums.push_back(Num{2, 0, {{0, 20}, {1, 30}}, {}});
  struct Case {
    Para para;
    std::array<uint32_t, 3> shown;
  };
  const std::vector<Case> cases = {
      {{1, 1}, {7, 4, 3}},    // fresh levels show their starts
      {{1, 2}, {7, 4, 3}},    // the bullet counts its start
      {{1, 2}, {7, 4, 4}},
      {{2, 2}, {20, 30, 5}},  // the overrides above wait
      {{2, 0}, {19, 29, 3}},  // applied: one below their starts, kept
      {{1, 1}, {19, 30, 3}},
      {{1, 0}, {19, 30, 3}},  // the none level keeps its number
  };
  Counters c;
  for (const Case& k : cases) {
    const auto label = c.next_label(n, k.para.num, k.para.level);
    ASSERT_TRUE(label);
    EXPECT_EQ((std::array<uint32_t, 3>{label->shown[0], label->shown[1], label->shown[2]}), k.shown)
        << k.para.num << " " << int(k.para.level) << " " << label->text;
  }
}

TEST(ListLabels, MissingNumListOrLevelGiveNothing) {
  Numbering n = one_list(ListKind::Number);
  n.nums.push_back(Num{2, 42, {}, {}});
  n.abstracts.push_back(AbstractNum{3, {}, {Level()}});
  n.nums.push_back(Num{3, 3, {}, {}});
  Counters c;
  EXPECT_FALSE(c.next_label(n, 9, 0));
  EXPECT_FALSE(c.next_label(n, 2, 0));
  EXPECT_FALSE(c.next_label(n, 3, 1));  // the list has one level
  EXPECT_FALSE(c.next_label(n, 0, 0));
  EXPECT_EQ(labels(n, {{1, 0}, {3, 0}}, c), (Texts{"1.", "1."}));
}

TEST(ListLabels, TheIndexFindsWhatTheListsGive) {
  // Ids out of order, a num id given twice (the first counts), an abstract
  // id given twice, a num on a missing list.
  Numbering n;
  n.abstracts = {AbstractNum{7, {}, {level(NumFormat::Decimal, "%1.")}},
                 AbstractNum{2, {}, {level(NumFormat::LowerLetter, "%1)")}},
                 AbstractNum{7, {}, {level(NumFormat::UpperRoman, "%1.")}}};
  n.nums = {Num{5, 2, {}, {}}, Num{3, 7, {}, {}}, Num{5, 7, {}, {}}, Num{9, 4, {}, {}}, Num{1, 7, {{0, 4}}, {}}};
  const NumIndex index(n);
  EXPECT_EQ(index.source(), &n);
  for (const uint32_t id : {0u, 1u, 2u, 3u, 4u, 5u, 9u, 10u}) {
    EXPECT_EQ(index.num(id), n.num(id)) << id;
    EXPECT_EQ(index.abstract_of(id), n.abstract_of(id)) << id;
  }
  EXPECT_EQ(labels(n, {{5, 0}, {3, 0}, {1, 0}, {9, 0}, {5, 0}, {3, 0}}), (Texts{"a)", "1.", "4.", "-", "b)", "5."}));
}

TEST(ListLabels, CountersSaturate) {
  Numbering n = list_of({level(NumFormat::Decimal, "%1.", 4294967295u)});
  EXPECT_EQ(labels(n, {{1, 0}, {1, 0}, {1, 0}}), (Texts{"4294967295.", "4294967295.", "4294967295."}));
  Numbering m = list_of({level(NumFormat::Decimal, "%1.", 4294967294u)});
  EXPECT_EQ(labels(m, {{1, 0}, {1, 0}, {1, 0}}), (Texts{"4294967294.", "4294967295.", "4294967295."}));
}

TEST(ListLabels, TheNumberGivenIsKeptApartFromTheCounter) {
  // A level that starts at 0 counts 0, 1, 2, and shows 0 in a deeper label.
  Numbering zero = list_of({level(NumFormat::Decimal, "%1."), level(NumFormat::Decimal, "%1.%2.")});
  zero.abstracts[0].levels[0].start = 0;
  EXPECT_EQ(labels(zero, {{1, 0}, {1, 1}, {1, 0}, {1, 0}}), (Texts{"0.", "0.1.", "1.", "2."}));

  // A start override of 0 or 1 on a level with another start gives that
  // number; so does any other override.
  for (uint32_t start : {0u, 1u, 2u, 7u}) {
    Numbering n = list_of({level(NumFormat::Decimal, "%1.", 5), level(NumFormat::Decimal, "%1.%2.")});
    n.nums.push_back(Num{2, 0, {{0, start}}, {}});
    const std::string s = std::to_string(start);
    EXPECT_EQ(labels(n, {{1, 0}, {2, 0}, {2, 0}, {2, 1}}),
              (Texts{"5.", s + ".", std::to_string(start + 1) + ".", std::to_string(start + 1) + ".1."}))
        << start;
  }
  // A restarted list of a level starting at 0 starts at 0 again.
  Numbering r = list_of({level(NumFormat::Decimal, "%1.", 0)});
  Counters c;
  EXPECT_EQ(labels(r, {{1, 0}, {1, 0}}, c), (Texts{"0.", "1."}));
  const uint32_t again = *r.restart(1);
  EXPECT_EQ(labels(r, {{again, 0}, {again, 0}}, c), (Texts{"0.", "1."}));
  // An override awaiting its level shows its number in a deeper label.
  Numbering pending = list_of({level(NumFormat::Decimal, "%1.", 5), level(NumFormat::Decimal, "%1.%2.")});
  pending.nums.push_back(Num{2, 0, {{0, 1}}, {}});
  EXPECT_EQ(labels(pending, {{2, 1}}), (Texts{"1.1."}));
}

// Layout copies the counters at every page it may resume from. With many
// lists met in no particular order, a copy numbers on from where it was
// taken, the original is untouched by what the copy numbers, and counters
// with equal contents compare equal however they were filled.
TEST(ListLabels, CopiesNumberOnFromWhereTheyWereTaken) {
  constexpr uint32_t LISTS = 700;
  Numbering n;
  for (uint32_t k = 0; k < LISTS; ++k) n.add_list(ListKind::Number);
  ASSERT_EQ(n.nums.size(), LISTS);
  // Every list once, in an order that inserts in the middle as often as at
  // either end.
  std::vector<uint32_t> order;
  for (uint32_t k = 0; k < LISTS; ++k) order.push_back(n.nums[(k * 389) % LISTS].id);
  const auto round = [&](Counters& c, const std::string& want) {
    for (const uint32_t id : order) {
      const auto label = c.next_label(n, id, 0);
      ASSERT_TRUE(label) << id;
      EXPECT_EQ(label->text, want) << id;
    }
  };

  Counters c;
  round(c, "1.");
  const Counters taken = c;
  EXPECT_TRUE(taken == c);
  round(c, "2.");
  round(c, "3.");
  EXPECT_FALSE(taken == c);

  Counters copy = taken;
  round(copy, "2.");
  round(c, "4.");
  Counters again = copy;
  round(again, "3.");
  round(copy, "3.");
  EXPECT_TRUE(again == copy);

  // The same contents filled in id order.
  Counters sorted;
  for (const Num& num : n.nums) ASSERT_TRUE(sorted.next_label(n, num.id, 0));
  EXPECT_TRUE(sorted == taken);
  EXPECT_TRUE(taken == sorted);
  ASSERT_TRUE(sorted.next_label(n, order[LISTS / 2], 0));
  EXPECT_FALSE(sorted == taken);
  EXPECT_FALSE(Counters{} == taken);
  EXPECT_TRUE(Counters{} == Counters{});
}

}  // namespace
}  // namespace brivel::doc
