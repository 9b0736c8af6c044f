// Recording formatting changes with change tracking on.

#include "cmd_support.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "engine/cmd/fmt_revisions/fmt_revisions.h"
#include "json/codec.h"

#include <gtest/gtest.h>

namespace brivel::engine {
namespace {

using namespace cmd_test;
namespace fr = cmd::fmt_revisions;
using doc::CharProps;
using doc::Pos;

// This is 2024-03-05T09:07:02Z in Unix seconds, the moment the expected revision dates show for
// sessions whose clock is left alone. Tests move on from it by setting the clock to `T0` plus a
// few seconds, so it must stay in step with the session's starting time.
constexpr int64_t T0 = 1709629622;

// A session with one body paragraph for each text and change tracking switched on. The setting is
// made directly on the document, so it adds no undo step or revision of its own.
Session tracked(std::initializer_list<std::string_view> texts) {
  Session s = real_session(texts);
  s.doc.settings.track_changes = true;
  return s;
}

// The runs of a paragraph: text, formatting, and the recorded change as
// <revision:earlier formatting>.
std::string runs_of(const doc::Paragraph& p) {
  std::string out;
  for (const doc::RunRange& r : p.run_ranges()) {
    if (!out.empty()) out += '|';
    out += p.text.substr(r.range.start, r.range.end - r.range.start);
    const CharProps f = r.props->formatting();
    // Plain runs print as bare text, so braces appear only where some formatting is set. For
    // example, `he|llo{"bold":true}<0:{}>` is a plain "he", then a bold "llo" recorded under
    // revision 0 as plain before.
    if (!(f == CharProps{})) out += json::to_value(f).to_compact();
    if (r.props->fmt_change) {
      out += "<" + std::to_string(r.props->fmt_change->rev) + ":" +
             json::to_value(*r.props->fmt_change->old).to_compact() + ">";
    }
  }
  return out;
}
std::string runs_of(const Session& s, uint32_t block = 0) { return runs_of(*s.doc.body[block]->para()); }

// Formats [a, b) of a body paragraph directly.
void format(Session& s, uint32_t block, uint64_t a, uint64_t b, void (*change)(CharProps&)) {
  // Goes straight to the document and not through a command, so nothing is recorded until
  // `command` runs the recording pass. A failed assertion here ends only this helper, and the
  // calling test goes on.
  ASSERT_TRUE(s.doc.format_range(Pos::body(block, a), Pos::body(block, b), change));
}
void bold(CharProps& c) { c.bold = true; }
// Resets the member instead of setting it to false. An explicit false would differ from the
// earlier empty formatting, and the text would not count as reverted.
void unbold(CharProps& c) { c.bold.reset(); }
void italic(CharProps& c) { c.italic = true; }
void unitalic(CharProps& c) { c.italic.reset(); }

std::string revisions_of(const Session& s) {
  std::string out;
  for (const doc::Revision& r : s.doc.revisions) {
    out += std::string(doc::REVISION_KIND_NAMES[static_cast<size_t>(r.kind)]) + " " + r.author + " " + r.date + ";";
  }
  return out;
}

// Runs `change` as the command `id` would, then the recording pass.
void command(Session& s, std::string_view id, const std::function<void(Session&)>& change) {
  // The copy must be taken before the change runs, because the recording pass finds what changed
  // by comparing the session with it.
  const doc::Document before = s.doc;
  change(s);
  fr::record(s, id, before);
}

TEST(RecordFormatting, MiddleOfARunThroughTheCommand) {
  Session s = tracked({"hello world"});
  select(s, 0, 2, 0, 5);
  ASSERT_TRUE(s.run("format.bold", params("{}")));
  // Only "llo", the selected 2 to 5, carries a record. Its `<0:{}>` means the first revision in
  // the list, with no formatting before. The command sets `boldCs` along with `bold`.
  EXPECT_EQ(runs_of(s), R"(he|llo{"bold":true,"boldCs":true}<0:{}>| world)");
  EXPECT_EQ(revisions_of(s), "format Brivel User 2024-03-05T09:07:02Z;");
  // The saved undo step knows nothing of it.
  ASSERT_TRUE(s.run("edit.undo", params("{}")));
  // Undo takes away the record and its revision together with the bold, so neither outlives the
  // formatting it describes.
  EXPECT_EQ(runs_of(s), "hello world");
  EXPECT_TRUE(s.doc.revisions.empty());
}

TEST(RecordFormatting, NothingWithoutTrackingOrForSkippedCommands) {
  Session off = real_session({"hello"});
  command(off, "format.bold", [](Session& s) { format(s, 0, 0, 2, bold); });
  EXPECT_EQ(runs_of(off), R"(he{"bold":true}|llo)");
  Session no_formatting = tracked({"hello"});
  no_formatting.prefs.tracking.track_formatting = false;
  command(no_formatting, "format.bold", [](Session& s) { format(s, 0, 0, 2, bold); });
  EXPECT_EQ(runs_of(no_formatting), R"(he{"bold":true}|llo)");
  EXPECT_TRUE(no_formatting.doc.revisions.empty());
  // These commands change formatting without being the user's own formatting edits, so the bold is
  // applied but leaves no record. The last id shows that the skip covers ids beginning with
  // "file." and not just the known ones.
  for (std::string_view id : {"edit.undo", "edit.redo", "review.acceptAll", "review.acceptChange", "review.rejectAll",
                              "review.compare", "review.combine", "file.save", "file.anything"}) {
    Session s = tracked({"hello"});
    command(s, id, [](Session& t) { format(t, 0, 0, 2, bold); });
    EXPECT_EQ(runs_of(s), R"(he{"bold":true}|llo)") << id;
    EXPECT_TRUE(s.doc.revisions.empty()) << id;
  }
  // Ids that only look alike are recorded.
  Session near = tracked({"hello"});
  // This id is the start of a skipped one. It must not match, so a comparison that only looks at
  // the shared beginning would be wrong.
  command(near, "review.accep", [](Session& t) { format(t, 0, 0, 2, bold); });
  EXPECT_EQ(runs_of(near), R"(he{"bold":true}<0:{}>|llo)");
}

TEST(RecordFormatting, SameAuthorKeepsTheFirstStateAndRevertClears) {
  Session s = tracked({"hello"});
  command(s, "format.bold", [](Session& t) { format(t, 0, 0, 5, bold); });
  // The clock moves on so that the single revision below cannot be explained by both commands
  // falling in the same second.
  s.clock = [] { return T0 + 5; };
  command(s, "format.italic", [](Session& t) { format(t, 0, 0, 5, italic); });
  // The recorded state is still the empty one from before the bold, not the bold state the second
  // command started from. A reject therefore undoes both steps of this author.
  EXPECT_EQ(runs_of(s), R"(hello{"bold":true,"italic":true}<0:{}>)");
  // One revision: the second pass keeps the first's.
  EXPECT_EQ(s.doc.revisions.size(), 1u);
  // Taking off both properties brings the text back to its recorded earlier state, so the record
  // is dropped instead of being kept as a change to nothing.
  command(s, "format.clear", [](Session& t) {
    format(t, 0, 0, 5, unbold);
    format(t, 0, 0, 5, unitalic);
  });
  EXPECT_EQ(runs_of(s), "hello");
  // Clearing it again: nothing left to do, and no revision added.
  command(s, "format.clear", [](Session& t) { format(t, 0, 0, 5, unbold); });
  EXPECT_EQ(runs_of(s), "hello");
  // The revision stays in the list although no run refers to it any more.
  EXPECT_EQ(s.doc.revisions.size(), 1u);
}

TEST(RecordFormatting, AnotherAuthorReplacesTheRecordedChange) {
  Session s = tracked({"hello"});
  s.user_name = "Ann";
  command(s, "format.bold", [](Session& t) { format(t, 0, 0, 5, bold); });
  s.user_name = "Bo";
  command(s, "format.italic", [](Session& t) { format(t, 0, 0, 5, italic); });
  // Bo's record replaces Ann's and starts from what Bo found, the bold text, so her earlier empty
  // state is gone from the run. Both edits fall in the same second, so the author alone is what
  // separates the two revisions.
  EXPECT_EQ(runs_of(s), R"(hello{"bold":true,"italic":true}<1:{"bold":true}>)");
  EXPECT_EQ(revisions_of(s), "format Ann 2024-03-05T09:07:02Z;format Bo 2024-03-05T09:07:02Z;");
}

TEST(RecordFormatting, OwnInsertionsAreNotRecorded) {
  Session s = tracked({"ab"});
  // An empty selection between "a" and "b", so the text goes in there and the whole becomes
  // "axyzb". The tracked insertion takes revision 0, which is why the formatting below is recorded
  // under 1.
  select(s, 0, 1, 0, 1);
  ASSERT_TRUE(s.run("text.insert", params(R"({"text":"xyz"})")));
  s.clock = [] { return T0 + 1; };
  select(s, 0, 0, 0, 5);
  ASSERT_TRUE(s.run("format.bold", params("{}")));
  // "a" and "b" are recorded, the author's own "xyz" is not.
  EXPECT_EQ(runs_of(s),
            R"(a{"bold":true,"boldCs":true}<1:{}>|xyz{"bold":true,"boldCs":true}|b{"bold":true,"boldCs":true}<1:{}>)");

  // Text another author inserted is recorded.
  Session t = tracked({"ab"});
  t.user_name = "Ann";
  select(t, 0, 1, 0, 1);
  ASSERT_TRUE(t.run("text.insert", params(R"({"text":"xyz"})")));
  t.user_name = "Bo";
  // Covers exactly the "xyz" Ann inserted. Bo is not the author of that insertion, so his bold is
  // recorded on it.
  select(t, 0, 1, 0, 4);
  ASSERT_TRUE(t.run("format.bold", params("{}")));
  EXPECT_EQ(runs_of(t), R"(a|xyz{"bold":true,"boldCs":true}<1:{}>|b)");
}

TEST(RecordFormatting, ListsThatChangedLengthAndTextEditsAreSkipped) {
  // A paragraph inserted: nothing in that list is recorded.
  Session s = tracked({"one", "two"});
  command(s, "x.y", [](Session& t) {
    format(t, 0, 0, 3, bold);
    // The new paragraph goes in at the end, so "one" is still the first block. It is left
    // unrecorded all the same: a changed block count is enough to skip the whole list, because
    // blocks are no longer sure to match by position.
    ASSERT_TRUE(t.doc.insert_block(doc::StoryRef::body(), doc::Path({2}), doc::Block(doc::Paragraph())));
  });
  EXPECT_EQ(runs_of(s), R"(one{"bold":true})");
  // The text changed too: that paragraph is not recorded, the other is.
  Session t = tracked({"one", "two"});
  command(t, "x.y", [](Session& u) {
    format(u, 0, 0, 3, bold);
    format(u, 1, 0, 3, bold);
    // Adding "!" makes the second paragraph's text differ from the copy, so its runs cannot be
    // compared by offset. The block count is still two, which leaves the first paragraph to be
    // recorded as usual.
    ASSERT_TRUE(u.doc.insert_text(Pos::body(1, 3), "!", CharProps{}));
  });
  EXPECT_EQ(runs_of(t, 0), R"(one{"bold":true}<0:{}>)");
  EXPECT_EQ(runs_of(t, 1), R"(two{"bold":true}|!)");
}

// The words are at 0 to 3, 4 to 7 and 8 to 13 and do not touch, so no command meets an earlier
// record. The first two share revision 0 because author and second are the same; one second later
// the third gets revision 1.
TEST(RecordFormatting, OneRevisionPerAuthorAndSecond) {
  Session s = tracked({"one two three"});
  command(s, "format.bold", [](Session& t) { format(t, 0, 0, 3, bold); });
  command(s, "format.bold", [](Session& t) { format(t, 0, 4, 7, bold); });
  EXPECT_EQ(s.doc.revisions.size(), 1u);
  s.clock = [] { return T0 + 1; };
  command(s, "format.bold", [](Session& t) { format(t, 0, 8, 13, bold); });
  EXPECT_EQ(revisions_of(s), "format Brivel User 2024-03-05T09:07:02Z;format Brivel User 2024-03-05T09:07:03Z;");
  EXPECT_EQ(runs_of(s), R"(one{"bold":true}<0:{}>| |two{"bold":true}<0:{}>| |three{"bold":true}<1:{}>)");
}

TEST(RecordFormatting, ParagraphPropertiesMarksAndLostChanges) {
  Session s = tracked({"one"});
  select(s, 0, 1, 0, 1);
  ASSERT_TRUE(s.run("para.align", params(R"({"value":"center"})")));
  // A reference into the session's document, good only while nothing changes that document. The
  // numbering and mark checks below use sessions of their own.
  const doc::ParaProps& props = *s.doc.body[0]->para()->props;
  ASSERT_TRUE(props.fmt_change);
  EXPECT_EQ(json::to_value(*props.fmt_change->old).to_compact(), "{}");
  EXPECT_EQ(props.fmt_change->rev, 0u);

  // A numbering change record plays no part.
  Session n = tracked({"one"});
  command(n, "x.y", [](Session& t) {
    t.doc.body[0].make_mut().para()->props.make_mut().num_change = Box<doc::NumChange>(doc::NumChange{});
  });
  EXPECT_FALSE(n.doc.body[0]->para()->props->fmt_change);
  EXPECT_TRUE(n.doc.revisions.empty());

  // A command that dropped a recorded change without changing the
  // formatting gets it back.
  Session lost = tracked({"one"});
  command(lost, "format.bold", [](Session& t) { format(t, 0, 0, 3, bold); });
  // The formatting is bold before and after, and only the record is removed. The recording pass
  // has to carry it over from the earlier copy, or the change could no longer be rejected.
  command(lost, "x.y", [](Session& t) {
    ASSERT_TRUE(t.doc.body[0].make_mut().para()->format(0, 3, [](CharProps& c) { c.fmt_change.reset(); }));
  });
  EXPECT_EQ(runs_of(lost), R"(one{"bold":true}<0:{}>)");

  // The paragraph mark.
  Session mark = tracked({"one"});
  // The mark has properties of its own, apart from the runs, so it is compared and recorded
  // separately.
  command(mark, "x.y", [](Session& t) { t.doc.body[0].make_mut().para()->mark.make_mut().italic = true; });
  ASSERT_TRUE(mark.doc.body[0]->para()->mark->fmt_change);
}

TEST(RecordFormatting, InsideTables) {
  Session s = tracked({"before"});
  ASSERT_TRUE(s.run("insert.table", params(R"({"rows":2,"cols":2})")));
  doc::Path cell;
  for (const doc::Path& path : s.doc.para_paths(doc::StoryRef::body())) {
    // A top-level paragraph has a path of one step, so a longer path leads into a table cell. The
    // first one found is used.
    if (path.size() > 1) {
      cell = path;
      break;
    }
  }
  ASSERT_FALSE(cell.empty());
  s.sel = Selection::caret(Pos{doc::StoryRef::body(), cell, 0});
  ASSERT_TRUE(s.run("text.insert", params(R"({"text":"cell"})")));
  // The text in the cell was inserted by the session's first user with tracking on. Formatting by
  // that same user would not be recorded, so another name is needed.
  s.user_name = "Other";
  command(s, "format.bold", [&](Session& t) {
    ASSERT_TRUE(t.doc.format_range(Pos{doc::StoryRef::body(), cell, 0}, Pos{doc::StoryRef::body(), cell, 4}, bold));
  });
  const doc::Paragraph* p = s.doc.para(doc::StoryRef::body(), cell);
  ASSERT_TRUE(p->runs[0].props->fmt_change);

  // After a row is inserted nothing in that table is recorded.
  s.sel = Selection::caret(Pos{doc::StoryRef::body(), cell, 0});
  s.user_name = "Third";
  // Copied out now because the next command may replace the paragraph, after which `p` must not be
  // used. The checks below look the paragraph up again for the same reason.
  const uint32_t rev = p->runs[0].props->fmt_change->rev;
  command(s, "x.y", [&](Session& t) {
    // The row goes in below the cell, so `cell` still leads to the same text. The italic is
    // applied after this inner command has finished, which leaves it to the outer recording pass,
    // and that one sees a different number of rows and skips the table.
    ASSERT_TRUE(t.run("table.insertRowBelow", params("{}")));
    ASSERT_TRUE(t.doc.format_range(Pos{doc::StoryRef::body(), cell, 0}, Pos{doc::StoryRef::body(), cell, 4}, italic));
  });
  // Still the earlier author's change, whose earlier state had no bold.
  EXPECT_EQ(s.doc.para(doc::StoryRef::body(), cell)->runs[0].props->fmt_change->old->bold, std::nullopt);
  EXPECT_EQ(s.doc.para(doc::StoryRef::body(), cell)->runs[0].props->fmt_change->rev, rev);
}

}  // namespace
}  // namespace brivel::engine
