// Updating every field (F9): sequence numbers, the simple fields of the
// body, citations, generated lists and the table of contents, in that
// order.

#include "engine/cmd/references/references.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/citations/citations.h"
#include "engine/cmd/field_code.h"
#include "engine/cmd/insert/date_picture.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"
#include "layout/fields/fields.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace brivel::engine::cmd::references {
namespace {

constexpr std::string_view DATE_PICTURE = "M/d/yyyy";
constexpr std::string_view TIME_PICTURE = "h:mm am/pm";

// The second whitespace-separated word of an instruction, as written:
// quotation marks are not interpreted.
std::string_view second_word(std::string_view instr) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  size_t at = 0;
  for (int word = 0; word < 2; ++word) {
    while (at < instr.size() && is_space(instr[at])) ++at;
    const size_t start = at;
    while (at < instr.size() && !is_space(instr[at])) ++at;
    if (word == 1) return instr.substr(start, at - start);
  }
  return {};
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, uint32_t m, uint32_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (m + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<uint32_t> digits(std::string_view text, size_t at, size_t n) {
  if (at + n > text.size()) return std::nullopt;
  uint32_t v = 0;
  for (size_t k = at; k < at + n; ++k) {
    if (text[k] < '0' || text[k] > '9') return std::nullopt;
    v = v * 10 + static_cast<uint32_t>(text[k] - '0');
  }
  return v;
}

// A core date property such as 2024-03-05T14:07:00Z, read as written.
std::optional<insert::DateParts> stored_date(std::string_view text) {
  // YYYY-MM-DD, optionally followed by THH:MM, :SS and anything after
  // (fractions, a zone).
  const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  if (!y || !mo || !d || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (*mo < 1 || *mo > 12 || *d < 1 || *d > 31) return std::nullopt;
  insert::DateParts parts;
  parts.year = *y;
  parts.month = *mo;
  parts.day = *d;
  if (text.size() > 10) {
    if (text[10] != 'T' && text[10] != ' ') return std::nullopt;
    const auto h = digits(text, 11, 2), mi = digits(text, 14, 2);
    if (!h || !mi || text[13] != ':' || *h > 23 || *mi > 59) return std::nullopt;
    parts.hour = *h;
    parts.minute = *mi;
    if (text.size() > 16 && text[16] == ':') {
      const auto s = digits(text, 17, 2);
      if (!s || *s > 60) return std::nullopt;
      parts.second = *s;
    }
  }
  parts.days = days_from_civil(parts.year, parts.month, parts.day);
  return parts;
}

// Whether the object anchored at `at` stands in what a reader sees: its
// anchor is not deleted, nor in a table deleted whole.
bool seen_anchor(const doc::Document& d, const doc::Pos& at) {
  const doc::Paragraph* para = d.para(at.story, at.path);
  if (!para || removed_by(para->props_at(at.off + 1), true)) return false;
  return !in_unseen_table(d, at.story, at.path);
}

// What the fields of the body read of the document, worked out when a
// field first needs it.
class FieldInputs {
 public:
  explicit FieldInputs(Session& session) : m_session(session) {}

  // The first bookmark of a name is the one REF and PAGEREF refer to: its
  // start and its page. Under tracking, one whose start is deleted is no
  // bookmark a reader sees: accepting takes it away, as the same deletion
  // untracked does.
  const std::pair<doc::Pos, uint32_t>* mark(std::string_view name) {
    if (!m_marks) {
      m_marks.emplace();
      const doc::Document& d = m_session.doc;
      for (auto& [found, pos] : d.bookmarks()) {
        if (m_marks->contains(found) || !seen_anchor(d, pos)) continue;
        const uint32_t page = citations::page_of(m_session, pos);
        m_marks->emplace(std::move(found), std::pair{std::move(pos), page});
      }
    }
    const auto found = m_marks->find(std::string(name));
    return found == m_marks->end() ? nullptr : &found->second;
  }

  uint64_t words() {
    if (!m_words) m_words = m_session.doc.word_count();
    return *m_words;
  }

 private:
  Session& m_session;
  std::optional<std::unordered_map<std::string, std::pair<doc::Pos, uint32_t>>> m_marks;
  std::optional<uint64_t> m_words;
};

// The result an update gives the field; nothing where it keeps its own.
std::optional<std::string> new_result(Session& session, const doc::obj::Field& field, FieldInputs& inputs) {
  const doc::Document& d = session.doc;
  const std::string name = ::brivel::layout::fields::field_name(field.instr);
  if (name == "REF") {
    const std::string_view mark = second_word(field.instr);
    if (const auto* found = inputs.mark(mark)) return bookmark_text_at(d, mark, found->first);
  } else if (name == "PAGEREF") {
    if (const auto* found = inputs.mark(second_word(field.instr))) return std::to_string(found->second);
  } else if (name == "DATE" || name == "TIME") {
    const std::string picture =
        date_picture(field.instr).value_or(std::string(name == "TIME" ? TIME_PICTURE : DATE_PICTURE));
    return insert::format_date(session, picture);
  } else if (name == "CREATEDATE" || name == "SAVEDATE") {
    // The moment the document was created or saved, not the moment of the
    // update; a property that does not read as a date keeps the stored
    // result.
    const std::string& stored = name == "CREATEDATE" ? d.core.created : d.core.modified;
    if (const auto parts = stored_date(stored)) {
      return insert::format_date_parts(date_picture(field.instr).value_or(std::string(DATE_PICTURE)), *parts);
    }
  } else if (name == "TITLE") {
    return d.core.title;
  } else if (name == "AUTHOR") {
    return d.core.creator;
  } else if (name == "NUMWORDS") {
    return std::to_string(inputs.words());
  }
  return std::nullopt;
}

// The simple fields of the body: all of them, or only the one named.
[[nodiscard]] CmdResult<void> update_simple(Session& session, const BodyField* only) {
  doc::Document& d = session.doc;
  FieldInputs inputs(session);
  FieldResults changed;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    if (only && path != only->path) continue;
    const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
    if (!para || para->objects.empty()) continue;
    std::vector<std::pair<size_t, std::string>> results;
    for (size_t k = 0; k < para->objects.size(); ++k) {
      if (only && k != only->index) continue;
      const auto* field = para->objects[k].as<doc::obj::Field>();
      if (!field || field->locked) continue;
      std::optional<std::string> result = new_result(session, *field, inputs);
      if (result && *result != field->result) results.emplace_back(k, std::move(*result));
    }
    if (!results.empty()) changed.emplace_back(path, std::move(results));
  }
  return set_field_results(session, std::move(changed));
}

// A step that writes generated content afresh. Its entries have no
// recorded form here, so under tracking a step that would change the
// document is refused rather than made where no reviewer could reject it.
template <typename F>
[[nodiscard]] CmdResult<void> generated_step(Session& session, std::string_view what, F&& step) {
  if (!session.doc.settings.track_changes) return step();
  const doc::Document before = session.doc;
  TRY(step());
  if (session.doc == before) return {};
  return refuse_untracked(session, what);
}

}  // namespace

CmdResult<void> set_field_results(Session& session, FieldResults changed) {
  doc::Document& d = session.doc;
  for (auto& [path, results] : changed) {
    // The last first: a recorded update puts a field in beside the old
    // one, after it.
    std::sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
    if (!para) return std::unexpected(CmdError::from(doc::DocError::no_paragraph(path.to_string())));
    const std::vector<uint64_t> anchors = para->object_offsets();
    const bool tracked = d.settings.track_changes;
    for (auto& [k, text] : results) {
      const doc::Paragraph* now = d.para(doc::StoryRef::body(), path);
      if (!now || k >= now->objects.size() || k >= anchors.size()) continue;
      const auto* field = now->objects[k].as<doc::obj::Field>();
      if (!field) continue;
      // A field already deleted stays as the reviewer will get it back.
      if (tracked && now->props_at(anchors[k] + 1).del) continue;
      doc::obj::Field updated = *field;
      updated.result = std::move(text);
      TRY(replace_object(session, doc::Pos{doc::StoryRef::body(), path, anchors[k]}, doc::InlineObject(std::move(updated))));
    }
  }
  return {};
}

CmdResult<void> update_field(Session& session, const doc::Pos& at) {
  if (!at.story.is_body()) return {};
  const doc::Paragraph* para = session.doc.para(at.story, at.path);
  const auto object = para ? para->object_at(at.off) : std::nullopt;
  if (!object || !object->first->is<doc::obj::Field>()) return {};
  const BodyField only{at.path, object->second};
  TRY(update_seq(session, &only));
  return update_simple(session, &only);
}

CmdResult<void> update_fields(Session& session) {
  TRY(update_seq(session, nullptr));
  // The generated-list step adds the style of generated entries when it is
  // missing. Adding it before the first layout of this update lets the
  // later layouts reuse that one's paragraphs: a change of styles drops
  // every laid-out paragraph.
  if (citations::ensure_entry_style(session.doc)) {
    ++session.changes;
    session.dirty = true;
  }
  TRY(update_simple(session, nullptr));
  TRY(generated_step(session, "updating citations", [&] { return citations::refresh_citations(session); }));
  TRY(generated_step(session, "updating a generated list", [&] { return citations::update_generated(session); }));
  return generated_step(session, "updating a table of contents",
                        [&] { return regenerate_toc(session, KEEP_LEADER); });
}

}  // namespace brivel::engine::cmd::references
