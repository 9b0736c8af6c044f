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
  /// Per list run, levels 1 to 9: numbered (true) or bulleted.
  std::vector<std::array<bool, 9>> list_styles;
  /// Per table, its column widths in points.
  std::vector<std::vector<float>> tables;
  std::vector<std::optional<doc::Rgb>> cell_styles;
  std::vector<Picture> pictures;

  /// Appends the XML of the blocks; `depth` counts the enclosing tables.
  void blocks(const std::vector<model::FBlock>& blocks, std::string& out, uint32_t depth);
  /// Appends one text:p or text:h.
  void para(const model::Para& para, std::string& out);
  /// Appends a paragraph's content.
  void inlines(const std::vector<model::Inline>& inlines, std::string& out);

 private:
  void list_run(const std::vector<model::FBlock>& blocks, size_t& at, std::string& out);
  void table(const model::FTable& table, std::string& out, uint32_t depth);
  void text_run(const model::Inline::Text& run, std::string& out, bool& collapse);
  void image(const model::Img& img, std::string& out);

  // Where each properties text and cell colour stands in its list, so a
  // document of many formats finds its styles without a search.
  std::unordered_map<std::string, size_t> m_text_index;
  std::unordered_map<uint32_t, size_t> m_cell_index;
  // The format of the last text run and its style name (empty: none).
  std::optional<model::Fmt> m_last_fmt;
  std::string m_last_style;
};

}  // namespace brivel::formats::odt
