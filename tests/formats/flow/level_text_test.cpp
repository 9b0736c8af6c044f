// List labels in the text formats: the level's text (prefix, suffix, the
// levels it shows), levels numbered none (their literal text, no number, no
// bullet, the levels below restarting after them), the Markdown forms that
// keep items items, and the readers of ODT, RTF, Markdown and HTML reading
// the labels those formats state. A seeded property test over random
// numbering definitions checks every text format against the labels of our
// own layout.
#include "formats/formats.h"

#include "../odt/odt_maker.h"
#include "doc/document/document.h"
#include "doc/style/list_labels.h"
#include "doc/style/num_format.h"
#include "doc/table/table.h"
#include "docx/docx.h"
#include "docx/flavor.h"
#include "docx/write/write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace doc = brivel::doc;
namespace formats = brivel::formats;

namespace level_text_test {

using F = doc::NumFormat;

// One list paragraph as our layout labels it.
struct Item {
  std::string text;
  uint8_t level = 0;
  F format = F::Decimal;
  /// The label; empty for a level numbered none that shows nothing.
  std::string label;
  uint32_t number = 0;
};

std::string describe(const Item& item) {
  return item.text + " level " + std::to_string(item.level) + " " + std::string(doc::ooxml(item.format)) + " \"" +
         item.label + "\"";
}

void collect(const doc::Document& d, const doc::BlockList& blocks, doc::Counters& counters, std::vector<Item>& out) {
  for (const auto& block : blocks) {
    if (const doc::Table* table = block->table()) {
      for (const doc::Row& row : table->rows) {
        for (const doc::Cell& cell : row.cells) collect(d, cell.blocks, counters, out);
      }
      continue;
    }
    const doc::Paragraph* para = block->para();
    if (!para) continue;
    const doc::ResolvedPara resolved = d.styles->resolve_para_in(*para->props, nullptr);
    if (!resolved.numbering || resolved.numbering->num == 0) continue;
    const doc::Level* level = d.numbering.level(resolved.numbering->num, resolved.numbering->level);
    if (!level) continue;
    const auto label = counters.next_label(d.numbering, resolved.numbering->num, resolved.numbering->level);
    Item item;
    item.text = para->plain_text();
    item.level = std::min<uint8_t>(resolved.numbering->level, 8);
    item.format = level->format;
    if (label) {
      item.label = label->text;
      item.number = label->number;
    }
    out.push_back(std::move(item));
  }
}

std::vector<Item> items_of(const doc::Document& d) {
  doc::Counters counters;
  std::vector<Item> out;
  collect(d, d.body, counters, out);
  return out;
}

std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<uint8_t> exported(std::string_view ext, const doc::Document& d) {
  auto written = formats::export_doc(ext, d);
  if (!written || !*written) {
    ADD_FAILURE() << "no " << ext << " export";
    return {};
  }
  return std::move(**written);
}

doc::Document imported(std::string_view ext, std::string_view bytes) {
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  auto read = formats::import(ext, data);
  if (!read || !*read) {
    ADD_FAILURE() << "no " << ext << " import";
    return doc::Document{};
  }
  return std::move(**read);
}

doc::Document imported(std::string_view ext, const std::vector<uint8_t>& bytes) {
  return imported(ext, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// "text: label" of every list paragraph, the label as our layout gives it.
std::vector<std::string> labelled(const doc::Document& d) {
  std::vector<std::string> out;
  for (const Item& item : items_of(d)) out.push_back(item.text + ": " + item.label);
  return out;
}

// ---------------------------------------------------------------- documents

doc::Level level_of(F format, std::string text, uint32_t start = 1) {
  doc::Level l;
  l.format = format;
  l.text = std::move(text);
  l.start = start;
  return l;
}

// A list of the given levels (the rest default) and a num on it.
uint32_t add_list(doc::Document& d, const std::vector<doc::Level>& levels) {
  const uint32_t num = d.numbering.add_list(doc::ListKind::Number);
  const uint32_t abstract = d.numbering.num(num)->abstract_id;
  for (doc::AbstractNum& a : d.numbering.abstracts) {
    if (a.id != abstract) continue;
    for (size_t k = 0; k < levels.size() && k < a.levels.size(); ++k) a.levels[k] = levels[k];
  }
  return num;
}

void add_item(doc::Document& d, std::string_view text, uint32_t num, uint8_t level) {
  doc::Paragraph p = doc::Paragraph::with_text(text, {});
  p.props.make_mut().numbering = doc::NumRef{num, level};
  d.body.push_back(doc::make_block(std::move(p)));
}

void add_para(doc::Document& d, std::string_view text) {
  d.body.push_back(doc::make_block(doc::Paragraph::with_text(text, {})));
}

// Parts numbered none, their points restarting in each: "Part" has a
// literal text, "Annex" none at all.
doc::Document parts_and_points() {
  doc::Document d;
  const uint32_t num = add_list(d, {level_of(F::None, "Part"), level_of(F::Decimal, "%2)"),
                                    level_of(F::LowerLetter, "(%3)")});
  add_item(d, "alpha", num, 0);
  add_item(d, "one", num, 1);
  add_item(d, "two", num, 1);
  add_item(d, "two a", num, 2);
  add_item(d, "beta", num, 0);
  add_item(d, "three", num, 1);
  d.body.erase(d.body.begin());
  return d;
}

// ---------------------------------------------------------------- text formats

// The lines of a text export.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

TEST(LevelText, NoneLevelsInTextMarkdownAndHtml) {
  const doc::Document d = parts_and_points();
  // Our layout: the part's literal text, its points from 1 in each part.
  EXPECT_EQ(labelled(d), (std::vector<std::string>{"alpha: Part", "one: 1)", "two: 2)", "two a: (a)", "beta: Part",
                                                    "three: 1)"}));

  const std::vector<std::string> text = lines_of(as_text(exported("txt", d)));
  EXPECT_EQ(text, (std::vector<std::string>{"Part\talpha", "\t1)\tone", "\t2)\ttwo", "\t\t(a)\ttwo a", "Part\tbeta",
                                            "\t1)\tthree"}));

  // HTML: a list without markers, the item led by the literal text.
  const std::string html = as_text(exported("html", d));
  EXPECT_NE(html.find("<ul style=\"list-style-type:none\"><li>Part alpha"), std::string::npos) << html;
  EXPECT_EQ(html.find("<ul><li"), std::string::npos) << html;

  // Markdown: the part is a paragraph, no bullet; the points a list again.
  const std::string md = as_text(exported("md", d));
  EXPECT_NE(md.find("Part alpha\n\n1. one\n2. two\n"), std::string::npos) << md;
  EXPECT_NE(md.find("Part beta\n\n1. three"), std::string::npos) << md;
  EXPECT_EQ(md.find("- "), std::string::npos) << md;

  // A none level without text: nothing before the text at all.
  doc::Document bare;
  const uint32_t num = add_list(bare, {level_of(F::None, ""), level_of(F::Decimal, "%2.")});
  add_item(bare, "head", num, 0);
  add_item(bare, "point", num, 1);
  bare.body.erase(bare.body.begin());
  EXPECT_EQ(lines_of(as_text(exported("txt", bare))), (std::vector<std::string>{"head", "\t1.\tpoint"}));
  EXPECT_EQ(as_text(exported("md", bare)), "head\n\n1. point\n");
  // A literal text that reads as Markdown is escaped.
  doc::Document dash;
  const uint32_t dashed = add_list(dash, {level_of(F::None, "-")});
  add_item(dash, "item", dashed, 0);
  dash.body.erase(dash.body.begin());
  EXPECT_EQ(as_text(exported("md", dash)), "\\- item\n");
  EXPECT_EQ(lines_of(as_text(exported("txt", dash))), (std::vector<std::string>{"-\titem"}));
}

// pandoc -f commonmark -t plain of what the writer gives, for each case:
// an empty item keeps its sub-list; numbers past nine digits stay items.
TEST(LevelText, MarkdownItemsStayItems) {
  doc::Document d;
  const uint32_t num = add_list(d, {level_of(F::Decimal, "%1.", 0), level_of(F::Decimal, "%2.", 7)});
  add_item(d, "", num, 0);
  add_item(d, "seven", num, 1);
  add_item(d, "eight", num, 1);
  add_item(d, "next", num, 0);
  d.body.erase(d.body.begin());
  // The sub-list follows its empty item at once: a blank line between would
  // end the item, and CommonMark would number "next" 1.
  EXPECT_EQ(as_text(exported("md", d)), "0.\n   7. seven\n   8. eight\n1. next\n");
  const doc::Document again = imported("md", exported("md", d));
  EXPECT_EQ(labelled(again), (std::vector<std::string>{": 0.", "seven: 7.", "eight: 8.", "next: 1."}));

  doc::Document big;
  const uint32_t b = add_list(big, {level_of(F::Decimal, "%1.", 999'999'998)});
  for (const char* text : {"x", "y", "z", "w"}) add_item(big, text, b, 0);
  big.body.erase(big.body.begin());
  // The numbers a marker holds are written; past them each item is a bullet
  // item of its own (the numbers are said to be left out).
  EXPECT_EQ(as_text(exported("md", big)), "999999998. x\n999999999. y\n- z\n- w\n");
  EXPECT_EQ(formats::left_out("md", big),
            (std::vector<std::string>{"2 list numbers above 999999999 (a Markdown list cannot count there)"}));
}

// The formats with a level's text: legal numbering writes decimals.
TEST(LevelText, LegalLevelsAreWrittenInDecimal) {
  doc::Document d;
  doc::Level outer = level_of(F::UpperRoman, "%1.");
  doc::Level inner = level_of(F::UpperLetter, "%1.%2.");
  inner.legal = true;
  const uint32_t num = add_list(d, {outer, inner});
  add_item(d, "one", num, 0);
  add_item(d, "one one", num, 1);
  add_item(d, "one two", num, 1);
  d.body.erase(d.body.begin());
  EXPECT_EQ(labelled(d), (std::vector<std::string>{"one: I.", "one one: 1.1.", "one two: 1.2."}));
  const std::string html = as_text(exported("html", d));
  EXPECT_NE(html.find("<ol type=\"I\"><li>one<ol><li>one one</li>"), std::string::npos) << html;
  EXPECT_EQ(html.find("type=\"A\""), std::string::npos) << html;
}

// ---------------------------------------------------------------- readers

TEST(LevelText, OdtReaderReadsTheLevelsText) {
  namespace t = brivel::formats::odt::testing;
  // A ")" suffix, two displayed levels, a prefix; a list that continues
  // another by its id, one that continues numbering; a none level that
  // shows its suffix only.
  const std::string styles =
      "<text:list-style style:name=\"L1\">"
      "<text:list-level-style-number text:level=\"1\" style:num-format=\"1\" style:num-suffix=\")\"/>"
      "<text:list-level-style-number text:level=\"2\" style:num-format=\"1\" style:num-suffix=\".\" "
      "text:display-levels=\"2\"/>"
      "<text:list-level-style-number text:level=\"3\" style:num-format=\"a\" style:num-prefix=\"(\" "
      "style:num-suffix=\")\"/></text:list-style>"
      "<text:list-style style:name=\"L2\">"
      "<text:list-level-style-number text:level=\"1\" style:num-format=\"\" style:num-suffix=\"-\"/>"
      "<text:list-level-style-number text:level=\"2\" style:num-format=\"I\" style:num-suffix=\".\"/>"
      "</text:list-style>"
      "<text:list-style style:name=\"L3\">"
      "<text:list-level-style-number text:level=\"1\" style:num-format=\"1\" text:start-value=\"1000\" "
      "style:num-suffix=\".\"/></text:list-style>";
  const std::string body =
      "<text:list xml:id=\"A\" text:style-name=\"L1\">"
      "<text:list-item><text:p>one</text:p></text:list-item>"
      "<text:list-item><text:p>two</text:p><text:list><text:list-item><text:p>two one</text:p>"
      "<text:list><text:list-item><text:p>deep</text:p></text:list-item></text:list>"
      "</text:list-item></text:list></text:list-item></text:list>"
      "<text:list xml:id=\"B\" text:style-name=\"L2\"><text:list-item><text:p>part</text:p>"
      "<text:list><text:list-item><text:p>roman</text:p></text:list-item></text:list></text:list-item></text:list>"
      "<text:list text:continue-list=\"A\" text:style-name=\"L1\">"
      "<text:list-item><text:p>three</text:p></text:list-item></text:list>"
      "<text:p>between</text:p>"
      "<text:list text:continue-numbering=\"true\" text:style-name=\"L2\">"
      "<text:list-item><text:list><text:list-item><text:p>roman two</text:p></text:list-item></text:list>"
      "</text:list-item></text:list>"
      // A nested list whose own style gives one level: its second level is
      // numbered, as LibreOffice shows it.
      "<text:list text:style-name=\"L1\"><text:list-item><text:p>fresh</text:p>"
      "<text:list text:style-name=\"L3\"><text:list-item><text:p>nested</text:p></text:list-item></text:list>"
      "</text:list-item></text:list>";
  const doc::Document d = imported("odt", t::package(t::content_xml(body, styles)));
  EXPECT_EQ(labelled(d), (std::vector<std::string>{"one: 1)", "two: 2)", "two one: 2.1.", "deep: (a)", "part: -",
                                                    "roman: I.", "three: 3)", "roman two: II.", "fresh: 1)",
                                                    "nested: 1."}));
}

TEST(LevelText, RtfReaderReadsTheLevelsText) {
  // Word's list table: "%1)" and "%1.%2." by \leveltext and \levelnumbers,
  // a level numbered none (\levelnfc255) showing "Part", a prefix.
  const std::string rtf =
      "{\\rtf1\\ansi{\\*\\listtable{\\list\\listtemplateid1"
      "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\leveltemplateid5\\'02\\'00);}{\\levelnumbers\\'01;}}"
      "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}}"
      "{\\listlevel\\levelnfc255\\levelstartat1{\\leveltext\\'04Part;}{\\levelnumbers;}}"
      "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'06Art. \\'03;}{\\levelnumbers\\'06;}}"
      "\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
      "\\pard\\ls1\\ilvl0 one\\par"
      "\\pard\\ls1\\ilvl1 one a\\par"
      "\\pard\\ls1\\ilvl1 one b\\par"
      "\\pard\\ls1\\ilvl2 part\\par"
      "\\pard\\ls1\\ilvl3 article\\par"
      "\\pard\\ls1\\ilvl0 two\\par}";
  const doc::Document d = imported("rtf", rtf);
  EXPECT_EQ(labelled(d), (std::vector<std::string>{"one: 1)", "one a: 1.a.", "one b: 1.b.", "part: Part",
                                                    "article: Art. 1", "two: 2)"}));
}

TEST(LevelText, MarkdownAndHtmlReadersCountAsTheyShow) {
  // A nested list from 1000 counts in digits, with its own delimiter.
  const doc::Document md = imported("md", std::string_view("1. x\n\n   1000) y\n   1001) z\n"));
  EXPECT_EQ(labelled(md), (std::vector<std::string>{"x: 1.", "y: 1000)", "z: 1001)"}));
  // A reversed list counts down: from its number of items, from its start,
  // and on from an item's value.
  const doc::Document html = imported(
      "html", std::string_view("<ol reversed><li>a</li><li>b</li><li>c</li></ol><p>-</p>"
                               "<ol reversed start=\"10\"><li>d</li><li>e</li></ol><p>-</p>"
                               "<ol reversed><li>f</li><li value=\"7\">g</li><li>h</li></ol>"
                               "<ol reversed><li>i<ol reversed><li>j</li><li>k</li></ol></li><li>l</li></ol>"));
  EXPECT_EQ(labelled(html), (std::vector<std::string>{"a: 3.", "b: 2.", "c: 1.", "d: 10.", "e: 9.", "f: 3.",
                                                       "g: 7.", "h: 6.", "i: 2.", "j: 2.", "k: 1.", "l: 1."}));
}

// ---------------------------------------------------------------- random

// Random numbering definitions: every number format, level texts with
// prefixes, suffixes and several levels shown, starts, levels that do not
// restart or restart only after a shallower one, legal levels, levels
// numbered none with and without text; lists sharing their counters,
// restarted, and interleaved.
// With `common`, only what LibreOffice numbers as Word does: the formats
// it writes alike (others follow other rules there: letters of other
// scripts, words in other letter case), starts above 0 and below the
// letters' cap, no legal levels (it writes them in their own formats), no
// level that does not restart or restarts after a given level (it restarts
// after any), and each list's
// first item at its first level (an item below counts that level as
// numbered there).
doc::Level random_level(std::mt19937& rng, size_t k, bool common) {
  const auto pick = [&rng](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
  static constexpr std::array<uint32_t, 9> STARTS = {1, 1, 1, 1, 0, 2, 5, 27, 3999};
  static const std::array<std::string, 8> PREFIXES = {"", "", "", "(", "Article ", "\u00A7", "Chapter ", "["};
  static const std::array<std::string, 8> SUFFIXES = {".", ".", ")", "", " -", "th", "]", ":"};
  const std::string own = "%" + std::to_string(k + 1);
  doc::Level l;
  const size_t kind = pick(10);
  if (kind == 0) {
    l.format = F::Bullet;
    l.text = "\u2022";
  } else if (kind == 1) {
    l.format = F::None;
    static const std::array<std::string, 4> LITERAL = {"", "-", ".", "Part"};
    l.text = LITERAL[pick(LITERAL.size())];
    if (pick(3) == 0) l.text = own + l.text;
  } else {
    static constexpr std::array<F, 7> COMMON = {F::Decimal,    F::Decimal,    F::LowerLetter, F::UpperLetter,
                                                F::LowerRoman, F::UpperRoman, F::DecimalZero};
    l.format = common ? COMMON[pick(COMMON.size())] : static_cast<F>(pick(62));
    if (l.format == F::Bullet) l.format = F::Decimal;
    std::string shown;
    const size_t from = pick(4) == 0 ? pick(k + 1) : k;
    for (size_t j = from; j <= k; ++j) shown += (j > from ? "." : "") + ("%" + std::to_string(j + 1));
    l.text = PREFIXES[pick(PREFIXES.size())] + shown + SUFFIXES[pick(SUFFIXES.size())];
  }
  l.start = STARTS[pick(STARTS.size())];
  if (common && (l.start == 0 || l.start > 100)) l.start = 1;
  if (pick(8) == 0 && !common) l.restart = false;
  else if (k > 0 && pick(8) == 0 && !common) l.restart_after = static_cast<uint8_t>(1 + pick(k));
  if (pick(12) == 0 && !common) l.legal = true;
  return l;
}

doc::Document random_doc(std::mt19937& rng, bool common = false) {
  const auto pick = [&rng](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
  doc::Document d;
  std::vector<uint32_t> nums;
  const size_t lists = 1 + pick(3);
  for (size_t l = 0; l < lists; ++l) {
    std::vector<doc::Level> levels;
    for (size_t k = 0; k < 9; ++k) levels.push_back(random_level(rng, k, common));
    const uint32_t num = add_list(d, levels);
    nums.push_back(num);
    // (LibreOffice counts a restarted num apart from the num it restarts.)
    if (pick(3) == 0 && !common) {
      if (const auto restarted = d.numbering.restart(num)) nums.push_back(*restarted);
    }
  }
  const size_t blocks = 4 + pick(24);
  std::vector<uint8_t> depth(nums.size(), 0);
  std::vector<bool> started(nums.size(), false);
  for (size_t b = 0; b < blocks; ++b) {
    const std::string text = "i" + std::to_string(b);
    if (pick(6) == 0) {
      add_para(d, text);
      continue;
    }
    // Interleaved: each list keeps its own depth.
    const size_t n = pick(4) == 0 ? pick(nums.size()) : 0;
    uint8_t& level = depth[n];
    if (common && !started[n]) level = 0;
    else if (pick(3) == 0 && level < 4) level += 1;
    else if (pick(3) == 0 && level > 0) level -= 1;
    add_item(d, text, nums[n], level);
    started[n] = true;
  }
  d.body.erase(d.body.begin());
  return d;
}

// A label as the plain text writes it: one line.
std::string one_line(std::string label) {
  for (char& c : label) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return label;
}

// The plain text shows each numbered item's label and each none level's
// literal text exactly as our layout does.
void text_labels_equal(const std::vector<Item>& expected, const std::string& text, const std::string& context) {
  std::map<std::string, std::string> labels;
  for (const std::string& line : lines_of(text)) {
    const size_t start = line.find_first_not_of('\t');
    if (start == std::string::npos) continue;
    const size_t tab = line.find('\t', start);
    if (tab == std::string::npos) labels[line.substr(start)] = "";
    else labels[line.substr(tab + 1)] = line.substr(start, tab - start);
  }
  for (const Item& item : expected) {
    if (item.format == F::Bullet) continue;
    const auto found = labels.find(item.text);
    ASSERT_NE(found, labels.end()) << describe(item) << "\n" << context;
    EXPECT_EQ(found->second, one_line(item.label)) << describe(item) << "\n" << context;
  }
}

// What Markdown and HTML hold, read back by our readers: every numbered
// item with its number (Markdown up to nine digits), bullets as bullets,
// and a none level's item as text led by its literal label.
void read_back_equal(std::string_view ext, const std::vector<Item>& expected, const doc::Document& again,
                     const std::string& context) {
  std::map<std::string, Item> got;
  doc::Counters counters;
  for (const auto& block : again.body) {
    const doc::Paragraph* para = block->para();
    if (!para) continue;
    Item item;
    item.text = para->plain_text();
    // HTML keeps a run of spaces with no-break spaces.
    for (size_t at = item.text.find("\u00A0"); at != std::string::npos; at = item.text.find("\u00A0", at))
      item.text.replace(at, 2, " ");
    item.format = F::None;
    const doc::ResolvedPara resolved = again.styles->resolve_para_in(*para->props, nullptr);
    if (resolved.numbering) {
      if (const auto label = counters.next_label(again.numbering, resolved.numbering->num, resolved.numbering->level)) {
        item.format = label->level.format;
        item.number = label->number;
      }
    }
    // A paragraph of an item (Markdown's text under the item above it)
    // reads as a later line of the item's text.
    Item line;
    line.format = F::None;
    size_t from = 0;
    for (size_t k = 0; k <= item.text.size(); ++k) {
      if (k < item.text.size() && item.text[k] != '\n' && item.text[k] != '\v') continue;
      got.try_emplace(item.text.substr(from, k - from), from == 0 ? item : line);
      from = k + 1;
    }
  }
  for (const Item& want : expected) {
    const std::string where = std::string(ext) + ": " + describe(want) + "\n" + context;
    if (want.format == F::None) {
      // Readers trim the paragraph's leading white space.
      std::string label = one_line(want.label);
      label.erase(0, label.find_first_not_of(' '));
      label.erase(label.find_last_not_of(' ') + 1);

      const std::string shown = label.empty() ? want.text : label + " " + want.text;
      const auto found = got.find(shown);
      ASSERT_NE(found, got.end()) << where;
      continue;
    }
    const auto found = got.find(want.text);
    ASSERT_NE(found, got.end()) << where;
    if (want.format == F::Bullet) {
      EXPECT_EQ(found->second.format, F::Bullet) << where;
      continue;
    }
    if (ext == "md" && want.number > 999'999'999u) continue;
    EXPECT_NE(found->second.format, F::Bullet) << where;
    EXPECT_EQ(found->second.number, want.number) << where;
  }
}

// The document as the writer of `ext` promises to keep its labels (and
// says where it does not): the numbers of a format the writer does not
// name in digits; in ODT, which has no legal numbering, a legal level is a
// decimal one (a zero-padded one keeps its zeros).
doc::Document as_written(const doc::Document& d, std::string_view ext) {
  doc::Document out = d;
  const auto written = [ext](doc::Level& level) {
    const bool counts = level.format != F::Bullet && level.format != F::None;
    if (counts && !formats::names_list_format(ext, level.format)) level.format = F::Decimal;
    if (ext == "odt" && level.legal) {
      if (counts && level.format != F::DecimalZero) level.format = F::Decimal;
      level.legal = false;
    }
  };
  for (doc::AbstractNum& abstract : out.numbering.abstracts) {
    for (doc::Level& level : abstract.levels) written(level);
  }
  for (doc::Num& num : out.numbering.nums) {
    for (auto& [at, level] : num.level_overrides) written(level);
  }
  return out;
}

// ODT and RTF carry the level's text: read back, our layout labels every
// item as it labels the document.
void same_labels(std::string_view ext, const std::vector<Item>& expected, const doc::Document& again,
                 const std::string& context) {
  const std::vector<Item> got = items_of(again);
  ASSERT_EQ(got.size(), expected.size()) << ext << "\n" << context;
  for (size_t k = 0; k < got.size(); ++k) {
    if (expected[k].format == F::Bullet) continue;
    // RTF states a list's start up to 2^31 - 1.
    if (ext == "rtf" && expected[k].number > 2147483647u) continue;
    EXPECT_EQ(got[k].label, expected[k].label) << ext << " item " << k << ": " << describe(expected[k]) << "\n"
                                               << context;
  }
}

uint32_t env_number(const char* name, uint32_t fallback) {
  const char* given = std::getenv(name);
  return given ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : fallback;
}

TEST(LevelText, RandomNumberingKeepsItsLabelsInEveryTextFormat) {
  const uint32_t seed = env_number("BRIVEL_LEVEL_TEXT_SEED", 9172);
  const uint32_t count = env_number("BRIVEL_LEVEL_TEXT_DOCS", 80);
  for (uint32_t k = 0; k < count; ++k) {
    std::mt19937 rng(seed + k);
    const doc::Document d = random_doc(rng);
    const std::string name = "seed " + std::to_string(seed + k) + " (BRIVEL_LEVEL_TEXT_SEED=" +
                             std::to_string(seed + k) + " BRIVEL_LEVEL_TEXT_DOCS=1)";
    const std::vector<Item> expected = items_of(d);
    const std::string text = as_text(exported("txt", d));
    text_labels_equal(expected, text, name + "\n" + text);
    for (const std::string_view ext : {"md", "html"}) {
      const std::vector<uint8_t> bytes = exported(ext, d);
      read_back_equal(ext, expected, imported(ext, bytes), name + "\n" + as_text(bytes));
    }
    for (const std::string_view ext : {"odt", "rtf"}) {
      same_labels(ext, items_of(as_written(d, ext)), imported(ext, exported(ext, d)), name);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// The numbers a label shows of other levels than its own, where counting
// the items of the list as a reader of ODT or RTF counts them would give
// others: each document is labelled alike when read back.
TEST(LevelText, OtherLevelsNumbersSurviveOdtAndRtf) {
  struct Case {
    const char* name;
    doc::Document doc;
    std::vector<std::string> labels;
  };
  const auto restart_off = [](doc::Level l) {
    l.restart = false;
    return l;
  };
  std::vector<Case> cases;
  {
    // A legal level numbered none shows its own number, which a restart
    // of the list set (one below the restart's start) and no item moves.
    doc::Document d;
    doc::Level part = level_of(F::None, "%1", 27);
    part.legal = true;
    const uint32_t num = add_list(d, {part});
    const uint32_t again = *d.numbering.restart(num);
    add_item(d, "a", num, 0);
    add_item(d, "b", again, 0);
    add_item(d, "c", num, 0);
    d.body.erase(d.body.begin());
    cases.push_back({"none level after a restart", std::move(d), {"a: 27", "b: 26", "c: 26"}});
  }
  {
    // A restart met at a shallower level sets a level that does not
    // restart; the deeper label shows it before any item of that level.
    doc::Document d;
    const uint32_t num = add_list(d, {level_of(F::Bullet, "\u2022"), restart_off(level_of(F::Decimal, "%2.", 2)),
                                      level_of(F::Decimal, "Chapter %2.%3")});
    const uint32_t again = *d.numbering.restart(num);
    add_item(d, "a", num, 1);
    add_item(d, "b", num, 2);
    add_item(d, "c", again, 0);
    add_item(d, "d", num, 2);
    add_item(d, "e", num, 2);
    d.body.erase(d.body.begin());
    cases.push_back({"restart applied above", std::move(d), {"a: 2.", "b: Chapter 2.1", "c: \u2022", "d: Chapter 1.1",
                                                             "e: Chapter 1.2"}});
  }
  {
    // Levels that a shallower item does not restart: never, or only after
    // the first level.
    doc::Document d;
    doc::Level third = level_of(F::Decimal, "%3.", 5);
    third.restart_after = 1;
    const uint32_t num = add_list(d, {level_of(F::Decimal, "%1."), restart_off(level_of(F::Decimal, "%2.")), third,
                                      level_of(F::LowerLetter, "%2.%3.%4)")});
    add_item(d, "a", num, 1);
    add_item(d, "b", num, 1);
    add_item(d, "c", num, 0);
    add_item(d, "d", num, 3);
    add_item(d, "e", num, 2);
    add_item(d, "f", num, 1);
    add_item(d, "g", num, 3);
    d.body.erase(d.body.begin());
    cases.push_back({"levels that do not restart", std::move(d), {"a: 1.", "b: 2.", "c: 1.", "d: 2.5.a)", "e: 5.",
                                                                  "f: 3.", "g: 3.5.a)"}});
  }
  {
    // A num with a level of its own counts on the shared counters, which
    // the other num's deeper label shows; a restart still waiting above
    // an item shows its start.
    doc::Document d;
    const uint32_t num = add_list(d, {level_of(F::Decimal, "%1."), level_of(F::Decimal, "%1.%2.")});
    const uint32_t own = *d.numbering.restart(num);
    d.numbering.nums.back().start_overrides.clear();
    d.numbering.nums.back().level_overrides = {{0, level_of(F::UpperRoman, "%1:")}};
    const uint32_t again = *d.numbering.restart(num);
    add_item(d, "a", num, 0);
    add_item(d, "b", own, 0);
    add_item(d, "c", num, 1);
    add_item(d, "d", again, 1);
    add_item(d, "e", num, 0);
    d.body.erase(d.body.begin());
    cases.push_back({"shared counters", std::move(d), {"a: 1.", "b: II:", "c: 2.1.", "d: 1.1.", "e: 3."}});
  }
  for (const Case& c : cases) {
    ASSERT_EQ(labelled(c.doc), c.labels) << c.name;
    for (const std::string_view ext : {"odt", "rtf"}) {
      const doc::Document again = imported(ext, exported(ext, c.doc));
      EXPECT_EQ(labelled(again), labelled(as_written(c.doc, ext))) << c.name << " in " << ext;
    }
  }
}

// ---------------------------------------------------------------- peers

// The documents whose labels LibreOffice's readings are recorded for: the
// random documents of these seeds (kept as Word files in data/level_text,
// remade by remake_level_text_readings.py through BRIVEL_LEVEL_TEXT_DUMP).
constexpr uint32_t PEER_SEED = 9172;
constexpr uint32_t PEER_DOCS = 12;

// With BRIVEL_LEVEL_TEXT_DUMP set to a directory, the peer documents are
// written there as Word files, for the script that asks LibreOffice.
TEST(LevelText, PeerDocumentsCanBeWritten) {
  const char* dir = std::getenv("BRIVEL_LEVEL_TEXT_DUMP");
  if (!dir) GTEST_SKIP() << "BRIVEL_LEVEL_TEXT_DUMP names no directory";
  for (uint32_t k = 0; k < PEER_DOCS; ++k) {
    std::mt19937 rng(PEER_SEED + k);
    const doc::Document d = random_doc(rng, true);
    auto bytes = brivel::docx::write::write_as(d, *brivel::docx::Flavor::from_ext("docx"));
    ASSERT_TRUE(bytes);
    std::ofstream out(std::filesystem::path(dir) / ("seed" + std::to_string(PEER_SEED + k) + ".docx"),
                      std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  }
}

// LibreOffice's reading of each Word file (recorded in readings.tsv: file,
// item text, label) labels the numbered items and the levels numbered none
// as our layout does.
TEST(LevelText, LibreOfficeReadsTheWordFilesWithOurLabels) {
  const std::filesystem::path data = std::filesystem::path(BRIVEL_TEST_DATA) / "level_text";
  std::ifstream tsv(data / "readings.tsv");
  ASSERT_TRUE(tsv) << "no " << (data / "readings.tsv");
  std::map<std::string, std::map<std::string, std::string>> readings;
  std::string line;
  while (std::getline(tsv, line)) {
    const size_t a = line.find('\t');
    const size_t b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    readings[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
  }
  ASSERT_FALSE(readings.empty());
  for (const auto& [file, labels] : readings) {
    std::ifstream in(data / file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto read = brivel::docx::read::read(bytes);
    ASSERT_TRUE(read) << file;
    const doc::Document& d = *read;
    size_t compared = 0;
    for (const Item& item : items_of(d)) {
      if (item.format == F::Bullet) continue;
      const auto found = labels.find(item.text);
      if (found == labels.end()) continue;
      std::string ours = one_line(item.label);
      ours.erase(0, ours.find_first_not_of(' '));
      ours.erase(ours.find_last_not_of(' ') + 1);
      EXPECT_EQ(ours, found->second) << file << ": " << describe(item);
      compared += 1;
    }
    EXPECT_GT(compared, 0u) << file;
  }
}

}  // namespace level_text_test
