// Pairs of Word files compared both ways round, each a row: headings
// renamed, inserted and given another level; a bullet replaced and a
// numbered item added before a last plain paragraph; a table at the end
// replaced by a paragraph. Accepting every change gives the revised file
// and rejecting every change the original, in text, blocks, paragraph
// styles and list levels, with no change left; so does walking the
// changes one at a time, and resolving after the comparison was saved as
// Word and read back. LibreOffice's own Accept All and Reject All of our
// saved comparisons give the same styles and texts (its readings are in
// data/review_cmp/lo_readings.json, remade by check_lo.py there).

#include "compare_resolve_support.h"
#include "../review/whole_document.h"
#include "doc/style/style_sheet.h"
#include "json/reader.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <fstream>
#include <sstream>

namespace brivel::engine {
namespace {

using namespace tools_test;

std::string file(std::string_view name) {
  return std::string(BRIVEL_TOOLS_DATA) + "/review_cmp/" + std::string(name) + ".docx";
}

TEST(CompareFiles, EachPairResolvesToEitherFileBothWaysRound) {
  const char* const pairs[] = {"headings", "lists", "table_end_removed"};
  for (const char* pair : pairs) {
    for (const bool forwards : {true, false}) {
      const std::string original = file(std::string(pair) + (forwards ? "-A" : "-B"));
      const std::string revised = file(std::string(pair) + (forwards ? "-B" : "-A"));
      Session s = real_session({"x"});
      auto r = s.run("review.compare", json::Value::object({{"original", json::Value(original)},
                                                             {"path", json::Value(revised)}}));
      ASSERT_TRUE(r) << r.error().to_string();
      const doc::Document word = through_word(s.doc);
      for (const bool accept : {true, false}) {
        SCOPED_TRACE(std::string(pair) + (forwards ? " A->B" : " B->A") + (accept ? " accepted" : " rejected"));
        const doc::Document want = MUST(io::open_path(accept ? revised : original));
        std::string left;
        EXPECT_EQ(shape_of(resolved_all(s.doc, accept, &left)), shape_of(want)) << marked_shape(s.doc.body);
        EXPECT_EQ(left, "[]");
        bool stuck = false;
        EXPECT_EQ(shape_of(resolved_walking(s.doc, accept, stuck)), shape_of(want));
        EXPECT_FALSE(stuck);
        EXPECT_EQ(shape_of(resolved_all(word, accept, &left)), shape_of(through_word(want))) << "after Word";
        EXPECT_EQ(left, "[]") << "after Word";
      }
    }
  }
}

// Pairs in which comparing went wrong: a paragraph whose comment marks
// stand elsewhere and whose style changed; documents with a section break
// each, where merging paragraphs that are not alike doubled it; a list
// against a document with a section break at its start. Checked
// beyond the shape: paragraph properties, section breaks, run formatting.
TEST(CompareFiles, PairsResolveToEitherFileInEveryProperty) {
  const char* const pairs[] = {"comments", "sections", "list_break", "headings", "lists"};
  for (const char* pair : pairs) {
    for (const bool forwards : {true, false}) {
      const std::string original = file(std::string(pair) + (forwards ? "-A" : "-B"));
      const std::string revised = file(std::string(pair) + (forwards ? "-B" : "-A"));
      Session s = real_session({"x"});
      auto r = s.run("review.compare", json::Value::object({{"original", json::Value(original)},
                                                             {"path", json::Value(revised)}}));
      ASSERT_TRUE(r) << r.error().to_string();
      for (const bool accept : {true, false}) {
        SCOPED_TRACE(std::string(pair) + (forwards ? " A->B" : " B->A") + (accept ? " accepted" : " rejected"));
        const doc::Document want = MUST(io::open_path(accept ? revised : original));
        const doc::Document got = resolved_all(s.doc, accept);
        EXPECT_EQ(shape_of(got), shape_of(want)) << marked_shape(s.doc.body);
        EXPECT_EQ(unlike(got, want), "") << marked_shape(s.doc.body);
        // And the same after the comparison is saved as Word and read back.
        const doc::Document reread = resolved_all(through_word(s.doc), accept);
        const doc::Document want_word = through_word(want);
        EXPECT_EQ(shape_of(reread), shape_of(want_word)) << "after Word";
        EXPECT_EQ(unlike(reread, want_word), "") << "after Word";
      }
    }
  }
}

// A style's name as both programs can agree on it: lower-cased, with
// LibreOffice's name for the default paragraph style.
std::string comparable(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "normal" || name == "default paragraph style" ? "standard" : name;
}

// The blocks in the form of LibreOffice's readings: a paragraph as [style
// name, text], a table as its rows of cells of blocks.
json::Value lo_blocks(const doc::Document& d, const doc::BlockList& blocks) {
  json::Value out = json::Value::array();
  for (const Arc<doc::Block>& block : blocks) {
    if (const doc::Paragraph* p = block->para()) {
      const doc::Style* style = d.styles->get(style_of(*p));
      json::Value para = json::Value::array();
      para.push(json::Value(comparable(style ? style->name : style_of(*p))));
      para.push(json::Value(p->plain_text()));
      out.push(std::move(para));
    } else if (const doc::Table* t = block->table()) {
      json::Value rows = json::Value::array();
      for (const doc::Row& row : t->rows) {
        json::Value cells = json::Value::array();
        for (const doc::Cell& cell : row.cells) cells.push(lo_blocks(d, cell.blocks));
        rows.push(std::move(cells));
      }
      out.push(std::move(rows));
    }
  }
  return out;
}

// LibreOffice's readings with the style names made comparable.
json::Value comparable(const json::Value& blocks) {
  json::Value out = json::Value::array();
  for (const json::Value& b : *blocks.as_array()) {
    const auto& items = *b.as_array();
    if (items.size() == 2 && items[0].as_string()) {
      json::Value para = json::Value::array();
      para.push(json::Value(comparable(std::string(*items[0].as_string()))));
      para.push(items[1]);
      out.push(std::move(para));
    } else {
      json::Value rows = json::Value::array();
      for (const json::Value& row : items) {
        json::Value cells = json::Value::array();
        for (const json::Value& cell : *row.as_array()) cells.push(comparable(cell));
        rows.push(std::move(cells));
      }
      out.push(std::move(rows));
    }
  }
  return out;
}

// The rows where LibreOffice reads otherwise (see check_lo.py): with a
// table at the end replaced by a paragraph, its Reject All keeps the
// emptied inserted paragraph, and only that.
const char* const LIBREOFFICE_OWN[] = {"table_end_removed A>B reject", "table_end_removed B>A reject"};

TEST(CompareFiles, LibreOfficeResolvesOurSavedComparisonsAsWeDo) {
  std::ifstream in(std::string(BRIVEL_TOOLS_DATA) + "/review_cmp/lo_readings.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const json::Value readings = MUST(json::parse(text.str()));
  for (const char* pair : {"headings", "lists", "table_end_removed"}) {
    for (const bool forwards : {true, false}) {
      const std::string name = std::string(pair) + (forwards ? " A>B" : " B>A");
      Session s = real_session({"x"});
      ASSERT_TRUE(s.run("review.compare",
                        json::Value::object({{"original", json::Value(file(std::string(pair) + (forwards ? "-A" : "-B")))},
                                             {"path", json::Value(file(std::string(pair) + (forwards ? "-B" : "-A")))}})));
      const doc::Document word = through_word(s.doc);
      for (const bool accept : {true, false}) {
        const std::string row = name + (accept ? " accept" : " reject");
        SCOPED_TRACE(row);
        const json::Value* theirs = readings.get(name) ? readings.get(name)->get(accept ? "accept" : "reject") : nullptr;
        ASSERT_NE(theirs, nullptr);
        const doc::Document ours = resolved_all(word, accept);
        json::Value want = comparable(*theirs);
        if (std::find(std::begin(LIBREOFFICE_OWN), std::end(LIBREOFFICE_OWN), row) != std::end(LIBREOFFICE_OWN)) {
          // Its one extra paragraph, empty, at the end.
          json::Value last = json::Value::array();
          last.push(json::Value("standard"));
          last.push(json::Value(""));
          json::Value ours_more = lo_blocks(ours, ours.body);
          ours_more.push(std::move(last));
          EXPECT_EQ(ours_more.to_compact(), want.to_compact());
          continue;
        }
        EXPECT_EQ(lo_blocks(ours, ours.body).to_compact(), want.to_compact());
      }
    }
  }
}

// The styles and levels the rows turn on, spelled out once.
TEST(CompareFiles, StylesAndLevelsComeBackAsTheFilesHaveThem) {
  Session s = real_session({"x"});
  ASSERT_TRUE(s.run("review.compare", json::Value::object({{"original", json::Value(file("headings-A"))},
                                                           {"path", json::Value(file("headings-B"))}})));
  EXPECT_EQ(shape_of(resolved_all(s.doc, false)),
            "Heading1:Title heading | Normal:Body one. | Heading2:Section two | Normal:Body two. | "
            "Heading2:Section three | Normal:Body three.");
  EXPECT_EQ(shape_of(resolved_all(s.doc, true)),
            "Heading1:Title heading renamed | Normal:Body one. | Heading2:Section two | Heading2:Inserted section | "
            "Normal:Inserted body. | Normal:Body two. | Heading3:Section three | Normal:Body three.");
  Session l = real_session({"x"});
  ASSERT_TRUE(l.run("review.compare", json::Value::object({{"original", json::Value(file("lists-A"))},
                                                           {"path", json::Value(file("lists-B"))}})));
  EXPECT_EQ(shape_of(resolved_all(l.doc, false)),
            "Normal:Intro. | ListBullet:First bullet | ListBullet:Second bullet | ListBullet:Third bullet | "
            "ListNumber:One | ListNumber:Two | Normal:End.");
}

// The pictures of a revised Word file come along with the paragraphs
// taken from it: accepting shows the revised file's pictures and rejecting
// the original's, in memory and after saving as Word, each with its own
// bytes, also when both files store a different picture under one name.
TEST(CompareFiles, PicturesOfTheRevisedFileComeAlong) {
  // Two 1 × 1 PNGs of different colours.
  static constexpr std::string_view BLACK =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
  static constexpr std::string_view RED =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==";
  struct Case {
    const char* what;
    std::string_view original;  // the picture at the end of "End.", or none
    std::string_view revised;
    bool text_added;            // the revised file also adds a paragraph
    size_t stored;              // pictures the compared document stores
  };
  const Case cases[] = {
      {"a picture added", {}, BLACK, false, 1},
      {"a picture taken away", BLACK, {}, false, 1},
      {"the same picture on both sides, text added before it", BLACK, BLACK, true, 1},
      {"another picture under the same name", BLACK, RED, false, 2},
  };
  // The bytes of every picture of the body, in order; a picture whose
  // bytes are missing gives none.
  const auto pictures = [](const doc::Document& d) {
    std::vector<std::vector<uint8_t>> out;
    for (const Arc<doc::Block>& block : d.body) {
      const doc::Paragraph* para = block->para();
      if (!para) continue;
      for (const doc::InlineObject& object : para->objects) {
        const auto* image = std::get_if<doc::InlineObject::Image>(&object.value);
        if (!image) continue;
        const auto bytes = d.media.find(image->media);
        out.push_back(bytes == d.media.end() || !bytes->second ? std::vector<uint8_t>{} : *bytes->second);
      }
    }
    return out;
  };
  const auto made = [](std::string_view picture, bool text_added) {
    Session s = real_session({"Start.", "End."});
    if (text_added) {
      s.sel = Selection::caret(doc::Pos::body(0, 6));
      run_ok(s, "text.newParagraph", "{}");
      run_ok(s, "text.insert", R"({"text":"More."})");
    }
    if (!picture.empty()) {
      s.sel = Selection::caret(doc::Pos::body(text_added ? 2 : 1, 4));
      run_ok(s, "insert.picture", R"({"data":")" + std::string(picture) + R"("})");
    }
    return s.doc;
  };
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const Case& c : cases) {
    const doc::Document original = made(c.original, false);
    const doc::Document revised = made(c.revised, c.text_added);
    const std::string original_path = dir.path() + "/original.docx";
    const std::string revised_path = dir.path() + "/revised.docx";
    ASSERT_TRUE(io::save_path(original_path, original)) << c.what;
    ASSERT_TRUE(io::save_path(revised_path, revised)) << c.what;
    Session s = real_session({"x"});
    auto r = s.run("review.compare", json::Value::object({{"original", json::Value(original_path)},
                                                           {"path", json::Value(revised_path)}}));
    ASSERT_TRUE(r) << c.what << ": " << r.error().to_string();
    EXPECT_EQ(s.doc.media.size(), c.stored) << c.what;
    for (const bool accept : {true, false}) {
      const doc::Document& want = accept ? revised : original;
      const char* side = accept ? ", accepted" : ", rejected";
      EXPECT_EQ(pictures(resolved_all(s.doc, accept)), pictures(want)) << c.what << side;
      EXPECT_EQ(pictures(through_word(resolved_all(through_word(s.doc), accept))), pictures(want))
          << c.what << side << " after Word";
      EXPECT_EQ(shape_of(resolved_all(s.doc, accept)), shape_of(want)) << c.what << side;
    }
  }
}

// The text boxes of a revised Word file come along with the paragraphs
// taken from it, each a story of the compared document: accepting gives
// the revised file and rejecting the original, whole, in memory and after
// saving as Word. A box alike on both sides is one story, and its
// paragraph no change; a box whose text changed is another box.
TEST(CompareFiles, TextBoxesOfTheRevisedFileComeAlong) {
  struct Case {
    const char* what;
    std::string_view original;  // the text of a box at the end of "End.", or no box
    std::string_view revised;
    bool text_added;            // the revised file also adds a paragraph
    bool linked;                // each box runs on into an empty one after it
    size_t stored;              // text boxes the compared document holds
    uint64_t changes;
  };
  const Case cases[] = {
      {"a text box added", {}, "boxed", false, false, 1, 1},
      {"a text box taken away", "boxed", {}, false, false, 1, 1},
      {"the same text box on both sides, text added before it", "boxed", "boxed", true, false, 1, 1},
      {"a text box whose text changed", "boxed", "reboxed", false, false, 2, 1},
      {"two linked text boxes added", {}, "boxed", false, true, 2, 1},
      {"the same linked boxes on both sides, text added before them", "boxed", "boxed", true, true, 2, 1},
  };
  const auto made = [](std::string_view box, bool text_added, bool linked) {
    Session s = real_session({"Start.", "End."});
    if (text_added) {
      s.sel = Selection::caret(doc::Pos::body(0, 6));
      run_ok(s, "text.newParagraph", "{}");
      run_ok(s, "text.insert", R"({"text":"More."})");
    }
    const uint32_t end = text_added ? 2 : 1;
    if (!box.empty() && linked) {
      s.sel = Selection::caret(doc::Pos::body(end, 4));
      run_ok(s, "insert.textBox", "{}");
    }
    if (!box.empty()) {
      s.sel = Selection::caret(doc::Pos::body(end, 4));
      run_ok(s, "insert.textBox", json::Value::object({{"text", json::Value(box)}}).to_compact());
    }
    if (!box.empty() && linked) {
      // The box with text, then the empty one, the document's only objects.
      s.sel = Selection{doc::Pos::body(end, 4), doc::Pos::body(end, 4 + doc::OBJECT_ANCHOR.size())};
      run_ok(s, "shape.link", R"({"target":1})");
      EXPECT_EQ(s.doc.text_box_chains().size(), 1u);
    }
    return s.doc;
  };
  const auto boxes = [](const doc::Document& d) {
    size_t n = 0;
    for (const auto& [id, part] : d.parts) n += part.kind == doc::PartKind::TextBox;
    return n;
  };
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const Case& c : cases) {
    const std::string original_path = dir.path() + "/original.docx";
    const std::string revised_path = dir.path() + "/revised.docx";
    ASSERT_TRUE(io::save_path(original_path, made(c.original, false, c.linked))) << c.what;
    ASSERT_TRUE(io::save_path(revised_path, made(c.revised, c.text_added, c.linked))) << c.what;
    const doc::Document original = MUST(io::open_path(original_path));
    const doc::Document revised = MUST(io::open_path(revised_path));
    Session s = real_session({"x"});
    auto r = s.run("review.compare", json::Value::object({{"original", json::Value(original_path)},
                                                           {"path", json::Value(revised_path)}}));
    ASSERT_TRUE(r) << c.what << ": " << r.error().to_string();
    EXPECT_EQ(r->get("changes")->to_compact(), std::to_string(c.changes)) << c.what;
    EXPECT_EQ(boxes(s.doc), c.stored) << c.what;
    for (const bool accept : {true, false}) {
      const doc::Document& want = accept ? revised : original;
      const char* side = accept ? ", accepted" : ", rejected";
      EXPECT_EQ(answers::whole_difference(resolved_all(s.doc, accept), want), "") << c.what << side;
      EXPECT_EQ(answers::whole_difference(through_word(resolved_all(through_word(s.doc), accept)), through_word(want)),
                "")
          << c.what << side << " after Word";
    }
  }
}

}  // namespace
}  // namespace brivel::engine
