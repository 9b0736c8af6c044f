// The document inspector through "file.inspect".
#include "templates_support.h"

#include "doc/core/revision.h"
#include "doc/text/paragraph.h"

#include <string>
#include <vector>

namespace brivel::engine::templates_test {
namespace {

// Only the hidden flag differs from a default CharProps, so a run made with this stands apart from
// its plain neighbours by that flag alone.
doc::CharProps hidden_props() {
  doc::CharProps c;
  c.hidden = true;
  return c;
}

// The number is the position of the tracked change in the document's revisions list. 0 is a real
// entry there, so inserted(0) is a tracked run and not the same as plain properties.
doc::CharProps inserted(uint32_t rev) {
  doc::CharProps c;
  c.ins = rev;
  return c;
}

// Joins the texts and gives each piece a run as long as its bytes, so the run lengths add up to
// the text: "Keep this ", "secret " and "part here." give runs of 10, 7 and 10 over 27 bytes.
// Neighbouring pieces with equal properties stay separate runs.
doc::Paragraph runs_of(std::vector<std::pair<std::string, doc::CharProps>> runs) {
  doc::Paragraph p;
  for (auto& [text, props] : runs) {
    p.text += text;
    p.runs.push_back(doc::Run{text.size(), props});
  }
  return p;
}

// Wraps a paragraph as a list of one block, the form that parts, table cells and a whole body take
// in these tests.
doc::BlockList one(doc::Paragraph p) { return doc::BlockList{doc::para_block(std::move(p))}; }

// Body: a paragraph with hidden words in the middle, one with three tracked
// insertions, one with a deletion, one tracked formatting change, a plain
// one; a header and a footer; two comments (one a reply); an author.
doc::Document inspected() {
  doc::Document d;
  // Emptied first so that the five paragraphs pushed below are the whole body, whatever a new
  // document starts with.
  d.body.clear();
  d.body.push_back(doc::para_block(runs_of({{"Keep this ", {}}, {"secret ", hidden_props()}, {"part here.", {}}})));
  // Three inserted runs from two revisions (0 twice, then 1) in a single paragraph. The report
  // counts this paragraph once, which tells counting paragraphs from counting runs or revisions.
  d.body.push_back(doc::para_block(
      runs_of({{"one ", inserted(0)}, {"two ", {}}, {"three ", inserted(0)}, {"four", inserted(1)}})));
  doc::CharProps deleted;
  // Points at the third entry of the revisions list filled below, the Delete one.
  deleted.del = 2;
  d.body.push_back(doc::para_block(runs_of({{"gone ", deleted}, {"stays", {}}})));
  doc::CharProps formatted;
  formatted.bold = true;
  // Refers to revision 3, the Format entry. The boxed properties are the defaults, while the run
  // itself is bold.
  formatted.fmt_change = doc::PropChange<doc::CharProps>{3, Box<doc::CharProps>(doc::CharProps{})};
  d.body.push_back(doc::para_block(runs_of({{"bolder", formatted}})));
  d.body.push_back(doc::para_block(doc::Paragraph::with_text("Plain.", {})));
  // The order is part of the fixture: the runs above refer to these entries by position, with 0
  // and 1 insertions, 2 the deletion and 3 the formatting change.
  for (auto kind : {doc::RevisionKind::Insert, doc::RevisionKind::Insert, doc::RevisionKind::Delete,
                    doc::RevisionKind::Format}) {
    d.revisions.push_back(doc::Revision::make(kind, "Ann", "2026-01-01T00:00:00Z"));
  }
  // The ids that add_part returns are kept because the section and the comments refer to their
  // parts by id.
  const uint32_t header = d.add_part(doc::PartKind::Header, one(doc::Paragraph::with_text("Head", {}))).value();
  const uint32_t footer = d.add_part(doc::PartKind::Footer, one(doc::Paragraph::with_text("Foot", {}))).value();
  d.last_section.headers.default_ = header;
  d.last_section.footers.default_ = footer;
  const uint32_t c1 = d.add_part(doc::PartKind::Comment, one(doc::Paragraph::with_text("Why?", {}))).value();
  const uint32_t c2 = d.add_part(doc::PartKind::Comment, one(doc::Paragraph::with_text("Because.", {}))).value();
  // The comments are keyed 1 and 2, and the last field is the id of the part that holds the text.
  // The second names key 1 as its parent, which makes it the reply.
  d.comments[1] = doc::Comment{"Ann", "A", "2026-01-01T00:00:00Z", std::nullopt, false, c1};
  d.comments[2] = doc::Comment{"Bob", "B", "2026-01-02T00:00:00Z", 1, false, c2};
  // The core fields are given values so that a later comparison shows what removing the properties
  // resets. The title is the one that must survive.
  d.core.title = "Minutes";
  d.core.creator = "Ann";
  d.core.subject = "Budget";
  d.core.keywords = "money";
  d.core.description = "The meeting";
  d.core.category = "Notes";
  d.core.last_modified_by = "Bob";
  d.core.created = "2026-01-01T00:00:00Z";
  d.core.modified = "2026-01-02T00:00:00Z";
  d.core.revision = 7;
  return d;
}

// The report for inspected(): the reply counts as a comment, the header and the footer add up to
// 2, and revisions is 2 for the paragraph with insertions and the one with the deletion. The
// formatting change is not counted.
constexpr std::string_view FOUND =
    R"({"comments":2,"headers":2,"hiddenText":true,"properties":true,"revisions":2})";

// Both arguments are JSON already and go in unquoted. The tests compare whole strings, so key
// order and the lack of spaces matter.
std::string result_of(std::string_view found, std::string_view removed) {
  return R"({"found":)" + std::string(found) + R"(,"removed":)" + std::string(removed) + "}";
}

// Parameters that hold no list under "remove" ask for a report and nothing else: a bare string, an
// object, an array or null at the top. None of them is an error, and "removed" comes back as an
// empty list.
TEST(Inspect, ReportOnly) {
  for (const char* p : {"{}", R"({"remove": "hidden"})", R"({"remove": {"hidden": true}})", "[]", "null"}) {
    Session s = session_over(inspected());
    // A copy taken before the command runs, to show that reporting leaves the document equal to
    // what it was.
    const doc::Document before = s.doc;
    EXPECT_EQ(outcome(s, "file.inspect", p), result_of(FOUND, "[]")) << p;
    EXPECT_EQ(s.doc, before) << p;
    // Still a step of its own.
    ASSERT_EQ(s.undo_stack.size(), 1u) << p;
    EXPECT_EQ(s.undo_stack.back()->label, "Inspect Document");
  }
  // The same call without parameters on a new document gives the zero and false form of each
  // entry.
  Session blank = session_over(doc::Document());
  EXPECT_EQ(outcome(blank, "file.inspect"),
            result_of(R"({"comments":0,"headers":0,"hiddenText":false,"properties":false,"revisions":0})", "[]"));
}

// Each case runs on a fresh document, compares what is left with the table, then undoes everything
// and expects the starting document again.
TEST(Inspect, WhatEachRemovalLeaves) {
  // (removal list, what "removed" echoes, the body drawn with "|" between
  // paragraphs, comments left, header and footer referred to, creator)
  struct Case {
    const char* params;
    const char* removed;
    const char* body;
    size_t comments;
    // One flag stands for both the header and the footer reference, since the "headers" removal
    // clears the two together.
    bool headers;
    const char* creator;
  };
  // The echo keeps strings as given, in order and with repeats, and drops other values: ["hidden",
  // 3, "bogus"] comes back without the 3. An echoed name need not have done anything: "bogus" is
  // unknown, and "Hidden" with a capital leaves "secret " in the body. Removing revisions drops
  // the deleted "gone " and keeps the inserted words.
  const Case cases[] = {
      {R"({"remove": ["hidden", 3, "bogus"]})", R"(["hidden","bogus"])",
       "Keep this part here.|one two three four|gone stays|bolder|Plain.", 2, true, "Ann"},
      {R"({"remove": ["comments"]})", R"(["comments"])",
       "Keep this secret part here.|one two three four|gone stays|bolder|Plain.", 0, true, "Ann"},
      {R"({"remove": ["revisions"]})", R"(["revisions"])",
       "Keep this secret part here.|one two three four|stays|bolder|Plain.", 2, true, "Ann"},
      {R"({"remove": ["headers"]})", R"(["headers"])",
       "Keep this secret part here.|one two three four|gone stays|bolder|Plain.", 2, false, "Ann"},
      {R"({"remove": ["properties", "properties", "Hidden"]})", R"(["properties","properties","Hidden"])",
       "Keep this secret part here.|one two three four|gone stays|bolder|Plain.", 2, true, ""},
      {R"({"remove": ["headers", "hidden", "comments", "revisions", "properties"]})",
       R"(["headers","hidden","comments","revisions","properties"])", "Keep this part here.|one two three four|stays|bolder|Plain.",
       0, false, ""},
  };
  for (const Case& c : cases) {
    Session s = session_over(inspected());
    // The report is taken before anything goes.
    EXPECT_EQ(outcome(s, "file.inspect", c.params), result_of(FOUND, c.removed)) << c.params;
    std::string body;
    // Calling para() on each block without a check relies on inspected() putting nothing but
    // paragraphs in the body.
    for (const auto& block : s.doc.body) body += (body.empty() ? "" : "|") + block->para()->text;
    EXPECT_EQ(body, c.body) << c.params;
    EXPECT_EQ(s.doc.comments.size(), c.comments) << c.params;
    EXPECT_EQ(bool(s.doc.last_section.headers.default_), c.headers) << c.params;
    EXPECT_EQ(bool(s.doc.last_section.footers.default_), c.headers) << c.params;
    EXPECT_EQ(s.doc.core.creator, c.creator) << c.params;
    // The title stays in every case, even where the properties are removed and the creator becomes
    // empty.
    EXPECT_EQ(s.doc.core.title, "Minutes") << c.params;
    // The delegated commands take steps of their own after the inspector's.
    ASSERT_GE(s.undo_stack.size(), 1u) << c.params;
    // The front of the stack is the oldest step, so the inspector's own entry must lie below those
    // of the commands it calls.
    EXPECT_EQ(s.undo_stack.front()->label, "Inspect Document") << c.params;
    // undo() turns false when no step is left, so the loop unwinds however many steps the case
    // took.
    while (s.undo()) {
    }
    EXPECT_EQ(s.doc, inspected()) << c.params;
  }
}

// Clearing the section's references is not enough: the parts themselves must go too, or their text
// would still be written on saving. The test therefore searches the saved JSON for the words.
TEST(Inspect, RemovedHeadersLeaveNoPartsBehind) {
  // (header parts, footer parts): each becomes a default reference of the
  // last section, a first-page one beside it when there are two.
  struct Case {
    int headers;
    int footers;
  };
  // Header alone, footer alone, one of both, and two of both, where first-page parts are removed
  // along with the default ones.
  const Case cases[] = {{1, 0}, {0, 1}, {1, 1}, {2, 2}};
  // Saves in memory and returns the bytes as text. A failed save is recorded as a test failure and
  // gives an empty string, so the caller can go on searching it.
  const auto saved_json = [](const doc::Document& d) {
    auto saved = io::save_bytes_opts("x.json", d, std::nullopt);
    EXPECT_TRUE(saved) << (saved ? "" : saved.error());
    return saved ? std::string(saved->bytes.begin(), saved->bytes.end()) : std::string();
  };
  for (const Case& c : cases) {
    doc::Document d;
    d.body = one(doc::Paragraph::with_text("Body.", {}));
    for (const auto& [kind, count] : {std::pair{doc::PartKind::Header, c.headers}, std::pair{doc::PartKind::Footer, c.footers}}) {
      // A reference, so that the ids stored in the inner loop land in the document's section and
      // not in a copy.
      doc::HeaderSet& set = kind == doc::PartKind::Header ? d.last_section.headers : d.last_section.footers;
      // The first part becomes the default and the next the first-page one. There are two slots,
      // so counts in the table must not exceed 2.
      for (int k = 0; k < count; ++k) {
        const uint32_t id = d.add_part(kind, one(doc::Paragraph::with_text("Running text", {}))).value();
        (k == 0 ? set.default_ : set.first) = id;
      }
    }
    d.last_section.title_page = c.headers > 1 || c.footers > 1;
    // A part of another kind, there to show that the removal picks out headers and footers and
    // leaves the rest.
    const uint32_t note = d.add_part(doc::PartKind::Footnote, one(doc::Paragraph::with_text("A note", {}))).value();
    const std::string label = std::to_string(c.headers) + " headers, " + std::to_string(c.footers) + " footers";
    // The report gives headers and footers as one sum, so the case {2, 2} expects 4.
    const std::string count = std::to_string(c.headers + c.footers);
    // Shows that the words do reach the saved file beforehand. Without this, not finding them
    // after the removal would prove nothing.
    ASSERT_NE(saved_json(d).find("Running text"), std::string::npos) << label;

    Session s = session_over(d);
    EXPECT_EQ(outcome(s, "file.inspect", R"({"remove": ["headers"]})"),
              result_of(R"({"comments":0,"headers":)" + count + R"(,"hiddenText":false,"properties":false,"revisions":0})",
                        R"(["headers"])"))
        << label;
    for (const auto& [id, part] : s.doc.parts) {
      EXPECT_NE(part.kind, doc::PartKind::Header) << label;
      EXPECT_NE(part.kind, doc::PartKind::Footer) << label;
    }
    // Other parts stay.
    EXPECT_TRUE(s.doc.parts.contains(note)) << label;
    const std::string json = saved_json(s.doc);
    EXPECT_EQ(json.find("Running text"), std::string::npos) << label;
    EXPECT_NE(json.find("A note"), std::string::npos) << label;
    EXPECT_EQ(outcome(s, "file.inspect"),
              result_of(R"({"comments":0,"headers":0,"hiddenText":false,"properties":false,"revisions":0})", "[]"))
        << label;
    // Undone, the parts and their references come back.
    while (s.undo()) {
    }
    EXPECT_EQ(s.doc, d) << label;
  }
}

TEST(Inspect, PropertiesAndRevisionCounts) {
  Session s = session_over(inspected());
  run_ok(s, "file.inspect", R"({"remove": ["properties"]})");
  // Default properties plus the title: creator, subject, keywords, dates and the revision number 7
  // must all be back at their defaults.
  doc::CoreProps expected;
  expected.title = "Minutes";
  EXPECT_EQ(s.doc.core, expected);
  // Only the title: nothing personal.
  EXPECT_EQ(outcome(s, "file.inspect"),
            result_of(R"({"comments":2,"headers":2,"hiddenText":true,"properties":false,"revisions":2})", "[]"));
  // Either name counts.
  for (auto set : {+[](doc::CoreProps& c) { c.creator = "x"; }, +[](doc::CoreProps& c) { c.last_modified_by = "x"; }}) {
    // The unary plus on the two lambdas turns them into plain function pointers, which gives them
    // the one common type the braced list needs.
    doc::Document d;
    set(d.core);
    // This local hides the helper function one() until the end of the loop body.
    Session one = session_over(d);
    EXPECT_NE(outcome(one, "file.inspect").find(R"("properties":true)"), std::string::npos);
  }
  // Revisions count body paragraphs, those in table cells included.
  doc::Document tabled = inspected();
  doc::Table t = doc::Table::make(1, 2, 200);
  // Two inserted runs with different revisions in one cell add a single paragraph to the count.
  // The untracked second cell adds none, so the 2 of inspected() becomes 3.
  t.rows[0].cells[0].blocks = one(runs_of({{"a", inserted(0)}, {"b", inserted(1)}}));
  t.rows[0].cells[1].blocks = one(runs_of({{"c", {}}}));
  tabled.body.insert(tabled.body.begin(), doc::make_block(doc::Block(std::move(t))));
  Session with_table = session_over(tabled);
  EXPECT_NE(outcome(with_table, "file.inspect").find(R"("revisions":3)"), std::string::npos);
}

TEST(Inspect, HiddenTextInEveryStory) {
  // Hidden text in a table cell, a header, a footnote, a comment and a text
  // box: found and removed everywhere; a paragraph all hidden stays empty.
  auto build = [] {
    doc::Document d;
    d.body.clear();
    doc::Table t = doc::Table::make(1, 1, 200);
    t.rows[0].cells[0].blocks = one(runs_of({{"cell ", {}}, {"hidden", hidden_props()}}));
    d.body.push_back(doc::make_block(doc::Block(std::move(t))));
    // Body paragraph 1, which loses its whole text but must remain as an empty paragraph.
    d.body.push_back(doc::para_block(runs_of({{"all hidden", hidden_props()}})));
    // Hidden runs at the start, and two side by side at the end, so removing one run must not
    // upset the place of the next. Only "b" is left.
    d.body.push_back(doc::para_block(runs_of({{"a", hidden_props()}, {"b", {}}, {"c", hidden_props()}, {"d", hidden_props()}})));
    // Runs claiming more text than there is, as a file may have them.
    doc::Paragraph odd = runs_of({{"x", {}}, {"yz", hidden_props()}});
    // The text is the 3 bytes "xyz", yet this run claims bytes 1 to 51, and adding the next
    // length, UINT64_MAX, to 51 would wrap round to 50. Ranges must be held to the text for "x" to
    // be left.
    odd.runs[1].len = 50;
    odd.runs.push_back(doc::Run{UINT64_MAX, hidden_props()});
    d.body.push_back(doc::para_block(std::move(odd)));
    // The order counts: the text box comes fourth, and the shape below refers to it as story 4.
    for (auto kind : {doc::PartKind::Header, doc::PartKind::Footnote, doc::PartKind::Comment, doc::PartKind::TextBox}) {
      (void)d.add_part(kind, one(runs_of({{"seen ", {}}, {"unseen", hidden_props()}})));
    }
    // The text box is shown by a shape in the body (an unshown one is dropped).
    doc::InlineObject::Shape box;
    box.story = 4;
    box.w = box.h = 50;
    doc::Paragraph holder = doc::Paragraph::with_text("box", {});
    holder.text += doc::OBJECT_ANCHOR;
    // The object anchor takes three bytes in UTF-8, hence a run of length 3 for a single
    // character.
    holder.runs.push_back(doc::Run{3, {}});
    holder.normalize();
    holder.objects.push_back(doc::InlineObject(box));
    d.body.push_back(doc::para_block(std::move(holder)));
    return d;
  };
  // Gathers the text of each paragraph in each story, with "|" after it, so an empty paragraph
  // still shows as a bar.
  auto texts = [](const doc::Document& d) {
    std::string out;
    for (const doc::StoryRef story : d.story_refs()) {
      for (const doc::Path& path : d.para_paths(story)) out += d.para(story, path)->text + "|";
    }
    return out;
  };
  Session s = session_over(build());
  // With tracking on, an ordinary deletion would be recorded as a revision. The removal must
  // bypass that.
  s.doc.settings.track_changes = true;
  // Offset 10 is the end of "all hidden", a place that no longer exists once the paragraph is
  // emptied.
  s.sel = Selection::caret(doc::Pos::body(1, 10));
  // The header is counted though no section refers to it, while the comment part has no entry in
  // the comments map and leaves that count at 0.
  EXPECT_EQ(outcome(s, "file.inspect", R"({"remove": ["hidden"]})"),
            result_of(R"({"comments":0,"headers":1,"hiddenText":true,"properties":false,"revisions":0})",
                      R"(["hidden"])"));
  // Five body paragraphs come first, the second one empty, then "seen " from each of the four
  // parts.
  EXPECT_EQ(texts(s.doc), "cell ||b|x|box\xEF\xBF\xBC|seen |seen |seen |seen |");
  EXPECT_EQ(outcome(s, "file.inspect"),
            result_of(R"({"comments":0,"headers":1,"hiddenText":false,"properties":false,"revisions":0})", "[]"));
  // Deleted outright, never as a tracked change; the caret is brought back in.
  EXPECT_TRUE(s.doc.revisions.empty());
  EXPECT_EQ(s.sel.focus, doc::Pos::body(1, 0));

  // Hidden text only in a header is still found.
  doc::Document header_only;
  (void)header_only.add_part(doc::PartKind::Header, one(runs_of({{"unseen", hidden_props()}})));
  Session h = session_over(header_only);
  EXPECT_NE(outcome(h, "file.inspect").find(R"("hiddenText":true)"), std::string::npos);
  // Hidden by a style only is not the run's own hidden text.
  doc::Document styled = doc::Document::from_text("words");
  doc::Style ghost = para_style("Ghost", "Ghost");
  ghost.chr.hidden = true;
  styled.styles.make_mut().styles.push_back(ghost);
  // The paragraph names the hidden style, but its run's own properties are untouched, and those
  // decide the report.
  styled.body[0].make_mut().para()->props.make_mut().style = "Ghost";
  Session g = session_over(styled);
  EXPECT_NE(outcome(g, "file.inspect").find(R"("hiddenText":false)"), std::string::npos);
}

TEST(Inspect, AFailingRemovalTakesEverythingBack) {
  // Without the header commands in the table, "headers" fails as an
  // unknown command, and what came before it is restored.
  const Registry whole = cmd::registry();
  // Copies the command table without one row, so that the removal of headers fails at a known
  // point.
  std::vector<CommandSpec> rows;
  for (const CommandSpec& row : whole.specs()) {
    if (row.id != "insert.removeHeader") rows.push_back(row);
  }
  Session s(inspected(), std::make_shared<const Registry>(std::move(rows)));
  // Three removals come before "headers" in the list and have run by the time it fails. The error
  // of the missing command becomes the outcome, in place of a report.
  EXPECT_EQ(outcome(s, "file.inspect", R"({"remove": ["properties", "hidden", "comments", "headers", "revisions"]})"),
            "unknown command `insert.removeHeader`");
  EXPECT_EQ(s.doc, inspected());
  // Not even the inspector's own step remains, so there is nothing for the user to undo.
  EXPECT_TRUE(s.undo_stack.empty());
}

}  // namespace
}  // namespace brivel::engine::templates_test
