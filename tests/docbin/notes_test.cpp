// Notes and bookmarks: position tables read within their bounds, note
// references paired with their texts, bookmark names and marks (nested
// bookmarks keep their own ends), and footnotes, endnotes and bookmarks of
// a whole file.
#include "docbin/notes.h"
#include "docbin/read.h"

#include "doc_builder.h"
#include "walk_helper.h"
#include "doc/block/block.h"
#include "doc/document/document.h"

#include <gtest/gtest.h>

namespace brivel::docbin {
namespace {

using namespace test;
using notes::Mark;

// Fib entries lie flat, two to a pair: the offset at 2 * pair and the length at 2 * pair + 1. 186
// values make pairs 0 to 92, and the highest pair set here is 47, at entries 94 and 95.
constexpr size_t ENTRIES = 186;

// A position table: the positions, then one data element per entry.
Bytes plc(const std::vector<uint32_t>& cps, const std::vector<Bytes>& data = {}) {
  // Nothing checks the two lists against each other. A table of N elements needs N + 1 positions,
  // the last one closing the last entry, because the reader works the entry count out of the byte
  // length alone.
  Bytes b;
  for (uint32_t cp : cps) add32(b, cp);
  for (const Bytes& d : data) b.insert(b.end(), d.begin(), d.end());
  return b;
}
Bytes u16le(uint16_t v) { return Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
// A bookmark's link is four bytes: the index of its end in the end table, low byte first, then two
// zero bytes.
Bytes fbkf(uint16_t end) {
  Bytes b = u16le(end);
  add16(b, 0);
  return b;
}
// A bookmark name table.
Bytes names(const std::vector<std::u16string>& list, std::optional<uint16_t> count = std::nullopt) {
  // Three 16-bit values come first: 0xFFFF, the count and 0. Each name follows as its length in
  // UTF-16 units and the units, without a terminator, so names({u"a"}) is 6 + 2 + 2 = 10 bytes.
  // Passing `count` changes only the stored count, so a table can claim more names than it holds.
  Bytes b;
  add16(b, 0xFFFF);
  add16(b, count.value_or(static_cast<uint16_t>(list.size())));
  add16(b, 0);
  for (const std::u16string& name : list) {
    add16(b, static_cast<uint16_t>(name.size()));
    for (char16_t u : name) add16(b, u);
  }
  return b;
}

// A table stream with structures at Fib pairs, and the entries for them.
struct Tables {
  // Eight bytes of padding keep every structure away from offset 0; the first one lands at 8. A
  // pair never set stays at offset 0 and length 0, which reads as an absent table.
  Bytes stream = Bytes(8, 0);
  std::vector<uint32_t> entries = std::vector<uint32_t>(ENTRIES, 0);
  Tables& at(size_t pair, const Bytes& bytes) {
    // The offset must be taken before the insert, while the stream's size is still the place where
    // the bytes will land.
    entries[2 * pair] = static_cast<uint32_t>(stream.size());
    entries[2 * pair + 1] = static_cast<uint32_t>(bytes.size());
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    return *this;
  }
};

TEST(DocbinNotes, PositionTables) {
  struct Case {
    const char* what;
    uint32_t lcb;
    size_t element;
    std::optional<size_t> positions;
  };
  // Exactly 10,001 entries of 4 + 2 bytes fit, so the 10,001-entry case fails on the entry limit
  // and not on the stream's end. The case one byte longer is the one that tests the bounds.
  const Bytes stream(4 + 6 * 10001, 0);
  // With elements of e bytes, a table holds (lcb - 4) / (4 + e) entries and one position more: 16
  // bytes with e = 2 give 12 / 6 = 2 entries and 3 positions. A lone position is enough when no
  // data is asked for, but a table that should carry data and has no whole entry is refused.
  const std::vector<Case> cases = {
      {"two entries of 2 bytes", 16, 2, 3},
      {"lcb 4 without data: the one position within it", 4, 0, 1},
      {"one entry, no data", 8, 0, 2},
      {"lcb below 4", 3, 0, std::nullopt},
      {"lcb 0", 0, 0, std::nullopt},
      {"only data room", 6, 2, std::nullopt},
      {"10000 entries", 4 + 6 * 10000, 2, 10001},
      {"10001 entries", 4 + 6 * 10001, 2, std::nullopt},
      {"past the stream", 4 + 6 * 10001 + 1, 0, std::nullopt},
      {"odd length: positions within it", 6, 0, 1},
  };
  for (const Case& c : cases) {
    const auto read = notes::plc_of(stream, 0, c.lcb, c.element);
    EXPECT_EQ(read.has_value(), c.positions.has_value()) << c.what;
    if (read && c.positions) {
      EXPECT_EQ(read->cps.size(), *c.positions) << c.what;
    }
  }
  // In 32 bits 0xFFFFFFFF + 8 wraps to 7, which would pass for an end inside the stream.
  EXPECT_FALSE(notes::plc_of(stream, 0xFFFFFFFF, 8, 0));
  // Three positions take bytes 0 to 11, so element 1 is the pair of bytes at 14. The third
  // position closes entry 1 and has no element of its own, hence the empty data at index 2.
  const Bytes table = plc({1, 5, 9}, {u16le(7), u16le(8)});
  const auto read = notes::plc_of(table, 0, static_cast<uint32_t>(table.size()), 2);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->cps, (std::vector<uint32_t>{1, 5, 9}));
  const auto data = read->data_at(1);
  EXPECT_EQ(Bytes(data.begin(), data.end()), u16le(8));
  EXPECT_TRUE(read->data_at(2).empty());
}

TEST(DocbinNotes, NotesPairedByIndex) {
  struct Case {
    const char* what;
    std::vector<uint32_t> refs;
    std::vector<uint32_t> texts;
    std::vector<notes::Note> notes;
  };
  // Reference i goes with the text from position i to position i + 1. A skipped range uses up its
  // index: with texts 0, 5, 5, 8 the reference at 9 is lost, and the one at 11 still gets 5 to 8.
  // Ranges beyond the last reference, such as 12 to 13 in the first case, give no note.
  const std::vector<Case> cases = {
      {"two footnotes", {4, 9, 20}, {0, 5, 12, 13}, {{4, 0, 5}, {9, 5, 12}}},
      {"an empty text range is skipped", {4, 9, 11, 20}, {0, 5, 5, 8, 9}, {{4, 0, 5}, {11, 5, 8}}},
      {"a reversed range is skipped", {4, 9, 20}, {0, 5, 3, 4}, {{4, 0, 5}}},
      {"more references than texts", {4, 9, 11, 20}, {0, 5}, {{4, 0, 5}}},
      {"one text position", {4, 20}, {0}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Bytes> data(c.refs.size() - 1, u16le(1));
    Tables t;
    t.at(2, plc(c.refs, data)).at(3, plc(c.texts));
    EXPECT_EQ(notes::parse_notes(t.stream, t.entries, 2, 3), c.notes) << c.what;
  }
  Tables t;
  t.at(46, plc({4, 20}, {u16le(1)})).at(47, plc({0, 5, 6}));
  EXPECT_EQ(notes::parse_notes(t.stream, t.entries, 46, 47), (std::vector<notes::Note>{{4, 0, 5}}));
  // 94 entries keep pair 46 whole and cut off pair 47, so the references are there but their texts
  // are not.
  t.entries.resize(94);
  EXPECT_TRUE(notes::parse_notes(t.stream, t.entries, 46, 47).empty());
  // A reference table of 10,001 entries is ignored whole.
  Tables huge;
  // The text table is valid here, so the empty result can only come from the reference table.
  huge.at(2, Bytes(4 + 6 * 10001, 0)).at(3, plc({0, 5, 6}));
  EXPECT_TRUE(notes::parse_notes(huge.stream, huge.entries, 2, 3).empty());
}

std::vector<std::pair<uint32_t, Mark>> bookmarks(const Bytes& name_table, const std::vector<uint32_t>& starts,
                                                 const std::vector<Bytes>& links, const std::vector<uint32_t>& ends) {
  Tables t;
  t.at(21, name_table).at(22, plc(starts, links)).at(23, plc(ends));
  return notes::parse_bookmarks(t.stream, t.entries);
}
Mark start(std::string name) { return Mark{Mark::Kind::Start, std::move(name)}; }
Mark end(std::string name) { return Mark{Mark::Kind::End, std::move(name)}; }

TEST(DocbinNotes, BookmarkMarks) {
  using Marks = std::vector<std::pair<uint32_t, Mark>>;
  struct Case {
    const char* what;
    Bytes names;
    std::vector<uint32_t> starts;
    std::vector<Bytes> links;
    std::vector<uint32_t> ends;
    Marks marks;
  };
  // Marks come out by position, starts before ends at the same one. Ends are claimed in bookmark
  // order: with links 0 and 0, A takes end 0 (20) and B falls back to its own index 1 (50). With
  // links 1 and 1, A takes end 1, which is also B's own, so B has nothing left.
  const std::vector<Case> cases = {
      {"one bookmark", names({u"a"}), {3, 99}, {fbkf(0)}, {7, 99}, {{3, start("a")}, {7, end("a")}}},
      {"start and end at one CP", names({u"a"}), {3, 99}, {fbkf(0)}, {3, 99}, {{3, start("a")}, {3, end("a")}}},
      {"touching bookmarks: the start first", names({u"a", u"b"}), {0, 10, 99}, {fbkf(0), fbkf(1)}, {10, 20, 99},
       {{0, start("a")}, {10, start("b")}, {10, end("a")}, {20, end("b")}}},
      // Ends are stored by position: B's end (20) comes before A's (50), and
      // each start names its own end.
      {"nested bookmarks keep their own ends", names({u"A", u"B"}), {5, 10, 99}, {fbkf(1), fbkf(0)}, {20, 50, 99},
       {{5, start("A")}, {10, start("B")}, {20, end("B")}, {50, end("A")}}},
      {"an end index out of range falls back to the own index", names({u"A", u"B"}), {5, 10, 99},
       {fbkf(7), fbkf(1)}, {20, 50, 99}, {{5, start("A")}, {10, start("B")}, {20, end("A")}, {50, end("B")}}},
      {"an end taken falls back to the own index", names({u"A", u"B"}), {5, 10, 99}, {fbkf(0), fbkf(0)},
       {20, 50, 99}, {{5, start("A")}, {10, start("B")}, {20, end("A")}, {50, end("B")}}},
      {"a bookmark whose own end is taken too is left out", names({u"A", u"B"}), {5, 10, 99}, {fbkf(1), fbkf(1)},
       {20, 50, 99}, {{5, start("A")}, {50, end("A")}}},
      {"an end before its start is skipped", names({u"a", u"b"}), {5, 6, 99}, {fbkf(0), fbkf(1)}, {4, 8, 99},
       {{6, start("b")}, {8, end("b")}}},
      {"an empty name is skipped", names({u"", u"b"}), {5, 6, 99}, {fbkf(0), fbkf(1)}, {7, 8, 99},
       {{6, start("b")}, {8, end("b")}}},
      {"45-unit names keep 40, the next is read", names({std::u16string(45, u'n'), u"next"}), {1, 2, 99},
       {fbkf(0), fbkf(1)}, {3, 4, 99},
       {{1, start(std::string(40, 'n'))}, {2, start("next")}, {3, end(std::string(40, 'n'))}, {4, end("next")}}},
      {"a lone surrogate in a name", names({u"x\xD800"}), {1, 99}, {fbkf(0)}, {2, 99},
       {{1, start("x\uFFFD")}, {2, end("x\uFFFD")}}},
      {"fewer names than bookmarks", names({u"a"}), {1, 2, 99}, {fbkf(0), fbkf(1)}, {3, 4, 99},
       {{1, start("a")}, {3, end("a")}}},
      {"a name past the table drops them all", [] {
         // The whole table is 6 + 4 + 6 = 16 bytes. Without the last byte, "bb" has three of its
         // four bytes, and even the intact "a" is given up.
         Bytes b = names({u"a", u"bb"});
         b.resize(b.size() - 1);
         return b;
       }(), {1, 2, 99}, {fbkf(0), fbkf(1)}, {3, 4, 99}, {}},
      {"cData above 10000", names({u"a"}, 10001), {1, 99}, {fbkf(0)}, {3, 99}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(bookmarks(c.names, c.starts, c.links, c.ends), c.marks) << c.what;

  // Without an end table, or with one of 10,001 entries, there are none.
  Tables t;
  t.at(21, names({u"a"})).at(22, plc({1, 99}, {fbkf(0)}));
  EXPECT_TRUE(notes::parse_bookmarks(t.stream, t.entries).empty());
  // End tables carry no elements, so 10,002 positions of 4 bytes are 10,001 entries, one over the
  // limit.
  t.at(23, Bytes(4 * 10002, 0));
  EXPECT_TRUE(notes::parse_bookmarks(t.stream, t.entries).empty());
}

TEST(DocbinNotes, MarksAndReferencesInTheWalk) {
  const std::vector<NoteAt> notes_list = {{1, doc::NoteKind::Footnote, 7}, {3, doc::NoteKind::Endnote, 9}};
  const std::vector<std::pair<uint32_t, Mark>> marks = {{0, start("s")}, {2, end("s")}, {9, start("late")}};
  // The literals are split because "\x02b" would be read as the single character 0x2B. The CPs are
  // a 0, reference 1, b 2, references 3 and 4, and the paragraph end 5.
  const Walked w = walk_of(DocPlan{"a\x02" "b\x02\x02\r"}, 0, 6, notes_list, marks);
  ASSERT_EQ(w.paragraphs.size(), 1u);
  const doc::Paragraph& p = w.paragraphs[0].paragraph;
  // The bookmark start, a, the footnote, the bookmark end, b, the endnote;
  // the reference at CP 4 has no note, and the mark at 9 is past the range.
  EXPECT_EQ(p.text, "\xEF\xBF\xBC" "a\xEF\xBF\xBC\xEF\xBF\xBC" "b\xEF\xBF\xBC");
  // Objects stand in the order of their U+FFFC characters in the text, one for each; the unmatched
  // reference leaves neither.
  ASSERT_EQ(p.objects.size(), 4u);
  EXPECT_EQ(std::get<doc::obj::BookmarkStart>(p.objects[0].value).name, "s");
  EXPECT_EQ(std::get<doc::obj::NoteRef>(p.objects[1].value), (doc::obj::NoteRef{doc::NoteKind::Footnote, 7, ""}));
  EXPECT_EQ(std::get<doc::obj::BookmarkEnd>(p.objects[2].value).name, "s");
  EXPECT_EQ(std::get<doc::obj::NoteRef>(p.objects[3].value), (doc::obj::NoteRef{doc::NoteKind::Endnote, 9, ""}));
}

TEST(DocbinNotes, WholeFileWithNotesAndBookmarks) {
  // Main text "a<ref>b<ref>c<ref>\r" (7 CPs), then the footnote story
  // "<ref>one\r<ref>two\r\r" (11 CPs) and the endnote story "<ref>end\r" (5).
  DocPlan plan{std::string("a\x02" "b\x02" "c\x02\r") + "\x02one\r\x02two\r\r" + "\x02" "end\r"};
  // The three lengths split the text into its stories and must add up to its 23 characters.
  // Changing the text means changing these and the positions below.
  plan.fib_values = {{76, 7}, {80, 11}, {96, 5}};
  // Reference and bookmark positions count from the start of the main text, note text positions
  // from the start of their own story. The range 10 to 11 in the footnotes is the closing
  // paragraph mark, which no reference claims.
  plan.pairs = {
      {2, plc({1, 3, 7}, {u16le(1), u16le(1)})},
      {3, plc({0, 5, 10, 11})},
      {46, plc({5, 7}, {u16le(1)})},
      {47, plc({0, 5, 6})},
      {21, names({u"A", u"B"})},
      {22, plc({0, 2, 7}, {fbkf(1), fbkf(0)})},
      {23, plc({3, 4, 7})},
  };
  ReadReport report;
  auto read = read_with(doc_file(plan), ReadLimits{}, &report);
  ASSERT_TRUE(read) << read.error().to_string();
  const doc::Document& d = *read;
  ASSERT_EQ(d.parts.size(), 3u);
  // Every paragraph ends in "|", so a stray empty one would show up as "one||". The expected texts
  // also prove that the leading reference character is gone.
  auto part_text = [&](uint32_t id) {
    std::string out;
    for (const auto& block : d.parts.at(id).blocks) out += block->para()->plain_text() + "|";
    return out;
  };
  EXPECT_EQ(d.parts.at(1).kind, doc::PartKind::Footnote);
  EXPECT_EQ(part_text(1), "one|");
  EXPECT_EQ(part_text(2), "two|");
  EXPECT_EQ(d.parts.at(3).kind, doc::PartKind::Endnote);
  EXPECT_EQ(part_text(3), "end|");
  // One paragraph in the body shows that no note story has run on into the main text.
  ASSERT_EQ(d.body.size(), 1u);
  const doc::Paragraph& p = *d.body[0]->para();
  std::vector<std::string> objects;
  for (const doc::InlineObject& o : p.objects) {
    if (const auto* s = std::get_if<doc::obj::BookmarkStart>(&o.value)) objects.push_back("start " + s->name);
    if (const auto* e = std::get_if<doc::obj::BookmarkEnd>(&o.value)) objects.push_back("end " + e->name);
    if (const auto* n = std::get_if<doc::obj::NoteRef>(&o.value)) objects.push_back("note " + std::to_string(n->id));
  }
  // A from 0 to 4 around B from 2 to 3.
  EXPECT_EQ(objects,
            (std::vector<std::string>{"start A", "note 1", "start B", "end B", "note 2", "end A", "note 3"}));
  EXPECT_TRUE(report.lines().empty());
}

}  // namespace
}  // namespace brivel::docbin
