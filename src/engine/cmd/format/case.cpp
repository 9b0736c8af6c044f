// Change case: letters rewritten in place, each change keeping the
// formatting of the run it is in; without a mode, lower case steps to upper
// case, upper case to title case and mixed text to lower case.

#include "doc/document/document.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/format/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <string>
#include <vector>

namespace brivel::engine::cmd::format {
namespace {

constexpr char32_t CAPITAL_SIGMA = 0x03A3;
constexpr char32_t FINAL_SIGMA = 0x03C2;

struct Char {
  char32_t cp;
  uint64_t off;  // in the paragraph
  uint32_t len;
};

// A letter of the case rules: an ASCII letter, or an alphabetic character
// from U+00AA on.
bool is_letter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xAA && unicode::is_alphabetic(c));
}

std::string upper(char32_t c) {
  // ASCII maps by itself, without the case tables.
  if (c < 0x80) return std::string(1, static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c));
  std::string out;
  unicode::append_upper(out, c);
  return out;
}

// The lower case of chars[i]: a capital sigma after a letter and before no
// letter (looking only inside the slice) is the final form.
std::string convert_chars(const std::vector<Char>& chars, size_t i) {
  const char32_t c = chars[i].cp;
  if (c < 0x80) return std::string(1, static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c));
  std::string out;
  if (c == CAPITAL_SIGMA && i > 0 && is_letter(chars[i - 1].cp) &&
      (i + 1 == chars.size() || !is_letter(chars[i + 1].cp))) {
    unicode::append_utf8(out, FINAL_SIGMA);
    return out;
  }
  unicode::append_lower(out, c);
  return out;
}

// A byte range of the paragraph and its replacement.
struct Group {
  uint64_t start;
  uint64_t end;
  std::string text;
};

// The run holding a byte (the index), or the count of runs for none.
size_t run_of(const std::vector<doc::RunRange>& runs, uint64_t off) {
  for (size_t k = 0; k < runs.size(); ++k) {
    if (off >= runs[k].range.start && off < runs[k].range.end) return k;
  }
  return runs.size();
}

std::vector<Group> case_groups(const std::vector<Char>& chars, const std::vector<std::string>& replacements,
                               const std::vector<doc::RunRange>& runs, std::string_view text) {
  std::vector<Group> groups;
  size_t last_run = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    const Char& c = chars[i];
    if (replacements[i] == text.substr(c.off, c.len)) continue;
    const size_t run = run_of(runs, c.off);
    if (!groups.empty() && groups.back().end == c.off && last_run == run) {
      groups.back().end += c.len;
      groups.back().text += replacements[i];
    } else {
      groups.push_back(Group{c.off, c.off + c.len, replacements[i]});
    }
    last_run = run;
  }
  return groups;
}

// Moves an offset of the changed paragraph past the groups (bounds as
// they were before the change).
uint64_t moved(uint64_t off, const std::vector<Group>& groups) {
  int64_t shift = 0;
  for (const Group& g : groups) {
    const int64_t change = static_cast<int64_t>(g.text.size()) - static_cast<int64_t>(g.end - g.start);
    if (off >= g.end) {
      shift += change;
    } else if (off > g.start && change != 0) {
      // Inside a group whose length changed there is no matching place;
      // inside one replaced in place the offset still stands, so a caret
      // stays in its word and the next press goes on with the cycle.
      return static_cast<uint64_t>(static_cast<int64_t>(g.end) + shift + change);
    }
  }
  return static_cast<uint64_t>(static_cast<int64_t>(off) + shift);
}

}  // namespace

CmdResult<json::Value> change_case(Session& session, const json::Value& params) {
  auto [start, end] = session.sel.ordered();
  if (start == end) {
    const std::optional<Target> t = target(session);
    if (!t) return sel_result(session);
    start = t->start;
    end = t->end;
  }

  std::string mode;
  if (auto given = p::str(params, "mode")) {
    mode = std::string(*given);
  } else {
    const std::string text = session.doc.copy_range(start, end).plain_text();
    bool any_upper = false;
    bool any_lower = false;
    for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
      any_upper = any_upper || unicode::is_uppercase(cp);
      any_lower = any_lower || unicode::is_lowercase(cp);
    }
    mode = !any_upper ? "upper" : !any_lower ? "title" : "lower";
  }

  // Kept across paragraphs: a long range would otherwise allocate them
  // again for every paragraph.
  std::vector<Char> chars;
  std::vector<std::string> replacements;
  for (const doc::Path& path : session.doc.paths_between(start, end)) {
    const doc::Paragraph* para = session.doc.para(start.story, path);
    if (!para) continue;
    const uint64_t from = path == start.path ? start.off : 0;
    const uint64_t to = path == end.path ? std::min<uint64_t>(end.off, para->text.size()) : para->text.size();
    if (from > to || !para->is_boundary(from) || !para->is_boundary(to)) continue;

    chars.clear();
    const std::string_view slice = std::string_view(para->text).substr(from, to - from);
    for (auto [cp, off, len] : unicode::Utf8Chars(slice)) chars.push_back(Char{cp, from + off, len});

    bool capitalize_next = mode == "title" || from == 0;
    replacements.clear();
    replacements.reserve(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
      const char32_t c = chars[i].cp;
      std::string r;
      if (mode == "upper") {
        r = upper(c);
      } else if (mode == "lower") {
        r = convert_chars(chars, i);
      } else if (mode == "toggle") {
        r = unicode::is_uppercase(c) ? convert_chars(chars, i) : upper(c);
      } else if (mode == "title") {
        if (capitalize_next && is_letter(c)) {
          r = upper(c);
          capitalize_next = false;
        } else {
          r = convert_chars(chars, i);
        }
        if (unicode::is_white_space(c)) capitalize_next = true;
      } else {  // sentence case: every other mode text
        if (capitalize_next && is_letter(c)) {
          r = upper(c);
          capitalize_next = false;
        } else {
          r = convert_chars(chars, i);
        }
        if (c == '.' || c == '!' || c == '?') capitalize_next = true;
      }
      replacements.push_back(std::move(r));
    }
    // Object anchors never change: their replacement is themselves, so
    // they also split the groups.
    const std::vector<doc::RunRange> runs = para->run_ranges();
    const std::vector<Group> groups = case_groups(chars, replacements, runs, para->text);
    if (groups.empty()) continue;

    auto writable = session.doc.para_mut(start.story, path);
    if (!writable) return std::unexpected(CmdError::from(writable.error()));
    doc::Paragraph& p = **writable;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
      if (it->text.size() == it->end - it->start) {
        p.text.replace(it->start, it->text.size(), it->text);
        continue;
      }
      const doc::CharProps props = p.props_at(it->start + 1);
      if (auto done = p.delete_range(it->start, it->end); !done) return std::unexpected(CmdError::from(done.error()));
      if (auto done = p.insert_text(it->start, it->text, props); !done) {
        return std::unexpected(CmdError::from(done.error()));
      }
    }
    p.rev = doc::para::next_rev();

    for (doc::Pos* e : {&session.sel.anchor, &session.sel.focus}) {
      if (e->story == start.story && e->path == path) e->off = moved(e->off, groups);
    }
  }
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::format
