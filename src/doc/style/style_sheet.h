#pragma once
// StyleSheet: the document-wide default formatting and the named styles
// that paragraphs, runs and tables refer to by id.
//
// How it works
// ------------
// The sheet is a list of Style records in document order. Every lookup by
// id scans from the front and takes the first match, so duplicate ids are
// allowed and the earlier one wins. A style inherits what it does not set
// from its `basedOn` parent; `chain` walks those links (root first, at most
// 32 styles, cut at a cycle or a missing parent).
//
// Resolution layers the formatting of a paragraph or run from bottom to
// top: the document defaults, an optional extra layer (a table style's
// formatting for cell paragraphs), the paragraph style chain, for runs the
// run's character style chain, and the direct formatting; the result goes
// through ResolvedChar::from or ResolvedPara::from. A paragraph without a
// style resolves as "Normal". A paragraph takes the paragraph styles of its
// chain; a run takes those too, then the paragraph and character styles of
// its own style's chain; table styles fold separately (`table_style`);
// numbering styles give nothing. Paragraph
// layers merge tab stops: an upper list replaces the lower one, except that
// lower stops farther than 0.5 pt from every upper stop are kept in front.
// Flags have three states: an unset flag does not clear a lower layer's.
//
// Resolution keeps no cache and allocates nothing on the common path
// (short font names, no tab lists): chains are walked into a fixed buffer.
//
// JSON: {"defaultChr", "defaultPara", "defaultParaPresent", "styles"}, all
// written; a key missing on read takes the built-in sheet's value. Each
// style writes all its keys (null when unset) except "locked", written only
// when true.

#include "json/fwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/box.h"
#include "doc/props/char_props.h"
#include "doc/props/para_props.h"
#include "doc/style/resolved.h"
#include "doc/style/table_style.h"

namespace brivel::doc {

/// What a style formats.
enum class StyleKind : uint8_t { Paragraph, Character, Table, Numbering };

/// JSON names, in declaration order.
constexpr std::array<std::string_view, 4> STYLE_KIND_NAMES = {"paragraph", "character", "table", "numbering"};

struct Style {
  /// Compared byte for byte: case matters.
  std::string id;
  /// Display name; `StyleSheet::find` matches it ignoring ASCII case.
  std::string name;
  StyleKind kind = StyleKind::Paragraph;
  /// Id of the parent style.
  std::optional<std::string> based_on;
  /// Id of the style a paragraph split at its end gives the new paragraph.
  std::optional<std::string> next;
  /// Id of the linked style of the other kind.
  std::optional<std::string> linked;
  ParaProps para;
  CharProps chr;
  /// Sort priority in style lists.
  std::optional<uint32_t> priority;
  /// Shown in the styles gallery.
  bool quick = false;
  /// Hidden from style lists.
  bool hidden = false;
  /// Built in rather than made by the user.
  bool builtin = false;
  bool locked = false;
  /// The table-specific formatting of a table style.
  std::optional<Box<TableStyleParts>> table;

  Style();
  Style(const Style&);
  Style(Style&&) noexcept;
  Style& operator=(const Style&);
  Style& operator=(Style&&) noexcept;
  ~Style();

  friend bool operator==(const Style&, const Style&);
};

/// The longest style chain: longer ones are cut after the 32 nearest styles.
inline constexpr size_t MAX_STYLE_CHAIN = 32;

/// The paragraph style of a paragraph that names none.
inline constexpr std::string_view DEFAULT_PARA_STYLE = "Normal";

struct StyleSheet {
  /// The bottom layer of every character resolution.
  CharProps default_chr;
  /// The bottom layer of every paragraph resolution.
  ParaProps default_para;
  /// The paragraph defaults are written out even when they set nothing.
  bool default_para_present = true;
  /// The styles in document order.
  std::vector<Style> styles;

  /// The built-in sheet (the default of a new document).
  StyleSheet();
  StyleSheet(const StyleSheet&);
  StyleSheet(StyleSheet&&) noexcept;
  StyleSheet& operator=(const StyleSheet&);
  StyleSheet& operator=(StyleSheet&&) noexcept;
  ~StyleSheet();

  /// No defaults set, `default_para_present` true, no styles.
  static StyleSheet empty();
  /// The default sheet of a new document: defaults and 54 styles.
  static StyleSheet builtin();

  // ------------------------------------------------------------- lookup

  /// The first style with this id (exact bytes).
  const Style* get(std::string_view id) const;
  /// A style by exact id, else by display name ignoring ASCII case (other
  /// bytes must be identical); an id match always wins.
  const Style* find(std::string_view text) const;
  /// The styles from the root ancestor to the named one, at most 32 (the
  /// named style and its nearest ancestors); empty when no style has the id.
  std::vector<const Style*> chain(std::string_view id) const;
  /// An id for a new style: the display name's letters and digits, or
  /// "Style"; with the first free number appended when that is taken.
  std::string new_id(std::string_view name) const;
  /// Replaces the first style with the same id in place, or appends.
  void upsert(Style style);
  /// Removes the first style with the id and gives it back; styles based on
  /// it take its parent, and `next` and `linked` references to it are unset.
  std::optional<Style> remove(std::string_view id);

  // --------------------------------------------------------- resolution

  /// The resolved formatting of a run: defaults, the extra layer, the
  /// paragraph style chain (`para_style`, "Normal" when none), the run's
  /// character style chain, the run's own formatting.
  ResolvedChar resolve_char_in(std::optional<std::string_view> para_style, const CharProps* extra,
                               const CharProps& run) const;
  ResolvedChar resolve_char(std::optional<std::string_view> para_style, const CharProps& run) const;
  /// The resolved formatting of a paragraph: defaults, the extra layer, the
  /// paragraph style chain, the paragraph's own formatting; indents in
  /// character units become point indents at the style's font size.
  ResolvedPara resolve_para_in(const ParaProps& para, const ParaProps* extra) const;
  ResolvedPara resolve_para(const ParaProps& para) const;
  /// Lays the paragraph styles of the chain of `id` over `para` (merging
  /// tab stops) and `chr`; the paragraph result has no style.
  std::pair<ParaProps, CharProps> para_style_props_over(std::string_view id, ParaProps para, CharProps chr) const;
  /// The same over the document defaults.
  std::pair<ParaProps, CharProps> para_style_props(std::string_view id) const;

  /// The table styles of the chain of `id` folded root first; nothing when
  /// `id` is not a table style.
  std::optional<TableStyleProps> table_style(std::string_view id) const;

  friend bool operator==(const StyleSheet&, const StyleSheet&);

 private:
  struct EmptyTag {};
  explicit StyleSheet(EmptyTag);

  /// Walks the chain of `id` into `out`, root first; returns the count.
  size_t chain_into(std::string_view id, std::array<const Style*, MAX_STYLE_CHAIN>& out) const;
};

/// Appends the compact JSON text of the sheet to `out`, straight into the
/// buffer (layout builds its fingerprint this way).
void append_compact_json(std::string& out, const StyleSheet& sheet);

/// The 11 built-in table styles after TableGrid, TableNormal first.
std::vector<Style> table_styles();

void append_debug(std::string& out, StyleKind kind);
void append_debug(std::string& out, const Style& style);
void append_debug(std::string& out, const StyleSheet& sheet);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::StyleKind)
BRIVEL_JSON_DECLARE(brivel::doc::Style)
BRIVEL_JSON_DECLARE(brivel::doc::StyleSheet)
