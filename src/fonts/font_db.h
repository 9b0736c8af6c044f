#pragma once
// The font database: the one process-wide set of loaded faces, the catalog
// of the system font folders, and the caches that lookup and glyph drawing
// share.
//
// How this works. `FontDb::global` is built on first use from the font
// folders of the environment, with the 13 compiled-in faces loaded; nothing
// is read from disk then. The first query that needs to know what is
// installed walks the folders once and catalogues every face from its file
// header and its `name`, `OS/2` and `fvar` tables. When a family is asked for
// that no loaded face has, every catalogued file of that family is read whole
// and its faces are loaded; a loaded face stays loaded for the process.
//
// Threads: the database is used from the layout thread, the raster workers
// and the commands at once. Loaded faces and the catalog are each behind a
// read-write lock, the outline cache behind a mutex, and family loading is
// serialised; locks are taken in the order fallback search, fallback index,
// family loading, then faces or catalog, and no lock is held while a file is
// read.

#include "fonts/face.h"
#include "fonts/outline.h"
#include "fonts/user_font.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::fonts {

/// One face found in a font folder: names only, no font data.
struct CatalogEntry {
  std::string family;
  std::string style;
  std::string legacy_family;
  std::vector<LocalName> names;
  std::filesystem::path path;
  bool east_asian = false;
  friend bool operator==(const CatalogEntry&, const CatalogEntry&) = default;
};

/// One font file the user added while the engine runs.
struct UserFont {
  std::string file;
  std::vector<std::pair<std::string, std::string>> faces;  ///< (family, style) per face
  std::vector<uint32_t> ids;                               ///< face ids, same order
  std::optional<std::filesystem::path> path;
  /// The family names of the faces, each once (ASCII case-insensitive), in
  /// order of first appearance.
  std::vector<std::string> families() const;
  friend bool operator==(const UserFont&, const UserFont&) = default;
};

/// A positioned read: fills `out` from `offset`; false unless it got all of it.
using ReadAt = std::function<bool(uint64_t offset, std::span<uint8_t> out)>;

namespace fontdb {

/// Catalogued files larger than this are not read (neither when a family is
/// loaded nor by the fallback search).
inline constexpr uint64_t MAX_CATALOGED_FILE_BYTES = 40ull * 1024 * 1024;
/// At most this many faces of a collection file are catalogued.
inline constexpr uint32_t MAX_CATALOGED_FACES = 256;
/// Tables larger than this are not read for the catalog.
inline constexpr uint32_t MAX_CATALOG_TABLE_BYTES = 1024 * 1024;
/// At most this many variation instances are made for style texts; past it a
/// request gets the base face (the style texts come from documents).
inline constexpr size_t MAX_VARIATION_INSTANCES = 256;
/// The outline cache is emptied when an insertion finds this many entries.
inline constexpr size_t MAX_OUTLINES = 50000;

/// Fallback files larger than this are never read by the system search.
inline constexpr uint64_t MAX_FALLBACK_FILE_BYTES = 41943040;
/// At most this many faces of a collection are examined by the search.
inline constexpr uint32_t MAX_FALLBACK_FACES = 256;
/// At most this many character mappings of one file are examined.
inline constexpr uint64_t MAX_FALLBACK_MAPPINGS = 4456448;
/// A file's range list stops growing at this many ranges.
inline constexpr size_t MAX_FALLBACK_RANGES = 131072;
/// `tried_chars` is emptied when it holds this many characters.
inline constexpr size_t MAX_TRIED_CHARS = 65536;

/// The font folders of the environment. When `BRIVEL_FONT_DIRS` is set it
/// replaces the whole list (folders separated by ":", empty = none).
/// Otherwise: `WINDIR`\Fonts (WINDIR defaults to "C:\Windows"),
/// `LOCALAPPDATA`\Microsoft\Windows\Fonts when set, the `fonts` folder of
/// `XDG_DATA_HOME` (default ~/.local/share) and of each folder of `XDG_DATA_DIRS` (default
/// /usr/local/share:/usr/share), and ~/.fonts.
std::vector<std::filesystem::path> system_font_dirs();

/// A whole fallback file, or nothing when it does not open, cannot be read
/// or is larger than MAX_FALLBACK_FILE_BYTES.
std::optional<std::vector<uint8_t>> read_fallback_file(const std::filesystem::path& path);
/// The characters a font file maps (to a glyph other than 0), as sorted,
/// merged inclusive ranges, read under the fallback limits.
std::vector<std::pair<uint32_t, uint32_t>> file_char_ranges(Bytes data);
/// Whether the fallback treats a character as right-to-left: bidirectional
/// class R or AL, or one of the Arabic blocks.
bool rtl_fallback_char(char32_t c);

class FontDb {
 public:
  /// The process-wide database, built once on first use over
  /// `system_font_dirs`; concurrent first callers wait for it.
  static FontDb& global();
  /// A database over the given folders with the compiled-in faces loaded,
  /// an empty catalog and empty caches.
  static std::unique_ptr<FontDb> with_font_dirs(std::vector<std::filesystem::path> dirs);

  FontDb(const FontDb&) = delete;
  FontDb& operator=(const FontDb&) = delete;
  ~FontDb();

  const std::vector<std::filesystem::path>& dirs() const;

  /// Walks the font folders the first time it is called; later calls (and
  /// concurrent ones, once the scan is done) return at once.
  void ensure_catalog();
  /// Walks the folders, replaces the catalog and returns its entry count.
  size_t scan_font_dirs();
  /// Makes sure the faces of a family are loaded, reading its catalogued
  /// files when no loaded face has that name.
  void load_cataloged(std::string_view family);
  /// Loads the faces of whole font files; returns how many were appended
  /// (a face whose family and style a loaded face has already is dropped).
  size_t add_fonts(std::vector<std::vector<uint8_t>> files);

  /// Whether a loaded face, a catalog entry or a localized name has the name.
  bool has_family(std::string_view name);
  /// The English family that a localized name stands for.
  std::optional<std::string> english_family(std::string_view name);
  /// Every family and legacy family name, loaded and catalogued, sorted and
  /// without repeats.
  std::vector<std::string> families();

  /// Called after a user font was added or removed: clears the fallback
  /// cache and advances the generation.
  void fonts_changed();
  uint64_t generation() const;
  /// Adds a font file for the life of the process: checks and unpacks it,
  /// makes its faces and appends those whose family and style no loaded face
  /// has. Returns the record and a note for the user (never present here).
  /// An error leaves the database unchanged.
  [[nodiscard]] std::expected<std::pair<UserFont, std::optional<std::string>>, UserFontError> install_font(
      std::string_view file_name, Bytes bytes);
  /// Removes every added font with a face of that family; their faces leave
  /// the loaded faces. `NotAdded` when no added font has it.
  [[nodiscard]] std::expected<std::vector<UserFont>, UserFontError> remove_user_font(std::string_view family);
  /// The user font folder: always absent in this system.
  std::optional<std::filesystem::path> user_font_dir() const;
  /// A copy of the user font list.
  std::vector<UserFont> user_fonts() const;

  /// The cached outline of a glyph (font units, y down); empty for a glyph
  /// without outline or a face that does not open.
  std::shared_ptr<const Outline> outline(const FontFace& face, uint32_t glyph);

  /// The loaded face of a family and style, from loaded faces only (a style
  /// with a brace list of variation settings may make an instance).
  std::optional<SharedFace> find(std::string_view family, std::string_view style);
  /// A face for a family and style, loading from the catalog and falling
  /// back as needed; never fails.
  SharedFace face(std::string_view family, std::string_view style);

  // ------------------------------------------------------------ fallback
  // A face for a character the run's face lacks, chosen among the loaded
  // faces by the character's direction and script, loading system fonts when
  // none covers it. Answers (also "no face") are cached per character until
  // the number of loaded faces changes.

  /// The fallback face for `c`, never the face with id `excluded`; with bold
  /// or italic, the family's styled member when it covers `c`.
  std::optional<SharedFace> fallback_styled(char32_t c, uint32_t excluded, bool bold, bool italic);
  /// `fallback_styled` with neither bold nor italic.
  std::optional<SharedFace> fallback_for(char32_t c, uint32_t excluded);
  /// The first loaded face in fallback order that covers `c`, and the number
  /// of loaded faces seen. Loaded faces only; nothing is cached.
  std::pair<std::optional<SharedFace>, size_t> loaded_fallback(char32_t c, uint32_t excluded) const;
  /// The first loaded face in fallback order for a set that covers every
  /// character (the first face at all for an empty list).
  std::optional<SharedFace> loaded_covering(std::span<const char32_t> chars, uint32_t excluded) const;
  /// One face covering every character of an East Asian set (the run's
  /// face excluded), styled when asked; cached per set and style.
  std::optional<SharedFace> fallback_for_east_asian(std::span<const char32_t> chars, uint32_t excluded, bool bold,
                                                    bool italic);
  /// Loads system fonts for a character no loaded face covers: the families
  /// known to serve its script and direction, then any catalogued file that
  /// maps it. True when some loaded face covers it afterwards.
  bool system_fallback(char32_t c);
  /// The last step of `system_fallback`: the catalogued files by their
  /// character ranges.
  bool indexed_fallback(char32_t c);

  /// A copy of the loaded face list, in load order.
  std::vector<SharedFace> loaded_faces() const;
  /// A copy of the catalog (empty before the first scan).
  std::vector<CatalogEntry> catalog() const;
  /// 0 until the first catalog scan completes, then 1 more per scan.
  uint32_t catalog_version() const;

  struct Impl;
  /// The database's internals, for the other parts of this component.
  Impl& impl() { return *m_impl; }

 private:
  explicit FontDb(std::vector<std::filesystem::path> dirs);
  std::unique_ptr<Impl> m_impl;
};

/// The `Found` records of the first `count` faces of font data, in index
/// order (an index that does not open is skipped).
std::vector<Found> enumerate_faces(Bytes data, uint32_t count);

/// The face offsets a catalogued file lists: [0] for a single font; for a
/// collection, its face count (at most MAX_CATALOGED_FACES) of offsets.
/// Nothing when the file is shorter than 12 bytes; empty when a read fails.
std::optional<std::vector<uint32_t>> catalog_face_offsets(const ReadAt& read_at);

/// The `Found` records of the faces at the given offsets, read without
/// loading the file: only the table directory and the `name`, `OS/2` and
/// `fvar` tables are read.
std::vector<Found> file_face_names(const ReadAt& read_at, std::span<const uint32_t> offsets);

}  // namespace fontdb

/// The last-resort face: the compiled-in Source Sans 3 Regular, made once for
/// the process as a face of its own.
SharedFace last_resort_face();

}  // namespace brivel::fonts
