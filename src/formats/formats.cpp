#include "formats/formats.h"

#include "base/ascii.h"
#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"
#include "formats/comments.h"
#include "formats/html/html_reader.h"
#include "formats/html/html_writer.h"
#include "formats/latex/latex_reader.h"
#include "formats/latex/latex_writer.h"
#include "formats/markdown/markdown_reader.h"
#include "formats/markdown/markdown_writer.h"
#include "formats/model/from_doc.h"
#include "formats/odt/odt.h"
#include "formats/rtf/rtf_reader.h"
#include "formats/rtf/rtf_writer.h"
#include "formats/txt.h"

namespace brivel::formats {
namespace {

enum class Kind : uint8_t { None, Text, Html, Odt, Latex, Rtf, Markdown };

Kind kind_of(std::string_view ext) {
  if (ext == "txt" || ext == "text") return Kind::Text;
  if (ext == "htm" || ext == "html" || ext == "xhtml") return Kind::Html;
  if (ext == "odt") return Kind::Odt;
  if (ext == "tex" || ext == "ltx" || ext == "latex") return Kind::Latex;
  if (ext == "rtf") return Kind::Rtf;
  if (ext == "md" || ext == "markdown") return Kind::Markdown;
  return Kind::None;
}

}  // namespace

std::string normalize_extension(std::string_view extension) {
  while (extension.starts_with('.')) extension.remove_prefix(1);
  return ascii::to_lower(extension);
}

std::optional<std::expected<doc::Document, std::string>> import(std::string_view extension,
                                                                std::span<const uint8_t> bytes) {
  switch (kind_of(normalize_extension(extension))) {
    case Kind::Text: {
      doc::Document document = txt::import(bytes);
      document.ensure_nonempty();
      return document;
    }
    case Kind::Odt: {
      auto document = odt::import(bytes);
      if (document) document->ensure_nonempty();
      return document;
    }
    case Kind::Rtf: {
      auto read = rtf::import(bytes);
      if (!read) return std::unexpected(std::move(read).error());
      read->ensure_nonempty();
      return std::move(*read);
    }
    case Kind::Html:
      // Bytes alone name no folder, so only inline pictures are read.
      return html::read(bytes, html::ImageLoader());
    case Kind::Latex:
      return latex::import(bytes);
    case Kind::Markdown:
      return markdown::read(bytes);
    case Kind::None:
      break;
  }
  return std::nullopt;
}

std::optional<std::expected<std::vector<uint8_t>, std::string>> export_doc(std::string_view extension,
                                                                          const doc::Document& document) {
  switch (kind_of(normalize_extension(extension))) {
    case Kind::Text:
      return txt::export_doc(document);
    case Kind::Html: {
      const std::string page = html::export_doc(document);
      return std::vector<uint8_t>(page.begin(), page.end());
    }
    case Kind::Odt:
      return odt::export_doc(document);
    case Kind::Latex: {
      const std::string source = latex::export_doc(document);
      return std::vector<uint8_t>(source.begin(), source.end());
    }
    case Kind::Rtf: {
      const std::string text = rtf::export_doc(document);
      return std::vector<uint8_t>(text.begin(), text.end());
    }
    case Kind::Markdown: {
      const std::string text = markdown::export_doc(document);
      return std::vector<uint8_t>(text.begin(), text.end());
    }
    case Kind::None:
      break;
  }
  return std::nullopt;
}

std::optional<std::expected<std::vector<uint8_t>, std::string>> export_with(std::string_view extension,
                                                                           const doc::Document& document,
                                                                           ExportOptions options) {
  auto written = export_doc(extension, document);
  if (options.markup && written && *written) {
    **written = comments::append(std::move(**written), normalize_extension(extension), document);
  }
  return written;
}

namespace {

std::string counted(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

struct Gaps {
  size_t drawings = 0;
  /// Drawings the flow keeps as their description only.
  size_t described_drawings = 0;
  size_t missing_pictures = 0;
  /// Pictures whose image is there.
  size_t pictures = 0;
  bool silent_text = false;
  /// Equations, fields (simple and complex), and the fields among them
  /// that make links.
  size_t equations = 0;
  size_t fields = 0;
  size_t link_fields = 0;
  /// Merged cells (spanning columns, or the top of a vertical merge) and
  /// list paragraphs inside table cells.
  size_t merged_cells = 0;
  size_t cell_list_paras = 0;
};

// Whether a field instruction makes a link.
bool is_link_field(std::string_view instr) {
  const size_t start = instr.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  instr.remove_prefix(start);
  return instr.size() >= 9 && ascii::iequals(instr.substr(0, 9), "HYPERLINK") &&
         (instr.size() == 9 || instr[9] == ' ' || instr[9] == '\t');
}

void find_gaps(const doc::Document& document, const doc::BlockList& blocks, Gaps& gaps, uint32_t depth) {
  // The model keeps tables no deeper than this; the walk stops there too.
  if (depth > doc::MAX_TABLE_NESTING) return;
  for (const auto& block : blocks) {
    if (const doc::Table* table = block->table()) {
      for (const doc::Row& row : table->rows) {
        for (const doc::Cell& cell : row.cells) {
          if (cell.span() > 1 || cell.props.vmerge == doc::VMerge::Restart) gaps.merged_cells += 1;
          find_gaps(document, cell.blocks, gaps, depth + 1);
        }
      }
      continue;
    }
    const doc::Paragraph* para = block->para();
    if (!para) continue;
    if (depth > 0 && document.styles->resolve_para_in(*para->props, nullptr).numbering) gaps.cell_list_paras += 1;
    for (const doc::Run& run : para->runs) {
      if (run.props->hidden.value_or(false) || run.props->del) gaps.silent_text = true;
    }
    for (const doc::InlineObject& object : para->objects) {
      using O = doc::InlineObject;
      if (object.is<O::Shape>() || object.is<O::Group>()) {
        gaps.drawings += 1;
      } else if (const auto* graphic = object.as<O::Graphic>()) {
        if (graphic->alt.find_first_not_of(" \t\r\n") == std::string::npos) gaps.drawings += 1;
        else gaps.described_drawings += 1;
      } else if (const auto* image = object.as<O::Image>()) {
        if (!document.media.contains(image->media)) gaps.missing_pictures += 1;
        else gaps.pictures += 1;
      } else if (object.is<O::Equation>()) {
        gaps.equations += 1;
      } else if (const auto* field = object.as<O::Field>()) {
        gaps.fields += 1;
        if (is_link_field(field->instr)) gaps.link_fields += 1;
      } else if (const auto* start = object.as<O::FieldStart>()) {
        gaps.fields += 1;
        if (is_link_field(start->instr)) gaps.link_fields += 1;
      }
    }
  }
}

// The list items of the flow numbered past `most`.
// Whether a writer of `kind` names the list format (HTML, ODT and RTF by
// their own codes; Markdown only digits); others are written in digits.
bool names_format(Kind kind, doc::NumFormat format) {
  using F = doc::NumFormat;
  const bool five = format == F::Decimal || format == F::LowerLetter || format == F::UpperLetter ||
                    format == F::LowerRoman || format == F::UpperRoman;
  switch (kind) {
    case Kind::Markdown:
      return format == F::Decimal;
    case Kind::Html:
      return five;
    case Kind::Odt:
      // Besides ODF's five, the names LibreOffice reads for zero-padded,
      // ordinal and spelt-out numbers.
      return five || format == F::DecimalZero || format == F::Ordinal || format == F::CardinalText ||
             format == F::OrdinalText;
    case Kind::Rtf:
      return five || format == F::Ordinal || format == F::CardinalText || format == F::OrdinalText ||
             format == F::DecimalZero;
    default:
      return true;
  }
}

// The list items of the flow whose level's format the writer of `kind`
// writes in digits.
size_t formats_unnamed(const std::vector<model::FBlock>& blocks, Kind kind) {
  size_t count = 0;
  for (const model::FBlock& block : blocks) {
    if (const model::Para* para = block.para()) {
      if (para->list && para->list->ordered && para->list->format && !names_format(kind, *para->list->format)) count += 1;
    } else if (const model::FTable* table = block.table()) {
      for (const auto& row : table->rows) {
        for (const model::Cell& cell : row) count += formats_unnamed(cell.blocks, kind);
      }
    }
  }
  return count;
}

// The numbered items of the flow whose level is legal numbering, which ODF
// lacks: ODT writes the level's own number in decimal and the numbers of
// the levels above in their own styles.
size_t legal_items(const model::Flow& flow, const std::vector<model::FBlock>& blocks) {
  size_t count = 0;
  for (const model::FBlock& block : blocks) {
    if (const model::Para* para = block.para()) {
      if (!para->list || !para->list->ordered) continue;
      if (const model::ListLevelDef* level = flow.level_of(*para->list); level && level->legal) count += 1;
    } else if (const model::FTable* table = block.table()) {
      for (const auto& row : table->rows) {
        for (const model::Cell& cell : row) count += legal_items(flow, cell.blocks);
      }
    }
  }
  return count;
}

size_t numbered_past(const std::vector<model::FBlock>& blocks, uint32_t most) {
  size_t count = 0;
  for (const model::FBlock& block : blocks) {
    if (const model::Para* para = block.para()) {
      if (para->list && para->list->number && *para->list->number > most) count += 1;
    } else if (const model::FTable* table = block.table()) {
      for (const auto& row : table->rows) {
        for (const model::Cell& cell : row) count += numbered_past(cell.blocks, most);
      }
    }
  }
  return count;
}

}  // namespace

bool names_list_format(std::string_view extension, doc::NumFormat format) {
  return names_format(kind_of(normalize_extension(extension)), format);
}

std::vector<std::string> left_out(std::string_view extension, const doc::Document& document) {
  return left_out(extension, document, ExportOptions{});
}

std::vector<std::string> left_out(std::string_view extension, const doc::Document& document, ExportOptions options) {
  const std::string normal = normalize_extension(extension);
  const Kind kind = kind_of(normal);
  if (kind == Kind::None) return {};
  std::vector<std::string> out;
  size_t margins = 0;
  size_t notes = 0;
  for (const auto& [id, part] : document.parts) {
    if (part.kind == doc::PartKind::Header || part.kind == doc::PartKind::Footer) margins += 1;
    else if (part.kind == doc::PartKind::Footnote || part.kind == doc::PartKind::Endnote) notes += 1;
  }
  if (margins > 0) out.push_back(counted(margins, "header or footer", "headers and footers"));
  if (notes > 0) out.push_back(counted(notes, "footnote or endnote", "footnotes and endnotes"));
  // With the markup printed, HTML, Markdown and text list the comments at
  // their end.
  const bool listed = options.markup && comments::has_list_form(normal);
  if (!document.comments.empty() && !listed) out.push_back(counted(document.comments.size(), "comment", "comments"));
  Gaps gaps;
  find_gaps(document, document.body, gaps, 0);
  if (gaps.drawings > 0) {
    out.push_back(counted(gaps.drawings, "shape or drawing without a description",
                          "shapes and drawings without a description"));
  }
  // The ODT writer has no place for a drawing's description.
  if (kind_of(normalize_extension(extension)) == Kind::Odt && gaps.described_drawings > 0) {
    out.push_back(counted(gaps.described_drawings, "drawing with a description", "drawings with a description"));
  }
  if (gaps.missing_pictures > 0) {
    out.push_back(counted(gaps.missing_pictures, "picture whose image is missing", "pictures whose images are missing"));
  }
  // LaTeX gets no picture files: a placeholder with the description stands
  // in for a picture, and nothing for a drawing.
  if (kind == Kind::Latex) {
    if (gaps.pictures > 0) out.push_back(counted(gaps.pictures, "picture", "pictures") + " (a placeholder stands in)");
    if (gaps.described_drawings > 0) {
      out.push_back(counted(gaps.described_drawings, "drawing with a description", "drawings with a description"));
    }
  }
  if (gaps.silent_text) out.push_back("hidden and deleted text");
  // No text format draws anything behind the pages.
  if (document.settings.watermark) out.push_back("the watermark");
  // Markdown links pictures by name and text drops them; neither writes a
  // picture file.
  if ((kind == Kind::Markdown || kind == Kind::Text) && gaps.pictures > 0) {
    out.push_back(kind == Kind::Markdown
                      ? counted(gaps.pictures, "picture file", "picture files") +
                            (gaps.pictures == 1 ? " (the text links to it by name)" : " (the text links to them by name)")
                      : counted(gaps.pictures, "picture", "pictures"));
  }
  // The page setup: HTML, Markdown, text and LaTeX write none; ODT and RTF
  // write one, the last section's, for the whole document.
  if (const size_t sections = document.sections().size(); sections > 1) {
    const size_t breaks = sections - 1;
    if (kind == Kind::Odt || kind == Kind::Rtf) {
      out.push_back(counted(breaks, "section break", "section breaks") +
                    " and the page setup of the sections before the last");
    } else {
      out.push_back(counted(breaks, "section break and its page setup", "section breaks and their page setup"));
    }
  }
  if (kind == Kind::Rtf) {
    for (std::string& item : rtf::left_out(document)) out.push_back(std::move(item));
  }
  // List numbering the format cannot state.
  if (kind == Kind::Markdown || kind == Kind::Rtf || kind == Kind::Html || kind == Kind::Odt) {
    const model::Flow flow = model::from_doc(document);
    // The largest number a list of the format can start at: nine digits in
    // Markdown, a signed 32-bit start in RTF.
    if (kind == Kind::Markdown || kind == Kind::Rtf) {
      const bool markdown = kind == Kind::Markdown;
      const size_t past = numbered_past(flow.blocks, markdown ? 999'999'999u : 2'147'483'647u);
      if (past > 0) {
        out.push_back(counted(past, "list number", "list numbers") +
                      (markdown ? " above 999999999 (a Markdown list cannot count there)"
                                : " above 2147483647 (an RTF list cannot count there)"));
      }
    }
  }
  if (kind == Kind::Latex) {
    for (std::string& item : latex::left_out(document)) out.push_back(std::move(item));
  }
  return out;
}

std::vector<std::string> simplified(std::string_view extension, const doc::Document& document) {
  const Kind kind = kind_of(normalize_extension(extension));
  if (kind == Kind::None) return {};
  Gaps gaps;
  find_gaps(document, document.body, gaps, 0);
  std::vector<std::string> out;
  if (gaps.equations > 0 && kind != Kind::Latex) {
    out.push_back(counted(gaps.equations, "equation", "equations") + " as linear text");
  }
  if (gaps.fields > 0) out.push_back(counted(gaps.fields, "field", "fields") + " as their results");
  if (gaps.link_fields > 0) {
    out.push_back(counted(gaps.link_fields, "link made by a HYPERLINK field", "links made by HYPERLINK fields") +
                  " as plain text");
  }
  // A label in a numbering style the format lacks is still written, in digits.
  if (kind == Kind::Markdown || kind == Kind::Rtf || kind == Kind::Html || kind == Kind::Odt) {
    const model::Flow flow = model::from_doc(document);
    if (const size_t unnamed = formats_unnamed(flow.blocks, kind); unnamed > 0) {
      out.push_back(counted(unnamed, "list label", "list labels") + " in digits (a numbering style the format lacks)");
    }
    if (kind == Kind::Odt) {
      if (const size_t legal = legal_items(flow, flow.blocks); legal > 0) {
        out.push_back(counted(legal, "legal list label", "legal list labels") +
                      " with the numbers of the levels above in their own styles (ODF has no legal numbering)");
      }
    }
  }
  if (kind == Kind::Markdown) {
    if (gaps.merged_cells > 0) {
      out.push_back(counted(gaps.merged_cells, "merged cell", "merged cells") + " as single cells");
    }
    if (gaps.cell_list_paras > 0) {
      out.push_back(counted(gaps.cell_list_paras, "list paragraph in a table cell", "list paragraphs in table cells") +
                    " as plain text");
    }
  }
  return out;
}

}  // namespace brivel::formats
