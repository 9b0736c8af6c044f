// Writing kept parts and kept object markup back: part naming, tree copies
// under budgets, relationship-id rewriting, custom XML roots, and the
// patching of a resized kept picture's markup.

#include "docx/write/embed.h"

#include "base/ascii.h"
#include "base/log.h"
#include "doc/document/document.h"
#include "docx/effect_extent.h"
#include "docx/package/content_type.h"
#include "docx/package/package.h"
#include "docx/units.h"
#include "docx/uris.h"
#include "docx/write/kept_merge.h"
#include "docx/write/parts.h"
#include "docx/write/shape.h"
#include "docx/write/story.h"
#include "docx/xml/element.h"
#include "docx/xml/parse.h"
#include "docx/xml/well_formed.h"
#include "docx/xml/writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace brivel::docx::write {

namespace {

constexpr std::string_view LOG_TARGET = "brivel_docx::write::embed";
constexpr std::string_view MANIFEST_KEY = "brivel:embedded.parts";
constexpr std::string_view CUSTOM_XML_KEY = "brivel:customXml.roots";
constexpr std::string_view VBA_RELATED_KEY = "brivel:vbaProject.related";
constexpr std::string_view DOCUMENT_PARTS_KEY = "brivel:document.parts";
constexpr std::string_view LEFT_OUT_KEY = "brivel:parts.left_out";
constexpr size_t MAX_DOCUMENT_PART_LINES = 64;
// Relationship targets of kept parts that hang off the body are written relative to this name, so
// it has to match the name the body is written under.
constexpr std::string_view MAIN_PART = "word/document.xml";
constexpr std::string_view OCTET_STREAM = "application/octet-stream";
// Bounds the recursion of the element walkers below, so deeply nested markup cannot exhaust the
// stack. Elements past this depth are neither collected from nor changed.
constexpr uint32_t MAX_DEPTH = 256;
// Added for each part in tree_cost on top of its bytes, so a tree of many tiny parts is not nearly
// free: three empty parts cost 12,288.
constexpr uint64_t PART_COST = 4'096;


// Stops at the largest value instead of wrapping, since a wrapped sum would make a huge tree look
// cheap to the budget check.
uint64_t add_sat(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The record's lines, "\r\n" or "\n" ended, at most `max`.
std::vector<std::string> lines_of(const std::string& text, size_t max) {
  // Blank lines are kept as empty strings, but a final newline adds no line: "a\r\n\nb\n" gives
  // "a", "" and "b". Callers therefore check the field count of each line themselves.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size() && lines.size() < max) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Splits at tabs and keeps empty fields, so a line with n tabs gives n + 1 fields and an empty
// line gives one empty field. The fields are views into the line, which must outlive them.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return out;
    start = tab + 1;
  }
}

float normalized_rot(float rot) {
  if (!std::isfinite(rot)) return 0.0f;
  // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 on the next line. A
  // tiny negative angle plus 360 can round to exactly 360, which the last check turns into 0 to
  // keep the result below a full turn.
  float r = std::fmod(rot, 360.0f);
  if (r < 0) r += 360.0f;
  return r >= 0.0f && r < 360.0f ? r : 0.0f;
}

// A point is 12,700 EMU, so 72 points give "914400".
std::string emu_text(double points) {
  const double v = std::round(points * 12'700.0);
  // Written as a negated comparison so that NaN, which fails every comparison, also ends up as
  // "0".
  if (!(v > static_cast<double>(std::numeric_limits<int64_t>::min()))) return "0";
  // The largest int64_t rounds up to 2^63 as a double, a value that no longer fits the integer.
  // The test is therefore "at least", and the cast below only sees values in range.
  if (v >= static_cast<double>(std::numeric_limits<int64_t>::max())) return std::to_string(INT64_MAX);
  return std::to_string(static_cast<int64_t>(v));
}

bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    // The high bits of the first byte give the length of the sequence; a continuation byte in
    // first place gives 0 and fails.
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

void remove_attrs(El& el, std::initializer_list<std::string_view> names) {
  std::erase_if(el.attrs, [&](const Attr& a) {
    return std::find(names.begin(), names.end(), std::string_view(a.name)) != names.end();
  });
}

}  // namespace

// ------------------------------------------------------------- naming

EmbedWriter::EmbedWriter(const doc::Document& doc) : m_store(doc.kept_parts) {
  if (const auto it = m_store.find(MANIFEST_KEY); it != m_store.end() && it->second)
    m_manifest = EmbeddedManifest::parse(*it->second);
  // Names the writer fixes itself.
  m_used.emplace("[content_types].xml");
  // Names go into the set in lower case, because take compares them that way and part names
  // differing only in case count as the same.
  for (const package::PartKind& kind : package::part_kinds())
    if (!kind.fixed_name.empty()) m_used.emplace(ascii::to_lower(kind.fixed_name));
  if (has_sources_part(doc)) {
    m_used.emplace("customxml/item1.xml");
    m_used.emplace("customxml/itemprops1.xml");
  }
  // These names are only set aside here, nothing is copied. The name is the second field of a
  // line, and the record is read without a line limit so that none of its names is left open to
  // allocation.
  if (const auto it = m_store.find(VBA_RELATED_KEY); it != m_store.end()) {
    const std::string text = embed::record_text(it->second);
    for (const std::string& line : lines_of(text, SIZE_MAX)) {
      const auto fields = fields_of(line);
      if (fields.size() >= 2) m_used.insert(ascii::to_lower(fields[1]));
    }
  }
}

// Expects a lower-case name and returns true when the caller now owns it. The reserved test comes
// first, so a refused name is not entered in the set.
bool EmbedWriter::take(const std::string& lower) { return !reserved(lower) && m_used.insert(lower).second; }

// Call this before parts are copied. A kept part that has already taken one of these names would
// otherwise share it with a media file.
void EmbedWriter::reserve_media(std::span<const std::string> file_names) {
  for (const std::string& file : file_names) m_used.insert(ascii::to_lower("word/media/" + file));
}

void EmbedWriter::share_media(
    const std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>, std::less<>>& media,
    const std::map<std::string, std::string, std::less<>>& files) {
  for (const auto& [media_name, bytes] : media) {
    const auto file = files.find(media_name);
    if (!bytes || file == files.end()) continue;
    // Keyed by byte count, so store_twin only compares contents with pictures of the same length.
    m_store_pictures.emplace(bytes->size(), StorePicture{bytes, media_name, file->second});
  }
}

// True for a picture that relates to no other part, judged by its content type or by a media
// folder in its name, so "word/media/image1.bin" counts whatever its type. A part with
// relationships is refused because a bare picture file could not stand in for it.
bool EmbedWriter::picture_leaf(std::string_view name) const {
  const auto described = m_manifest.parts.find(name);
  if (described == m_manifest.parts.end() || !described->second.rels.empty()) return false;
  const std::string lower = ascii::to_lower(name);
  return ascii::to_lower(described->second.content_type).starts_with("image/") ||
         lower.starts_with("media/") || lower.find("/media/") != std::string::npos;
}

// Looks for a picture of the document with the same bytes as the kept part and returns that
// picture's file name. No part is added and no name is taken, so callers record the result as the
// part's new name and do not queue it for copying.
std::optional<std::string> EmbedWriter::store_twin(std::string_view name) {
  if (m_store_pictures.empty() || !picture_leaf(name)) return std::nullopt;
  const auto kept = m_store.find(name);
  if (kept == m_store.end() || !kept->second) return std::nullopt;
  const auto [first, last] = m_store_pictures.equal_range(kept->second->size());
  for (auto it = first; it != last; ++it) {
    const StorePicture& picture = it->second;
    // Equal pointers settle the match without reading the bytes; the full comparison is for equal
    // content held twice.
    if (picture.bytes != kept->second && *picture.bytes != *kept->second) continue;
    // Several kept parts can match one picture, but its name is listed once.
    if (std::find(media_shared.begin(), media_shared.end(), picture.media_name) == media_shared.end())
      media_shared.push_back(picture.media_name);
    return "word/media/" + picture.file;
  }
  return std::nullopt;
}

bool EmbedWriter::reserved(std::string_view lower) {
  // The shortest pattern tested below is ".rels", five characters, so a shorter name cannot match.
  if (lower.size() < 5) return false;
  if (lower.ends_with(".rels") || lower.starts_with("docprops/") || lower.starts_with("_rels/")) return true;
  // Both ends must match: "word/header2.xml" is reserved, while "word/headers/a.png" is not.
  return (lower.starts_with("word/header") || lower.starts_with("word/footer")) && lower.ends_with(".xml");
}

// The prefix and suffix must not form a reserved pattern such as "word/header" with ".xml". Each
// number would then be refused and the loop would not end.
std::string EmbedWriter::fresh(std::string_view prefix, std::string_view suffix) {
  for (uint64_t n = 1;; ++n) {
    std::string name = std::string(prefix) + std::to_string(n) + std::string(suffix);
    if (take(ascii::to_lower(name))) return name;
  }
}

// All the names get the same number, and none is taken until the whole set is free. If only the
// second prefix's number 1 is in use, the result is number 2 for every prefix and the first
// prefix's number 1 stays free.
std::vector<std::string> EmbedWriter::fresh_set(std::span<const std::string_view> prefixes, std::string_view suffix) {
  for (uint64_t n = 1;; ++n) {
    std::vector<std::string> names;
    bool free = true;
    for (const std::string_view prefix : prefixes) {
      names.push_back(std::string(prefix) + std::to_string(n) + std::string(suffix));
      const std::string lower = ascii::to_lower(names.back());
      if (reserved(lower) || m_used.contains(lower)) free = false;
    }
    if (!free) continue;
    for (const std::string& name : names) m_used.insert(ascii::to_lower(name));
    return names;
  }
}

// Gives a kept part its name in the output: the requested one with its case kept if it is free,
// otherwise the same name with a number before the extension. The name is taken on return, so a
// second call with the same request gives a different one.
std::string EmbedWriter::alloc(std::string_view requested) {
  std::string name(requested);
  if (!package::part_name_ok(name)) {
    std::string message = "docx: a kept part has an unusable name (" + xml::esc(name) + "); it is written as " +
                          std::string(FALLBACK_NAME);
    log::warn(LOG_TARGET, message);
    warnings.push_back(std::move(message));
    name = FALLBACK_NAME;
  } else if (reserved(ascii::to_lower(name))) {
    name = FALLBACK_NAME;
  }
  if (take(ascii::to_lower(name))) return name;

  const size_t slash = name.rfind('/');
  const size_t file_at = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  // The dot is searched for in the whole name, so it must lie past the start of the file name to
  // count. In "a.b/c" the dot belongs to the folder, and in "word/.bin" it opens the file name;
  // neither has an extension here.
  const bool has_ext = dot != std::string::npos && dot > file_at;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : std::string();
  // Counters are kept per name, so later clashes go on from the last number tried. A counter
  // starts at 1 and is raised before use, so the first clash on "word/a.bin" gives "word/a_2.bin".
  uint32_t& counter = m_counters.try_emplace(name, 1).first->second;
  for (;;) {
    if (counter != UINT32_MAX) ++counter;
    std::string candidate = stem + "_" + std::to_string(counter) + ext;
    if (take(ascii::to_lower(candidate)) || counter == UINT32_MAX) return candidate;
  }
}

// ------------------------------------------------------------- copies

bool EmbedWriter::available(std::string_view name) {
  // A part can travel only if the manifest describes it and the store holds its bytes; either one
  // alone is not enough.
  const auto described = m_manifest.parts.find(name);
  if (described == m_manifest.parts.end()) return false;
  const auto it = m_store.find(name);
  if (it == m_store.end() || it->second == nullptr) return false;
  if (!xml::is_xml_part(name, described->second.content_type)) return true;
  // Whatever the document was read from, what we write is well-formed: a
  // kept XML part that is not stays out (the reader keeps none such, but a
  // document may come from elsewhere).
  const auto [tested, first] = m_well_formed.try_emplace(std::string(name), true);
  // The outcome is remembered per name, so a part reached from many objects is tested once and
  // warned about once.
  if (first) {
    if (const auto fault = xml::well_formed_error(*it->second)) {
      tested->second = false;
      std::string message = "docx: left out " + std::string(name) + ": it is not well-formed XML (" + *fault + ")";
      log::warn(LOG_TARGET, message);
      warnings.push_back(std::move(message));
    }
  }
  return tested->second;
}

bool EmbedWriter::holds_bytes(std::string_view name, const std::shared_ptr<const std::vector<uint8_t>>& bytes) const {
  const auto it = m_store.find(name);
  if (it == m_store.end() || !it->second || !bytes) return false;
  return it->second == bytes || *it->second == *bytes;
}

// Estimates what copying these roots with everything below them would add. Each part counts once
// even if reached by several paths: a 10,000-byte root with one 50,000-byte picture costs 60,000
// plus 8,192.
uint64_t EmbedWriter::tree_cost(std::span<const std::string> roots) const {
  std::vector<std::string> stack(roots.begin(), roots.end());
  std::unordered_set<std::string> seen;
  uint64_t cost = 0;
  while (!stack.empty()) {
    const std::string name = std::move(stack.back());
    stack.pop_back();
    // Past the limit the loop only drains the stack, so the walk ends and the cost covers at most
    // MAX_TREE_PARTS parts.
    if (!seen.insert(name).second || seen.size() > MAX_TREE_PARTS) continue;
    if (const auto it = m_store.find(name); it != m_store.end() && it->second) cost = add_sat(cost, it->second->size());
    cost = add_sat(cost, PART_COST);
    if (const auto it = m_manifest.parts.find(name); it != m_manifest.parts.end())
      for (const Rel& rel : it->second.rels)
        if (!rel.external) stack.push_back(rel.target);
  }
  return cost;
}

// Copies a kept part and all it reaches into parts, and returns the root's new name, or nothing if
// the root is not available. The map carries old names to new ones between calls, so passing the
// same map shares earlier copies and passing an empty one makes a separate tree. The positions of
// newly added parts are appended to indices; reused parts and picture twins are not among them.
std::optional<std::string> EmbedWriter::copy_tree(std::string_view name, Renames& names, std::vector<size_t>& indices) {
  const std::string root(name);
  if (const auto it = names.find(root); it != names.end()) return it->second;
  if (!available(root)) return std::nullopt;
  if (auto twin = store_twin(root)) {
    names.emplace(root, *twin);
    return twin;
  }
  const std::string root_name = alloc(root);
  // A part enters the map when its name is chosen, before its own relationships are followed. A
  // cycle back to it then finds the name instead of copying the part again without end.
  names.emplace(root, root_name);
  std::vector<std::string> stack{root};
  while (!stack.empty()) {
    const std::string at = std::move(stack.back());
    stack.pop_back();
    const auto entry = m_manifest.parts.find(at);
    const auto bytes = m_store.find(at);
    const auto renamed = names.find(at);
    if (entry == m_manifest.parts.end() || bytes == m_store.end() || !bytes->second || renamed == names.end()) continue;
    const std::string new_name = renamed->second;
    PartRels rels;
    for (const Rel& rel : entry->second.rels) {
      if (rel.external) {
        rels.add_with_id(rel.id, rel.rel_type, rel.target, true);
        continue;
      }
      std::string target;
      if (const auto done = names.find(rel.target); done != names.end()) {
        target = done->second;
      } else if (!available(rel.target)) {
        // Only this relationship is dropped. The part that holds it is still written.
        continue;
      } else if (auto twin = store_twin(rel.target)) {
        target = std::move(*twin);
        names.emplace(rel.target, target);
      } else {
        target = alloc(rel.target);
        names.emplace(rel.target, target);
        stack.push_back(rel.target);
      }
      // The old id is kept because the part's bytes are copied as they are and still refer to it.
      // The target is worked out again, since either end may have been renamed.
      rels.add_with_id(rel.id, rel.rel_type, package::relative(new_name, target), false);
    }
    const std::string& type = entry->second.content_type;
    // Taken before the push, so it is the position the new part is about to get.
    indices.push_back(parts.size());
    parts.push_back({new_name, *bytes->second, type.empty() ? std::string(OCTET_STREAM) : type, std::move(rels)});
  }
  return root_name;
}

// Record lines hold a scope, a relationship type and a kept part name; lines of another shape or
// scope are passed over. The shared map is used, so a root named in several scopes is copied once
// and related to from each of them.
void EmbedWriter::custom_xml_rels(std::string_view scope, PartRels& rels) {
  const auto it = m_store.find(CUSTOM_XML_KEY);
  if (it == m_store.end()) return;
  const std::string text = embed::record_text(it->second);
  for (const std::string& line : lines_of(text, MAX_CUSTOM_XML_LINES)) {
    const auto fields = fields_of(line);
    if (fields.size() != 3 || fields[0] != scope || !package::rel_is(fields[1], uri::REL_CUSTOM_XML)) continue;
    std::vector<size_t> unused;
    const auto name = copy_tree(fields[2], renames, unused);
    if (!name) continue;
    // Scope "D" holds the body's relationships, whose targets are relative to the body's folder.
    // For other scopes the full part name is used as it is.
    rels.add(fields[1], scope == "D" ? package::relative(MAIN_PART, *name) : *name, false);
  }
}

void EmbedWriter::document_parts(PartRels& rels) {
  if (const auto it = m_store.find(DOCUMENT_PARTS_KEY); it != m_store.end()) {
    const std::string text = embed::record_text(it->second);
    for (const std::string& line : lines_of(text, MAX_DOCUMENT_PART_LINES)) {
      // Here a line holds a relationship type and a kept part name, and both must be present.
      const auto fields = fields_of(line);
      if (fields.size() != 2 || fields[0].empty() || fields[1].empty()) continue;
      std::vector<size_t> unused;
      const auto name = copy_tree(fields[1], renames, unused);
      if (!name) {
        // A part that is not well-formed was said when it was tested.
        if (const auto tested = m_well_formed.find(std::string(fields[1])); tested == m_well_formed.end() || tested->second)
          warnings.push_back("docx: left out " + std::string(fields[1]) + ": its kept bytes are missing");
        continue;
      }
      rels.add(fields[0], package::relative(MAIN_PART, *name), false);
    }
  }
  // This record copies nothing. Each line names a part and the reason it was left out, and becomes
  // a warning; an empty reason is accepted, an empty name is not.
  if (const auto it = m_store.find(LEFT_OUT_KEY); it != m_store.end()) {
    const std::string text = embed::record_text(it->second);
    for (const std::string& line : lines_of(text, MAX_DOCUMENT_PART_LINES)) {
      const auto fields = fields_of(line);
      if (fields.size() != 2 || fields[0].empty()) continue;
      warnings.push_back("docx: left out " + std::string(fields[0]) + " (" + std::string(fields[1]) + ")");
    }
  }
}

// ------------------------------------------------------------ id rewriting

namespace embed {

// Returns the record as well-formed text, with tabs and line ends untouched so it can still be
// split into lines and fields. Null bytes give an empty string, which yields no lines.
std::string record_text(const std::shared_ptr<const std::vector<uint8_t>>& bytes) {
  if (!bytes) return {};
  const std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // Escaping would also rewrite markup characters; only the replacement of
  // ill-formed sequences is wanted here, so it is done by hand.
  std::string out;
  out.reserve(raw.size());
  size_t i = 0;
  while (i < raw.size()) {
    const auto b = static_cast<uint8_t>(raw[i]);
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    bool ok = len != 0 && i + len <= raw.size();
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<uint8_t>(raw[i + k]) & 0xC0) == 0x80;
    if (ok) {
      out.append(raw.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      // Moves on by a single byte, so a good character right after a bad byte survives: 41 FF 42
      // becomes "A", the replacement character and "B". A three-byte sequence cut off after two
      // bytes gives two replacements.
      ++i;
    }
  }
  return out;
}

namespace {
// Goes by the prefix as written, not by the namespace it is bound to, so "r:embed", "r:id" and any
// other "r:" attribute count alike.
bool is_rel_id_attr(std::string_view name) { return (name.size() >= 2 && name.starts_with("r:")) || name == "o:relid"; }
}  // namespace

// Appends each distinct value once, an element's own before those of its children. The list is
// what embedded_xml requires to be mapped before the markup may be written.
void rel_attr_values(const El& el, std::vector<std::string>& ids, uint32_t depth) {
  if (depth > MAX_DEPTH) return;
  for (const Attr& a : el.attrs)
    if (is_rel_id_attr(a.name) && std::find(ids.begin(), ids.end(), a.value) == ids.end()) ids.push_back(a.value);
  for (const El& c : el.els()) rel_attr_values(c, ids, depth + 1);
}

// Each value is looked up once in the old-to-new map, so ids can trade places: with rId1 to rId2
// and rId2 to rId1, neither is changed twice. A value with no entry stays as it is.
void set_rel_ids(El& el, const std::unordered_map<std::string, std::string>& ids, uint32_t depth) {
  if (depth > MAX_DEPTH) return;
  for (Attr& a : el.attrs)
    if (is_rel_id_attr(a.name))
      if (const auto it = ids.find(a.value); it != ids.end()) a.value = it->second;
  for (Node& n : el.nodes)
    if (El* c = n.el()) set_rel_ids(*c, ids, depth + 1);
}

// Works on the raw text instead of parsing it, so everything outside the relId values comes out
// byte for byte. With "rId5" mapped to "rId12", relId="rId5" becomes relId="rId12".
std::vector<uint8_t> patch_rel_ids(std::span<const uint8_t> bytes,
                                   const std::unordered_map<std::string, std::string>& ids) {
  constexpr std::string_view KEY = "relId=\"";
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const size_t hit = text.find(KEY, at);
    if (hit == std::string_view::npos) break;
    const size_t value_at = hit + KEY.size();
    out.append(text.substr(at, value_at - at));
    size_t end = text.find('"', value_at);
    // Without a closing quote the value runs to the end of the input, which also ends the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string value(text.substr(value_at, end - value_at));
    const auto it = ids.find(value);
    out.append(it != ids.end() && valid_utf8(value) ? it->second : value);
    // The closing quote is not part of the value; it is copied with the next stretch of text or
    // with the rest after the loop.
    at = end;
  }
  if (at < text.size()) out.append(text.substr(at));
  return {out.begin(), out.end()};
}

void set_size_attrs(El& el, float width, float height) {
  const auto emu = [](float v) {
    // Lengths are held between 0 and 14,400 points, at most 182,880,000 EMU, and a value that is
    // not finite becomes 0. Only attributes already on the element are changed; none is added.
    const float p = std::isfinite(v) && v > 0 ? std::min(v, 14'400.0f) : 0.0f;
    return emu_text(static_cast<double>(p));
  };
  const std::string cx = emu(width), cy = emu(height);
  for (Attr& a : el.attrs) {
    if (a.name == "cx") a.value = cx;
    else if (a.name == "cy") a.value = cy;
  }
}

// Two decimals at most, without trailing zeros: 12.5 gives "12.5" and 3 gives "3". The clamp also
// bounds the text to nine characters, well within the buffer.
std::string pt(float value) {
  const double v = std::isfinite(value) ? std::clamp(static_cast<double>(value), -14'400.0, 14'400.0) : 0.0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s(buf);
  while (s.ends_with('0')) s.pop_back();
  // The zeros are stripped first and stop at the point, so 100.00 becomes "100" and not "1". A
  // small negative such as -0.001 prints as "-0.00" and is left as "-0", which the next line turns
  // into "0".
  if (s.ends_with('.')) s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// Drops the declarations that size, place or turn the shape, keeps the others as written and in
// order, and appends new ones. At 100 by 50 points, placed at 20, 30 and not turned,
// "position:absolute;width:10pt;z-index:1" becomes
// "position:absolute;z-index:1;margin-left:20pt;margin-top:30pt;width:100pt;height:50pt".
std::string vml_style_with(std::string_view style, float width, float height, const doc::Float& fl) {
  const auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
      s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
      s.remove_suffix(1);
    return s;
  };
  struct Decl {
    std::string_view text;
    std::string name;
    std::string_view value;
  };
  // Two passes are needed because the position may be declared after the offsets, and whether
  // those are dropped depends on it.
  std::vector<Decl> decls;
  bool absolute = false;
  size_t start = 0;
  while (start <= style.size()) {
    size_t end = style.find(';', start);
    if (end == std::string_view::npos) end = style.size();
    const std::string_view decl = trim(style.substr(start, end - start));
    const size_t colon = decl.find(':');
    const std::string name = colon == std::string_view::npos ? std::string() : ascii::to_lower(trim(decl.substr(0, colon)));
    const std::string_view value = colon == std::string_view::npos ? std::string_view() : trim(decl.substr(colon + 1));
    if (name == "position" && ascii::iequals(value, "absolute")) absolute = true;
    // A declaration without a colon is kept with an empty name, so it matches none of the names
    // filtered out below.
    if (!decl.empty()) decls.push_back({decl, name, value});
    start = end + 1;
  }
  std::vector<std::string> out;
  for (const Decl& d : decls) {
    if (d.name == "flip" || d.name == "width" || d.name == "height" || d.name == "rotation") continue;
    // A shape that is not absolutely placed keeps its own offsets, as no new ones are written for
    // it.
    if (absolute && (d.name == "top" || d.name == "left" || d.name == "margin-top" || d.name == "margin-left")) continue;
    out.emplace_back(d.text);
  }
  if (absolute) {
    out.push_back("margin-left:" + pt(fl.x) + "pt");
    out.push_back("margin-top:" + pt(fl.y) + "pt");
  }
  out.push_back("width:" + pt(width > 0 ? width : 0.0f) + "pt");
  out.push_back("height:" + pt(height > 0 ? height : 0.0f) + "pt");
  const float rot = normalized_rot(fl.rot);
  // A zero angle needs no declaration, since any old rotation was already dropped above.
  if (rot != 0) out.push_back("rotation:" + pt(rot));
  if (fl.flip_h || fl.flip_v)
    out.push_back(std::string("flip:") + (fl.flip_h && fl.flip_v ? "x y" : fl.flip_h ? "x" : "y"));
  std::string joined;
  for (size_t k = 0; k < out.size(); ++k) {
    if (k) joined += ';';
    joined += out[k];
  }
  return joined;
}

void set_crop(El& el, const std::array<float, 4>& crop, uint32_t depth) {
  if (depth > MAX_DEPTH) return;
  if (el.name != "pic:blipFill") {
    for (Node& n : el.nodes)
      if (El* c = n.el()) set_crop(*c, crop, depth + 1);
    return;
  }
  // The old rectangle goes first in every case, so a crop of all zeros removes the cropping and a
  // new one does not end up beside it.
  std::erase_if(el.nodes, [](const Node& n) { return n.el() && n.el()->name == "a:srcRect"; });
  if (std::none_of(crop.begin(), crop.end(), [](float v) { return v > 0; })) return;
  El rect("a:srcRect");
  const std::string_view names[4] = {"l", "t", "r", "b"};
  for (size_t k = 0; k < 4; ++k) {
    // The crop holds fractions in the order left, top, right, bottom, written in thousandths of a
    // percent: 0.25 becomes "25000". A value that is not finite counts as no crop on that side.
    const float f = std::isfinite(crop[k]) ? std::clamp(crop[k], 0.0f, 1.0f) : 0.0f;
    rect.attrs.push_back({std::string(names[k]), std::to_string(static_cast<int64_t>(std::round(f * 100'000.0f)))});
  }
  // The source rectangle follows the picture reference.
  auto at = std::find_if(el.nodes.begin(), el.nodes.end(), [](const Node& n) { return n.el() && n.el()->name == "a:blip"; });
  el.nodes.insert(at == el.nodes.end() ? el.nodes.begin() : at + 1, Node(std::move(rect)));
}

std::string declare_kept_ns(std::string text, size_t root_name_size) {
  // The part's root declares the body namespaces; the few extension ones
  // only kept markup uses are declared on the markup's own root.
  std::string decls;
  for (const uri::NsPair& ns : uri::KEPT_MARKUP_NS) {
    const std::string tag = std::string(ns.prefix) + ":";
    // A plain text search for the prefix at the start of a tag or attribute. A match inside
    // ordinary text merely adds a declaration that is not used.
    if (text.find("<" + tag) == std::string::npos && text.find(" " + tag) == std::string::npos) continue;
    decls += " xmlns:" + std::string(ns.prefix) + "=\"" + xml::esc(ns.uri) + "\"";
  }
  // The text must start with the root's tag. For "w:object" the size is 8, so the declarations go
  // in at position 9, right after the name and before any attribute.
  if (!decls.empty() && text.size() > root_name_size) text.insert(1 + root_name_size, decls);
  return text;
}

// An empty value clears an attribute that exists but does not create one that is missing.
void set_attr(El& el, std::string_view name, std::string_view value) {
  for (Attr& a : el.attrs)
    if (a.name == name) {
      a.value = std::string(value);
      return;
    }
  if (!value.empty()) el.attrs.push_back({std::string(name), std::string(value)});
}

namespace {

// The extension that only says to use the picture's own resolution; it
// holds nothing of the bytes.
constexpr std::string_view LOCAL_DPI_EXT = "{28A0092B-C50C-407E-A947-70E740481C1C}";
// Extensions with this id are removed like other unknown ones; it is told apart only so the
// warning can name what was lost.
constexpr std::string_view SVG_EXT = "{96DAC541-7B7A-43D3-8B79-37D633B846F1}";

void repoint_blip(El& blip, std::string_view rel_id, Repointed& out) {
  // The link is removed because it leads to the source of the old picture, not to the new bytes.
  std::erase_if(blip.attrs, [&](const Attr& a) {
    if (a.name != "r:link") return false;
    out.link = true;
    return true;
  });
  set_attr(blip, "r:embed", rel_id);
  for (Node& n : blip.nodes) {
    El* list = n.el();
    if (!list || list->name != "a:extLst") continue;
    // Extensions can carry other renderings of the old picture, which a reader could show in place
    // of the new bytes. So all but the resolution hint are removed, and the flags record which
    // kind was lost.
    std::erase_if(list->nodes, [&](const Node& e) {
      const El* ext = e.el();
      if (!ext || ext->name != "a:ext") return false;
      const std::string_view id = ext->attr("uri").value_or("");
      if (id == LOCAL_DPI_EXT) return false;
      (id == SVG_EXT ? out.svg : out.layers) = true;
      return true;
    });
  }
  // Removing extensions can leave their list empty, and an empty list is not worth writing.
  std::erase_if(blip.nodes, [](const Node& n) { return n.el() && n.el()->name == "a:extLst" && n.el()->els().empty(); });
}

}  // namespace

// Only a blip directly inside a picture fill is changed, and every such fill in the tree gets the
// same id. What was dropped at any level is gathered into the result so the caller can warn once.
Repointed repoint_picture(El& el, std::string_view rel_id, uint32_t depth) {
  Repointed out;
  if (depth > MAX_DEPTH) return out;
  for (Node& n : el.nodes) {
    El* c = n.el();
    if (!c) continue;
    if ((el.name == "pic:blipFill" || el.name == "a:blipFill") && c->name == "a:blip") {
      repoint_blip(*c, rel_id, out);
      continue;
    }
    const Repointed below = repoint_picture(*c, rel_id, depth + 1);
    out.svg |= below.svg;
    out.layers |= below.layers;
    out.link |= below.link;
  }
  return out;
}

}  // namespace embed

// ------------------------------------------------------- kept markup

std::optional<std::string> Writer::embedded_xml(const doc::Embedded& kept, PartRels& rels,
                                                const std::optional<KeptResize>& resize) {
  EmbedWriter& ew = *embed;
  if (ew.markup_budget < kept.xml.size()) {
    warnings.emplace_back("docx: too much embedded-object markup; the rest is left out");
    return std::nullopt;
  }
  // Charged before parsing, so markup that turns out to be unusable still counts against the
  // document's limit.
  ew.markup_budget -= kept.xml.size();
  auto parsed = xml::parse(kept.xml);
  if (!parsed) return std::nullopt;
  El& root = *parsed;

  // A picture whose bytes were changed keeps its markup but shows the new
  // bytes: its references point at them under an id no kept one can have.
  const std::string* picture = resize ? resize->picture_file : nullptr;
  // XML 1.0 does not allow this character, so no id in kept markup can equal this one. It is a
  // placeholder that set_rel_ids must replace before the markup is written out.
  const std::string new_picture_id = "\x01picture";
  if (picture) {
    const embed::Repointed dropped = embed::repoint_picture(root, new_picture_id, 0);
    std::vector<std::string_view> what;
    if (dropped.svg) what.emplace_back("its SVG form");
    if (dropped.layers) what.emplace_back("the layers of its artistic effects");
    if (dropped.link) what.emplace_back("its link to the picture's source file");
    if (!what.empty()) {
      std::string list(what[0]);
      for (size_t k = 1; k < what.size(); ++k) list += (k + 1 == what.size() ? " and " : ", ") + std::string(what[k]);
      warnings.push_back(fmt::format(
          "docx: a picture whose bytes were changed is written without {} kept from the file it was read from", list));
    }
  }

  std::vector<std::string> ids;
  // Collected after the repointing, so an id that only the old picture used is no longer in the
  // list and its part need not be copied.
  embed::rel_attr_values(root, ids, 0);
  // The placeholder has no entry among the kept relationships and would fail the check below.
  if (picture) std::erase(ids, new_picture_id);
  if (!ids.empty()) {
    const auto can_travel = [&](const std::string& id) {
      return std::any_of(kept.rels.begin(), kept.rels.end(), [&](const doc::EmbeddedRef& r) {
        return r.rel_id == id && (r.external || ew.available(r.rel_target));
      });
    };
    // Checked before anything is copied, so an object that is bound to fail leaves no stray parts
    // or relationships behind.
    if (kept.rels.empty() || !std::all_of(ids.begin(), ids.end(), can_travel)) {
      warnings.emplace_back("docx: an embedded object's parts are missing; it is left out");
      return std::nullopt;
    }
  }

  std::vector<std::string> roots;
  for (const doc::EmbeddedRef& r : kept.rels)
    if (!r.external) roots.push_back(r.rel_target);
  EmbedWriter::Renames own;
  EmbedWriter::Renames* names = &ew.renames;
  // Pictures alone are shared; an object with data of its own keeps its
  // own copy.
  const bool pictures_only =
      std::all_of(roots.begin(), roots.end(), [&](const std::string& r) { return ew.picture_leaf(r); });
  // The first object to use a tree copies it through the shared map; a later one that meets the
  // same root gets its own copy if the budget covers it. When it does not, the object shares the
  // earlier copy and is still written.
  if (!pictures_only &&
      std::any_of(roots.begin(), roots.end(), [&](const std::string& r) { return ew.renames.contains(r); })) {
    const uint64_t cost = ew.tree_cost(roots);
    if (ew.copy_budget >= cost) {
      ew.copy_budget -= cost;
      names = &own;
    }
  }

  std::unordered_map<std::string, std::string> id_map;
  std::vector<size_t> indices;
  for (const doc::EmbeddedRef& r : kept.rels) {
    // The old bytes, and what only they used, stay behind.
    if (picture && std::find(ids.begin(), ids.end(), r.rel_id) == ids.end()) continue;
    std::string new_id;
    if (r.external) {
      new_id = rels.add(r.rel_type, r.rel_target, true);
    } else {
      const auto name = ew.copy_tree(r.rel_target, *names, indices);
      // Not fatal yet: the markup may never mention this relationship. The check after the loop
      // decides whether a needed one was lost.
      if (!name) continue;
      new_id = rels.add(r.rel_type, package::relative(MAIN_PART, *name), false);
    }
    id_map.insert_or_assign(r.rel_id, std::move(new_id));
  }
  if (!std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return id_map.contains(id); })) {
    warnings.emplace_back("docx: an embedded object lost a part; it is left out");
    return std::nullopt;
  }
  // Diagram data names relationships of the body by id inside its own bytes, so it needs the same
  // rewriting as the markup. The indices cover only parts copied for this object.
  for (const size_t index : indices) {
    ExtraPart& part = ew.parts[index];
    if (part.content_type.find("diagramData") != std::string::npos) part.bytes = embed::patch_rel_ids(part.bytes, id_map);
  }
  // Added after the diagram data is patched and before the markup is rewritten, which turns the
  // placeholder into a real id. The target is relative to the body's folder.
  if (picture) id_map.insert_or_assign(new_picture_id, rels.add(uri::REL_IMAGE, "media/" + *picture, false));
  embed::set_rel_ids(root, id_map, 0);
  if (resize && resize->model) merge_model_parts(root, *resize->model, resize->changed);
  // A kept drawing's description goes with its part (merge_model_parts).
  if (resize)
    resize_object(root, resize->w, resize->h, resize->fl,
                  resize->drawing ? std::nullopt : std::optional<std::string_view>(resize->alt), 0);
  if (resize && resize->crop) embed::set_crop(root, *resize->crop, 0);
  std::string markup = embed::declare_kept_ns(root.to_xml(), root.name.size());
  // Whatever the model was made from, what we write is well-formed.
  if (const auto fault = xml::markup_error(markup)) {
    warnings.push_back("docx: an object's kept markup is not well-formed XML (" + *fault +
                       "); it is written from the model or left out");
    return std::nullopt;
  }
  return markup;
}

void Writer::resize_object(El& el, float width, float height, const doc::Float& fl,
                           std::optional<std::string_view> alt, uint32_t depth) {
  if (depth > MAX_DEPTH) return;
  const std::string_view name = el.name;
  const float rot = normalized_rot(fl.rot);
  if (name == "a:xfrm") {
    // The old values are removed first because a shape that is not turned or flipped may need none
    // of these, and a stale one would stay in force.
    remove_attrs(el, {"rot", "flipH", "flipV"});
    for (auto& [n, v] : story::spin_attrs(rot, fl.flip_h, fl.flip_v)) el.attrs.push_back({n, v});
    for (Node& n : el.nodes)
      if (El* c = n.el(); c && c->name == "a:ext") embed::set_size_attrs(*c, width, height);
  } else if (name == "v:shape") {
    for (Attr& a : el.attrs)
      if (a.name == "style") {
        a.value = embed::vml_style_with(a.value, width, height, fl);
        break;
      }
    // Without a value the kept description stays; an empty one clears it.
    if (alt) embed::set_attr(el, "alt", *alt);
  } else if (name == "wp:docPr") {
    // One piece of kept markup can be written several times, so each writing gets a new id and the
    // drawings do not share one.
    const std::string id = fresh_drawing_id();
    for (Attr& a : el.attrs)
      if (a.name == "id") {
        a.value = id;
        break;
      }
    if (alt) embed::set_attr(el, "descr", *alt);
  } else if (name == "wp:extent") {
    embed::set_size_attrs(el, width, height);
  } else if (name == "wp:inline" || name == "wp:anchor") {
    const auto is = [](const Node& n, std::string_view what) { return n.el() && n.el()->name == what; };
    const bool has_effect = std::any_of(el.nodes.begin(), el.nodes.end(), [&](const Node& n) { return is(n, "wp:effectExtent"); });
    const auto extent = std::find_if(el.nodes.begin(), el.nodes.end(), [&](const Node& n) { return is(n, "wp:extent"); });
    // A turned drawing needs room beyond its extent. The element is inserted empty and directly
    // after the extent; the loop at the end of this function then reaches it as a child, and the
    // next branch fills in its four sides.
    if (!has_effect && rot != 0 && extent != el.nodes.end()) el.nodes.insert(extent + 1, Node(El("wp:effectExtent")));
  } else if (name == "wp:effectExtent") {
    // Worked out from the new size, angle and effect in the order left, top, right, bottom, so
    // kept values for the old size do not survive.
    const std::array<int64_t, 4> e = effect_extent_emu(fl.effect, rot, width, height);
    remove_attrs(el, {"l", "t", "r", "b"});
    el.attrs.push_back({"l", units::n(e[0])});
    el.attrs.push_back({"t", units::n(e[1])});
    el.attrs.push_back({"r", units::n(e[2])});
    el.attrs.push_back({"b", units::n(e[3])});
  }
  for (Node& n : el.nodes)
    if (El* c = n.el()) resize_object(*c, width, height, fl, alt, depth + 1);
}

}  // namespace brivel::docx::write
