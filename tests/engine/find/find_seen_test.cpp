// Find, Replace and Select Text read a story as a reader sees it: the
// markers of bookmarks, comments and editable regions take no room, deleted
// text and deleted breaks join what stands around them, and a replacement
// across a marker keeps it.

#include "doc/object/inline_object.h"
#include "engine/cmd/registry.h"
#include "nav_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using nav_test::js;
using nav_test::paras;
using nav_test::result_of;
using nav_test::run;
using nav_test::show;

Session session_of(doc::Document d) {
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  return s;
}

const doc::StoryRef BODY = doc::StoryRef::body();

bool is_marker(const doc::InlineObject& o) {
  return o.is<doc::InlineObject::BookmarkStart>() || o.is<doc::InlineObject::BookmarkEnd>() ||
         o.is<doc::InlineObject::CommentStart>() || o.is<doc::InlineObject::CommentEnd>() ||
         o.is<doc::InlineObject::PermStart>() || o.is<doc::InlineObject::PermEnd>();
}

// The text of offsets [from, to) of a paragraph a reader sees: without
// deleted text and without markers.
std::string seen_of(const doc::Paragraph& p, uint64_t from, uint64_t to) {
  std::vector<bool> deleted(p.text.size(), false);
  uint64_t at = 0;
  for (const doc::Run& run : p.runs) {
    for (uint64_t k = at; k < at + run.len && k < p.text.size(); ++k) deleted[k] = run.props->del.has_value();
    at += run.len;
  }
  std::vector<bool> marker(p.text.size(), false);
  const std::vector<uint64_t> offsets = p.object_offsets();
  for (size_t n = 0; n < offsets.size() && n < p.objects.size(); ++n)
    if (is_marker(p.objects[n]))
      for (uint64_t k = offsets[n]; k < offsets[n] + 3; ++k) marker[k] = true;
  std::string out;
  for (uint64_t k = from; k < to && k < p.text.size(); ++k)
    if (!deleted[k] && !marker[k]) out += p.text[k];
  return out;
}

// The body's paragraphs as a reader sees them: a paragraph whose break is
// deleted runs on into the next one.
std::vector<std::string> seen_paragraphs(const doc::Document& d) {
  std::vector<std::string> out{""};
  for (size_t k = 0; k < d.body.size(); ++k) {
    const doc::Paragraph* p = d.body[k]->para();
    if (!p) continue;
    out.back() += seen_of(*p, 0, p->text.size());
    if (!p->mark->del || k + 1 == d.body.size()) out.emplace_back();
  }
  out.pop_back();
  return out;
}

// What a reader sees between two positions of the body's top level.
std::string seen_between(const doc::Document& d, const doc::Pos& a, const doc::Pos& b) {
  std::string out;
  for (uint32_t k = a.path.last(); k <= b.path.last(); ++k) {
    const doc::Paragraph* p = d.para(BODY, doc::Path{k});
    if (!p) return "?";
    out += seen_of(*p, k == a.path.last() ? a.off : 0, k == b.path.last() ? b.off : p->text.size());
    if (k != b.path.last() && !p->mark->del) out += '\r';
  }
  return out;
}

size_t markers_in(const doc::Document& d) {
  size_t n = 0;
  for (const auto& block : d.body)
    if (const doc::Paragraph* p = block->para())
      for (const doc::InlineObject& o : p->objects) n += is_marker(o) ? 1 : 0;
  return n;
}

std::vector<std::string> marker_names(const doc::Document& d) {
  std::vector<std::string> out;
  for (const auto& block : d.body)
    if (const doc::Paragraph* p = block->para())
      for (const doc::InlineObject& o : p->objects) {
        if (const auto* s = o.as<doc::InlineObject::BookmarkStart>()) out.push_back("[" + s->name);
        if (const auto* e = o.as<doc::InlineObject::BookmarkEnd>()) out.push_back(e->name + "]");
      }
  return out;
}

// The body for a failure message: each paragraph's text with "{" and "}"
// around deleted text, "<" and ">" for bookmark starts and ends, and "~"
// after a deleted break.
std::string drawn(const doc::Document& d) {
  std::string out;
  for (const auto& block : d.body) {
    const doc::Paragraph* p = block->para();
    if (!p) continue;
    out += '|';
    uint64_t at = 0;
    for (const doc::Run& run : p->runs) {
      if (run.props->del) out += '{';
      for (uint64_t k = at; k < at + run.len && k < p->text.size();) {
        if (std::string_view(p->text).substr(k).starts_with(doc::OBJECT_ANCHOR)) {
          auto o = p->object_at(k);
          out += o && o->first->is<doc::InlineObject::BookmarkStart>() ? "<" : ">";
          k += 3;
        } else {
          out += p->text[k++];
        }
      }
      if (run.props->del) out += '}';
      at += run.len;
    }
    if (p->mark->del) out += '~';
  }
  return out;
}

// Occurrences of `needle` found left to right without overlapping.
size_t occurrences(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

std::string replaced(std::string hay, const std::string& needle, const std::string& with) {
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + with.size()))
    hay.replace(at, needle.size(), with);
  return hay;
}

// "and bold text" with a bookmark on "bold", a comment's range on
// "commented words", an editable region around "free": typed through the
// commands, as a user makes them.
Session marked() {
  Session s = session_of(paras({""}));
  EXPECT_EQ(run(s, "text.insert", R"({"text": "Some plain and bold text with commented words here, free."})"), "");
  EXPECT_EQ(run(s, "select.text", R"({"text": "bold"})"), "");
  EXPECT_EQ(run(s, "insert.bookmark", R"({"name": "bm1"})"), "");
  EXPECT_EQ(run(s, "select.text", R"({"text": "commented words"})"), "");
  EXPECT_EQ(run(s, "review.newComment", R"({"text": "a note"})"), "");
  EXPECT_EQ(run(s, "select.text", R"({"text": "free"})"), "");
  EXPECT_EQ(run(s, "review.restrict", R"({"exception": "add"})"), "");
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  return s;
}

TEST(FindSeen, MarkersTakeNoRoom) {
  struct Case {
    const char* find;
    size_t count;
  };
  const Case cases[] = {
      {"and bold text", 1}, {"plain and bold", 1}, {"with commented", 1}, {"words here", 1},
      {"commented words here, free.", 1}, {"bold", 1}, {"boldtext", 0},
  };
  for (const Case& c : cases) {
    Session s = marked();
    ASSERT_EQ(markers_in(s.doc), 6u);
    const std::string params = std::string(R"({"matchCase": true, "text": ")") + c.find + "\"}";
    auto found = s.run("edit.find", js(params));
    ASSERT_TRUE(found) << c.find;
    EXPECT_EQ(found->get("count")->as_u64(), c.count) << c.find;
    if (c.count == 1) {
      EXPECT_EQ(seen_between(s.doc, s.sel.anchor, s.sel.focus), c.find) << c.find << ": the match selected";
    }
    // Select Text finds the same text.
    const std::string select = std::string(R"({"text": ")") + c.find + "\"}";
    EXPECT_EQ(run(s, "select.text", select).empty(), c.count == 1) << c.find;
  }
}

TEST(FindSeen, ReplacementsKeepTheMarkers) {
  struct Case {
    const char* find;
    const char* with;
    bool tracked;
    const char* text;  // what a reader sees after (tracked: after Accept All)
  };
  const Case cases[] = {
      {"and bold text", "X", false, "Some plain X with commented words here, free."},
      {"and bold text", "X", true, "Some plain X with commented words here, free."},
      {"with commented", "WITH COMMENTED", false, "Some plain and bold text WITH COMMENTED words here, free."},
      {"words here, free", "Y", true, "Some plain and bold text with commented Y."},
      {"bold", "BOLD", false, "Some plain and BOLD text with commented words here, free."},
  };
  for (const Case& c : cases) {
    for (const char* command : {"edit.replaceAll", "edit.replace"}) {
      Session s = marked();
      const std::vector<std::string> names = marker_names(s.doc);
      s.doc.settings.track_changes = c.tracked;
      const std::string params =
          std::string(R"({"matchCase": true, "text": ")") + c.find + R"(", "with": ")" + c.with + "\"}";
      // The first Replace selects the match, the second replaces it.
      if (std::string_view(command) == "edit.replace") {
        ASSERT_EQ(run(s, command, params), "");
      }
      ASSERT_EQ(run(s, command, params), "") << c.find;
      if (c.tracked) {
        ASSERT_EQ(run(s, "review.acceptAll"), "");
      }
      EXPECT_EQ(seen_paragraphs(s.doc), std::vector<std::string>{c.text}) << command << " " << c.find;
      EXPECT_EQ(markers_in(s.doc), 6u) << command << " " << c.find;
      EXPECT_EQ(marker_names(s.doc), names) << command << " " << c.find;
    }
  }
}

TEST(FindSeen, DeletedBreaksAndTablesJoinWhatAReaderSees) {
  // "Alpha" and "beta", the break between them deleted under tracking: a
  // reader sees "Alphabeta", as deleting the break untracked gives.
  for (const bool tracked : {false, true}) {
    Session s = session_of(paras({""}));
    ASSERT_EQ(run(s, "text.insert", R"({"text": "Alpha\rbeta and more"})"), "");
    s.doc.settings.track_changes = tracked;
    s.sel = Selection{doc::Pos::body(0, 5), doc::Pos::body(1, 0)};
    ASSERT_EQ(run(s, "text.delete"), "");
    s.sel = Selection::caret(doc::Pos::body(0, 0));
    EXPECT_EQ(result_of(s, "edit.find", R"({"text": "Alphabeta"})"), tracked
                  ? R"({"count":1,"matches":[{"end":{"off":4,"path":[1],"story":"body"},"start":{"off":0,"path":[0],"story":"body"}}]})"
                  : R"({"count":1,"matches":[{"end":{"off":9,"path":[0],"story":"body"},"start":{"off":0,"path":[0],"story":"body"}}]})");
    EXPECT_EQ(result_of(s, "edit.replaceAll", R"({"text": "Alphabeta", "with": "X"})"), R"({"replaced":1})");
    if (tracked) {
      ASSERT_EQ(run(s, "review.acceptAll"), "");
    }
    EXPECT_EQ(seen_paragraphs(s.doc), std::vector<std::string>{"X and more"}) << tracked;
  }
  // A table deleted whole is not there: "^p" joins the paragraphs around
  // it, and nothing in it is found.
  doc::Document d = paras({"one", "two"});
  d.body.insert(d.body.begin() + 1, nav_test::table({{"cell one"}}));
  doc::Table& t = *d.body[1].make_mut().table();
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "A", "2024-01-01T00:00:00Z"));
  for (doc::Row& row : t.rows) row.props.del = 0;
  Session s = session_of(std::move(d));
  EXPECT_EQ(result_of(s, "edit.find", R"({"text": "one^ptwo"})"),
            R"({"count":1,"matches":[{"end":{"off":3,"path":[2],"story":"body"},"start":{"off":0,"path":[0],"story":"body"}}]})");
  EXPECT_EQ(result_of(s, "edit.find", R"({"text": "cell"})"), R"({"count":0,"matches":[]})");
}

TEST(FindSeen, NothingFoundIsSaid) {
  Session s = session_of(paras({"some text"}));
  EXPECT_EQ(result_of(s, "edit.replaceAll", R"({"text": "absent", "with": "x"})"),
            R"({"message":"All done. We made 0 replacements.","replaced":0})");
  EXPECT_EQ(result_of(s, "edit.replace", R"({"text": "absent", "with": "x"})"),
            R"({"message":"no matches","remaining":0})");
  // A Replace that finds a match but only selects it says nothing more.
  EXPECT_EQ(result_of(s, "edit.replace", R"({"text": "text", "with": "x"})"), R"({"remaining":1})");
  EXPECT_EQ(result_of(s, "edit.replaceAll", R"({"text": "text", "with": "x"})"), R"({"replaced":1})");
}

// Random texts with random markers, deleted runs and deleted breaks put in:
// whatever a reader sees is found, each match reads as the text sought,
// and replacing every match (tracked or not) gives what replacing the
// reader's text gives, with every marker kept.
TEST(FindSeen, RandomMarkersAndDeletions) {
  std::mt19937 random(180);
  auto pick = [&](uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(random); };
  for (int round = 0; round < 300; ++round) {
    doc::Document d;
    d.body.clear();
    d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "A", "2024-01-01T00:00:00Z"));
    const uint64_t count = 1 + pick(3);
    uint32_t name = 0;
    for (uint64_t k = 0; k < count; ++k) {
      std::string text;
      for (uint64_t n = 1 + pick(12); n > 0; --n) text += "ab "[pick(3)];
      doc::Paragraph p = doc::Paragraph::with_text(text, doc::CharProps{});
      doc::CharProps deleted;
      deleted.del = 0;
      for (uint64_t n = pick(3); n > 0; --n) {
        const uint64_t a = pick(p.text.size() + 1);
        const uint64_t b = std::min<uint64_t>(p.text.size(), a + 1 + pick(3));
        if (a < b) MUST(p.format(a, b, [](doc::CharProps& props) { props.del = 0; }));
      }
      // Markers at random places between characters, never inside one.
      for (uint64_t n = pick(4); n > 0; --n) {
        std::vector<uint64_t> places;
        for (uint64_t off = 0; off <= p.text.size(); ++off)
          if (p.is_boundary(off)) places.push_back(off);
        const uint64_t a = places[pick(places.size())];
        const std::string id = "m" + std::to_string(name++);
        if (pick(2) == 0) {
          MUST(p.insert_object(a, doc::InlineObject::BookmarkStart{id}, doc::CharPropsRef()));
        } else {
          MUST(p.insert_object(a, doc::InlineObject::BookmarkEnd{id}, doc::CharPropsRef()));
        }
      }
      if (pick(3) == 0) p.mark.make_mut().del = 0;
      d.body.push_back(doc::para_block(std::move(p)));
    }
    const std::vector<std::string> before = seen_paragraphs(d);
    // A needle taken from what a reader sees.
    const std::string& source = before[pick(before.size())];
    if (source.empty()) continue;
    const uint64_t from = pick(source.size());
    const std::string needle = source.substr(from, 1 + pick(std::min<uint64_t>(4, source.size() - from)));
    if (needle.find_first_not_of(' ') == std::string::npos) continue;
    size_t expected = 0;
    for (const std::string& line : before) expected += occurrences(line, needle);
    const std::string what = "round " + std::to_string(round) + " `" + needle + "`";

    Session s = session_of(d);
    const std::string params = R"({"matchCase": true, "text": ")" + needle + R"(", "with": "Z"})";
    auto found = s.run("edit.advancedFind", js(params));
    ASSERT_TRUE(found) << what;
    ASSERT_EQ(s.find.hits.size(), expected) << what;
    for (const auto& [start, end] : s.find.hits) {
      EXPECT_EQ(seen_between(s.doc, start, end), needle) << what << " at " << show(start) << "-" << show(end);
    }

    std::vector<std::string> after;
    for (const std::string& line : before) after.push_back(replaced(line, needle, "Z"));
    for (const bool tracked : {false, true}) {
      Session r = session_of(d);
      r.doc.settings.track_changes = tracked;
      auto done = r.run("edit.replaceAll", js(params));
      ASSERT_TRUE(done) << what << ": " << done.error().to_string();
      EXPECT_EQ(done->get("replaced")->as_u64(), expected) << what;
      if (tracked) {
        ASSERT_EQ(run(r, "review.acceptAll"), "") << what;
      }
      EXPECT_EQ(marker_names(r.doc).size(), marker_names(d).size()) << what << ": every marker kept";
      EXPECT_EQ(seen_paragraphs(r.doc), after)
          << what << (tracked ? " tracked " : " ") << drawn(d) << " became " << drawn(r.doc);
    }
  }
}

}  // namespace
}  // namespace brivel::engine
