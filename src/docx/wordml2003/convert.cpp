// The Word 2003 conversion's package assembly: main document, styles,
// numbering, notes, comments, headers and footers, core properties,
// relationships and content types.

#include "docx/wordml2003/conv.h"

#include "base/log.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <array>

namespace brivel::docx::wordml2003 {

namespace {

constexpr std::array<uri::NsPair, 3> EXTRA_NS = {{{"w", NS_WORDML}, {"wx", NS_AUX_HINT}, {"aml", NS_AML}}};

constexpr std::string_view CT_WML_PREFIX = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

El with_body_ns(std::string name) {
  El el(std::move(name));
  for (const auto& [n, v] : xml::body_ns()) el.attrs.push_back({std::string(n), std::string(v)});
  return el;
}

std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

struct CoreRow {
  std::string_view source;
  std::string_view target;
};

constexpr std::array<CoreRow, 10> CORE_ROWS = {{
    {"o:Title", "dc:title"},
    {"o:Subject", "dc:subject"},
    {"o:Author", "dc:creator"},
    {"o:Keywords", "cp:keywords"},
    {"o:Description", "dc:description"},
    {"o:LastAuthor", "cp:lastModifiedBy"},
    {"o:Revision", "cp:revision"},
    {"o:Category", "cp:category"},
    {"o:Created", "dcterms:created"},
    {"o:LastSaved", "dcterms:modified"},
}};

std::string core_part(const El& props) {
  W w;
  w.open("cp:coreProperties", {{"xmlns:cp", uri::NS_CP}, {"xmlns:dc", uri::NS_DC}, {"xmlns:dcterms", uri::NS_DCTERMS}});
  for (const CoreRow& row : CORE_ROWS) {
    const El* source = props.child(row.source);
    if (!source) continue;
    const std::string text = source->text();
    const std::string_view value = trim(text);
    if (!value.empty()) w.leaf(row.target, {}, value);
  }
  w.close("cp:coreProperties");
  return std::move(w.buf);
}

std::string_view picture_type(std::string_view ext) {
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "bmp") return "image/bmp";
  if (ext == "emf") return "image/x-emf";
  if (ext == "wmf") return "image/x-wmf";
  return "application/octet-stream";
}

// The lists as numbering: the abstract definitions first, then the lists
// that use them.
std::vector<Node> numbering(Conv& conv, const El& lists) {
  std::vector<Node> out;
  for (const El& def : lists.children("w:listDef")) {
    const auto id = def.attr("w:listDefId");
    if (!id) continue;
    El abstract("w:abstractNum");
    abstract.attrs.push_back({"w:abstractNumId", std::string(*id)});
    for (const El& child : def.els()) {
      if (child.name == "w:listStyleLink") {
        abstract.nodes.emplace_back(val_el("w:numStyleLink", child.attr("w:val").value_or("")));
      } else if (child.name == "w:lsid") {
        abstract.nodes.emplace_back(val_el("w:nsid", child.attr("w:val").value_or("")));
      } else if (child.name == "w:plt") {
        const auto v = child.attr("w:val");
        const std::string_view kind = v == "HybridMultilevel" ? "hybridMultilevel"
                                      : v == "SingleLevel"    ? "singleLevel"
                                                              : "multilevel";
        abstract.nodes.emplace_back(val_el("w:multiLevelType", kind));
      } else {
        for (Node& made : conv.node(child, PART_MAIN, 2)) abstract.nodes.push_back(std::move(made));
      }
    }
    out.emplace_back(std::move(abstract));
  }
  for (const El& list : lists.children("w:list")) {
    const auto ilfo = list.attr("w:ilfo");
    const auto ilst = list.child_val("w:ilst");
    if (!ilfo || !ilst) continue;
    El num("w:num");
    num.attrs.push_back({"w:numId", std::string(*ilfo)});
    num.nodes.emplace_back(val_el("w:abstractNumId", *ilst));
    for (const El& over : list.children("w:lvlOverride"))
      for (Node& made : conv.node(over, PART_MAIN, 2)) num.nodes.push_back(std::move(made));
    out.emplace_back(std::move(num));
  }
  return out;
}

}  // namespace

void Conv::put(const std::string& name, const El& el) {
  std::string text(xml::DECLARATION);
  text += '\n';
  text += el.to_xml();
  parts.insert_or_assign(name, bytes_of(text));
}

void Conv::put_rels(std::string_view file, size_t part) {
  if (part >= rels.size() || rels[part].empty()) return;
  parts.insert_or_assign("word/_rels/" + std::string(file) + ".rels", bytes_of(rels[part].xml()));
}

std::expected<PartMap, DocxError> convert(std::span<const uint8_t> bytes) {
  std::vector<std::string> warnings;
  return convert(bytes, warnings);
}

std::expected<PartMap, DocxError> convert(std::span<const uint8_t> bytes, std::vector<std::string>& warnings) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto parsed = xml::parse_ns(text, EXTRA_NS);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  const El& root = *parsed;
  if (root.name != "w:wordDocument") return std::unexpected(DocxError::not_word("root element is " + root.name));

  Conv conv;
  uint64_t picture_bytes = 0;
  if (auto media = conv.collect_media(root, 0, picture_bytes); !media) return std::unexpected(std::move(media).error());
  std::vector<std::pair<std::string, std::string>> overrides;

  // Body: one section properties element, last.
  El body("w:body");
  if (const El* source = root.child("w:body")) body.nodes = conv.kids(*source, PART_MAIN, 1);
  const auto is_section = [](const Node& n) { return n.el() && n.el()->name == "w:sectPr"; };
  std::optional<El> last_section;
  for (size_t k = body.nodes.size(); k-- > 0;) {
    if (is_section(body.nodes[k])) {
      last_section = std::move(*body.nodes[k].el());
      body.nodes.erase(body.nodes.begin() + static_cast<ptrdiff_t>(k));
      break;
    }
  }
  std::erase_if(body.nodes, is_section);
  if (last_section) body.nodes.emplace_back(std::move(*last_section));
  El document = with_body_ns("w:document");
  document.nodes.emplace_back(std::move(body));

  // Styles, made even when the file has none.
  El styles = with_body_ns("w:styles");
  if (const El* fonts = root.child("w:fonts")) {
    if (const El* defaults = fonts->child("w:defaultFonts")) {
      El fonts_el("w:rFonts");
      fonts_el.attrs = attrs(*defaults);
      El rpr("w:rPr");
      rpr.nodes.emplace_back(std::move(fonts_el));
      El rpr_default("w:rPrDefault");
      rpr_default.nodes.emplace_back(std::move(rpr));
      El doc_defaults("w:docDefaults");
      doc_defaults.nodes.emplace_back(std::move(rpr_default));
      styles.nodes.emplace_back(std::move(doc_defaults));
    }
  }
  if (const El* source = root.child("w:styles"))
    for (const El& style : source->children("w:style"))
      for (Node& made : conv.node(style, PART_MAIN, 2)) styles.nodes.push_back(std::move(made));
  conv.put("word/styles.xml", styles);
  conv.rels[PART_MAIN].add(uri::REL_STYLES, "styles.xml", false);
  overrides.emplace_back("/word/styles.xml", "styles");

  if (const El* lists = root.child("w:lists")) {
    El numbering_el = with_body_ns("w:numbering");
    numbering_el.nodes = numbering(conv, *lists);
    conv.put("word/numbering.xml", numbering_el);
    conv.rels[PART_MAIN].add(uri::REL_NUMBERING, "numbering.xml", false);
    overrides.emplace_back("/word/numbering.xml", "numbering");
  }

  struct NotesRow {
    std::vector<Node>* list;
    std::string_view root;
    std::string_view base;
    size_t part;
    std::string_view rel;
  };
  const std::array<NotesRow, 3> notes_rows = {{
      {&conv.footnotes, "w:footnotes", "footnotes", PART_FOOTNOTES, uri::REL_FOOTNOTES},
      {&conv.endnotes, "w:endnotes", "endnotes", PART_ENDNOTES, uri::REL_ENDNOTES},
      {&conv.comments, "w:comments", "comments", PART_COMMENTS, uri::REL_COMMENTS},
  }};
  for (const NotesRow& row : notes_rows) {
    if (row.list->empty()) continue;
    const std::string file = std::string(row.base) + ".xml";
    El el = with_body_ns(std::string(row.root));
    el.nodes = std::move(*row.list);
    conv.put("word/" + file, el);
    conv.put_rels(file, row.part);
    conv.rels[PART_MAIN].add(row.rel, file, false);
    overrides.emplace_back("/word/" + file, std::string(row.base));
  }

  for (size_t i = 0; i < conv.headers.size(); ++i) {
    const auto& [file, el] = conv.headers[i];
    conv.put("word/" + file, el);
    conv.put_rels(file, PART_FIRST_HEADER + i);
    overrides.emplace_back("/word/" + file, el.name == "w:ftr" ? "footer" : "header");
  }

  conv.put("word/document.xml", document);
  conv.put_rels("document.xml", PART_MAIN);

  write::PartRels package_rels;
  package_rels.add(uri::REL_OFFICE_DOCUMENT, "word/document.xml", false);
  if (const El* props = root.child("o:DocumentProperties")) {
    conv.parts.insert_or_assign("docProps/core.xml", bytes_of(core_part(*props)));
    package_rels.add(uri::REL_CORE_PROPERTIES, "docProps/core.xml", false);
  }
  conv.parts.insert_or_assign("_rels/.rels", bytes_of(package_rels.xml()));

  W types;
  types.open("Types", {{"xmlns", uri::NS_CT}});
  types.empty("Default", {{"Extension", "rels"}, {"ContentType", uri::CT_RELATIONSHIPS}});
  types.empty("Default", {{"Extension", "xml"}, {"ContentType", uri::CT_XML}});
  std::vector<std::string> exts;
  for (const auto& [name, target] : conv.media) {
    const size_t dot = target.rfind('.');
    if (dot != std::string::npos) exts.push_back(target.substr(dot + 1));
  }
  std::sort(exts.begin(), exts.end());
  exts.erase(std::unique(exts.begin(), exts.end()), exts.end());
  for (const std::string& ext : exts) types.empty("Default", {{"Extension", ext}, {"ContentType", picture_type(ext)}});
  types.empty("Override", {{"PartName", "/word/document.xml"}, {"ContentType", uri::CT_DOCUMENT_MAIN}});
  for (const auto& [name, kind] : overrides) {
    const std::string type = std::string(CT_WML_PREFIX) + kind + "+xml";
    types.empty("Override", {{"PartName", name}, {"ContentType", type}});
  }
  if (conv.parts.contains("docProps/core.xml"))
    types.empty("Override", {{"PartName", "/docProps/core.xml"}, {"ContentType", uri::CT_CORE_PROPERTIES}});
  types.close("Types");
  conv.parts.insert_or_assign("[Content_Types].xml", bytes_of(types.buf));
  if (conv.cut) {
    std::string message = "wordml2003: left out content nested deeper than the " +
                          std::to_string(xml::MAX_OPEN_ELEMENTS) + " XML levels a file may have";
    log::warn(LOG_TARGET, message);
    warnings.push_back(std::move(message));
  }
  if (conv.stories_left_out) {
    std::string message = "wordml2003: left out " + std::to_string(conv.stories_left_out) +
                          " headers and footers past the " + std::to_string(MAX_STORIES) + " a document may have";
    log::warn(LOG_TARGET, message);
    warnings.push_back(std::move(message));
  }
  return std::move(conv.parts);
}

}  // namespace brivel::docx::wordml2003
