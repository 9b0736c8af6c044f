// The proofing review: walking and listing spelling and grammar issues,
// suggestions, Change, Add to Dictionary, Ignore All and the proofing marks.
// The issues come from line layout's paragraph proofing with grammar always
// on; nothing is cached between calls.
#include "engine/cmd/review/review.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/review/rules.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "layout/para/proofing.h"
#include "proof/user_words.h"

namespace brivel::engine::cmd::review {
namespace {

// The checker the tests put in place; empty for the proofing service.
ParagraphChecker& override_checker() {
  static ParagraphChecker checker;
  return checker;
}

// The findings of a paragraph as these commands see them: grammar and
// spelling both checked, whatever the options for marks say.
Checker review_checker(const Session& session) {
  if (override_checker()) return override_checker();
  return [&session](const doc::Paragraph& para) {
    const Prefs& prefs = session.prefs;
    const layout::para::ProofOptions options{
        1, {prefs.ignore_uppercase, prefs.ignore_numbers, prefs.ignore_internet}};
    const auto runs = layout::para::proof_runs(*session.doc.styles, para);
    return layout::para::paragraph_issues(para, runs, options);
  };
}

std::string_view lang_code(proof::ProofLang lang) {
  switch (lang.value()) {
    case proof::ProofLang::English:
      return "en";
    case proof::ProofLang::Polish:
      return "pl";
    default:
      return "";
  }
}

// The paragraph's text between the issue's offsets as a reader sees it
// (without deleted text), or "" when they do not name a piece of it.
std::string issue_text(const doc::Document& doc, const IssueEntry& entry) {
  const doc::Paragraph* para = doc.para(entry.start.story, entry.start.path);
  const uint64_t start = entry.issue.start;
  const uint64_t end = entry.issue.end;
  if (!para || end < start || end > para->text.size() || !para->is_boundary(start) || !para->is_boundary(end)) {
    return "";
  }
  return seen_text(*para, start, end);
}

}  // namespace

ScopedChecker::ScopedChecker(ParagraphChecker checker) : m_previous(std::move(override_checker())) {
  override_checker() = std::move(checker);
}

ScopedChecker::~ScopedChecker() { override_checker() = std::move(m_previous); }

json::Value issue_json(const Session& session, const IssueEntry& entry) {
  const proof::Issue& issue = entry.issue;
  std::string text = issue_text(session.doc, entry);
  json::Value suggestions = json::Value::array();
  if (issue.kind == proof::IssueKind::Grammar) {
    for (const std::string& s : issue.suggestions) suggestions.push(s);
  } else if (!lang_code(issue.lang).empty()) {
    for (std::string& s : proof::suggest_in(text, 6, issue.lang)) suggestions.push(std::move(s));
  }
  return json::Value::object({
      {"end", pos_json(entry.end)},
      {"kind", issue.kind == proof::IssueKind::Grammar ? "grammar" : "spelling"},
      {"lang", lang_code(issue.lang)},
      {"message", issue.message},
      {"start", pos_json(entry.start)},
      {"suggestions", std::move(suggestions)},
      {"text", std::move(text)},
  });
}

CmdResult<json::Value> next_issue(Session& session, const json::Value&) {
  const Checker checker = review_checker(session);
  const doc::Pos from = session.sel.ordered().second;
  const std::vector<doc::Path> paths = session.doc.para_paths(from.story);
  size_t first = 0;
  for (size_t k = 0; k < paths.size(); ++k) {
    if (paths[k] == from.path) {
      first = k;
      break;
    }
  }
  // Once round the story from the selection's end: the first paragraph
  // from that end on, every other paragraph whole, and after the wrap the
  // first paragraph's text before that end, so that nothing before the
  // caret is passed over (a story of one paragraph included).
  for (size_t step = 0; step <= paths.size() && !paths.empty(); ++step) {
    const doc::Path& path = paths[(first + step) % paths.size()];
    for (IssueEntry& entry : para_issues(session, from.story, path, checker)) {
      if (step == 0 && entry.start.off < from.off) continue;
      if (step == paths.size() && entry.start.off >= from.off) break;
      session.sel = Selection{entry.start, entry.end};
      return issue_json(session, entry);
    }
  }
  session.last_error = "The spelling and grammar check is complete.";
  return json::Value::object({{"done", true}});
}

CmdResult<json::Value> all_issues(Session& session, const json::Value&) {
  const Checker checker = review_checker(session);
  json::Value out = json::Value::array();
  size_t listed = 0;
  const doc::StoryRef body = doc::StoryRef::body();
  for (const doc::Path& path : session.doc.para_paths(body)) {
    for (const IssueEntry& entry : para_issues(session, body, path, checker)) {
      if (listed == MAX_LISTED_ISSUES) return out;
      out.push(issue_json(session, entry));
      ++listed;
    }
    if (listed == MAX_LISTED_ISSUES) return out;
  }
  return out;
}

CmdResult<json::Value> suggestions(Session& session, const json::Value& params) {
  std::optional<doc::Pos> pos;
  if (const json::Value* given = p::get(params, "pos")) pos = parse_pos(*given);
  const auto found = issue_at(session, pos.value_or(session.sel.focus), review_checker(session));
  if (!found) return json::Value();
  return issue_json(session, *found);
}

CmdResult<json::Value> add_word(Session& session, const json::Value& params, bool ignore) {
  std::string word;
  if (const auto given = p::str(params, "word")) {
    word = *given;
  } else if (const auto found = issue_at(session, session.sel.focus, review_checker(session))) {
    word = issue_text(session.doc, *found);
  }
  if (word.empty() && !ignore) return std::unexpected(CmdError::bad_params("no word"));
  proof::add_word(word);
  session.relayout();
  return json::Value::object({{ignore ? "ignored" : "added", std::move(word)}});
}

CmdResult<json::Value> apply_suggestion(Session& session, const json::Value& params) {
  const std::string_view text = TRY(p::req_str(params, "text"));
  if (const auto found = issue_at(session, session.sel.focus, review_checker(session))) {
    session.sel = Selection{found->start, found->end};
  }
  TRY(insert_text(session, text, true));
  return sel_result(session);
}

CmdResult<json::Value> proofing(Session& session, const json::Value& params) {
  const std::optional<bool> value = p::boolean(params, "value");
  session.view.proofing = value ? *value : !session.view.proofing;
  return json::Value::object({{"value", session.view.proofing}});
}

}  // namespace brivel::engine::cmd::review
