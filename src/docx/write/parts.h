#pragma once
// The builders of the single parts of a package, shared by the package
// assembly and the tests. Each returns the part's complete text.

#include "docx/write/rels.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {
class Document;
struct CoreProps;
struct Settings;
struct Source;
struct NoteProps;
struct MathProps;
struct StyleSheet;
struct Style;
struct Numbering;
struct Level;
struct SectionProps;
}  // namespace brivel::doc

namespace brivel::docx {
class W;
}

namespace brivel::docx::write {

/// Points as twips: clamped to lo..hi (points), times 20, rounded half away
/// from zero; "0" for a value that is not a number.
std::string twips(double points, double lo, double hi);

/// Whether the notes parts are written, which the settings part refers to.
struct NotesWritten {
  bool footnotes = false;
  bool endnotes = false;
};

class Writer;

/// "word/document.xml": the body through the story writer, closed by the
/// last section's properties.
std::string main_part(Writer& writer, PartRels& rels);
/// "word/styles.xml": the document defaults and every style of the sheet in
/// its order, each as the model records it.
std::string styles_xml(const doc::StyleSheet& sheet);
/// The same, with the default style of a kind ("paragraph", "character",
/// "table", "numbering") given by id where the file read had its own
/// (`defaults`: lines of kind, tab, id).
std::string styles_xml(const doc::StyleSheet& sheet, std::string_view defaults);
/// Appends one w:style element.
void style_xml(W& w, const doc::Style& style);
/// The same with the file's own default style ids (see `styles_xml`).
void style_xml(W& w, const doc::Style& style, std::string_view defaults);
/// The name a style is written under: the name (the id when it is empty),
/// with the built-in names that consumers expect in lower case lowered.
std::string written_style_name(const doc::Style& style);
/// "word/numbering.xml": every abstract list, then every list instance.
std::string numbering_part(const doc::Numbering& numbering);
/// Appends one w:lvl element with the given index.
void write_level(W& w, uint32_t index, const doc::Level& level);

/// "word/settings.xml"; an attached template adds its relationship to `rels`.
std::string settings_part(const doc::Document& doc, NotesWritten notes, PartRels& rels);
/// "word/theme/theme1.xml".
std::string theme_part(const doc::Settings& settings);

/// "docProps/core.xml" and "docProps/app.xml".
std::string core_part(const doc::CoreProps& core);
std::string app_part(const doc::Document& doc);
/// Whether the package gets the bibliography part: the document has sources
/// or a citation style (kept there, as Word keeps it, also without sources).
bool has_sources_part(const doc::Document& doc);
/// "customXml/item1.xml": the bibliography sources.
std::string sources_part(const std::vector<doc::Source>& sources, const std::optional<std::string>& bib_style);
/// "customXml/itemProps1.xml".
std::string item_props_part();
/// Appends a "b:NameList" for persons separated by ";", each "Last, Given".
void write_name_list(W& w, std::string_view names);

namespace math {
/// The "m:mathPr" element of the settings part.
void math_pr(W& w, const doc::MathProps& props);
}  // namespace math

}  // namespace brivel::docx::write
