#pragma once
// PDF export of a laid-out document: the pages chosen, metadata, an
// outline from the headings, link annotations and the tag tree, with a
// retry that draws the text of a face the writer cannot embed as outlines.

#include "pdf/syntax.h"
#include "pdf/writer.h"

#include "doc/fwd.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brivel::layout::page {
struct DocLayout;
}

namespace brivel::pdf {

struct PdfOptions {
  /// Layout page indices to write in order (repeats allowed); none: all.
  std::optional<std::vector<uint32_t>> pages{};
  /// Replace the document's title and author in the metadata.
  std::optional<std::string> title{};
  std::optional<std::string> author{};
  bool tagged = true;
  /// Revision markup is shown; with `comments`, comment balloons too.
  bool markup = false;
  bool comments = false;
  bool compress = true;
};

/// A PDF and what the user should hear about it (faces drawn as outlines,
/// pictures that could not be read).
template <typename Bytes>
struct BasicExported {
  Bytes bytes;
  std::vector<std::string> warnings;
};
using Exported = BasicExported<std::string>;
/// The file as bytes for a caller that writes it out.
using ExportedBytes = BasicExported<std::vector<uint8_t>>;

/// A PDF made whole but not yet written out: every object exists and every
/// failure of the export has been reported, so handing it out can fail
/// only where its bytes go.
class PdfFile {
 public:
  /// A writer whose `prepare` succeeded.
  explicit PdfFile(std::unique_ptr<Writer> prepared);
  /// A file already made.
  explicit PdfFile(std::string bytes);
  PdfFile(PdfFile&&) noexcept;
  PdfFile& operator=(PdfFile&&) noexcept;
  ~PdfFile();

  /// Hands the file's bytes to `sink` piece by piece, in order; each piece
  /// is freed once passed on. False when the sink refused a piece. Once
  /// only: a spent file hands out nothing and answers false.
  [[nodiscard]] bool write_to(const std::function<bool(std::string_view)>& sink);

 private:
  std::unique_ptr<Writer> m_writer;
  std::string m_bytes;
  bool m_spent = false;
};
/// The file to be written out, with the export's warnings.
using ExportedFile = BasicExported<PdfFile>;

/// A face the writer could not embed: its message and face id.
struct FontFailure {
  std::string message;
  uint32_t face = 0;
};

/// At most this many faces are switched to outlines in one export.
inline constexpr size_t MAX_OUTLINED_FACES = 32;

/// The clock of the creation-date fallback (seconds since 1970).
using Clock = std::function<int64_t()>;
int64_t system_clock();

/// Lays the document out for output (print view, a fresh cache) and
/// exports it.
[[nodiscard]] std::expected<Exported, PdfError> export_document(const doc::Document& doc, const PdfOptions& options,
                                                                const Clock& clock = system_clock);
/// The same, the file made as bytes in place (held once).
[[nodiscard]] std::expected<ExportedBytes, PdfError> export_document_bytes(const doc::Document& doc,
                                                                          const PdfOptions& options,
                                                                          const Clock& clock = system_clock);
/// The same, the file handed out afterwards to wherever it goes, so that a
/// caller writing it to disk never holds it whole.
[[nodiscard]] std::expected<ExportedFile, PdfError> export_document_file(const doc::Document& doc,
                                                                        const PdfOptions& options,
                                                                        const Clock& clock = system_clock);
/// Exports a laid-out document.
[[nodiscard]] std::expected<Exported, PdfError> export_layout(const doc::Document& doc,
                                                              const layout::page::DocLayout& layout,
                                                              const PdfOptions& options,
                                                              const Clock& clock = system_clock);
/// One attempt with text of the faces in `outlined` drawn as outlines.
[[nodiscard]] std::expected<Exported, std::variant<PdfError, FontFailure>> write(
    const doc::Document& doc, const layout::page::DocLayout& layout, const PdfOptions& options,
    const std::vector<uint32_t>& pages, const std::set<uint32_t>& outlined, const Clock& clock = system_clock);

/// The document's metadata as the export writes it.
Metadata metadata(const doc::Document& doc, const PdfOptions& options, const Clock& clock);
/// The created property as a date, or the clock's time when it is
/// malformed (none before 1970).
std::optional<DateTime> creation_date(std::string_view created, const Clock& clock);

/// A heading found for the outline: level (at most 8), title, output page
/// and point.
struct OutlineEntry {
  uint8_t level = 0;
  std::string title;
  uint32_t page = 0;
  float x = 0;
  float y = 0;
};
namespace outline {
/// The nodes from `cursor` on whose level is at least `min`: a deeper
/// entry right after another nests under it.
std::vector<OutlineNode> build(const std::vector<OutlineEntry>& entries, size_t& cursor, uint8_t min);
/// The whole tree of the entries.
std::vector<OutlineNode> tree(const std::vector<OutlineEntry>& entries);
}  // namespace outline

}  // namespace brivel::pdf
