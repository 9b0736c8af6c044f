// Quick Parts and AutoText through Session::run: saving from the
// selection, deleting, inserting over the selection (tracked when changes
// are tracked), the order of the three actions, the undo step every call
// leaves, and a store that outlives the document.

#include "custom_support.h"

#include "doc/block/block.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"

#include <memory>
#include <vector>

namespace brivel::engine {
namespace {

using namespace custom_test;

std::string parts(Session& s, std::string_view p = "{}", std::string_view id = "insert.quickParts") {
  return outcome(s, id, p);
}

// The body with tracked insertions as {+x+} and deletions as {-x-}.
std::string body_marked(const Session& s) {
  std::string out;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    if (k > 0) out += '|';
    const doc::Paragraph* p = s.doc.body[k]->para();
    if (!p) continue;
    for (const doc::RunRange& r : p->run_ranges()) {
      std::string piece = p->text.substr(r.range.start, r.range.end - r.range.start);
      if (r.props->ins) piece = "{+" + piece + "+}";
      if (r.props->del) piece = "{-" + piece + "-}";
      out += piece;
    }
  }
  return out;
}

TEST(QuickParts, Store) {
  struct Step {
    std::string_view name;
    std::string_view id;
    std::string_view params;
    std::string_view outcome;
  };
  // The selection is "alpha" (0..5 of the first paragraph) throughout.
  const Step steps[] = {
      {"an empty store lists nothing", "insert.quickParts", "{}", R"({"parts":[]})"},
      {"names in byte order", "insert.quickParts", R"({"save": "b"})", R"({"parts":["b"]})"},
      {"", "insert.quickParts", R"({"save": "a"})", R"({"parts":["a","b"]})"},
      {"", "insert.autoText", R"({"save": "B"})", R"({"parts":["B","a","b"]})"},
      {"the empty name is a name", "insert.quickParts", R"({"save": ""})", R"({"parts":["","B","a","b"]})"},
      {"saving again keeps one entry", "insert.quickParts", R"({"save": "a"})", R"({"parts":["","B","a","b"]})"},
      {"values of another type are no actions", "insert.quickParts", R"({"save": 1, "delete": null, "insert": ["a"]})",
       R"({"parts":["","B","a","b"]})"},
      {"delete through AutoText, a miss is no error", "insert.autoText", R"({"delete": "B"})",
       R"({"parts":["","a","b"]})"},
      {"", "insert.quickParts", R"({"delete": "zzz"})", R"({"parts":["","a","b"]})"},
      {"delete before insert", "insert.quickParts", R"({"delete": "a", "insert": "a"})",
       "bad parameters: no Quick Part `a`"},
      {"names are exact", "insert.quickParts", R"({"insert": "A"})", "bad parameters: no Quick Part `A`"},
  };
  Session s = real_session({"alpha beta", "gamma"});
  select(s, 0, 0, 0, 5);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.params);
    EXPECT_EQ(parts(s, step.params, step.id), step.outcome) << step.name;
  }
  // The failing insert was rolled back, but its delete stays done.
  EXPECT_EQ(parts(s), R"({"parts":["","b"]})");
  EXPECT_EQ(body_text(s), "alpha beta|gamma");
}

TEST(QuickParts, SavingNeedsASelection) {
  Session s = real_session({"alpha"});
  s.sel = Selection::caret(doc::Pos::body(0, 2));
  EXPECT_EQ(parts(s, R"({"save": "x", "insert": "x"})"), "bad parameters: select the content to save");
  EXPECT_EQ(parts(s), R"({"parts":[]})");
  // A backward selection is saved in document order.
  select(s, 0, 5, 0, 1);
  EXPECT_EQ(parts(s, R"({"save": "x"})"), R"({"parts":["x"]})");
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  run_ok(s, "insert.quickParts", R"({"insert": "x"})");
  EXPECT_EQ(body_text(s), "lphaalpha");
}

TEST(QuickParts, InsertingSplitsAParagraphAndLeavesTheCaretAfter) {
  Session s = real_session({"one", "two", "three"});
  select(s, 0, 1, 1, 2);  // "ne" | "tw"
  run_ok(s, "insert.quickParts", R"({"save": "p"})");
  s.sel = Selection::caret(doc::Pos::body(2, 2));
  EXPECT_EQ(parts(s, R"({"insert": "p"})"), R"({"parts":["p"]})");
  EXPECT_EQ(body_text(s), "one|two|thne|twree");
  EXPECT_EQ(s.sel, Selection::caret(doc::Pos::body(3, 2)));
  // Each insertion is a fresh copy; editing the document after saving
  // leaves the entry as it was.
  run_ok(s, "document.setText", R"({"text": "x"})");
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  run_ok(s, "insert.quickParts", R"({"insert": "p"})");
  EXPECT_EQ(body_text(s), "ne|twx");
}

TEST(QuickParts, InsertingOverASelectionTracked) {
  Session s = real_session({"alpha beta"});
  select(s, 0, 0, 0, 5);
  run_ok(s, "insert.quickParts", R"({"save": "a"})");
  // Untracked: the selection is replaced.
  select(s, 0, 6, 0, 10);
  run_ok(s, "insert.quickParts", R"({"insert": "a"})");
  EXPECT_EQ(body_marked(s), "alpha alpha");
  // Tracked: the replaced text stays as a deletion and the part is a
  // tracked insertion before it, as typed text would be.
  run_ok(s, "review.trackChanges", R"({"value": true})");
  select(s, 0, 0, 0, 5);
  run_ok(s, "insert.quickParts", R"({"insert": "a"})");
  EXPECT_EQ(body_marked(s), "{+alpha+}{-alpha-} alpha");
}

TEST(QuickParts, EveryCallIsAnUndoStep) {
  Session s = real_session({"alpha"});
  select(s, 0, 0, 0, 2);
  run_ok(s, "insert.quickParts");
  run_ok(s, "insert.autoText", R"({"save": "x"})");
  ASSERT_EQ(s.undo_stack.size(), 2u);
  EXPECT_EQ(s.undo_stack[0]->label, "Quick Parts");
  EXPECT_EQ(s.undo_stack[1]->label, "AutoText");
  run_ok(s, "insert.quickParts", R"({"insert": "x"})");
  EXPECT_EQ(body_text(s), "alpha");
  run_ok(s, "edit.undo");
  EXPECT_EQ(body_text(s), "alpha");
  // Undo leaves the store alone.
  EXPECT_EQ(parts(s), R"({"parts":["x"]})");
}

TEST(QuickParts, TheStoreOutlivesTheDocument) {
  Session s = real_session({"keep this", "and this"});
  select(s, 0, 0, 1, 3);
  run_ok(s, "insert.quickParts", R"({"save": "both"})");
  run_ok(s, "file.new");
  EXPECT_EQ(parts(s, R"({"insert": "both"})"), R"({"parts":["both"]})");
  EXPECT_EQ(body_text(s), "keep this|and");
}

// A document of one paragraph "pic" followed by a picture stored as
// "image1.png" with the given bytes.
doc::Document with_picture(std::vector<uint8_t> bytes) {
  doc::Document document = test::document({"pic"});
  document.media.emplace("image1.png", std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
  doc::Paragraph& para = *document.body[0].make_mut().para();
  doc::obj::Image image;
  image.media = "image1.png";
  image.w = 10;
  image.h = 10;
  EXPECT_TRUE(para.insert_object(3, doc::InlineObject(std::move(image)), para.mark));
  return document;
}

const std::vector<uint8_t>* picture_at(const Session& s, uint32_t block, uint64_t off) {
  const doc::Paragraph* para = s.doc.body[block]->para();
  const auto found = para ? para->object_at(off) : std::nullopt;
  const auto* image = found ? found->first->as<doc::InlineObject::Image>() : nullptr;
  if (!image) return nullptr;
  auto it = s.doc.media.find(image->media);
  return it == s.doc.media.end() ? nullptr : it->second.get();
}

TEST(QuickParts, PicturesGoAlongIntoAnotherDocument) {
  const std::vector<uint8_t> ours = {1, 2, 3};
  const std::vector<uint8_t> theirs = {9, 9};
  Session s = real_session({""});
  s.set_document(with_picture(ours));
  select(s, 0, 0, 0, 6);
  run_ok(s, "insert.quickParts", R"({"save": "p"})");
  // In the same document the part refers to the same picture.
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  run_ok(s, "insert.quickParts", R"({"insert": "p"})");
  ASSERT_NE(picture_at(s, 0, 3), nullptr);
  EXPECT_EQ(*picture_at(s, 0, 3), ours);
  EXPECT_EQ(s.doc.media.size(), 1u);

  // Another document with a picture of the same name keeps its own, and
  // the part shows the bytes it was saved with.
  s.set_document(with_picture(theirs));
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  run_ok(s, "insert.quickParts", R"({"insert": "p"})");
  ASSERT_NE(picture_at(s, 0, 3), nullptr);
  EXPECT_EQ(*picture_at(s, 0, 3), ours);
  ASSERT_NE(picture_at(s, 0, 9), nullptr);
  EXPECT_EQ(*picture_at(s, 0, 9), theirs);
  EXPECT_EQ(body_text(s).substr(0, 3), "pic");
}

}  // namespace
}  // namespace brivel::engine
