#include "engine/cmd/tools/autocorrect.h"

#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/cmd/tools/autocorrect_options.h"
#include "engine/session.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace brivel::engine::cmd::tools {
namespace {

using doc::Pos;

// Checked in this order; each gives its built-in replacement even after
// the user deleted that entry.
struct Emoticon {
  std::string_view ending;
  std::string_view symbol;
};
constexpr std::array<Emoticon, 5> EMOTICONS = {{
    {":-)", "\u263A"},
    {":-(", "\u2639"},
    {":)", "\u263A"},
    {":(", "\u2639"},
    {":|", "\U0001F610"},
}};

constexpr std::string_view ELLIPSIS = "\u2026";

constexpr std::array<std::string_view, 7> DAYS = {"monday", "tuesday", "wednesday", "thursday",
                                                  "friday", "saturday", "sunday"};

// Closing marks skipped before sentence punctuation, opening marks before
// an abbreviation, and the characters cut from the end of a link.
bool is_closing(char32_t c) { return c == '"' || c == '\'' || c == 0x201D || c == 0x2019 || c == ')' || c == ']'; }
bool is_opening(char32_t c) { return c == '"' || c == '\'' || c == 0x201C || c == 0x2018 || c == '(' || c == '['; }
bool is_link_end(char32_t c) {
  return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')' || c == ']' ||
         c == '"' || c == '\'' || c == 0x201D || c == 0x2019;
}
bool ends_word(char32_t c) {
  return c == ' ' || c == ',' || c == '.' || c == ';' || c == ':' || c == '!' || c == '?';
}
// Besides letters, a word that may be capitalised holds only these.
bool word_mark(char32_t c) { return c == '\'' || c == 0x2019 || c == '-' || c == '.'; }

bool lower_letter(char32_t c) { return unicode::is_alphabetic(c) && unicode::is_lowercase(c); }
bool upper_letter(char32_t c) { return unicode::is_alphabetic(c) && unicode::is_uppercase(c); }

size_t char_count(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string_view without_trailing_periods(std::string_view text) {
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

// The offset just after the nearest white space before `end`, or 0.
uint64_t word_start(std::string_view text, uint64_t end) {
  uint64_t at = end;
  while (at > 0) {
    const unicode::Decoded d = unicode::decode_utf8_before(text, at);
    if (unicode::is_white_space(d.cp)) break;
    at -= d.len;
  }
  return at;
}

// The properties of the run holding the byte at `off`; the paragraph
// mark's when no run holds it.
doc::CharProps props_of_byte(const doc::Paragraph& para, uint64_t off) {
  for (const doc::RunRange& r : para.run_ranges()) {
    if (r.range.start <= off && off < r.range.end) return *r.props;
  }
  return *para.mark;
}

// Replaces the paragraph's bytes a..b with `text` in the properties of the
// run holding byte a; under tracking the bytes are deleted as tracked and
// the text is a tracked insertion after what stays of them. Returns the
// paragraph's growth in bytes (negative when it shrank) and where the new
// text starts.
struct Replaced {
  int64_t growth = 0;
  uint64_t at = 0;
};
[[nodiscard]] CmdResult<Replaced> replace_bytes(Session& s, const Pos& where, uint64_t a, uint64_t b,
                                                std::string_view text) {
  const doc::Paragraph* para = s.doc.para(where.story, where.path);
  if (!para) return Replaced{0, a};
  doc::CharProps props = props_of_byte(*para, a);
  const uint64_t old_size = para->text.size();
  uint64_t at = a;
  if (s.doc.settings.track_changes) {
    const uint32_t deletion = new_revision(s, doc::RevisionKind::Delete);
    auto deleted = track_delete_as(s, Pos{where.story, where.path, a}, Pos{where.story, where.path, b}, deletion);
    if (!deleted) return std::unexpected(std::move(deleted).error());
    const doc::Paragraph* now = s.doc.para(where.story, where.path);
    // The bytes marked deleted stay; the new text follows them.
    at = b - (old_size - (now ? now->text.size() : old_size));
    props.fmt_change.reset();
    props.del.reset();
    props.ins = new_revision(s, doc::RevisionKind::Insert);
  }
  auto slot = s.doc.para_mut(where.story, where.path);
  if (!slot) return std::unexpected(CmdError::from(slot.error()));
  doc::Paragraph& p = **slot;
  if (!s.doc.settings.track_changes) {
    if (auto removed = p.delete_range(a, b); !removed) return std::unexpected(CmdError::from(removed.error()));
  }
  if (!text.empty()) {
    if (auto inserted = p.insert_text(at, text, props); !inserted) {
      return std::unexpected(CmdError::from(inserted.error()));
    }
  }
  return Replaced{static_cast<int64_t>(p.text.size()) - static_cast<int64_t>(old_size), at};
}

// Moves the caret by `growth` bytes (never before the paragraph's start).
void move_caret(Session& s, Pos& caret, int64_t growth) {
  const int64_t moved = static_cast<int64_t>(caret.off) + growth;
  caret.off = moved < 0 ? 0 : static_cast<uint64_t>(moved);
  s.sel = Selection::caret(caret);
}

// Raises the last two characters of an ordinal.
[[nodiscard]] CmdResult<void> raise_suffix(Session& s, const Pos& caret, uint64_t start, uint64_t end) {
  const Pos a{caret.story, caret.path, start};
  const Pos b{caret.story, caret.path, end};
  auto done = s.doc.format_range(a, b, [](doc::CharProps& p) { p.vert_align = doc::VertAlign::Superscript; });
  if (!done) return std::unexpected(CmdError::from(done.error()));
  return {};
}

// The length of the word without the punctuation that ends a sentence
// rather than an address.
uint64_t link_length(std::string_view word) {
  std::string_view text = word;
  while (!text.empty()) {
    const unicode::Decoded d = unicode::decode_utf8_before(text, text.size());
    if (!is_link_end(d.cp)) break;
    text.remove_suffix(d.len);
  }
  return text.size();
}

// Makes the word, the paragraph's bytes start..end, a link when it is an
// Internet address; false when it isn't one.
[[nodiscard]] CmdResult<bool> make_link(Session& s, const Pos& caret, uint64_t start, uint64_t end,
                                        std::string_view word) {
  const std::string lower = ascii::to_lower(word);
  const bool www = lower.starts_with("www.");
  if (!(lower.size() > 8 && (lower.starts_with("http://") || lower.starts_with("https://") || www))) return false;
  const std::string_view text = word.substr(0, link_length(word));
  const std::string target = www ? "http://" + std::string(text) : std::string(text);
  const Pos a{caret.story, caret.path, start};
  const Pos b{caret.story, caret.path, end};
  use_builtin_style(s.doc, "Hyperlink");
  auto done = s.doc.format_range(a, b, [&](doc::CharProps& p) {
    p.style = std::string("Hyperlink");
    p.link = target;
  });
  if (!done) return std::unexpected(CmdError::from(done.error()));
  // Text typed next does not continue the link.
  doc::CharProps next;
  if (const doc::Paragraph* para = s.doc.para(caret.story, caret.path)) {
    next = props_of_byte(*para, start);
  }
  next.style.reset();
  next.link.reset();
  s.typing = std::move(next);
  return true;
}

}  // namespace

bool ordinal_suffix(std::string_view word) {
  size_t digits = 0;
  while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') ++digits;
  if (digits < 1 || digits > 9 || word.size() != digits + 2) return false;
  uint64_t number = 0;
  for (size_t k = 0; k < digits; ++k) number = number * 10 + static_cast<uint64_t>(word[k] - '0');
  std::string_view suffix = "th";
  const uint64_t tens = number % 100;
  if (tens < 11 || tens > 13) {
    switch (number % 10) {
      case 1: suffix = "st"; break;
      case 2: suffix = "nd"; break;
      case 3: suffix = "rd"; break;
      default: break;
    }
  }
  return word.substr(digits) == suffix;
}

bool starts_sentence(std::string_view before, std::span<const std::string> exceptions) {
  std::string_view text = unicode::trim_end(before);
  if (text.empty()) return true;
  if (text.size() == before.size()) return false;
  while (!text.empty()) {
    const unicode::Decoded d = unicode::decode_utf8_before(text, text.size());
    if (!is_closing(d.cp)) break;
    text.remove_suffix(d.len);
  }
  if (text.empty()) return false;
  const char last = text.back();
  if (last != '.' && last != '!' && last != '?') return false;
  if (text.size() > 1 && text.ends_with("..")) return false;
  // The last white-space-separated piece, without its opening marks.
  std::string_view piece = text.substr(word_start(text, text.size()));
  while (!piece.empty()) {
    const unicode::Decoded d = unicode::decode_utf8(piece, 0);
    if (!is_opening(d.cp)) break;
    piece.remove_prefix(d.len);
  }
  if (char_count(piece) == 2 && upper_letter(unicode::decode_utf8(piece, 0).cp)) return false;
  const std::string lower = unicode::to_lower(piece);
  return !std::binary_search(exceptions.begin(), exceptions.end(), lower);
}

bool should_capitalize(std::string_view piece, char32_t following) {
  if (piece.empty()) return false;
  const std::string_view stem = without_trailing_periods(piece);
  if ((following == '.' || piece.back() == '.') && char_count(stem) < 2) return false;
  if (piece == "e.g." || piece == "i.e.") return true;
  if (!lower_letter(unicode::decode_utf8(piece, 0).cp)) return false;
  for (size_t k = 0; k < piece.size();) {
    const unicode::Decoded d = unicode::decode_utf8(piece, k);
    if (!(unicode::is_alphabetic(d.cp) || word_mark(d.cp)) || unicode::is_uppercase(d.cp)) return false;
    k += d.len;
  }
  return stem.find('.') == std::string_view::npos;
}

namespace {

// Replaces the seen bytes [a, b) with `text` and keeps the caret after what
// it followed; nothing when the bytes lie in two paragraphs.
[[nodiscard]] CmdResult<void> replace_seen(Session& s, const SeenText& seen, Pos& caret, uint64_t a, uint64_t b,
                                           std::string_view text) {
  const std::optional<SeenText::Range> r = seen.range(a, b);
  if (!r) return {};
  const Replaced done = TRY(replace_bytes(s, r->where, r->from, r->to, text));
  if (r->own_para) move_caret(s, caret, done.growth);
  return {};
}

}  // namespace

CmdResult<void> autocorrect_word(Session& s, AtEnter at_enter) {
  const AutoCorrectOptions& options = s.prefs.autocorrect;
  if (!options.enabled) return {};
  Pos caret = s.sel.focus;
  const doc::Paragraph* para = s.doc.para(caret.story, caret.path);
  if (!para || caret.off == 0 || caret.off > para->text.size()) return {};
  // The text before the caret as a reader sees it: AutoCorrect reads only
  // this, so a deleted letter is never part of a word it corrects or of
  // the sentence before it.
  std::optional<SeenText> seen(std::in_place, s.doc, caret);
  uint64_t at_caret = seen->seen_of(caret.off);
  if (at_caret == 0) return {};

  // The character that ended the word (none for Enter).
  uint64_t ender = 0;
  char32_t typed = '\n';
  if (at_enter == AtEnter::No) {
    const unicode::Decoded d = unicode::decode_utf8_before(seen->text(), at_caret);
    if (!ends_word(d.cp)) return {};
    ender = d.len;
    typed = d.cp;
    if (at_caret == ender) return {};
  }
  // Offsets below are in the seen text; edits map them to the paragraphs.
  const uint64_t end = at_caret - ender;
  const uint64_t start = word_start(seen->text(), end);
  if (start == end) return {};
  // What stands before the word. A replacement leaves it in place: under
  // tracking the replaced bytes stay, deleted, and so unseen.
  const uint64_t before_end = start;

  // Rule 1: replacement.
  if (options.replace_text) {
    const std::string word = seen->text().substr(start, end - start);
    std::optional<std::pair<uint64_t, std::string>> change;  // replaced from, with
    if (auto whole = replacement(options, word)) {
      change.emplace(start, std::move(*whole));
    } else if (word.size() > 3 && word.ends_with("...")) {
      change.emplace(end - 3, std::string(ELLIPSIS));
    } else {
      for (const Emoticon& e : EMOTICONS) {
        if (word.size() > e.ending.size() && word.ends_with(e.ending)) {
          change.emplace(end - e.ending.size(), std::string(e.symbol));
          break;
        }
      }
    }
    if (change) {
      TRY(replace_seen(s, *seen, caret, change->first, end, change->second));
      seen.emplace(s.doc, caret);
      at_caret = seen->seen_of(caret.off);
    }
  }
  const uint64_t word_end = at_caret >= ender ? at_caret - ender : 0;
  if (word_end <= start || word_end > seen->text().size()) return {};
  const std::string word = seen->text().substr(start, word_end - start);

  // Rule 2: ordinals.
  if (options.ordinals && ordinal_suffix(word)) {
    const auto r = seen->range(word_end - 2, word_end);
    if (!r) return {};
    return raise_suffix(s, r->where, r->from, r->to);
  }

  // Rule 3: links.
  if (options.links) {
    const auto r = seen->range(start, start + link_length(word));
    if (r && TRY(make_link(s, r->where, r->from, r->to, word))) return {};
  }

  // Rule 4: capitals.
  const std::string_view before = std::string_view(seen->text()).substr(0, before_end);
  bool sentence_switch = options.cap_sentences;
  if (unicode::trim(before).empty() && caret.path.cell()) sentence_switch = options.cap_cells;
  // The piece checked is the word up to its first white space (a
  // replacement such as "a lot" may have put one in).
  std::string_view piece = word;
  for (size_t k = 0; k < word.size();) {
    const unicode::Decoded d = unicode::decode_utf8(word, k);
    if (unicode::is_white_space(d.cp)) {
      piece = std::string_view(word).substr(0, k);
      break;
    }
    k += d.len;
  }
  const char32_t following = piece.size() < word.size() ? U' ' : typed;
  const bool sentence = sentence_switch && starts_sentence(before, exception_list(options)) &&
                        should_capitalize(piece, following);
  const bool day = options.cap_days && std::find(DAYS.begin(), DAYS.end(), piece) != DAYS.end();
  if (!sentence && !day) return {};
  const unicode::Decoded first = unicode::decode_utf8(word, 0);
  std::string upper;
  unicode::append_upper(upper, first.cp);
  return replace_seen(s, *seen, caret, start, start + first.len, upper);
}

}  // namespace brivel::engine::cmd::tools
