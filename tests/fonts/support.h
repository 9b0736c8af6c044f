#pragma once
// Test support for the fonts component: a builder of small font files with
// exactly the tables and names a case needs, fixture folders, and running
// the independent tools (hb-shape, fc-scan, ttx) we compare against.

#include "support/files.h"
#include "support/temp_dir.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brivel::fonts::test {

/// A glyph: its advance and an optional rectangle outline (x0, y0, x1, y1).
struct TestGlyph {
  uint16_t advance = 500;
  std::optional<std::array<int16_t, 4>> box;
};

struct NameRec {
  uint16_t id;
  std::string text;
  uint16_t platform = 3;
  uint16_t encoding = 1;
  uint16_t language = 0x0409;
};

struct Os2 {
  uint16_t version = 4;
  uint16_t weight = 400;
  uint16_t selection = 0x40;  // REGULAR
  int16_t typo_ascender = 800;
  int16_t typo_descender = -200;
  int16_t typo_line_gap = 0;
  uint16_t win_ascent = 900;
  uint16_t win_descent = 300;
  uint32_t code_pages1 = 1;  // Latin 1
  int16_t x_height = 500;
  int16_t cap_height = 700;
};

struct Axis {
  std::string tag;
  float min, def, max;
};
struct Instance {
  uint16_t subfamily_name_id;
  std::vector<float> coords;
};

/// A format 4 segment: start..end mapped with idDelta (idRangeOffset 0).
struct Segment {
  uint16_t start, end;
  int16_t delta;
};

/// Builds a TrueType font. Defaults: 1000 units per em; glyphs .notdef
/// (box), space (empty), A (box 50,-200 to 450,700); family "Test", style
/// "Regular"; cmap maps U+0020 and U+0041; hhea 800/-200/0.
class FontBuilder {
 public:
  FontBuilder();

  FontBuilder& units_per_em(uint16_t upem);
  FontBuilder& glyphs(std::vector<TestGlyph> glyphs);
  FontBuilder& names(std::vector<NameRec> names);
  FontBuilder& family(const std::string& family, const std::string& style);
  FontBuilder& map(std::map<char32_t, uint16_t> chars);
  /// Also writes a format 12 subtable (platform 3, encoding 10).
  FontBuilder& with_format12(bool on = true);
  /// Replaces the format 4 subtable's segments (a 0xFFFF end segment is added).
  FontBuilder& segments(std::vector<Segment> segments);
  FontBuilder& os2(std::optional<Os2> os2);
  FontBuilder& hhea(int16_t ascender, int16_t descender, int16_t line_gap);
  FontBuilder& fvar(std::vector<Axis> axes, std::vector<Instance> instances);
  /// Adds or replaces a raw table.
  FontBuilder& table(const std::string& tag, std::vector<uint8_t> bytes);
  /// Leaves a table out.
  FontBuilder& drop(const std::string& tag);

  std::vector<uint8_t> build() const;

 private:
  uint16_t m_upem = 1000;
  std::vector<TestGlyph> m_glyphs;
  std::vector<NameRec> m_names;
  std::map<char32_t, uint16_t> m_chars;
  bool m_format12 = false;
  std::optional<std::vector<Segment>> m_segments;
  std::optional<Os2> m_os2;
  int16_t m_ascender = 800, m_descender = -200, m_line_gap = 0;
  std::vector<Axis> m_axes;
  std::vector<Instance> m_instances;
  std::map<std::string, std::vector<uint8_t>> m_raw;
  std::vector<std::string> m_dropped;
};

/// A collection of the fonts; `faces` entries in its header, entry i
/// pointing at font i % fonts.size().
std::vector<uint8_t> collection(const std::vector<std::vector<uint8_t>>& fonts, uint32_t faces = 0);

/// A `cmap` table (platform 3, encoding 1) whose format 4 subtable has
/// `unmapped` segments U+0000 to U+FFFE, each reading its glyph ids from one
/// shared array of 65,535 zeros, and then U+FFFF mapped with `last_delta`.
std::vector<uint8_t> unmapped_cmap(uint16_t unmapped, uint16_t last_delta);

/// Big-endian writers for building raw tables in tests.
void put16(std::vector<uint8_t>& out, uint16_t v);
void put32(std::vector<uint8_t>& out, uint32_t v);

/// A fresh folder under the system's temporary folder, removed at the end.
using TempDir = ::brivel::test::TempDir;

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
inline std::vector<uint8_t> read_file(const std::filesystem::path& path) { return ::brivel::test::read_bytes(path); }

/// Whether a program is on the PATH.
bool have_tool(const std::string& name);
/// Runs a shell command and returns its standard output, or nothing when it
/// fails.
std::optional<std::string> run(const std::string& command);
/// Quotes a text for the shell.
std::string shell_quote(const std::string& s);

/// A system font file, or nothing when it is not installed.
std::optional<std::filesystem::path> system_font(const std::string& relative_to_usr_share);

/// The vendored compiled-in font files' folder.
std::filesystem::path compiled_in_dir();

}  // namespace brivel::fonts::test
