#include "docx/read/reader.h"

#include "base/ascii.h"
#include "base/log.h"
#include "docx/crypt/decrypt.h"
#include "docx/docx.h"
#include "docx/package/content_type.h"
#include "docx/read/support.h"
#include "doc/table/table.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"
#include "docx/xml/well_formed.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <vector>

namespace brivel::docx::read {

namespace {

constexpr std::string_view DEFAULT_MAIN_PART = "word/document.xml";

// Elements the reader does not read yet and counts as passed over. An
// element counted is not searched further, so an equation paragraph counts
// once and a picture's fallback inside a drawing is not counted again.
bool is_drawing(std::string_view name) {
  return name == "w:drawing" || name == "w:pict" || name == "w:object" || name == "mc:AlternateContent";
}

bool is_equation(std::string_view name) { return name == "m:oMath" || name == "m:oMathPara"; }

// Counts the passed-over objects below `el`, down to the parser's depth.
void count_objects(const El& el, PassedOver& passed) {
  std::vector<const El*> stack{&el};
  while (!stack.empty()) {
    const El* at = stack.back();
    stack.pop_back();
    for (const El& c : at->els()) {
      if (is_drawing(c.name)) ++passed.drawings;
      else if (is_equation(c.name)) ++passed.equations;
      else stack.push_back(&c);
    }
  }
}

}  // namespace

// -------------------------------------------------------------- helpers

const std::string* internal_target(const Rels& rels, std::string_view type) {
  const Rel* rel = rels.by_type(type);
  if (!rel || rel->external) return nullptr;
  return &rel->target;
}

void warn(std::string_view message) { log::warn(LOG_TARGET, message); }

void warn_unreadable(std::string_view label, const DocxError& error) {
  warn("docx: ignoring unreadable " + std::string(label) + ": " + error.to_string());
}

std::string quoted(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\u{";
      if (b >= 16) out += HEX[b >> 4];
      out += HEX[b & 15];
      out += '}';
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// --------------------------------------------------------------- entries

std::expected<doc::Document, DocxError> read(std::span<const uint8_t> bytes) {
  if (crypt::is_encrypted(bytes)) return read_with_password(bytes, std::nullopt);
  if (auto damaged = crypt::damaged_compound_file(bytes)) return std::unexpected(std::move(*damaged));
  return read_package(bytes);
}

std::expected<doc::Document, DocxError> read_package(std::span<const uint8_t> bytes) {
  const auto package = Package::open(bytes);
  if (!package) return std::unexpected(package.error());
  return read_opened(*package);
}

bool is_toc(std::string_view instr) {
  // "toc" is ASCII, so a first word of three characters equal to it is
  // three bytes long, followed by the end or by white space.
  const std::string_view rest = unicode::trim_start(instr);
  if (rest.size() < 3 || !ascii::iequals(rest.substr(0, 3), "toc")) return false;
  const std::string_view after = rest.substr(3);
  return after.empty() || unicode::trim_start(after).size() != after.size();
}

Reader::Reader(const Package& package, std::string name) : part_name(std::move(name)), m_pkg(&package) {
  doc.body.clear();
  props.major_font = doc.settings.major_font;
  props.minor_font = doc.settings.minor_font;
}

const ContentTypes& Reader::types() {
  if (!content_types) content_types = ContentTypes::read(*m_pkg);
  return *content_types;
}

namespace {

// The bytes of text a story's blocks hold, tables' cells included.
uint64_t text_bytes(const doc::BlockList& blocks, uint32_t depth) {
  uint64_t total = 0;
  for (const Arc<doc::Block>& block : blocks) {
    if (const doc::Paragraph* p = block->para()) {
      total += p->text.size();
    } else if (const doc::Table* t = block->table(); t && depth < story::MAX_DEPTH) {
      for (const doc::Row& row : t->rows)
        for (const doc::Cell& cell : row.cells) total += text_bytes(cell.blocks, depth + 1);
    }
  }
  return total;
}

}  // namespace

bool Reader::story_room(std::string_view what) {
  if (story_bytes + STORY_PART_COST <= MAX_STORY_BYTES) return true;
  auto it = stories_left_out.find(what);
  if (it == stories_left_out.end()) it = stories_left_out.emplace(std::string(what), 0).first;
  ++it->second;
  return false;
}

void Reader::warn_stories_left_out() {
  if (stories_left_out.empty()) return;
  std::string lost;
  for (const auto& [what, count] : stories_left_out) {
    if (!lost.empty()) lost += ", ";
    lost += std::to_string(count) + " " + what;
  }
  warn_report("docx: left out " + lost + ": the document's notes, comments, headers and footers pass the " +
              std::to_string(MAX_STORY_BYTES >> 20) + " MB the reader keeps for them");
}

namespace {

// What is wrong with a part that cannot be read, in words: "is damaged
// (CRC mismatch)", "is malformed XML (unclosed tag at line 3, column 7)".
std::string fault_of(std::string_view part, const DocxError& error) {
  const std::string& detail = error.detail();
  switch (error.kind()) {
    case DocxError::Kind::DamagedPart: {
      // The detail is the part's name as stored (of the same length as the
      // name asked for), ": " and why.
      const size_t name_length = part.size();
      const bool named = detail.size() > name_length + 2 && detail.compare(name_length, 2, ": ") == 0;
      return "is damaged (" + (named ? detail.substr(name_length + 2) : detail) + ")";
    }
    case DocxError::Kind::Xml: return "is malformed XML (" + detail + ")";
    case DocxError::Kind::Limit: return "is too large (" + detail + ")";
    default: return "cannot be read (" + error.to_string() + ")";
  }
}

}  // namespace

void Reader::unreadable_part(std::string_view part, const DocxError& error, std::string_view lost) {
  while (part.starts_with('/')) part.remove_prefix(1);
  if (!unreadable_said.insert(ascii::to_lower(part)).second) return;
  std::string fault = fault_of(part, error);
  if (error.kind() == DocxError::Kind::Limit) {
    // A part left out of the package for its size says the size.
    auto large = pkg().too_large.find(part);
    if (large == pkg().too_large.end())
      large = std::find_if(pkg().too_large.begin(), pkg().too_large.end(),
                           [&](const auto& entry) { return ascii::iequals(entry.first, part); });
    if (large != pkg().too_large.end())
      fault = "is too large (" +
              (large->second.by_decompressing ? "more than " + package::size_text(package::MAX_PART_BYTES)
                                              : package::size_text(large->second.declared)) +
              ")";
  }
  // Into the report only: the steps that log a fault log it in their own
  // words.
  warnings.push_back("docx: " + std::string(part) + " " + fault + ": " + std::string(lost));
}

Rels Reader::rels_of(std::string_view source) {
  xml::Leniency noted;
  auto rels = pkg().read_rels(source, &noted);
  if (rels) {
    std::string_view own = source;
    while (own.starts_with('/')) own.remove_prefix(1);
    say_read_past(package::rels_part_name(own), noted, "the relationships it gives");
    if (rels->list.empty()) say_missing_rels(source);
    return std::move(*rels);
  }
  while (source.starts_with('/')) source.remove_prefix(1);
  const std::string rels_name = package::rels_part_name(source);
  if (!unreadable_said.contains(ascii::to_lower(rels_name)))
    warn("docx: ignoring unreadable relationships " + rels_name + ": " + rels.error().to_string());
  std::string lost;
  if (source.empty())
    lost = "what the package names besides the main document (custom properties, custom XML) is left out";
  else if (ascii::iequals(source, part_name))
    lost = "the document's styles, list numbering, settings, notes, comments, headers, footers, pictures and "
           "links are left out";
  else
    lost = "the pictures and links of " + std::string(source) + " are left out";
  unreadable_part(rels_name, rels.error(), lost);
  return {};
}

std::expected<std::optional<El>, DocxError> Reader::part_xml(std::string_view name, std::string_view what) {
  xml::Leniency noted;
  auto root = pkg().xml(name, &noted);
  if (root && *root) say_read_past(name, noted, what);
  return root;
}

namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

std::string counted(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

void Reader::say_read_past(std::string_view part, const xml::Leniency& noted, std::string_view what,
                           std::string_view amount) {
  if (!noted.any()) return;
  while (part.starts_with('/')) part.remove_prefix(1);
  if ((noted.doctype || noted.unknown_entities > 0) &&
      std::none_of(passed_declarations.begin(), passed_declarations.end(),
                   [&](const PassedDeclaration& d) { return ascii::iequals(d.part, part); }))
    passed_declarations.push_back({std::string(part), noted.doctype, noted.unknown_entities});
  if (!noted.cut || !unreadable_said.insert(ascii::to_lower(part)).second) return;
  warn_report("docx: " + std::string(part) + " is malformed XML (" + noted.cut_fault() + "): " + std::string(what) +
              " read up to the fault" + std::string(amount) + "; what follows it is left out");
}

void Reader::say_passed_declarations() {
  std::vector<std::string> declared;
  size_t declared_lost = 0;
  for (const PassedDeclaration& d : passed_declarations) {
    if (d.doctype) {
      declared.push_back(d.part);
      declared_lost += d.entities;
    } else {
      warn_report("docx: " + d.part + " refers to " + counted(d.entities, "entity", "entities") +
                  " that XML does not define; " + (d.entities == 1 ? "it is" : "they are") + " left out");
    }
  }
  if (declared.empty()) return;
  // Entities are never expanded (their text could grow without bound), so
  // only text that refers to them is lost.
  warn_report("docx: the document type declaration" + std::string(declared.size() == 1 ? " of " : "s of ") +
              listed(declared) + (declared.size() == 1 ? " is" : " are") + " passed over: " +
              (declared_lost == 0 ? std::string("nothing is lost")
                                  : counted(declared_lost, "reference", "references") +
                                        " to the entities declared " + (declared_lost == 1 ? "is" : "are") +
                                        " left out, since entities are never expanded"));
}

namespace {

// Edit distance of two names, given up past `most`.
size_t distance(std::string_view a, std::string_view b, size_t most) {
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > most) return most + 1;
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    size_t best = row[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
      best = std::min(best, row[j]);
    }
    if (best > most) return most + 1;
  }
  return row[b.size()];
}

std::string without_double_slashes(std::string_view name) {
  std::string out;
  for (const char c : name)
    if (c != '/' || out.empty() || out.back() != '/') out.push_back(c);
  while (out.starts_with('/')) out.erase(0, 1);
  return out;
}

// Whether a part uses relationship ids: an attribute in a namespace bound
// to the relationships namespace (r:id, r:embed, r:link...), or VML's
// o:relid.
bool uses_relationship_ids(std::string_view text) {
  constexpr std::string_view NAMESPACES[] = {"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"",
                                             "http://purl.oclc.org/ooxml/officeDocument/relationships\""};
  std::vector<std::string> prefixes;
  for (const std::string_view ns : NAMESPACES) {
    for (size_t at = text.find(ns); at != std::string_view::npos; at = text.find(ns, at + 1)) {
      // xmlns:P="
      const size_t quote = at - 1;
      if (at == 0 || text[quote] != '"') continue;
      const size_t eq = quote - 1;
      if (quote == 0 || text[eq] != '=') continue;
      const size_t colon = text.rfind(':', eq);
      const size_t begin = text.rfind("xmlns:", eq);
      if (colon == std::string_view::npos || begin == std::string_view::npos || begin + 5 != colon) continue;
      prefixes.emplace_back(text.substr(colon + 1, eq - colon - 1));
    }
  }
  prefixes.emplace_back("o:relid");
  for (std::string& prefix : prefixes) {
    if (prefix != "o:relid") prefix += ':';
    for (size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
      // An attribute: after white space, with "=" after its name.
      if (at == 0 || (text[at - 1] != ' ' && text[at - 1] != '\t' && text[at - 1] != '\n' && text[at - 1] != '\r'))
        continue;
      size_t k = at + prefix.size();
      while (k < text.size() && text[k] != '=' && text[k] != ' ' && text[k] != '>' && text[k] != '/') ++k;
      // An empty id (a layout's placeholder `r:blip=""`) refers to nothing.
      if (k < text.size() && text[k] == '=' && !text.substr(k + 1).starts_with("\"\"") &&
          !text.substr(k + 1).starts_with("''")) {
        return true;
      }
    }
  }
  return false;
}

// What a part named by a relationship of the main document holds, for
// the word that it is missing.
std::string_view lost_with(std::string_view rel_type) {
  const package::PartKind* kind = package::kind_of(rel_type);
  return kind ? kind->lost : std::string_view();
}

}  // namespace

std::string Reader::near_names(std::string_view name) {
  const std::string lower = ascii::to_lower(name);
  const std::string flat = without_double_slashes(lower);
  unnamed_beside("");  // fills `all_targets`
  std::vector<std::string_view> near;
  for (const auto& [entry, bytes] : pkg().parts) {
    const std::string other = ascii::to_lower(entry);
    if (other == lower) continue;
    // Only an entry nothing names can be the one misnamed: a part no
    // relationship reaches, a relationships part of no part.
    if (all_targets->contains(other)) continue;
    if (other.ends_with(".rels")) {
      const size_t at = other.rfind("_rels/");
      if (at != std::string::npos &&
          pkg().find(entry.substr(0, at) + entry.substr(at + 6, entry.size() - at - 6 - 5)))
        continue;
    }
    // Doubled slashes, an added suffix (".bak"), a letter or two changed.
    const bool is_near = without_double_slashes(other) == flat || other.starts_with(lower) ||
                         (lower.size() > 6 && distance(other, lower, 2) <= 2 &&
                          other.ends_with(lower.substr(lower.rfind('.') == std::string::npos ? lower.size() : lower.rfind('.'))));
    if (is_near) near.push_back(entry);
    if (near.size() == 2) break;
  }
  if (near.empty()) return {};
  std::string list(near[0]);
  if (near.size() > 1) list += " and " + std::string(near[1]);
  return " (the package holds " + list + (near.size() > 1 ? ", which are not its name)" : ", which is not its name)");
}

std::vector<std::string> Reader::unnamed_beside(std::string_view source) {
  if (!all_targets) {
    all_targets.emplace();
    for (const auto& [name, bytes] : pkg().parts) {
      // "folder/_rels/file.rels" holds the relationships of "folder/file".
      const std::string lower = ascii::to_lower(name);
      if (!lower.ends_with(".rels")) continue;
      const size_t at = lower.rfind("_rels/");
      if (at == std::string::npos || (at > 0 && lower[at - 1] != '/')) continue;
      const std::string owner = name.substr(0, at) + name.substr(at + 6, name.size() - at - 6 - 5);
      const auto rels = pkg().read_rels(owner);
      if (!rels) continue;
      for (const Rel& rel : rels->list)
        if (!rel.external) all_targets->insert(ascii::to_lower(rel.target));
    }
  }
  const size_t slash = source.rfind('/');
  const std::string folder = slash == std::string_view::npos ? std::string() : std::string(source.substr(0, slash + 1));
  std::vector<std::string> unnamed;
  for (const auto& [name, bytes] : pkg().parts) {
    if (!name.starts_with(folder) || name.find('/', folder.size()) != std::string::npos) continue;
    const std::string lower = ascii::to_lower(name);
    if (lower == ascii::to_lower(source) || lower.ends_with(".rels") || lower == "[content_types].xml") continue;
    if (ascii::iequals(name, part_name) || all_targets->contains(lower)) continue;
    unnamed.push_back(name);
  }
  return unnamed;
}

void Reader::say_missing_rels(std::string_view source) {
  while (source.starts_with('/')) source.remove_prefix(1);
  if (source.empty() || ascii::iequals(source, part_name)) return;
  const std::string rels_name = package::rels_part_name(source);
  if (!rels_looked_for.insert(ascii::to_lower(rels_name)).second) return;
  if (pkg().find(rels_name) || pkg().damage(rels_name)) return;  // read (empty), or said as unreadable
  const package::PartBytes* bytes = pkg().find(source);
  if (!bytes) return;
  const bool uses_ids =
      uses_relationship_ids(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  const std::vector<std::string> unnamed = unnamed_beside(source);
  // A part of a folder of its own (a glossary) loses the parts beside it;
  // one beside the main document loses only what its ids name.
  const bool own_folder = unnamed.size() > 0 && !ascii::iequals(source.substr(0, source.rfind('/') + 1),
                                                               std::string_view(part_name).substr(0, part_name.rfind('/') + 1));
  if (!uses_ids && !own_folder) return;
  std::string message = "docx: " + rels_name + " is missing: the links, pictures and other parts " + std::string(source) +
                        " refers to are left out";
  if (own_folder) {
    constexpr size_t NAMED = 8;
    std::string list;
    for (size_t i = 0; i < unnamed.size() && i < NAMED; ++i) list += (i ? ", " : "") + unnamed[i];
    if (unnamed.size() > NAMED) list += " and " + std::to_string(unnamed.size() - NAMED) + " more";
    message += " (" + std::to_string(unnamed.size()) + (unnamed.size() == 1 ? " part" : " parts") + " not read: " + list + ")";
  }
  message += near_names(rels_name);
  warn_report(std::move(message));
}

void Reader::say_missing_parts(const Rels& main_rels) {
  for (const Rel& rel : main_rels.list) {
    if (rel.external || rel.target.empty()) continue;
    const std::string_view lost = lost_with(rel.rel_type);
    if (lost.empty() || pkg().find(rel.target) || pkg().damage(rel.target)) continue;
    if (!unreadable_said.insert(ascii::to_lower(rel.target)).second) continue;
    warn_report("docx: " + rel.target + " is missing: " + std::string(lost) + near_names(rel.target));
  }
}

void Reader::say_damaged_entries() {
  for (const auto& [name, why] : pkg().damaged) {
    if (unreadable_said.contains(ascii::to_lower(name))) continue;
    if (pkg().find(name)) continue;  // a later entry of the same name was read
    unreadable_part(name, DocxError::damaged_part(name, why), "left out");
  }
  for (const auto& [name, size] : pkg().too_large) {
    if (unreadable_said.contains(ascii::to_lower(name)) || pkg().find(name)) continue;
    if (const auto why = pkg().damage(name)) unreadable_part(name, *why, "left out");
  }
}

void Reader::say_missing_main_rels(const Rels& root_rels) {
  const std::string rels_name = package::rels_part_name(part_name);
  if (pkg().find(rels_name) || pkg().damage(rels_name)) return;  // read, or said as unreadable
  // Nothing names the parts beside the main document: those the package
  // holds next to it go unread. A package of the main part alone loses
  // nothing.
  const size_t slash = part_name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : part_name.substr(0, slash + 1);
  std::vector<std::string_view> unread;
  for (const auto& [name, bytes] : pkg().parts) {
    if (!name.starts_with(folder) || ascii::iequals(name, part_name)) continue;
    if (ascii::to_lower(name).ends_with(".rels")) continue;
    if (std::any_of(root_rels.list.begin(), root_rels.list.end(),
                    [&](const Rel& rel) { return !rel.external && ascii::iequals(rel.target, name); }))
      continue;
    unread.push_back(name);
  }
  if (unread.empty()) return;
  constexpr size_t NAMED = 8;
  std::string list;
  for (size_t i = 0; i < unread.size() && i < NAMED; ++i) list += (i ? ", " : "") + std::string(unread[i]);
  if (unread.size() > NAMED) list += " and " + std::to_string(unread.size() - NAMED) + " more";
  warn_report("docx: " + rels_name + " is missing: the document's styles, list numbering, settings, notes, "
              "comments, headers, footers, pictures and links are left out (" + std::to_string(unread.size()) +
              (unread.size() == 1 ? " part" : " parts") + " not read: " + list + ")" + near_names(rels_name));
}

void Reader::say_unreadable_content_types() {
  constexpr std::string_view NAME = "[Content_Types].xml";
  constexpr std::string_view LOST =
      "content types not read: the parts kept for the save take the types their relationships and names imply";
  const package::PartBytes* bytes = pkg().find(NAME);
  if (!bytes) {
    if (const auto why = pkg().damage(NAME)) unreadable_part(NAME, *why, LOST);
    else content_types_missing = true;  // said at the end when a kept part takes an implied type
    return;
  }
  // The tree parser reads what a cut part holds up to the cut; the strict
  // test tells that types after it are lost.
  if (const auto fault = xml::well_formed_error(bytes->span()))
    unreadable_part(NAME, DocxError::xml(*fault), LOST);
}

void Reader::charge_story(const doc::BlockList& blocks) { story_bytes += STORY_PART_COST + text_bytes(blocks, 0); }

void Reader::pass_over(const El& story) {
  for (const El& block : story.els()) {
    if (block.name == "w:p" || block.name == "w:tbl" || block.name == "w:sdt") ++passed.blocks;
  }
  count_objects(story, passed);
}

namespace {

// A fault of the main part's markup, which refuses the whole file, names
// the part as the faults of the other parts do.
DocxError in_main_part(const DocxError& error, std::string_view part) {
  while (part.starts_with('/')) part.remove_prefix(1);
  if (error.kind() == DocxError::Kind::Xml) return DocxError::xml(std::string(part) + ": " + error.detail());
  if (error.kind() == DocxError::Kind::Limit) return DocxError::limit(std::string(part) + ": " + error.detail());
  return error;
}

}  // namespace

std::expected<doc::Document, DocxError> read_opened(const Package& pkg, ReadReport* report) {
  const uint64_t cuts_before = xml::cuts_in_this_thread();
  // Runs and paragraphs of equal formatting share one record (PB::push_run,
  // para_with).
  doc::CharPropsPool run_formats;
  doc::CharPropsPool::Scope share_run_formats(run_formats);
  doc::ParaPropsPool para_formats;
  doc::ParaPropsPool::Scope share_para_formats(para_formats);
  // The package's relationships are read again once the reader exists, to
  // say whether they could be read.
  const auto package_rels = pkg.read_rels("");
  std::string main_name(DEFAULT_MAIN_PART);
  if (package_rels)
    if (const std::string* target = internal_target(*package_rels, uri::REL_OFFICE_DOCUMENT)) main_name = *target;

  const auto main_bytes = pkg.get(main_name);
  if (!main_bytes) {
    // Damaged or too large: without its text there is no document.
    if (auto why = pkg.damage(main_name)) return std::unexpected(std::move(*why));
    return std::unexpected(DocxError::missing_part(main_name));
  }
  // The main part is read piece by piece (its body one block at a time):
  // here only up to its root's start tag.
  xml::SplitParser main(std::string_view(reinterpret_cast<const char*>(main_bytes->data()), main_bytes->size()), {},
                        "w:body");
  const auto root = main.root();
  if (!root) return std::unexpected(in_main_part(root.error(), main_name));
  if (root->name != "w:document") return std::unexpected(DocxError::not_word("root element is " + root->name));

  Reader r(pkg, main_name);
  r.cuts_before = cuts_before;
  const Rels root_rels = r.rels_of("");
  const Rels main_rels = r.rels_of(main_name);
  r.say_missing_main_rels(root_rels);
  r.say_missing_parts(main_rels);
  r.say_unreadable_content_types();

  // Every part passed over because it cannot be read is said with what the
  // document goes without, in the log and in the read's report.
  const auto unreadable = [&r](std::string_view label, std::string_view part, const DocxError& error,
                               std::string_view lost) {
    warn_unreadable(label, error);
    r.unreadable_part(part, error, lost);
  };

  // Theme, then the colour mapping: every colour reference after this
  // resolves through them. The log keeps quiet about either part (the
  // settings are said below); the report does not.
  const std::string* theme = internal_target(main_rels, uri::REL_THEME);
  if (theme) {
    auto root = r.part_xml(*theme, "the theme's colours and fonts");
    if (!root) r.unreadable_part(*theme, root.error(), package::part_kind(package::Kind::Theme).lost);
    else if (*root) r.read_theme(**root);
  }
  const std::string* settings = internal_target(main_rels, uri::REL_SETTINGS);
  if (settings) {
    if (auto root = pkg.xml(*settings); root && *root) r.read_color_map(**root);
  }

  if (const std::string* styles = internal_target(main_rels, uri::REL_STYLES)) {
    if (auto done = r.read_styles(*styles); !done)
      unreadable("styles", *styles, done.error(), package::part_kind(package::Kind::Styles).lost);
  }

  if (const std::string* numbering = internal_target(main_rels, uri::REL_NUMBERING)) {
    auto root = r.part_xml(*numbering, "list numbering");
    if (!root) unreadable("numbering", *numbering, root.error(), package::part_kind(package::Kind::Numbering).lost);
    else if (*root) r.read_numbering(**root);
  }

  r.doc.settings.compat_mode = 12;
  if (settings) {
    auto root = r.part_xml(*settings, "settings");
    if (!root)
      unreadable("settings", *settings, root.error(), package::part_kind(package::Kind::Settings).lost);
    else if (*root) r.read_settings(**root, *settings);
  }

  // Notes, comments and sources come before the body, whose note
  // references and comment markers look them up; the comments get their
  // ids first, since notes and comments hold comment markers too.
  if (const std::string* comments = internal_target(main_rels, uri::REL_COMMENTS))
    if (auto done = r.plan_comments(*comments, internal_target(main_rels, uri::REL_COMMENTS_EXTENDED)); !done)
      unreadable("comments", *comments, done.error(), package::part_kind(package::Kind::Comments).lost);
  if (const std::string* notes = internal_target(main_rels, uri::REL_FOOTNOTES))
    if (auto done = r.read_notes(*notes, true); !done)
      unreadable("footnotes", *notes, done.error(), package::part_kind(package::Kind::Footnotes).lost);
  if (const std::string* notes = internal_target(main_rels, uri::REL_ENDNOTES))
    if (auto done = r.read_notes(*notes, false); !done)
      unreadable("endnotes", *notes, done.error(), package::part_kind(package::Kind::Endnotes).lost);
  r.read_comments();
  r.read_bibliography(Reader::custom_xml_names(pkg, root_rels, main_rels));

  const Reader::ReadingPart reading_main(r, main.leniency().undeclared_attributes);
  if (auto done = r.read_body(main, main_rels); !done) return std::unexpected(in_main_part(done.error(), main_name));
  // Every story is read now, so every text box of a chain and every
  // connector end is known.
  r.link_text_boxes();
  r.keep_glued_ids();
  r.size_rules();
  r.seal_kept_frames();

  r.read_core(root_rels);
  r.read_custom(root_rels);
  r.read_macros(main_rels);
  r.read_custom_xml(root_rels, main_rels);
  r.read_document_parts(root_rels, main_rels);
  if (const std::string* glossary = internal_target(main_rels, uri::REL_GLOSSARY)) r.read_placeholder_texts(*glossary);
  if (theme) r.keep_theme(*theme);
  r.store_manifest();
  // Without a content-types part only the parts kept for the save lose
  // anything: the types they are written with are implied.
  if (r.content_types_missing && (!r.kept.empty() || r.doc.kept_parts.contains("word/vbaProject.bin")))
    r.warn_report("docx: [Content_Types].xml is missing: the parts kept for the save take the types their "
                  "relationships and names imply");

  r.finish_moves();

  // Equations are read where stories are read; only a story passed over
  // as a whole leaves some unread.
  if (r.passed.equations)
    warn("docx: drawings and equations are not read yet; passed over " + std::to_string(r.passed.drawings) +
         " drawings and pictures and " + std::to_string(r.passed.equations) + " equations");
  else if (r.passed.drawings)
    warn("docx: drawings are not read yet; passed over " + std::to_string(r.passed.drawings) +
         " drawings and pictures");
  if (r.passed.unrecognised)
    warn("docx: left out " + std::to_string(r.passed.unrecognised) + " drawings of a kind that is not read");
  if (r.passed.missing_pictures)
    warn("docx: left out " + std::to_string(r.passed.missing_pictures) +
         " pictures whose bytes are missing from the package or only linked");
  if (r.passed.kept_vml)
    r.warn_report("docx: " + std::to_string(r.passed.kept_vml) +
                  (r.passed.kept_vml == 1 ? " VML drawing (such as a group or a curve) is" : " VML drawings (such as groups or curves) are") +
                  " kept for the save but not shown");
  if (!r.wordart_unshown.empty()) {
    std::string list;
    for (const std::string& what : r.wordart_unshown) list += (list.empty() ? "" : ", ") + what;
    r.warn_report("docx: VML WordArt is shown without " + list);
  }
  r.warn_stories_left_out();
  if (r.lone_bookmark_ends)
    r.warn_report("docx: left out " + std::to_string(r.lone_bookmark_ends) +
                  (r.lone_bookmark_ends == 1 ? " bookmark end" : " bookmark ends") +
                  " that no bookmark start before it names (w:bookmarkEnd without an earlier w:bookmarkStart of its w:id)");
  r.say_passed_declarations();
  r.say_damaged_entries();
  // Content cut past the depth limit outside the objects that are left out
  // whole (which said so themselves).
  if (xml::cuts_in_this_thread() != cuts_before && r.cut_objects == 0)
    r.warn_report("docx: left out content nested deeper than the " + std::to_string(xml::MAX_OPEN_ELEMENTS) +
                  " XML levels a part may have");
  if (report) {
    report->drawings += r.passed.drawings;
    report->equations += r.passed.equations;
    report->unrecognised_drawings += r.passed.unrecognised;
    report->missing_pictures += r.passed.missing_pictures;
    for (std::string& w : r.embed_warnings) report->warnings.push_back(std::move(w));
    for (std::string& w : r.warnings) report->warnings.push_back(std::move(w));
    for (const std::string& w : pkg.warnings) report->warnings.push_back(w);
  }
  if (r.passed.blocks)
    warn("docx: passed over " + std::to_string(r.passed.blocks) + " blocks of stories that are not read yet");

  r.doc.ensure_nonempty();
  return std::move(r.doc);
}

}  // namespace brivel::docx::read
