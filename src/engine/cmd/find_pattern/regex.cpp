#include "engine/cmd/find_pattern/regex.h"

#include "engine/cmd/find_pattern/find_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace brivel::engine::cmd::find_pattern {
namespace {

// Enough for any reasonable search of a paragraph, small enough that a
// pattern that backtracks without end fails within a fraction of a second.
constexpr uint32_t MATCH_LIMIT = 5'000'000;
constexpr uint32_t DEPTH_LIMIT = 250'000;

// The interpreter answers a short search sooner than the JIT compiler can
// compile the pattern, but takes about ten times as long per byte: a
// pattern is compiled to machine code once its searches have handed the
// engine about as much text as the interpreter gets through in the time
// the compilation takes (measured: some 4 KiB of text for a small pattern,
// growing with the compiled size).
constexpr size_t JIT_AFTER_BASE = 4 * 1024;
constexpr size_t JIT_AFTER_PER_BYTE = 8;

std::string error_text(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return "unknown error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

// The callout after the pattern: a path that ends past the stretch fails
// and the engine backtracks. (A match that starts past the stretch is
// dropped by find; a callout before the pattern would cost a call at every
// position of every paragraph.)
int stretch_callout(pcre2_callout_block* block, void* data) {
  const size_t stretch_end = *static_cast<const size_t*>(data);
  return block->current_position > stretch_end ? 1 : 0;
}

bool is_ascii_text(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// A word character of "\b" for an ASCII character.
bool ascii_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Plain ASCII text to find directly. In ASCII text the engine's Unicode
// case folding and word characters are the ASCII ones, so the answer is
// the same; anything else is left to the engine.
struct Literal {
  std::string text;  // lower-cased when caseless
  bool caseless = false;
  bool word_start = false;
  bool word_end = false;
};

enum class Direct : uint8_t { NoMatch, Match, AskEngine };

// Whether text[from, to) holds a byte outside ASCII, eight bytes at a time.
bool has_non_ascii(std::string_view text, size_t from, size_t to) {
  constexpr uint64_t HIGH_BITS = 0x8080808080808080ULL;
  for (; from + 8 <= to; from += 8) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + from, 8);
    if (word & HIGH_BITS) return true;
  }
  for (; from < to; ++from)
    if (static_cast<unsigned char>(text[from]) >= 0x80) return true;
  return false;
}

// The first position in [from, to) holding `c`, `to` when none does.
size_t next_byte(std::string_view text, size_t from, size_t to, char c) {
  if (from >= to) return to;
  const void* hit = std::memchr(text.data() + from, c, to - from);
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : to;
}

// The leftmost occurrence at or after `from` that ends by `stretch_end`
// and has the word edges asked for. A byte outside ASCII among the start
// positions looked at before a match, or anywhere in the stretch when there
// is none, leaves the answer to the engine. Candidates are found by their
// first byte (both cases when caseless); the bytes passed over on the way
// are checked for ASCII once each.
Direct find_literal(const Literal& lit, std::string_view text, size_t from, size_t stretch_end, size_t& at) {
  const size_t n = lit.text.size();
  const char first = lit.text[0];
  const char first_upper = lit.caseless && first >= 'a' && first <= 'z' ? static_cast<char>(first - 32) : first;
  // The word edge before a match looks at the character before it.
  if (lit.word_start && from > 0 && static_cast<unsigned char>(text[from - 1]) >= 0x80) return Direct::AskEngine;
  // Start positions run up to `starts_end` (exclusive); bytes before
  // `checked` are known to be ASCII.
  const size_t starts_end = stretch_end >= from + n ? stretch_end - n + 1 : from;
  size_t checked = from;
  size_t next_first = next_byte(text, from, starts_end, first);
  size_t next_upper = first_upper == first ? next_first : next_byte(text, from, starts_end, first_upper);
  while (true) {
    const size_t p = std::min(next_first, next_upper);
    if (p >= starts_end) break;
    if (has_non_ascii(text, checked, p)) return Direct::AskEngine;
    checked = p + 1;
    if (next_first == p) next_first = next_byte(text, p + 1, starts_end, first);
    if (next_upper == p)
      next_upper = first_upper == first ? next_first : next_byte(text, p + 1, starts_end, first_upper);
    size_t k = 1;
    if (lit.caseless) {
      while (k < n && ascii_lower(text[p + k]) == lit.text[k]) ++k;
    } else {
      while (k < n && text[p + k] == lit.text[k]) ++k;
    }
    if (k < n) continue;
    if (lit.word_start) {
      const bool before = p > 0 && ascii_word(text[p - 1]);
      if (before == ascii_word(text[p])) continue;
    }
    if (lit.word_end) {
      const size_t e = p + n;
      if (e < text.size() && static_cast<unsigned char>(text[e]) >= 0x80) return Direct::AskEngine;
      const bool after = e < text.size() && ascii_word(text[e]);
      if (after == ascii_word(text[e - 1])) continue;
    }
    at = p;
    return Direct::Match;
  }
  // Nothing found: a byte the engine might fold may still lie in the rest.
  return has_non_ascii(text, checked, stretch_end) ? Direct::AskEngine : Direct::NoMatch;
}

}  // namespace

struct Regex::Engine {
  pcre2_code* code = nullptr;
  pcre2_match_context* match_context = nullptr;
  pcre2_match_data* match_data = nullptr;
  std::optional<Literal> literal;
  // The first bytes a match can begin with; none when any may.
  std::optional<std::array<bool, 256>> first_bytes;
  // Bytes of text handed to the engine so far; `jit_after` of them compile
  // the pattern to machine code.
  size_t scanned = 0;
  size_t jit_after = 0;
  bool jit_tried = false;
  ~Engine() {
    pcre2_match_data_free(match_data);
    pcre2_match_context_free(match_context);
    pcre2_code_free(code);
  }
};

std::string rewrite_word_edges(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '\\' || i + 1 >= pattern.size()) {
      out += pattern[i];
      continue;
    }
    const std::string_view rest = pattern.substr(i);
    if (rest.starts_with("\\b{start}")) {
      out += "\\b(?=\\w)";
      i += 8;
    } else if (rest.starts_with("\\b{end}")) {
      out += "\\b(?<=\\w)";
      i += 6;
    } else {
      // An escaped character stays as it is, so "\\b{end}" is a backslash
      // and the text "b{end}".
      out += pattern.substr(i, 2);
      ++i;
    }
  }
  return out;
}

std::expected<Regex, std::string> Regex::build(std::string_view pattern, bool case_insensitive, Shortcuts shortcuts) {
  // The callout follows the whole pattern; "\E" closes a "\Q" the pattern
  // leaves open so that the callout stays syntax.
  const std::string full = "(?:" + rewrite_word_edges(pattern) + "\\E)(?C1)";
  // Auto-possessification would skip the backtracking that the end callout
  // relies on; without the start optimizations a pattern that backtracks
  // without end meets the limits whatever the text holds, instead of only
  // when a required character happens to be present.
  // "\C" could end a match inside a character, and positions must fall on
  // character boundaries.
  const uint32_t base = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF |
                        PCRE2_NO_AUTO_POSSESS | PCRE2_NEVER_BACKSLASH_C | (case_insensitive ? PCRE2_CASELESS : 0);
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  pcre2_set_max_pattern_length(context, 64 * 1024);
  auto compile = [&](uint32_t options, int& code) {
    PCRE2_SIZE offset = 0;
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(full.data()), full.size(), options, &code, &offset, context);
  };
  int code = 0;
  pcre2_code* compiled = compile(base | PCRE2_NO_START_OPTIMIZE, code);
  if (!compiled) {
    pcre2_compile_context_free(context);
    return std::unexpected(error_text(code));
  }
  auto out = std::make_shared<Engine>();
  out->code = compiled;
  size_t size = 0;
  pcre2_pattern_info(compiled, PCRE2_INFO_SIZE, &size);
  out->jit_after = JIT_AFTER_BASE + JIT_AFTER_PER_BYTE * size;
  if (size > COMPILED_LIMIT) {
    pcre2_compile_context_free(context);
    return std::unexpected("compiled pattern is " + std::to_string(size) + " bytes, over the limit of " +
                           std::to_string(COMPILED_LIMIT));
  }
  // Backtracking verbs such as (*COMMIT) answer differently when start
  // positions are skipped, so patterns with them are left to the engine.
  if (shortcuts == Shortcuts::On && pattern.find("(*") == std::string_view::npos) {
    // The same pattern with the start analysis tells which bytes a match
    // can begin with; positions starting with any other byte fail at once
    // in the engine, so they are skipped without asking it.
    int ignored = 0;
    if (pcre2_code* scout = compile(base, ignored)) {
      uint32_t type = 0;
      pcre2_pattern_info(scout, PCRE2_INFO_FIRSTCODETYPE, &type);
      const uint8_t* bitmap = nullptr;
      if (type == 1) {
        uint32_t unit = 0;
        pcre2_pattern_info(scout, PCRE2_INFO_FIRSTCODEUNIT, &unit);
        // A caseless first unit may stand for its other case; outside
        // ASCII, for more than one.
        if (!case_insensitive || unit < 0x80) {
          std::array<bool, 256> set{};
          set[unit & 0xFF] = true;
          if (case_insensitive && unit >= 'a' && unit <= 'z') set[unit - 32] = true;
          if (case_insensitive && unit >= 'A' && unit <= 'Z') set[unit + 32] = true;
          out->first_bytes = set;
        }
      } else if (type == 0 && pcre2_pattern_info(scout, PCRE2_INFO_FIRSTBITMAP, &bitmap) == 0 && bitmap) {
        std::array<bool, 256> set{};
        for (size_t b = 0; b < 256; ++b) set[b] = (bitmap[b / 8] >> (b % 8)) & 1;
        out->first_bytes = set;
      }
      pcre2_code_free(scout);
    }
  }
  pcre2_compile_context_free(context);
  out->match_context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(out->match_context, MATCH_LIMIT);
  pcre2_set_depth_limit(out->match_context, DEPTH_LIMIT);
  out->match_data = pcre2_match_data_create_from_pattern(compiled, nullptr);
  if (!out->match_data) return std::unexpected(error_text(PCRE2_ERROR_NOMEMORY));
  return Regex(std::move(out));
}

std::expected<Regex, std::string> Regex::build(const Compiled& compiled, Shortcuts shortcuts) {
  auto regex = build(compiled.pattern, compiled.case_insensitive, shortcuts);
  if (!regex) return regex;
  if (shortcuts == Shortcuts::On && compiled.literal && !compiled.literal->empty() &&
      is_ascii_text(*compiled.literal)) {
    Literal lit;
    lit.text = *compiled.literal;
    lit.caseless = compiled.case_insensitive;
    if (lit.caseless)
      for (char& c : lit.text) c = ascii_lower(c);
    lit.word_start = compiled.word_start;
    lit.word_end = compiled.word_end;
    regex->m_engine->literal = std::move(lit);
  }
  return regex;
}

std::expected<std::optional<RegexMatch>, std::string> Regex::find(std::string_view text, size_t from,
                                                                  size_t stretch_end) const {
  RegexMatch match;
  auto found = find_into(text, from, stretch_end, match);
  if (!found) return std::unexpected(std::move(found).error());
  if (!*found) return std::optional<RegexMatch>{};
  return std::optional<RegexMatch>{std::move(match)};
}

std::expected<bool, std::string> Regex::find_into(std::string_view text, size_t from, size_t stretch_end,
                                                  RegexMatch& out) const {
  if (from > stretch_end || stretch_end > text.size()) return false;
  Engine& engine = *m_engine;
  const uint32_t capture_count = pcre2_get_ovector_count(engine.match_data) - 1;
  if (engine.literal) {
    size_t at = 0;
    switch (find_literal(*engine.literal, text, from, stretch_end, at)) {
      case Direct::NoMatch: return false;
      case Direct::Match:
        out.start = at;
        out.end = at + engine.literal->text.size();
        out.groups.assign(capture_count, std::nullopt);
        return true;
      case Direct::AskEngine: break;
    }
  }
  if (engine.first_bytes) {
    // A match ending by the stretch starts before its end, or at it when
    // empty: positions up to the stretch's end are candidates.
    const auto& set = *engine.first_bytes;
    size_t p = from;
    // A continuation byte of UTF-8 never starts a character.
    auto candidate = [&](unsigned char b) { return set[b] && (b & 0xC0) != 0x80; };
    while (p < stretch_end && !candidate(static_cast<unsigned char>(text[p]))) ++p;
    if (p == stretch_end) return false;
    from = p;
  }
  if (!engine.jit_tried) {
    engine.scanned += text.size() - from;
    if (engine.scanned >= engine.jit_after) {
      engine.jit_tried = true;
      // Without JIT the interpreter does the same work, only slower.
      (void)pcre2_jit_compile(engine.code, PCRE2_JIT_COMPLETE);
    }
  }
  // The callout data is per call; the context belongs to this Regex, whose
  // calls run one at a time.
  size_t limit = stretch_end;
  pcre2_set_callout(engine.match_context, stretch_callout, &limit);
  const int rc = pcre2_match(engine.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0,
                             engine.match_data, engine.match_context);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) return std::unexpected(error_text(rc));
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(engine.match_data);
  out.start = ov[0];
  out.end = ov[1];
  out.groups.clear();
  for (uint32_t k = 1; k <= capture_count; ++k) {
    if (ov[2 * k] == PCRE2_UNSET || k >= static_cast<uint32_t>(rc)) out.groups.emplace_back();
    else out.groups.emplace_back(std::pair<size_t, size_t>{ov[2 * k], ov[2 * k + 1]});
  }
  // A match starting past the stretch belongs to the next one.
  return out.start < stretch_end || (out.start == stretch_end && out.end == stretch_end);
}

}  // namespace brivel::engine::cmd::find_pattern
