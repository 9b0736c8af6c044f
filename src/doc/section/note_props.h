#pragma once
// NoteProps: footnote or endnote options as a section or the document
// settings give them, each member optional, with the enumerations of note
// placement (NotePos) and numbering restarts (NoteRestart).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "doc/style/num_format.h"
#include "json/fwd.h"

namespace brivel::doc {

/// Where notes go: footnotes at the bottom of the page or beneath the text,
/// endnotes at the end of the section or of the document.
enum class NotePos : uint8_t { PageBottom, BeneathText, SectEnd, DocEnd };
constexpr std::array<std::string_view, 4> NOTE_POS_NAMES = {"pageBottom", "beneathText", "sectEnd", "docEnd"};

/// When note numbers start again.
enum class NoteRestart : uint8_t { Continuous, EachSect, EachPage };
constexpr std::array<std::string_view, 3> NOTE_RESTART_NAMES = {"continuous", "eachSect", "eachPage"};

/// Map WordprocessingML values (exact, case included, no trimming); any
/// other text gives nothing and the caller picks the fallback.
std::optional<NotePos> note_pos_from_ooxml(std::string_view value);
std::optional<NoteRestart> note_restart_from_ooxml(std::string_view value);

struct NoteProps {
  std::optional<NotePos> pos;
  std::optional<NumFormat> num_fmt;
  /// The first note number, stored as given (0 included).
  std::optional<uint32_t> num_start;
  std::optional<NoteRestart> num_restart;

  /// True when no member is set.
  bool is_empty() const { return !pos && !num_fmt && !num_start && !num_restart; }

  friend bool operator==(const NoteProps&, const NoteProps&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::NotePos)
BRIVEL_JSON_DECLARE(brivel::doc::NoteRestart)
BRIVEL_JSON_DECLARE(brivel::doc::NoteProps)
