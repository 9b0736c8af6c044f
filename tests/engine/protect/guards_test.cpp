// The guards of a protected document: which commands are refused before
// they run, and which guarded ones are rolled back for changing something
// outside the editable regions.

#include "doc/style/style_sheet.h"
#include "docx/docx.h"
#include "docx/write/write.h"
#include "protect_support.h"

#include <gtest/gtest.h>

namespace brivel::engine {
namespace {

using namespace protect_test;
namespace protect = cmd::protect;

// Checks how a protected document limits commands, in two stages. Before a command runs, a verdict
// says whether it may run freely, must be guarded, or is refused with a reason. A guarded command
// then runs, and if the pieces of the document outside the user's editable regions differ
// afterwards, it is rolled back. Test paragraphs are written as patterns: in "ab<0cd>0ef" the
// marks `<0` and `>0` become anchors around a region the user may edit, and `(` opens one for
// another editor. Later tests carry protection through a saved file and compare documents
// directly.
constexpr std::string_view READ_ONLY = "the document is protected (read only)";
constexpr std::string_view STYLES_ONLY = "formatting is limited to the document's styles";
constexpr std::string_view COMMENTS_ONLY = "only comments are allowed in this document";
constexpr std::string_view OUTSIDE = "only the editable regions of this protected document can change";
constexpr std::string_view TRACKED = "changes are tracked in this protected document";

std::string refused(std::string_view id, std::string_view why) {
  return "not available: " + std::string(id) + ": " + std::string(why);
}

// Looks for the exact id; when no style has it, nothing is locked and nothing is reported.
void lock(Session& s, std::string_view id) {
  for (doc::Style& style : s.doc.styles.make_mut().styles) {
    if (style.id == id) style.locked = true;
  }
}

TEST(ProtectGuards, CommandsRefusedOrGuardedBeforeTheyRun) {
  struct Case {
    // No value means the document isn't protected at all. "none" is different: it sets no limit on
    // editing, but the formatting limit still applies under it.
    std::optional<std::string> mode;
    bool formatting;
    bool normal_locked;
    std::vector<std::string_view> paras;
    std::string_view id;
    std::string_view params;
    std::string want;
  };
  const std::vector<std::string_view> plain = {"text"};
  const std::vector<std::string_view> region = {"a<0b>0c"};
  // This range belongs to someone else, so for the session's user the paragraph counts as having
  // no region.
  const std::vector<std::string_view> anns = {"a(0b>0c"};
  // "ok" means the command runs without a comparison, "guarded" that it runs and is compared
  // afterwards; anything else is the whole refusal. Most rows differ from a neighbour in one
  // field, which shows what decides the verdict: "text.insert" under "readOnly" goes from refused
  // to guarded just by swapping `plain` for `region`.
  const std::vector<Case> cases = {
      // Not protected: nothing is limited, whatever the formatting flag.
      {std::nullopt, true, true, plain, "para.normal", "{}", "ok"},
      {std::nullopt, true, true, plain, "format.bold", "{}", "ok"},
      // Exempt under every mode.
      {"readOnly", true, true, plain, "review.restrict", "{}", "ok"},
      {"forms", false, false, plain, "file.protect", "{}", "ok"},
      {"comments", false, false, plain, "edit.undo", "{}", "ok"},
      {"readOnly", false, false, plain, "edit.redo", "{}", "ok"},
      {"trackedChanges", true, false, plain, "file.save", "{}", "ok"},
      // The formatting limit alone.
      {"none", true, false, plain, "format.bold", "{}", refused("format.bold", STYLES_ONLY)},
      {"none", true, false, plain, "format.changeCase", "{}", "ok"},
      {"none", true, false, plain, "format.state", "{}", "ok"},
      {"none", true, false, plain, "format.fontDialog", "{}", "ok"},
      {"none", true, false, plain, "para.sort", "{}", "ok"},
      {"none", true, false, plain, "para.dialog", "{}", "ok"},
      {"none", true, false, plain, "para.align", "{}", refused("para.align", STYLES_ONLY)},
      {"none", true, false, plain, "para.normal", "{}", "ok"},
      {"none", true, true, plain, "para.normal", "{}", refused("para.normal", "the style \"Normal\" is locked in this document")},
      {"none", true, true, plain, "para.style", R"({"style":"nORMAL"})",
       refused("para.style", "the style \"nORMAL\" is locked in this document")},
      {"none", true, true, plain, "format.charStyle", R"({"style":"Normal"})",
       refused("format.charStyle", "the style \"Normal\" is locked in this document")},
      {"none", true, true, plain, "para.style", R"({"style":"Heading1"})", "ok"},
      // A style command without a style name is direct formatting.
      {"none", true, true, plain, "para.style", "{}", refused("para.style", STYLES_ONLY)},
      {"none", true, true, plain, "para.style", R"({"style":7})", refused("para.style", STYLES_ONLY)},
      {"none", true, false, plain, "styles.updateToMatch", "{}", refused("styles.updateToMatch", STYLES_ONLY)},
      {"none", true, false, plain, "styles.create", "{}", refused("styles.create", STYLES_ONLY)},
      {"none", true, false, plain, "styles.rename", "{}", "ok"},
      {"none", false, true, plain, "para.normal", "{}", "ok"},
      // Formatting rules come before the mode's.
      {"forms", true, false, plain, "format.bold", "{}", refused("format.bold", STYLES_ONLY)},
      {"forms", true, false, plain, "text.insert", "{}", refused("text.insert", READ_ONLY)},
      // Read only: refused without a region of the user's, guarded with one.
      {"readOnly", false, false, plain, "text.insert", "{}", refused("text.insert", READ_ONLY)},
      {"readOnly", false, false, region, "text.insert", "{}", "guarded"},
      {"readOnly", false, false, anns, "text.insert", "{}", refused("text.insert", READ_ONLY)},
      {"readOnly", false, false, plain, "zotero", "{}", refused("zotero", READ_ONLY)},
      {"readOnly", false, false, region, "zotero", "{}", "guarded"},
      // Comments.
      {"comments", false, false, plain, "review.newComment", "{}", "ok"},
      {"comments", false, false, plain, "review.reply", "{}", "ok"},
      {"comments", false, false, plain, "review.deleteComment", "{}", "ok"},
      {"comments", false, false, plain, "review.replyAll", "{}", refused("review.replyAll", COMMENTS_ONLY)},
      {"comments", false, false, plain, "review.newcomment", "{}", refused("review.newcomment", COMMENTS_ONLY)},
      {"comments", false, false, plain, "text.insert", "{}", refused("text.insert", COMMENTS_ONLY)},
      {"comments", false, false, region, "text.insert", "{}", "guarded"},
      // Forms: every other changing command is refused.
      {"forms", false, false, region, "text.insert", "{}", refused("text.insert", READ_ONLY)},
      {"forms", false, false, plain, "table.insertRowBelow", "{}", refused("table.insertRowBelow", READ_ONLY)},
      {"forms", false, false, plain, "developer.toggleCheckBox", "{}", "guarded"},
      {"forms", false, false, plain, "developer.chooseItem", "{}", "guarded"},
      {"forms", false, false, plain, "developer.setDate", "{}", "guarded"},
      {"forms", false, false, plain, "developer.properties", "{}", refused("developer.properties", READ_ONLY)},
      // Tracked changes and unknown modes run unguarded; modes are exact.
      {"trackedChanges", false, false, plain, "text.insert", "{}", "ok"},
      // ... but nothing may take the record of changes away.
      {"trackedChanges", false, false, plain, "review.acceptAll", "{}", refused("review.acceptAll", TRACKED)},
      {"trackedChanges", false, false, plain, "review.rejectAll", "{}", refused("review.rejectAll", TRACKED)},
      {"trackedChanges", false, false, plain, "review.accept", "{}", refused("review.accept", TRACKED)},
      {"trackedChanges", false, false, region, "review.reject", "{}", refused("review.reject", TRACKED)},
      {"trackedChanges", false, false, plain, "review.trackChanges", R"({"value":false})",
       refused("review.trackChanges", TRACKED)},
      {"trackedChanges", false, false, plain, "review.trackChanges", "{}", refused("review.trackChanges", TRACKED)},
      {"trackedChanges", false, false, plain, "review.trackChanges", R"({"value":"true"})",
       refused("review.trackChanges", TRACKED)},
      {"trackedChanges", false, false, plain, "review.trackChanges", R"({"value":true})", "ok"},
      {"trackedChanges", false, false, plain, "review.restrict", R"({"stop":true})", "ok"},
      {"comments", false, false, plain, "review.acceptAll", "{}", refused("review.acceptAll", COMMENTS_ONLY)},
      {"none", false, false, plain, "review.acceptAll", "{}", "ok"},
      {"ReadOnly", false, false, plain, "text.insert", "{}", "ok"},
      {"frobnicate", false, false, plain, "text.insert", "{}", "ok"},
  };
  for (const Case& c : cases) {
    doc::Document d;
    // Without this, whatever blocks a new document starts with would come before those of the
    // pattern.
    d.body.clear();
    for (std::string_view p : c.paras) d.body.push_back(doc::para_block(para_of(p)));
    Session s = session_over(std::move(d), c.mode);
    // Set once the session exists, so the verdict has to read the settings at the time it is
    // asked.
    s.doc.settings.protect_formatting = c.formatting;
    if (c.normal_locked) lock(s, "Normal");
    EXPECT_EQ(verdict(s, c.id, c.params), c.want) << c.mode.value_or("-") << " " << c.id << " " << c.params;
  }
}

TEST(ProtectGuards, LockedStyleNameIsQuotedWithEscapes) {
  Session s = session_of({"text"}, "none");
  s.doc.settings.protect_formatting = true;
  // A copy of "Normal", so that only the id, the name and the lock set it apart.
  doc::Style odd = *s.doc.styles->get("Normal");
  // A quote, a backslash and a control character: the three kinds of character that the message
  // has to escape.
  odd.id = "x\"y\\z\x01";
  odd.name = "Odd";
  odd.locked = true;
  s.doc.styles.make_mut().styles.push_back(odd);
  EXPECT_EQ(verdict(s, "para.style", R"({"style":"x\"y\\z\u0001"})"),
            refused("para.style", R"(the style "x\"y\\z\u0001" is locked in this document)"));
  // The name matches in any ASCII case, the id only exactly.
  EXPECT_EQ(verdict(s, "para.style", R"({"style":"ODD"})"),
            refused("para.style", R"(the style "ODD" is locked in this document)"));
  // With a capital X the text matches neither the id nor the name "Odd". No lock is found and the
  // command passes, so a style that doesn't exist isn't refused at this stage.
  EXPECT_EQ(verdict(s, "para.style", R"({"style":"X\"y\\z\u0001"})"), "ok");
}

TEST(ProtectGuards, WhoMayEditARegion) {
  struct Case {
    std::string_view group, editor, user;
    bool want;
  };
  // The only group that lets anyone in is "everyone", in any ASCII case but without trimming, so
  // "everyone " fails. A user called "editors" gains nothing from the group "editors". The user's
  // name is trimmed, of the wide blank U+2003 too, but the stored editor isn't: " Ann" doesn't
  // match "Ann". Two empty names don't match either.
  const std::vector<Case> cases = {
      {"everyone", "", "Bo", true},
      {"EveryOne", "", "", true},
      {"everyone ", "", "Bo", false},
      {"", "Ann", "Ann", true},
      {"", "Ann", " aNN \t", true},
      {"", "Ann", "Anne", false},
      {"", "Ann", "An", false},
      {"", " Ann", "Ann", false},
      {"editors", "", "editors", false},
      {"", "", "", false},
      // Letters outside ASCII must match exactly.
      {"", "Éva", "éva", false},
      {"", "Éva", "Éva\u2003", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(protect::editable_by(c.group, c.editor, c.user), c.want) << c.group << "/" << c.editor << "/" << c.user;
  }
}

TEST(ProtectGuards, TypingInsideARegionPassesOutsideIsRolledBack) {
  // "ab" 0-1, the start anchor 2-4, "cd" 5-6, the end anchor 7-9, "ef" 10-11.
  struct Case {
    uint64_t at;
    std::string want;
  };
  // Both edges of the region belong to it: 5 is just after the start anchor and 7 just before the
  // end anchor. Offset 2, just before the start anchor, and 10, just after the end anchor, are
  // outside. In the texts each anchor shows as `#`.
  const std::vector<Case> cases = {
      {5, "ab#xcd#ef"},
      {6, "ab#cxd#ef"},
      {7, "ab#cdx#ef"},
      {2, refused("text.insert", OUTSIDE)},
      {1, refused("text.insert", OUTSIDE)},
      {10, refused("text.insert", OUTSIDE)},
  };
  for (const Case& c : cases) {
    Session s = session_of({"ab<0cd>0ef"}, "readOnly");
    select(s, 0, c.at, 0, c.at);
    auto r = s.run("text.insert", params(R"({"text":"x"})"));
    EXPECT_EQ(r ? texts(s) : r.error().to_string(), c.want) << c.at;
    if (!r) {
      // The command had already run when it was found to touch text outside, so this checks that
      // the insertion was taken back.
      EXPECT_EQ(texts(s), "ab#cd#ef");
      // The message is both returned and kept in the session.
      EXPECT_EQ(s.last_error, c.want);
    }
  }
}

TEST(ProtectGuards, RegionsOverParagraphsAndRegionsWithoutAnEnd) {
  struct Case {
    std::vector<std::string_view> paras;
    // The caret goes to the end of this paragraph, after any anchors in it.
    uint32_t block;
    std::string_view id;
    std::string_view p;
    bool passes;
  };
  // Alignment belongs to the paragraph's mark, so changing it passes only if a region is still
  // open at the paragraph's end. That is why "d>0e" can't be aligned though it starts inside the
  // region, nor "a<0b>0", whose region closes just before the mark. Typing depends only on the
  // place of the caret. In "<1a>0b" the end has another number, so region 1 stays open into the
  // next paragraph.
  const std::vector<Case> cases = {
      // The marks from the start's paragraph up to, not including, the end's.
      {{"a<0b", "c", "d>0e"}, 1, "text.insert", R"({"text":"x"})", true},
      {{"a<0b", "c", "d>0e"}, 0, "para.align", R"({"value":"center"})", true},
      {{"a<0b", "c", "d>0e"}, 1, "para.align", R"({"value":"center"})", true},
      {{"a<0b", "c", "d>0e"}, 2, "para.align", R"({"value":"center"})", false},
      {{"a<0b>0", "c"}, 0, "para.align", R"({"value":"center"})", false},
      // A region without its end runs to the end of the story.
      {{"a<0b", "c"}, 1, "text.insert", R"({"text":"x"})", true},
      {{"a<0b", "c"}, 1, "para.align", R"({"value":"center"})", true},
      // An end without a start closes nothing.
      {{"<1a>1b", "c>1d"}, 1, "text.insert", R"({"text":"x"})", false},
      {{"<1a>0b", "c"}, 1, "text.insert", R"({"text":"x"})", true},
      // Another editor's region is no region of this user's.
      {{"a(0b>0<1c>1"}, 0, "para.align", R"({"value":"center"})", false},
  };
  for (const Case& c : cases) {
    doc::Document d;
    d.body.clear();
    for (std::string_view p : c.paras) d.body.push_back(doc::para_block(para_of(p)));
    Session s = session_over(std::move(d), "readOnly");
    // Kept to compare the whole document after a refusal, since a change of alignment wouldn't
    // show in the text.
    const doc::Document before = s.doc;
    // The offset counts bytes, and each anchor takes three of them.
    const uint64_t end = s.doc.body[c.block]->para()->text.size();
    select(s, c.block, end, c.block, end);
    auto r = s.run(c.id, params(c.p));
    EXPECT_EQ(r.has_value(), c.passes) << c.paras.size() << " " << c.block << " " << c.id;
    if (!r) {
      EXPECT_EQ(r.error().to_string(), refused(c.id, OUTSIDE));
      EXPECT_TRUE(s.doc == before);
    }
  }
}

TEST(ProtectGuards, PiecesOutsideTheRegions) {
  const doc::Document d = document_of({"ab<0cd>0ef", "<1inside>1", "g"});
  const std::vector<protect::Piece> pieces = protect::outside(d, "Bo");
  // "ab", "ef" and the mark of the first paragraph; only the mark of the
  // second, whose region closes before it; "g" and its mark.
  ASSERT_EQ(pieces.size(), 6u);
  EXPECT_EQ(std::get<protect::Piece::Text>(pieces[0].value).text, "ab");
  EXPECT_EQ(std::get<protect::Piece::Text>(pieces[1].value).text, "ef");
  EXPECT_TRUE(std::holds_alternative<protect::Piece::Mark>(pieces[2].value));
  EXPECT_TRUE(std::holds_alternative<protect::Piece::Mark>(pieces[3].value));
  EXPECT_EQ(std::get<protect::Piece::Text>(pieces[4].value).text, "g");

  // Objects outside the regions are pieces; permission markers of ranges
  // the user can't edit too.
  const std::vector<protect::Piece> others = protect::outside(document_of({"a(0b>0"}), "Bo");
  // For Bo these are "a", the start anchor, "b", the end anchor and the mark.
  ASSERT_EQ(others.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<protect::Piece::Object>(others[1].value));
  EXPECT_TRUE(std::holds_alternative<protect::Piece::Object>(others[3].value));
  // For Ann the range is her own, so only "a" and the mark remain. The name is given in lower case
  // and still matches.
  EXPECT_EQ(protect::outside(document_of({"a(0b>0"}), "ann").size(), 2u);

  // Changes inside the regions don't count; an extra empty paragraph
  // outside them does.
  const doc::Document other = document_of({"ab<0CHANGED>0ef", "<1>1", "g"});
  EXPECT_TRUE(protect::outside_unchanged(d, other, "Bo", protect::Scope::Regions));
  doc::Document longer = d;
  longer.body.push_back(doc::para_block(doc::Paragraph()));
  EXPECT_FALSE(protect::outside_unchanged(d, longer, "Bo", protect::Scope::Regions));
  // An empty paragraph adds one piece, its mark, and no piece of empty text.
  EXPECT_EQ(protect::outside(longer, "Bo").size(), pieces.size() + 1);
}

TEST(ProtectGuards, RunsBeyondTheTextAndMissingObjectsAreHandled) {
  doc::Paragraph p = para_of("ab<0cd");
  // A run past the end of the text is passed over; an anchor without an
  // object is an empty object piece.
  p.objects.clear();
  p.runs.push_back(doc::Run{5, doc::CharProps{}});
  doc::Document d;
  d.body.clear();
  d.body.push_back(doc::para_block(std::move(p)));
  const auto pieces = protect::outside(d, "Bo");
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(std::get<protect::Piece::Text>(pieces[0].value).text, "ab");
  EXPECT_EQ(std::get<protect::Piece::Object>(pieces[1].value).object, std::nullopt);
  EXPECT_EQ(std::get<protect::Piece::Text>(pieces[2].value).text, "cd");
  EXPECT_TRUE(std::holds_alternative<protect::Piece::Mark>(pieces[3].value));
}

// The Zotero bridge edits the document directly in a transaction: it asks
// before its first edit and compares at the end.
TEST(ProtectGuards, BridgeTransactions) {
  Session plain = session_of({"text"}, "readOnly");
  EXPECT_EQ(verdict(plain, "zotero"), refused("zotero", READ_ONLY));

  Session s = session_of({"ab<0cd>0ef", "g"}, "readOnly");
  // The verdict runs nothing; it only says that the edits to come must be compared.
  ASSERT_EQ(verdict(s, "zotero"), "guarded");
  const doc::Document before = s.doc;
  // Offset 6 lies between "c" and "d". This edits the document without going through `run`, so
  // nothing would roll it back; only the comparison can tell whether it was allowed.
  ASSERT_TRUE(s.doc.insert_text(doc::Pos::body(0, 6), "[cite]", doc::CharProps{}));
  EXPECT_TRUE(protect::outside_unchanged(before, s, s.user_name));
  // Offset 1 in the second paragraph is after "g", where no region is open. The permitted edit
  // above is still there, and one change outside is enough to fail the comparison.
  ASSERT_TRUE(s.doc.insert_text(doc::Pos::body(1, 1), "[cite]", doc::CharProps{}));
  EXPECT_FALSE(protect::outside_unchanged(before, s, s.user_name));
}

TEST(ProtectGuards, TrackedChangesProtectionTurnsTrackingOn) {
  Session s = session_of({"text"}, "trackedChanges");
  select(s, 0, 4, 0, 4);
  ASSERT_TRUE(s.run("text.insert", params(R"({"text":"x"})")));
  // Nothing in this test sets the flag, only the mode; after the typing it must be on, with the
  // insertion recorded.
  EXPECT_TRUE(s.doc.settings.track_changes);
  EXPECT_FALSE(s.doc.revisions.empty());
}

// Under "trackedChanges" with a password, saved and opened again: no
// command that would erase the record runs, and the document stays as it
// was; the password lifts the protection and then they work.
TEST(ProtectGuards, TrackedChangesKeepTheirRecordUntilThePasswordLiftsIt) {
  Session first = session_of({"one", "two"});
  // The protection is set through the command, so that the hash checked after reading comes from a
  // real password.
  ASSERT_TRUE(first.run("review.restrict", params(R"({"mode":"trackedChanges","password":"pw"})")));
  select(first, 0, 3, 0, 3);
  ASSERT_TRUE(first.run("text.insert", params(R"({"text":" more"})")));
  const std::vector<uint8_t> bytes = MUST(docx::write::write_as(first.doc, docx::Flavor::Document));

  doc::Document read = MUST(docx::read::read(bytes));
  ASSERT_EQ(read.settings.protection, "trackedChanges");
  ASSERT_FALSE(read.settings.protect_hash.empty());
  Session s = session_over(std::move(read), "trackedChanges");
  // The inserted " more" takes offsets 3 to 7, so the caret sits inside a recorded change.
  // "review.accept" and "review.reject" would have something to act on, and their refusal is due
  // to the protection.
  select(s, 0, 5, 0, 5);
  const doc::Document before = s.doc;
  const std::pair<std::string_view, std::string_view> erasing[] = {
      {"review.acceptAll", "{}"},       {"review.rejectAll", "{}"},
      {"review.accept", "{}"},          {"review.reject", "{}"},
      {"review.trackChanges", R"({"value":false})"}, {"review.trackChanges", "{}"},
  };
  for (const auto& [id, p] : erasing) {
    EXPECT_EQ(outcome(s, id, p), refused(id, TRACKED)) << id;
    // The whole document is compared, because accepting an insertion leaves the text the same and
    // removes only its record.
    EXPECT_TRUE(s.doc == before) << id;
  }
  EXPECT_EQ(texts(s), "one more|two");
  EXPECT_TRUE(s.doc.settings.track_changes);
  // "review.restrict" is exempt from the guards, so this refusal comes from the command itself,
  // which wants the password.
  EXPECT_EQ(outcome(s, "review.restrict", R"({"stop":true})"),
            "bad parameters: type the document's password to stop protection");

  ASSERT_TRUE(s.run("review.restrict", params(R"({"stop":true,"password":"pw"})")));
  ASSERT_TRUE(s.run("review.acceptAll", params("{}")));
  EXPECT_EQ(texts(s), "one more|two");
  EXPECT_TRUE(s.doc.revisions.empty());
  ASSERT_TRUE(s.run("review.trackChanges", params(R"({"value":false})")));
  EXPECT_FALSE(s.doc.settings.track_changes);

  // Read afresh from the saved bytes, because accepting in the other session has removed the
  // record that is to be rejected here.
  Session rejecting = session_over(MUST(docx::read::read(bytes)), "trackedChanges");
  ASSERT_TRUE(rejecting.run("review.restrict", params(R"({"stop":true,"password":"pw"})")));
  select(rejecting, 0, 5, 0, 5);
  ASSERT_TRUE(rejecting.run("review.reject", params("{}")));
  // Rejecting the insertion takes " more" out again, where accepting it kept the text.
  EXPECT_EQ(texts(rejecting), "one|two");
}

TEST(ProtectGuards, ProtectionLifted) {
  doc::Document a;
  doc::Document b;
  // Two documents without protection: there is nothing to lift.
  EXPECT_FALSE(protect::protection_lifted(a, b));
  a.settings.protection = "readOnly";
  EXPECT_TRUE(protect::protection_lifted(a, b));
  b.settings.protection = "readOnly";
  EXPECT_FALSE(protect::protection_lifted(a, b));
  // From here on `b` differs from `a` in one setting at a time: the formatting limit, the password
  // hash, then the mode. Each is put back before the next, so every result has a single cause. A
  // difference counts even when it adds a limit, as this one does.
  b.settings.protect_formatting = true;
  EXPECT_TRUE(protect::protection_lifted(a, b));
  b.settings.protect_formatting = false;
  b.settings.protect_hash = {{"w:hashValue", "x"}};
  EXPECT_TRUE(protect::protection_lifted(a, b));
  b.settings.protect_hash.clear();
  b.settings.protection = "comments";
  EXPECT_TRUE(protect::protection_lifted(a, b));
}

}  // namespace
}  // namespace brivel::engine
