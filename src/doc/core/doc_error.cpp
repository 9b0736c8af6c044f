/*
 * Turns story references and model errors into display text. The visitor has one overload per
 * error alternative, so std::visit won't compile if an alternative is added without its text.
 */
#include "doc/core/doc_error.h"

#include <fmt/core.h>

namespace brivel::doc {

std::string StoryRef::to_string() const { return is_body() ? std::string("Body") : fmt::format("Part({})", id); }

std::string DocError::to_string() const {
  struct Visitor {
    std::string operator()(const BadOffset& e) const {
      return fmt::format("offset {} is not a character boundary in the paragraph", e.offset);
    }
    std::string operator()(const NoParagraph& e) const { return fmt::format("no paragraph at {}", e.path); }
    // The story's own text form is embedded, giving "no story Part(7)" for part 7.
    std::string operator()(const NoStory& e) const { return fmt::format("no story {}", e.story.to_string()); }
    std::string operator()(const Other& e) const { return e.message; }
  };
  return std::visit(Visitor{}, kind);
}

}  // namespace brivel::doc
