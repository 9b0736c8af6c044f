/*
 * Decides which content type a part takes and how a relationship names it. Constant tables feed
 * it: part kinds found by the last segment of a relationship type, pictures by extension, and
 * other files by extension. by_relationship and by_extension give an empty view for "no answer",
 * which lets implied_content_type and kept_content_type try one source after another until one
 * answers. The enum Kind indexes the table of kinds directly, so the leading rows must stay in the
 * order of that enum.
 */
#include "docx/package/content_type.h"

#include "base/ascii.h"
#include "docx/package/package.h"
#include "docx/uris.h"

#include <array>
#include <utility>

namespace brivel::docx::package {

namespace {

// Macros, because adjacent string literals join at compile time: BRIVEL_CT_WML "people+xml"
// becomes one literal that a string_view in a constexpr row can point at. The dot at the end
// belongs to the prefix, so rows leave it out. All four are undefined again once the tables are
// done.
#define BRIVEL_CT_OD "application/vnd.openxmlformats-officedocument."
#define BRIVEL_CT_WML BRIVEL_CT_OD "wordprocessingml."

using Pair = std::pair<std::string_view, std::string_view>;

// The slash at the end matters: last_segment cuts there, and what follows it must equal the row's
// `word` for kind_of to find the row.
#define BRIVEL_REL_OD "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
#define BRIVEL_REL_MS "http://schemas.microsoft.com/office/"

// Every kind of part, one row each; the kinds the writer writes first, in
// the order of `Kind`.
constexpr PartKind KINDS[] = {
    {"officeDocument", uri::REL_OFFICE_DOCUMENT, uri::CT_DOCUMENT_MAIN, true, "word/document.xml", {}},
    {"styles", uri::REL_STYLES, uri::CT_STYLES, true, "word/styles.xml",
     "styles not read: text keeps its direct formatting"},
    {"numbering", uri::REL_NUMBERING, uri::CT_NUMBERING, true, "word/numbering.xml",
     "list numbering not read: lists lose their labels"},
    {"settings", uri::REL_SETTINGS, uri::CT_SETTINGS, true, "word/settings.xml",
     "settings not read: the document's options take their defaults"},
    {"theme", uri::REL_THEME, uri::CT_THEME, true, "word/theme/theme1.xml",
     "theme not read: its colours and fonts take their defaults"},
    {"footnotes", uri::REL_FOOTNOTES, uri::CT_FOOTNOTES, true, "word/footnotes.xml",
     "footnotes not read: their marks and text are left out"},
    {"endnotes", uri::REL_ENDNOTES, uri::CT_ENDNOTES, true, "word/endnotes.xml",
     "endnotes not read: their marks and text are left out"},
    {"comments", uri::REL_COMMENTS, uri::CT_COMMENTS, true, "word/comments.xml", "comments not read"},
    {"commentsExtended", uri::REL_COMMENTS_EXTENDED, uri::CT_COMMENTS_EXTENDED, true, "word/commentsExtended.xml",
     "comment replies and done marks not read"},
    {"header", uri::REL_HEADER, uri::CT_HEADER, true, {}, "a header left out"},
    {"footer", uri::REL_FOOTER, uri::CT_FOOTER, true, {}, "a footer left out"},
    {"customXml", uri::REL_CUSTOM_XML, uri::CT_CUSTOM_XML, false, {}, {}},
    {"customXmlProps", uri::REL_CUSTOM_XML_PROPS, uri::CT_CUSTOM_XML_PROPERTIES, true, {}, {}},
    {"core-properties", uri::REL_CORE_PROPERTIES, uri::CT_CORE_PROPERTIES, true, "docProps/core.xml",
     "document properties (title, author, dates) not read"},
    {"extended-properties", uri::REL_EXTENDED_PROPERTIES, uri::CT_EXTENDED_PROPERTIES, true, "docProps/app.xml", {}},
    {"custom-properties", uri::REL_CUSTOM_PROPERTIES, uri::CT_CUSTOM_PROPERTIES, true, "docProps/custom.xml",
     "custom document properties not read"},
    {"vbaProject", uri::REL_VBA_PROJECT, uri::CT_VBA_PROJECT, true, "word/vbaProject.bin", "macros not kept"},
    // Parts the writer carries or reads but does not make.
    {"stylesWithEffects", BRIVEL_REL_MS "2007/relationships/stylesWithEffects",
     "application/vnd.ms-word.stylesWithEffects+xml", true, {}, {}},
    {"webSettings", BRIVEL_REL_OD "webSettings", BRIVEL_CT_WML "webSettings+xml", true, {}, "the web settings left out"},
    {"fontTable", BRIVEL_REL_OD "fontTable", BRIVEL_CT_WML "fontTable+xml", true, {}, "the font table left out"},
    {"font", BRIVEL_REL_OD "font", BRIVEL_CT_OD "obfuscatedFont", true, {}, {}},
    {"themeOverride", BRIVEL_REL_OD "themeOverride", BRIVEL_CT_OD "themeOverride+xml", true, {}, {}},
    {"commentsIds", BRIVEL_REL_MS "2016/09/relationships/commentsIds", BRIVEL_CT_WML "commentsIds+xml", true, {}, {}},
    {"commentsExtensible", BRIVEL_REL_MS "2018/08/relationships/commentsExtensible",
     BRIVEL_CT_WML "commentsExtensible+xml", true, {}, {}},
    {"people", BRIVEL_REL_MS "2011/relationships/people", BRIVEL_CT_WML "people+xml", true, {}, {}},
    {"glossaryDocument", BRIVEL_REL_OD "glossaryDocument", BRIVEL_CT_WML "document.glossary+xml", true, {},
     "the building blocks and placeholder texts left out"},
    {"image", uri::REL_IMAGE, {}, true, {}, {}},
    {"chart", uri::REL_CHART, BRIVEL_CT_OD "drawingml.chart+xml", true, {}, {}},
    {"chartUserShapes", BRIVEL_REL_OD "chartUserShapes", BRIVEL_CT_OD "drawingml.chartshapes+xml", true, {}, {}},
    {"chartStyle", BRIVEL_REL_MS "2011/relationships/chartStyle", "application/vnd.ms-office.chartstyle+xml", true, {},
     {}},
    {"chartColorStyle", BRIVEL_REL_MS "2011/relationships/chartColorStyle",
     "application/vnd.ms-office.chartcolorstyle+xml", true, {}, {}},
    {"diagramData", uri::REL_DIAGRAM_DATA, BRIVEL_CT_OD "drawingml.diagramData+xml", true, {}, {}},
    {"diagramLayout", uri::REL_DIAGRAM_LAYOUT, BRIVEL_CT_OD "drawingml.diagramLayout+xml", true, {}, {}},
    {"diagramQuickStyle", uri::REL_DIAGRAM_QUICK_STYLE, BRIVEL_CT_OD "drawingml.diagramStyle+xml", true, {}, {}},
    {"diagramColors", uri::REL_DIAGRAM_COLORS, BRIVEL_CT_OD "drawingml.diagramColors+xml", true, {}, {}},
    {"diagramDrawing", uri::REL_DIAGRAM_DRAWING, "application/vnd.ms-office.drawingml.diagramDrawing+xml", true, {}, {}},
    {"wordVbaData", BRIVEL_REL_MS "2006/relationships/wordVbaData", "application/vnd.ms-word.vbaData+xml", true, {}, {}},
    {"keyMapCustomizations", BRIVEL_REL_MS "2006/relationships/keyMapCustomizations",
     "application/vnd.ms-word.keyMapCustomizations+xml", true, {}, {}},
    {"attachedToolbars", BRIVEL_REL_MS "2006/relationships/attachedToolbars", "application/vnd.ms-word.attachedToolbars",
     true, {}, {}},
    {"control", BRIVEL_REL_OD "control", "application/vnd.ms-office.activeX+xml", true, {}, {}},
    {"activeXControlBinary", BRIVEL_REL_MS "2006/relationships/activeXControlBinary", "application/vnd.ms-office.activeX",
     true, {}, {}},
    {"oleObject", BRIVEL_REL_OD "oleObject", BRIVEL_CT_OD "oleObject", true, {}, {}},
    {"printerSettings", BRIVEL_REL_OD "printerSettings", BRIVEL_CT_WML "printerSettings", true, {}, {}},
    // A picture: its extension says which type.
    {"thumbnail", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail", {}, true, {}, {}},
};

#undef BRIVEL_REL_MS
#undef BRIVEL_REL_OD

// part_kind uses the enum value as an index, so these pin rows 0, 9 and 16. A row added or dropped
// among the first 17 without the same change in `Kind` shifts a later one and stops the build. New
// kinds that have no enumerator go after vbaProject.
static_assert(KINDS[static_cast<size_t>(Kind::MainDocument)].word == "officeDocument");
static_assert(KINDS[static_cast<size_t>(Kind::Header)].word == "header");
static_assert(KINDS[static_cast<size_t>(Kind::VbaProject)].word == "vbaProject");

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

// A type without a slash is its own last segment. One that ends in a slash gives an empty segment,
// which matches no row.
std::string_view last_segment(std::string_view rel_type) {
  const size_t slash = rel_type.rfind('/');
  return slash == std::string_view::npos ? rel_type : rel_type.substr(slash + 1);
}

// The dot is searched for after the last slash, so a dot in a folder name does not count:
// "word/media/Image1.PNG" gives "png", "a.b/item" gives "". Lower case is needed because
// BY_EXTENSION is compared exactly and ContentTypes::read stores its keys in lower case.
std::string extension_of(std::string_view part_name) {
  const size_t slash = part_name.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? part_name : part_name.substr(slash + 1);
  const size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? std::string() : ascii::to_lower(file.substr(dot + 1));
}

std::string_view by_extension(std::string_view part_name) {
  const std::string ext = extension_of(part_name);
  // No extension stands in both tables, so this order does not affect the answer; a key added to
  // both would take the picture type.
  if (const std::string_view type = picture_content_type(ext); !type.empty()) return type;
  for (const auto& [key, type] : BY_EXTENSION)
    if (key == ext) return type;
  return {};
}

// The type a relationship implies for the part it names; empty when it
// implies none.
std::string_view by_relationship(std::string_view rel_type) {
  const PartKind* kind = kind_of(rel_type);
  // Two sorts of row give no answer here: customXml, which has a content type but does not imply
  // it, and image and thumbnail, which imply one but leave it empty. Both send the caller on to
  // the extension.
  return kind && kind->implies_type ? kind->content_type : std::string_view();
}

}  // namespace

// There is no range check: `kind` must be one of the enumerators. The row is static, so the
// reference stays valid.
const PartKind& part_kind(Kind kind) { return KINDS[static_cast<size_t>(kind)]; }

// Holds more rows than `Kind` has values, so a position in the span is not always a `Kind`.
std::span<const PartKind> part_kinds() { return KINDS; }

const PartKind* kind_of(std::string_view rel_type) {
  const std::string_view word = last_segment(rel_type);
  // The match is case-sensitive and looks at the last segment alone, whatever stands before it.
  for (const PartKind& kind : KINDS)
    if (kind.word == word) return &kind;
  return nullptr;
}

// From "word/document.xml", Styles gives "styles.xml" and CoreProperties gives
// "../docProps/core.xml". The kind must have a fixed name: for Header, whose name is empty, the
// default source would yield just "..".
std::string fixed_target(Kind kind, std::string_view source) {
  const std::string_view name = part_kind(kind).fixed_name;
  // From the package itself, the part's name is its target.
  return source.empty() ? std::string(name) : relative(source, name);
}

std::string_view picture_content_type(std::string_view ext) {
  // `ext` comes without its dot; ".png" would match nothing.
  for (const auto& [key, type] : PICTURES)
    if (ascii::iequals(key, ext)) return type;
  return {};
}

std::string_view implied_content_type(std::string_view rel_type, std::string_view part_name) {
  // The relationship goes first because an extension says less: "word/header1.xml" reached through
  // a header relationship takes the header type, where "xml" alone would give "application/xml".
  if (const std::string_view type = by_relationship(rel_type); !type.empty()) return type;
  return by_extension(part_name);
}

std::string kept_content_type(const ContentTypes& types, std::string_view rel_type, std::string_view part_name) {
  while (part_name.starts_with('/')) part_name.remove_prefix(1);
  // A generic binary type says nothing of the part (files written with
  // the types lost say it of every part): what is implied goes first.
  const auto generic = [](std::string_view type) { return type.empty() || ascii::iequals(type, "application/octet-stream"); };
  // Keys were stored in lower case without leading slashes by ContentTypes::read, so the name is
  // brought to the same form before the lookup.
  if (const auto it = types.overrides.find(ascii::to_lower(part_name)); it != types.overrides.end() && !generic(it->second))
    return it->second;
  // Ahead of the Default, since a Default for "xml" covers many different parts and would hide
  // that this one holds, say, styles.
  if (const std::string_view type = by_relationship(rel_type); !type.empty()) return std::string(type);
  // A custom XML item gets here when it has no usable Override, as its relationship implies
  // nothing; the package's own Default then wins over the table's "application/xml".
  if (const auto it = types.defaults.find(extension_of(part_name)); it != types.defaults.end() && !generic(it->second))
    return it->second;
  if (const std::string_view type = by_extension(part_name); !type.empty()) return std::string(type);
  // The result is thus never empty, which matters because manifest_field_ok refuses an empty
  // content type.
  return "application/octet-stream";
}

}  // namespace brivel::docx::package
