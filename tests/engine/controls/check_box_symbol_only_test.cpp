// A check box holds only its symbol. Whatever a command inserts at a box,
// or over its selected symbol, lands beside it (or is refused, as typing
// is); the box's symbol stays. Toggling replaces the symbol and nothing
// else, so a bookmark, a comment's anchor, a field or a link that a file
// put in a box survives it.
//
// The table test runs every command of the registry that changes the
// document, at every place around the box of a Word file, saves the result
// as DOCX and opens it again, and toggles the box in both.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "control_support.h"
#include "docx/docx.h"
#include "docx/write/write.h"
#include "json/reader.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace brivel::engine {
namespace {

using namespace controls_test;

// A 1 x 1 PNG.
constexpr std::string_view PNG =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

constexpr std::string_view UNCHECKED = "\u2610";
constexpr std::string_view CHECKED = "\u2612";

// "Tick here: " [ ☐ ] " then more.": the box's anchors and symbol are 3
// bytes each.
constexpr uint64_t BOX_START = 11;
constexpr uint64_t CONTENT_START = 14;
constexpr uint64_t END_ANCHOR = 17;
constexpr uint64_t AFTER_BOX = 20;

Session session_over(doc::Document d) {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  Session s(std::move(d), registry);
  s.clock = [] { return int64_t{1709629622}; };
  return s;
}

// A Word file's box, tagged "box", in a sentence.
const doc::Document& from_file() {
  static const doc::Document read = [] {
    const std::vector<uint8_t> bytes = brivel::test::read_bytes(brivel::test::data_path("check_box_in_sentence.docx"));
    auto d = docx::read::read(bytes);
    if (!d) ADD_FAILURE() << d.error().to_string();
    return d ? std::move(*d) : doc::Document();
  }();
  return read;
}

// The same sentence with the box just inserted by the command.
const doc::Document& just_inserted() {
  static const doc::Document made = [] {
    Session s = session_over(doc::Document());
    s.doc.body.clear();
    s.doc.body.push_back(doc::para_block(para_of("Tick here:  then more.")));
    select(s, 0, BOX_START, 0, BOX_START);
    auto r = s.run("developer.checkBox", params(R"({"tag":"box"})"));
    if (!r) ADD_FAILURE() << r.error().to_string();
    return s.doc;
  }();
  return made;
}

std::vector<doc::ControlRange> check_boxes(const doc::Document& d) {
  std::vector<doc::ControlRange> out;
  for (doc::ControlRange& r : d.control_ranges(doc::StoryRef::body())) {
    if (r.control.kind.is<ControlKind::CheckBox>()) out.push_back(std::move(r));
  }
  return out;
}

std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// What a box holds between its anchors; "(spans paragraphs)" when its
// anchors lie in different paragraphs.
std::string content_of(const doc::Document& d, const doc::ControlRange& r) {
  if (r.start.path != r.end.path) return "(spans paragraphs)";
  const doc::Paragraph* p = d.para_at(r.start);
  if (!p || r.end.off > p->text.size()) return "(no paragraph)";
  return p->text.substr(r.content_start().off, r.end.off - r.content_start().off);
}

// Every check box of the body holds exactly one of its symbols: no other
// character, no object (an object is a U+FFFC of the text).
std::string box_faults(const doc::Document& d) {
  std::string out;
  for (const doc::ControlRange& r : check_boxes(d)) {
    const auto& box = std::get<ControlKind::CheckBox>(r.control.kind.value);
    const std::string held = content_of(d, r);
    if (held != utf8_of(box.checked_char) && held != utf8_of(box.unchecked_char)) {
      out += "box at " + pos_text(r.start) + " holds \"" + held + "\"; ";
    }
  }
  return out;
}

std::optional<doc::ControlRange> the_box(const doc::Document& d) {
  for (doc::ControlRange& r : check_boxes(d)) {
    if (r.control.tag == "box") return std::move(r);
  }
  return std::nullopt;
}

// The body with the contents of the fixture's box drawn as "#": text,
// objects by kind ("<n>"), links ("{url}") and tables.
std::string outside_the_box(const doc::Document& d) {
  const std::optional<doc::ControlRange> box = the_box(d);
  std::string out;
  for (size_t b = 0; b < d.body.size(); ++b) {
    out += "|";
    const doc::Paragraph* p = d.body[b]->para();
    if (!p) {
      out += "<table>";
      continue;
    }
    const doc::Path path = doc::Path::top(static_cast<uint32_t>(b));
    const std::vector<doc::RunRange> runs = p->run_ranges();
    const std::string* link = nullptr;
    for (uint64_t k = 0; k < p->text.size();) {
      if (box && box->start.path == path && k >= box->content_start().off && k < box->end.off) {
        if (k == box->content_start().off) out += "#";
        ++k;
        continue;
      }
      for (const doc::RunRange& run : runs) {
        if (run.range.start <= k && k < run.range.end) {
          const std::string* now = run.props->link ? &*run.props->link : nullptr;
          if (now != link && (!now || !link || *now != *link)) out += now ? "{" + *now + "}" : std::string("{}");
          link = now;
        }
      }
      if (std::string_view(p->text).substr(k).starts_with(doc::OBJECT_ANCHOR)) {
        if (auto found = p->object_at(k)) {
          out += "<" + std::to_string(found->first->value.index()) + ">";
          k += doc::OBJECT_ANCHOR.size();
          continue;
        }
      }
      out += p->text[k++];
    }
  }
  return out;
}

std::optional<doc::Document> saved_and_reopened(const doc::Document& d, std::string& fault) {
  auto bytes = docx::write::write_as(d, docx::Flavor::Document);
  if (!bytes) {
    fault = "save: " + bytes.error().to_string();
    return std::nullopt;
  }
  auto read = docx::read::read(*bytes);
  if (!read) {
    fault = "reopen: " + read.error().to_string();
    return std::nullopt;
  }
  return std::move(*read);
}

// Toggling the fixture's box changes its symbol and nothing outside it.
void expect_toggle_keeps_the_rest(Session& s, std::string_view what) {
  const std::optional<doc::ControlRange> before = the_box(s.doc);
  if (!before) return;
  const std::string outside = outside_the_box(s.doc);
  auto r = s.run("developer.toggleCheckBox", params(R"({"control":"box"})"));
  ASSERT_TRUE(r) << what << ": " << r.error().to_string();
  const std::optional<doc::ControlRange> after = the_box(s.doc);
  ASSERT_TRUE(after) << what;
  EXPECT_EQ(content_of(s.doc, *after), CHECKED) << what;
  EXPECT_EQ(outside_the_box(s.doc), outside) << what;
  EXPECT_EQ(box_faults(s.doc), "") << what;
}

struct Place {
  std::string_view name;
  uint64_t anchor, focus;
};

constexpr Place PLACES[] = {
    {"before the box", BOX_START, BOX_START},
    {"at its content start", CONTENT_START, CONTENT_START},
    {"at its content end", END_ANCHOR, END_ANCHOR},
    {"after the box", AFTER_BOX, AFTER_BOX},
    {"with its symbol selected", CONTENT_START, END_ANCHOR},
    {"with its symbol selected backward", END_ANCHOR, CONTENT_START},
    {"with the whole box selected", BOX_START, AFTER_BOX},
};

// Commands that take content out rather than put it in: deleting the
// selected symbol is the deleting commands' own rule.
const std::set<std::string_view> REMOVING = {"text.backspace", "text.delete", "text.deleteWordBack",
                                             "text.deleteWordForward", "edit.cut"};

TEST(CheckBoxSymbolOnly, EveryCommandAtEveryPlaceLeavesTheBoxItsSymbol) {
  for (const doc::Document* fixture : {&from_file(), &just_inserted()}) {
    ASSERT_EQ(box_faults(*fixture), "");
    ASSERT_TRUE(the_box(*fixture));
    ASSERT_EQ(the_box(*fixture)->start.off, BOX_START);
    ASSERT_EQ(outside_the_box(*fixture), "|Tick here: <7>#<8> then more.");
  }

  brivel::test::TempDir dir("brivel-check-box");
  const std::string text_file = (dir.path() / "words.txt").string();
  std::ofstream(text_file) << "From a file.\nTwo lines.\n";

  // The parameters that make a command insert something; every other
  // command runs with none.
  std::map<std::string_view, std::string> given = {
      {"insert.link", R"({"url":"https://example.com/","text":"site"})"},
      {"insert.bookmark", R"({"name":"mark"})"},
      {"review.newComment", R"({"text":"a note"})"},
      {"format.enclose", R"({"shape":"circle","text":"A"})"},
      {"format.phonetic", R"({"ruby":"ka"})"},
      {"references.markCitation", R"({"entry":"Smith v. Jones"})"},
      {"references.markEntry", R"({"entry":"term"})"},
      {"references.citation", R"({"source":{"author":"Smith, John","year":"2020","title":"A Study"}})"},
      {"references.footnote", R"({"text":"a note"})"},
      {"references.endnote", R"({"text":"a note"})"},
      {"references.caption", R"({"text":"shown"})"},
      {"insert.crossReference", R"({"to":"bookmark","target":"target"})"},
      {"insert.chart", R"({"type":"column"})"},
      {"insert.picture", R"({"data":")" + std::string(PNG) + R"("})"},
      {"insert.icon", R"({"id":"star"})"},
      {"insert.table", R"({"rows":1,"cols":1})"},
      {"insert.textBox", R"({"text":"boxed"})"},
      {"insert.shape", R"({"kind":"rectangle"})"},
      {"insert.field", R"({"instr":"PAGE"})"},
      {"insert.equation", R"({"latex":"x^2","edit":false})"},
      {"insert.wordArt", R"({"text":"art"})"},
      {"insert.textFromFile", R"({"path":")" + text_file + R"("})"},
      {"insert.object", R"({"path":")" + text_file + R"("})"},
      {"insert.spreadsheet", R"({"csv":"a,b"})"},
      {"insert.signatureLine", R"({"signer":"Me","title":"Boss"})"},
      {"insert.symbol", R"({"char":"\u00a7"})"},
      {"insert.docProperty", R"({"name":"Title"})"},
      {"insert.pageNumber", R"({"position":"current"})"},
      {"insert.dropCap", R"({"lines":2})"},
      {"mailings.insertField", R"({"field":"Name"})"},
      {"mailings.rules", R"({"rule":"NEXT"})"},
      {"text.insert", R"({"text":"ab"})"},
      {"edit.pasteText", "{}"},
      {"document.setText", R"({"text":"all new"})"},
      {"review.restrict", R"({"exception":"add"})"},
  };

  // The commands that must have inserted something at some place, so
  // that the table keeps testing what it means to.
  const std::set<std::string_view> must_insert = {
      "insert.link",
      "insert.bookmark",
      "review.newComment",
      "format.enclose",
      "references.markCitation",
      "references.markEntry",
      "references.citation",
      "references.footnote",
      "references.endnote",
      "insert.crossReference",
      "insert.picture",
      "insert.table",
      "insert.textBox",
      "insert.shape",
      "insert.field",
      "insert.equation",
      "insert.smartArt",
      "insert.wordArt",
      "insert.textFromFile",
      "insert.canvas",
      "insert.signatureLine",
      "insert.symbol",
      "insert.chart",
      "insert.dateTime",
      "edit.paste",
      "text.insert",
      "developer.checkBox",
      "developer.richText",
      "insert.icon",
      "insert.object",
      "insert.spreadsheet",
      "insert.docProperty",
      "insert.pageNumber",
      "insert.dateField",
      "mailings.insertField",
      "references.toc",
      "references.index",
      "references.bibliography",
      "table.quick",
      "review.restrict",
  };
  std::set<std::string_view> inserted;

  const Registry registry = cmd::registry();
  for (const auto& [fixture, name] :
       {std::pair{&from_file(), "a file's box"}, std::pair{&just_inserted(), "a new box"}}) {
    for (const CommandSpec& spec : registry.specs()) {
      if (!spec.mutates || REMOVING.contains(spec.id)) continue;
      const auto found = given.find(spec.id);
      const json::Value p = params(found == given.end() ? std::string("{}") : found->second);
      for (const Place& place : PLACES) {
        const std::string what = std::string(spec.id) + " at " + name + ", " + std::string(place.name);
        SCOPED_TRACE(what);
        Session s = session_over(*fixture);
        // A bookmark to refer to and a word on the clipboard, away from
        // the box; then the place.
        select(s, 0, AFTER_BOX + 10, 0, AFTER_BOX + 10);
        run_ok(s, "insert.bookmark", R"({"name":"target"})");
        select(s, 0, 0, 0, 4);
        run_ok(s, "edit.copy");
        const std::string start = outside_the_box(s.doc);
        select(s, 0, place.anchor, 0, place.focus);

        auto r = s.run(spec.id, p);
        EXPECT_EQ(box_faults(s.doc), "") << (r ? r->to_compact() : r.error().to_string());
        if (!r || outside_the_box(s.doc) == start) continue;
        inserted.insert(spec.id);

        std::string fault;
        std::optional<doc::Document> reopened = saved_and_reopened(s.doc, fault);
        ASSERT_TRUE(reopened) << fault;
        EXPECT_EQ(box_faults(*reopened), "") << "saved and reopened";

        expect_toggle_keeps_the_rest(s, what);
        Session again = session_over(std::move(*reopened));
        expect_toggle_keeps_the_rest(again, what + " (reopened)");
      }
    }
  }
  for (std::string_view id : must_insert) EXPECT_TRUE(inserted.contains(id)) << id << " inserted nothing";
}

// A file may hold more than the symbol in a box (so did files of our
// earlier versions): toggling replaces the symbol and keeps the rest.
TEST(CheckBoxSymbolOnly, ToggleReplacesOnlyTheSymbol) {
  using Obj = doc::InlineObject;
  struct Put {
    uint64_t off;
    std::optional<Obj> object;
    std::string_view text;  // linked text when there is no object
  };
  struct Case {
    std::string_view name;
    std::string_view box;
    std::vector<Put> puts;  // in order, each at its offset in the text as it then is
    std::string_view want;
  };
  const Case cases[] = {
      {"a bookmark round the symbol",
       "[\u2610]",
       {{6, Obj(Obj::BookmarkEnd{"b"}), ""}, {3, Obj(Obj::BookmarkStart{"b"}), ""}},
       "[*\u2612*]"},
      {"a comment's anchors round the symbol",
       "[\u2610]",
       {{6, Obj(Obj::CommentEnd{1}), ""}, {3, Obj(Obj::CommentStart{1}), ""}},
       "[*\u2612*]"},
      {"a field after the symbol", "[\u2610]", {{6, Obj(doc::obj::Field{"PAGE", "1", false, false}), ""}}, "[\u2612*]"},
      {"a link before the symbol", "[\u2610]", {{3, std::nullopt, "site"}}, "[site\u2612]"},
      {"a link after the symbol", "[\u2610]", {{6, std::nullopt, "site"}}, "[\u2612site]"},
      {"a second symbol", "[\u2610\u2610]", {}, "[\u2612\u2610]"},
      {"another character for the symbol", "[x]", {}, "[\u2612]"},
      {"no symbol", "[]", {}, "[\u2612]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s = session_of(c.box, {control(ControlKind::CheckBox{})});
    doc::CharProps linked;
    linked.link = "https://example.com/";
    for (const Put& put : c.puts) {
      const doc::Pos at = doc::Pos::body(0, put.off);
      auto done =
          put.object ? s.doc.insert_object(at, *put.object, doc::CharProps{}) : s.doc.insert_text(at, put.text, linked);
      ASSERT_TRUE(done);
    }
    run_ok(s, "developer.toggleCheckBox", R"({"at":{"block":0,"off":0}})");
    EXPECT_EQ(body(s), c.want);
    EXPECT_TRUE(std::get<ControlKind::CheckBox>(first(s).kind.value).checked);
    // The linked text keeps its link.
    const doc::Paragraph* p = s.doc.body[0]->para();
    for (const doc::RunRange& run : p->run_ranges()) {
      const std::string_view text = std::string_view(p->text).substr(run.range.start, run.range.end - run.range.start);
      EXPECT_EQ(run.props->link.has_value(), text == "site") << text;
    }
    // And back: the same objects, the first symbol again.
    run_ok(s, "developer.toggleCheckBox", R"({"at":{"block":0,"off":0}})");
    std::string back(c.want);
    back.replace(back.find("\u2612"), std::string_view("\u2612").size(), "\u2610");
    EXPECT_EQ(body(s), back);
  }
}

// The runs of ASCII letters of a text.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      word += c;
    } else if (!word.empty()) {
      out.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

// LibreOffice read the files brivel-cli saved after inserting at the box
// and toggling it (data/check_box_peers.json, written by
// data/check_box_peers.py): each box held its symbol alone, ticked. What we
// save from the same commands must hold the same.
TEST(CheckBoxSymbolOnly, SavedBoxesHoldWhatLibreOfficeRead) {
  const json::Value peers = MUST(json::parse(brivel::test::read_file(brivel::test::data_path("check_box_peers.json"))));
  for (const json::Value& c : *peers.get("cases")->as_array()) {
    SCOPED_TRACE(c.get("name")->string_value());
    Session s = session_over(from_file());
    for (const json::Value& command : *c.get("commands")->as_array()) {
      const std::string& line = command.string_value();
      const size_t eq = line.find('=');
      ASSERT_NE(eq, std::string::npos) << line;
      run_ok(s, line.substr(0, eq), line.substr(eq + 1));
    }
    std::string fault;
    std::optional<doc::Document> reopened = saved_and_reopened(s.doc, fault);
    ASSERT_TRUE(reopened) << fault;
    const std::vector<doc::ControlRange> boxes = check_boxes(*reopened);
    const json::Array& seen = *c.get("libreofficeBoxes")->as_array();
    ASSERT_EQ(boxes.size(), seen.size());
    // The words LibreOffice showed (a link's text among them) are all in
    // what we read back, in order; field results and note marks aside,
    // which the two show differently.
    std::string ours;
    for (size_t b = 0; b < reopened->body.size(); ++b) {
      const doc::Paragraph* p = reopened->body[b]->para();
      ours += (p ? p->plain_text() : std::string("(table)")) + "\n";
    }
    size_t from = 0;
    for (const json::Value& paragraph : *c.get("libreofficeParagraphs")->as_array()) {
      for (const std::string& word : words_of(paragraph.string_value())) {
        const size_t at = ours.find(word, from);
        EXPECT_NE(at, std::string::npos) << "\"" << word << "\" is missing from: " << ours;
        if (at != std::string::npos) from = at + word.size();
      }
    }
    for (size_t k = 0; k < boxes.size(); ++k) {
      EXPECT_EQ(reopened->control_text(boxes[k]), seen[k].get("text")->string_value());
      EXPECT_EQ(std::get<ControlKind::CheckBox>(boxes[k].control.kind.value).checked,
                seen[k].get("checked")->bool_value());
    }
  }
}

}  // namespace
}  // namespace brivel::engine
