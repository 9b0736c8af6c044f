#include "docx/package/content_type.h"

#include "base/ascii.h"
#include "docx/package/package.h"

#include <array>
#include <utility>

namespace brivel::docx::package {

namespace {

#define BRIVEL_CT_OD "application/vnd.openxmlformats-officedocument."
#define BRIVEL_CT_WML BRIVEL_CT_OD "wordprocessingml."

using Pair = std::pair<std::string_view, std::string_view>;

// By the last segment of the relationship type, the types Word gives the
// parts those relationships point at.
constexpr auto BY_RELATIONSHIP = std::to_array<Pair>({
    {"officeDocument", BRIVEL_CT_WML "document.main+xml"},
    {"styles", BRIVEL_CT_WML "styles+xml"},
    {"stylesWithEffects", "application/vnd.ms-word.stylesWithEffects+xml"},
    {"numbering", BRIVEL_CT_WML "numbering+xml"},
    {"settings", BRIVEL_CT_WML "settings+xml"},
    {"webSettings", BRIVEL_CT_WML "webSettings+xml"},
    {"fontTable", BRIVEL_CT_WML "fontTable+xml"},
    {"font", BRIVEL_CT_OD "obfuscatedFont"},
    {"theme", BRIVEL_CT_OD "theme+xml"},
    {"themeOverride", BRIVEL_CT_OD "themeOverride+xml"},
    {"footnotes", BRIVEL_CT_WML "footnotes+xml"},
    {"endnotes", BRIVEL_CT_WML "endnotes+xml"},
    {"comments", BRIVEL_CT_WML "comments+xml"},
    {"commentsExtended", BRIVEL_CT_WML "commentsExtended+xml"},
    {"commentsIds", BRIVEL_CT_WML "commentsIds+xml"},
    {"commentsExtensible", BRIVEL_CT_WML "commentsExtensible+xml"},
    {"people", BRIVEL_CT_WML "people+xml"},
    {"header", BRIVEL_CT_WML "header+xml"},
    {"footer", BRIVEL_CT_WML "footer+xml"},
    {"glossaryDocument", BRIVEL_CT_WML "document.glossary+xml"},
    {"customXml", "application/xml"},
    {"customXmlProps", BRIVEL_CT_OD "customXmlProperties+xml"},
    {"core-properties", "application/vnd.openxmlformats-package.core-properties+xml"},
    {"extended-properties", BRIVEL_CT_OD "extended-properties+xml"},
    {"custom-properties", BRIVEL_CT_OD "custom-properties+xml"},
    {"chart", BRIVEL_CT_OD "drawingml.chart+xml"},
    {"chartUserShapes", BRIVEL_CT_OD "drawingml.chartshapes+xml"},
    {"chartStyle", "application/vnd.ms-office.chartstyle+xml"},
    {"chartColorStyle", "application/vnd.ms-office.chartcolorstyle+xml"},
    {"diagramData", BRIVEL_CT_OD "drawingml.diagramData+xml"},
    {"diagramLayout", BRIVEL_CT_OD "drawingml.diagramLayout+xml"},
    {"diagramQuickStyle", BRIVEL_CT_OD "drawingml.diagramStyle+xml"},
    {"diagramColors", BRIVEL_CT_OD "drawingml.diagramColors+xml"},
    {"diagramDrawing", "application/vnd.ms-office.drawingml.diagramDrawing+xml"},
    {"vbaProject", "application/vnd.ms-office.vbaProject"},
    {"wordVbaData", "application/vnd.ms-word.vbaData+xml"},
    {"keyMapCustomizations", "application/vnd.ms-word.keyMapCustomizations+xml"},
    {"attachedToolbars", "application/vnd.ms-word.attachedToolbars"},
    {"control", "application/vnd.ms-office.activeX+xml"},
    {"activeXControlBinary", "application/vnd.ms-office.activeX"},
    {"oleObject", BRIVEL_CT_OD "oleObject"},
    {"printerSettings", BRIVEL_CT_WML "printerSettings"},
    {"thumbnail", ""},  // a picture: its extension says which
});

// The pictures a document holds, by their extension.
constexpr auto PICTURES = std::to_array<Pair>({
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"jpe", "image/jpeg"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"webp", "image/webp"},
    {"svg", "image/svg+xml"},
    {"emf", "image/x-emf"},
    {"wmf", "image/x-wmf"},
    {"ico", "image/x-icon"},
});

// By the extension, for parts whose relationship does not decide, besides
// the pictures.
constexpr auto BY_EXTENSION = std::to_array<Pair>({
    {"wdp", "image/vnd.ms-photo"},
    {"xml", "application/xml"},
    {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
    {"odttf", BRIVEL_CT_OD "obfuscatedFont"},
    {"vml", BRIVEL_CT_OD "vmlDrawing"},
    {"xlsx", BRIVEL_CT_OD "spreadsheetml.sheet"},
    {"xlsm", "application/vnd.ms-excel.sheet.macroEnabled.12"},
    {"xls", "application/vnd.ms-excel"},
    {"docx", BRIVEL_CT_WML "document"},
    {"docm", "application/vnd.ms-word.document.macroEnabled.12"},
    {"pptx", BRIVEL_CT_OD "presentationml.presentation"},
    {"mp4", "video/mp4"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
});

#undef BRIVEL_CT_WML
#undef BRIVEL_CT_OD

std::string_view last_segment(std::string_view rel_type) {
  const size_t slash = rel_type.rfind('/');
  return slash == std::string_view::npos ? rel_type : rel_type.substr(slash + 1);
}

std::string extension_of(std::string_view part_name) {
  const size_t slash = part_name.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? part_name : part_name.substr(slash + 1);
  const size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? std::string() : ascii::to_lower(file.substr(dot + 1));
}

std::string_view by_extension(std::string_view part_name) {
  const std::string ext = extension_of(part_name);
  if (const std::string_view type = picture_content_type(ext); !type.empty()) return type;
  for (const auto& [key, type] : BY_EXTENSION)
    if (key == ext) return type;
  return {};
}

std::string_view by_relationship(std::string_view rel_type) {
  const std::string_view word = last_segment(rel_type);
  for (const auto& [key, type] : BY_RELATIONSHIP)
    if (key == word) return type;
  return {};
}

}  // namespace

std::string_view picture_content_type(std::string_view ext) {
  for (const auto& [key, type] : PICTURES)
    if (ascii::iequals(key, ext)) return type;
  return {};
}

std::string_view implied_content_type(std::string_view rel_type, std::string_view part_name) {
  if (const std::string_view type = by_relationship(rel_type); !type.empty()) return type;
  return by_extension(part_name);
}

std::string kept_content_type(const ContentTypes& types, std::string_view rel_type, std::string_view part_name) {
  while (part_name.starts_with('/')) part_name.remove_prefix(1);
  // A generic binary type says nothing of the part (files written with
  // the types lost say it of every part): what is implied goes first.
  const auto generic = [](std::string_view type) { return type.empty() || ascii::iequals(type, "application/octet-stream"); };
  if (const auto it = types.overrides.find(ascii::to_lower(part_name)); it != types.overrides.end() && !generic(it->second))
    return it->second;
  if (const std::string_view type = by_relationship(rel_type); !type.empty()) return std::string(type);
  if (const auto it = types.defaults.find(extension_of(part_name)); it != types.defaults.end() && !generic(it->second))
    return it->second;
  if (const std::string_view type = by_extension(part_name); !type.empty()) return std::string(type);
  return "application/octet-stream";
}

}  // namespace brivel::docx::package
