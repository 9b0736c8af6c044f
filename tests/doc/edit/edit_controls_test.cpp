// Range deletion keeps the content-control anchors whose partner lies
// outside the range.
#include "control_builders.h"
#include "doc/document/document.h"
#include "doc/edit/kept_anchors.h"

#include <gtest/gtest.h>

#include <utility>

namespace brivel::doc {
namespace {

using ctltest::T;

// The body's paragraphs in the builders' markup ('<' start, '>' end).
std::string markup(const Document& d) {
  std::string out;
  for (const Arc<Block>& b : d.body) {
    const Paragraph* p = b->para();
    if (!p) {
      out += "{T}";
      continue;
    }
    out += "[";
    size_t n = 0;
    for (size_t k = 0; k < p->text.size();) {
      if (p->text.compare(k, 3, OBJECT_ANCHOR) == 0) {
        const InlineObject& o = p->objects[n++];
        out += o.is<InlineObject::ControlStart>() ? "<" : o.is<InlineObject::ControlEnd>() ? ">" : "*";
        k += 3;
      } else {
        out += p->text[k++];
      }
    }
    out += "]";
  }
  return out;
}

TEST(EditControls, WholeControlsGoPartialOnesKeepTheirAnchor) {
  Document whole;
  whole.body = {ctltest::P("ab<xcd>ef")};
  // "ab" + anchor(3) + "cd" + anchor(3) + "ef": delete 1..11 covers both anchors.
  ASSERT_TRUE(whole.delete_range(Pos::body(0, 1), Pos::body(0, 11)));
  EXPECT_EQ(markup(whole), "[af]");

  Document partial;
  partial.body = {ctltest::P("ab<xcd"), ctltest::P("mid"), ctltest::P("ef>gh")};
  auto s = partial.delete_range(Pos::body(0, 1), Pos::body(2, 1));
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, Pos::body(0, 1));
  EXPECT_EQ(markup(partial), "[a<f>gh]");

  // Only the start lies inside: it stays just after the returned position.
  Document start_only;
  start_only.body = {ctltest::P("ab"), ctltest::P("c<xde"), ctltest::P("fg>h")};
  auto r = start_only.delete_range(Pos::body(0, 1), Pos::body(1, 5));
  ASSERT_TRUE(r);
  EXPECT_EQ(markup(start_only), "[a<e][fg>h]");
}

TEST(EditControls, AnchorsPairedWithATableControlAreKept) {
  // A controlStart in a paragraph closed by the table after it: the start
  // is kept when the paragraph's text around it is deleted.
  Document d;
  d.body = {ctltest::P("ab<xcd"), T({{{ctltest::P("cell")}}}, ctltest::around({}, 1)), ctltest::P("")};
  ASSERT_TRUE(d.delete_range(Pos::body(0, 0), Pos::body(0, 7)));
  EXPECT_EQ(markup(d), "[<]{T}[]");
  // An unpaired controlEnd inside the range goes with the text.
  Document lone;
  lone.body = {ctltest::P("a>b")};
  ASSERT_TRUE(lone.delete_range(Pos::body(0, 0), Pos::body(0, 5)));
  EXPECT_EQ(markup(lone), "[]");
}

}  // namespace
}  // namespace brivel::doc

namespace brivel::doc {
namespace {

using ctltest::around;
using ctltest::P;
using ctltest::T;

// Every range inside one paragraph, in every paragraph of the body and of
// its cells: the quick rule keeps exactly the anchors the pairing of the
// whole story keeps.
void expect_rules_agree(const Document& d, const std::vector<Path>& paths, const char* what) {
  size_t kept_some = 0;
  for (const Path& path : paths) {
    const Paragraph* p = d.para(StoryRef::body(), path);
    ASSERT_TRUE(p) << what;
    std::vector<uint64_t> offs{0};
    while (offs.back() < p->text.size()) offs.push_back(offs.back() + (p->text.compare(offs.back(), 3, OBJECT_ANCHOR) == 0 ? 3 : 1));
    for (size_t i = 0; i < offs.size(); ++i) {
      for (size_t j = i + 1; j < offs.size(); ++j) {
        const Pos s{StoryRef::body(), path, offs[i]};
        const Pos e{StoryRef::body(), path, offs[j]};
        const auto want = kept_control_anchors_of_story(d, s, e);
        EXPECT_EQ(kept_control_anchors(d, s, e), want) << what << " " << path.to_string() << " " << offs[i] << "-" << offs[j];
        kept_some += want.empty() ? 0 : 1;
      }
    }
  }
  EXPECT_GT(kept_some, 10u) << what;
}

TEST(EditControls, DeletionInsideAParagraphKeepsWhatTheWholeStorysPairingKeeps) {
  // Nested and crossing-paragraph controls, a stray end, an open never
  // closed, table wraps closing inline starts and opening for inline ends,
  // and controls inside cells.
  Document d;
  d.body = {P("a<xb<yc>d>e"),
            P("f<zg"),
            P("h>i>j<k"),
            T({{{P("m<nq>r"), P("s>t")}}}, around({"T"}, 2)),
            P("u>v<w"),
            T({{{P("c<e")}, {P("l>l")}}}, around({"U", "V"}, 0)),
            P("x>y>z<q"),
            P("end")};
  std::vector<Path> paths;
  for (uint32_t b = 0; b < d.body.size(); ++b) {
    if (d.body[b]->para()) paths.push_back(Path::top(b));
    if (const Table* t = std::as_const(d.body)[b]->table()) {
      for (uint32_t c = 0; c < t->rows[0].cells.size(); ++c) {
        for (uint32_t k = 0; k < t->rows[0].cells[c].blocks.size(); ++k) paths.push_back(Path{b, 0, c, k});
      }
    }
  }
  expect_rules_agree(d, paths, "shapes");

  // A story over several chunks: the walks step over checked chunks, and
  // over a changed one block by block.
  Document big;
  big.body.clear();
  for (size_t b = 0; b < 1200; ++b) {
    const char* text = b == 5 ? "a<xb" : b == 300 ? "c<yd" : b == 600 ? "e>f" : b == 601 ? "g>h<zi" : b == 900 ? ">>" : b == 1100 ? "j>k<w" : "p";
    big.body.push_back(P(text));
  }
  big.body.mark_checked();
  std::vector<Path> marked;
  for (uint32_t b : {5u, 300u, 600u, 601u, 900u, 1100u}) marked.push_back(Path::top(b));
  expect_rules_agree(big, marked, "checked chunks");
  (void)big.body[700];
  expect_rules_agree(big, marked, "one chunk changed");
}

}  // namespace
}  // namespace brivel::doc
