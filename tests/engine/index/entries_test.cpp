// Index entries: the XE instruction, cleaning, marking at the selection and
// Mark All.

#include "index_support.h"

#include "doc/table/table.h"

namespace brivel::engine {
namespace {

using namespace index_test;
namespace idx = cmd::index;

// The expected texts fix the order of the steps. 199 letters followed by two blanks and a `b` come
// out as 199 letters, because the cut at 200 leaves one blank at the end and the trim then removes
// it; trimming first would leave that blank in the entry. Control characters are dropped rather
// than turned into spaces, so `line`, `break` and `tab` run together, while the no-break space
// inside a text survives.
TEST(IndexEntries, Cleaning) {
  const std::string long_text(250, 'a');
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"say \"hi\"", "say hi"},
      {"line\nbreak\ttab", "linebreaktab"},
      {"  padded  ", "padded"},
      {long_text, std::string(200, 'a')},
      {std::string(199, 'a') + "  b", std::string(199, 'a')},
      {"caf\u00e9 \u00a0x\u0085\u007f", "caf\u00e9 \u00a0x"},
      {"\u0001\u0002", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(idx::clean(c.in), c.want) << c.in;
}

// Options are read strictly: `"bold": 1` is not the boolean true and adds no switch. A cross
// reference takes precedence over a bookmark, so the unknown name `nowhere` raises no error beside
// one. A subentry or bookmark that is blank counts as not given.
TEST(IndexEntries, InstructionAtTheSelection) {
  struct Case {
    std::string params;
    std::string want;
  };
  const Case cases[] = {
      {R"({"entry": "Cats"})", R"(XE "Cats")"},
      {R"({"entry": "Cats", "subentry": "Siamese", "bold": true})", R"(XE "Cats:Siamese" \b)"},
      {R"({"entry": "Cats", "subentry": " \n "})", R"(XE "Cats")"},
      {R"({"entry": "Cats", "italic": true, "bold": 1})", R"(XE "Cats" \i)"},
      {R"({"entry": "Dogs", "crossReference": "See Canines", "bookmark": "nowhere"})",
       R"(XE "Dogs" \t "See Canines")"},
      {R"({"entry": "Dogs", "bookmark": " span "})", R"(XE "Dogs" \r span)"},
      {R"({"entry": "Dogs", "bookmark": "  "})", R"(XE "Dogs")"},
      {R"({"entry": "say \"no\"\nmore"})", R"(XE "say nomore")"},
  };
  for (const Case& c : cases) {
    Session s = session_of({{"Some text", ""}});
    doc::Paragraph& para = *MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(0)));
    // The name is stored with its blanks because the lookup takes the parameter as it is written;
    // only the instruction carries the trimmed `span`. The object also takes three bytes of the
    // paragraph's text, which moves `Some` from 0..4 to 3..7.
    MUST(para.insert_object(0, doc::obj::BookmarkStart{" span "}, doc::CharPropsRef()));
    // Bytes 3 to 7 are `Some`, yet no expected instruction mentions it: an entry given in the
    // parameters wins over the selected word.
    cmd_test::select(s, 0, 3, 0, 7);
    ok(s, "references.markEntry", c.params);
    const doc::Paragraph& p = body_para(s, 0);
    // The `=` separates a field's instruction from its result, and nothing follows it because
    // these fields have an empty result.
    EXPECT_EQ(fields_of(p), c.want + "=") << c.params;
    // Two objects are the bookmark and the new field; the test stops here otherwise, since the
    // next check reads index 1.
    ASSERT_EQ(p.object_offsets().size(), 2u);
    EXPECT_EQ(p.object_offsets()[1], 7u) << "at the selection's later end";
    // The field starts at 7 and is three bytes long, so 10 is the offset just after it, and the
    // properties found there are expected to be the field's.
    const doc::CharProps& props = p.props_at(10);
    EXPECT_EQ(props.hidden, std::optional<bool>(true));
    doc::CharProps only_hidden;
    only_hidden.hidden = true;
    // Comparing the whole set shows that hidden is the one property set, so a second property
    // slipping in would fail here even though the check above passes.
    EXPECT_EQ(props, only_hidden);
  }
}

// A refused command must leave the paragraph as it was. The bookmark is stored as `span`, so
// asking for ` span` with a leading blank finds nothing: names are matched without trimming.
TEST(IndexEntries, Failures) {
  struct Case {
    std::string params;
    // Set for the entry that cleaning empties: with `Some` selected the command still refuses, so
    // the selected word stands in for a missing entry but not for an empty one.
    bool selection;
    std::string want;
  };
  const Case cases[] = {
      {"{}", false, "bad parameters: select a word or give `entry`"},
      {R"({"entry": "\"\n"})", true, "bad parameters: select a word or give `entry`"},
      {R"({"entry": "x", "bookmark": " span"})", false, "bad parameters: no bookmark ` span`"},
      {R"({"entry": "x", "all": true, "text": ""})", false, "bad parameters: nothing to look for"},
  };
  for (const Case& c : cases) {
    Session s = session_of({{"Some text", ""}});
    doc::Paragraph& para = *MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(0)));
    MUST(para.insert_object(0, doc::obj::BookmarkStart{"span"}, doc::CharPropsRef()));
    if (c.selection) cmd_test::select(s, 0, 3, 0, 7);
    EXPECT_EQ(outcome(s, "references.markEntry", c.params), c.want) << c.params;
    // The bookmark put in above is the one object left, so no field was added before the error was
    // returned.
    EXPECT_EQ(body_para(s, 0).objects.size(), 1u);
  }
}

TEST(IndexEntries, CaretWithEntryAndSelectedWord) {
  Session s = session_of({{"Some text", ""}});
  // A caret has no word to offer, but the given entry is enough, and the field goes in at the
  // caret itself.
  s.sel = Selection::caret(doc::Pos::body(0, 4));
  EXPECT_EQ(outcome(s, "references.markEntry", R"({"entry": "Some"})"), R"({"entry":"Some","marked":1})");
  EXPECT_EQ(body_para(s, 0).object_offsets(), (std::vector<uint64_t>{4}));
  // The first field added three bytes at offset 4, so `text` has moved from 5..9 to 8..12.
  cmd_test::select(s, 0, 8, 0, 12);
  EXPECT_EQ(outcome(s, "references.markEntry"), R"({"entry":"text","marked":1})");
  EXPECT_EQ(fields_of(body_para(s, 0)), R"(XE "Some"= | XE "text"=)");
}

// A match must be a whole word in the same case, and a paragraph gets one field, after its first
// match. Accented letters and digits count as parts of a word, which rules out the last paragraph,
// and paragraphs styled ListEntry or TOCHeading are passed over.
TEST(IndexEntries, MarkAll) {
  Session s = session_of({{"category cat", ""},
                          {"concat and category", ""},
                          {"cat, cat and cat", ""},
                          {"cat entry", "ListEntry"},
                          {"cat heading", "TOCHeading"},
                          {"Cat upper", ""},
                          {"\u00e9cat and cat\u00e9 and 9cat", ""}});
  EXPECT_EQ(outcome(s, "references.markEntry", R"({"entry": "Cats", "all": true, "text": "cat"})"),
            R"({"entry":"Cats","marked":2})");
  // In `category cat` the word covers 9..12, giving 12; in `cat, cat and cat` the first match ends
  // at 3 and the later two get nothing.
  const std::vector<std::vector<uint64_t>> want = {{12}, {}, {3}, {}, {}, {}, {}};
  for (uint32_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(body_para(s, k).object_offsets(), want[k]) << k;
  }
  EXPECT_EQ(fields_of(body_para(s, 0)), R"(XE "Cats"=)");
  // The same instruction again finds every paragraph already marked.
  EXPECT_EQ(outcome(s, "references.markEntry", R"({"entry": "Cats", "all": true, "text": "cat"})"),
            R"({"entry":"Cats","marked":0})");
  // Another instruction marks again; the selected word is the default.
  cmd_test::select(s, 0, 0, 0, 8);
  // The selected word serves as both the entry and the text to find. Paragraph 0 already has a
  // field for Cats, but with a different instruction, so it is marked again along with paragraph
  // 1.
  EXPECT_EQ(outcome(s, "references.markEntry", R"({"all": true, "bold": true})"), R"({"entry":"category","marked":2})");
  EXPECT_EQ(fields_of(body_para(s, 1)), R"(XE "category" \b=)");
}

// Mark All reads table cells too, nested tables included, in reading
// order, and gives each cell paragraph its own field.
TEST(IndexEntries, MarkAllInTableCells) {
  Session s = session_of({{"a cat before", ""}});
  // Blocks are wrapped in the order given, so a block's place in the list is its last index in the
  // paths below.
  auto cell_with = [](std::vector<doc::Block> blocks) {
    doc::Cell cell;
    for (doc::Block& b : blocks) cell.blocks.push_back(doc::make_block(std::move(b)));
    return cell;
  };
  // The inner table is moved into a cell of the outer one, so its rows have to be complete before
  // that.
  doc::Table inner;
  inner.rows.resize(1);
  inner.rows[0].cells.push_back(cell_with({doc::Block(make_para({"deep cat", ""}))}));
  doc::Table outer;
  outer.rows.resize(2);
  outer.rows[0].cells.push_back(cell_with({doc::Block(make_para({"no match", ""}))}));
  outer.rows[0].cells.push_back(cell_with({doc::Block(make_para({"cat in a cell", ""})), doc::Block(std::move(inner)),
                                           doc::Block(make_para({"concat", ""}))}));
  outer.rows[1].cells.push_back(cell_with({doc::Block(make_para({"cat entry", "ListEntry"}))}));
  // This becomes body block 1 and the next paragraph block 2, after the one the session was made
  // with; the expected paths depend on it.
  s.doc.body.push_back(doc::make_block(doc::Block(std::move(outer))));
  s.doc.body.push_back(doc::para_block(make_para({"after: cat", ""})));
  EXPECT_EQ(outcome(s, "references.markEntry", R"({"entry": "Cats", "all": true, "text": "cat"})"),
            R"({"entry":"Cats","marked":4})");
  // A path alternates block with row and cell. {1, 0, 1, 1, 0, 0, 0} is body block 1, row 0, cell
  // 1, block 1 (the inner table), then its row 0, cell 0, block 0, where `deep cat` ends at 8. The
  // four paths with an offset account for the count of 4 above.
  const std::vector<std::pair<doc::Path, std::vector<uint64_t>>> want = {
      {doc::Path{0}, {5}},          {doc::Path{1, 0, 0, 0}, {}},    {doc::Path{1, 0, 1, 0}, {3}},
      {doc::Path{1, 0, 1, 1, 0, 0, 0}, {8}}, {doc::Path{1, 0, 1, 2}, {}}, {doc::Path{1, 1, 0, 0}, {}},
      {doc::Path{2}, {10}}};
  for (const auto& [path, offsets] : want) {
    const doc::Paragraph* p = s.doc.para(doc::StoryRef::body(), path);
    // A path that leads to no paragraph ends the test here, before the pointer is used.
    ASSERT_NE(p, nullptr) << path.to_string();
    EXPECT_EQ(p->object_offsets(), offsets) << path.to_string();
    if (!offsets.empty()) {
      EXPECT_EQ(fields_of(*p), R"(XE "Cats"=)") << path.to_string();
    }
  }
}

}  // namespace
}  // namespace brivel::engine
