// Range deletion keeps the content-control anchors whose partner lies
// outside the range.
#include "control_builders.h"
#include "doc/document/document.h"

#include <gtest/gtest.h>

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
