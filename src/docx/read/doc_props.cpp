// Document properties (core and custom) and the parts carried byte for
// byte for the writer: the macro project with its related parts, custom XML
// parts, and the manifest of everything kept.

#include "base/log.h"
#include "base/ascii.h"
#include "docx/custom/custom.h"
#include "docx/package/content_type.h"
#include "docx/read/reader.h"
#include "docx/read/support.h"
#include "docx/uris.h"
#include "docx/units.h"
#include "docx/write/parts.h"
#include "docx/xml/parse.h"
#include "docx/xml/well_formed.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace brivel::docx::read {

namespace {

// read_core falls back to this name when the package root lists no core-properties relationship.
// Custom properties have no such fallback.
constexpr std::string_view DEFAULT_CORE_PART = "docProps/core.xml";
constexpr std::string_view MACRO_PART = "word/vbaProject.bin";
// The "brivel:" names are keys in doc.kept_parts beside real part names such as
// word/vbaProject.bin. The text records hold one entry per line, its fields separated by tabs.
constexpr std::string_view MACRO_RECORD = "brivel:vbaProject.related";
constexpr std::string_view CUSTOM_XML_RECORD = "brivel:customXml.roots";
constexpr std::string_view MANIFEST_RECORD = "brivel:embedded.parts";
constexpr std::string_view DOCUMENT_PARTS_RECORD = "brivel:document.parts";
constexpr std::string_view LEFT_OUT_RECORD = "brivel:parts.left_out";
constexpr std::string_view THEME_RECORD = "brivel:theme.read";
constexpr std::string_view THEME_MADE_RECORD = "brivel:theme.made";
constexpr std::string_view OCTET_STREAM = "application/octet-stream";
constexpr size_t MAX_MACRO_RELATED = 64;
constexpr size_t MAX_CUSTOM_XML_PER_LIST = 1'024;
constexpr size_t MAX_KEPT_PARTS = 4'096;
constexpr size_t MAX_KEPT_RELS = 1'024;

// A tab or line break inside a name or type would split one record entry into several, so text is
// tested with this before it goes into a record.
bool has_line_break_or_tab(std::string_view s) { return s.find_first_of("\t\n\r") != std::string_view::npos; }

doc::Bytes shared_text(std::string_view text) {
  return std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end());
}

}  // namespace

// ------------------------------------------------------------- properties

void Reader::read_core(const Rels& root_rels) {
  // Core properties are read even without a relationship to them. If an element occurs twice, the
  // later one wins, and an empty element sets an empty string.
  const Rel* rel = root_rels.by_type(uri::REL_CORE_PROPERTIES);
  const std::string name = rel ? rel->target : std::string(DEFAULT_CORE_PART);
  const auto root = part_xml(name, "document properties (title, author, dates)");
  // part_xml has three outcomes: an error, which is reported here, no document, which ends the
  // read silently on the next line, and a parsed root.
  if (!root) unreadable_part(name, root.error(), package::part_kind(package::Kind::CoreProperties).lost);
  if (!root || !*root) return;
  doc::CoreProps& core = doc.core;
  for (const El& c : (*root)->els()) {
    const std::string_view n = c.name;
    std::string text(unicode::trim(c.text()));
    if (n == "dc:title") core.title = std::move(text);
    else if (n == "dc:subject") core.subject = std::move(text);
    else if (n == "dc:creator") core.creator = std::move(text);
    else if (n == "cp:keywords") core.keywords = std::move(text);
    else if (n == "dc:description") core.description = std::move(text);
    else if (n == "cp:category") core.category = std::move(text);
    else if (n == "cp:lastModifiedBy") core.last_modified_by = std::move(text);
    else if (n == "dcterms:created") core.created = std::move(text);
    else if (n == "dcterms:modified") core.modified = std::move(text);
    else if (n == "cp:revision") {
      const auto v = units::int_of(text);
      // The number is clamped before the cast so that it cannot wrap: -3 becomes 0 and 5000000000
      // becomes 4294967295. Text that is no number gives 0.
      core.revision = v ? static_cast<uint32_t>(std::clamp<int64_t>(*v, 0, std::numeric_limits<uint32_t>::max())) : 0;
    }
  }
}

void Reader::read_custom(const Rels& root_rels) {
  const Rel* rel = root_rels.by_type(uri::REL_CUSTOM_PROPERTIES);
  if (!rel) return;
  const auto root = part_xml(rel->target, "custom document properties");
  if (!root) unreadable_part(rel->target, root.error(), package::part_kind(package::Kind::CustomProperties).lost);
  if (!root || !*root) return;
  doc.custom_props = custom::read(**root);
}

// ------------------------------------------------------------ macro project

void Reader::read_macros(const Rels& main_rels) {
  const std::string* target = internal_target(main_rels, uri::REL_VBA_PROJECT);
  if (!target) return;
  const package::PartBytes* bytes = pkg().find(*target);
  if (!bytes) {
    // A project that is listed but not found is reported only when the package recorded damage for
    // it. Otherwise the document is read as one without macros.
    if (const auto damage = pkg().damage(*target)) unreadable_part(*target, *damage, "macros not kept");
    return;
  }
  // An empty project keeps nothing, and returning here also leaves out its related parts and their
  // record.
  if (bytes->empty()) return;
  // The project is stored under the fixed name whatever its part was called in the file. An entry
  // already under that name stays.
  doc.kept_parts.try_emplace(std::string(MACRO_PART), bytes->shared());
  const ContentTypes& ct = types();

  std::string record;
  size_t carried = 0;
  for (const Rel& rel : rels_of(*target).list) {
    if (rel.external) continue;
    std::string name = rel.target;
    // Only the folder's case is changed, so "Word/vbaData.xml" becomes "word/vbaData.xml" and
    // passes the case-sensitive prefix test below.
    if (name.size() >= 5 && ascii::iequals(std::string_view(name).substr(0, 5), "word/")) name = "word/" + name.substr(5);
    const std::string type = package::kept_content_type(ct, rel.rel_type, name);
    const std::string lower = ascii::to_lower(name);
    // A related part must lie below word/ with something after the folder (more than 5
    // characters), must not be a relationships part, and must not be the project itself under
    // either its name in the file or the fixed name. The type tests keep the three record fields
    // filled and on one line.
    const bool refused = !package::part_name_ok(name) || !name.starts_with("word/") || name.size() <= 5 || lower.ends_with(".rels") ||
                         ascii::iequals(name, *target) || ascii::iequals(name, MACRO_PART) || rel.rel_type.empty() ||
                         has_line_break_or_tab(rel.rel_type) || has_line_break_or_tab(name) ||
                         has_line_break_or_tab(type) || type.empty();
    if (refused) {
      warn("docx: not carrying VBA-related part " + quoted(name));
      continue;
    }
    const package::PartBytes* part = pkg().find(name);
    if (!part) {
      warn("docx: VBA-related part " + name + " is missing; keeping the project without it");
      continue;
    }
    if (xml::is_xml_part(name, type)) {
      // A related part that is not well-formed XML is dropped alone; the project and its other
      // parts stay.
      if (const auto fault = xml::well_formed_error(part->span())) {
        unreadable_part(name, DocxError::xml(*fault), "left out of the saved file; the macros are kept without it");
        continue;
      }
    }
    // The limit is tested after the refusals, so only carried entries count. Exactly 64 give no
    // warning; the next acceptable one warns and ends the loop.
    if (carried == MAX_MACRO_RELATED) {
      warn("docx: more than " + std::to_string(MAX_MACRO_RELATED) + " VBA-related parts; the rest are dropped");
      break;
    }
    // Each line is relationship type, part name and content type. Two relationships to one part
    // give two lines, while its bytes are stored once.
    record += rel.rel_type + "\t" + name + "\t" + type + "\n";
    ++carried;
    doc.kept_parts.try_emplace(name, part->shared());
  }
  if (!record.empty()) doc.kept_parts.insert_or_assign(std::string(MACRO_RECORD), shared_text(record));
}

// --------------------------------------------------------------- custom XML

void Reader::read_custom_xml(const Rels& root_rels, const Rels& main_rels) {
  std::string record;
  // The scope letter written at the start of each line tells which relationship list the part came
  // from: "P" for the package root, "D" for the main document. Both walks add to one record.
  const auto walk = [&](const Rels& rels, std::string_view scope) {
    size_t seen = 0;
    for (const Rel& rel : rels.list) {
      if (!package::rel_is(rel.rel_type, uri::REL_CUSTOM_XML)) continue;
      // External and unusable custom XML relationships count too. The 1,025th in a list ends that
      // list without a warning, and the other list has its own count.
      if (seen++ == MAX_CUSTOM_XML_PER_LIST) break;
      if (rel.external) continue;
      if (has_line_break_or_tab(rel.rel_type) || has_line_break_or_tab(rel.target) || rel.target.empty()) continue;
      // The writer rebuilds the bibliography part from the sources and the
      // citation style, which were read from it; a copy as it came would
      // bring the old style back.
      if (const auto root = pkg().xml(rel.target); root && *root && (*root)->local() == "Sources") continue;
      // A part that both lists name gets a line for each, because keep_part_tree returns true for
      // a part already kept. A part that could not be kept gets none.
      if (keep_part_tree(rel.target, rel.rel_type)) record += std::string(scope) + "\t" + rel.rel_type + "\t" + rel.target + "\n";
    }
  };
  walk(root_rels, "P");
  walk(main_rels, "D");
  if (!record.empty()) doc.kept_parts.insert_or_assign(std::string(CUSTOM_XML_RECORD), shared_text(record));
}

// ------------------------------------------------------ document-level parts

namespace {

// Relationship types (the text after the last "/") of parts the model does
// not hold and the writer puts back as they were read: the font table with
// its embedded fonts, the web settings, the glossary document (building
// blocks and content-control placeholders) and the comment authors.
constexpr std::string_view KEPT_DOCUMENT_TYPES[] = {"fontTable", "webSettings", "glossaryDocument", "people"};

// Types the reader reads into the model, that stories refer to (and keep
// with their objects), or that the writer makes again.
constexpr std::string_view HANDLED_TYPES[] = {
    "styles",        "numbering",     "settings",         "theme",           "footnotes",   "endnotes",
    "comments",      "commentsExtended", "header",        "footer",          "image",       "hyperlink",
    "chart",         "diagramData",   "diagramLayout",    "diagramQuickStyle", "diagramColors", "diagramDrawing",
    "customXml",     "vbaProject",    "oleObject",        "package",         "control",     "officeDocument",
    "core-properties", "extended-properties", "custom-properties", "video", "audio", "media",
    "aFChunk",       "subDocument",   "slide",            "customXmlProps",  "bibliography", "oleObjectEmbed",
};

// ".../relationships/fontTable" gives "fontTable", so types that differ only before the last slash
// count as the same. The result is a view into the argument, which must outlive it.
std::string_view type_word(std::string_view rel_type) {
  const size_t slash = rel_type.rfind('/');
  return slash == std::string_view::npos ? rel_type : rel_type.substr(slash + 1);
}

bool listed(std::span<const std::string_view> list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Why a part of that type is left out, for the save's warning.
std::string_view left_out_reason(std::string_view word) {
  if (word == "stylesWithEffects") return "an older copy of the styles that the styles part replaces";
  if (word == "commentsIds" || word == "commentsExtensible")
    return "comment identities that no longer match the comments once they are written again";
  if (word == "thumbnail") return "a preview picture that would no longer show the document once it changes";
  return "a part the document refers to that is not kept";
}

}  // namespace

// The stories must be read before this runs: reading them fills media_names and kept, and without
// those entries a picture that is shown would be listed as left out. Each usable relationship ends
// up kept, passed over because it is handled elsewhere or has no bytes, or listed with a reason.
void Reader::read_document_parts(const Rels& root_rels, const Rels& main_rels) {
  std::string kept_record;
  std::string left_out;
  for (const Rel& rel : main_rels.list) {
    if (rel.external || rel.rel_type.empty() || rel.target.empty()) continue;
    if (has_line_break_or_tab(rel.rel_type) || has_line_break_or_tab(rel.target)) continue;
    const std::string_view word = type_word(rel.rel_type);
    if (listed(KEPT_DOCUMENT_TYPES, word)) {
      if (!pkg().find(rel.target)) continue;  // nothing to keep
      // When the part cannot be kept, control falls out of this chain to the code below it, which
      // lists the part as left out.
      if (keep_part_tree(rel.target, rel.rel_type)) {
        kept_record += rel.rel_type + "\t" + rel.target + "\n";
        continue;
      }
    } else if (word == "image") {
      // A picture the stories show is in the picture store or kept with its
      // object; one that nothing shows is not written again.
      if (media_names.contains(rel.target) || kept.contains(rel.target) || !pkg().find(rel.target)) continue;
      left_out += rel.target + "\ta picture the document lists but does not show\n";
      continue;
    } else if (listed(HANDLED_TYPES, word)) {
      continue;
    }
    if (!pkg().find(rel.target)) continue;
    // The lookup uses the lower-case name. A hit replaces the reason that depends on the type,
    // since the part would otherwise have been kept or explained differently.
    const bool unreadable = unreadable_said.contains(ascii::to_lower(rel.target));
    left_out += rel.target + "\t" + std::string(unreadable ? "a part that could not be read" : left_out_reason(word)) + "\n";
  }
  // Nothing from the package root is kept here, so a type that is not handled elsewhere, such as a
  // thumbnail, is only listed. The relationship type is not tested for tabs because it is not
  // written to the record.
  for (const Rel& rel : root_rels.list) {
    if (rel.external || rel.target.empty() || has_line_break_or_tab(rel.target)) continue;
    const std::string_view word = type_word(rel.rel_type);
    if (listed(HANDLED_TYPES, word) || !pkg().find(rel.target)) continue;
    left_out += rel.target + "\t" + std::string(left_out_reason(word)) + "\n";
  }
  if (!kept_record.empty()) doc.kept_parts.insert_or_assign(std::string(DOCUMENT_PARTS_RECORD), shared_text(kept_record));
  // This replaces the whole record, whereas keep_theme appends to it. keep_theme therefore has to
  // run later, or its line would be lost.
  if (!left_out.empty()) doc.kept_parts.insert_or_assign(std::string(LEFT_OUT_RECORD), shared_text(left_out));
}

void Reader::keep_theme(std::string_view part) {
  const package::PartBytes* bytes = pkg().find(part);
  if (!bytes || bytes->empty()) return;
  // The theme as read is written back only when it is well-formed; else
  // the save makes it from the colours and fonts read.
  if (const auto fault = xml::well_formed_error(bytes->span())) {
    unreadable_part(part, DocxError::xml(*fault),
                    "the saved file gets a theme made from its colours and fonts");
    return;
  }
  if (!rels_of(part).list.empty()) {
    // Pictures of fills the theme refers to are not carried with it.
    std::string left_out;
    // The lines already recorded are copied out first, because the stored bytes are constant and
    // the record can only be replaced as a whole.
    if (const auto it = doc.kept_parts.find(LEFT_OUT_RECORD); it != doc.kept_parts.end() && it->second)
      left_out.assign(it->second->begin(), it->second->end());
    if (has_line_break_or_tab(part)) return;
    left_out += std::string(part) + "\tthe theme's picture fills and its fonts for other scripts; the theme is made "
                "again from its colours and fonts\n";
    doc.kept_parts.insert_or_assign(std::string(LEFT_OUT_RECORD), shared_text(left_out));
    return;
  }
  doc.kept_parts.insert_or_assign(std::string(THEME_RECORD), bytes->shared());
  // The theme made from the settings as they stand now is stored beside the bytes read, so the
  // theme's colours and fonts must be in doc.settings before this call.
  doc.kept_parts.insert_or_assign(std::string(THEME_MADE_RECORD), shared_text(write::theme_part(doc.settings)));
}

// The manifest is a snapshot of kept, so this belongs after the last keep_part or keep_part_tree
// call; parts added later would be stored without an entry in it.
void Reader::store_manifest() {
  if (kept.empty()) return;
  EmbeddedManifest manifest;
  manifest.parts = kept;
  doc.kept_parts.insert_or_assign(std::string(MANIFEST_RECORD), std::make_shared<const std::vector<uint8_t>>(manifest.to_bytes()));
}

// ------------------------------------------------------------- warnings

void Reader::warn_report(std::string message) {
  // Every occurrence goes to the log, but the list holds each distinct message once.
  log::warn(LOG_TARGET, message);
  if (std::find(warnings.begin(), warnings.end(), message) == warnings.end()) warnings.push_back(std::move(message));
}

bool Reader::cut_object(const El& el, std::string_view what) {
  // Comparing the counter first avoids searching the element's whole tree when nothing has been
  // cut since cuts_before was set. The marker search then tells whether the cut lies inside this
  // element.
  if (xml::cuts_in_this_thread() == cuts_before || !el.find(xml::CUT_ELEMENT)) return false;
  ++cut_objects;
  std::string words = story::clean_text(el.deep_text());
  if (words.size() > 40) {
    // The text is limited to 40 bytes, not characters, and the cut steps back over UTF-8
    // continuation bytes. If a three-byte character fills bytes 39 to 41, the cut moves from 40 to
    // 39 and the character is dropped whole.
    size_t cut = 40;
    while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xC0) == 0x80) --cut;
    words = words.substr(0, cut) + "...";
  }
  warn_report("docx: left out " + std::string(what) + " nested deeper than the " +
              std::to_string(xml::MAX_OPEN_ELEMENTS) + " XML levels a part may have" +
              (words.empty() ? std::string() : " (its text begins \"" + words + "\")"));
  return true;
}

// ------------------------------------------------------------- kept parts

void Reader::warn_embed(std::string message) {
  // Works as warn_report does, but with its own log target and its own list.
  log::warn(LOG_TARGET_EMBED, message);
  if (std::find(embed_warnings.begin(), embed_warnings.end(), message) == embed_warnings.end())
    embed_warnings.push_back(std::move(message));
}

// Keeps one part without following its relationships. False means that nothing was stored, and a
// warning or an unreadable-part report has been made.
bool Reader::keep_part(std::string_view name, std::string_view rel_type) {
  const std::string lower = ascii::to_lower(name);
  // Relationship parts, the content-types part and the part named by part_name are refused as well
  // as bad names. These comparisons ignore case.
  if (!package::part_name_ok(name) || has_line_break_or_tab(name) || lower.ends_with(".rels") || lower == "[content_types].xml" ||
      lower == ascii::to_lower(part_name)) {
    warn_embed("docx: not carrying part " + quoted(name) + " for an embedded object");
    return false;
  }
  if (kept.size() >= MAX_KEPT_PARTS) {
    warn_embed("docx: more than " + std::to_string(MAX_KEPT_PARTS) + " parts for embedded objects; the rest are dropped");
    return false;
  }
  const package::PartBytes* bytes = pkg().find(name);
  if (!bytes) {
    if (const auto damage = pkg().damage(name)) unreadable_part(name, *damage, "a part of an embedded object not kept");
    else warn_embed("docx: part " + std::string(name) + " of an embedded object is missing");
    return false;
  }
  // A package without a readable content-types part still gives each part
  // the type its relationship or name implies.
  std::string type = package::kept_content_type(types(), rel_type, name);
  // The replacement comes before the XML test, so that test sees the type that will be stored.
  if (has_line_break_or_tab(type)) type = std::string(OCTET_STREAM);
  // A part carried byte for byte must be one other programs read: XML that
  // is not well-formed would make the file we write unreadable as well.
  if (xml::is_xml_part(name, type)) {
    if (const auto fault = xml::well_formed_error(bytes->span())) {
      unreadable_part(name, DocxError::xml(*fault), "left out of the saved file");
      return false;
    }
  }
  // The bytes may already be there, for instance from read_macros, and then they stay. The entry
  // in kept starts with no relationships; keep_part_tree fills them in.
  doc.kept_parts.try_emplace(std::string(name), bytes->shared());
  kept.insert_or_assign(std::string(name), EmbeddedPart{std::move(type), {}});
  return true;
}

// Keeps a part and everything reachable from it through internal relationships, using a work list
// instead of recursion. Membership in kept marks a part as visited, so a cycle such as A to B to A
// ends: the link back to A is recorded but A is not queued again.
bool Reader::keep_part_tree(std::string_view name, std::string_view rel_type) {
  if (kept.contains(name)) return true;
  if (!keep_part(name, rel_type)) return false;
  std::vector<std::string> work{std::string(name)};
  while (!work.empty()) {
    // The name is moved out because pop_back destroys the element, and the push_back below may
    // move the vector's storage.
    const std::string at = std::move(work.back());
    work.pop_back();
    std::vector<Rel> list;
    for (const Rel& rel : rels_of(at).list) {
      // The limit counts relationships accepted so far, not those skipped.
      if (list.size() == MAX_KEPT_RELS) {
        warn_embed("docx: part " + at + " has more than " + std::to_string(MAX_KEPT_RELS) +
                   " relationships; the rest are dropped");
        break;
      }
      if (rel.id.empty() || rel.rel_type.empty() || rel.target.empty() || has_line_break_or_tab(rel.id) ||
          has_line_break_or_tab(rel.rel_type) || has_line_break_or_tab(rel.target))
        continue;
      // The first accepted relationship with an id wins. One that was skipped does not reserve its
      // id, so a later one may still use it.
      if (std::any_of(list.begin(), list.end(), [&](const Rel& r) { return r.id == rel.id; })) continue;
      if (!rel.external && !kept.contains(rel.target)) {
        // A relationship whose target cannot be kept is dropped too, so that the stored list does
        // not point to an absent part. External ones are recorded without any part.
        if (!keep_part(rel.target, rel.rel_type)) continue;
        work.push_back(rel.target);
      }
      list.push_back(rel);
    }
    if (const auto it = kept.find(at); it != kept.end()) it->second.rels = std::move(list);
  }
  // Success depends on the first part only; parts below it may have been dropped with a warning.
  return true;
}

}  // namespace brivel::docx::read
