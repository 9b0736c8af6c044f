// The package around the body: automatic styles, the fixed named styles
// and page layout, the metadata, the manifest and the ZIP archive.
#include "formats/odt/writer.h"

#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "docx/zip/zip_writer.h"
#include "formats/model/from_doc.h"
#include "formats/odt/odt.h"
#include "formats/odt/walk.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace brivel::formats::odt {

namespace {

// Goes into the archive twice: as the content of the first entry, and again as the media type of
// "/" in manifest_xml. The two strings have to stay the same.
constexpr std::string_view MIMETYPE = "application/vnd.oasis.opendocument.text";

// Pasted into the root element of the content, styles and meta parts, with the ODF version as its
// last attribute. A prefix used in one of these parts has to be declared here, or the XML no
// longer parses with namespaces; only loext is added separately, in export_doc.
constexpr std::string_view NAMESPACES =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
    R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
    R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
    R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
    R"(xmlns:xlink="http://www.w3.org/1999/xlink" )"
    R"(xmlns:dc="http://purl.org/dc/elements/1.1/" )"
    R"(xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" )"
    R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )"
    R"(office:version="1.3")";

constexpr std::string_view XML_DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Six lowercase digits without the "#", which the caller writes: 255, 0, 16 gives "ff0010".
std::string hex(const doc::Rgb& rgb) { return fmt::format("{:02x}{:02x}{:02x}", rgb.r, rgb.g, rgb.b); }

// The ODF number format of a level: the five it names by example, decimal
// for the others (their numbers stay right, only the digits differ).
std::string_view odf_num_format(doc::NumFormat format) {
  switch (format) {
    case doc::NumFormat::LowerLetter:
      return "a";
    case doc::NumFormat::UpperLetter:
      return "A";
    case doc::NumFormat::LowerRoman:
      return "i";
    case doc::NumFormat::UpperRoman:
      return "I";
    default:
      return "1";
  }
}

// The ODF number format of a level the source defines: the five ODF names
// by example, and the names LibreOffice gives zero-padded, ordinal and
// spelt-out numbers; decimal for the others.
std::string_view odf_defined_format(doc::NumFormat format) {
  // Letters, Roman numerals and plain decimal fall through to odf_num_format, so the two tables
  // can't disagree on them.
  switch (format) {
    case doc::NumFormat::None:
      return "";
    case doc::NumFormat::DecimalZero:
      return "01, 02, 03, ...";
    case doc::NumFormat::Ordinal:
      return "1st";
    case doc::NumFormat::CardinalText:
      return "One";
    case doc::NumFormat::OrdinalText:
      return "First";
    default:
      return odf_num_format(format);
  }
}

// The label attributes of a numbered level the source defines. ODF shows
// a prefix, the numbers of the last `display-levels` levels joined by
// ".", and a suffix; LibreOffice also reads the whole template from its
// own attribute, which keeps other separators.
std::string defined_label(const model::ListLevelDef& def, size_t level) {
  // Example for level 1 (the second) with the pieces level 0, ".", level 1, ".": whole becomes
  // "%1%.%2%.", first is 0, last is 2, the suffix is "." and shown is 2.
  const std::vector<model::LabelPiece> pieces = model::label_pieces(def.text);
  std::string prefix;
  std::string suffix;
  std::string whole;
  // The piece count stands for "no number found", as no index can reach it. Both are indexes of
  // pieces that hold a level, not of levels.
  size_t first = pieces.size();
  size_t last = pieces.size();
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k].level) {
      if (first == pieces.size()) first = k;
      last = k;
      // Pieces count levels from 0, the template from 1, hence the + 1.
      whole += fmt::format("%{}%", *pieces[k].level + 1);
    } else {
      whole += pieces[k].text;
    }
  }
  size_t shown = 1;
  if (first == pieces.size()) {
    // No number at all: the text alone.
    suffix = def.text;
  } else {
    // Only the first piece and the one right behind the last number end up in prefix and suffix.
    // Text between the numbers survives in the whole template alone.
    if (first > 0) prefix = pieces[0].text;
    if (last + 1 < pieces.size()) suffix = pieces[last + 1].text;
    // ODF can only show an unbroken run of levels that ends at this one, so the run starts at the
    // first level named: from 0 at level 2 gives 3, even if level 1 isn't named. The test below
    // also keeps the unsigned subtraction from wrapping; a label that names only its own level
    // stays at 1.
    const uint8_t from = *pieces[first].level;
    if (from < level) shown = level - from + 1;
  }
  // This attribute needs the loext prefix, which export_doc declares as soon as one list style has
  // a definition.
  std::string out = fmt::format(R"( loext:num-list-format="{}")", x(whole));
  if (!prefix.empty()) out += fmt::format(R"( style:num-prefix="{}")", x(prefix));
  if (!suffix.empty()) out += fmt::format(R"( style:num-suffix="{}")", x(suffix));
  // ODF has no legal numbering: the level's own number at least is in
  // decimal, as a legal level shows it.
  const bool in_digits = def.legal && def.format != doc::NumFormat::DecimalZero && def.format != doc::NumFormat::None;
  // A legal level in upper Roman is therefore written as "1", not "I". The letter test below looks
  // at this result, not at def.format, so such a level gets no letter sync either.
  const doc::NumFormat format = in_digits ? doc::NumFormat::Decimal : def.format;
  out += fmt::format(R"( style:num-format="{}")", odf_defined_format(format));
  // With letter sync the count goes on after z with aa, bb, cc, as Word does, instead of aa, ab,
  // ac.
  if (format == doc::NumFormat::LowerLetter || format == doc::NumFormat::UpperLetter) {
    out += R"( style:num-letter-sync="true")";
  }
  if (shown > 1) out += fmt::format(R"( text:display-levels="{}")", shown);
  return out;
}

// Turns what the body walk collected into styles, so it must run after Writer::blocks. Lists,
// tables and cells are named by their position in the writer's vectors, counted from 1: reordering
// or dropping an entry would rename the styles behind it.
std::string automatic_styles(const Writer& w) {
  std::string out = "<office:automatic-styles>";
  // The properties go in unescaped, straight behind the element name. They have to be finished
  // attributes, each with a space in front.
  for (const Writer::TextStyle& s : w.text_styles) {
    out += fmt::format(R"(<style:style style:name="{}" style:family="text"><style:text-properties{}/></style:style>)",
                       s.name, s.props);
  }
  for (const Writer::ParaStyle& s : w.para_styles) {
    out += fmt::format(R"(<style:style style:name="{}" style:family="paragraph" style:parent-style-name="{}">)",
                       s.name, s.parent);
    // Child elements need an open and a close tag; without them the element closes itself.
    if (s.inner.empty()) {
      out += fmt::format(R"(<style:paragraph-properties{}/></style:style>)", s.props);
    } else {
      out += fmt::format(R"(<style:paragraph-properties{}>{}</style:paragraph-properties></style:style>)", s.props,
                         s.inner);
    }
  }
  // The glyphs repeat every three levels: levels 1, 4 and 7 share the first, 2, 5 and 8 the
  // second, 3, 6 and 9 the third.
  static constexpr std::array<std::string_view, 3> BULLETS = {"\u2022", "\u25E6", "\u25AA"};
  for (size_t n = 0; n < w.list_styles.size(); ++n) {
    out += fmt::format(R"(<text:list-style style:name="L{}">)", n + 1);
    // All nine levels are written for each list, in one of three ways: from the source's
    // definition, as a plain number, or as a plain bullet. k counts from 1 as ODF does, so every
    // array access and model call takes k - 1.
    for (size_t k = 1; k <= 9; ++k) {
      const model::ListPlan::Level& level = w.list_styles[n].levels[k - 1];
      const model::ListDef* defined = w.list_styles[n].def;
      // The level's own indents where the source gives them; the label's
      // tab reaches the text's indent.
      const model::ParaLook indents =
          model::level_look(defined && k - 1 < defined->levels.size() ? &defined->levels[k - 1] : nullptr,
                            static_cast<uint8_t>(k - 1));
      // Both indents are read without a test, so level_look has to set them even when it gets a
      // null definition.
      const std::string indent = pt(*indents.indent_left);
      // The first-line indent counts from the left margin: a margin of 36pt with an indent of
      // -18pt puts the label at 18pt, and the tab stop then carries the text to 36pt, in line with
      // the lines that follow.
      const std::string props = fmt::format(
          R"(<style:list-level-properties text:list-level-position-and-space-mode="label-alignment">)"
          R"(<style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="{}" )"
          R"(fo:text-indent="{}" fo:margin-left="{}"/></style:list-level-properties>)",
          indent, pt(*indents.indent_first), indent);
      // A definition may have fewer than nine levels. Those past its end drop through to the
      // plan's own settings below.
      if (defined && k - 1 < defined->levels.size()) {
        const model::ListLevelDef& def = defined->levels[k - 1];
        if (def.format == doc::NumFormat::Bullet) {
          out += fmt::format(R"(<text:list-level-style-bullet text:level="{}" text:bullet-char="{}">{})"
                             R"(</text:list-level-style-bullet>)",
                             k, x(model::bullet_glyph(&def, static_cast<uint8_t>(k - 1))), props);
          continue;
        }
        // The start tag stays open here so that the start value can still join its attributes; the
        // ">" comes with the properties.
        out += fmt::format(R"(<text:list-level-style-number text:level="{}"{})", k, defined_label(def, k - 1));
        // ODF starts at 1 when the attribute is missing, so only other values are written.
        if (def.start != 1) out += fmt::format(R"( text:start-value="{}")", def.start);
        out += fmt::format(">{}</text:list-level-style-number>", props);
        continue;
      }
      // A level without settings of its own follows the kind of the whole list.
      const bool ordered = level.set ? level.ordered : w.list_styles[n].ordered;
      if (ordered) {
        const doc::NumFormat format = model::list_format(level.format, static_cast<uint8_t>(k - 1));
        out += fmt::format(R"(<text:list-level-style-number text:level="{}" style:num-suffix="." style:num-format="{}"{})",
                           k, odf_num_format(format),
                           format == doc::NumFormat::LowerLetter || format == doc::NumFormat::UpperLetter
                               ? R"( style:num-letter-sync="true")"
                               : "");
        if (level.start != 1) out += fmt::format(R"( text:start-value="{}")", level.start);
        out += fmt::format(">{}</text:list-level-style-number>", props);
      } else {
        out += fmt::format(R"(<text:list-level-style-bullet text:level="{}" text:bullet-char="{}">{})"
                           R"(</text:list-level-style-bullet>)",
                           k, BULLETS[(k - 1) % 3], props);
      }
    }
    out += "</text:list-style>";
  }
  // The table's width is the sum of its columns: 100 and 50.5 points give "150.5pt". Column styles
  // carry the table's number as well, as in "Table2.C1", which keeps the columns of different
  // tables apart.
  for (size_t n = 0; n < w.tables.size(); ++n) {
    float total = 0;
    for (const float width : w.tables[n]) total += width;
    out += fmt::format(R"(<style:style style:name="Table{}" style:family="table"><style:table-properties )"
                       R"(style:width="{}" table:align="margins"/></style:style>)",
                       n + 1, pt(total));
    for (size_t c = 0; c < w.tables[n].size(); ++c) {
      out += fmt::format(R"(<style:style style:name="Table{}.C{}" style:family="table-column">)"
                         R"(<style:table-column-properties style:column-width="{}"/></style:style>)",
                         n + 1, c + 1, pt(w.tables[n][c]));
    }
  }
  for (size_t n = 0; n < w.cell_styles.size(); ++n) {
    // A cell style without a colour gets no background attribute at all; padding and border are
    // the same for every cell.
    const std::string background =
        w.cell_styles[n] ? fmt::format(R"( fo:background-color="#{}")", hex(*w.cell_styles[n])) : std::string();
    out += fmt::format(R"(<style:style style:name="Cell{}" style:family="table-cell"><style:table-cell-properties )"
                       R"(fo:padding="4pt" fo:border="0.5pt solid #000000"{}/></style:style>)",
                       n + 1, background);
  }
  out += "</office:automatic-styles>";
  return out;
}

// The document's defaults and every style of its own the body uses, as
// the document defines them.
void own_styles(const Writer& w, std::string& out) {
  // Read without a test: styles_xml calls this function only when the writer has defaults.
  const model::StyleDef& defaults = *w.defaults;
  std::string para = look_props(defaults.look);
  // look_props and align_props both give attribute text, so they can simply be joined.
  if (defaults.align) para = std::string(align_props(*defaults.align)) + para;
  // Word's defaults where the document gives none: no spacing, 10 points.
  model::Fmt chr = defaults.fmt;
  if (!chr.font) chr.font = "Aptos";
  if (!chr.size) chr.size = 10;
  // Text without a colour of its own shows the automatic colour.
  out += fmt::format(R"(<style:default-style style:family="paragraph"><style:paragraph-properties{}/>)"
                     R"(<style:text-properties style:use-window-font-color="true"{}/></style:default-style>)",
                     para, text_props(chr));
  // Standard is empty, so it shows exactly what the default style above gives.
  out += R"(<style:style style:name="Standard" style:family="paragraph" style:class="text"/>)";
  // Every style hangs directly from Standard. Whatever it takes from another style of the source
  // must therefore already be in its own properties.
  for (const Writer::NamedStyle& style : w.named_styles) {
    out += fmt::format(R"(<style:style style:name="{}" style:display-name="{}" style:family="paragraph" )"
                       R"(style:parent-style-name="Standard")",
                       x(style.name), x(style.display));
    // The model counts outline levels from 0, ODF from 1: 0 becomes level 1.
    if (style.outline) out += fmt::format(R"( style:default-outline-level="{}")", *style.outline + 1);
    out += R"( style:class="text")";
    if (style.para_props.empty() && style.text_props.empty()) {
      out += "/>";
      continue;
    }
    out += '>';
    if (!style.para_props.empty()) out += fmt::format("<style:paragraph-properties{}/>", style.para_props);
    if (!style.text_props.empty()) out += fmt::format("<style:text-properties{}/>", style.text_props);
    out += "</style:style>";
  }
}

// The fixed sheet of a flow that brings no styles of its own: headings,
// title, quotations and code, and the named styles with what the flow
// says they give.
void fixed_styles(const doc::CharProps& defaults, const Writer& w, std::string& out) {
  const auto& font = defaults.font;
  // The single quotes inside the attribute keep a font name with spaces together as one name.
  out += fmt::format(R"(<style:default-style style:family="paragraph"><style:paragraph-properties fo:margin-bottom="8pt"/>)"
                     R"(<style:text-properties fo:font-family="'{}'" fo:font-size="12pt"/></style:default-style>)",
                     font ? x(*font) : std::string("Aptos"));
  out += R"(<style:style style:name="Standard" style:family="paragraph" style:class="text"/>)";
  // The parent of the six headings below. It holds the spacing, the colour and the tie to the next
  // paragraph, so they add only their size and outline level.
  out += R"(<style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard" )"
         R"(style:class="text"><style:paragraph-properties fo:margin-top="12pt" fo:margin-bottom="4pt" )"
         R"(fo:keep-with-next="always"/><style:text-properties fo:color="#0f4761"/></style:style>)";
  static constexpr std::array<float, 6> SIZES = {20, 16, 14, 12, 12, 11};
  for (size_t n = 1; n <= 6; ++n) {
    // "_20_" is how ODF writes a space in a style name, from its hex code; the display name is the
    // readable form. SIZES counts from 0, so Heading 1 gets 20pt and Heading 6 gets 11pt.
    out += fmt::format(R"(<style:style style:name="Heading_20_{}" style:display-name="Heading {}" )"
                       R"(style:family="paragraph" style:parent-style-name="Heading" style:next-style-name="Standard" )"
                       R"(style:default-outline-level="{}" style:class="text"><style:text-properties )"
                       R"(fo:font-size="{}"/></style:style>)",
                       n, n, n, pt(SIZES[n - 1]));
  }
  out += R"(<style:style style:name="Title" style:family="paragraph" style:parent-style-name="Standard" )"
         R"(style:class="chapter"><style:text-properties fo:font-size="28pt"/></style:style>)";
  out += R"(<style:style style:name="Quotations" style:family="paragraph" style:parent-style-name="Standard" )"
         R"(style:class="html"><style:paragraph-properties fo:margin-left="36pt" fo:margin-right="36pt"/>)"
         R"(<style:text-properties fo:font-style="italic" fo:color="#404040"/></style:style>)";
  // The zero margins override the 8pt below each paragraph from the default style, which would
  // otherwise pull lines of code apart.
  out += fmt::format(R"(<style:style style:name="Preformatted_20_Text" style:display-name="Preformatted Text" )"
                     R"(style:family="paragraph" style:parent-style-name="Standard" style:class="html">)"
                     R"(<style:paragraph-properties fo:margin-top="0pt" fo:margin-bottom="0pt"/>)"
                     R"(<style:text-properties fo:font-family="'{}'" style:font-family-generic="modern" )"
                     R"(style:font-pitch="fixed" fo:font-size="10pt"/></style:style>)",
                     "Courier New");
  // The same shape as in own_styles, but without an outline level: in this sheet only the six
  // headings have one.
  for (const Writer::NamedStyle& style : w.named_styles) {
    out += fmt::format(R"(<style:style style:name="{}" style:display-name="{}" style:family="paragraph" )"
                       R"(style:parent-style-name="Standard" style:class="text")",
                       x(style.name), x(style.display));
    if (style.para_props.empty() && style.text_props.empty()) {
      out += "/>";
      continue;
    }
    out += '>';
    if (!style.para_props.empty()) out += fmt::format("<style:paragraph-properties{}/>", style.para_props);
    if (!style.text_props.empty()) out += fmt::format("<style:text-properties{}/>", style.text_props);
    out += "</style:style>";
  }
}

// Exactly one of the two sheets is written, depending on the writer's defaults. Both define the
// default paragraph style and Standard, so running both would define them twice.
std::string styles_xml(const doc::Document& document, const Writer& w) {
  const doc::SectionProps& section = document.last_section;
  std::string out = fmt::format("{}<office:document-styles {}><office:styles>", XML_DECL, NAMESPACES);
  if (w.defaults) own_styles(w, out);
  else fixed_styles(document.styles->default_chr, w, out);
  out += "</office:styles><office:automatic-styles>";
  // The orientation follows the page's own shape: a page with an unreadable
  // size is portrait.
  const bool landscape = section.page_w > section.page_h;
  // There is one page layout, taken from the last section, so its size and margins hold for the
  // whole text.
  out += fmt::format(R"(<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="{}" )"
                     R"(fo:page-height="{}" fo:margin-top="{}" fo:margin-bottom="{}" fo:margin-left="{}" )"
                     R"(fo:margin-right="{}" style:print-orientation="{}"/></style:page-layout>)",
                     pt(section.page_w), pt(section.page_h), pt(section.margin_top), pt(section.margin_bottom),
                     pt(section.margin_left), pt(section.margin_right), landscape ? "landscape" : "portrait");
  // The master page finds its layout by name: "pm1" here has to match the style written just
  // above.
  out += "</office:automatic-styles><office:master-styles><style:master-page style:name=\"Standard\" "
         "style:page-layout-name=\"pm1\"/></office:master-styles></office:document-styles>\n";
  return out;
}

// Empty fields leave no element behind.
std::string meta_xml(const model::Meta& meta) {
  std::string out = fmt::format("{}<office:document-meta {}><office:meta><meta:generator>Brivel</meta:generator>",
                                XML_DECL, NAMESPACES);
  if (!meta.title.empty()) out += fmt::format("<dc:title>{}</dc:title>", x(meta.title));
  if (!meta.subject.empty()) out += fmt::format("<dc:subject>{}</dc:subject>", x(meta.subject));
  if (!meta.description.empty()) out += fmt::format("<dc:description>{}</dc:description>", x(meta.description));
  // The one author the model has serves both as the first creator and as the last one.
  if (!meta.author.empty()) {
    const std::string author = x(meta.author);
    out += fmt::format("<meta:initial-creator>{}</meta:initial-creator><dc:creator>{}</dc:creator>", author, author);
  }
  std::string_view keywords = meta.keywords;
  // Splits at ";" and ",": "a; b,,c" gives the keywords a, b and c, as the empty piece between the
  // two commas is skipped.
  while (!keywords.empty()) {
    const size_t cut = keywords.find_first_of(";,");
    const std::string_view piece = trim(keywords.substr(0, cut));
    if (!piece.empty()) out += fmt::format("<meta:keyword>{}</meta:keyword>", x(piece));
    // The last piece has no separator behind it. Without this break, cut + 1 would wrap round to
    // 0, nothing would be removed and the loop would never end.
    if (cut == std::string_view::npos) break;
    keywords.remove_prefix(cut + 1);
  }
  if (!meta.created.empty()) {
    // Only the closing Z is cut off; the rest isn't parsed, just escaped and written as it came.
    std::string_view date = meta.created;
    while (date.ends_with('Z')) date.remove_suffix(1);
    out += fmt::format("<meta:creation-date>{}</meta:creation-date>", x(date));
  }
  out += "</office:meta></office:document-meta>\n";
  return out;
}

// The parts named here must match those export_doc adds. A new part needs an entry in both places.
std::string manifest_xml(const Writer& w) {
  std::string out(XML_DECL);
  out += "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
         "manifest:version=\"1.3\">\n"
         "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
         "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>\n"
         "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
         "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
         "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>\n";
  // The path is escaped for the XML only; the archive entry gets it unescaped.
  for (const Writer::Picture& picture : w.pictures) {
    out += fmt::format("<manifest:file-entry manifest:full-path=\"{}\" manifest:media-type=\"{}\"/>\n", x(picture.path),
                       picture.media_type);
  }
  out += "</manifest:manifest>\n";
  return out;
}

// A view, not a copy: the text has to live until the bytes have been used.
std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string x(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_x(out, text);
  return out;
}

// Copies unchanged stretches in one go and stops only at bytes to replace or drop. For "a&b" it
// appends "a" and "&amp;" at index 1, sets plain to 2, and the last line adds "b". Quotes are
// replaced too, so the result fits attribute values as well as text.
void append_x(std::string& out, std::string_view text) {
  size_t plain = 0;  // where the bytes not yet copied start
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::string_view replacement;
    size_t skip = 1;
    switch (c) {
      case '&':
        replacement = "&amp;";
        break;
      case '<':
        replacement = "&lt;";
        break;
      case '>':
        replacement = "&gt;";
        break;
      case '"':
        replacement = "&quot;";
        break;
      case '\'':
        replacement = "&apos;";
        break;
      // This continue belongs to the for loop: the byte stays in the current stretch. A carriage
      // return has no case here and goes with the control characters below.
      case '\t':
      case '\n':
        continue;
      default:
        // Control characters go: U+0000-U+001F, U+007F, and U+0080-U+009F
        // (C2 80 to C2 9F).
        if (c < 0x20 || c == 0x7F) break;
        // Looks at the second byte only if there is one. C2 A0, the no-break space, lies just
        // above the range and stays.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
          skip = 2;
          break;
        }
        continue;
    }
    // Reached only by a break from the switch. For a control character the replacement is empty,
    // so this drops it.
    out.append(text.substr(plain, i - plain));
    out.append(replacement);
    // The loop's own step adds the last 1, so a two-byte character moves i by one extra byte here.
    i += skip - 1;
    plain = i + 1;
  }
  // plain is at most the size of the text, and there substr gives an empty view, so text that ends
  // in a replaced character is fine.
  out.append(text.substr(plain));
}

// At most two decimals, without trailing zeros: 12 gives "12pt", 10.5 gives "10.5pt". The dot
// stops the stripping, so 100 goes from "100.00" to "100." to "100" and keeps its own zeros.
std::string pt(float points) {
  std::array<char, 64> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.2f", static_cast<double>(points));
  std::string text(buffer.data());
  if (text.find('.') != std::string::npos) {
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
  }
  return text + "pt";
}

std::expected<std::vector<uint8_t>, std::string> export_doc(const doc::Document& document) {
  const model::Flow flow = model::from_doc(document);
  Writer writer;
  // The writer only points into the flow, here and in the next lines, so the flow has to outlive
  // it. The pointers and the bookmarks are set before the walk starts.
  writer.defs = &flow.lists;
  writer.style_defs = &flow.styles;
  if (flow.defaults) writer.defaults = &*flow.defaults;
  writer.ranged = model::ranged_bookmarks(flow.blocks);
  std::string body;
  // The walk comes first although the body stands last in content.xml: the styles, list
  // definitions and pictures it collects are needed for everything written below.
  writer.blocks(flow.blocks, body, 0);

  // LibreOffice's namespace, for its whole list label templates.
  const bool templates =
      std::ranges::any_of(writer.list_styles, [](const Writer::ListStyle& style) { return style.def != nullptr; });
  std::string content = fmt::format(
      "{}<office:document-content {}{}>", XML_DECL, NAMESPACES,
      templates ? R"( xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0")" : "");
  content += automatic_styles(writer);
  content += "<office:body><office:text>\n";
  content += body;
  content += "</office:text></office:body></office:document-content>\n";

  size_t pictures = 0;
  // A picture may have no data; it counts as 0 bytes.
  for (const Writer::Picture& picture : writer.pictures) pictures += picture.data ? picture.data->size() : 0;
  docx::zip::ZipWriter zip;
  // A rough guess at the archive's size: a quarter of the content for the deflated XML, the
  // pictures in full as they are stored, and 4096 for the rest. 400000 bytes of content with
  // 100000 of pictures reserve 204096.
  zip.reserve(content.size() / 4 + pictures + 4096);
  using docx::zip::Compression;
  // content is moved away here, so its size has to be read before this point. The array owns the
  // four texts while the loop below hands out views of them.
  const std::array<std::pair<std::string_view, std::string>, 4> parts = {{
      {"META-INF/manifest.xml", manifest_xml(writer)},
      {"content.xml", std::move(content)},
      {"styles.xml", styles_xml(document, writer)},
      {"meta.xml", meta_xml(flow.meta)},
  }};
  auto failed = [](const docx::DocxError& error) { return fmt::format("ODT: {}", error.to_string()); };
  // ODF wants this entry first and uncompressed, so that the type can be read at a fixed place
  // near the start of the file. Nothing may be added before it.
  if (auto added = zip.add("mimetype", bytes_of(MIMETYPE), Compression::Stored); !added) {
    return std::unexpected(failed(added.error()));
  }
  for (const auto& [name, text] : parts) {
    if (auto added = zip.add(name, bytes_of(text), Compression::Deflated); !added) {
      return std::unexpected(failed(added.error()));
    }
  }
  // A picture without data still gets an empty entry, because the manifest lists its path either
  // way.
  static const std::vector<uint8_t> NO_BYTES;
  for (const Writer::Picture& picture : writer.pictures) {
    const std::vector<uint8_t>& data = picture.data ? *picture.data : NO_BYTES;
    // Stored, as the reserve above assumes. As with the other parts, one failed entry ends the
    // export with an error and no archive.
    if (auto added = zip.add(picture.path, data, Compression::Stored); !added) {
      return std::unexpected(failed(added.error()));
    }
  }
  return std::move(zip).finish();
}

}  // namespace brivel::formats::odt
