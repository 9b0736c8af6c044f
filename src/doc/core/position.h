#pragma once
// Path and Pos: addressing inside a story.
//
// A path leads from a story's block list to one block: a block index, then
// for every table entered a row, cell and block triple (lengths 1, 4, 7, …).
// The empty path addresses block 0. Paths order lexicographically with a
// prefix first, which is reading order within a story. A Pos adds the story
// and a UTF-8 byte offset into the paragraph's text.

#include "doc/core/story_ref.h"

#include <compare>
#include <expected>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace brivel::doc {

struct Path {
  std::vector<uint32_t> indices;

  Path() = default;
  Path(std::initializer_list<uint32_t> list) : indices(list) {}
  explicit Path(std::vector<uint32_t> list) : indices(std::move(list)) {}

  /// The path holding one block index.
  static Path top(uint32_t block) { return Path{block}; }

  bool empty() const { return indices.empty(); }
  size_t size() const { return indices.size(); }
  uint32_t operator[](size_t k) const { return indices[k]; }
  /// The last index; 0 for the empty path.
  uint32_t last() const { return indices.empty() ? 0 : indices.back(); }
  void push(uint32_t i) { indices.push_back(i); }
  void pop() { indices.pop_back(); }

  /// For a path longer than 3: the innermost table's path, and the row and
  /// cell indices (third and second from the end).
  struct CellOf;
  std::optional<CellOf> cell() const;
  /// A copy with the last index replaced (an empty path stays empty).
  Path with_last(uint32_t i) const;

  /// "2/0/1/0"; the empty path gives "".
  std::string to_string() const;

  friend bool operator==(const Path&, const Path&) = default;
  friend std::strong_ordering operator<=>(const Path& a, const Path& b) { return a.indices <=> b.indices; }
};

struct Path::CellOf {
  Path table;
  uint32_t row;
  uint32_t cell;
};

struct Pos {
  StoryRef story;
  Path path;
  uint64_t off = 0;

  /// A position in the body at the top-level block `block`.
  static Pos body(uint32_t block, uint64_t off) { return Pos{StoryRef::body(), Path::top(block), off}; }

  friend bool operator==(const Pos&, const Pos&) = default;
  /// By story (the body first), then path, then offset.
  friend std::strong_ordering operator<=>(const Pos& a, const Pos& b) {
    if (auto c = a.story <=> b.story; c != 0) return c;
    if (auto c = a.path <=> b.path; c != 0) return c;
    return a.off <=> b.off;
  }
};

}  // namespace brivel::doc

namespace brivel::json {
class Value;
class Error;
}  // namespace brivel::json

namespace brivel::doc {
/// {"off": n, "path": [...], "story": "body" | {"part": id}}.
json::Value pos_to_value(const Pos& pos);
/// "body" or {"part": id}.
json::Value story_to_value(StoryRef story);
/// Why a value is no position: the member at fault inside it ("story",
/// "path[2]", "off", "[1]"; empty for the value as a whole) and what is
/// wrong with it.
struct PosFault {
  std::string member;
  std::string message;
};
/// Reads a position from a command parameter: an object with "story",
/// "path" and "off" (others ignored) or an array of exactly those three.
/// Nothing is looked up in a document.
[[nodiscard]] std::expected<Pos, PosFault> pos_from_value(const json::Value& v);
}  // namespace brivel::doc
