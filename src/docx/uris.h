/*
 * Gives the strings by which Word packages name things, as compile-time views onto literals, so no
 * start-up code runs and nobody has to own them. Four tables pair namespace URIs with prefixes.
 * The Strict and transitional tables share prefixes, so a URI leads to one prefix, while the URI
 * for a prefix depends on the table asked. Relationship types and content types are joined from a
 * base macro where one base serves several names, and each macro is undefined after its last use
 * so that it does not reach the files that include this one.
 */
#pragma once
// The namespace names, relationship types and content types of Word
// packages, in one place for the parser, the package layer, the reader and
// the writer.
//
// The parser turns every namespace URI into the prefix these tables give it,
// so the readers match "w:p" whatever prefix a file chose, and the writer
// declares the same prefixes.

#include <array>
#include <string_view>

namespace brivel::docx::uri {

/// One namespace binding: the prefix we use and the namespace URI.
struct NsPair {
  // Without the colon: "w" here, "w:p" in an element name.
  std::string_view prefix;
  // A view, not a copy: the text behind it must live as long as the pair, which string literals
  // do.
  std::string_view uri;
};

// ------------------------------------------------------------- namespaces

inline constexpr std::string_view NS_W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// The namespace of attributes such as "r:id" inside a part. The base of the relationship types
// further down is this same text with a slash added, so the two are not interchangeable. The
// elements of a relationships part are in NS_REL instead.
inline constexpr std::string_view NS_R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view NS_WP = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr std::string_view NS_A = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view NS_C = "http://schemas.openxmlformats.org/drawingml/2006/chart";
inline constexpr std::string_view NS_PIC = "http://schemas.openxmlformats.org/drawingml/2006/picture";
// The namespace of the "Ignorable" attribute. A root that writes "mc:Ignorable" must bind this
// prefix, and must also bind each prefix listed in the attribute's value.
inline constexpr std::string_view NS_MC = "http://schemas.openxmlformats.org/markup-compatibility/2006";
// This namespace, NS_W15 and NS_WP14 are the ones whose prefixes MC_IGNORABLE lists. A reader that
// does not know them may then skip their markup instead of rejecting the part.
inline constexpr std::string_view NS_W14 = "http://schemas.microsoft.com/office/word/2010/wordml";
inline constexpr std::string_view NS_W15 = "http://schemas.microsoft.com/office/word/2012/wordml";
inline constexpr std::string_view NS_WP14 = "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing";
// The shape, group and canvas namespaces have prefixes in the body table but are not in
// MC_IGNORABLE, so markup that uses them cannot count on being skipped by a reader that does not
// know them.
inline constexpr std::string_view NS_WPS = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
inline constexpr std::string_view NS_WPG = "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup";
inline constexpr std::string_view NS_WPC = "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas";
inline constexpr std::string_view NS_DGM = "http://schemas.openxmlformats.org/drawingml/2006/diagram";
inline constexpr std::string_view NS_DSP = "http://schemas.microsoft.com/office/drawing/2008/diagram";
inline constexpr std::string_view NS_M = "http://schemas.openxmlformats.org/officeDocument/2006/math";
// The VML namespace and the two after it are URNs, with colons where the others have slashes. The
// header watermark needs all three: its shape uses "v:", "o:" and "w10:" names, so the part it is
// put in must declare them.
inline constexpr std::string_view NS_V = "urn:schemas-microsoft-com:vml";
inline constexpr std::string_view NS_O = "urn:schemas-microsoft-com:office:office";
inline constexpr std::string_view NS_W10 = "urn:schemas-microsoft-com:office:word";

// From here to NS_VT the constants feed PACKAGE_NS, not the body table. A part that writes these
// names has to declare them on its own root, as the Word 2003 conversion does for the core
// properties.
inline constexpr std::string_view NS_B = "http://schemas.openxmlformats.org/officeDocument/2006/bibliography";
inline constexpr std::string_view NS_REL = "http://schemas.openxmlformats.org/package/2006/relationships";
// The conversion writes this one as the default namespace of the content types part, so "Types",
// "Default" and "Override" appear there without a prefix.
inline constexpr std::string_view NS_CT = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view NS_CP = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
// The closing slash here and in NS_DCTERMS belongs to the name. Namespace names are compared
// character by character, so dropping it would make a different namespace.
inline constexpr std::string_view NS_DC = "http://purl.org/dc/elements/1.1/";
inline constexpr std::string_view NS_DCTERMS = "http://purl.org/dc/terms/";
inline constexpr std::string_view NS_XSI = "http://www.w3.org/2001/XMLSchema-instance";
// XML itself binds the prefix "xml" to this URI, so attributes such as "xml:space" work without a
// declaration.
inline constexpr std::string_view NS_XML = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view NS_EP = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
inline constexpr std::string_view NS_OP = "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
inline constexpr std::string_view NS_VT = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";

// The Strict URIs differ from the transitional ones in host and path and carry no year, so one
// cannot be made from the other by swapping a fixed part; hence the separate constants. A "p" in
// this namespace and a "p" in NS_W both come out as "w:p".
inline constexpr std::string_view NS_STRICT_W = "http://purl.oclc.org/ooxml/wordprocessingml/main";
inline constexpr std::string_view NS_STRICT_R = "http://purl.oclc.org/ooxml/officeDocument/relationships";
inline constexpr std::string_view NS_STRICT_WP = "http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing";
inline constexpr std::string_view NS_STRICT_A = "http://purl.oclc.org/ooxml/drawingml/main";
inline constexpr std::string_view NS_STRICT_PIC = "http://purl.oclc.org/ooxml/drawingml/picture";
inline constexpr std::string_view NS_STRICT_M = "http://purl.oclc.org/ooxml/officeDocument/math";

/// The namespaces of WordprocessingML bodies, in the order in which part
/// roots declare them.
inline constexpr std::array<NsPair, 19> TRANSITIONAL_NS = {{
    {"w", NS_W},       {"r", NS_R},       {"wp", NS_WP},     {"a", NS_A},       {"c", NS_C},
    {"pic", NS_PIC},   {"mc", NS_MC},     {"w14", NS_W14},   {"w15", NS_W15},   {"wp14", NS_WP14},
    {"wps", NS_WPS},   {"wpg", NS_WPG},   {"wpc", NS_WPC},   {"dgm", NS_DGM},   {"dsp", NS_DSP},
    {"m", NS_M},       {"v", NS_V},       {"o", NS_O},       {"w10", NS_W10},
}};

/// The namespaces of the package's own parts and of document properties.
inline constexpr std::array<NsPair, 11> PACKAGE_NS = {{
    {"b", NS_B},     {"rel", NS_REL},         {"ct", NS_CT},   {"cp", NS_CP},
    {"dc", NS_DC},   {"dcterms", NS_DCTERMS}, {"xsi", NS_XSI}, {"xml", NS_XML},
    {"ep", NS_EP},   {"op", NS_OP},           {"vt", NS_VT},
}};

/// The Strict namespaces, read under the transitional prefixes.
inline constexpr std::array<NsPair, 6> STRICT_NS = {{
    {"w", NS_STRICT_W},   {"r", NS_STRICT_R},     {"wp", NS_STRICT_WP},
    {"a", NS_STRICT_A},   {"pic", NS_STRICT_PIC}, {"m", NS_STRICT_M},
}};

/// Namespaces of drawing extensions that only kept markup carries (an SVG
/// beside a picture, the decorative flag, local resolution, object ids): the parser names them
/// so that kept markup keeps them, and kept markup declares them.
inline constexpr std::array<NsPair, 5> KEPT_MARKUP_NS = {{
    {"asvg", "http://schemas.microsoft.com/office/drawing/2016/SVG/main"},
    {"adec", "http://schemas.microsoft.com/office/drawing/2017/decorative"},
    {"a14", "http://schemas.microsoft.com/office/drawing/2010/main"},
    {"a16", "http://schemas.microsoft.com/office/drawing/2014/main"},
    {"wp15", "http://schemas.microsoft.com/office/word/2012/wordprocessingDrawing"},
}};

/// The prefix given to names in a namespace that no table knows.
inline constexpr std::string_view UNKNOWN_PREFIX = "?";

/// The words of "mc:Ignorable" on part roots.
inline constexpr std::string_view MC_IGNORABLE = "w14 w15 wp14";

// ------------------------------------------------------------- relationship types

#define BRIVEL_DOCX_REL_OD "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
// The compiler joins the two adjacent literals, which is why the base is a macro: string_view
// constants cannot be joined this way. The base must keep its closing slash, since the names after
// it have none in front.
inline constexpr std::string_view REL_OFFICE_DOCUMENT = BRIVEL_DOCX_REL_OD "officeDocument";
// Written out whole because it belongs to the package standard's base, not to the office document
// base that the macro holds. The extended and custom properties below do use the macro.
inline constexpr std::string_view REL_CORE_PROPERTIES =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline constexpr std::string_view REL_EXTENDED_PROPERTIES = BRIVEL_DOCX_REL_OD "extended-properties";
inline constexpr std::string_view REL_CUSTOM_PROPERTIES = BRIVEL_DOCX_REL_OD "custom-properties";
inline constexpr std::string_view REL_CUSTOM_XML = BRIVEL_DOCX_REL_OD "customXml";
inline constexpr std::string_view REL_CUSTOM_XML_PROPS = BRIVEL_DOCX_REL_OD "customXmlProps";
inline constexpr std::string_view REL_STYLES = BRIVEL_DOCX_REL_OD "styles";
inline constexpr std::string_view REL_NUMBERING = BRIVEL_DOCX_REL_OD "numbering";
inline constexpr std::string_view REL_SETTINGS = BRIVEL_DOCX_REL_OD "settings";
inline constexpr std::string_view REL_THEME = BRIVEL_DOCX_REL_OD "theme";
inline constexpr std::string_view REL_FOOTNOTES = BRIVEL_DOCX_REL_OD "footnotes";
// The last word is "glossaryDocument", not "glossary". Relationship types are matched as whole
// strings, so the constant's name is no guide to the text.
inline constexpr std::string_view REL_GLOSSARY = BRIVEL_DOCX_REL_OD "glossaryDocument";
inline constexpr std::string_view REL_ENDNOTES = BRIVEL_DOCX_REL_OD "endnotes";
inline constexpr std::string_view REL_COMMENTS = BRIVEL_DOCX_REL_OD "comments";
inline constexpr std::string_view REL_HEADER = BRIVEL_DOCX_REL_OD "header";
inline constexpr std::string_view REL_FOOTER = BRIVEL_DOCX_REL_OD "footer";
inline constexpr std::string_view REL_ATTACHED_TEMPLATE = BRIVEL_DOCX_REL_OD "attachedTemplate";
inline constexpr std::string_view REL_IMAGE = BRIVEL_DOCX_REL_OD "image";
// A hyperlink relationship usually points outside the package and is then marked external, whereas
// an image relationship normally names a part inside it.
inline constexpr std::string_view REL_HYPERLINK = BRIVEL_DOCX_REL_OD "hyperlink";
inline constexpr std::string_view REL_CHART = BRIVEL_DOCX_REL_OD "chart";
// A SmartArt diagram is spread over several parts. The data, layout, quick style and colours parts
// each have their own type here, and a copy that drops one leaves the diagram incomplete.
inline constexpr std::string_view REL_DIAGRAM_DATA = BRIVEL_DOCX_REL_OD "diagramData";
inline constexpr std::string_view REL_DIAGRAM_LAYOUT = BRIVEL_DOCX_REL_OD "diagramLayout";
inline constexpr std::string_view REL_DIAGRAM_QUICK_STYLE = BRIVEL_DOCX_REL_OD "diagramQuickStyle";
inline constexpr std::string_view REL_DIAGRAM_COLORS = BRIVEL_DOCX_REL_OD "diagramColors";
#undef BRIVEL_DOCX_REL_OD
// The base macro is already undefined here: this type and the two after it lie under Microsoft
// bases with three different years, so each is written in full.
inline constexpr std::string_view REL_COMMENTS_EXTENDED =
    "http://schemas.microsoft.com/office/2011/relationships/commentsExtended";
inline constexpr std::string_view REL_VBA_PROJECT = "http://schemas.microsoft.com/office/2006/relationships/vbaProject";
inline constexpr std::string_view REL_DIAGRAM_DRAWING =
    "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing";

// ------------------------------------------------------------- content types

#define BRIVEL_DOCX_CT_WML "application/vnd.openxmlformats-officedocument.wordprocessingml."
// The base ends in a dot, so the names joined to it start directly with the part's word. The main
// part's content type is what tells a document from a template, and with or without macros: four
// constants here cover the four cases, while REL_OFFICE_DOCUMENT is the same for all of them.
inline constexpr std::string_view CT_DOCUMENT_MAIN = BRIVEL_DOCX_CT_WML "document.main+xml";
inline constexpr std::string_view CT_TEMPLATE_MAIN = BRIVEL_DOCX_CT_WML "template.main+xml";
inline constexpr std::string_view CT_HEADER = BRIVEL_DOCX_CT_WML "header+xml";
inline constexpr std::string_view CT_FOOTER = BRIVEL_DOCX_CT_WML "footer+xml";
inline constexpr std::string_view CT_FOOTNOTES = BRIVEL_DOCX_CT_WML "footnotes+xml";
inline constexpr std::string_view CT_ENDNOTES = BRIVEL_DOCX_CT_WML "endnotes+xml";
inline constexpr std::string_view CT_COMMENTS = BRIVEL_DOCX_CT_WML "comments+xml";
// Built on the shared base although the matching relationship type, REL_COMMENTS_EXTENDED, lies
// under a Microsoft one.
inline constexpr std::string_view CT_COMMENTS_EXTENDED = BRIVEL_DOCX_CT_WML "commentsExtended+xml";
inline constexpr std::string_view CT_STYLES = BRIVEL_DOCX_CT_WML "styles+xml";
inline constexpr std::string_view CT_NUMBERING = BRIVEL_DOCX_CT_WML "numbering+xml";
inline constexpr std::string_view CT_SETTINGS = BRIVEL_DOCX_CT_WML "settings+xml";
#undef BRIVEL_DOCX_CT_WML
inline constexpr std::string_view CT_MACRO_DOCUMENT_MAIN = "application/vnd.ms-word.document.macroEnabled.main+xml";
// The word "macroEnabledTemplate" stands where the document type has "macroEnabled", so this
// string cannot be made from CT_MACRO_DOCUMENT_MAIN by changing "document" to "template".
inline constexpr std::string_view CT_MACRO_TEMPLATE_MAIN =
    "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";
// The conversion gives this type and CT_XML as defaults for the extensions "rels" and "xml". A
// part ending in ".xml" therefore counts as plain XML unless an override names its real type.
inline constexpr std::string_view CT_RELATIONSHIPS = "application/vnd.openxmlformats-package.relationships+xml";
inline constexpr std::string_view CT_XML = "application/xml";
// Written in full because a theme is not WordprocessingML: the shared base would put the wrong
// family in front.
inline constexpr std::string_view CT_THEME = "application/vnd.openxmlformats-officedocument.theme+xml";
inline constexpr std::string_view CT_CORE_PROPERTIES = "application/vnd.openxmlformats-package.core-properties+xml";
inline constexpr std::string_view CT_EXTENDED_PROPERTIES =
    "application/vnd.openxmlformats-officedocument.extended-properties+xml";
inline constexpr std::string_view CT_CUSTOM_PROPERTIES =
    "application/vnd.openxmlformats-officedocument.custom-properties+xml";
inline constexpr std::string_view CT_CUSTOM_XML = "application/vnd.openxmlformats-officedocument.customXml+xml";
inline constexpr std::string_view CT_CUSTOM_XML_PROPERTIES =
    "application/vnd.openxmlformats-officedocument.customXmlProperties+xml";
// No "+xml" at the end: the macro project is a binary part, and must not be handed to the XML
// parser.
inline constexpr std::string_view CT_VBA_PROJECT = "application/vnd.ms-office.vbaProject";
// The fallback for bytes of no known type; the conversion uses it for a picture whose extension
// has no content type.
inline constexpr std::string_view CT_OCTET_STREAM = "application/octet-stream";

}  // namespace brivel::docx::uri
