#pragma once
// DocError: the error of the model's operations, with its display texts.
//
//   BadOffset    "offset {} is not a character boundary in the paragraph"
//   NoParagraph  "no paragraph at {}"   (a path's text form)
//   NoStory      "no story {}"          (a story's text form, e.g. Part(7))
//   Other        "{}"

#include "doc/core/story_ref.h"

#include <cstdint>
#include <string>
#include <variant>

namespace brivel::doc {

struct DocError {
  struct BadOffset {
    uint64_t offset = 0;
    friend bool operator==(const BadOffset&, const BadOffset&) = default;
  };
  struct NoParagraph {
    std::string path;
    friend bool operator==(const NoParagraph&, const NoParagraph&) = default;
  };
  struct NoStory {
    StoryRef story;
    friend bool operator==(const NoStory&, const NoStory&) = default;
  };
  struct Other {
    std::string message;
    friend bool operator==(const Other&, const Other&) = default;
  };

  std::variant<BadOffset, NoParagraph, NoStory, Other> kind;

  static DocError bad_offset(uint64_t offset) { return DocError{BadOffset{offset}}; }
  static DocError no_paragraph(std::string path) { return DocError{NoParagraph{std::move(path)}}; }
  static DocError no_story(StoryRef story) { return DocError{NoStory{story}}; }
  static DocError other(std::string message) { return DocError{Other{std::move(message)}}; }

  /// The display text.
  std::string to_string() const;

  friend bool operator==(const DocError&, const DocError&) = default;
};

}  // namespace brivel::doc
