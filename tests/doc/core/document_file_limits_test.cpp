// What the document file holds and what reading it may build: tables nest
// as deep as the model keeps them and read back; deeper ones are refused
// on saving and on reading with a message; other content keeps a depth
// limit of its own; and a text may build only so much in proportion to
// its size, long lists being read without extra copies.
#include "doc/document/document.h"
#include "json/codec.h"
#include "json/error.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace brivel::doc {
namespace {

// `levels` tables nested in one another, the innermost cell holding a
// formatted paragraph "in".
Document nested_tables(uint32_t levels) {
  CharProps bold;
  bold.bold = true;
  Arc<Block> inner = para_block(Paragraph::with_text("in", bold));
  for (uint32_t k = 0; k < levels; ++k) {
    Table t = Table::make(1, 1, 10);
    t.rows[0].cells[0].blocks = {inner};
    inner = make_block(Block(std::move(t)));
  }
  Document d;
  d.body = {inner, para_block(Paragraph::with_text("after", CharProps{}))};
  return d;
}

TEST(DocumentFileLimits, TablesAsDeepAsTheModelKeepsReadBack) {
  for (uint32_t levels : {1u, 20u, 21u, 23u, MAX_TABLE_NESTING}) {
    Document d = nested_tables(levels);
    // A header holds them too: its blocks stand two levels deeper in the text.
    d.parts[7].kind = PartKind::Header;
    d.parts[7].blocks = nested_tables(levels).body;
    auto text = write_readable_document_file(d);
    ASSERT_TRUE(text) << levels << ": " << text.error().to_string();
    EXPECT_EQ(*text, write_document_file(d)) << levels;
    auto back = read_document_file(*text);
    ASSERT_TRUE(back) << levels << ": " << back.error().to_string();
    EXPECT_EQ(*back, d) << levels;
  }
}

TEST(DocumentFileLimits, DeeperTablesAreRefused) {
  const Document deep = nested_tables(MAX_TABLE_NESTING + 1);
  auto saved = write_readable_document_file(deep);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().to_string(),
            "tables are nested more than 24 levels deep; the document file holds at most 24");
  // In a part as well.
  Document in_part;
  in_part.parts[2].blocks = deep.body;
  EXPECT_FALSE(write_readable_document_file(in_part));

  // Text that nests them anyway, written as it stands or with every block's
  // tag last (read from buffered content), fails at the same place.
  const std::string text = write_document_file(deep);
  auto read = read_document_file(text);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "tables nested more than 24 levels deep");
  std::string tag_last = text;
  for (size_t at = 0; (at = tag_last.find("\"kind\": \"table\",", at)) != std::string::npos;) {
    tag_last.erase(at, 17);
  }
  ASSERT_NE(tag_last, text);
  for (size_t at = 0; (at = tag_last.find("\"rows\": [", at)) != std::string::npos; at += 20) {
    tag_last.insert(at, "\"kind\": \"table\", ");
  }
  auto buffered = read_document_file(tag_last);
  ASSERT_FALSE(buffered);
  EXPECT_EQ(buffered.error().message(), "tables nested more than 24 levels deep");
}

TEST(DocumentFileLimits, OtherNestingKeepsADepthLimit) {
  // Unknown members and kept values inside a block nest up to the budget
  // left after the model's table levels (271 levels in all), then fail.
  const std::string head = R"({"body": [{"kind": "para", "text": "", "runs": [], "x": )";
  auto nested = [&](int n) { return head + std::string(n, '[') + std::string(n, ']') + "}]}"; };
  EXPECT_TRUE(read_document_file(nested(260)));
  auto deep = read_document_file(nested(300));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().to_string(), "recursion limit exceeded at line 1 column 325");
  // Skipped members outside blocks are not counted, however deep.
  EXPECT_TRUE(read_document_file("{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}"));
}

// Runs in the shortest form the reader takes: "[0]" builds a whole run.
std::string empty_runs(size_t n, std::string_view run) {
  std::string text = R"({"body": [{"kind": "para", "text": "", "runs": [)";
  for (size_t k = 0; k < n; ++k) {
    if (k) text += ',';
    text += run;
  }
  return text + "]}]}";
}

TEST(DocumentFileLimits, WhatATextBuildsIsBoundedByItsSize) {
  // A run is a length and a shared handle (16 bytes): 200,000 runs of four
  // bytes each build about 3 MB, inside the bound, in either order of the
  // block's members.
  const std::string dense = empty_runs(200000, "[0]");
  auto first = read_document_file(dense);
  ASSERT_TRUE(first) << first.error().to_string();
  EXPECT_EQ(first->body[0]->para()->runs.size(), 200000u);
  std::string tag_last = dense;
  tag_last.replace(tag_last.find(R"("kind": "para", )"), 16, "");
  tag_last.insert(tag_last.size() - 3, R"(, "kind": "para")");
  auto buffered = read_document_file(tag_last);
  ASSERT_TRUE(buffered) << buffered.error().to_string();
  EXPECT_EQ(*buffered, *first);
  // The writer's own form of as many runs is well inside the bound.
  auto written = read_document_file(empty_runs(200000, R"({"len": 0})"));
  ASSERT_TRUE(written) << written.error().to_string();
  EXPECT_EQ(written->body[0]->para()->runs.size(), 200000u);
}

TEST(DocumentFileLimits, LongListsReadAlikeWhateverTheirForm) {
  // Past a thousand elements a list is counted before it is read; what it
  // reads, and where it fails, stays the same.
  Document d;
  Paragraph p = Paragraph::with_text(std::string(3000, 'a'), CharProps{});
  p.runs.clear();
  for (int k = 0; k < 3000; ++k) {
    doc::Run run;
    run.len = 1;
    if (k % 3 == 0) run.props.make_mut().italic = true;
    p.runs.push_back(run);
  }
  d.body = {make_block(Block(std::move(p)))};
  const std::string text = write_document_file(d);
  auto back = read_document_file(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, d);
  // A run is a small record (a length and a shared handle), so its list
  // grows as it is read rather than being counted first.
  EXPECT_EQ(back->body[0]->para()->runs.size(), 3000u);

  // 1,500 runs of "[0]", the one at `index` replaced; then cut to `size`.
  auto with_run = [](size_t index, std::string_view replacement, size_t size = std::string::npos) {
    std::string text = empty_runs(1500, "[0]");
    text.replace(text.find("[[0]") + 1 + 4 * index, 3, replacement);
    return text.substr(0, size);
  };
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"syntax fault late in a long list", with_run(1400, "[x]"), "expected value at line 1 column 5650"},
      {"syntax fault early in a long list", with_run(10, "[x]"), "expected value at line 1 column 90"},
      {"wrong type late in a long list", with_run(1400, R"([""])"),
       "invalid type: string \"\", expected u64 at line 1 column 6050"},
      {"long list cut short", with_run(1400, "[0]", 5652), "EOF while parsing a value at line 1 column 5652"},
  };
  for (const Case& c : cases) {
    auto r = read_document_file(c.text);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().to_string(), c.expected) << c.name;
  }
}

// `n` copies of `item` joined by commas.
std::string repeat(size_t n, std::string_view item) {
  std::string out;
  out.reserve(n * (item.size() + 1));
  for (size_t k = 0; k < n; ++k) {
    if (k) out += ',';
    out += item;
  }
  return out;
}

// One table of `n` empty cells in rows of 50, each cell in its shortest form.
std::string empty_cells(size_t n) {
  std::string rows;
  for (size_t r = 0; r < n; r += 50) {
    if (r) rows += ',';
    rows += R"({"cells":[)" + repeat(std::min<size_t>(50, n - r), R"({"blocks":[]})") + "]}";
  }
  return R"({"body":[{"kind":"table","grid":[],"rows":[)" + rows + "]}]}";
}

TEST(DocumentFileLimits, ARefusalSaysWhatTheFileWouldBuild) {
  // 200 empty cells in 2,894 bytes: inside the usual bound, past one of
  // 20 bytes per byte.
  const std::string text = empty_cells(200);
  ASSERT_EQ(text.size(), 2894u);
  EXPECT_EQ(document_file_bound().for_size(text.size()), (uint64_t{16} << 20) + 32 * 2894);
  ASSERT_TRUE(read_document_file(text));
  ScopedDocumentFileBound lowered({.floor = 0, .per_byte = 20});
  EXPECT_EQ(document_file_bound().for_size(text.size()), 20u * 2894);
  auto refused = read_document_file(text);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(),
            "the file describes more than its size allows: over 57880 bytes of blocks, runs, rows, cells and objects "
            "for its 2894 bytes at line 1 column 1797");
}

TEST(DocumentFileLimits, EmptyListsShareOneParagraphUntilOneChanges) {
  auto read = read_document_file(
      R"({"body":[{"kind":"table","grid":[],"rows":[{"cells":[{"blocks":[]},{"blocks":[]}]}]}],)"
      R"("parts":{"3":{"kind":"header","blocks":[]}}})");
  ASSERT_TRUE(read) << read.error().to_string();
  Document& d = *read;
  d.ensure_nonempty();
  auto cell = [&](size_t k) -> const BlockList& { return d.body[0]->table()->rows[0].cells[k].blocks; };
  ASSERT_EQ(cell(0).size(), 1u);
  ASSERT_EQ(cell(1).size(), 1u);
  ASSERT_EQ(d.body.size(), 2u);
  EXPECT_TRUE(Arc<Block>::ptr_eq(cell(0)[0], cell(1)[0]));
  EXPECT_TRUE(Arc<Block>::ptr_eq(cell(0)[0], d.parts[3].blocks[0]));
  EXPECT_TRUE(Arc<Block>::ptr_eq(cell(0)[0], d.body[1]));
  // Typing into one of them changes that one only.
  auto typed = d.insert_text(Pos{StoryRef::body(), Path{0, 0, 1, 0}, 0}, "x", CharProps{});
  ASSERT_TRUE(typed) << typed.error().to_string();
  EXPECT_EQ(cell(1)[0]->para()->text, "x");
  EXPECT_EQ(cell(0)[0]->para()->text, "");
  EXPECT_EQ(d.body[1]->para()->text, "");
  EXPECT_EQ(d.parts[3].blocks[0]->para()->text, "");
}

TEST(DocumentFileLimits, TheBoundIsPutBackAfterItsScope) {
  const DocumentFileBound usual = document_file_bound();
  {
    ScopedDocumentFileBound outer({.floor = 1, .per_byte = 2});
    {
      ScopedDocumentFileBound inner({.floor = 3, .per_byte = 4});
      EXPECT_EQ(document_file_bound().for_size(10), 43u);
    }
    EXPECT_EQ(document_file_bound().for_size(10), 21u);
  }
  EXPECT_EQ(document_file_bound().for_size(10), usual.for_size(10));
}

// A new object of every kind.
template <size_t... K>
std::vector<InlineObject> every_object_kind(std::index_sequence<K...>) {
  return {InlineObject(std::variant_alternative_t<K, InlineObject::Kind>{})...};
}

// Bytes the allocator has handed out and not taken back.
size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Texts that ask for many records in few bytes each: whatever the reader
// builds, and what the document is given once read (an empty paragraph for
// every empty cell or part), stays within the bound for the text's size,
// or the text is refused. A record built but not paid for shows here as
// memory past the bound.
TEST(DocumentFileLimits, CheapRecordsStayWithinTheBound) {
  const std::string para = R"({"kind":"para","text":"","runs":[]})";
  auto body = [](const std::string& blocks) { return R"({"body":[)" + blocks + "]}"; };
  auto objects = [&](size_t n, std::string_view object) {
    return body(R"({"kind":"para","text":"","runs":[],"objects":[)" + repeat(n, object) + "]}");
  };
  // A table whose one cell holds `inner` (a block).
  auto one_cell_table = [](const std::string& inner) {
    return R"({"kind":"table","grid":[],"rows":[{"cells":[{"blocks":[)" + inner + "]}]}]}";
  };
  auto nested = [&](size_t levels) {
    std::string t = one_cell_table("");
    for (size_t k = 1; k < levels; ++k) t = one_cell_table(t);
    return t;
  };
  auto numbered = [](size_t n, std::string_view item) {
    std::string text = "{";
    for (size_t k = 0; k < n; ++k) text += (k ? ",\"" : "\"") + std::to_string(k + 1) + "\":" + std::string(item);
    return text + "}";
  };
  struct Case {
    const char* name;
    std::function<std::string()> text;
  };
  std::vector<Case> cases = {
      {"empty cells", [] { return empty_cells(20000); }},
      {"empty paragraphs", [&] { return body(repeat(10000, para)); }},
      {"paragraphs ending sections",
       [&] { return body(repeat(10000, R"({"kind":"para","text":"","runs":[],"section":{}})")); }},
      {"one-cell tables", [&] { return body(repeat(5000, one_cell_table(""))); }},
      {"tables without rows", [&] { return body(repeat(10000, R"({"kind":"table","grid":[],"rows":[]})")); }},
      {"nested tables", [&] { return body(repeat(500, nested(MAX_TABLE_NESTING))); }},
      {"empty parts", [&] { return R"({"parts":)" + numbered(10000, R"({"kind":"header","blocks":[]})") + "}"; }},
      {"empty comments", [&] { return R"({"comments":)" + numbered(20000, "{}") + "}"; }},
      {"list levels", [&] { return R"({"numbering":{"abstracts":[{"levels":[)" + repeat(20000, "{}") + "]}]}}"; }},
      {"lists", [&] { return R"({"numbering":{"abstracts":[)" + repeat(20000, "{}") + "]}}"; }},
      {"empty runs", [&] { return empty_runs(50000, "[0]"); }},
  };
  // Every kind of object as the writer gives a new one.
  for (const InlineObject& kind : every_object_kind(std::make_index_sequence<INLINE_OBJECT_TYPES.size()>{})) {
    std::string object;
    json::Writer w(object, json::Writer::Style::Compact);
    json::Codec<InlineObject>::write(w, kind);
    cases.push_back({INLINE_OBJECT_TYPES[kind.index()].data(), [=] { return objects(10000, object); }});
  }
  for (const Case& c : cases) {
    const std::string text = c.text();
    const DocumentFileBound bound{.floor = 256 << 10, .per_byte = 32};
    ScopedDocumentFileBound lowered(bound);
    const size_t before = heap_in_use();
    auto read = read_document_file(text);
    if (!read) {
      EXPECT_TRUE(read.error().message().starts_with("the file describes more than its size allows"))
          << c.name << ": " << read.error().to_string();
      continue;
    }
    read->ensure_nonempty();
    const size_t built = heap_in_use() - before;
    EXPECT_LE(built, bound.for_size(text.size())) << c.name << ": " << text.size() << " bytes";
    std::printf("%-32s %8zu bytes built %9zu (%.1f per byte)\n", c.name, text.size(), built,
                static_cast<double>(built) / static_cast<double>(text.size()));
  }
}

}  // namespace
}  // namespace brivel::doc
