#include "docx/write/source_type.h"

#include "base/ascii.h"
#include "unicode/unicode.h"

#include <array>
#include <utility>

namespace brivel::docx::write {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 18> SOURCE_TYPES = {{
    {"Book", "book"},
    {"BookSection", "bookSection"},
    {"JournalArticle", "article"},
    {"ArticleInAPeriodical", "periodical"},
    {"ConferenceProceedings", "conference"},
    {"Report", "report"},
    {"InternetSite", "website"},
    {"DocumentFromInternetSite", "website"},
    {"ElectronicSource", "electronicsource"},
    {"Film", "film"},
    {"SoundRecording", "soundrecording"},
    {"Performance", "performance"},
    {"Interview", "interview"},
    {"Patent", "patent"},
    {"Case", "case"},
    {"Misc", "other"},
    {"Thesis", "thesis"},
    {"Standard", "standard"},
}};

}  // namespace

std::string from_source_type(std::string_view type) {
  const std::string_view name = unicode::trim(type);
  if (name.empty()) return "book";
  // The file's spelling or the same name all in small letters; other
  // spellings are not the schema's names and are kept as they are.
  for (const auto& [file, model] : SOURCE_TYPES)
    if (name == file || name == ascii::to_lower(file)) return std::string(model);
  return ascii::to_lower(name);
}

}  // namespace brivel::docx::write
