#pragma once
// The regular-expression engine behind find and replace: PCRE2 over UTF-8
// with Unicode properties, compiled to machine code (where the platform
// allows) once its searches get long.
//
// A search runs inside a stretch of a larger text: the match must start and
// end within the stretch, while assertions (word boundaries, lookaround)
// still see the text on both sides. Patterns that would grow past
// COMPILED_LIMIT or that need more than the match and depth limits to
// decide a match are refused with the engine's own text, so that a
// catastrophic pattern such as (a+)+$ cannot hang the session.
//
// Two shortcuts give the engine's answers faster, never other ones: a
// pattern that is plain ASCII text (optionally bounded by word edges) is
// searched for directly while the text it looks at is ASCII, where case
// folding and word characters are ASCII ones, and start positions that
// cannot begin a match are skipped before the engine is asked.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::find_pattern {

struct Compiled;

/// Compiled patterns larger than this are refused.
inline constexpr size_t COMPILED_LIMIT = size_t{1} << 20;

/// One match: byte offsets into the searched text; groups[k] is group k+1.
struct RegexMatch {
  size_t start = 0;
  size_t end = 0;
  std::vector<std::optional<std::pair<size_t, size_t>>> groups;
};

/// Whether the shortcuts may answer instead of the engine (tests compare
/// both ways).
enum class Shortcuts : uint8_t { On, Off };

class Regex {
 public:
  /// Compiles the pattern ("\b{start}" and "\b{end}" are the start and end
  /// of a word); fails with the engine's message.
  [[nodiscard]] static std::expected<Regex, std::string> build(std::string_view pattern, bool case_insensitive,
                                                               Shortcuts shortcuts = Shortcuts::On);
  /// The same for a compiled Find what text, whose literal form (when it
  /// has one) allows the direct search.
  [[nodiscard]] static std::expected<Regex, std::string> build(const Compiled& compiled,
                                                               Shortcuts shortcuts = Shortcuts::On);

  /// The leftmost match that starts at or after `from` and ends at or
  /// before `stretch_end`, searching `text`; none when there is none; fails
  /// with the engine's message (a limit met among them).
  [[nodiscard]] std::expected<std::optional<RegexMatch>, std::string> find(std::string_view text, size_t from,
                                                                           size_t stretch_end) const;
  /// The same into `out` (its group list reused): true when there is a
  /// match. One call at a time per Regex.
  [[nodiscard]] std::expected<bool, std::string> find_into(std::string_view text, size_t from, size_t stretch_end,
                                                           RegexMatch& out) const;

 private:
  struct Engine;
  explicit Regex(std::shared_ptr<Engine> engine) : m_engine(std::move(engine)) {}
  std::shared_ptr<Engine> m_engine;
};

/// The pattern with "\b{start}" and "\b{end}" written as lookarounds.
std::string rewrite_word_edges(std::string_view pattern);

}  // namespace brivel::engine::cmd::find_pattern
