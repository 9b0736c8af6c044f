// Typing, deleting and Enter around content controls: the caret leaves the
// edges of controls that take no typing, locked and non-text controls
// refuse, placeholders are replaced by typed text and come back when a
// control is emptied.

#include "control_support.h"
#include "doc/style/style_sheet.h"
#include "engine/cmd/controls/controls.h"

#include <gtest/gtest.h>

#include <map>

namespace brivel::engine {
namespace {

using namespace controls_test;
using doc::ControlLock;

constexpr std::string_view CONTENTS = "The contents of this content control can't be edited.";
constexpr std::string_view CHECK_BOX = "Click the check box (or use Toggle Check Box) to change it.";
constexpr std::string_view NOT_DELETABLE = "This content control can't be deleted.";

// Selects a..f in body paragraph 0, runs the command and gives the body, or
// the error text.
std::string after(Session& s, uint64_t a, uint64_t f, std::string_view id, std::string_view p = "{}") {
  select(s, 0, a, 0, f);
  auto r = s.run(id, params(p));
  return r ? body(s) : r.error().to_string();
}

std::string nested(size_t depth) { return "a" + std::string(depth, '[') + "\u2610" + std::string(depth, ']') + "b"; }

TEST(ControlGuards, TypingAtTheEdgesAndInsideRefusingControls) {
  const ContentControl box = control(ControlKind::CheckBox{});
  const ContentControl rich_locked = control(ControlKind::RichText{}, ControlLock::ContentLocked);
  struct Case {
    std::string pattern;
    std::vector<ContentControl> controls;
    uint64_t a, f;
    std::string want;
  };
  const std::vector<Case> cases = {
      // "a[☐]b": the box's content start is 4, its end position 7.
      {"a[\u2610]b", {box}, 4, 4, "ax[\u2610]b"},
      {"a[\u2610]b", {box}, 7, 7, "a[\u2610]xb"},
      {"a[\u2610]b", {box}, 4, 7, std::string(CHECK_BOX)},
      // A selection from inside the box to past it.
      {"a[\u2610]b", {box}, 4, 11, std::string(CHECK_BOX)},
      // An empty box: both edges coincide and the caret leaves after it.
      {"a[]b", {box}, 4, 4, "a[]xb"},
      // "a[cd]b": content start 4, end position 6.
      {"a[cd]b", {rich_locked}, 4, 4, "ax[cd]b"},
      {"a[cd]b", {rich_locked}, 6, 6, "a[cd]xb"},
      {"a[cd]b", {rich_locked}, 5, 5, std::string(CONTENTS)},
      {"a[cd]b", {control(ControlKind::RichText{}, ControlLock::SdtLocked)}, 5, 5, "a[cxd]b"},
      {"a[cd]b", {control(ControlKind::RichText{}, ControlLock::SdtContentLocked)}, 5, 5, std::string(CONTENTS)},
      {"a[cd]b", {control(ControlKind::DropDown{})}, 5, 5, "Choose an entry from the list."},
      {"a[cd]b", {control(ControlKind::Picture{})}, 5, 5, "This content control holds a picture."},
      {"a[cd]b", {control(ControlKind::ComboBox{})}, 5, 5, "a[cxd]b"},
      // Nested boxes sharing their edges: the caret leaves all three.
      {nested(3), {box, box, box}, 10, 10, "ax" + nested(3).substr(1)},
      {nested(3), {box, box, box}, 13, 13, nested(3).substr(0, nested(3).size() - 1) + "xb"},
      // Sixteen are left; the seventeenth still holds the caret and refuses.
      {nested(16), std::vector<ContentControl>(16, box), 1 + 16 * 3, 1 + 16 * 3, "ax" + nested(16).substr(1)},
      {nested(17), std::vector<ContentControl>(17, box), 1 + 17 * 3, 1 + 17 * 3, std::string(CHECK_BOX)},
  };
  for (const Case& c : cases) {
    Session s = session_of(c.pattern, c.controls);
    EXPECT_EQ(after(s, c.a, c.f, "text.insert", R"({"text":"x"})"), c.want) << c.pattern << " " << c.a << "-" << c.f;
  }
}

TEST(ControlGuards, RefusalIsTheLastErrorAndChangesNothing) {
  Session s = session_of("a[cd]b", {control(ControlKind::RichText{}, ControlLock::ContentLocked)});
  const doc::Paragraph before = *s.doc.body[0]->para();
  for (std::string_view id : {"text.insert", "edit.pasteText", "text.newParagraph"}) {
    select(s, 0, 5, 0, 5);
    s.clipboard_text = "x";
    auto r = s.run(id, params(R"({"text":"x"})"));
    ASSERT_FALSE(r) << id;
    EXPECT_EQ(r.error().to_string(), CONTENTS) << id;
    EXPECT_EQ(s.last_error, CONTENTS) << id;
    EXPECT_EQ(*s.doc.body[0]->para(), before) << id;
    EXPECT_EQ(sel_text(s), "0@5") << id;
  }
}

TEST(ControlGuards, TypingReplacesAShownPlaceholder) {
  for (std::string_view id : {"developer.richText", "developer.comboBox", "developer.datePicker"}) {
    Session s = session_of("");
    run_ok(s, id);
    ASSERT_TRUE(first(s).showing_placeholder) << id;
    EXPECT_EQ(style_at(s, 0, 3), "PlaceholderText") << id;
    select(s, 0, 5, 0, 5);
    run_ok(s, "text.insert", R"({"text":"Hi"})");
    EXPECT_EQ(body(s), "[Hi]") << id;
    EXPECT_EQ(style_at(s, 0, 3), "") << id;
    EXPECT_FALSE(first(s).showing_placeholder) << id;
    EXPECT_EQ(sel_text(s), "0@5") << id;
  }
}

TEST(ControlGuards, ASelectionLeavingThePlaceholdersControlIsTypedOverAsItIs) {
  Session s = session_of("z");
  run_ok(s, "developer.richText");
  ASSERT_EQ(body(s), "[Type here.]z");
  // From inside the placeholder to the end of the paragraph: the end anchor
  // stays, its partner being outside the deletion.
  EXPECT_EQ(after(s, 5, 17, "text.insert", R"({"text":"x"})"), "[Tyx]");
}

TEST(ControlGuards, EmptiedControlsGetTheirPlaceholderBack) {
  struct Case {
    std::string_view insert;
    std::string_view extra;
    std::string want;
  };
  const Case cases[] = {
      {"developer.richText", "", "[Type here.]"},
      {"developer.comboBox", "", "[Pick an option.]"},
      {"developer.datePicker", "", "[Pick a date.]"},
      {"developer.plainText", R"({"placeholder":"Your name"})", "[Your name]"},
  };
  for (const Case& c : cases) {
    Session s = session_of("");
    run_ok(s, c.insert);
    if (!c.extra.empty()) run_ok(s, "developer.properties", c.extra);
    ASSERT_EQ(body(s), c.want) << c.insert;
    select(s, 0, 3, 0, 3);
    run_ok(s, "text.insert", R"({"text":"a"})");
    ASSERT_EQ(body(s), "[a]") << c.insert;
    run_ok(s, "text.backspace");
    EXPECT_EQ(body(s), c.want) << c.insert;
    EXPECT_EQ(style_at(s, 0, 3), "PlaceholderText") << c.insert;
    EXPECT_TRUE(first(s).showing_placeholder) << c.insert;
    EXPECT_EQ(sel_text(s), "0@3") << c.insert;
  }
  // A check box has no placeholder: it stays empty.
  Session s = session_of("");
  run_ok(s, "developer.checkBox");
  EXPECT_EQ(after(s, 6, 6, "text.backspace"), "[]");
  EXPECT_FALSE(first(s).showing_placeholder);
  // Delete and cut restore the same way.
  for (std::string_view id : {"text.delete", "edit.cut"}) {
    Session t = session_of("");
    run_ok(t, "developer.richText");
    select(t, 0, 3, 0, 3);
    run_ok(t, "text.insert", R"({"text":"ab"})");
    EXPECT_EQ(after(t, 3, 5, id), "[Type here.]") << id;
  }
}

TEST(ControlGuards, PlaceholderStyleIsAddedOnce) {
  Session s = session_of("");
  const size_t styles = s.doc.styles->styles.size();
  ASSERT_FALSE(s.doc.styles->get("PlaceholderText"));
  run_ok(s, "developer.richText");
  select(s, 0, 16, 0, 16);
  run_ok(s, "developer.plainText");
  ASSERT_EQ(body(s), "[Type here.][Type here.]");
  ASSERT_EQ(s.doc.styles->styles.size(), styles + 1);
  const doc::Style* style = s.doc.styles->get("PlaceholderText");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->name, "Placeholder Text");
  EXPECT_EQ(style->kind, doc::StyleKind::Character);
  EXPECT_EQ(style->based_on, std::optional<std::string>("DefaultParagraphFont"));
  EXPECT_FALSE(style->next);
  EXPECT_FALSE(style->linked);
  EXPECT_EQ(style->priority, std::optional<uint32_t>(99));
  EXPECT_TRUE(style->builtin);
  EXPECT_FALSE(style->quick || style->hidden || style->locked);
  EXPECT_FALSE(style->table);
  doc::CharProps grey;
  grey.color = doc::TextColor::of(doc::Rgb{0x66, 0x66, 0x66});
  EXPECT_EQ(style->chr, grey);
  EXPECT_EQ(style->para, doc::ParaProps{});
}

TEST(ControlGuards, DeletionRespectsTheFourLocks) {
  // "a[cd]e": the contents are 4..6, the whole control 1..9.
  struct Case {
    ControlLock lock;
    std::string contents, whole, part;
  };
  const std::string edited(CONTENTS), deleted(NOT_DELETABLE);
  const Case cases[] = {
      {ControlLock::Unlocked, "a[Type here.]e", "ae", "a[d]e"},
      {ControlLock::SdtLocked, "a[Type here.]e", deleted, "a[d]e"},
      {ControlLock::ContentLocked, edited, "ae", edited},
      {ControlLock::SdtContentLocked, edited, deleted, edited},
  };
  for (const Case& c : cases) {
    const auto name = doc::CONTROL_LOCK_NAMES[static_cast<size_t>(c.lock)];
    Session s = session_of("a[cd]e", {control(ControlKind::RichText{}, c.lock)});
    EXPECT_EQ(after(s, 4, 6, "text.delete"), c.contents) << name;
    s = session_of("a[cd]e", {control(ControlKind::RichText{}, c.lock)});
    EXPECT_EQ(after(s, 1, 9, "text.delete"), c.whole) << name;
    s = session_of("a[cd]e", {control(ControlKind::RichText{}, c.lock)});
    EXPECT_EQ(after(s, 4, 5, "text.backspace"), c.part) << name;
    if (c.part == edited) {
      EXPECT_EQ(s.last_error, edited);
    }
  }
  // The first refusal wins: an outer locked control taken whole, an inner
  // one cut into.
  Session s = session_of("a[b[cd]e]f", {control(ControlKind::RichText{}, ControlLock::SdtLocked),
                                        control(ControlKind::RichText{}, ControlLock::ContentLocked)});
  EXPECT_EQ(after(s, 0, 18, "text.delete"), deleted);
  EXPECT_EQ(after(s, 8, 14, "text.delete"), edited);
}

TEST(ControlGuards, TargetByNameByPositionAndFromAHeader) {
  ContentControl a = control(ControlKind::RichText{});
  a.tag = "t";
  ContentControl b = a;
  b.title = "Second";
  ContentControl c = control(ControlKind::CheckBox{});
  c.tag = "box";
  // "[x][y] [z]": starts at 0, 7 and 15.
  Session s = session_of("[x][y] [z]", {a, b, c});
  auto start_of = [&](std::string_view p) {
    auto r = s.run("developer.control", params(p));
    return r ? std::to_string(r->get("start")->get("off")->u64_value()) : r.error().to_string();
  };
  const std::pair<std::string_view, std::string> cases[] = {
      {R"({"control":"t"})", "0"},
      {R"({"control":"Second"})", "7"},
      {R"({"control":"box"})", "15"},
      {R"({"control":"second"})", R"(no content control is called "second")"},
      {R"({"control":"a\"b\\c\n"})", R"(no content control is called "a\"b\\c\n")"},
      {R"({"at":{"block":0,"off":7}})", "7"},
      {R"({"at":{"block":0,"off":14}})", "7"},
      {R"({"at":{"block":0,"off":15}})", "15"},
      {R"({"at":"nowhere"})", "0"},
  };
  for (const auto& [p, want] : cases) {
    select(s, 0, 3, 0, 3);
    EXPECT_EQ(start_of(p), want) << p;
  }
  // Right in front of a start anchor and right behind an end anchor.
  select(s, 0, 15, 0, 15);
  EXPECT_EQ(start_of("{}"), "15");
  select(s, 0, 22, 0, 22);
  EXPECT_EQ(start_of("{}"), "15");
  // "[x][y] [z]" with the caret on the space between two controls' edges:
  // the one ending there.
  select(s, 0, 14, 0, 14);
  EXPECT_EQ(start_of("{}"), "7");

  Session plain = session_of("ab");
  EXPECT_EQ(outcome(plain, "developer.control"), "not available: the selection isn't in a content control");

  // From a header without such a control, the body's is found.
  doc::Part header;
  header.blocks.push_back(doc::para_block(doc::Paragraph::with_text("head", {})));
  s.doc.parts.emplace(1, std::move(header));
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::part(1), doc::Path::top(0), 2});
  EXPECT_EQ(start_of(R"({"control":"box"})"), "15");
}

TEST(ControlGuards, EnterIsRefusedOnlyBySingleLineTextCheckBoxesAndLists) {
  struct Case {
    ControlKind kind;
    bool refuses;
  };
  const Case cases[] = {
      {ControlKind::Text{.multi_line = false}, true},
      {ControlKind::Text{.multi_line = true}, false},
      {ControlKind::CheckBox{}, true},
      {ControlKind::DropDown{}, true},
      {ControlKind::ComboBox{}, false},
      {ControlKind::RichText{}, false},
      {ControlKind::Date{}, false},
  };
  for (const Case& c : cases) {
    Session s = session_of("[ab]", {control(c.kind)});
    select(s, 0, 4, 0, 4);
    EXPECT_EQ(cmd::controls::refuses_paragraph(s), c.refuses) << c.kind.name();
    // Enter in a refusing control changes nothing and takes no undo step.
    run_ok(s, "text.newParagraph");
    EXPECT_EQ(body(s), c.refuses ? "[ab]" : "[a|b]") << c.kind.name();
    EXPECT_EQ(s.undo_stack.size(), c.refuses ? 0u : 1u) << c.kind.name();
  }
  Session s = session_of("ab");
  select(s, 0, 1, 0, 1);
  EXPECT_FALSE(cmd::controls::refuses_paragraph(s));
}

}  // namespace
}  // namespace brivel::engine

namespace brivel::engine {
namespace {

using namespace controls_test;
using doc::ControlLock;

// A story with controls of every shape: nested inline ones, one over two
// paragraphs, block-level ones, one around a table and a table's own wrap,
// and controls inside cells.
Session every_shape() {
  std::vector<ContentControl> made;
  for (int k = 0; k < 24; ++k) {
    ContentControl c = control(k % 3 == 0 ? ControlKind(ControlKind::CheckBox{}) : ControlKind(ControlKind::RichText{}),
                               static_cast<ControlLock>(k % 4));
    c.tag = "c" + std::to_string(k);
    made.push_back(c);
  }
  auto take = [&](size_t n) {
    std::vector<ContentControl> out(made.begin(), made.begin() + static_cast<ptrdiff_t>(n));
    made.erase(made.begin(), made.begin() + static_cast<ptrdiff_t>(n));
    return out;
  };
  doc::Document d;
  d.body.clear();
  auto add = [&](doc::Paragraph p) { d.body.push_back(doc::para_block(std::move(p))); };
  add(para_of("a[b[c]d]e[]f", take(3)));
  add(para_of("g[h", take(1)));
  add(para_of("i]j"));
  add(para_of("[[k]]", take(2)));
  add(para_of("[l", take(1)));
  auto table_with = [&](std::string_view cell, size_t controls) {
    doc::Table t = doc::Table::make(1, 2, 200);
    t.rows[0].cells[0].blocks = {doc::para_block(para_of(cell, take(controls)))};
    t.rows[0].cells[1].blocks = {doc::para_block(para_of("[m", take(1))), doc::para_block(para_of("n]"))};
    return t;
  };
  d.body.push_back(doc::make_block(doc::Block(table_with("o[p]q", 1))));
  add(para_of("r]s"));
  doc::Table wrapped = table_with("[t]", 1);
  wrapped.controls.open.push_back(take(1)[0]);
  wrapped.controls.close = 1;
  d.body.push_back(doc::make_block(doc::Block(std::move(wrapped))));
  add(para_of("u[v]w", take(1)));
  return session_of_document(std::move(d));
}

std::vector<doc::Path> paths_of(const Session& s) {
  std::vector<doc::Path> out;
  for (uint32_t b = 0; b < s.doc.body.size(); ++b) {
    if (s.doc.body[b]->para()) out.push_back(doc::Path::top(b));
    if (const doc::Table* t = s.doc.body[b]->table()) {
      for (uint32_t c = 0; c < t->rows[0].cells.size(); ++c) {
        for (uint32_t k = 0; k < t->rows[0].cells[c].blocks.size(); ++k) out.push_back(doc::Path{b, 0, c, k});
      }
    }
  }
  return out;
}

std::vector<uint64_t> boundaries(const doc::Paragraph& p) {
  std::vector<uint64_t> out{0};
  while (out.back() < p.text.size()) out.push_back(p.next_boundary(out.back()));
  return out;
}

TEST(ControlGuards, LookupsAgreeWithTheWholeStorysPairing) {
  Session s = every_shape();
  const std::vector<doc::ControlRange> all = ranges(s);
  ASSERT_GE(all.size(), 10u);
  size_t checked = 0;
  for (const doc::Path& path : paths_of(s)) {
    const doc::Paragraph* p = s.doc.para(doc::StoryRef::body(), path);
    ASSERT_TRUE(p);
    const std::vector<uint64_t> offs = boundaries(*p);
    for (uint64_t off : offs) {
      const doc::Pos pos{doc::StoryRef::body(), path, off};
      const auto want = s.doc.control_at(pos);
      const auto got = cmd::controls::control_around(s, pos);
      ASSERT_EQ(got.has_value(), want.has_value()) << path.to_string() << "@" << off;
      if (want) {
        EXPECT_EQ(got->start, want->start) << path.to_string() << "@" << off;
        EXPECT_EQ(got->end, want->end) << path.to_string() << "@" << off;
        EXPECT_EQ(got->control, want->control) << path.to_string() << "@" << off;
        ++checked;
      }
    }
    // Every deletion inside the paragraph: refused exactly as a check of
    // every control of the story in pairing order refuses it.
    for (size_t i = 0; i < offs.size(); ++i) {
      for (size_t j = i + 1; j < offs.size(); ++j) {
        const doc::Pos a{doc::StoryRef::body(), path, offs[i]};
        const doc::Pos b{doc::StoryRef::body(), path, offs[j]};
        std::string want;
        for (const doc::ControlRange& r : all) {
          const doc::Pos after{r.end.story, r.end.path, r.end.off + 3};
          const bool whole = a <= r.start && b >= after;
          const bool cuts = !whole && a < r.end && b > r.content_start();
          const bool no_delete =
              r.control.lock == ControlLock::SdtLocked || r.control.lock == ControlLock::SdtContentLocked;
          const bool no_edit =
              r.control.lock == ControlLock::ContentLocked || r.control.lock == ControlLock::SdtContentLocked;
          if (whole && no_delete) want = "This content control can't be deleted.";
          if (cuts && no_edit) want = "The contents of this content control can't be edited.";
          if (!want.empty()) break;
        }
        auto got = cmd::controls::check_delete(s, a, b);
        EXPECT_EQ(got ? "" : got.error().message(), want) << path.to_string() << " " << offs[i] << "-" << offs[j];
      }
    }
  }
  EXPECT_GT(checked, 20u);
}

}  // namespace
}  // namespace brivel::engine

namespace brivel::engine {
namespace {

using namespace controls_test;

// A story long enough to span several chunks of the block list, with
// controls that open in one chunk and close chunks later, nested ones,
// an open that never closes, a close that opens nothing, and a wrapped
// table: the lookup steps over whole chunks by their unpaired markers and
// must pair exactly as the walk of the whole story does, with every chunk
// checked and with one changed since.
TEST(ControlGuards, LongStoriesPairAcrossChunksAsTheWholeStoryDoes) {
  std::map<size_t, std::string> marks = {
      {3, "a[b"},     {10, "c]d"},   {200, "[e"},   {255, "[f"}, {256, "g]"},  {257, "h[i]j"}, {600, "k]"},
      {601, "]stray"}, {700, "[l"},  {900, "[[m"},  {901, "n]"}, {1400, "o]"}, {1401, "[never"},
  };
  doc::Document d;
  d.body.clear();
  for (size_t b = 0; b < 1500; ++b) {
    if (b == 800) {
      doc::Table t = doc::Table::make(1, 1, 200);
      t.controls.open.push_back(control(ControlKind(ControlKind::RichText{})));
      t.controls.close = 1;
      d.body.push_back(doc::make_block(doc::Block(std::move(t))));
      continue;
    }
    auto it = marks.find(b);
    const std::string pattern = it == marks.end() ? "x" : it->second;
    std::vector<ContentControl> made;
    for (char c : pattern) {
      if (c == '[') made.push_back(control(ControlKind(ControlKind::RichText{})));
    }
    for (size_t k = 0; k < made.size(); ++k) made[k].tag = "p" + std::to_string(b) + "." + std::to_string(k);
    d.body.push_back(doc::para_block(para_of(pattern, std::move(made))));
  }
  Session s = session_of_document(std::move(d));
  s.doc.body.mark_checked();
  ASSERT_GT(s.doc.body.chunk_count(), 3u);

  // Read through a const list: mutable access would clear the marks.
  const doc::BlockList& blocks = s.doc.body;
  auto agree = [&](const char* when) {
    size_t inside = 0;
    for (uint32_t b = 0; b < blocks.size(); ++b) {
      const doc::Paragraph* p = blocks[b]->para();
      if (!p) continue;
      for (uint64_t off : boundaries(*p)) {
        const doc::Pos pos{doc::StoryRef::body(), doc::Path::top(b), off};
        const auto want = s.doc.control_at(pos);
        const auto got = cmd::controls::control_around(s, pos);
        ASSERT_EQ(got.has_value(), want.has_value()) << when << " " << b << "@" << off << " got " << (got ? got->control.tag + " " + got->start.path.to_string() + ".." + got->end.path.to_string() : std::string());
        if (!want) continue;
        ++inside;
        EXPECT_EQ(got->start, want->start) << when << " " << b << "@" << off;
        EXPECT_EQ(got->end, want->end) << when << " " << b << "@" << off;
        EXPECT_EQ(got->control.tag, want->control.tag) << when << " " << b << "@" << off;
      }
    }
    EXPECT_GT(inside, 1000u) << when;
  };
  agree("checked");
  for (size_t k = 0; k < blocks.chunk_count(); ++k) EXPECT_NE(blocks.chunk(k).stamp, 0u) << k;
  // A change clears its chunk's mark: that chunk is walked block by block
  // while the others are still stepped over.
  auto& changed = s.doc.body[650];
  changed.make_mut();
  agree("one chunk changed");
}

}  // namespace
}  // namespace brivel::engine
