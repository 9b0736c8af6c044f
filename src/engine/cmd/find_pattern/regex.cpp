#include "engine/cmd/find_pattern/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace brivel::engine::cmd::find_pattern {
namespace {

// Enough for any reasonable search of a paragraph, small enough that a
// pattern that backtracks without end fails within a fraction of a second.
constexpr uint32_t MATCH_LIMIT = 5'000'000;
constexpr uint32_t DEPTH_LIMIT = 250'000;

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

}  // namespace

struct Regex::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_context* match_context = nullptr;
  ~Compiled() {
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

std::expected<Regex, std::string> Regex::build(std::string_view pattern, bool case_insensitive) {
  // The callout follows the whole pattern; "\E" closes a "\Q" the pattern
  // leaves open so that the callout stays syntax.
  const std::string full = "(?:" + rewrite_word_edges(pattern) + "\\E)(?C1)";
  // Auto-possessification would skip the backtracking that the end callout
  // relies on; without the start optimizations a pattern that backtracks
  // without end meets the limits whatever the text holds, instead of only
  // when a required character happens to be present.
  // "\C" could end a match inside a character, and positions must fall on
  // character boundaries.
  uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF | PCRE2_NO_AUTO_POSSESS |
                     PCRE2_NO_START_OPTIMIZE | PCRE2_NEVER_BACKSLASH_C;
  if (case_insensitive) options |= PCRE2_CASELESS;
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  pcre2_set_max_pattern_length(context, 64 * 1024);
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(full.data()), full.size(), options, &code,
                                       &offset, context);
  pcre2_compile_context_free(context);
  if (!compiled) return std::unexpected(error_text(code));
  auto out = std::make_shared<Compiled>();
  out->code = compiled;
  size_t size = 0;
  pcre2_pattern_info(compiled, PCRE2_INFO_SIZE, &size);
  if (size > COMPILED_LIMIT)
    return std::unexpected("compiled pattern is " + std::to_string(size) + " bytes, over the limit of " +
                           std::to_string(COMPILED_LIMIT));
  // Without JIT the interpreter does the same work, only slower.
  (void)pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
  out->match_context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(out->match_context, MATCH_LIMIT);
  pcre2_set_depth_limit(out->match_context, DEPTH_LIMIT);
  return Regex(std::move(out));
}

std::expected<std::optional<RegexMatch>, std::string> Regex::find(std::string_view text, size_t from,
                                                                  size_t stretch_end) const {
  if (from > stretch_end || stretch_end > text.size()) return std::optional<RegexMatch>{};
  // The callout data is per call; the context is shared by the calls of
  // one search, which run one at a time.
  size_t limit = stretch_end;
  pcre2_set_callout(m_compiled->match_context, stretch_callout, &limit);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(m_compiled->code, nullptr);
  const int rc = pcre2_match(m_compiled->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0,
                             data, m_compiled->match_context);
  std::expected<std::optional<RegexMatch>, std::string> result = std::optional<RegexMatch>{};
  if (rc == PCRE2_ERROR_NOMATCH) {
  } else if (rc < 0) {
    result = std::unexpected(error_text(rc));
  } else {
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    const uint32_t pairs = pcre2_get_ovector_count(data);
    RegexMatch match;
    match.start = ov[0];
    match.end = ov[1];
    for (uint32_t k = 1; k < pairs; ++k) {
      if (ov[2 * k] == PCRE2_UNSET || k >= static_cast<uint32_t>(rc)) match.groups.emplace_back();
      else match.groups.emplace_back(std::pair<size_t, size_t>{ov[2 * k], ov[2 * k + 1]});
    }
    // A match starting past the stretch belongs to the next one.
    if (match.start < stretch_end || (match.start == stretch_end && match.end == stretch_end))
      result = std::optional<RegexMatch>{std::move(match)};
  }
  pcre2_match_data_free(data);
  return result;
}

}  // namespace brivel::engine::cmd::find_pattern
