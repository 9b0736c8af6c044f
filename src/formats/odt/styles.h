#pragma once
// The styles of an ODT document, as far as the body reader asks them:
// character formats, table-cell backgrounds, the parent chain of a
// paragraph style (kind, alignment, page break, rule) and whether a list
// level is numbered; and the page layout of the master page the text
// starts on.
//
// Styles of every family share one map keyed by name, because the family
// is not read: a later style of a name replaces the earlier one, whatever
// its family. List styles keep ten flags, one per level, true when the
// level is numbered.

#include "formats/model/flow.h"

#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brivel::formats::odt {

/// The styles one document holds at most; a style past it is dropped,
/// even one that would replace an existing entry.
inline constexpr size_t MAX_STYLES = 100'000;
/// The longest parent chain followed.
inline constexpr size_t MAX_CHAIN = 16;
/// List levels a list style describes.
inline constexpr size_t LIST_LEVELS = 10;
/// The master page a document's text starts on when it names none.
inline constexpr std::string_view DEFAULT_MASTER_PAGE = "Standard";

/// One level of a list style: numbered or not, and for a numbered one the
/// format its `style:num-format` names (none for a format it does not
/// name by example) and its start.
struct ListLevelStyle {
  bool numbered = false;
  std::optional<doc::NumFormat> format;
  uint32_t start = 1;
  /// The style gives this level (a bullet, number or picture).
  bool defined = false;
  /// A number level without a number format: its prefix and suffix only.
  bool unnumbered = false;
  /// A number level's label as a template: the prefix, the numbers of the
  /// levels it displays ("%1.%2"), the suffix.
  std::string text;
  /// The label-aligned level's indent (fo:margin-left) and, negated, its
  /// first-line indent (fo:text-indent), points.
  std::optional<float> indent;
  std::optional<float> hanging;
};
/// The level `level` (1-based) of a list style that does not give it: a
/// decimal number followed by ".".
ListLevelStyle undefined_list_level(size_t level);
using ListLevels = std::array<ListLevelStyle, LIST_LEVELS>;

/// The text properties of one style: each set field replaces the matching
/// field of a format. The link is never touched.
struct FmtDelta {
  std::optional<std::string> font;
  std::optional<float> size;
  std::optional<doc::Rgb> color;
  std::optional<doc::Rgb> highlight;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<bool> underline;
  std::optional<bool> strike;
  std::optional<bool> superscript;
  std::optional<bool> subscript;
  std::optional<bool> code;

  void apply(model::Fmt& fmt) const;
};

struct StyleInfo {
  std::optional<std::string> parent;
  std::optional<std::string> display_name;
  FmtDelta text;
  std::optional<doc::Rgb> cell_background;
  std::optional<uint8_t> outline_level;
  /// An automatic style of "content.xml".
  bool automatic = false;
  bool page_break = false;
  bool bottom_border = false;
  std::optional<doc::Align> align;
  /// Lines of a dropped initial capital (1 to 10).
  std::optional<uint8_t> drop_cap;
};

/// One link of a chain: the name a style was looked up by, and the style.
using ChainEntry = std::pair<std::string_view, const StyleInfo*>;
using Chain = std::vector<ChainEntry>;

/// Hashes texts and views alike, so that lookups by view copy nothing.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

class Styles {
 public:
  /// Adds the styles and list styles of an XML part; `content` is on for
  /// "content.xml", whose automatic styles are marked so. Never fails:
  /// malformed XML ends the part, keeping the styles completed before it,
  /// and the parser's description of the fault is returned.
  std::optional<std::string> read(std::string_view xml, bool content);

  /// The style and its ancestors, the style first, at most 16, stopping at
  /// a name not found or seen before.
  Chain chain(std::string_view name) const;
  /// `base` with the text properties of the chain laid over it, the
  /// farthest ancestor first.
  model::Fmt text_fmt(std::string_view name, const model::Fmt& base) const;
  /// The first cell background along the chain.
  std::optional<doc::Rgb> cell_background(std::string_view name) const;
  /// The ten levels of a list style.
  const ListLevels* list_style(std::string_view name) const;
  /// The page layout of the master page the text starts on: the one named
  /// "Standard", else the first; nothing set when there is none.
  model::PageSetup page() const;

  size_t size() const { return m_styles.size(); }

 private:
  std::unordered_map<std::string, StyleInfo, NameHash, std::equal_to<>> m_styles;
  std::unordered_map<std::string, ListLevels, NameHash, std::equal_to<>> m_lists;
  std::unordered_map<std::string, model::PageSetup, NameHash, std::equal_to<>> m_page_layouts;
  /// The page layout the starting master page names, and whether that
  /// master page is "Standard" (a later one then changes nothing).
  std::optional<std::string> m_master_layout;
  bool m_standard_master = false;
};

}  // namespace brivel::formats::odt
