#pragma once
// StoryRef: which story a position or path lives in: the body, or the part
// (header, footer, note, comment, text box) with a numeric id.

#include <compare>
#include <cstdint>
#include <string>

namespace brivel::doc {

struct StoryRef {
  enum class Kind : uint8_t { Body, Part };
  Kind kind = Kind::Body;
  uint32_t id = 0;  // the part id; 0 for the body

  static constexpr StoryRef body() { return StoryRef{}; }
  static constexpr StoryRef part(uint32_t id) { return StoryRef{Kind::Part, id}; }
  bool is_body() const { return kind == Kind::Body; }

  /// "Body" or "Part(7)".
  std::string to_string() const;

  friend bool operator==(const StoryRef& a, const StoryRef& b) {
    return a.kind == b.kind && (a.kind == Kind::Body || a.id == b.id);
  }
  /// The body first, then parts by ascending id.
  friend std::strong_ordering operator<=>(const StoryRef& a, const StoryRef& b) {
    if (a.kind != b.kind) return a.kind <=> b.kind;
    if (a.kind == Kind::Body) return std::strong_ordering::equal;
    return a.id <=> b.id;
  }
};

}  // namespace brivel::doc
