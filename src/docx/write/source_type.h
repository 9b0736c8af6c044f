#pragma once
// The bibliography's source types as the model names them, from the names
// of the Office bibliography schema.

#include <string>
#include <string_view>

namespace brivel::docx::write {

/// The model's type name for a source type of the file ("JournalArticle"
/// gives "article"); a name it does not know is kept in small letters, and
/// an empty one is "book". Never fails.
std::string from_source_type(std::string_view type);

}  // namespace brivel::docx::write
