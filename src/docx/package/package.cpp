/*
 * Loads a zip archive into a map of parts by name and answers lookups on it. Package::open reads
 * the entries one by one under a limit per part and one for the package, and notes in `damaged`
 * and `too_large` why a part was left out. find is the lookup behind get, damage and xml, and xml
 * in turn serves read_rels and ContentTypes::read. The helpers at the end convert between part
 * names and relationship targets: resolve turns a target into a name, relative does the reverse.
 */
#include "docx/package/package.h"

#include "base/ascii.h"
#include "base/log.h"
#include "docx/xml/parse.h"
#include "docx/xml/utf8.h"
#include "docx/zip/zip_reader.h"

#include <algorithm>

namespace brivel::docx {

namespace {

constexpr std::string_view LOG_TARGET = "brivel_docx::package";

// Makes "/word/document.xml" and "word/document.xml" the same key; open stores names in this form,
// so lookups must bring theirs to it too.
std::string_view strip_slashes(std::string_view name) {
  while (name.starts_with('/')) name.remove_prefix(1);
  return name;
}

// A name as it may safely appear in a log line: control characters and
// quotes escaped.
std::string printable(std::string_view name) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    // A quote, 0x22, comes out as \x22. The backslash is escaped as well, so an escape in the log
    // cannot be confused with the same characters in a name. Bytes from 0x80 up pass through,
    // which keeps UTF-8 names legible.
    if (b < 0x20 || b == 0x7F || c == '"' || c == '\\') {
      out += "\\x";
      out.push_back(HEX[b >> 4]);
      out.push_back(HEX[b & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void warn(const std::string& message) { log::warn(LOG_TARGET, message); }

// What is wrong with an entry's name, when something is: bytes that are not
// UTF-8 where its flag says they are, or a local header that names it
// differently from the directory (a byte changed in one of them).
std::optional<std::string> name_fault(const zip::Entry& entry, const zip::EntryData& data) {
  const auto as_text = [&](std::span<const uint8_t> raw) {
    const std::string_view bytes(reinterpret_cast<const char*>(raw.data()), raw.size());
    return entry.utf8_name() ? xml::lossy(bytes) : zip::cp437_to_utf8(raw);
  };
  // Compares the raw bytes, before any decoding, so that two different byte strings which decode
  // to the same text still count as different.
  if (!std::ranges::equal(entry.raw_name, data.local_name))
    return "the archive's directory calls it \"" + printable(entry.name) + "\", its local header \"" +
           printable(as_text(data.local_name)) + "\"";
  const std::string_view raw(reinterpret_cast<const char*>(entry.raw_name.data()), entry.raw_name.size());
  if (entry.utf8_name() && !xml::valid_utf8(raw)) return "\"" + printable(entry.name) + "\" is not valid UTF-8";
  return std::nullopt;
}

std::string_view folder_of(std::string_view name) {
  // A part at the top of the package has the empty folder.
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash);
}

}  // namespace

// ------------------------------------------------------------------ Package

std::expected<Package, DocxError> Package::open(std::span<const uint8_t> bytes) {
  auto archive = zip::ZipReader::open(bytes);
  if (!archive) return std::unexpected(archive.error());
  const auto& entries = archive->entries();
  if (entries.size() > package::MAX_ENTRIES)
    return std::unexpected(DocxError::limit(std::to_string(entries.size()) + " zip entries"));

  Package package;
  uint64_t total = 0;
  for (size_t index = 0; index < entries.size(); ++index) {
    const zip::Entry& entry = entries[index];
    // Guards the subtraction: `total` is unsigned, and a difference below zero would wrap round to
    // a huge allowance.
    const uint64_t left = total > package::MAX_PACKAGE_BYTES ? 0 : package::MAX_PACKAGE_BYTES - total;
    const uint64_t cap = std::min(package::MAX_PART_BYTES, left);

    // A failure here costs this one entry, not the file. The reason is kept under the part's name,
    // so that damage can later tell a broken part from an absent one.
    auto data = archive->locate(index);
    if (!data) {
      warn("docx: skipping unreadable zip entry " + std::to_string(index) + ": " + data.error().detail());
      if (const std::string_view name = strip_slashes(entry.name); package::part_name_ok(name))
        package.damaged.insert_or_assign(std::string(name), data.error().detail());
      continue;
    }
    if (entry.name.ends_with('/') || entry.name.ends_with('\\')) continue;  // a directory

    const std::string_view name = strip_slashes(entry.name);
    if (!package::part_name_ok(name)) {
      // Said in the read's report too: the part it holds may be one the
      // document needs ("word//styles.xml").
      std::string message = "docx: skipping zip entry " + std::to_string(index) + " with the unsafe part name \"" +
                            printable(entry.name) + "\"";
      warn(message);
      package.warnings.push_back(std::move(message));
      continue;
    }
    if (auto fault = name_fault(entry, *data)) {
      // The part is read under the name the directory gives; whatever
      // should have named it will find it missing, so the read says why.
      std::string message = "docx: zip entry " + std::to_string(index) + " has a damaged name: " + *fault;
      warn(message);
      package.warnings.push_back(std::move(message));
    }
    // This tests the size the directory declares, before anything is decompressed. The real size
    // is tested after reading, since the two can differ.
    if (entry.size > package::MAX_PART_BYTES) {
      // Left out unread: whether that costs the file is the reader's call
      // (only the main document does).
      warn("docx: zip entry " + printable(name) + " declares " + std::to_string(entry.size) + " bytes; left out");
      package.too_large.insert_or_assign(std::string(name), TooLarge{entry.size, false});
      continue;
    }

    // One byte more than allowed is asked for, so that an oversized part shows itself: with a cap
    // of 10, a result of 11 bytes is past the limit, while one of 10 just fits. The declared size
    // merely sets the first buffer, itself capped by INITIAL_PART_BUFFER.
    auto part = zip::ZipReader::read(*data, cap + 1, std::min(entry.size + 1, package::INITIAL_PART_BUFFER));
    if (!part) {
      warn("docx: zip entry " + printable(name) + " unreadable: " + part.error().detail());
      package.damaged.insert_or_assign(std::string(name), part.error().detail());
      continue;
    }
    if (part->size() > cap) {
      // Past what all parts together may hold: the package as a whole is
      // too large.
      if (cap < package::MAX_PART_BYTES)
        return std::unexpected(DocxError::limit("the package decompresses past its size limit at part " +
                                                std::string(name)));
      // Reached only when `cap` was the full limit for one part, so this part alone is too large
      // and the others can still be read.
      warn("docx: zip entry " + printable(name) + " decompresses past the size limit; left out");
      package.too_large.insert_or_assign(std::string(name), TooLarge{entry.size, true});
      continue;
    }

    // Sticks at the maximum instead of wrapping, which would hand out the allowance again. When a
    // name appears twice, both copies count, though one is kept.
    total = total + part->size() < total ? UINT64_MAX : total + part->size();
    auto [it, inserted] = package.parts.try_emplace(std::string(name));
    if (!inserted) warn("docx: zip entry " + printable(name) + " appears more than once; the later one is kept");
    it->second = std::move(*part);
  }
  return package;
}

package::PartBytes::Shared package::PartBytes::shared() const {
  // Lets callers use the pointer without a null test; the objects without bytes share this one
  // empty vector.
  static const Shared EMPTY = std::make_shared<const std::vector<uint8_t>>();
  return m_bytes ? m_bytes : EMPTY;
}

const package::PartBytes* Package::find(std::string_view name) const {
  name = strip_slashes(name);
  // The exact name goes first, as it is the quick case and decides between names that differ only
  // in case. Failing that, the first match in map order is taken whatever its case. The pointer
  // leads into the map and lasts as long as that entry.
  if (auto it = parts.find(name); it != parts.end()) return &it->second;
  for (const auto& [part_name, bytes] : parts)
    if (ascii::iequals(part_name, name)) return &bytes;
  return nullptr;
}

std::optional<std::span<const uint8_t>> Package::get(std::string_view name) const {
  if (const package::PartBytes* bytes = find(name)) return bytes->span();
  // Says that the part is absent; a part that is there but holds no bytes does not end here.
  return std::nullopt;
}

std::optional<DocxError> Package::damage(std::string_view name) const {
  name = strip_slashes(name);
  // A readable part outranks any note about its name: an archive may hold the same name twice, one
  // copy broken and one good.
  if (find(name)) return std::nullopt;
  auto large = too_large.find(name);
  if (large == too_large.end())
    large = std::find_if(too_large.begin(), too_large.end(), [&](const auto& entry) { return ascii::iequals(entry.first, name); });
  if (large != too_large.end()) {
    if (large->second.by_decompressing)
      return DocxError::limit("part " + large->first + " decompresses past the size limit");
    return DocxError::limit("part " + large->first + " declares " + std::to_string(large->second.declared) + " bytes");
  }
  auto it = damaged.find(name);
  if (it == damaged.end())
    it = std::find_if(damaged.begin(), damaged.end(), [&](const auto& entry) { return ascii::iequals(entry.first, name); });
  if (it == damaged.end()) return std::nullopt;
  return DocxError::damaged_part(it->first, it->second);
}

// There are three outcomes: an error when the part was left out for a known reason or does not
// parse, an empty optional when the package has no such part, and otherwise the root element.
// Callers must test both layers.
std::expected<std::optional<El>, DocxError> Package::xml(std::string_view name, xml::Leniency* noted) const {
  const auto bytes = get(name);
  if (!bytes) {
    if (auto why = damage(name)) return std::unexpected(std::move(*why));
    return std::optional<El>{};
  }
  xml::Leniency ignored;
  auto root = xml::parse_noting(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                noted ? *noted : ignored);
  if (!root) return std::unexpected(root.error());
  return std::optional<El>(std::move(*root));
}

// For callers that can go on without relationships: a failure is logged and gives an empty set.
// Those that must tell a broken part from a missing one call read_rels.
Rels Package::rels(std::string_view source) const {
  auto rels = read_rels(source);
  if (rels) return std::move(*rels);
  warn("docx: ignoring unreadable relationships " + package::rels_part_name(strip_slashes(source)) + ": " +
       rels.error().to_string());
  return {};
}

std::expected<Rels, DocxError> Package::read_rels(std::string_view source, xml::Leniency* noted) const {
  source = strip_slashes(source);
  const std::string rels_name = package::rels_part_name(source);
  Rels rels;
  const auto root = xml(rels_name, noted);
  if (!root) return std::unexpected(root.error());
  // Having no relationships part is normal and means that the source has no relationships.
  if (!*root) return rels;
  const std::string_view folder = folder_of(source);
  for (const El& el : (*root)->els()) {
    if (el.local() != "Relationship") continue;
    const auto id = el.attr("Id");
    const auto target = el.attr("Target");
    if (!id || !target) continue;
    Rel rel;
    rel.id = std::string(*id);
    const auto mode = el.attr("TargetMode");
    rel.external = mode && ascii::iequals(*mode, "External");
    // An external target is kept as written. An internal one becomes a part name, ready for find:
    // "media/image1.png" in the relationships of "word/document.xml" becomes
    // "word/media/image1.png".
    rel.target = rel.external ? std::string(*target) : package::resolve(folder, *target);
    rel.rel_type = std::string(el.attr("Type").value_or(""));
    rels.add(std::move(rel));
  }
  return rels;
}

// ------------------------------------------------------------------ Rels

void Rels::add(Rel rel) {
  // The index grows only while it covers the whole list; once `list` has been changed in length
  // directly, it stays behind and by_id searches instead. Positions are stored in 32 bits, hence
  // the second test. The first holder of an Id keeps its place, and the Id must be copied before
  // `rel` is moved from.
  if (m_indexed == list.size() && list.size() < UINT32_MAX) {
    m_first.try_emplace(rel.id, static_cast<uint32_t>(list.size()));
    ++m_indexed;
  }
  list.push_back(std::move(rel));
}

const Rel* Rels::by_id(std::string_view id) const {
  // The index answers only while the list is as `add` left it; a list
  // assigned or changed directly is searched.
  if (m_indexed == list.size()) {
    const auto it = m_first.find(id);
    if (it == m_first.end()) return nullptr;
    // A hit is checked against the list, since an Id may have been changed in place without
    // altering the length; if it no longer fits, the search below decides.
    if (it->second < list.size() && list[it->second].id == id) return &list[it->second];
  }
  for (const Rel& rel : list)
    if (rel.id == id) return &rel;
  return nullptr;
}

const Rel* Rels::by_type(std::string_view rel_type) const {
  for (const Rel& rel : list)
    if (package::rel_is(rel.rel_type, rel_type)) return &rel;
  return nullptr;
}

// ------------------------------------------------------------------ ContentTypes

ContentTypes ContentTypes::read(const Package& package) {
  ContentTypes types;
  const auto root = package.xml("[Content_Types].xml");
  // With empty maps, kept_content_type falls back on what the relationship and the extension
  // imply.
  if (!root) {
    warn("docx: ignoring unreadable [Content_Types].xml: " + root.error().to_string());
    return types;
  }
  if (!*root) return types;
  for (const El& el : (*root)->els()) {
    auto key = el.attr("PartName");
    if (!key) key = el.attr("Extension");
    const auto value = el.attr("ContentType");
    if (!key || !value) continue;
    // The element's name picks the map, not the attribute that supplied the key. The first entry
    // for a key wins.
    auto& map = el.local() == "Override" ? types.overrides : types.defaults;
    map.try_emplace(ascii::to_lower(strip_slashes(*key)), std::string(*value));
  }
  return types;
}

std::optional<std::string_view> ContentTypes::of(std::string_view part_name) const {
  const std::string name = ascii::to_lower(strip_slashes(part_name));
  // An Override for this very part goes before the Default of its extension. The returned view
  // points into this object's maps, not into the local `name`.
  if (auto it = overrides.find(name); it != overrides.end()) return it->second;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  if (auto it = defaults.find(std::string_view(name).substr(dot + 1)); it != defaults.end()) return it->second;
  return std::nullopt;
}

// ------------------------------------------------------------------ helpers

namespace package {

// With folder "word" and target "../media/a.png#x", the fragment is cut, "word" is pushed, ".."
// removes it, and "media/a.png" remains. Empty segments vanish; percent escapes stay as they are.
std::string resolve(std::string_view folder, std::string_view target) {
  if (const size_t hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
  std::vector<std::string_view> segments;
  auto push_segments = [&segments](std::string_view path, bool navigate) {
    size_t start = 0;
    while (start <= path.size()) {
      size_t slash = path.find('/', start);
      if (slash == std::string_view::npos) slash = path.size();
      const std::string_view seg = path.substr(start, slash - start);
      start = slash + 1;
      if (seg.empty()) continue;
      if (navigate && seg == ".") continue;
      if (navigate && seg == "..") {
        // At the top of the package a further ".." has no effect, so the result cannot climb out:
        // "../../x" from "word" gives "x".
        if (!segments.empty()) segments.pop_back();
        continue;
      }
      segments.push_back(seg);
    }
  };
  // A leading slash makes the target count from the package root, so the folder is left out.
  if (!target.starts_with('/')) push_segments(folder, false);
  push_segments(target, true);
  std::string out;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i) out.push_back('/');
    out.append(segments[i]);
  }
  return out;
}

bool rel_is(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const size_t sa = a.rfind('/');
  const size_t sb = b.rfind('/');
  // Strict and transitional types differ in what precedes the last segment, so that segment
  // decides.
  const std::string_view last_a = sa == std::string_view::npos ? a : a.substr(sa + 1);
  const std::string_view last_b = sb == std::string_view::npos ? b : b.substr(sb + 1);
  return last_a == last_b;
}

std::string relative(std::string_view from, std::string_view to) {
  auto split = [](std::string_view path) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= path.size()) {
      size_t slash = path.find('/', start);
      if (slash == std::string_view::npos) slash = path.size();
      if (slash > start) out.push_back(path.substr(start, slash - start));
      start = slash + 1;
    }
    return out;
  };
  const auto f = split(from);
  const auto t = split(to);
  // The last segment is the file, not a folder, and is left out of the comparison. From
  // "word/charts/chart1.xml" to "word/media/image1.png" both have two folders and share one, which
  // gives one ".." and then "media/image1.png". A part's path to itself is its file name, not an
  // empty text.
  const size_t f_folder = f.empty() ? 0 : f.size() - 1;
  const size_t t_folder = t.empty() ? 0 : t.size() - 1;
  size_t common = 0;
  while (common < f_folder && common < t_folder && f[common] == t[common]) ++common;
  std::string out;
  for (size_t i = common; i < f_folder; ++i) {
    if (!out.empty()) out.push_back('/');
    out.append("..");
  }
  for (size_t i = common; i < t.size(); ++i) {
    if (!out.empty()) out.push_back('/');
    out.append(t[i]);
  }
  const std::string_view first = std::string_view(out).substr(0, out.find('/'));
  // A colon in the first segment would make it read as a URI scheme, so "a:b.xml" becomes
  // "./a:b.xml"; resolve drops the "." again.
  if (first.find(':') != std::string_view::npos) out.insert(0, "./");
  return out;
}

std::string size_text(uint64_t bytes) {
  // Adds half a unit before the shift, so halves round up: 1536 bytes give (1536 + 512) >> 10 = 2,
  // "2 KiB". The unit is chosen before rounding, so 1048575 bytes read "1024 KiB", not "1 MiB".
  const auto rounded = [](uint64_t value, unsigned shift) { return (value + (uint64_t{1} << (shift - 1))) >> shift; };
  if (bytes >= (uint64_t{1} << 30)) return std::to_string(rounded(bytes, 30)) + " GiB";
  if (bytes >= (uint64_t{1} << 20)) return std::to_string(rounded(bytes, 20)) + " MiB";
  if (bytes >= (uint64_t{1} << 10)) return std::to_string(rounded(bytes, 10)) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// "word/document.xml" gives "word/_rels/document.xml.rels", and the empty source, the package
// itself, gives "_rels/.rels".
std::string rels_part_name(std::string_view source) {
  source = strip_slashes(source);
  const size_t slash = source.rfind('/');
  if (slash == std::string_view::npos) return "_rels/" + std::string(source) + ".rels";
  return std::string(source.substr(0, slash)) + "/_rels/" + std::string(source.substr(slash + 1)) + ".rels";
}

// Expects the name without its leading slash, as strip_slashes leaves it; with one, the first
// segment would be empty and the name refused.
bool part_name_ok(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '\\') return false;
  }
  size_t start = 0;
  // The "<=" lets the loop see the empty segment after a slash at the end, so "word/" is refused.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    const std::string_view seg = name.substr(start, slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    start = slash + 1;
  }
  // Refuses the escaped forms of slash (%2F), dot (%2E) and backslash (%5C), in either case, since
  // decoding them later could bring back the segments refused above: "%2e%2e/a" stands for "../a".
  for (size_t pct = name.find('%'); pct != std::string_view::npos; pct = name.find('%', pct + 1)) {
    // Fewer than two characters follow, so this is no complete escape and no later one can be.
    if (pct + 2 >= name.size()) break;
    const char hi = name[pct + 1];
    const char lo = ascii::to_lower(name[pct + 2]);
    if (hi == '2' && (lo == 'f' || lo == 'e')) return false;
    if (hi == '5' && lo == 'c') return false;
  }
  return true;
}

}  // namespace package
}  // namespace brivel::docx
