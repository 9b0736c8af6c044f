#pragma once
// Our PDF 1.7 writer: a document of pages, each drawn through a `Surface`,
// with images, link annotations, an outline, metadata and a structure tree.
//
// How this works. Objects are numbered as they are made (objects.h); a page
// is begun, drawn on and finished, and its content stream, resources and
// annotations are written then. `finish` adds the catalog, the page tree,
// the outline, the structure tree and the metadata (an information
// dictionary and an XMP packet), then the cross-reference table and a
// trailer whose /ID is a hash of everything before it, so the same input
// always gives the same bytes. Document strings are always written in hex
// form (syntax.h). Layout coordinates (y down) are turned into PDF space
// (y up) here: y_pdf = H − y.

#include "pdf/surface.h"
#include "pdf/syntax.h"

#include "base/box.h"

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace brivel::image {
struct PngData;
}

namespace brivel::pdf {

class ObjectStore;

/// What went wrong in PDF output; `text()` is the message shown to users.
struct PdfError {
  enum class Kind : uint8_t { NoPages, NoSuchPage, Write };
  Kind kind = Kind::Write;
  /// NoSuchPage: the 1-based page number.
  uint32_t page = 0;
  /// Write: the writer's description.
  std::string message;
  /// Write: the writer's font (FontRef id) the failure came from, if any.
  std::optional<uint32_t> font{};

  static PdfError write(std::string message) { return {Kind::Write, 0, std::move(message)}; }
  std::string text() const;
  friend bool operator==(const PdfError&, const PdfError&) = default;
};

struct WriterOptions {
  /// Content streams and other streams are Flate-compressed (image pixels
  /// always are).
  bool compress = true;
  /// Write the structure tree, /MarkInfo and /StructParents.
  bool tagged = false;
};

/// Document metadata; empty fields are left out. Creator and producer are
/// always "Brivel".
struct Metadata {
  std::string title{};
  std::vector<std::string> authors{};
  std::string subject{};
  std::vector<std::string> keywords{};
  /// A language tag (de-DE); written as /Lang and dc:language.
  std::string language{};
  /// Creation date, also the modification date.
  std::optional<DateTime> created{};
};

/// A place in the document: a page (0-based) and a point in its layout
/// coordinates.
struct Destination {
  uint32_t page = 0;
  float x = 0;
  float y = 0;
  friend bool operator==(const Destination&, const Destination&) = default;
};

struct OutlineNode {
  std::string title;
  Destination dest;
  std::vector<OutlineNode> children;
};

/// A link area on the current page, corners in layout coordinates.
struct Link {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  /// A place in this document or a URI.
  std::variant<Destination, std::string> target;
  /// The alternative description (/Contents); empty: none.
  std::string contents;
};

struct TagChild;
/// A structure element: P, H1…H6 (with a title), Div, Figure (with
/// alternative text), …
struct TagNode {
  std::string type;
  std::optional<std::string> title;
  std::optional<std::string> alt;
  std::vector<TagChild> children;
};
/// A marked-content reference or a child element. Elements are kept out of
/// line: nearly every child is a reference (one per drawn text run), which
/// then takes 16 bytes and not the size of an element.
struct TagChild {
  std::variant<McRef, Box<TagNode>> value;
};

/// Whether a URI may become a link action: script and inline-data targets
/// may not (a reader would run or open them in place of the document's
/// own content).
bool uri_allowed(std::string_view uri);

class Writer {
 public:
  explicit Writer(WriterOptions options = {});
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void set_metadata(Metadata metadata);
  void set_outline(std::vector<OutlineNode> outline);
  /// The top-level structure elements; used only when tagged.
  void set_tags(std::vector<TagNode> tags);
  /// The same, held as given: a long document's tree is not moved again.
  void set_tag_queue(std::deque<TagNode> tags);

  /// Starts a page of W × H points (the media box) and returns its surface.
  /// A page still open is finished first.
  Surface& begin_page(float width, float height);
  /// The surface of the open page.
  Surface& surface();
  bool page_open() const { return m_surface != nullptr; }
  /// Adds a link annotation to the open page.
  void add_link(Link link);
  /// Writes the open page.
  void end_page();
  /// The link annotations of page `page` (0-based), which may be changed
  /// or dropped until `finish`; none for a page that does not exist.
  std::vector<Link>* page_links(uint32_t page);
  uint32_t page_count() const { return static_cast<uint32_t>(m_pages.size()); }

  /// A font from font-file bytes (kept by the caller until `finish`), face
  /// `index`, variation axes pinned at `axes`, advances from `width`;
  /// nothing when the writer cannot use the data. Embedded as a subset of
  /// the glyphs drawn with it.
  std::optional<FontRef> add_font(std::span<const uint8_t> data, uint32_t index, std::span<const AxisValue> axes,
                                  GlyphWidth width);

  /// A JPEG kept as its bytes (/DCTDecode): 8-bit grey or colour, 1 to
  /// 30000 pixels each way, its header read to tell which.
  [[nodiscard]] std::expected<ImageRef, PdfError> add_jpeg(std::span<const uint8_t> bytes);
  /// Straight-alpha RGBA pixels, rows top to bottom: Flate RGB with a grey
  /// /SMask when any pixel is not opaque.
  [[nodiscard]] std::expected<ImageRef, PdfError> add_rgba(uint32_t width, uint32_t height,
                                                           std::span<const uint8_t> pixels);
  /// A PNG's compressed rows kept as they are, unfiltered by the reader
  /// (/FlateDecode with the PNG predictors), its palette as an indexed
  /// colour space.
  [[nodiscard]] std::expected<ImageRef, PdfError> add_png(const image::PngData& png);

  /// The whole file. Fails when there is no page or a page's drawing left
  /// pushes open.
  [[nodiscard]] std::expected<std::string, PdfError> finish();
  /// The same file as bytes, made in place: a caller that writes bytes
  /// never holds the file twice.
  [[nodiscard]] std::expected<std::vector<uint8_t>, PdfError> finish_bytes();
  /// Makes the objects of the end as `finish` does, failing where it
  /// fails, but writes nothing: `write_prepared` then hands the file out.
  [[nodiscard]] std::expected<void, PdfError> prepare();
  /// After a successful `prepare`, hands the bytes `finish` would give to
  /// `sink` piece by piece, in order, giving back each object's memory as
  /// it is passed on, so the whole file is never held. Stops at the first
  /// piece the sink refuses (false) and answers false then; the writer is
  /// spent either way.
  bool write_prepared(const std::function<bool(std::string_view)>& sink);

 private:
  struct PageRecord {
    uint32_t object = 0;
    float width = 0;
    float height = 0;
    uint32_t mcids = 0;
    std::optional<uint32_t> struct_parents;
    // Written when the page ends; the page's own dictionary is written by
    // finish, once every page object exists for links to point at.
    uint32_t contents = 0;
    std::string resources;
    std::vector<Link> links;
  };
  // The objects of the end (page dictionaries, catalog, info); the root
  // and info objects, or the fault.
  struct Ends {
    uint32_t root = 0;
    uint32_t info = 0;
  };
  [[nodiscard]] std::expected<Ends, PdfError> finish_objects();
  template <typename Out>
  [[nodiscard]] std::expected<Out, PdfError> finish_as();
  // The file from the made objects, each piece to `put` (false stops).
  template <typename Put>
  bool emit(const Ends& ends, Put&& put);
  std::string destination(const Destination& d) const;
  void write_outline(uint32_t outlines);
  std::optional<uint32_t> write_struct_tree();
  uint32_t write_info() const;
  uint32_t write_xmp() const;

  WriterOptions m_options;
  std::unique_ptr<ObjectStore> m_objects;
  uint32_t m_pages_root;
  std::vector<PageRecord> m_pages;
  std::unique_ptr<Surface> m_surface;
  std::vector<std::string> m_annots;
  std::string m_fault;
  Metadata m_metadata;
  std::vector<OutlineNode> m_outline;
  // Given back from the front as the structure tree is written.
  std::deque<TagNode> m_tags;
  std::unique_ptr<FontSet> m_fonts;
  // Set by prepare().
  std::optional<Ends> m_prepared;
};

}  // namespace brivel::pdf
