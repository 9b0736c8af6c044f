// The Word 2003 conversion's package assembly: main document, styles,
// numbering, notes, comments, headers and footers, core properties,
// relationships and content types.

#include "docx/wordml2003/conv.h"

#include "base/log.h"
#include "docx/package/content_type.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <array>

namespace brivel::docx::wordml2003 {

namespace {

// Given to the parser beside its own tables, so that Word 2003's main namespace also arrives under
// "w". The rest of the conversion can then match names such as "w:body" directly.
constexpr std::array<uri::NsPair, 3> EXTRA_NS = {{{"w", NS_WORDML}, {"wx", NS_AUX_HINT}, {"aml", NS_AML}}};


std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Each part is parsed on its own, so every root made here must declare the prefixes its content
// may use.
El with_body_ns(std::string name) {
  El el(std::move(name));
  for (const auto& [n, v] : xml::body_ns()) el.attrs.push_back({std::string(n), std::string(v)});
  return el;
}

// Compares with fixed characters instead of calling isspace, so the result does not depend on the
// locale and bytes above 127 cause no trouble.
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

// The order of the rows is the order in which the properties are written, whatever order the
// source had.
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

// A property that is missing or holds only white space is left out, not written as an empty
// element. The trimmed value is a view into the local text, so that text has to stay a named
// variable until the leaf is written.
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
  const std::string_view type = package::picture_content_type(ext);
  return type.empty() ? uri::CT_OCTET_STREAM : type;
}

// The name, relationship and content type of a part the conversion makes.
const package::PartKind& kind(package::Kind k) { return package::part_kind(k); }

// The lists as numbering: the abstract definitions first, then the lists
// that use them.
std::vector<Node> numbering(Conv& conv, const El& lists) {
  // A definition with id 0 becomes "w:abstractNum" 0. A list with ilfo 1 whose "w:ilst" is 0 then
  // becomes "w:num" 1 pointing at it. Both ids are carried over unchanged, so references to them
  // elsewhere still fit.
  std::vector<Node> out;
  for (const El& def : lists.children("w:listDef")) {
    const auto id = def.attr("w:listDefId");
    // Without an id no list could refer to the definition, so it is dropped.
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
        // A missing value, like an unrecognised one, ends up as "multilevel".
        const std::string_view kind = v == "HybridMultilevel" ? "hybridMultilevel"
                                      : v == "SingleLevel"    ? "singleLevel"
                                                              : "multilevel";
        abstract.nodes.emplace_back(val_el("w:multiLevelType", kind));
      } else {
        // Rewriting one element may yield no node, one or several, hence the loop.
        for (Node& made : conv.node(child, PART_MAIN, 2)) abstract.nodes.push_back(std::move(made));
      }
    }
    out.emplace_back(std::move(abstract));
  }
  for (const El& list : lists.children("w:list")) {
    const auto ilfo = list.attr("w:ilfo");
    const auto ilst = list.child_val("w:ilst");
    // A list needs its own number and a definition to point at; lacking either it is skipped.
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

// Storing a name a second time replaces the earlier part.
void Conv::put(const std::string& name, const El& el) {
  std::string text(xml::DECLARATION);
  text += '\n';
  text += el.to_xml();
  parts.insert_or_assign(name, bytes_of(text));
}

void Conv::put_rels(std::string_view file, size_t part) {
  // The collectors start with four entries, for the main document, footnotes, endnotes and
  // comments. A header's part number can lie past the end, and then there is nothing to write.
  if (part >= rels.size() || rels[part].empty()) return;
  parts.insert_or_assign("word/_rels/" + std::string(file) + ".rels", bytes_of(rels[part].xml()));
}

// For callers that do not want the warnings as a list; they are still logged.
std::expected<PartMap, DocxError> convert(std::span<const uint8_t> bytes) {
  std::vector<std::string> warnings;
  return convert(bytes, warnings);
}

std::expected<PartMap, DocxError> convert(std::span<const uint8_t> bytes, std::vector<std::string>& warnings) {
  // A view over the caller's bytes, without a copy.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  xml::Leniency noted;
  auto parsed = xml::parse_noting(text, noted, EXTRA_NS);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  // What the file lost to a cut, or a declaration passed over, said as the
  // reader says it of a package's parts.
  const auto say = [&](std::string message) {
    log::warn(LOG_TARGET, message);
    warnings.push_back(std::move(message));
  };
  if (noted.cut)
    say("wordml2003: the file is malformed XML (" + noted.cut_fault() +
        "): it is read up to the fault; what follows it is left out");
  if (noted.doctype)
    say("wordml2003: the document type declaration is passed over: " +
        (noted.unknown_entities == 0 ? std::string("nothing is lost")
                                     : std::to_string(noted.unknown_entities) +
                                           " references to the entities declared are left out, since entities are "
                                           "never expanded"));
  const El& root = *parsed;
  // Well-formed XML with another root is refused here, before any conversion state is built.
  if (root.name != "w:wordDocument") return std::unexpected(DocxError::not_word("root element is " + root.name));

  Conv conv;
  uint64_t picture_bytes = 0;
  // Must run before the body is rewritten: a picture reference gets its relationship only when the
  // picture's name is already stored.
  if (auto media = conv.collect_media(root, 0, picture_bytes); !media) return std::unexpected(std::move(media).error());
  // Pairs of a part name, with its leading slash, and a content type; they are written out as
  // overrides at the end.
  std::vector<std::pair<std::string, std::string>> overrides;

  // Body: one section properties element, last.
  El body("w:body");
  // Rewriting the body also fills the note, comment and header lists in conv, so the blocks that
  // write those parts have to come after this line.
  if (const El* source = root.child("w:body")) body.nodes = conv.kids(*source, PART_MAIN, 1);
  const auto is_section = [](const Node& n) { return n.el() && n.el()->name == "w:sectPr"; };
  std::optional<El> last_section;
  // Searches from the end, so the last section properties win. Children "sectPr A, p, sectPr B, p"
  // become "p, p, sectPr B": B is taken out, A is erased below, and B is appended. Only direct
  // children of the body are examined, so those held inside a paragraph stay where they are.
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
      // Added before any style, because the document defaults come first in a styles part.
      styles.nodes.emplace_back(std::move(doc_defaults));
    }
  }
  if (const El* source = root.child("w:styles"))
    for (const El& style : source->children("w:style"))
      for (Node& made : conv.node(style, PART_MAIN, 2)) styles.nodes.push_back(std::move(made));
  // A part of a fixed name, named from the main document.
  const auto put_fixed = [&](package::Kind k, const El& el) {
    conv.put(std::string(kind(k).fixed_name), el);
    conv.rels[PART_MAIN].add(kind(k).rel_type, package::fixed_target(k), false);
    overrides.emplace_back("/" + std::string(kind(k).fixed_name), kind(k).content_type);
  };
  put_fixed(package::Kind::Styles, styles);

  if (const El* lists = root.child("w:lists")) {
    // The part is made whenever the file has a "w:lists" element, even if no list in it could be
    // used.
    El numbering_el = with_body_ns("w:numbering");
    numbering_el.nodes = numbering(conv, *lists);
    put_fixed(package::Kind::Numbering, numbering_el);
  }

  struct NotesRow {
    // Points into conv, which outlives the table; the loop below empties the list through it.
    std::vector<Node>* list;
    std::string_view root;
    size_t part;
    package::Kind kind;
  };
  const std::array<NotesRow, 3> notes_rows = {{
      {&conv.footnotes, "w:footnotes", PART_FOOTNOTES, package::Kind::Footnotes},
      {&conv.endnotes, "w:endnotes", PART_ENDNOTES, package::Kind::Endnotes},
      {&conv.comments, "w:comments", PART_COMMENTS, package::Kind::Comments},
  }};
  for (const NotesRow& row : notes_rows) {
    // Without entries neither the part nor a relationship to it is made.
    if (row.list->empty()) continue;
    El el = with_body_ns(std::string(row.root));
    el.nodes = std::move(*row.list);
    put_fixed(row.kind, el);
    conv.put_rels(package::fixed_target(row.kind), row.part);
  }

  for (size_t i = 0; i < conv.headers.size(); ++i) {
    // The position in the list fixes the part number, so the list must keep the order in which the
    // headers were met: the third one, i = 2, owns the collector numbered 4 + 2 = 6.
    const auto& [file, el] = conv.headers[i];
    conv.put("word/" + file, el);
    conv.put_rels(file, PART_FIRST_HEADER + i);
    // Only the content type is recorded here; unlike put_fixed, this adds no relationship from the
    // main document. Footers share the list and are told apart by their root element.
    overrides.emplace_back("/word/" + file,
                           kind(el.name == "w:ftr" ? package::Kind::Footer : package::Kind::Header).content_type);
  }

  const std::string main_name(kind(package::Kind::MainDocument).fixed_name);
  conv.put(main_name, document);
  // Comes after every put_fixed call, since each of them adds a relationship to the main
  // document's collector; written earlier, the file would lack the later ones.
  conv.put_rels(package::fixed_target(package::Kind::MainDocument), PART_MAIN);

  write::PartRels package_rels;
  package_rels.add(kind(package::Kind::MainDocument).rel_type, main_name, false);
  const std::string core_name(kind(package::Kind::CoreProperties).fixed_name);
  if (const El* props = root.child("o:DocumentProperties")) {
    conv.parts.insert_or_assign(core_name, bytes_of(core_part(*props)));
    package_rels.add(kind(package::Kind::CoreProperties).rel_type, core_name, false);
  }
  // The package's own relationships are where a reader starts: they lead to the main document and,
  // when the source had properties, to the core properties.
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
  // An extension may have only one default entry, so repeats are removed, and unique needs them
  // side by side first. Targets ending in png, jpg and png leave jpg and png.
  std::sort(exts.begin(), exts.end());
  exts.erase(std::unique(exts.begin(), exts.end()), exts.end());
  for (const std::string& ext : exts) types.empty("Default", {{"Extension", ext}, {"ContentType", picture_type(ext)}});
  // Without an override the main document would count as plain XML through the "xml" default
  // above.
  types.empty("Override", {{"PartName", "/" + main_name}, {"ContentType", kind(package::Kind::MainDocument).content_type}});
  for (const auto& [name, type] : overrides) types.empty("Override", {{"PartName", name}, {"ContentType", type}});
  // Asks the stored parts, so the override is written exactly when the core properties part was
  // made.
  if (conv.parts.contains(core_name))
    types.empty("Override", {{"PartName", "/" + core_name}, {"ContentType", kind(package::Kind::CoreProperties).content_type}});
  types.close("Types");
  conv.parts.insert_or_assign("[Content_Types].xml", bytes_of(types.buf));
  // Tested only now because the count grows while the content is rewritten. The loss is reported
  // as a warning and the conversion still succeeds.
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
  // The explicit move matters: parts is a member of a local object, so a plain return would copy
  // the whole map, pictures included.
  return std::move(conv.parts);
}

}  // namespace brivel::docx::wordml2003
