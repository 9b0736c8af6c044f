// Change case: letters rewritten in place, each change keeping the
// formatting of the run it is in; without a mode, lower case steps to upper
// case, upper case to title case and mixed text to lower case.

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/format/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <cstdint>
#include <string>
#include <string_view>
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

void append_upper(std::string& out, char32_t c) {
  // ASCII maps by itself, without the case tables.
  if (c < 0x80) {
    out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    return;
  }
  unicode::append_upper(out, c);
}

// The lower case of chars[i]: a capital sigma after a letter and before no
// letter (looking only inside the slice) is the final form.
void append_lower(std::string& out, const std::vector<Char>& chars, size_t i) {
  const char32_t c = chars[i].cp;
  if (c < 0x80) {
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    return;
  }
  if (c == CAPITAL_SIGMA && i > 0 && is_letter(chars[i - 1].cp) &&
      (i + 1 == chars.size() || !is_letter(chars[i + 1].cp))) {
    unicode::append_utf8(out, FINAL_SIGMA);
    return;
  }
  unicode::append_lower(out, c);
}

enum class Mode : uint8_t { Upper, Lower, Toggle, Title, Sentence };

Mode mode_of(std::string_view name) {
  if (name == "upper") return Mode::Upper;
  if (name == "lower") return Mode::Lower;
  if (name == "toggle") return Mode::Toggle;
  if (name == "title") return Mode::Title;
  return Mode::Sentence;  // every other mode text
}

// The case change of an all-ASCII slice, byte by byte, into `out`; false
// (and `out` unfinished) at the first byte beyond ASCII.
bool ascii_case(std::string_view slice, Mode mode, bool capitalize_next, std::string& out) {
  out.clear();
  out.reserve(slice.size());
  const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; };
  const auto down = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; };
  for (const char c : slice) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    switch (mode) {
      case Mode::Upper: out += up(c); break;
      case Mode::Lower: out += down(c); break;
      case Mode::Toggle: out += c >= 'A' && c <= 'Z' ? down(c) : up(c); break;
      case Mode::Title:
      case Mode::Sentence: {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (capitalize_next && letter) {
          out += up(c);
          capitalize_next = false;
        } else {
          out += down(c);
        }
        const bool space = c == ' ' || (c >= '\t' && c <= '\r');
        if (mode == Mode::Title ? space : (c == '.' || c == '!' || c == '?')) capitalize_next = true;
        break;
      }
    }
  }
  return true;
}

// The replacement of every character of a slice, one after the other in
// `text`; character i's is text[at[i], at[i + 1]).
struct Replaced {
  std::string text;
  std::vector<uint32_t> at;
  std::string_view of(size_t i) const { return std::string_view(text).substr(at[i], at[i + 1] - at[i]); }
};

// A byte range of the paragraph and its replacement.
struct Group {
  uint64_t start;
  uint64_t end;
  std::string text;
};

std::vector<Group> case_groups(const std::vector<Char>& chars, const Replaced& replaced,
                               const std::vector<doc::RunRange>& runs, std::string_view text) {
  std::vector<Group> groups;
  size_t last_run = 0;
  // The characters come in order: the run holding each is found by going
  // on from the one before (the count of runs for none).
  size_t run = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    const Char& c = chars[i];
    const std::string_view r = replaced.of(i);
    if (r == text.substr(c.off, c.len)) continue;
    while (run < runs.size() && c.off >= runs[run].range.end) ++run;
    const size_t holder = run < runs.size() && c.off >= runs[run].range.start ? run : runs.size();
    if (!groups.empty() && groups.back().end == c.off && last_run == holder) {
      groups.back().end += c.len;
      groups.back().text += r;
    } else {
      groups.push_back(Group{c.off, c.off + c.len, std::string(r)});
    }
    last_run = holder;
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

  Mode mode = Mode::Sentence;
  if (auto given = p::str(params, "mode")) {
    mode = mode_of(*given);
  } else {
    const std::string text = session.doc.copy_range(start, end).plain_text();
    bool any_upper = false;
    bool any_lower = false;
    for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
      any_upper = any_upper || unicode::is_uppercase(cp);
      any_lower = any_lower || unicode::is_lowercase(cp);
    }
    mode = !any_upper ? Mode::Upper : !any_lower ? Mode::Title : Mode::Lower;
  }

  // Kept across paragraphs: a long range would otherwise allocate them
  // again for every paragraph.
  std::vector<Char> chars;
  Replaced replaced;
  for (const doc::Path& path : session.doc.paths_between(start, end)) {
    const doc::Paragraph* para = session.doc.para(start.story, path);
    if (!para) continue;
    const uint64_t from = path == start.path ? start.off : 0;
    const uint64_t to = path == end.path ? std::min<uint64_t>(end.off, para->text.size()) : para->text.size();
    if (from > to || !para->is_boundary(from) || !para->is_boundary(to)) continue;

    const std::string_view slice = std::string_view(para->text).substr(from, to - from);
    bool capitalize_next = mode == Mode::Title || from == 0;
    // ASCII text changes byte by byte, in place.
    if (ascii_case(slice, mode, capitalize_next, replaced.text)) {
      if (replaced.text == slice) continue;
      auto writable = session.doc.para_mut(start.story, path);
      if (!writable) return std::unexpected(CmdError::from(writable.error()));
      doc::Paragraph& p = **writable;
      p.text.replace(from, replaced.text.size(), replaced.text);
      p.rev = doc::para::next_rev();
      continue;
    }
    chars.clear();
    for (auto [cp, off, len] : unicode::Utf8Chars(slice)) chars.push_back(Char{cp, from + off, len});

    replaced.text.clear();
    replaced.at.clear();
    replaced.text.reserve(slice.size());
    replaced.at.reserve(chars.size() + 1);
    for (size_t i = 0; i < chars.size(); ++i) {
      const char32_t c = chars[i].cp;
      replaced.at.push_back(static_cast<uint32_t>(replaced.text.size()));
    if (replaced.text == slice) continue;
    // Replacements as long as what they replace (all of ASCII) are written
    // over the text: runs and carets keep their offsets.
    bool same_lengths = replaced.text.size() == slice.size();
    for (size_t i = 0; same_lengths && i < chars.size(); ++i)
      same_lengths = replaced.at[i + 1] - replaced.at[i] == chars[i].len;
    if (same_lengths) {
      auto writable = session.doc.para_mut(start.story, path);
      if (!writable) return std::unexpected(CmdError::from(writable.error()));
      doc::Paragraph& p = **writable;
      p.text.replace(from, replaced.text.size(), replaced.text);
      p.rev = doc::para::next_rev();
      continue;
    }
      std::string& r = replaced.text;
      switch (mode) {
        case Mode::Upper: append_upper(r, c); break;
        case Mode::Lower: append_lower(r, chars, i); break;
        case Mode::Toggle:
          if (unicode::is_uppercase(c)) append_lower(r, chars, i);
          else append_upper(r, c);
          break;
        case Mode::Title:
        case Mode::Sentence:
          if (capitalize_next && is_letter(c)) {
            append_upper(r, c);
            capitalize_next = false;
          } else {
            append_lower(r, chars, i);
          }
          if (mode == Mode::Title ? unicode::is_white_space(c) : (c == '.' || c == '!' || c == '?'))
            capitalize_next = true;
          break;
      }
    }
    replaced.at.push_back(static_cast<uint32_t>(replaced.text.size()));
    // Object anchors never change: their replacement is themselves, so
    // they also split the groups.
    const std::vector<doc::RunRange> runs = para->run_ranges();
    const std::vector<Group> groups = case_groups(chars, replaced, runs, para->text);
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
