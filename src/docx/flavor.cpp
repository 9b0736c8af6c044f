/*
 * Maps a file extension to one of the four package flavors, and a flavor to its content type and
 * name, by plain comparisons and switches.
 */
#include "docx/flavor.h"

#include "base/ascii.h"
#include "docx/uris.h"

namespace brivel::docx {

std::optional<Flavor> Flavor::from_ext(std::string_view ext) {
  // All four extensions have four characters, so "docx" goes on while ".docx", with five, gives
  // nothing before any lowering.
  if (ext.size() != 4) return std::nullopt;
  const std::string e = ascii::to_lower(ext);
  if (e == "docx") return Flavor::Document;
  if (e == "docm") return Flavor::MacroDocument;
  if (e == "dotx") return Flavor::Template;
  if (e == "dotm") return Flavor::MacroTemplate;
  return std::nullopt;
}

std::string_view Flavor::main_content_type() const {
  switch (m_value) {
    case Document: return uri::CT_DOCUMENT_MAIN;
    case MacroDocument: return uri::CT_MACRO_DOCUMENT_MAIN;
    case Template: return uri::CT_TEMPLATE_MAIN;
    case MacroTemplate: return uri::CT_MACRO_TEMPLATE_MAIN;
  }
  // Reached when the stored value is none of the four enumerators; it then counts as a plain
  // document, as in `name`.
  return uri::CT_DOCUMENT_MAIN;
}

std::string_view Flavor::name() const {
  switch (m_value) {
    case Document: return "Document";
    case MacroDocument: return "MacroDocument";
    case Template: return "Template";
    case MacroTemplate: return "MacroTemplate";
  }
  return "Document";
}

}  // namespace brivel::docx
