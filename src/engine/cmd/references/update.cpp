// Updating every field (F9): sequence numbers, the simple fields of the
// body, citations, generated lists and the table of contents, in that
// order.

#include "engine/cmd/references/references.h"

#include "doc/document/document.h"
#include "engine/cmd/citations/citations.h"
#include "engine/cmd/field_code.h"
#include "engine/cmd/insert/date_picture.h"
#include "engine/session.h"
#include "layout/fields/fields.h"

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

}  // namespace

CmdResult<void> update_fields(Session& session) {
  if (auto seq = update_seq(session); !seq) return seq;

  doc::Document& d = session.doc;
  // The generated-list step adds the style of generated entries when it is
  // missing. Adding it before the first layout of this update lets the
  // later layouts reuse that one's paragraphs: a change of styles drops
  // every laid-out paragraph.
  if (citations::ensure_entry_style(d)) {
    ++session.changes;
    session.dirty = true;
  }
  // The first bookmark of a name is the one REF and PAGEREF refer to.
  std::unordered_map<std::string, std::pair<doc::Pos, uint32_t>> marks;
  for (auto& [name, pos] : d.bookmarks()) {
    if (marks.contains(name)) continue;
    const uint32_t page = citations::page_of(session, pos);
    marks.emplace(std::move(name), std::pair{std::move(pos), page});
  }
  std::optional<uint64_t> words;

  std::vector<std::pair<doc::Path, std::vector<std::pair<size_t, std::string>>>> changed;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
    if (!para || para->objects.empty()) continue;
    std::vector<std::pair<size_t, std::string>> results;
    for (size_t k = 0; k < para->objects.size(); ++k) {
      const auto* field = para->objects[k].as<doc::obj::Field>();
      if (!field || field->locked) continue;
      const std::string name = ::brivel::layout::fields::field_name(field->instr);
      std::optional<std::string> result;
      if (name == "REF") {
        const std::string_view mark = second_word(field->instr);
        if (const auto found = marks.find(std::string(mark)); found != marks.end()) {
          result = bookmark_text_at(d, mark, found->second.first);
        }
      } else if (name == "PAGEREF") {
        const auto found = marks.find(std::string(second_word(field->instr)));
        if (found != marks.end()) result = std::to_string(found->second.second);
      } else if (name == "DATE" || name == "TIME") {
        const std::string picture =
            date_picture(field->instr).value_or(std::string(name == "TIME" ? TIME_PICTURE : DATE_PICTURE));
        result = insert::format_date(session, picture);
      } else if (name == "CREATEDATE" || name == "SAVEDATE") {
        // The moment the document was created or saved, not the moment of
        // the update; a property that does not read as a date keeps the
        // stored result.
        const std::string& stored = name == "CREATEDATE" ? d.core.created : d.core.modified;
        if (const auto parts = stored_date(stored)) {
          result = insert::format_date_parts(date_picture(field->instr).value_or(std::string(DATE_PICTURE)), *parts);
        }
      } else if (name == "TITLE") {
        result = d.core.title;
      } else if (name == "AUTHOR") {
        result = d.core.creator;
      } else if (name == "NUMWORDS") {
        if (!words) words = d.word_count();
        result = std::to_string(*words);
      }
      if (result && *result != field->result) results.emplace_back(k, std::move(*result));
    }
    if (!results.empty()) changed.emplace_back(path, std::move(results));
  }
  for (auto& [path, results] : changed) {
    auto para = d.para_mut(doc::StoryRef::body(), path);
    if (!para) return std::unexpected(CmdError::from(para.error()));
    for (auto& [k, text] : results) {
      if (k >= (*para)->objects.size()) continue;
      if (auto* field = (*para)->objects[k].as<doc::obj::Field>()) field->result = std::move(text);
    }
    (*para)->rev = doc::para::next_rev();
  }

  if (auto cited = citations::refresh_citations(session); !cited) return cited;
  if (auto lists = citations::update_generated(session); !lists) return lists;
  return regenerate_toc(session, KEEP_LEADER);
}

}  // namespace brivel::engine::cmd::references
