#pragma once
// brivel::docx::write: a Document as a Word package (DOCX, DOCM, DOTX, DOTM).
//
// How this works. `write_parts` produces every part of the package as a
// (name, bytes) pair in one fixed order: content types, package
// relationships, the main part and its relationships, then styles,
// numbering, settings, theme, the pictures the stories used, the VBA project
// of a macro flavor, and the document properties and bibliography; the
// parts kept from a file that was read (charts, diagrams, OLE data, custom
// XML) follow the pictures, copied by the EmbedWriter. Each part
// is built in memory with `W` (compact XML after the declaration line) and
// collects its relationships in a `PartRels`; the main part's relationships
// stay open for the whole pass, so every part the main document points at
// adds its own. `write_as` hands the list to `package::zip_entries`.
//
// The writer reads the document and never changes it. What it cannot write
// yet it leaves out with a warning, in the `WriteReport` the caller may pass
// and on the logging facade (target "brivel_docx::write", messages prefixed
// "docx: "): pictures and drawings, notes, comments and content
// controls in any story (one warning for all); kept objects over the
// markup budget or whose parts are missing; a VBA project the flavor can't hold, and its
// parts that can't be placed safely. A few things go without a warning:
// table rows without cells; control characters other than tab and breaks,
// and U+FFFC, in run text; runs that don't start and end on character
// boundaries of their paragraph; and stories nested deeper than
// MAX_STORY_DEPTH, each of which becomes one empty paragraph.

#include "docx/error.h"
#include "docx/flavor.h"
#include "docx/package/package.h"

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {
class Document;
}

namespace brivel::docx::write {

/// The parts of a package in storing order; names have no leading "/".
using PartList = std::vector<package::Entry>;

/// What a save left out, one message per case, in the order met.
struct WriteReport {
  std::vector<std::string> warnings;
};

/// Every part of the package for `doc` in the given flavor. Never fails in
/// practice; the error type is the layer's, for callers that chain it.
[[nodiscard]] std::expected<PartList, DocxError> write_parts(const doc::Document& doc, Flavor flavor,
                                                             WriteReport* report = nullptr);

/// The bytes of the package (a ZIP archive); fails only when the ZIP writer
/// refuses the parts, with its DocxError::Zip.
[[nodiscard]] std::expected<std::vector<uint8_t>, DocxError> write_as(const doc::Document& doc, Flavor flavor,
                                                                      WriteReport* report = nullptr);

/// The content type of a media file name by its extension (ASCII case
/// ignored); "application/octet-stream" for any other.
std::string_view content_type_for(std::string_view name);

/// The file extension that a picture's bytes call for ("png", "jpeg", ...,
/// "bin" when they are not recognised).
std::string_view sniff_ext(std::span<const uint8_t> bytes);

/// The file names under "word/media/" of the pictures of a store, by media
/// name: only letters, digits, "-", "." and "_", with a usable extension,
/// unique ignoring ASCII case.
std::map<std::string, std::string, std::less<>> media_file_names(
    const std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>, std::less<>>& media);

}  // namespace brivel::docx::write
