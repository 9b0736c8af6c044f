// List numbers in the text formats: every writer states the numbers the
// document shows (as page layout counts them), in the level's format where
// the format can say it, and our readers read the numbers the formats state.
#include "formats/formats.h"
#include "formats/model/from_doc.h"

#include "doc/document/document.h"
#include "doc/style/list_labels.h"
#include "doc/style/num_format.h"
#include "doc/table/table.h"
#include "docx/docx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace doc = brivel::doc;
namespace formats = brivel::formats;
namespace model = brivel::formats::model;

namespace list_numbers_test {

// One list paragraph as the document shows it.
struct Item {
  // The label checks for plain text and LaTeX look items up by this text, so the item texts of one
  // document must differ from each other, or the later label replaces the earlier one in the map.
  std::string text;
  uint8_t level = 0;
  // False exactly when the format is Bullet. A bullet still gets a number from its counter, but
  // the comparisons skip it, since no format states it.
  bool ordered = false;
  uint32_t number = 0;
  doc::NumFormat format = doc::NumFormat::Decimal;
  // The complete label as shown, with the punctuation of the level text, such as "4." for number 4
  // in a decimal level.
  std::string label;
  /// The block before it is a list paragraph too.
  bool after_item = false;
};

// Used only in failure messages. A bullet is marked as such instead of by its counter value.
std::string describe(const Item& item) {
  return item.text + " level " + std::to_string(item.level) + (item.ordered ? " #" + std::to_string(item.number) : " bullet") +
         " " + std::string(doc::ooxml(item.format)) + " \"" + item.label + "\"";
}

// The list paragraphs of the body and of its table cells, in reading
// order, labelled by the counters page layout uses.
void collect(const doc::Document& d, const doc::BlockList& blocks, doc::Counters& counters, std::vector<Item>& out) {
  // Local to one block list, so the first item of a table cell never counts as following an item
  // outside the cell.
  bool after_item = false;
  for (const auto& block : blocks) {
    // The old value is saved and the flag cleared at once, so each early exit below (table, plain
    // paragraph, paragraph without a label) ends the run of items. Only the end of the loop body
    // sets it again.
    const bool follows = after_item;
    after_item = false;
    if (const doc::Table* table = block->table()) {
      for (const doc::Row& row : table->rows) {
        // The same counters go into the cells, so a list that runs through a table keeps counting
        // there and continues after it.
        for (const doc::Cell& cell : row.cells) collect(d, cell.blocks, counters, out);
      }
      continue;
    }
    const doc::Paragraph* para = block->para();
    if (!para) continue;
    // Numbering is read from the resolved properties and not from the paragraph's own ones, so
    // that a number coming from a style is seen too.
    const doc::ResolvedPara resolved = d.styles->resolve_para_in(*para->props, nullptr);
    if (!resolved.numbering) continue;
    // This steps the counter as well as giving the label, so it has to be called once for each
    // list paragraph and in reading order. A second call for the same paragraph would shift the
    // numbers after it.
    const auto label = counters.next_label(d.numbering, resolved.numbering->num, resolved.numbering->level);
    if (!label) continue;
    Item item;
    item.text = para->plain_text();
    // A list has nine levels, 0 to 8, so a deeper level is taken as the last one.
    item.level = std::min<uint8_t>(resolved.numbering->level, 8);
    item.format = label->level.format;
    item.ordered = item.format != doc::NumFormat::Bullet;
    item.number = label->number;
    item.label = label->text;
    item.after_item = follows;
    after_item = true;
    out.push_back(item);
  }
}

// Starts from fresh counters on each call, so a document and its re-imported copy are both counted
// from their beginning and can be compared item by item.
std::vector<Item> items_of(const doc::Document& d) {
  doc::Counters counters;
  std::vector<Item> out;
  collect(d, d.body, counters, out);
  return out;
}

std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Writes `d` in the format `ext`. ADD_FAILURE is used because the fatal ASSERT macros need a void
// function; the test is marked as failed and the caller goes on with empty bytes.
std::vector<uint8_t> exported(std::string_view ext, const doc::Document& d) {
  auto written = formats::export_doc(ext, d);
  if (!written || !*written) {
    ADD_FAILURE() << "no " << ext << " export";
    return {};
  }
  // The result is wrapped twice, and both layers were checked above, so the bytes can be moved out
  // without a copy.
  return std::move(**written);
}

// The counterpart of exported: a failed read marks the test as failed and gives an empty document,
// which then shows up as a wrong item count in read_back_equal.
doc::Document imported(std::string_view ext, const std::vector<uint8_t>& bytes) {
  auto read = formats::import(ext, bytes);
  if (!read || !*read) {
    ADD_FAILURE() << "no " << ext << " import";
    return doc::Document{};
  }
  return std::move(**read);
}

// The formats a writer names: the others are written in decimal (their
// numbers stay right).
bool named_by(std::string_view ext, doc::NumFormat format) {
  using F = doc::NumFormat;
  // The five formats that HTML and ODT are expected to keep; RTF is expected to keep these and two
  // more.
  const bool five = format == F::Decimal || format == F::LowerLetter || format == F::UpperLetter ||
                    format == F::LowerRoman || format == F::UpperRoman;
  // Markdown list markers hold only digits, so the format is never compared for it, not even for a
  // decimal list.
  if (ext == "md") return false;
  if (ext == "rtf") return five || format == F::DecimalZero || format == F::Ordinal;
  return five;
}

// What the writer of `ext` states, read back by our reader of `ext`: the
// same items, kinds, levels and numbers, and the formats it names.
void read_back_equal(std::string_view ext, const std::vector<Item>& expected, const doc::Document& again,
                     const std::string& context) {
  const std::vector<Item> got = items_of(again);
  // Must be fatal, because the loop below indexes `expected` by the positions of `got`. It leaves
  // only this function, so the caller still checks the remaining formats.
  ASSERT_EQ(got.size(), expected.size()) << ext << " " << context;
  // Markdown nests an item only under an item of a shallower level: its
  // level is the number of such items open above it.
  std::vector<uint8_t> nesting;
  // The level each item should have after Markdown. Consecutive items at levels 0, 2, 1 give 0, 1,
  // 1: level 2 has only level 0 open above it, and level 1 first closes the 2 and then also sits
  // under the 0.
  std::vector<uint8_t> markdown_level;
  for (const Item& item : expected) {
    // Anything between two items closes all open ones, so an item at level 2 right after a plain
    // paragraph is expected back at level 0.
    if (!item.after_item) nesting.clear();
    while (!nesting.empty() && nesting.back() >= item.level) nesting.pop_back();
    markdown_level.push_back(static_cast<uint8_t>(nesting.size()));
    nesting.push_back(item.level);
  }
  for (size_t k = 0; k < got.size(); ++k) {
    const Item& want = expected[k];
    const Item& have = got[k];
    const std::string where = std::string(ext) + " item " + std::to_string(k) + ": want " + describe(want) + ", got " +
                              describe(have) + "\n" + context;
    // Fatal, because once the texts differ the two lists are out of step and each later comparison
    // would fail for the same reason.
    ASSERT_EQ(have.text, want.text) << where;
    EXPECT_EQ(have.ordered, want.ordered) << where;
    EXPECT_EQ(have.level, ext == "md" ? markdown_level[k] : want.level) << where;
    // For a bullet the text, kind and level are all there is to compare.
    if (!want.ordered) continue;
    // An RTF list level starts at most at 2^31 - 1.
    if (ext == "rtf" && want.number > 2147483647u) continue;
    // The number is compared even where the format is not named: an Ordinal item exported to HTML
    // may come back as decimal, but with the same number.
    EXPECT_EQ(have.number, want.number) << where;
    if (named_by(ext, want.format)) {
      EXPECT_EQ(have.format, want.format) << where;
    }
  }
}

// The labels of the plain text: each list line is its level's tabs, the
// label, a tab and the text.
void text_labels_equal(const std::vector<Item>& expected, const std::string& text, const std::string& context) {
  // Maps the text of an item to the label printed before it.
  std::map<std::string, std::string> labels;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Accepts CR LF line ends as well; a CR left in place would become part of the item text and
    // the lookup would miss it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The leading tabs stand for the level and are skipped, so this check covers labels but not
    // levels. A line that is empty or holds only tabs has no label.
    const size_t start = line.find_first_not_of('\t');
    if (start == std::string::npos) continue;
    // A line without a tab after its first word is an ordinary paragraph. For "\t2.\tone-two"
    // start is 1 and tab is 3, which gives the label "2." and the text "one-two".
    const size_t tab = line.find('\t', start);
    if (tab == std::string::npos) continue;
    labels[line.substr(tab + 1)] = line.substr(start, tab - start);
  }
  for (const Item& item : expected) {
    // Bullets are left out here; only numbered labels have to match.
    if (!item.ordered) continue;
    const auto found = labels.find(item.text);
    ASSERT_NE(found, labels.end()) << item.text << "\n" << context;
    EXPECT_EQ(found->second, item.label) << describe(item) << "\n" << context;
  }
}

// The labels pdflatex prints for the LaTeX lists: each enumerate counts from
// 0 (or where \setcounter puts it), \item steps it and prints it in its
// depth's style, \item[...] prints its own label.
void latex_labels_equal(const std::vector<Item>& expected, const std::string& tex, const std::string& context) {
  std::vector<bool> enumerate;  // the open lists, innermost last
  // Indexed by enumerate depth 1 to 4, so slot 0 stays unused. The values are 64 bits wide so that
  // a step past 2147483647 is still counted exactly and reaches the range check below instead of
  // overflowing.
  std::array<int64_t, 5> counter{};
  std::map<std::string, std::string> labels;
  // The number may be negative: \item steps the counter before printing, so a list that starts at
  // 0 needs its counter set to -1.
  static const std::regex SET(R"(^\\setcounter\{enum(i{1,3}|iv)\}\{(-?\d+)\}$)");
  std::istringstream lines(tex);
  std::string line;
  while (std::getline(lines, line)) {
    // Indentation has no meaning in the LaTeX source, so it is dropped before the commands are
    // compared.
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    const std::string t = line.substr(start);
    std::smatch match;
    // Only the open enumerates count. As in LaTeX, an itemize around a numbered list does not move
    // it to the next counter or style. The value is taken before the current line opens or closes
    // a list.
    const size_t depth = static_cast<size_t>(std::ranges::count(enumerate, true));
    if (t == "\\begin{enumerate}" || t == "\\begin{itemize}") {
      enumerate.push_back(t == "\\begin{enumerate}");
      // The depth was counted before the push, so the new list is at depth + 1. Each opening
      // resets that counter, which is why a list that goes on needs \setcounter after its \begin.
      if (enumerate.back()) counter[std::min<size_t>(depth + 1, 4)] = 0;
    } else if (t == "\\end{enumerate}" || t == "\\end{itemize}") {
      if (!enumerate.empty()) enumerate.pop_back();
    } else if (std::regex_match(t, match, SET)) {
      const std::string name = match[1];
      const size_t which = name == "i" ? 1 : name == "ii" ? 2 : name == "iii" ? 3 : 4;
      // With \setcounter{enumi}{3}, slot 1 becomes 3 and the next \item at that depth prints 4.
      counter[which] = std::stoll(match[2]);
    } else if (t.starts_with("\\item[{")) {
      // In "\item[{iv.}] Bop" the prefix takes 7 characters and the closing "}] " is found at 10,
      // so the label is "iv." and the text starts at 13. No counter is stepped in this branch, as
      // LaTeX does not step one for an item with its own label.
      const size_t close = t.find("}] ");
      ASSERT_NE(close, std::string::npos) << t;
      labels[t.substr(close + 3)] = t.substr(7, close - 7);
    } else if (t.starts_with("\\item ") && !enumerate.empty() && enumerate.back()) {
      // The innermost list is an enumerate here, so depth is at least 1 and slot 0 cannot be
      // reached.
      const size_t d = std::min<size_t>(depth, 4);
      const int64_t n = ++counter[d];
      // LaTeX stops at a number its counter style cannot print.
      ASSERT_GE(n, d == 1 ? 0 : 1) << t << "\n" << context;
      // The largest integer TeX can hold.
      ASSERT_LE(n, 2147483647) << t << "\n" << context;
      std::string label;
      // These are LaTeX's default enumerate labels by depth: "1.", "(a)", "i." and "A.". At depth
      // 2 the second item gives 'a' + 1, thus "(b)".
      if (d == 1) label = std::to_string(n) + ".";
      if (d == 2) {
        // LaTeX has letters only up to z and stops with an error at 27, so a longer lettered list
        // must carry explicit labels from there on.
        ASSERT_LE(n, 26) << "Counter too large: " << t << "\n" << context;
        label = std::string("(") + static_cast<char>('a' + n - 1) + ")";
      }
      if (d == 3) label = doc::format(doc::NumFormat::LowerRoman, static_cast<uint32_t>(n)) + ".";
      if (d == 4) {
        ASSERT_LE(n, 26) << "Counter too large: " << t << "\n" << context;
        label = std::string(1, static_cast<char>('A' + n - 1)) + ".";
      }
      labels[t.substr(6)] = label;
    }
  }
  for (const Item& item : expected) {
    if (!item.ordered) continue;
    const auto found = labels.find(item.text);
    ASSERT_NE(found, labels.end()) << item.text << "\n" << context;
    // The whole label is compared, so a plain \item is enough only where LaTeX's default style
    // agrees with the document. A second-level decimal "2." would come out as "(b)" here unless it
    // is written with its own label.
    EXPECT_EQ(found->second, item.label) << describe(item) << "\n" << context;
  }
}

// Every text format, its numbers read back where the format holds them.
void every_format_states_the_numbers(const doc::Document& d, const std::string& name) {
  // Taken once from the source document; each format is held against this same list and not
  // against another format's output.
  const std::vector<Item> expected = items_of(d);
  // A Markdown list number has at most nine digits.
  const bool markdown = std::ranges::none_of(expected, [](const Item& item) { return item.number > 999'999'999u; });
  for (const std::string_view ext : {"html", "md", "odt", "rtf"}) {
    // One number above the limit leaves out Markdown for the whole document, not just for that
    // item.
    if (ext == "md" && !markdown) continue;
    const std::vector<uint8_t> bytes = exported(ext, d);
    // The written bytes go into the failure message so that the faulty output can be read there;
    // an ODT is a zip archive and would be unreadable.
    const std::string context = name + "\n" + (ext == "odt" ? std::string("(zip)") : as_text(bytes));
    read_back_equal(ext, expected, imported(ext, bytes), context);
  }
  // Plain text and LaTeX are not imported again. Their output is parsed directly: the labels stand
  // in the text, or follow from the rules by which LaTeX counts.
  const std::string text = as_text(exported("txt", d));
  text_labels_equal(expected, text, name + "\n" + text);
  const std::string tex = as_text(exported("tex", d));
  latex_labels_equal(expected, tex, name + "\n" + tex);
}

// ---------------------------------------------------------------- documents

struct LevelSpec {
  doc::NumFormat format = doc::NumFormat::Decimal;
  // Unsigned, so a start above the signed 32-bit range can be tried as well.
  uint32_t start = 1;
};

// A list of nine levels, each "%k." in its format from its start.
uint32_t add_list(doc::Document& d, const std::vector<LevelSpec>& levels) {
  const uint32_t num = d.numbering.add_list(doc::ListKind::Number);
  // The levels belong to the abstract list and not to the num, so the abstract is looked up by its
  // id and changed there.
  const uint32_t abstract = d.numbering.num(num)->abstract_id;
  for (doc::AbstractNum& a : d.numbering.abstracts) {
    if (a.id != abstract) continue;
    // Fewer than nine specs may be given; the levels beyond them stay as add_list on the numbering
    // created them.
    for (size_t k = 0; k < levels.size() && k < a.levels.size(); ++k) {
      a.levels[k].format = levels[k].format;
      a.levels[k].start = levels[k].start;
      // The placeholder is 1-based: level index 1 gets "%2.". It shows the level's own number
      // alone, so the second item under "one" is labelled "2." and not "1.2.".
      a.levels[k].text = levels[k].format == doc::NumFormat::Bullet ? "\u2022" : "%" + std::to_string(k + 1) + ".";
    }
  }
  return num;
}

// A second num on the list of `num`: it counts on with it.
uint32_t add_sharing(doc::Document& d, uint32_t num) {
  // The copy keeps abstract_id, and that shared abstract is what makes the two nums count
  // together.
  doc::Num shared = *d.numbering.num(num);
  uint32_t id = 1;
  // Takes an id one above the largest in use: with nums 1 and 2 the result is 3.
  for (const doc::Num& n : d.numbering.nums) id = std::max(id, n.id + 1);
  shared.id = id;
  // A start override on the new num would begin the count again instead of going on, and a level
  // override could change its format.
  shared.start_overrides.clear();
  shared.level_overrides.clear();
  d.numbering.nums.push_back(shared);
  return id;
}

void add_item(doc::Document& d, std::string_view text, uint32_t num, uint8_t level) {
  doc::Paragraph p = doc::Paragraph::with_text(text, {});
  // The numbering is set directly on the paragraph, so the tests do not depend on a style.
  p.props.make_mut().numbering = doc::NumRef{num, level};
  d.body.push_back(doc::make_block(std::move(p)));
}

void add_para(doc::Document& d, std::string_view text) {
  d.body.push_back(doc::make_block(doc::Paragraph::with_text(text, {})));
}

// Serves as an interruption that is not a paragraph; collect ends the run of items at it.
void add_table(doc::Document& d) { d.body.push_back(doc::make_block(doc::Table::make(1, 2, 200))); }

using F = doc::NumFormat;
const std::vector<LevelSpec> DECIMALS(9, LevelSpec{F::Decimal, 1});

// ---------------------------------------------------------------- writers

TEST(ListNumbers, EveryWriterStatesTheDocumentsNumbers) {
  // `make` fills an empty document, and `name` appears in the failure messages.
  struct Case {
    std::string name;
    std::function<void(doc::Document&)> make;
  };
  const std::vector<Case> cases = {
      {"a list going on after a paragraph",
       [](doc::Document& d) {
         const uint32_t n = add_list(d, DECIMALS);
         add_item(d, "Foo", n, 0);
         add_item(d, "Bar", n, 0);
         add_item(d, "Baz", n, 0);
         add_para(d, "Interruption.");
         // Bop refers to another num than the items before the interruption but to the same list,
         // so its number is 4.
         add_item(d, "Bop", add_sharing(d, n), 0);
       }},
      {"three separate lists",
       [](doc::Document& d) {
         for (int k = 0; k < 3; ++k) {
           // A new list in each round, so the numbers are 1, 2 three times over and nothing may be
           // carried from one list to the next.
           const uint32_t n = add_list(d, DECIMALS);
           add_item(d, "a" + std::to_string(k), n, 0);
           add_item(d, "b" + std::to_string(k), n, 0);
         }
       }},
      {"an ordered sublist under a bullet",
       [](doc::Document& d) {
         const uint32_t bullets = add_list(d, std::vector<LevelSpec>(9, LevelSpec{F::Bullet, 1}));
         const uint32_t first = add_list(d, DECIMALS);
         // Its items sit at level 1 without a level 0 item of their own list. In LaTeX the bullets
         // do not add enumerate depth, so the default label would be "1." where the document shows
         // a letter.
         const uint32_t second = add_list(d, {{F::Decimal, 1}, {F::LowerLetter, 1}});
         add_item(d, "apples", bullets, 0);
         add_item(d, "green", first, 1);
         add_item(d, "pears", bullets, 0);
         add_item(d, "first step", second, 1);
         add_item(d, "second step", second, 1);
       }},
      {"nested decimal levels",
       [](doc::Document& d) {
         const uint32_t n = add_list(d, DECIMALS);
         add_item(d, "one", n, 0);
         add_item(d, "one-one", n, 1);
         add_item(d, "one-two", n, 1);
         add_item(d, "two", n, 0);
         // The item "two" lies between, so level 1 starts again and this is number 1, not 3.
         add_item(d, "two-one", n, 1);
       }},
      {"a bullet list after a table that splits a numbered list",
       [](doc::Document& d) {
         // The numbers must run 1, 2, 3 for n1, n2 and n3 although a table and two bullets stand
         // between them.
         const uint32_t n = add_list(d, DECIMALS);
         const uint32_t bullets = add_list(d, std::vector<LevelSpec>(9, LevelSpec{F::Bullet, 1}));
         add_item(d, "n1", n, 0);
         add_table(d);
         add_item(d, "n2", n, 0);
         add_item(d, "b1", bullets, 0);
         add_item(d, "b2", bullets, 0);
         add_item(d, "n3", n, 0);
       }},
      {"starts, letters past z and roman numerals",
       [](doc::Document& d) {
         // The starts lie at the edges of the formats: the roman level runs 3998, 3999, 4000, the
         // lower letters 25 and 26, the upper letters 26 and 27, one past the alphabet, and the
         // last level starts at 0.
         const uint32_t n = add_list(d, {{F::UpperRoman, 3998}, {F::LowerLetter, 25}, {F::UpperLetter, 26}, {F::LowerRoman, 0}});
         add_item(d, "r1", n, 0);
         add_item(d, "r1-a", n, 1);
         add_item(d, "r1-b", n, 1);
         add_item(d, "r1-b-A", n, 2);
         add_item(d, "r1-b-B", n, 2);
         add_item(d, "r1-b-B-i", n, 3);
         add_item(d, "r2", n, 0);
         add_item(d, "r3", n, 0);
       }},
      {"a level-2 list of thirty items",
       [](doc::Document& d) {
         const uint32_t n = add_list(d, DECIMALS);
         add_item(d, "top", n, 0);
         // At the second depth LaTeX prints letters and can go no further than 26, so the last
         // four of these items cannot rely on its counter.
         for (int k = 1; k <= 30; ++k) add_item(d, "item " + std::to_string(k), n, 1);
       }},
      {"the largest start",
       [](doc::Document& d) {
         // "big" is 2147483647 and "bigger" one more, past a signed 32-bit integer; level 1 starts
         // at the largest uint32_t. Markdown is left out for this document, and in RTF only the
         // number of "big" is compared.
         const uint32_t n = add_list(d, {{F::Decimal, 2147483647}, {F::LowerLetter, 4294967295u}});
         add_item(d, "big", n, 0);
         add_item(d, "bigger", n, 0);
         add_item(d, "past letters", n, 1);
       }},
      {"an empty item in a nested list (Markdown: it must not join the item before)",
       [](doc::Document& d) {
         const uint32_t n = add_list(d, DECIMALS);
         add_item(d, "one", n, 0);
         add_item(d, "two", n, 0);
         // The empty text serves as a lookup key like any other, so a document can hold just one
         // such item.
         add_item(d, "", n, 1);
         add_item(d, "a", n, 1);
         add_item(d, "b", n, 1);
         add_item(d, "three", n, 0);
       }},
      {"a start of 0 and an item skipping a level",
       [](doc::Document& d) {
         // "zero" has number 0 and "one" has 1, with "deep" as number 1 between them; a writer
         // must not treat 0 as a missing start.
         const uint32_t n = add_list(d, {{F::Decimal, 0}, {F::Decimal, 1}, {F::LowerRoman, 7}});
         add_item(d, "zero", n, 0);
         add_item(d, "deep", n, 1);
         add_item(d, "one", n, 0);
       }},
  };
  for (const Case& c : cases) {
    // A new document for each case, so no lists or counters carry over. A fatal failure inside the
    // helpers leaves only the helper, and the next cases still run.
    doc::Document d;
    c.make(d);
    every_format_states_the_numbers(d, c.name);
  }
}

// The words of each writer for the first case of the issue: the list going
// on after a paragraph states 4 where a reader would count 1.
TEST(ListNumbers, EachWriterSaysFourWhereTheListGoesOn) {
  doc::Document d;
  const uint32_t n = add_list(d, DECIMALS);
  add_item(d, "Foo", n, 0);
  add_item(d, "Bar", n, 0);
  add_item(d, "Baz", n, 0);
  add_para(d, "Interruption.");
  add_item(d, "Bop", add_sharing(d, n), 0);
  EXPECT_NE(as_text(exported("md", d)).find("4. Bop"), std::string::npos);
  // The list item has to follow the start attribute directly, so this also fixes the exact markup
  // and not only the number.
  EXPECT_NE(as_text(exported("html", d)).find("<ol start=\"4\"><li>Bop"), std::string::npos);
  EXPECT_NE(as_text(exported("txt", d)).find("4.\tBop"), std::string::npos);
  // RTF counts a list on through the document: Bop is the fourth item of
  // the list the others are in, which needs no start of its own.
  const std::string rtf = as_text(exported("rtf", d));
  // A start of 4 would mean that the writer opened a new list for Bop instead of going on with the
  // first one.
  EXPECT_EQ(rtf.find("\\levelstartat4"), std::string::npos) << rtf;
  // \ls1 ties the paragraph to the first list, and \listtext holds the ready label for readers
  // that do not handle RTF lists.
  EXPECT_NE(rtf.find("\\fi-360\\li720\\lin720\\ls1\\ilvl0 {\\listtext\\pard\\plain 4.\\tab}Bop"), std::string::npos) << rtf;
}

// ---------------------------------------------------------------- readers

TEST(ListNumbers, ReadersReadTheNumbersTheFormatsState) {
  struct Case {
    std::string name;
    std::string ext;
    std::string input;
    // (text, level, number; 0 for a bullet, format)
    std::vector<std::tuple<std::string, int, uint32_t, F>> expected;
  };
  // Some expectations follow from rules of the formats: an HTML value of 7 makes the next item 8,
  // a start that is no number falls back to 1, and in Markdown changing "." to ")" opens a new
  // list, which may start at 7. In the RTF case the item c is 4, since neither the deeper item nor
  // the plain paragraph resets level 0.
  const std::vector<Case> cases = {
      {"html start and nested type", "html",
       R"(<ol start="4"><li>Bop<ol type="1"><li>one-one</li><li>one-two</li></ol></li><li>Bip</li></ol>)",
       {{"Bop", 0, 4, F::Decimal}, {"one-one", 1, 1, F::Decimal}, {"one-two", 1, 2, F::Decimal}, {"Bip", 0, 5, F::Decimal}}},
      {"html value and letters", "html", R"(<ol type="A"><li>a</li><li value="7">b</li><li>c</li></ol>)",
       {{"a", 0, 1, F::UpperLetter}, {"b", 0, 7, F::UpperLetter}, {"c", 0, 8, F::UpperLetter}}},
      {"html roman, a bad start", "html", R"(<ol type="i" start="x"><li>a</li></ol><ol type="I" start="3"><li>b</li></ol>)",
       {{"a", 0, 1, F::LowerRoman}, {"b", 0, 3, F::UpperRoman}}},
      {"markdown start", "md", "4. Bop\n5. Bip\n", {{"Bop", 0, 4, F::Decimal}, {"Bip", 0, 5, F::Decimal}}},
      {"markdown lists split by delimiter", "md", "1. a\n2. b\n\n7) c\n",
       {{"a", 0, 1, F::Decimal}, {"b", 0, 2, F::Decimal}, {"c", 0, 7, F::Decimal}}},
      {"markdown nested start", "md", "1. a\n\n    3. b\n    4. c\n2. d\n",
       // Markdown shows digits at every depth.
       {{"a", 0, 1, F::Decimal}, {"b", 1, 3, F::Decimal}, {"c", 1, 4, F::Decimal}, {"d", 0, 2, F::Decimal}}},
      {"rtf list table starts and formats", "rtf",
       "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc4\\levelstartat3{\\leveltext\\'02\\'00.;}}"
       "{\\listlevel\\levelnfc1\\levelstartat2{\\leveltext\\'02\\'01.;}}\\listid5}}"
       "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}"
       "\\pard\\ls1\\ilvl0 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard plain\\par\\pard\\ls1\\ilvl0 c\\par}",
       {{"a", 0, 3, F::LowerLetter}, {"b", 1, 2, F::UpperRoman}, {"c", 0, 4, F::LowerLetter}}},
  };
  for (const Case& c : cases) {
    const doc::Document d = imported(c.ext, std::vector<uint8_t>(c.input.begin(), c.input.end()));
    const std::vector<Item> got = items_of(d);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t k = 0; k < got.size(); ++k) {
      const auto& [text, level, number, format] = c.expected[k];
      const std::string where = c.name + ": " + describe(got[k]);
      EXPECT_EQ(got[k].text, text) << where;
      EXPECT_EQ(got[k].level, level) << where;
      // Number 0 marks a bullet in this table, so a numbered item with the value 0 cannot be
      // expressed here.
      EXPECT_EQ(got[k].ordered, number != 0) << where;
      if (number != 0) {
        EXPECT_EQ(got[k].number, number) << where;
        EXPECT_EQ(got[k].format, format) << where;
      }
    }
  }
}

// ---------------------------------------------------------------- peers

// The items as a peer prints them: "4. Bop", bullets as "* apples".
std::vector<std::string> printed(const std::vector<Item>& items) {
  // Levels are left out and each bullet sign becomes "*", so a peer is compared by label, text and
  // order alone.
  std::vector<std::string> out;
  for (const Item& item : items) out.push_back((item.ordered ? item.label : std::string("*")) + " " + item.text);
  return out;
}

// LibreOffice's and pandoc's readings of our ODT, RTF, HTML and Markdown
// (recorded by remake_list_readings.py) number the lists as the document
// does, and as LibreOffice numbers the DOCX itself.
TEST(ListNumbers, PeersReadOurListsAsTheDocumentShowsThem) {
  const std::filesystem::path dir = std::filesystem::path(BRIVEL_TEST_DATA) / "lists";
  std::ifstream file(dir / "peer_readings.tsv");
  ASSERT_TRUE(file) << "missing " << (dir / "peer_readings.tsv");
  // Document file name, then reader, then the printed items in order; one line of the file holds
  // one such reading, separated by tabs.
  std::map<std::string, std::map<std::string, std::vector<std::string>>> readings;
  std::string line;
  while (std::getline(file, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) fields.push_back(cell);
    // The range below starts at the third field, so a line with fewer than two fields would put
    // its begin past the end. An empty line fails here too.
    ASSERT_GE(fields.size(), 2u) << line;
    readings[fields[0]][fields[1]] = std::vector<std::string>(fields.begin() + 2, fields.end());
  }
  size_t docs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // The directory also holds the readings file itself.
    if (entry.path().extension() != ".docx") continue;
    docs += 1;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto read = brivel::docx::read_with_password(bytes, std::nullopt);
    ASSERT_TRUE(read) << entry.path();
    const std::vector<std::string> ours = printed(items_of(*read));
    const std::string name = entry.path().filename().string();
    // Asked before the subscript below, which would insert an empty entry for an unknown name and
    // hide the real cause.
    ASSERT_TRUE(readings.contains(name)) << name << " has no recorded readings";
    ASSERT_EQ(readings[name].size(), 6u) << name;
    for (const auto& [reader, got] : readings[name]) {
      // LibreOffice's own reading of an ordered list nested in a bulleted
      // one: its HTML import keeps the bullets of the outer list for the
      // inner <ol>. Our files say what the document says; pandoc reads
      // them so.
      const bool libreoffice_own = name == "ordered_under_bullet.docx" && reader == "libreoffice html";
      if (libreoffice_own) {
        // The known difference is asserted and not just skipped, so the test reports when new
        // recordings make the exception needless.
        EXPECT_NE(got, ours) << name << ", " << reader << " now reads as the document: drop the exception";
      } else {
        EXPECT_EQ(got, ours) << name << ", " << reader;
      }
    }
  }
  // Without this, a directory with no documents would pass, as the loop would check nothing.
  EXPECT_GE(docs, 3u);
}

// ---------------------------------------------------------------- random

// Random list documents: lists of random formats and starts, nums sharing a
// list (going on after interruptions) and restarting it, items at random
// levels between paragraphs and tables.
doc::Document random_doc(std::mt19937& rng) {
  // Gives 0 to n - 1, each equally likely; n must be at least 1, because n - 1 would wrap around
  // at 0. The standard does not fix how a distribution maps its input, so the same seed can give
  // other documents with another standard library.
  const auto pick = [&rng](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
  // Decimal is entered twice to be drawn twice as often as the others.
  static constexpr std::array<F, 9> FORMATS = {F::Decimal,    F::Decimal,    F::LowerLetter, F::UpperLetter, F::LowerRoman,
                                               F::UpperRoman, F::Bullet,     F::DecimalZero, F::Ordinal};
  // Mostly 1, as in ordinary lists, with 25 and 27 around the end of the alphabet and 3999 at the
  // end of the usual roman numerals.
  static constexpr std::array<uint32_t, 10> STARTS = {1, 1, 1, 1, 0, 2, 5, 25, 27, 3999};
  doc::Document d;
  std::vector<uint32_t> nums;
  const size_t lists = 1 + pick(3);
  for (size_t l = 0; l < lists; ++l) {
    std::vector<LevelSpec> levels;
    for (size_t k = 0; k < 9; ++k) levels.push_back({FORMATS[pick(FORMATS.size())], STARTS[pick(STARTS.size())]});
    const uint32_t num = add_list(d, levels);
    nums.push_back(num);
    // Items draw from all nums alike, so a list, its sharing num and its restarted num end up
    // mixed in one document.
    if (pick(2) == 0) nums.push_back(add_sharing(d, num));
    if (pick(3) == 0) {
      if (const auto restarted = d.numbering.restart(num)) nums.push_back(*restarted);
    }
  }
  const size_t blocks = 4 + pick(24);
  // Kept across paragraphs and tables, so an item after an interruption can begin at a deep level.
  uint8_t level = 0;
  for (size_t b = 0; b < blocks; ++b) {
    const size_t what = pick(20);
    // The block index makes each text unique, as the label lookups need.
    const std::string text = "i" + std::to_string(b);
    // Of 20 draws, 13 give an item, 4 a paragraph and 3 a table.
    if (what < 13) {
      // One item in ten jumps to a random level no deeper than the current one. Otherwise the
      // level moves by at most one step and stays within 0 to 4, so five levels occur, one more
      // than LaTeX has enumerate counters.
      if (pick(10) == 0) level = static_cast<uint8_t>(pick(level + 1u));
      else if (pick(3) == 0 && level < 4) level += 1;
      else if (pick(3) == 0 && level > 0) level -= 1;
      add_item(d, text, nums[pick(nums.size())], level);
    } else if (what < 17) {
      add_para(d, text);
    } else {
      add_table(d);
    }
  }
  return d;
}

TEST(ListNumbers, RandomListDocumentsKeepTheirNumbersInEveryTextFormat) {
  uint32_t count = 60;
  // Allows longer runs without a rebuild; strtoul gives 0 for text that is no number.
  if (const char* more = std::getenv("BRIVEL_LIST_NUMBERS_DOCS")) count = static_cast<uint32_t>(std::strtoul(more, nullptr, 10));
  uint32_t seed = 1670;
  if (const char* given = std::getenv("BRIVEL_LIST_NUMBERS_SEED")) seed = static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
  for (uint32_t k = 0; k < count; ++k) {
    // Each document has its own generator, so it depends on its seed alone. The sixth document of
    // a default run has seed 1675 and can be made again by itself with that seed and a count of 1,
    // as the message says.
    std::mt19937 rng(seed + k);
    const doc::Document d = random_doc(rng);
    every_format_states_the_numbers(d, "seed " + std::to_string(seed + k) + " (BRIVEL_LIST_NUMBERS_SEED=" +
                                           std::to_string(seed + k) + " BRIVEL_LIST_NUMBERS_DOCS=1)");
    // Stops at the first document with a failure, including non-fatal ones, so the output shows
    // one case to reproduce instead of many.
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace list_numbers_test
