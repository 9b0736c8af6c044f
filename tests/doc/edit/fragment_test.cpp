// Fragments: copying ranges, pasting, text boxes that come along, plain text.
#include "doc/document/document.h"
#include "doc/edit/fragment.h"

#include "control_builders.h"
#include "doc/document/lookup.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

// A text-box body of these three settings, the others left as they are.
TextBody text_body(TextVert vert, VAlign anchor, std::optional<uint32_t> next) {
  TextBody b;
  b.vert = vert;
  b.anchor = anchor;
  b.next = next;
  return b;
}


using Ids = std::vector<uint32_t>;

Paragraph text_para(const char* text, const char* style = nullptr) {
  Paragraph p = Paragraph::with_text(text, CharProps{});
  // Without a style the properties stay at their defaults, which matters when pasting: a target
  // with default properties takes over those of the first pasted paragraph.
  if (style) p.props.make_mut().style = style;
  return p;
}

Arc<Block> frag_text(const char* t, const char* style = nullptr) { return para_block(text_para(t, style)); }

Arc<Block> with_section(Paragraph p) {
  p.section = SectionProps{};
  return para_block(std::move(p));
}

// Returns a plain block, since a fragment holds blocks by value, and callers that need one in a
// body wrap it with make_block.
Block table_block(std::vector<const char*> cells) {
  Table t = Table::make(1, static_cast<uint32_t>(cells.size()), 100);
  for (size_t c = 0; c < cells.size(); ++c) t.rows[0].cells[c].blocks = {frag_text(cells[c])};
  return Block(std::move(t));
}

// The story is the id of the part that holds the box's text, and an empty value makes a shape
// without text.
InlineObject frag_shape(std::optional<uint32_t> story) {
  InlineObject::Shape s;
  s.story = story;
  return InlineObject(std::move(s));
}

// A paragraph holding the objects (each at the end of the text so far).
Paragraph frag_objects_para(std::vector<InlineObject> objects) {
  Paragraph p;
  // Each object adds a three-byte anchor at the end, so object k sits at offset 3 * k and the
  // objects keep the order of the list.
  for (InlineObject& o : objects) EXPECT_TRUE(p.insert_object(p.text.size(), std::move(o), CharProps{}));
  return p;
}

// "[text]" per paragraph, "{(cell)...}" per table.
std::string texts(const BlockList& blocks) {
  std::string out;
  for (const Arc<Block>& b : blocks) {
    if (const Paragraph* p = b->para()) {
      out += "[" + p->text + "]";
      continue;
    }
    out += "{";
    for (const Row& r : b->table()->rows)
      for (const Cell& c : r.cells)
        for (const Arc<Block>& cb : c.blocks) out += "(" + (cb->para() ? cb->para()->text : "T") + ")";
    out += "}";
  }
  return out;
}

// Fragments keep their blocks in a vector and documents in a block list, so the blocks are copied
// into a list to reuse the function above.
std::string texts(const std::vector<Block>& blocks) {
  BlockList list;
  for (const Block& b : blocks) list.push_back(make_block(b));
  return texts(list);
}

// The index is checked by at(), but the block must be a paragraph, because the pointer is
// dereferenced without a test.
const Paragraph& body_para(const Document& d, size_t i) { return *d.body.at(i)->para(); }

Fragment fragment_of(std::vector<Block> blocks, std::map<uint32_t, Part> parts = {}) {
  Fragment f;
  f.blocks = std::move(blocks);
  f.parts = std::move(parts);
  return f;
}

// --- pasting

TEST(InsertFragment, EmptyFragmentChangesNothing) {
  Document d;
  d.body = {frag_text("abc")};
  const Document before = d;
  // The story, path and offset all point at nothing. An empty fragment is handled before the
  // position is looked up, so even this one comes back unchanged instead of failing.
  const Pos nowhere{StoryRef::part(9), Path{4, 0, 0, 2}, 77};
  EXPECT_EQ(d.insert_fragment(nowhere, Fragment{}).value(), nowhere);
  EXPECT_EQ(d.insert_fragment(Pos::body(0, 1), Fragment{}).value(), Pos::body(0, 1));
  EXPECT_EQ(d, before);
  // Equal content would not be enough here: the block must still be the one shared with the copy,
  // which shows that it was not even cloned.
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[0], before.body[0]));
}

TEST(InsertFragment, OneParagraphGoesInsideTheTarget) {
  Document d;
  Paragraph target = text_para("abcdef", "Target");
  target.mark.make_mut().bold = true;
  d.body = {frag_text("before"), with_section(target), frag_text("after")};
  // The pasted paragraph differs from the target in style, mark and section break. A single
  // paragraph gives only its contents, so all three must be lost.
  Paragraph pasted = text_para("XY", "Pasted");
  pasted.mark.make_mut().italic = true;
  pasted.section = SectionProps{};
  pasted.section->landscape = true;
  const Fragment f = fragment_of({Block(pasted)});

  // Two bytes go in at offset 3, so the returned position is 5, just after the pasted text.
  EXPECT_EQ(d.insert_fragment(Pos::body(1, 3), f).value(), Pos::body(1, 5));
  EXPECT_EQ(texts(d.body), "[before][abcXYdef][after]");
  const Paragraph& p = body_para(d, 1);
  EXPECT_EQ(p.props->style, "Target");
  EXPECT_TRUE(p.mark->bold);
  EXPECT_FALSE(p.mark->italic);
  ASSERT_TRUE(p.section);
  EXPECT_FALSE(p.section->landscape);
  // The fragment must stay as it was, since the same one is pasted again below.
  EXPECT_EQ(f, fragment_of({Block(pasted)})) << "the fragment itself is left alone";

  // At the end and at the start of a paragraph in a table cell.
  Document c;
  c.body = {make_block(table_block({"ab"})), frag_text("")};
  const Pos cell{StoryRef::body(), Path{0, 0, 0, 0}, 2};
  // The first paste, at the end, returns 2 + 2 = 4. The second goes in at 0 and returns 2, which
  // gives "XYabXY".
  EXPECT_EQ(c.insert_fragment(cell, f).value().off, 4u);
  EXPECT_EQ(c.insert_fragment(Pos{cell.story, cell.path, 0}, f).value().off, 2u);
  EXPECT_EQ(texts(c.body), "{(XYabXY)}[]");
}

TEST(InsertFragment, SeveralParagraphs) {
  Document d;
  Paragraph target = text_para("wxyz", "Target");
  target.mark.make_mut().bold = true;
  d.body = {frag_text("0"), with_section(target), frag_text("9")};
  Paragraph last = text_para("C", "Last");
  last.mark.make_mut().italic = true;
  last.section = SectionProps{};
  last.section->landscape = true;
  Paragraph middle = text_para("B");
  middle.section = SectionProps{};
  const Fragment f = fragment_of({Block(text_para("A", "First")), Block(middle), Block(last)});

  // The target is split after "wx": "A" joins the first half, "B" becomes block 2, and "C" joins
  // "yz" in block 3. The result is the place between "C" and "yz", offset 1 of that block.
  EXPECT_EQ(d.insert_fragment(Pos::body(1, 2), f).value(), Pos::body(3, 1));
  EXPECT_EQ(texts(d.body), "[0][wxA][B][Cyz][9]");
  EXPECT_EQ(body_para(d, 1).props->style, "Target") << "a formatted target keeps its own properties";
  EXPECT_TRUE(body_para(d, 1).mark->bold);
  EXPECT_FALSE(body_para(d, 1).section);
  EXPECT_TRUE(body_para(d, 2).section) << "blocks in between are pasted unchanged";
  // The joined paragraph takes its properties and mark from the last pasted one, but the section
  // break is the target's, because it closes the section that the target's text belongs to.
  const Paragraph& joined = body_para(d, 3);
  EXPECT_EQ(joined.props->style, "Last");
  EXPECT_TRUE(joined.mark->italic);
  EXPECT_FALSE(joined.mark->bold);
  ASSERT_TRUE(joined.section);
  EXPECT_FALSE(joined.section->landscape) << "the target's own section break";

  // A target without properties takes those of the first pasted paragraph.
  Document plain;
  plain.body = {frag_text("wxyz")};
  // The last pasted paragraph is empty and the target has no text after offset 4, so the result is
  // an empty paragraph with the style "Last" and the position is its start.
  EXPECT_EQ(plain.insert_fragment(Pos::body(0, 4), fragment_of({Block(text_para("A", "First")), Block(text_para("", "Last"))}))
                .value(),
            Pos::body(1, 0));
  EXPECT_EQ(texts(plain.body), "[wxyzA][]");
  EXPECT_EQ(body_para(plain, 0).props->style, "First");
  EXPECT_EQ(body_para(plain, 1).props->style, "Last");
  EXPECT_FALSE(body_para(plain, 1).section);
}

TEST(InsertFragment, Tables) {
  // A single table at offset 0.
  Document d;
  Paragraph target = text_para("abc", "Target");
  d.body = {with_section(target)};
  // A table cannot be joined to a paragraph, so the target is split around it even at offset 0.
  // The empty first half keeps the style, and the section break goes with the second half, where
  // the returned position lies.
  EXPECT_EQ(d.insert_fragment(Pos::body(0, 0), fragment_of({table_block({"t"})})).value(), Pos::body(2, 0));
  EXPECT_EQ(texts(d.body), "[]{(t)}[abc]");
  EXPECT_EQ(body_para(d, 0).props->style, "Target");
  EXPECT_FALSE(body_para(d, 0).section);
  EXPECT_TRUE(body_para(d, 2).section);

  // A table first and last, paragraphs in between.
  Document e;
  e.body = {frag_text("head"), frag_text("abcd")};
  // With a table at each end nothing joins: the target splits into "ab" and "cd", and three blocks
  // go between them. The tail is therefore block 1 + 3 + 1 = 5, and the position is its start.
  EXPECT_EQ(e.insert_fragment(Pos::body(1, 2), fragment_of({table_block({"1"}), Block(text_para("mid")),
                                                             table_block({"2", "3"})}))
                .value(),
            Pos::body(5, 0));
  EXPECT_EQ(texts(e.body), "[head][ab]{(1)}[mid]{(2)(3)}[cd]");

  // A paragraph, then a table last.
  Document g;
  g.body = {frag_text("abcd")};
  // Only the first block joins the target. The table comes last, so the tail "bcd" starts a
  // paragraph of its own at block 2.
  EXPECT_EQ(g.insert_fragment(Pos::body(0, 1), fragment_of({Block(text_para("P")), table_block({"t"})})).value(),
            Pos::body(2, 0));
  EXPECT_EQ(texts(g.body), "[aP]{(t)}[bcd]");

  // Into a table cell: the blocks go into the cell's list.
  Document c;
  c.body = {make_block(table_block({"xy"})), frag_text("")};
  const Pos cell{StoryRef::body(), Path{0, 0, 0, 0}, 1};
  // The new paragraph is counted in the cell's list, so the last path index becomes 1 while the
  // table and cell indices stay.
  EXPECT_EQ(c.insert_fragment(cell, fragment_of({Block(text_para("A")), Block(text_para("B"))})).value(),
            (Pos{StoryRef::body(), Path{0, 0, 0, 1}, 1}));
  EXPECT_EQ(texts(c.body), "{(xA)(By)}[]");
}

TEST(InsertFragment, Failures) {
  Document d;
  // The middle character takes two bytes in UTF-8, at offsets 1 and 2. Offset 2 is therefore
  // inside it, and offset 3 is valid and lies before "z".
  d.body = {frag_text("a\xC3\xA9z")};
  const Fragment one = fragment_of({Block(text_para("X"))});
  const Fragment two = fragment_of({Block(text_para("X")), Block(text_para("Y"))});
  const Document before = d;
  EXPECT_EQ(d.insert_fragment(Pos::body(3, 0), one).error(), DocError::no_paragraph("3"));
  // A missing story is reported as a missing paragraph with its path, not as a missing story as
  // insert_text does.
  EXPECT_EQ(d.insert_fragment(Pos{StoryRef::part(2), Path{0}, 0}, two).error(), DocError::no_paragraph("0"));
  d.body.push_back(make_block(table_block({"t"})));
  EXPECT_EQ(d.insert_fragment(Pos::body(1, 0), one).error(), DocError::no_paragraph("1")) << "a table";
  // The table was added only for the case above, and has to go again before the document is
  // compared with its earlier copy.
  d.body.pop_back();
  EXPECT_EQ(d.insert_fragment(Pos::body(0, 2), one).error(), DocError::bad_offset(2));
  EXPECT_EQ(d.insert_fragment(Pos::body(0, 2), two).error(), DocError::bad_offset(2));
  EXPECT_EQ(d, before);
  EXPECT_EQ(d.insert_fragment(Pos::body(0, 3), one).value(), Pos::body(0, 4));
  EXPECT_EQ(body_para(d, 0).text, "a\xC3\xA9Xz");
}

// --- copying

TEST(CopyRange, WithinOneParagraph) {
  Document d;
  Paragraph p = text_para("abcdefgh", "Style");
  p.section = SectionProps{};
  d.body = {para_block(p), frag_text("next")};
  struct Case {
    uint64_t from, to;
    const char* text;
    bool section;
  };
  // The section break is copied only when the later end is at offset 8, the end of the paragraph,
  // and this holds for the collapsed range there too. Each range gives exactly one paragraph with
  // the style, even when it holds no text.
  for (const Case& c : std::vector<Case>{{2, 5, "[cde]", false},
                                         {5, 2, "[cde]", false},
                                         {2, 8, "[cdefgh]", true},
                                         {3, 3, "[]", false},
                                         {8, 8, "[]", true},
                                         {0, 0, "[]", false}}) {
    Fragment f = d.copy_range(Pos::body(0, c.from), Pos::body(0, c.to));
    EXPECT_EQ(texts(f.blocks), c.text) << c.from << ".." << c.to;
    ASSERT_EQ(f.blocks.size(), 1u);
    EXPECT_EQ(f.blocks[0].para()->props->style, "Style");
    EXPECT_EQ(f.blocks[0].para()->section.has_value(), c.section) << c.from << ".." << c.to;
  }
  // An end that is not on a character boundary is left uncut.
  Document u;
  u.body = {frag_text("a\xC3\xA9z")};
  // Offset 1 is valid, so the front is cut. Offset 2 lies inside the two-byte character, so the
  // end is not cut and the rest of the paragraph comes along.
  EXPECT_EQ(texts(u.copy_range(Pos::body(0, 1), Pos::body(0, 2)).blocks), "[\xC3\xA9z]");
}

TEST(CopyRange, AcrossBlocksAndTables) {
  Document d;
  Paragraph first = text_para("one");
  first.section = SectionProps{};
  d.body = {para_block(first), frag_text("two"), make_block(table_block({"c0", "c1"})), frag_text("three")};
  struct Case {
    const char* name;
    Pos from, to;
    const char* text;
  };
  // When both ends are in one block list, the tables between them are copied whole. When they are
  // in different lists, the paragraphs are collected in order without their tables, so a range
  // from "one" into the second cell gives four paragraphs. An end past the list is cut to the
  // list, while a path through a block that is no table gives nothing.
  const std::vector<Case> cases = {
      {"same list keeps the table", Pos::body(1, 1), Pos::body(3, 2), "[wo]{(c0)(c1)}[th]"},
      {"into a cell flattens", Pos::body(0, 1), Pos{StoryRef::body(), Path{2, 0, 1, 0}, 1}, "[ne][two][c0][c]"},
      {"out of a cell", Pos{StoryRef::body(), Path{2, 0, 0, 0}, 1}, Pos::body(3, 5), "[0][c1][three]"},
      {"between cells", Pos{StoryRef::body(), Path{2, 0, 0, 0}, 0}, Pos{StoryRef::body(), Path{2, 0, 1, 0}, 2},
       "[c0][c1]"},
      {"across stories", Pos::body(0, 0), Pos{StoryRef::part(1), Path{0}, 0}, ""},
      {"beyond the list", Pos::body(3, 0), Pos::body(9, 0), "[three]"},
      {"missing container", Pos{StoryRef::body(), Path{0, 0, 0, 0}, 0}, Pos{StoryRef::body(), Path{0, 0, 0, 1}, 0},
       ""},
      {"empty path", Pos{StoryRef::body(), Path{}, 1}, Pos::body(1, 1), "[ne][t]"},
      {"empty path at the later end", Pos::body(1, 1), Pos{StoryRef::body(), Path{}, 1}, "[ne][t]"},
      {"empty path at both ends", Pos{StoryRef::body(), Path{}, 2}, Pos{StoryRef::body(), Path{}, 1}, "[n]"},
  };
  // The header exists, so the case across stories is empty because the stories differ and not
  // because one is absent.
  d.parts[1] = Part{PartKind::Header, {frag_text("h")}, TextBody{}};
  for (const Case& c : cases) EXPECT_EQ(texts(d.copy_range(c.from, c.to).blocks), c.text) << c.name;
  // Flattened paragraphs never keep a section break.
  Fragment flat = d.copy_range(Pos::body(0, 0), Pos{StoryRef::body(), Path{2, 0, 0, 0}, 2});
  ASSERT_EQ(texts(flat.blocks), "[one][two][c0]");
  EXPECT_FALSE(flat.blocks[0].para()->section);
  // A range that starts in the first paragraph and ends at the end of it
  // keeps its section break only when copied in one list.
  EXPECT_TRUE(d.copy_range(Pos::body(0, 0), Pos::body(1, 0)).blocks[0].para()->section);
}

TEST(CopyRange, DropsControlMarkersWithoutPartner) {
  Document d;
  d.body = {para_block(ctltest::paragraph("a<xbc>d<ye")), para_block(ctltest::paragraph("f>g"))};
  // The copy holds the whole control x, and only the start of control y.
  Fragment f = d.copy_range(Pos::body(0, 0), Pos::body(0, 13));
  ASSERT_EQ(f.blocks.size(), 1u);
  const Paragraph& p = *f.blocks[0].para();
  EXPECT_EQ(p.objects.size(), 2u);
  EXPECT_EQ(p.text, ctltest::paragraph("a<xbc>d").text);
}

TEST(BodyFragment, WholeBodyWithSectionsAndBoxes) {
  Document d;
  // The body shows box 4 and box 4 shows box 6, while nothing shows box 7, so only the first two
  // may come along.
  Paragraph first = frag_objects_para({frag_shape(4)});
  first.section = SectionProps{};
  d.body = {para_block(first), make_block(table_block({"t"})), frag_text("end")};
  d.parts[4] = Part{PartKind::TextBox, {para_block(frag_objects_para({frag_shape(6)}))}, TextBody{}};
  d.parts[6] = Part{PartKind::TextBox, {frag_text("inner")}, TextBody{}};
  d.parts[7] = Part{PartKind::TextBox, {frag_text("unused")}, TextBody{}};
  Fragment f = d.body_fragment();
  ASSERT_EQ(f.blocks.size(), 3u);
  EXPECT_TRUE(f.blocks[0].para()->section);
  EXPECT_EQ(f.blocks[1], *d.body[1]);
  Ids ids;
  for (const auto& [id, part] : f.parts) ids.push_back(id);
  EXPECT_EQ(ids, (Ids{4, 6}));
  // Copying just the three-byte anchor already brings both boxes, because boxes are followed
  // through other boxes. A range without a shape brings none.
  EXPECT_EQ(d.copy_range(Pos::body(0, 0), Pos::body(0, 3)).parts.size(), 2u);
  EXPECT_TRUE(d.copy_range(Pos::body(1, 0), Pos::body(2, 3)).parts.empty());
}

// --- plain text

TEST(FragmentText, FromTextAndBack) {
  struct Case {
    std::string in;
    std::vector<std::string> paragraphs;
    std::string out;
  };
  // Each line feed ends a paragraph, so text that ends in one gives a last, empty paragraph. The
  // carriage returns right before a line feed are dropped, however many, and one elsewhere stays
  // as text. Anchor bytes are removed, because there is no object for them.
  const std::vector<Case> cases = {
      {"", {""}, ""},
      {"a\n", {"a", ""}, "a\n"},
      {"a\r\nb\n", {"a", "b", ""}, "a\nb\n"},
      {"a\rb", {"a\rb"}, "a\rb"},
      {"a\r\r\r\n\n", {"a", "", ""}, "a\n\n"},
      {"a\nb", {"a", "b"}, "a\nb"},
      {"x" + std::string(OBJECT_ANCHOR) + "y", {"xy"}, "xy"},
  };
  for (const Case& c : cases) {
    Fragment f = Fragment::from_text(c.in);
    std::vector<std::string> got;
    for (const Block& b : f.blocks) {
      got.push_back(b.para()->text);
      EXPECT_FALSE(b.para()->section);
      EXPECT_EQ(b.para()->props, ParaProps{});
      // An empty paragraph has no run at all, not a run of length 0.
      EXPECT_EQ(b.para()->runs.size(), b.para()->text.empty() ? 0u : 1u);
    }
    EXPECT_EQ(got, c.paragraphs) << c.in;
    EXPECT_TRUE(f.parts.empty());
    EXPECT_EQ(f.plain_text(), c.out) << c.in;
  }
}

TEST(FragmentText, TablesAndObjects) {
  Paragraph boxed = frag_objects_para({frag_shape(1)});
  ASSERT_TRUE(boxed.insert_text(0, "box:", CharProps{}));
  Fragment f = fragment_of({Block(text_para("a")), table_block({"x", "y"}), Block(boxed)},
                           {{1, Part{PartKind::TextBox, {frag_text("hidden")}, TextBody{}}}});
  // Cells are separated by a tab and blocks by a line feed. The anchor is left out, and so is the
  // text of the box it shows.
  EXPECT_EQ(f.plain_text(), "a\nx\ty\nbox:");
  EXPECT_EQ(fragment_of({table_block({"x"})}).plain_text(), "x");
}

// --- text boxes

TEST(AdoptTextBoxes, NestedBoxesGetFreshPartsInnerFirst) {
  Document src;
  src.body = {para_block(frag_objects_para({frag_shape(3)}))};
  Part outer{PartKind::TextBox, {para_block(frag_objects_para({frag_shape(5)}))}, TextBody{}};
  // The body shows box 3, which shows box 5. The other links, 3 to 9 and 5 to 3, are only the next
  // settings of the boxes.
  outer.body = text_body(TextVert::Vert, VAlign::Bottom, 9);
  src.parts[3] = outer;
  src.parts[5] = Part{PartKind::TextBox, {frag_text("inner")},
                      text_body(TextVert::Horz, VAlign::Center, 3)};
  src.parts[9] = Part{PartKind::TextBox, {frag_text("linked")}, TextBody{}};
  const Fragment f = src.copy_range(Pos::body(0, 0), Pos::body(0, 3));
  // Box 9 is reached only through a next setting, which is not followed when copying.
  ASSERT_EQ(f.parts.size(), 2u);

  Document d;
  // The header occupies id 1, so the pasted boxes get 2 and 3. The inner box comes first, because
  // the outer one can refer to it only once its new id is known.
  d.parts[1] = Part{PartKind::Header, {frag_text("h")}, TextBody{}};
  ASSERT_TRUE(d.insert_fragment(Pos::body(0, 0), f));
  ASSERT_EQ(d.parts.size(), 3u);
  const Part& inner = d.parts.at(2);
  const Part& box = d.parts.at(3);
  EXPECT_EQ(inner.kind, PartKind::TextBox);
  EXPECT_EQ(texts(inner.blocks), "[inner]");
  // The next setting is cleared even here, where the box it named was pasted as well, so that no
  // old id is carried over into the document.
  EXPECT_EQ(inner.body, (text_body(TextVert::Horz, VAlign::Center, std::nullopt)));
  EXPECT_EQ(box.body, (text_body(TextVert::Vert, VAlign::Bottom, std::nullopt)));
  EXPECT_EQ(box.blocks[0]->para()->objects[0].text_boxes(), (Ids{2}));
  EXPECT_EQ(body_para(d, 0).objects[0].text_boxes(), (Ids{3}));
  // The fragment still refers to its own ids.
  EXPECT_EQ(f.blocks[0].para()->objects[0].text_boxes(), (Ids{3}));
  EXPECT_EQ(f.parts.at(3).blocks[0]->para()->objects[0].text_boxes(), (Ids{5}));

  // A second paste adds a second set.
  ASSERT_TRUE(d.insert_fragment(Pos::body(0, 0), f));
  // The second paste made parts 4 and 5, inner first again, and went in at offset 0. Its shape is
  // thus the first object, and the earlier one moved to second place.
  EXPECT_EQ(body_para(d, 0).objects[0].text_boxes(), (Ids{5}));
  EXPECT_EQ(body_para(d, 0).objects[1].text_boxes(), (Ids{3}));
  EXPECT_EQ(d.parts.size(), 5u);
}

TEST(AdoptTextBoxes, LooksUpTheDocumentsOwnBoxes) {
  Document d;
  d.body = {frag_text("")};
  d.parts[2] = Part{PartKind::TextBox, {frag_text("own")}, TextBody{}};
  d.parts[3] = Part{PartKind::Footnote, {frag_text("note")}, TextBody{}};
  InlineObject::Group g;
  // The document has a text box at 2, a footnote at 3 and nothing at 8, so the three references
  // cover the three outcomes of a lookup.
  for (uint32_t id : {2u, 3u, 8u}) g.children.emplace_back(0.0f, 0.0f, frag_shape(id));
  g.children.emplace_back(0.0f, 0.0f, frag_shape(std::nullopt));
  const Paragraph pasted = frag_objects_para({InlineObject(std::move(g)), frag_shape(std::nullopt)});
  // The fragment brings no parts, so its ids are looked up in the document. Box 2 is copied to a
  // new part rather than shared, and the first free id after 3 is 4.
  ASSERT_TRUE(d.insert_fragment(Pos::body(0, 0), fragment_of({Block(pasted)})));
  const InlineObject& o = body_para(d, 0).objects[0];
  EXPECT_EQ(o.text_boxes(), (Ids{4})) << "box 2 copied; a footnote and a missing id cleared";
  EXPECT_EQ(texts(d.parts.at(4).blocks), "[own]");
  EXPECT_FALSE(body_para(d, 0).objects[1].as<InlineObject::Shape>()->story);
}

TEST(AdoptTextBoxes, InsideTableCellsOfTheFragment) {
  Document src;
  Table t = Table::make(1, 1, 100);
  t.rows[0].cells[0].blocks = {para_block(frag_objects_para({frag_shape(6)}))};
  src.body = {make_block(Block(std::move(t))), frag_text("")};
  src.parts[6] = Part{PartKind::TextBox, {frag_text("in cell")}, TextBody{}};
  const Fragment f = src.body_fragment();
  Document d;
  d.body = {frag_text("ab")};
  ASSERT_TRUE(d.insert_fragment(Pos::body(0, 1), f));
  // The fragment's last block is the source's empty paragraph, which joins "b", so no extra
  // paragraph appears after the table.
  EXPECT_EQ(texts(d.body), "[a]{(" + std::string(OBJECT_ANCHOR) + ")}[b]");
  // The reference lies inside a table, so the blocks of its cells must be searched too. The
  // document had no parts, which makes the new id 1.
  EXPECT_EQ(d.body[1]->table()->rows[0].cells[0].blocks[0]->para()->objects[0].text_boxes(), (Ids{1}));
  // Neither the fragment nor the document it came from sees the new id.
  EXPECT_EQ(f.blocks[0].table()->rows[0].cells[0].blocks[0]->para()->objects[0].text_boxes(), (Ids{6}));
  EXPECT_EQ(src.body[0]->table()->rows[0].cells[0].blocks[0]->para()->objects[0].text_boxes(), (Ids{6}));
}

TEST(AdoptTextBoxes, StampsOnlyParagraphsWithReferences) {
  Document d;
  std::vector<Block> blocks = {Block(text_para("plain")), Block(frag_objects_para({frag_shape(7)}))};
  const uint64_t plain = blocks[0].para()->rev;
  const uint64_t boxed = blocks[1].para()->rev;
  // No parts are given and the document has none, so the reference to 7 is cleared. That is a
  // change and renews the stamp, while the plain paragraph keeps its own.
  d.adopt_text_boxes(blocks, {});
  EXPECT_EQ(blocks[0].para()->rev, plain);
  EXPECT_NE(blocks[1].para()->rev, boxed);
  EXPECT_TRUE(blocks[1].para()->objects[0].text_boxes().empty());
}

// Boxes 1 → 2 → … in the fragment, each showing the next; box `n` shows
// nothing.
Fragment box_ladder(uint32_t n) {
  Fragment f;
  f.blocks = {Block(frag_objects_para({frag_shape(1)}))};
  for (uint32_t id = 1; id <= n; ++id) {
    // Box `n` holds text instead of a shape, so a ladder that is kept whole ends by itself.
    Paragraph p = id < n ? frag_objects_para({frag_shape(id + 1)}) : text_para("bottom");
    f.parts[id] = Part{PartKind::TextBox, {para_block(p)}, TextBody{}};
  }
  return f;
}

// The depth of boxes reachable from the body's first object in `d`.
uint32_t depth_of_boxes(const Document& d) {
  uint32_t depth = 0;
  std::vector<uint32_t> boxes = body_para(d, 0).objects[0].text_boxes();
  while (!boxes.empty()) {
    ++depth;
    const Paragraph& p = *d.parts.at(boxes[0]).blocks[0]->para();
    // Only the first box and the first object of each paragraph are followed, which is enough for
    // a ladder. The walk ends at a paragraph without objects or at a reference that was cleared.
    boxes = p.objects.empty() ? std::vector<uint32_t>{} : p.objects[0].text_boxes();
  }
  return depth;
}

TEST(AdoptTextBoxes, DepthLimit) {
  struct Case {
    uint32_t levels, kept;
  };
  // Up to eight levels are kept whole. With 9 or 20, box 8 is still copied but its reference to
  // the next is cleared, so both the parts and the depth stop at 8.
  for (const Case& c : std::vector<Case>{{7, 7}, {8, 8}, {9, 8}, {20, 8}}) {
    Document d;
    ASSERT_TRUE(d.insert_fragment(Pos::body(0, 0), box_ladder(c.levels)));
    EXPECT_EQ(d.parts.size(), c.kept) << c.levels;
    EXPECT_EQ(depth_of_boxes(d), c.kept) << c.levels;
  }
  // A box showing itself ends at the level limit as well.
  Fragment loop;
  loop.blocks = {Block(frag_objects_para({frag_shape(1)}))};
  // Each visit to the box makes a new part, so the cycle unrolls into a chain of eight, and the
  // limit is what ends it.
  loop.parts[1] = Part{PartKind::TextBox, {para_block(frag_objects_para({frag_shape(1)}))}, TextBody{}};
  Document d;
  ASSERT_TRUE(d.insert_fragment(Pos::body(0, 0), loop));
  EXPECT_EQ(d.parts.size(), 8u);
  EXPECT_EQ(depth_of_boxes(d), 8u);
}

TEST(AdoptTextBoxes, BudgetOfOnePaste) {
  Fragment f;
  std::vector<InlineObject> shapes;
  // Each reference gets a copy of its own, even though all of them name the same box, so 4097
  // shapes ask for one copy more than a paste may make.
  for (int k = 0; k < 4097; ++k) shapes.push_back(frag_shape(1));
  f.blocks = {Block(frag_objects_para(std::move(shapes)))};
  f.parts[1] = Part{PartKind::TextBox, {frag_text("box")}, TextBody{}};
  Document d;
  ASSERT_TRUE(d.insert_fragment(Pos::body(0, 0), f));
  EXPECT_EQ(d.parts.size(), 4096u);
  const Paragraph& p = body_para(d, 0);
  // With 4096 copies allowed, the object at index 4095 gets part 4096. The one at index 4096 stays
  // in the text but loses its reference.
  EXPECT_EQ(p.objects[4095].text_boxes(), (Ids{4096}));
  EXPECT_TRUE(p.objects[4096].text_boxes().empty());
  // The budget belongs to one paste: the next paste has its own.
  ASSERT_TRUE(d.insert_fragment(Pos::body(0, 0), fragment_of({Block(frag_objects_para({frag_shape(1)}))}, f.parts)));
  EXPECT_EQ(d.parts.size(), 4097u);
}

TEST(AdoptTextBoxes, FailedSplitLeavesAdoptedBoxes) {
  Document d;
  d.body = {frag_text("a\xC3\xA9z")};
  const Fragment f = fragment_of({Block(frag_objects_para({frag_shape(1)}))}, {{1, Part{PartKind::TextBox, {frag_text("b")}, TextBody{}}}});
  // The boxes are adopted before the target is split, so the error for offset 2, inside the
  // two-byte character, comes after a part has been added.
  EXPECT_EQ(d.insert_fragment(Pos::body(0, 2), f).error(), DocError::bad_offset(2));
  EXPECT_EQ(d.parts.size(), 1u);
  // Nothing in the text shows the part that was left, so pruning removes exactly that one.
  EXPECT_EQ(d.prune_text_boxes(), 1u);
}

}  // namespace
}  // namespace brivel::doc
