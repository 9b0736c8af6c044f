// "review.restrict": enforcing, changing, reporting and stopping the
// restriction, locked styles, exceptions and the password.

#include "base/base64.h"
#include "docx/crypt/primitives.h"
#include "docx/crypt/protection.h"
#include "docx/crypt/secret.h"
#include "protect_support.h"
#include "engine/cmd/positions.h"

#include <gtest/gtest.h>

#include <fstream>

namespace brivel::engine {
namespace {

using namespace protect_test;

// Runs review.restrict on small documents built from patterns and compares its whole answer,
// either the state as JSON or the text of the refusal. The constant and the two functions after it
// build the expected states, so an unexpected change in any of their fields fails a test. Where
// the answer doesn't show enough, the tests look into the session: the stored hash, the macro, the
// regions or the paragraph text. Steps that share a session depend on the ones before them,
// because protection has to be stopped before locked styles or exceptions can change.
constexpr std::string_view UNPROTECTED =
    R"({"exceptions":0,"formatting":false,"lockedStyles":[],"password":false,"protection":null,"regions":[]})";

// An empty `protection` is written as null and anything else as a quoted string. The two differ in
// meaning: state_with("none", true) is a document where just the formatting restriction is
// enforced, while null means that nothing is.
std::string state_with(std::string_view protection, bool formatting = false, bool password = false) {
  return std::string(R"({"exceptions":0,"formatting":)") + (formatting ? "true" : "false") +
         R"(,"lockedStyles":[],"password":)" + (password ? "true" : "false") + R"(,"protection":)" +
         (protection.empty() ? std::string("null") : "\"" + std::string(protection) + "\"") + R"(,"regions":[]})";
}

// The state of an unprotected document with one region in the body's
// paragraph `block`.
std::string one_region(uint32_t block, uint64_t start, uint64_t end) {
  // Offsets are bytes and include the anchors, three bytes each. In "a<0b>0c" the "a" takes 0-1
  // and the start anchor 1-4, so the region's text "b" is 4-5.
  return R"({"exceptions":1,"formatting":false,"lockedStyles":[],"password":false,"protection":null,"regions":[{"end":)" +
         cmd::pos_json(doc::Pos::body(block, end)).to_compact() + R"(,"start":)" +
         cmd::pos_json(doc::Pos::body(block, start)).to_compact() + "}]}";
}

TEST(Restrict, CallsInTurn) {
  struct Step {
    // Raw JSON text, also printed when the step fails.
    std::string params;
    std::string want;
  };
  // The same refusal comes back even when the right password is sent along with a new mode; the
  // password is taken only by a call that ends protection.
  const std::string with_password = "not available: the document is protected with a password: stop protection first";
  // The scripts pin these rules: a value of the wrong type counts as absent, so {"mode":5} changes
  // nothing, and a password alone does nothing either. Mode names must match in case. Turning
  // formatting off when no mode is left lifts protection altogether, and `stop` wins over
  // `formatting` in the same call. Mode "none" with the right password stops protection just as
  // `stop` does.
  const std::vector<std::vector<Step>> scripts = {
      // Nothing to do: the state comes back unchanged.
      {{"{}", std::string(UNPROTECTED)},
       {R"({"mode":5})", std::string(UNPROTECTED)},
       {R"({"password":"pw"})", std::string(UNPROTECTED)},
       {R"({"stop":"yes","formatting":"no"})", std::string(UNPROTECTED)}},
      // Enforcing and stopping without a password.
      {{R"({"mode":"readOnly"})", state_with("readOnly")},
       {R"({"formatting":true})", state_with("none", true)},
       {R"({"formatting":false})", std::string(UNPROTECTED)},
       {R"({"mode":"comments","formatting":true})", state_with("comments", true)},
       {R"({"mode":"none","formatting":false})", std::string(UNPROTECTED)},
       {R"({"mode":"none","formatting":true})", state_with("none", true)},
       {R"({"stop":true,"formatting":true})", std::string(UNPROTECTED)},
       {R"({"mode":"ReadOnly"})",
        R"(bad parameters: unknown `mode` "ReadOnly": none, readOnly, comments, trackedChanges or forms)"},
       {R"({"mode":"a\"b"})", R"(bad parameters: unknown `mode` "a\"b": none, readOnly, comments, trackedChanges or forms)"}},
      // The password cycle.
      {{R"({"mode":"readOnly","password":"pw"})", state_with("readOnly", false, true)},
       {R"({"mode":"comments"})", with_password},
       {R"({"mode":"comments","password":"pw"})", with_password},
       {R"({"formatting":false})", with_password},
       {R"({"stop":true})", "bad parameters: type the document's password to stop protection"},
       {R"({"stop":true,"password":"PW"})", "bad parameters: the password is incorrect"},
       {R"({"mode":"none","password":"pw"})", std::string(UNPROTECTED)},
       {R"({"mode":"forms","password":"other"})", state_with("forms", false, true)},
       {R"({"stop":true,"password":"other"})", std::string(UNPROTECTED)}},
      // Hashing refuses what it can't take; an empty password sets none.
      {{R"({"mode":"readOnly","password":")" + std::string(256, 'x') + "\"}",
        "bad parameters: passwords are at most 255 characters"},
       {R"({"mode":"readOnly","password":""})", state_with("readOnly")},
       {R"({"mode":"trackedChanges","password":7})", state_with("trackedChanges")}},
  };
  for (const auto& script : scripts) {
    // One session for each script, so that every step starts from the state the previous one left.
    Session s = session_of({"text"});
    for (const Step& step : script) EXPECT_EQ(outcome(s, "review.restrict", step.params), step.want) << step.params;
  }
}

TEST(Restrict, StoresTheHashAndLeavesNothingBehind) {
  Session s = session_of({"text"});
  // Recording has to be on before the first call, or the macro checked below would miss it.
  s.recording = Recording{"m", {}};
  ASSERT_TRUE(s.run("review.restrict", params(R"({"mode":"readOnly","password":"hunter2"})")));
  const auto& hash = s.doc.settings.protect_hash;
  // The attributes are checked by position, so their order is part of what this test fixes:
  // algorithm, hash, salt, spin count.
  ASSERT_EQ(hash.size(), 4u);
  EXPECT_EQ(hash[0], (std::pair<std::string, std::string>{"w:algorithmName", "SHA-512"}));
  EXPECT_EQ(hash[1].first, "w:hashValue");
  EXPECT_EQ(hash[2].first, "w:saltValue");
  const auto salt = base64::decode(hash[2].second, base64::Decode::Strict);
  ASSERT_TRUE(salt);
  EXPECT_EQ(salt->size(), 16u);
  EXPECT_EQ(hash[3], (std::pair<std::string, std::string>{"w:spinCount", "100000"}));
  EXPECT_EQ(docx::crypt::check_protection_password(hash, "hunter2"), docx::crypt::PasswordCheck::Match);
  // Two calls never share a salt.
  Session t = session_of({"text"});
  ASSERT_TRUE(t.run("review.restrict", params(R"({"mode":"readOnly","password":"hunter2"})")));
  // Index 2 is the salt. The password is the same in both sessions, so only the random bytes can
  // make the two differ.
  EXPECT_NE(t.doc.settings.protect_hash[2].second, hash[2].second);

  // The password is nowhere in the session: not in the macro, the repeat
  // memory, the undo label or the last error.
  EXPECT_EQ(s.recording->calls.back().params.to_compact(), R"({"mode":"readOnly"})");
  // The whole password key is dropped, not blanked, so repeating this call would enforce read-only
  // without a password.
  EXPECT_EQ(s.repeat->params.to_compact(), R"({"mode":"readOnly"})");
  ASSERT_FALSE(s.run("review.restrict", params(R"({"stop":true,"password":"hunter3"})")));
  EXPECT_EQ(s.last_error, "bad parameters: the password is incorrect");
  // A refused call is recorded too, so a mistyped password has to be dropped just like an accepted
  // one.
  EXPECT_EQ(s.recording->calls.back().params.to_compact(), R"({"stop":true})");
  EXPECT_EQ(s.undo_stack.back()->label, "Restrict Editing");
}

TEST(Restrict, NoSaltWithoutTheRandomSource) {
  const auto failing = [](std::span<uint8_t>) -> std::expected<void, docx::DocxError> {
    return std::unexpected(docx::DocxError::encrypted("no randomness here"));
  };
  // The source is shared by all sessions, so the previous one is kept and put back. The check in
  // between is an EXPECT because a failed ASSERT would return from the test with the failing
  // source still in place.
  const docx::crypt::RandomSource previous = docx::crypt::set_random_source(failing);
  Session s = session_of({"text"});
  EXPECT_EQ(outcome(s, "review.restrict", R"({"mode":"readOnly","password":"pw"})"),
            "bad parameters: no randomness here");
  docx::crypt::set_random_source(previous);
  // Neither the mode nor a hash may be stored when hashing fails; otherwise the document would end
  // up read-only with no password, though the user asked for one.
  EXPECT_FALSE(s.doc.settings.protection);
  EXPECT_TRUE(s.doc.settings.protect_hash.empty());
}

TEST(Restrict, StoppingWithHashesMadeElsewhere) {
  // Made by Python's hashlib (data/make_python_hash.py).
  std::ifstream in(std::string(BRIVEL_TEST_DATA) + "/python_hash.txt");
  std::string password, salt, spins, value;
  // The file has one value to a line in this order, with the salt before the hash value, unlike
  // the attribute list below.
  ASSERT_TRUE(std::getline(in, password) && std::getline(in, salt) && std::getline(in, spins) && std::getline(in, value));
  Session s = session_of({"text"}, "readOnly");
  s.doc.settings.protect_hash = {
      {"w:algorithmName", "SHA-512"}, {"w:hashValue", value}, {"w:saltValue", salt}, {"w:spinCount", spins}};
  // The wrong password goes first, since a successful stop would leave nothing to refuse.
  EXPECT_EQ(outcome(s, "review.restrict", R"({"stop":true,"password":"brivel-108"})"),
            "bad parameters: the password is incorrect");
  // The password is pasted into the JSON as it stands, so the data file must not hold one with
  // quotes or backslashes.
  EXPECT_EQ(outcome(s, "review.restrict", R"({"stop":true,"password":")" + password + "\"}"), UNPROTECTED);

  // The old form, with the legacy key in place of the password: accepted
  // for stopping.
  namespace crypt = docx::crypt;
  const std::vector<uint8_t> legacy_salt(16, 7);
  // The hash kind, the salt and the 1000 rounds used here are described again by the attributes
  // below. Changing one side alone would make "old" stop matching.
  const crypt::SecretBytes legacy =
      crypt::iterate_appended(crypt::Hash::Sha1, legacy_salt, crypt::legacy_key_hex("old"), 1000);
  Session old = session_of({"text"}, "comments");
  old.doc.settings.protect_hash = {{"w:cryptProviderType", "rsaAES"}, {"w:cryptAlgorithmClass", "hash"},
                                   {"w:cryptAlgorithmType", "typeAny"}, {"w:cryptAlgorithmSid", "4"},
                                   {"w:cryptSpinCount", "1000"}, {"w:hash", base64::encode(legacy)},
                                   {"w:salt", base64::encode(legacy_salt)}};
  EXPECT_EQ(outcome(old, "review.restrict", R"({"stop":true,"password":"new"})"),
            "bad parameters: the password is incorrect");
  EXPECT_EQ(outcome(old, "review.restrict", R"({"stop":true,"password":"old"})"), UNPROTECTED);

  // An algorithm we don't know, whatever the password.
  Session odd = session_of({"text"}, "readOnly");
  // The algorithm is judged before the password: without one the answer is still that the type
  // isn't supported, not the request to type a password.
  odd.doc.settings.protect_hash = {{"w:algorithmName", "MD5"}, {"w:hashValue", "AAAA"}};
  for (std::string_view p : {R"({"stop":true})", R"({"stop":true,"password":"x"})"}) {
    EXPECT_EQ(outcome(odd, "review.restrict", p), "not available: This password type isn't supported");
  }
  // A hash that can't be checked keeps the document protected.
  EXPECT_TRUE(odd.doc.settings.protection);
}

TEST(Restrict, StopKeepsStylesRegionsAndTracking) {
  Session s = session_of({"a<0b>0c"});
  // Formatting is restricted here with no mode set, and `stop` has to clear that as well while
  // leaving the region alone.
  s.doc.settings.protect_formatting = true;
  EXPECT_EQ(outcome(s, "review.restrict", R"({"stop":true})"), one_region(0, 4, 5));
  ASSERT_TRUE(s.run("review.restrict", params(R"({"mode":"trackedChanges"})")));
  // Enforcing this mode turns tracking on, and the check after the stop shows that stopping
  // doesn't turn it off again.
  EXPECT_TRUE(s.doc.settings.track_changes);
  // The `stop` in the same call doesn't help: the style list is judged against the protection
  // still in force and the whole call is refused. That is why a plain stop follows.
  EXPECT_EQ(outcome(s, "review.restrict", R"({"lockedStyles":["Title"],"stop":true})"),
            "not available: stop protection before changing the formatting restrictions");
  ASSERT_TRUE(s.run("review.restrict", params(R"({"stop":true})")));
  EXPECT_TRUE(s.doc.settings.track_changes);
  EXPECT_EQ(s.doc.perm_ranges().size(), 1u);
}

TEST(Restrict, LockedStyles) {
  struct Case {
    std::string_view params;
    std::string want;
  };
  // In the first row "heading 1" and "HEADING 1" both resolve to the id Heading1 and are listed
  // once, the number 4 is skipped, and the ids come back sorted. A bare string is refused, not
  // taken as a list of one. The last row replaces the first "[]" in the unprotected state, which
  // belongs to `lockedStyles` because `regions` comes later in the text.
  const std::vector<Case> cases = {
      {R"({"lockedStyles":["Title","heading 1",4,"HEADING 1"],"mode":"none","formatting":true})",
       R"({"exceptions":0,"formatting":true,"lockedStyles":["Heading1","Title"],"password":false,"protection":"none","regions":[]})"},
      {R"({"lockedStyles":[]})", std::string(UNPROTECTED)},
      {R"({"lockedStyles":"Title"})", "bad parameters: `lockedStyles` is a list of style ids or names"},
      {R"({"lockedStyles":["title"]})", std::string(UNPROTECTED).replace(std::string(UNPROTECTED).find("[]"), 2, R"(["Title"])")},
  };
  for (const Case& c : cases) {
    Session s = session_of({"text"});
    EXPECT_EQ(outcome(s, "review.restrict", c.params), c.want) << c.params;
  }
  // An empty list unlocks every style; while protected the list can't change.
  Session s = session_of({"text"});
  ASSERT_TRUE(s.run("review.restrict", params(R"({"lockedStyles":["Title"]})")));
  ASSERT_TRUE(s.run("review.restrict", params(R"({"lockedStyles":[]})")));
  EXPECT_EQ(outcome(s, "review.restrict", "{}"), UNPROTECTED);
  ASSERT_TRUE(s.run("review.restrict", params(R"({"mode":"readOnly"})")));
  EXPECT_EQ(outcome(s, "review.restrict", R"({"lockedStyles":["Title"]})"),
            "not available: stop protection before changing the formatting restrictions");
  // The document is still read-only here, yet the answer is about the type: a malformed list is
  // refused before protection is looked at.
  EXPECT_EQ(outcome(s, "review.restrict", R"({"lockedStyles":7})"),
            "bad parameters: `lockedStyles` is a list of style ids or names");
}

TEST(Restrict, Exceptions) {
  Session s = session_of({"one two three", "four"});
  select(s, 0, 4, 0, 7);
  // "two" was at 4-7; the start anchor put in front of it moves it three bytes on, to 7-10.
  EXPECT_EQ(outcome(s, "review.restrict", R"({"exception":"add"})"), one_region(0, 7, 10));
  EXPECT_EQ(texts(s), "one #two# three|four");
  // The selection covers exactly the region's text.
  EXPECT_EQ(s.selected_text(), "two");
  EXPECT_EQ(s.doc.perm_ranges()[0].id, 0u);
  EXPECT_EQ(s.doc.perm_ranges()[0].group, "everyone");

  // Across paragraphs; the next id is one more than the largest.
  select(s, 0, 0, 1, 2);
  ASSERT_TRUE(s.run("review.restrict", params(R"({"exception":"add"})")));
  EXPECT_EQ(texts(s), "#one #two# three|fo#ur");
  std::vector<uint32_t> ids;
  for (const doc::PermRange& r : s.doc.perm_ranges()) ids.push_back(r.id);
  // The ranges are listed in document order, so region 1, which now starts at the paragraph's
  // beginning, comes before region 0.
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 0}));

  // Typing inside a region is then allowed under read only.
  ASSERT_TRUE(s.run("review.restrict", params(R"({"mode":"readOnly"})")));
  // With the anchors counted, "one" is at 3-6 and "two" at 10-13, so 12 is just before its "o",
  // inside both regions.
  select(s, 0, 12, 0, 12);
  ASSERT_TRUE(s.run("text.insert", params(R"({"text":"X"})")));
  EXPECT_EQ(outcome(s, "review.restrict", R"({"exception":"add"})"),
            "not available: stop protection before changing the exceptions");
  // Protection is stopped so that the refusals below are about the parameters and not about the
  // protection.
  ASSERT_TRUE(s.run("review.restrict", params(R"({"stop":true})")));

  struct Case {
    std::string_view params;
    uint64_t a, f;
    std::string want;
  };
  const std::vector<Case> refusals = {
      {R"({"exception":"add"})", 2, 2, "bad parameters: select the text that stays editable"},
      {R"({"exception":"move"})", 2, 4, R"(bad parameters: `exception` is "add", "remove" or "removeAll")"},
  };
  for (const Case& c : refusals) {
    select(s, 0, c.a, 0, c.f);
    EXPECT_EQ(outcome(s, "review.restrict", c.params), c.want);
  }
}

TEST(Restrict, RemovingExceptions) {
  // "a", region 0 over "b" (4-5), its end anchor 5-7; region 1 for Ann in
  // the second paragraph.
  struct Case {
    std::string_view params;
    uint64_t a, f;
    std::string want;
  };
  // "b" is at 4-5. The selections 5-8 and 0-4 only meet an edge of it and 4-4 is a bare caret, yet
  // each removes the region with both its anchors. 0-1 ends before byte 4, so the region stays.
  // Only `removeAll` reaches Ann's region in the other paragraph, wherever the caret is.
  const std::vector<Case> cases = {
      // A region ending where the selection starts counts as touching.
      {R"({"exception":"remove"})", 5, 8, "ab|c#d#e"},
      {R"({"exception":"remove"})", 0, 4, "ab|c#d#e"},
      {R"({"exception":"remove"})", 4, 4, "ab|c#d#e"},
      {R"({"exception":"remove"})", 0, 1, "a#b#|c#d#e"},
      {R"({"exception":"removeAll"})", 0, 0, "ab|cde"},
  };
  for (const Case& c : cases) {
    Session s = session_of({"a<0b>0", "c(1d>1e"});
    select(s, 0, c.a, 0, c.f);
    ASSERT_TRUE(s.run("review.restrict", params(c.params))) << c.a;
    EXPECT_EQ(texts(s), c.want) << c.a << "-" << c.f;
  }
}

// Whether Undo can run, as the document's inspection says it and as Undo
// itself answers, agree: a step that would lift the protection is not
// undone, and the inspection says so.
TEST(Restrict, InspectionAndUndoAgree) {
  for (std::string_view mode : {"readOnly", "comments", "forms", "trackedChanges"}) {
    Session s = session_of({"text"});
    const std::string params_text = std::string(R"({"mode":")") + std::string(mode) + "\"}";
    ASSERT_TRUE(s.run("review.restrict", params(params_text))) << mode;
    auto inspected = s.run("document.inspect", params("{}"));
    ASSERT_TRUE(inspected) << mode;
    // The answer is taken before Undo is tried, so that it describes the state Undo then meets.
    const bool said = inspected->get("canUndo")->bool_value();
    EXPECT_EQ(said, static_cast<bool>(s.run("edit.undo", params("{}")))) << mode;
    // The comparison above would also pass if both said yes, so the value itself is checked too.
    EXPECT_FALSE(said) << mode << ": undoing would lift the protection";
  }
}

}  // namespace
}  // namespace brivel::engine
