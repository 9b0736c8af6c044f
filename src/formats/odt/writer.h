#pragma once
// The ODT writer's state and its two text helpers.
//
// The body is written first (write_blocks.cpp): every character format and
// paragraph attribute set it uses is collected here as an automatic style,
// numbered in the order met (T1, P1, L1, Table1, Cell1, from 1 in every
// export), and every picture as a package entry. The package is then
// built around the body (writer.cpp): the styles collected, the fixed
// named styles, the page layout, the metadata and the manifest.

#include "formats/model/flow.h"
#include "formats/model/list_plan.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brivel::formats::odt {

/// The text escaped for XML text and attribute values; control characters
/// other than tab and line feed are dropped.
std::string x(std::string_view text);
/// `x`, appended to `out`.
void append_x(std::string& out, std::string_view text);
/// A length in points with at most two decimals, trailing zeros and point
/// cut: "36pt", "0.75pt", "10pt" for 10.004.
std::string pt(float points);
/// The text-properties attributes of a character format.
std::string text_props(const model::Fmt& fmt);
/// The paragraph-properties attributes of indents, spacing, line spacing,
/// keeping and borders.
std::string look_props(const model::ParaLook& look);
/// The paragraph-properties attribute of an alignment.
std::string_view align_props(doc::Align align);
/// The name an office program shows for a document's style of this name.
std::string odf_display_name(std::string_view source);

struct Writer {
  struct TextStyle {
    std::string props;
    std::string name;
  };
  struct ParaStyle {
    std::string parent;
    std::string props;
    std::string name;
    /// Child elements of the paragraph properties (a drop cap).
    std::string inner;
  };
  struct Picture {
    std::string path;
    model::Bytes data;
    std::string media_type;
  };

  std::vector<TextStyle> text_styles;
  std::vector<ParaStyle> para_styles;
  /// Per list, levels 1 to 9: kind, format and start (a level no item
  /// fixed is bulleted when the list's first item is, else numbered); a
  /// list the flow defines takes its levels from the definition.
  struct ListStyle {
    model::ListPlan::Levels levels;
    bool ordered = false;
    /// The source's definition of the labels, when the flow gives one.
    const model::ListDef* def = nullptr;
  };
  std::vector<ListStyle> list_styles;
  /// The document's own paragraph styles the body uses: the ODF name, the
  /// name shown and the attributes of its paragraph and text properties
  /// (empty when it gives none), in the order first used.
  struct NamedStyle {
    std::string name;
    std::string display;
    std::string para_props{};
    std::string text_props{};
    /// The name the flow gives it (Para::style, Para::source_style).
    std::string source{};
    /// A heading style's outline level, 0-8.
    std::optional<uint8_t> outline{};
  };
  std::vector<NamedStyle> named_styles;
  /// What the flow's named styles give (none: they give nothing).
  const std::vector<model::StyleDef>* style_defs = nullptr;
  /// The document's defaults (Flow::defaults); with them every paragraph
  /// is written in the document's own style (Para::source_style), the
  /// defaults in the default style, and no fixed style sheet is written.
  const model::StyleDef* defaults = nullptr;
  /// The anchors written as ranges (model::ranged_bookmarks).
  model::NameSet ranged;
  /// The flow's list definitions (none: every list by kind).
  const std::vector<model::ListDef>* defs = nullptr;
  /// Per table, its column widths in points.
  std::vector<std::vector<float>> tables;
  std::vector<std::optional<doc::Rgb>> cell_styles;
  std::vector<Picture> pictures;

  /// Appends the XML of the blocks; `depth` counts the enclosing tables.
  void blocks(const std::vector<model::FBlock>& blocks, std::string& out, uint32_t depth);
  /// Appends one text:p or text:h.
  void para(const model::Para& para, std::string& out);
  /// Appends a paragraph's content; `style`, when given, is the format the
  /// paragraph's style gives, which the runs do not repeat.
  void inlines(const std::vector<model::Inline>& inlines, std::string& out, const model::Fmt* style = nullptr);

 private:
  std::string named_style(const std::string& source);
  void list_run(const std::vector<model::FBlock>& blocks, size_t& at, std::string& out);
  void table(const model::FTable& table, std::string& out, uint32_t depth);
  /// `ends_para`: no text follows in the paragraph, so spaces at the end
  /// are all written as ODF spaces.
  void text_run(const model::Inline::Text& run, const model::Fmt* style, std::string& out, bool& collapse,
                bool ends_para);
  void image(const model::Img& img, std::string& out);

  // Where each properties text and cell colour stands in its list, so a
  // document of many formats finds its styles without a search.
  std::unordered_map<std::string, size_t> m_text_index;
  std::unordered_map<uint32_t, size_t> m_cell_index;
  // A list the flow names: its style, and its ODF lists continuing one
  // another across other paragraphs and lists, counted as a reader counts.
  struct Named {
    model::ListCount count;
    /// The levels an item skipped since the level was last restarted
    /// (bit k for level k).
    uint16_t skipped = 0;
    size_t style = 0;
    /// The xml:id of its last ODF list; empty before the first.
    std::string id;
  };
  std::unordered_map<uint32_t, Named> m_named;
  size_t m_list_ids = 0;
  // Set while the style of a code paragraph is named.
  bool m_code_style = false;
  // The format of the last text run and its style name (empty: none).
  std::optional<model::Fmt> m_last_fmt;
  std::string m_last_style;
};

}  // namespace brivel::formats::odt
