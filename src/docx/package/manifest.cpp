/*
 * Turns an EmbeddedManifest into tab-separated lines and back. to_bytes writes the part records
 * before the relationship records, because parse attaches a relationship only to a part it has
 * already met. parse reads line by line, skips records of another shape and stops adding once a
 * limit is reached.
 */
#include "docx/package/manifest.h"

#include "docx/xml/utf8.h"

namespace brivel::docx {

namespace package {
bool manifest_field_ok(std::string_view text) {
  // A tab would split the field in two and a line feed would end its record early.
  return !text.empty() && text.find_first_of("\t\n\r") == std::string_view::npos;
}
}  // namespace package

namespace {

void put_line(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (const std::string_view f : fields) {
    if (!first) out.push_back('\t');
    out.append(f);
    first = false;
  }
  out.push_back('\n');
}

// Empty fields are kept, so the count is always the separators plus one, which parse relies on to
// tell records apart. The views point into `line`.
std::vector<std::string_view> split(std::string_view line, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t at = line.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(line.substr(start));
      return out;
    }
    out.push_back(line.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace

std::vector<uint8_t> EmbeddedManifest::to_bytes() const {
  using package::manifest_field_ok;
  std::string out;
  for (const auto& [name, part] : parts)
    if (manifest_field_ok(name) && manifest_field_ok(part.content_type)) put_line(out, {"P", name, part.content_type});
  for (const auto& [name, part] : parts) {
    for (const Rel& rel : part.rels) {
      // One unfit field drops the whole relationship, also one whose Type was missing when
      // Package::read_rels read it.
      if (!manifest_field_ok(rel.id) || !manifest_field_ok(rel.rel_type) || !manifest_field_ok(rel.target)) continue;
      put_line(out, {"R", name, rel.id, rel.rel_type, rel.target, rel.external ? "E" : "I"});
    }
  }
  return {out.begin(), out.end()};
}

EmbeddedManifest EmbeddedManifest::parse(std::span<const uint8_t> bytes) {
  const std::string text = xml::lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  EmbeddedManifest manifest;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool has_feed = end != std::string::npos;
    if (!has_feed) end = text.size();
    std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    // Only a CR before a line feed belongs to the line ending.
    if (has_feed && line.ends_with('\r')) line.remove_suffix(1);
    const auto fields = split(line, '\t');
    if (fields.size() == 3 && fields[0] == "P") {
      if (manifest.parts.size() < MAX_PARTS) {
        // The first record of a name wins; later ones change nothing.
        manifest.parts.try_emplace(std::string(fields[1]), EmbeddedPart{std::string(fields[2]), {}});
      }
    } else if (fields.size() == 6 && fields[0] == "R") {
      auto it = manifest.parts.find(fields[1]);
      if (it == manifest.parts.end()) continue;
      auto& rels = it->second.rels;
      if (rels.size() >= MAX_RELS_PER_PART) continue;
      bool taken = false;
      // The first relationship with an Id wins, as in Rels::by_id.
      for (const Rel& rel : rels) taken = taken || rel.id == fields[2];
      if (taken) continue;
      rels.push_back(Rel{std::string(fields[2]), std::string(fields[3]), std::string(fields[4]), fields[5] == "E"});
    }
  }
  return manifest;
}

}  // namespace brivel::docx
