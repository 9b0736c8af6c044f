// Undo and redo, cut, copy and paste, the Clipboard pane and the format
// painter, run through Session::run with the whole command table.

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/edit/clip_history.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/codec.h"
#include "json/reader.h"
#include "cmd_support.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using doc::Pos;
using namespace cmd_test;

std::vector<std::string> previews(const Session& s) {
  std::vector<std::string> out;
  for (const cmd::edit::ClipItem& item : s.clip_history.items) out.push_back(item.text);
  return out;
}

TEST(EditTable, RowsInOrderWithTheirFlags) {
  const auto specs = cmd::edit::specs();
  const char* ids[] = {"edit.undo",          "edit.redo",           "edit.cut",
                       "edit.copy",          "edit.paste",          "edit.pasteText",
                       "edit.pasteMerge",    "edit.clipboardPane",  "edit.clipboardItems",
                       "edit.pasteClipboardItem", "edit.pasteAllClipboard", "edit.deleteClipboardItem",
                       "edit.clearClipboard", "edit.find",         "edit.advancedFind",
                       "edit.findNext",      "edit.findPrevious",   "edit.replace",
                       "edit.replaceAll",    "edit.goto",           "edit.goBack",
                       "edit.formatPainter", "edit.copyFormat",
                       "edit.pasteFormat"};
  ASSERT_EQ(specs.size(), std::size(ids));
  for (size_t i = 0; i < specs.size(); ++i) {
    EXPECT_EQ(specs[i].id, ids[i]);
    const std::string_view id = specs[i].id;
    const bool mutates = id == "edit.cut" || id == "edit.paste" || id == "edit.pasteText" || id == "edit.pasteMerge" ||
                         id == "edit.pasteClipboardItem" || id == "edit.pasteAllClipboard" ||
                         id == "edit.pasteFormat" || id == "edit.replace" || id == "edit.replaceAll";
    EXPECT_EQ(specs[i].mutates, mutates) << id;
  }
}

TEST(Clipboard, CopyAndCutRefusalsAndResults) {
  Session s = real_session({"alpha beta", "gamma"});
  EXPECT_EQ(outcome(s, "edit.copy"), R"({"text":""})");
  EXPECT_FALSE(s.clipboard);
  EXPECT_TRUE(s.clip_history.items.empty());
  EXPECT_EQ(outcome(s, "edit.cut"), "not available: edit.cut: nothing is selected");
  EXPECT_EQ(outcome(s, "edit.paste"), "the clipboard is empty");
  EXPECT_EQ(outcome(s, "edit.pasteClipboardItem", R"({"index":0})"),
            "not available: edit.pasteClipboardItem: the Clipboard pane is empty");

  select(s, 0, 6, 1, 3);
  EXPECT_EQ(outcome(s, "edit.copy"), R"({"text":"beta\ngam"})");
  EXPECT_EQ(s.clipboard_text, "beta\ngam");
  EXPECT_EQ(outcome(s, "edit.cut"), R"({"text":"beta\ngam"})");
  EXPECT_EQ(test::body_text(s), "alpha ma");
  // The same piece twice in a row is one item.
  EXPECT_EQ(previews(s), std::vector<std::string>{"beta\ngam"});
  EXPECT_EQ(s.undo_stack.size(), 1u);
}

TEST(Clipboard, HistoryKeepsTheNewest24AndSkipsRepeatsOfTheNewestOnly) {
  Session s = real_session({"a b c d e f g h i j k l m n o p q r s t u v w x y z"});
  auto copy_word = [&](uint64_t off) {
    select(s, 0, off, 0, off + 1);
    MUST(s.run("edit.copy", json::Value::object()));
  };
  copy_word(0);
  copy_word(2);
  copy_word(0);
  EXPECT_EQ(previews(s), (std::vector<std::string>{"a", "b", "a"}));
  for (uint64_t k = 0; k < 26; ++k) copy_word(2 * k);
  ASSERT_EQ(s.clip_history.items.size(), 24u);
  EXPECT_EQ(s.clip_history.items.front().text, "z");
  EXPECT_EQ(s.clip_history.items.back().text, "c");
}

TEST(Clipboard, WeightsBoundEachItemAndTheTotal) {
  using cmd::edit::clip_weight;
  // 2 × bytes + 256 × (line feeds + blocks + parts + 1).
  doc::Fragment two = doc::Fragment::from_text("ab\ncd");
  EXPECT_EQ(clip_weight(two, "ab\ncd"), 2u * 5 + 256u * (1 + 2 + 0 + 1));

  // A piece of weight 4,194,305 is the clipboard but no history item.
  const size_t limit_bytes = (cmd::edit::CLIP_ITEM_WEIGHT - 512) / 2;
  Session s = real_session({std::string(limit_bytes + 1, 'x'), std::string(limit_bytes, 'y')});
  select(s, 0, 0, 0, limit_bytes + 1);
  MUST(s.run("edit.copy", json::Value::object()));
  EXPECT_EQ(clip_weight(*s.clipboard, s.clipboard_text), cmd::edit::CLIP_ITEM_WEIGHT + 2);
  EXPECT_TRUE(s.clip_history.items.empty());
  EXPECT_EQ(s.clipboard_text.size(), limit_bytes + 1);
  // Exactly the limit is kept.
  select(s, 1, 0, 1, limit_bytes);
  MUST(s.run("edit.copy", json::Value::object()));
  EXPECT_EQ(s.clip_history.items.size(), 1u);

  // Seven items of 4 MiB exceed 24 MiB: the oldest go, the newest stays.
  cmd::edit::ClipHistory history;
  for (char c = 'a'; c < 'h'; ++c) {
    const std::string text(limit_bytes, c);
    history.add(doc::Fragment::from_text(text), text);
  }
  ASSERT_EQ(history.items.size(), 6u);
  EXPECT_EQ(history.items.front().text[0], 'g');
  EXPECT_EQ(history.items.back().text[0], 'b');
}

TEST(Clipboard, Previews) {
  struct Case {
    std::string text;
    std::string preview;
  };
  std::string sixty;
  for (int k = 0; k < 60; ++k) sixty += (k ? " ab" : "ab");
  std::string forty;
  for (int k = 0; k < 40; ++k) forty += (k ? " ab" : "ab");
  const Case cases[] = {
      {std::string(130, 'w'), std::string(120, 'w') + "\u2026"},
      {sixty, forty + " \u2026"},
      {"one\n\ttwo  \xEF\xBF\xBC three\xC2\xA0" "four", "one two three four"},
      {"  ", ""},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
  };
  for (const Case& c : cases) {
    cmd::edit::ClipItem item{doc::Fragment::from_text(c.text), c.text, 0};
    EXPECT_EQ(item.preview(), c.preview) << c.text;
  }
  cmd::edit::ClipHistory history;
  history.add(doc::Fragment::from_text("x"), "\xC3\xA9\xEF\xBF\xBC" "a");
  EXPECT_EQ(history.describe().to_compact(), R"([{"chars":3,"index":0,"objects":1,"preview":"é a"}])");
}

TEST(Clipboard, PaneCommandsAndIndexParameter) {
  Session s = real_session({"one two three"});
  for (auto [from, to] : {std::pair<uint64_t, uint64_t>{0, 3}, {4, 7}, {8, 13}}) {
    select(s, 0, from, 0, to);
    MUST(s.run("edit.copy", json::Value::object()));
  }
  struct Case {
    const char* id;
    const char* params;
    const char* outcome;
  };
  const Case cases[] = {
      {"edit.deleteClipboardItem", "{}", "bad parameters: `index` (number, 0 = newest) is required"},
      {"edit.deleteClipboardItem", R"({"index":-1})", "bad parameters: `index` (number, 0 = newest) is required"},
      {"edit.deleteClipboardItem", R"({"index":"1"})", "bad parameters: `index` (number, 0 = newest) is required"},
      {"edit.deleteClipboardItem", R"({"index":3})", "bad parameters: no clipboard item 3 (there are 3)"},
      {"edit.deleteClipboardItem", R"({"index":1e300})",
       "bad parameters: no clipboard item 18446744073709551615 (there are 3)"},
      {"edit.clipboardPane", R"({"value":"yes"})", R"({"count":3,"value":true})"},
      {"edit.clipboardPane", R"({"value":true})", R"({"count":3,"value":true})"},
      {"edit.clipboardPane", "{}", R"({"count":3,"value":false})"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(s, c.id, c.params), c.outcome) << c.id << " " << c.params;

  // 1.9 is item 1 ("two").
  EXPECT_EQ(outcome(s, "edit.deleteClipboardItem", R"({"index":1.9})"),
            R"([{"chars":5,"index":0,"objects":0,"preview":"three"},{"chars":3,"index":1,"objects":0,"preview":"one"}])");
  EXPECT_EQ(outcome(s, "edit.clearClipboard"), "[]");
  // The clipboard itself stays.
  s.sel = Selection::caret(Pos::body(0, 0));
  MUST(s.run("edit.paste", json::Value::object()));
  EXPECT_EQ(test::body_text(s), "threeone two three");
}

TEST(Clipboard, PasteAllInCopyOrderAndPasteItemLeavesTheClipboard) {
  Session s = real_session({"A B", ""});
  select(s, 0, 0, 0, 1);
  MUST(s.run("edit.copy", json::Value::object()));
  select(s, 0, 2, 0, 3);
  MUST(s.run("edit.copy", json::Value::object()));
  s.sel = Selection::caret(Pos::body(1, 0));
  EXPECT_EQ(outcome(s, "edit.pasteAllClipboard"),
            R"({"anchor":{"off":2,"path":[1],"story":"body"},"focus":{"off":2,"path":[1],"story":"body"}})");
  EXPECT_EQ(test::body_text(s), "A B|AB");
  MUST(s.run("edit.pasteClipboardItem", params(R"({"index":1})")));
  EXPECT_EQ(test::body_text(s), "A B|ABA");
  EXPECT_EQ(s.clipboard->plain_text(), "B");
}

TEST(Clipboard, PasteTextParameterAndPlainPastes) {
  Session s = real_session({"Hello world"});
  // A bold "world" copied; pasting its own text gives the formatted piece.
  select(s, 0, 6, 0, 11);
  ASSERT_TRUE(s.doc.format_range(Pos::body(0, 6), Pos::body(0, 11), [](doc::CharProps& c) { c.bold = true; }));
  MUST(s.run("edit.copy", json::Value::object()));
  s.sel = Selection::caret(Pos::body(0, 0));
  MUST(s.run("edit.paste", params(R"({"text":"world"})")));
  EXPECT_EQ(s.doc.body[0]->para()->props_at(1).bold, std::optional<bool>(true));
  MUST(s.run("edit.paste", params(R"({"text":"x"})")));
  EXPECT_EQ(s.doc.body[0]->para()->props_at(6).bold, std::nullopt);
  EXPECT_EQ(test::body_text(s), "worldxHello world");

  // CRLF, then LF: three paragraphs; pasteMerge gives the same document.
  Session a = real_session({""});
  Session b = real_session({""});
  MUST(a.run("edit.pasteText", params(R"({"text":"one\r\ntwo\nthree"})")));
  MUST(b.run("edit.pasteMerge", params(R"({"text":"one\r\ntwo\nthree"})")));
  EXPECT_EQ(test::body_text(a), "one|two|three");
  EXPECT_EQ(json::to_pretty(a.doc), json::to_pretty(b.doc));
  // No text and an empty clipboard: the selection goes, nothing comes.
  Session c = real_session({"abc"});
  select(c, 0, 1, 0, 2);
  MUST(c.run("edit.pasteText", json::Value::object()));
  EXPECT_EQ(test::body_text(c), "ac");
}

TEST(Clipboard, UndoAndRedoGiveTheDocumentsBackByteForByte) {
  Session s = real_session({"first", "second"});
  const std::string start = json::to_pretty(s.doc);
  select(s, 0, 1, 1, 2);
  MUST(s.run("edit.cut", json::Value::object()));
  const std::string cut = json::to_pretty(s.doc);
  s.sel = Selection::caret(Pos::body(0, 1));
  MUST(s.run("edit.paste", json::Value::object()));
  const std::string pasted = json::to_pretty(s.doc);
  EXPECT_EQ(outcome(s, "edit.undo"),
            R"({"anchor":{"off":1,"path":[0],"story":"body"},"focus":{"off":1,"path":[0],"story":"body"},"undone":true})");
  EXPECT_EQ(json::to_pretty(s.doc), cut);
  MUST(s.run("edit.undo", json::Value::object()));
  EXPECT_EQ(json::to_pretty(s.doc), start);
  MUST(s.run("edit.redo", json::Value::object()));
  MUST(s.run("edit.redo", json::Value::object()));
  EXPECT_EQ(json::to_pretty(s.doc), pasted);
  // Neither copy nor paste history is part of undo.
  EXPECT_EQ(previews(s), std::vector<std::string>{"irst\nse"});
}

TEST(Clipboard, UndoAndRedoWithNothingToDoSaySo) {
  Session s = real_session({"text"});
  s.sel = Selection::caret(Pos::body(0, 2));
  const std::string caret = R"("anchor":{"off":2,"path":[0],"story":"body"},"focus":{"off":2,"path":[0],"story":"body"})";
  EXPECT_EQ(outcome(s, "edit.undo"), "{" + caret + R"(,"message":"nothing to undo","undone":false})");
  EXPECT_EQ(outcome(s, "edit.redo"), "{" + caret + R"(,"message":"nothing to redo","redone":false})");
  // One real step each way, then nothing again.
  MUST(s.run("format.bold", json::Value::object()));
  EXPECT_EQ(outcome(s, "edit.undo"), "{" + caret + R"(,"undone":true})");
  EXPECT_EQ(outcome(s, "edit.undo"), "{" + caret + R"(,"message":"nothing to undo","undone":false})");
  EXPECT_EQ(outcome(s, "edit.redo"), "{" + caret + R"(,"redone":true})");
  EXPECT_EQ(outcome(s, "edit.redo"), "{" + caret + R"(,"message":"nothing to redo","redone":false})");
}

TEST(Clipboard, UndoNeverStepsAcrossAChangeOfProtection) {
  Session s = real_session({"text"});
  s.checkpoint("Protect");
  s.doc.settings.protection = "readOnly";
  EXPECT_EQ(outcome(s, "edit.undo"),
            "not available: edit.undo: use Stop Protection to lift the document's protection");
  // A step with the same protection is allowed.
  s.checkpoint("Same");
  EXPECT_NE(outcome(s, "edit.undo").find("anchor"), std::string::npos);
  EXPECT_EQ(outcome(s, "edit.redo").find("not available"), std::string::npos);
  // Unprotected: never refused.
  Session t = real_session({"text"});
  t.checkpoint("Unprotected");
  EXPECT_EQ(outcome(t, "edit.undo").find("not available"), std::string::npos);
}

TEST(Clipboard, TrackedPasteMarksRunsAndNewParagraphMarks) {
  Session s = real_session({"ab", "cd"});
  select(s, 0, 0, 1, 1);
  MUST(s.run("edit.copy", json::Value::object()));
  s.doc.settings.track_changes = true;
  s.sel = Selection::caret(Pos::body(1, 2));
  MUST(s.run("edit.paste", json::Value::object()));
  EXPECT_EQ(test::body_text(s), "ab|cdab|c");
  const doc::Paragraph& second = *s.doc.body[1]->para();
  ASSERT_TRUE(second.props_at(3).ins);
  EXPECT_FALSE(second.props_at(1).ins);
  // The mark of the paragraph the paste split is an insertion.
  EXPECT_TRUE(second.mark->ins);
  EXPECT_FALSE(s.doc.body[2]->para()->mark->ins);
}

// "before", a table of these rows at block 1, "after".
Session with_table(const std::vector<std::vector<std::string>>& rows) {
  Session s = real_session({"before", "after"});
  doc::Table t = doc::Table::make(static_cast<uint32_t>(rows.size()), 2, 144);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < 2; ++c) {
      t.rows[r].cells[c].blocks[0] = Arc<doc::Block>(doc::Block(doc::Paragraph::with_text(rows[r][c], {})));
    }
  }
  MUST(s.doc.insert_block(doc::StoryRef::body(), doc::Path::top(1), doc::Block(std::move(t))));
  return s;
}

// The body as its blocks: paragraphs by text ("_" when empty), tables as
// rows of cell texts.
std::string blocks_of(const Session& s) {
  std::string out;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    if (!out.empty()) out += " ";
    if (const doc::Table* t = s.doc.body[k]->table()) {
      out += "[";
      for (size_t r = 0; r < t->rows.size(); ++r) {
        out += r ? "/" : "";
        for (size_t c = 0; c < t->rows[r].cells.size(); ++c) {
          out += c ? "|" : "";
          out += t->rows[r].cells[c].blocks[0]->para()->text;
        }
      }
      out += "]";
    } else {
      const std::string& text = s.doc.body[k]->para()->text;
      out += text.empty() ? "_" : text;
    }
  }
  return out;
}

// Rows selected whole, or the whole table, are table content: cut and copied
// as rows and pasted as a table. A selection that covers less stays text.
TEST(Clipboard, WholeRowsAndTablesAreCutAndCopiedAsTables) {
  struct Case {
    const char* select;  // command that selects, with the caret in row 1 cell 1
    const char* command;
    const char* text;       // the copied text
    const char* left;       // the body after the cut or copy
    const char* pasted;     // the body after pasting at the start of "after"
  };
  const Case cases[] = {
      {"table.selectTable", "edit.cut", "a\tb\nc\td\ne\tf", "before after", "before _ [a|b/c|d/e|f] after"},
      {"table.selectTable", "edit.copy", "a\tb\nc\td\ne\tf", "before [a|b/c|d/e|f] after",
       "before [a|b/c|d/e|f] _ [a|b/c|d/e|f] after"},
      {"table.selectRow", "edit.cut", "c\td", "before [a|b/e|f] after", "before [a|b/e|f] _ [c|d] after"},
      {"table.selectRow", "edit.copy", "c\td", "before [a|b/c|d/e|f] after",
       "before [a|b/c|d/e|f] _ [c|d] after"},
      // One cell is text: its characters go, the grid stays.
      {"table.selectCell", "edit.cut", "d", "before [a|b/c|/e|f] after", "before [a|b/c|/e|f] dafter"},
  };
  for (const Case& c : cases) {
    Session s = with_table({{"a", "b"}, {"c", "d"}, {"e", "f"}});
    s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 1, 1, 0}, 0});
    ASSERT_EQ(outcome(s, c.select).substr(0, 1), "{") << c.select;
    EXPECT_EQ(outcome(s, c.command), json::Value::object({{"text", json::Value(c.text)}}).to_compact())
        << c.select << " " << c.command;
    EXPECT_EQ(blocks_of(s), c.left) << c.select << " " << c.command;
    s.sel = Selection::caret(Pos::body(static_cast<uint32_t>(s.doc.body.size() - 1), 0));
    ASSERT_EQ(outcome(s, "edit.paste").substr(0, 1), "{") << c.select << " " << c.command;
    EXPECT_EQ(blocks_of(s), c.pasted) << c.select << " " << c.command;
  }

  // A cut of rows leaves the caret at the start of the row now in their place.
  Session s = with_table({{"a", "b"}, {"c", "d"}, {"e", "f"}});
  s.sel = Selection{doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0},
                    doc::Pos{doc::StoryRef::body(), doc::Path{1, 1, 1, 0}, 1}};
  ASSERT_EQ(outcome(s, "edit.cut"), R"({"text":"a\tb\nc\td"})");
  EXPECT_EQ(blocks_of(s), "before [e|f] after");
  EXPECT_EQ(s.sel.focus, (doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0}));
  // Undo gives the rows back.
  ASSERT_TRUE(s.run("edit.undo", params("{}")));
  EXPECT_EQ(blocks_of(s), "before [a|b/c|d/e|f] after");
}

TEST(Painter, PickToggleStickyAndPaint) {
  Session s = real_session({"bold italic", "plain text here"});
  ASSERT_TRUE(s.doc.format_range(Pos::body(0, 0), Pos::body(0, 4), [](doc::CharProps& c) { c.bold = true; }));
  ASSERT_TRUE(s.doc.format_range(Pos::body(0, 4), Pos::body(0, 11), [](doc::CharProps& c) { c.italic = true; }));
  ASSERT_TRUE(s.doc.format_paragraphs(Pos::body(0, 0), Pos::body(0, 0),
                                      [](doc::ParaProps& p) { p.align = doc::Align::Center; }));

  // At the boundary the run after the caret gives the formatting.
  s.sel = Selection::caret(Pos::body(0, 4));
  EXPECT_EQ(outcome(s, "edit.formatPainter"), R"({"active":true})");
  EXPECT_EQ(s.painter->chars.italic, std::optional<bool>(true));
  EXPECT_EQ(outcome(s, "edit.formatPainter"), R"({"active":false})");
  MUST(s.run("edit.copyFormat", json::Value::object()));
  EXPECT_EQ(outcome(s, "edit.formatPainter"), R"({"active":false})");
  // At the paragraph's end: the mark.
  s.sel = Selection::caret(Pos::body(0, 11));
  MUST(s.run("edit.copyFormat", json::Value::object()));
  EXPECT_EQ(s.painter->chars.italic, std::nullopt);

  // One-shot: the second paste fails.
  select(s, 0, 0, 0, 1);
  MUST(s.run("edit.copyFormat", json::Value::object()));
  select(s, 1, 6, 1, 10);
  MUST(s.run("edit.pasteFormat", json::Value::object()));
  const doc::Paragraph* plain = s.doc.body[1]->para();
  EXPECT_EQ(plain->props_at(7).bold, std::optional<bool>(true));
  // Mid-paragraph: the paragraph keeps its alignment.
  EXPECT_FALSE(plain->props->align);
  EXPECT_EQ(outcome(s, "edit.pasteFormat"), "no formatting copied");

  // Sticky: repeatable; from offset 0 the paragraph takes P.
  s.sel = Selection::caret(Pos::body(0, 0));
  MUST(s.run("edit.formatPainter", params(R"({"sticky":true})")));
  select(s, 1, 0, 1, 5);
  MUST(s.run("edit.pasteFormat", json::Value::object()));
  MUST(s.run("edit.pasteFormat", json::Value::object()));
  EXPECT_EQ(s.doc.body[1]->para()->props->align, std::optional<doc::Align>(doc::Align::Center));
  EXPECT_TRUE(s.painter);
}

// Characters picked inside one paragraph carry their character formatting
// only: painted onto a list item, even from its start or at a caret, the
// item keeps its style, list and indents. A caret or a selection across
// paragraphs picks the paragraph's formatting too.
TEST(Painter, CharactersInsideOneParagraphCarryNoParagraphFormatting) {
  struct Case {
    uint32_t from_block;
    uint64_t from_off;
    uint32_t to_block;
    uint64_t to_off;
    bool caret_target;  // paint at a caret in the item, else over its first six characters
    bool keeps_list;
  };
  const Case cases[] = {
      {0, 0, 0, 5, false, true},   // five characters of one paragraph
      {0, 2, 0, 9, true, true},    // the same, painted at a caret
      {0, 0, 0, 16, false, true},  // the whole text of one paragraph, without its mark
      {0, 0, 0, 0, false, false},  // a caret picks the paragraph too
      {0, 0, 1, 0, false, false},  // so does a selection into the next paragraph
  };
  for (const Case& c : cases) {
    Session s = real_session({"bold words here!", "plain", "item text here"});
    ASSERT_TRUE(s.doc.format_range(Pos::body(0, 0), Pos::body(0, 16), [](doc::CharProps& p) { p.bold = true; }));
    ASSERT_TRUE(s.doc.format_paragraphs(Pos::body(2, 0), Pos::body(2, 0), [](doc::ParaProps& p) {
      p.style = std::string("ListParagraph");
      p.numbering = doc::NumRef{1, 0};
      p.indent_left = 36;
    }));
    s.doc.numbering.add_list(doc::ListKind(doc::ListKind::Bullet));
    const doc::ParaProps item = *s.doc.body[2]->para()->props;
    select(s, c.from_block, c.from_off, c.to_block, c.to_off);
    MUST(s.run("edit.copyFormat", json::Value::object()));
    if (c.caret_target) {
      s.sel = Selection::caret(Pos::body(2, 2));
    } else {
      select(s, 2, 0, 2, 6);
    }
    MUST(s.run("edit.pasteFormat", json::Value::object()));
    const doc::Paragraph* painted = s.doc.body[2]->para();
    EXPECT_EQ(painted->props_at(1).bold, std::optional<bool>(true)) << c.from_off << "-" << c.to_off;
    EXPECT_EQ(*painted->props == item, c.keeps_list) << c.from_block << ":" << c.from_off << "-" << c.to_block
                                                     << ":" << c.to_off;
  }
}

// A link is not formatting: painting at a caret or over a selection keeps
// the painted text's link and gives text without one none, also when the
// formatting was picked from a link.
TEST(Painter, PaintKeepsTheHyperlinkAndMakesNone) {
  Session s = real_session({"see the site now", "x"});
  ASSERT_TRUE(s.doc.format_range(Pos::body(0, 8), Pos::body(0, 12), [](doc::CharProps& c) {
    c.link = std::string("https://example.com/");
  }));
  ASSERT_TRUE(s.doc.format_range(Pos::body(1, 0), Pos::body(1, 1), [](doc::CharProps& c) { c.bold = true; }));
  s.sel = Selection::caret(Pos::body(1, 0));
  MUST(s.run("edit.formatPainter", params(R"({"sticky":true})")));
  s.sel = Selection::caret(Pos::body(0, 9));
  MUST(s.run("edit.pasteFormat", json::Value::object()));
  const doc::Paragraph* para = s.doc.body[0]->para();
  EXPECT_EQ(para->props_at(10).bold, std::optional<bool>(true));
  EXPECT_TRUE(para->props_at(10).link);
  EXPECT_FALSE(para->props_at(2).bold);
  // Over a selection: the whole paragraph, link and all.
  select(s, 0, 0, 0, 16);
  MUST(s.run("edit.pasteFormat", json::Value::object()));
  const doc::Paragraph* whole = s.doc.body[0]->para();
  EXPECT_EQ(whole->props_at(10).bold, std::optional<bool>(true));
  ASSERT_TRUE(whole->props_at(10).link);
  EXPECT_EQ(*whole->props_at(10).link, "https://example.com/");
  EXPECT_EQ(whole->props_at(2).bold, std::optional<bool>(true));
  EXPECT_FALSE(whole->props_at(2).link);

  // Picked from the link and painted on plain text: no link comes along.
  s.painter.reset();
  s.sel = Selection::caret(Pos::body(0, 9));
  MUST(s.run("edit.copyFormat", json::Value::object()));
  select(s, 1, 0, 1, 1);
  MUST(s.run("edit.pasteFormat", json::Value::object()));
  EXPECT_FALSE(s.doc.body[1]->para()->props_at(0).link);
}

}  // namespace
}  // namespace brivel::engine

namespace brivel::engine {
namespace {

using namespace cmd_test;

TEST(Clipboard, EveryChangeUndoesToTheSameJsonAndRedoesToTheChangedOne) {
  const char* calls[][2] = {
      {"edit.cut", "{}"},
      {"edit.paste", "{}"},
      {"edit.paste", R"({"text":"x\r\ny"})"},
      {"edit.pasteText", R"({"text":"a\nb"})"},
      {"edit.pasteMerge", "{}"},
      {"edit.pasteClipboardItem", R"({"index":0})"},
      {"edit.pasteAllClipboard", "{}"},
      {"edit.pasteFormat", "{}"},
      {"edit.pasteSpecial", R"({"as":"formatted"})"},
      {"edit.pasteSpecial", R"({"as":"text","text":"p\nq"})"},
  };
  for (const auto& call : calls) {
    Session s = real_session({"Alpha beta", "gamma delta"});
    ASSERT_TRUE(s.doc.format_range(doc::Pos::body(0, 0), doc::Pos::body(0, 5), [](doc::CharProps& c) {
      c.bold = true;
    }));
    select(s, 0, 2, 1, 3);
    MUST(s.run("edit.copy", json::Value::object()));
    MUST(s.run("edit.copyFormat", json::Value::object()));
    // Pasting the copy over itself would change nothing.
    const std::string_view id = call[0];
    if (id != "edit.cut" && id != "edit.pasteFormat") s.sel = Selection::caret(doc::Pos::body(1, 5));
    const std::string before = json::to_pretty(s.doc);
    MUST(s.run(call[0], params(call[1])));
    const std::string after = json::to_pretty(s.doc);
    EXPECT_TRUE(before != after) << call[0] << " " << call[1];
    MUST(s.run("edit.undo", json::Value::object()));
    EXPECT_EQ(json::to_pretty(s.doc), before) << call[0] << " " << call[1];
    MUST(s.run("edit.redo", json::Value::object()));
    EXPECT_EQ(json::to_pretty(s.doc), after) << call[0] << " " << call[1];
  }
}

}  // namespace
}  // namespace brivel::engine
