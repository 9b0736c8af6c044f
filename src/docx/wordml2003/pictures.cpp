// Word 2003 pictures: Base64 in `w:binData`, named for `v:imagedata` to
// refer to, become media parts reached through image relationships.

#include "docx/wordml2003/conv.h"

#include "base/ascii.h"
#include "base/base64.h"
#include "base/log.h"
#include "docx/uris.h"

#include <cstring>

namespace brivel::docx::wordml2003 {

namespace {

// The length test comes first, so a picture shorter than the signature is turned down before
// memcmp could read past its end.
bool starts(std::span<const uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

}  // namespace

// Signatures are tried before the name, so a PNG stored as "scan.gif" still gets "png". The name
// counts only when no signature matches.
std::string picture_ext(std::span<const uint8_t> bytes, std::string_view name) {
  if (starts(bytes, "\x89PNG")) return "png";
  if (starts(bytes, "\xFF\xD8")) return "jpeg";
  if (starts(bytes, "GIF8")) return "gif";
  if (starts(bytes, "BM")) return "bmp";
  // This signature sits at offset 40 instead of the start, so at least 44 bytes must be present
  // before it is compared.
  if (bytes.size() >= 44 && std::memcmp(bytes.data() + 40, " EMF", 4) == 0) return "emf";
  // The second signature contains a zero byte, so its length is given explicitly. Built from the
  // literal alone, the view would end at that zero and match on the single byte 0x01.
  if (starts(bytes, "\xD7\xCD\xC6\x9A") || starts(bytes, std::string_view("\x01\x00\x09\x00", 4))) return "wmf";
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string ext = ascii::to_lower(name.substr(dot + 1));
    // The extension becomes part of a package part name, so only one to five lower-case ASCII
    // letters or digits pass: "plan.TIFF" gives "tiff", while "plan.t-f" gives "bin".
    bool plain = !ext.empty() && ext.size() <= 5;
    for (const char c : ext)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) plain = false;
    // "rels" and "xml" are refused because a package uses these extensions for its own
    // relationship and markup parts.
    if (plain && ext != "rels" && ext != "xml") return ext;
  }
  return "bin";
}

std::expected<void, DocxError> Conv::collect_media(const El& el, uint32_t depth, uint64_t& picture_bytes) {
  // Too deep a level ends the search of that branch without an error; pictures below it are simply
  // not collected.
  if (depth > MAX_DEPTH) return {};
  for (const Node& n : el.nodes) {
    const El* child = n.el();
    if (!child) continue;
    if (child->name != "w:binData") {
      if (auto found = collect_media(*child, depth + 1, picture_bytes); !found) return found;
      continue;
    }
    const auto name = child->attr("w:name");
    // The first picture under a name wins. Unnamed ones, repeats and those past the count limit
    // are passed over without failing the conversion.
    if (!name || media.contains(*name) || media.size() >= MAX_PICTURES) continue;
    std::string text;
    for (const Node& t : child->nodes) {
      const std::string* piece = t.text();
      if (!piece) continue;
      for (const char c : *piece)
        if (!base64::is_space(c)) text.push_back(c);
      // Testing after each text node stops an oversized picture before further pieces are gathered
      // and before anything is decoded.
      if (text.size() > MAX_PICTURE_BASE64)
        return std::unexpected(DocxError::limit("picture " + std::string(*name) + " is larger than the size limit"));
    }
    auto bytes = base64::decode(base64::strip_padding(text), base64::Decode::Unpadded);
    if (!bytes) {
      log::warn(LOG_TARGET, "wordml2003: skipping picture " + std::string(*name) + ": invalid base64");
      continue;
    }
    // An unsigned sum that wraps comes out smaller than the old total. It is then pinned to
    // UINT64_MAX, so the limit test below still fails it.
    picture_bytes = picture_bytes + bytes->size() < picture_bytes ? UINT64_MAX : picture_bytes + bytes->size();
    if (picture_bytes > MAX_PICTURE_BYTES)
      return std::unexpected(DocxError::limit("pictures larger than the size limit"));
    // The number follows the pictures stored so far, so a skipped one leaves no gap: with two in
    // the map the next PNG is "media/image3.png". The map entry must be added afterwards, or the
    // number would be off by one.
    const std::string target = "media/image" + std::to_string(media.size() + 1) + "." + picture_ext(*bytes, *name);
    parts.insert_or_assign("word/" + target, std::move(*bytes));
    media.emplace(std::string(*name), target);
  }
  return {};
}

// Finds only names that collect_media has already stored, so the picture search has to run before
// the rewrite. An unknown name leaves the element as it was rewritten.
void Conv::link_picture(const El& source, El& out, size_t part) {
  const auto src = source.attr("src");
  if (!src) return;
  const auto it = media.find(*src);
  if (it == media.end() || part >= rels.size()) return;
  const std::string id = rels[part].add(uri::REL_IMAGE, it->second, false);
  // An r:id carried over from the source would point at nothing made here, and an element may not
  // have the same attribute twice.
  std::erase_if(out.attrs, [](const Attr& a) { return a.name == "r:id"; });
  out.attrs.push_back({"r:id", id});
}

}  // namespace brivel::docx::wordml2003
