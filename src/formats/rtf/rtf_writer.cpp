#include "formats/rtf/rtf_writer.h"

#include "base/ascii.h"
#include "doc/document/document.h"
#include "doc/section/section_props.h"
#include "doc/style/style_sheet.h"
#include "formats/model/from_doc.h"
#include "formats/model/list_counter.h"
#include "formats/model/list_plan.h"
#include "image/image.h"
#include "image/pixels.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>

namespace brivel::formats::rtf {
namespace {

using model::FBlock;
using model::Inline;
using model::Para;
using model::ParaKind;

constexpr std::string_view CODE_FONT = "Courier New";
constexpr doc::Rgb LINK_COLOUR{0x05, 0x63, 0xC1};
// Half-points of headings 1 to 6.
constexpr std::array<int, 6> HEADING_SIZES = {40, 32, 28, 24, 24, 22};
constexpr size_t HEX_LINE = 64;
// A start is a signed 32-bit number in RTF (the \listtext keeps a larger
// number; the stderr message says so).
constexpr uint32_t MAX_START = 2147483647u;

template <typename Int>
void num(std::string& out, Int value) {
  std::array<char, 24> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  (void)ec;
  out.append(buffer.data(), end);
}

// Half away from zero, saturating at the ends of int64; NaN is 0.
int64_t rounded(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return std::llround(value);
}

int64_t twips(float points) { return rounded(static_cast<double>(points) * 20.0); }

uint8_t heading_level(uint8_t level) { return std::clamp<uint8_t>(level, 1, 6); }

// A picture as it is written: PNG or JPEG bytes, the picture's own or
// re-encoded.
struct Picture {
  std::span<const uint8_t> bytes;
  std::vector<uint8_t> owned;
  bool jpeg = false;
};

// The kind is told by the bytes' signature, never by the name the picture
// came with, so that no other bytes are ever written as PNG or JPEG.
std::optional<Picture> writable(const model::Img& img) {
  if (!img.data || img.data->empty()) return std::nullopt;
  const std::span<const uint8_t> bytes(*img.data);
  const auto format = image::sniff(bytes);
  if (format == image::Format::Png) return Picture{bytes, {}, false};
  if (format == image::Format::Jpeg) return Picture{bytes, {}, true};
  if (!format) return std::nullopt;
  auto pixels = image::decode_rgba8(bytes, image::Limits{MAX_REENCODED_SIDE, MAX_REENCODED_BYTES});
  if (!pixels) return std::nullopt;
  auto png = image::encode_png(*pixels);
  if (!png) return std::nullopt;
  Picture picture;
  picture.owned = std::move(*png);
  picture.bytes = picture.owned;
  return picture;
}

struct ListRef {
  size_t number = 0;
  std::string label;
  /// The level's indent words (\\fi, \\li).
  std::string indents{};
};

// The words of the indents a list level gives its items (\\lin too, the
// leading indent readers of newer RTF take).
std::string level_indents(const model::ListLevelDef* def, uint8_t level);

// A copy of a header cell's blocks with the text of its own paragraphs
// bold (nested tables keep their format).
std::vector<FBlock> bold_blocks(const std::vector<FBlock>& blocks) {
  std::vector<FBlock> out = blocks;
  for (FBlock& block : out) {
    Para* para = block.para();
    if (!para) continue;
    for (Inline& item : para->inlines) {
      if (auto* run = item.as<Inline::Text>()) run->fmt.bold = true;
    }
  }
  return out;
}

// The paragraph alignment's control word.
std::string_view align_word(std::optional<doc::Align> align) {
  if (align == doc::Align::Center) return "\\qc";
  if (align == doc::Align::Right) return "\\qr";
  if (align == doc::Align::Justify || align == doc::Align::Distribute) return "\\qj";
  return "\\ql";
}

// A style's format over the defaults': what its text shows.
model::Fmt shown_over(const model::Fmt& under, const model::Fmt& over) {
  model::Fmt out = under;
  if (over.font) out.font = over.font;
  if (over.size) out.size = over.size;
  if (over.color) out.color = over.color;
  if (over.highlight) out.highlight = over.highlight;
  out.bold = out.bold || over.bold;
  out.italic = out.italic || over.italic;
  out.underline = out.underline || over.underline;
  out.strike = out.strike || over.strike;
  out.superscript = out.superscript || over.superscript;
  out.subscript = out.subscript || over.subscript;
  return out;
}

// A style's look over the defaults'.
model::ParaLook look_over(const model::ParaLook& under, const model::ParaLook& over) {
  model::ParaLook out = under;
  const auto take = [](auto& field, const auto& given) {
    if (given) field = given;
  };
  take(out.indent_left, over.indent_left);
  take(out.indent_right, over.indent_right);
  take(out.indent_first, over.indent_first);
  take(out.space_before, over.space_before);
  take(out.space_after, over.space_after);
  take(out.line, over.line);
  take(out.keep_next, over.keep_next);
  take(out.borders, over.borders);
  return out;
}

void twips_word(std::string& out, std::string_view word, float points) {
  out += word;
  num(out, twips(points));
}

std::string level_indents(const model::ListLevelDef* def, uint8_t level) {
  const model::ParaLook look = model::level_look(def, level);
  std::string out;
  twips_word(out, "\\fi", *look.indent_first);
  twips_word(out, "\\li", *look.indent_left);
  twips_word(out, "\\lin", *look.indent_left);
  return out;
}

// The control words of indents, spacing, line spacing and keeping.
std::string look_words(const model::ParaLook& look) {
  std::string out;
  if (look.indent_left) twips_word(out, "\\li", *look.indent_left);
  if (look.indent_right) twips_word(out, "\\ri", *look.indent_right);
  if (look.indent_first) twips_word(out, "\\fi", *look.indent_first);
  if (look.space_before) twips_word(out, "\\sb", *look.space_before);
  if (look.space_after) twips_word(out, "\\sa", *look.space_after);
  if (look.line && std::isfinite(look.line->value) && look.line->value > 0) {
    switch (look.line->rule) {
      case doc::LineSpacing::Rule::Multiple:
        out += "\\sl";
        num(out, rounded(static_cast<double>(look.line->value) * 240.0));
        out += "\\slmult1";
        break;
      case doc::LineSpacing::Rule::Exactly:
        twips_word(out, "\\sl-", look.line->value);
        out += "\\slmult0";
        break;
      case doc::LineSpacing::Rule::AtLeast:
        twips_word(out, "\\sl", look.line->value);
        out += "\\slmult0";
        break;
    }
  }
  if (look.keep_next.value_or(false)) out += "\\keepn";
  return out;
}

class Writer {
 public:
  std::vector<std::string> fonts;
  std::vector<doc::Rgb> colours;
  /// Per list: its levels' kinds, formats and starts (a level no item fixed
  /// is bulleted when the list's first item is, else numbered), and the
  /// source's definition of its labels when the flow gives one.
  struct ListStyle {
    model::ListPlan::Levels levels;
    bool ordered = false;
    const model::ListDef* def = nullptr;
  };
  std::vector<ListStyle> lists;
  /// Per \ls number (from 1): its list (from 1), and the level it restarts
  /// and the number it restarts it at, if any.
  struct Override {
    size_t list = 0;
    std::optional<std::pair<uint8_t, uint32_t>> restart;
  };
  std::vector<Override> overrides;
  /// A new override of a list; gives its \ls number.
  size_t add_override(size_t list, std::optional<std::pair<uint8_t, uint32_t>> restart = std::nullopt) {
    overrides.push_back({list, restart});
    return overrides.size();
  }
  /// The flow's list definitions.
  const std::vector<model::ListDef>* defs = nullptr;
  /// The document's own paragraph styles the body uses: the name, what
  /// the flow says the style gives, and its character format as control
  /// words; style number = position + 10.
  struct NamedStyle {
    std::string name;
    const model::StyleDef* def = nullptr;
    std::string words{};
    /// With the document's defaults: the format the style shows, the
    /// defaults' laid under its own.
    model::Fmt shown{};
  };
  std::vector<NamedStyle> named_styles;
  /// What the flow's named styles give (none: they give nothing).
  const std::vector<model::StyleDef>* style_defs = nullptr;
  /// The anchors written as ranges (model::ranged_bookmarks).
  model::NameSet ranged;

  const NamedStyle& named_style(const std::string& name) {
    const auto found = std::ranges::find(named_styles, name, &NamedStyle::name);
    if (found != named_styles.end()) return *found;
    NamedStyle& style = named_styles.emplace_back(NamedStyle{name});
    style.def = style_defs ? model::style_def(*style_defs, name) : nullptr;
    if (defaults) {
      style.shown = defaults->fmt;
      if (style.def) {
        style.shown = shown_over(defaults->fmt, style.def->fmt);
        const model::ParaLook look = look_over(defaults->look, style.def->look);
        style.words = look_words(look) + border_words(look);
        if (style.def->outline) {
          style.words += "\\outlinelevel";
          num(style.words, *style.def->outline);
        }
      } else {
        style.words = look_words(defaults->look) + border_words(defaults->look);
      }
      style.words += plain_words(style.shown);
    } else if (style.def) {
      style.words = fmt_words(style.def->fmt);
    }
    return style;
  }
  /// The document's defaults (Flow::defaults); with them every paragraph
  /// is written in the document's own style (Para::source_style) and
  /// states the defaults and its style's words, and no fixed style sheet
  /// is written.
  const model::StyleDef* defaults = nullptr;
  /// The defaults' words: spacing and character format.
  std::string default_words;
  void set_defaults(const model::StyleDef& given) {
    defaults = &given;
    default_words = look_words(given.look) + border_words(given.look) + plain_words(given.fmt);
  }
  /// The words of a paragraph's format after \plain, which already gives
  /// the default font and, in a document whose default is 12 points, the
  /// size (LibreOffice reads a style's size apart from the default as 12
  /// points otherwise).
  std::string plain_words(const model::Fmt& f) {
    model::Fmt left = f;
    if (left.font && !fonts.empty() && ascii::iequals(*left.font, fonts[0])) left.font.reset();
    const bool plain_default = !defaults || !defaults->fmt.size || *defaults->fmt.size == 12.0f;
    if (plain_default && left.size == 12.0f) left.size.reset();
    return fmt_words(left);
  }
  static constexpr size_t FIRST_NAMED_STYLE = 10;
  /// The number of a style of named_styles.
  size_t number_of(const NamedStyle& style) const {
    return static_cast<size_t>(&style - named_styles.data()) + FIRST_NAMED_STYLE;
  }

  size_t font(std::string_view name) {
    for (size_t k = 0; k < fonts.size(); ++k) {
      if (ascii::iequals(fonts[k], name)) return k;
    }
    fonts.emplace_back(name);
    return fonts.size() - 1;
  }

  /// The control words of a look's paragraph borders, colours taken into
  /// the table.
  std::string border_words(const model::ParaLook& look) {
    std::string out;
    if (!look.borders) return out;
    const auto side = [&](const std::optional<doc::Border>& border, std::string_view word) {
      if (!border || border->style == doc::BorderStyle::None || !(border->width > 0)) return;
      out += word;
      if (border->style == doc::BorderStyle::Double) out += "\\brdrdb";
      else if (border->style == doc::BorderStyle::Dotted) out += "\\brdrdot";
      else if (border->style == doc::BorderStyle::Dashed) out += "\\brdrdash";
      else out += "\\brdrs";
      twips_word(out, "\\brdrw", border->width);
      twips_word(out, "\\brsp", border->space);
      if (border->color) {
        out += "\\brdrcf";
        num(out, colour(*border->color));
      }
    };
    side(look.borders->top, "\\brdrt");
    side(look.borders->left, "\\brdrl");
    side(look.borders->bottom, "\\brdrb");
    side(look.borders->right, "\\brdrr");
    return out;
  }

  size_t colour(doc::Rgb rgb) {
    for (size_t k = 0; k < colours.size(); ++k) {
      if (colours[k] == rgb) return k + 1;
    }
    colours.push_back(rgb);
    return colours.size();
  }

  void blocks(const std::vector<FBlock>& list, bool in_table, std::string_view end, std::string& out,
              uint32_t depth);
  void table(const model::FTable& table, std::string& out);
  void nested_table(const model::FTable& table, std::string& out);
  void para(const Para& para, bool in_table, const ListRef* ref, std::string_view end, std::string& out);

 private:
  void text_run(const Inline::Text& run, const model::Fmt* style, std::string& out);
  // The control words of a character format, fonts and colours taken into
  // their tables.
  std::string fmt_words(const model::Fmt& f);
  void picture(const model::Img& img, std::string& out);
  ListRef named_item(const Para& p, const model::ListDef& def);

  // A list the flow names is one RTF list, counted on through the whole
  // document (across other paragraphs and lists) as a reader counts it.
  // An item whose number that count would not give restarts its level
  // there: at the first level as a list of its own, a copy starting at the
  // item's number (as office programs write a restart), deeper as a new
  // override of the list (its other levels count on, the override sharing
  // the list's counters); the list's later items keep it.
  struct Named {
    model::ListCount count;
    size_t ls = 0;
  };
  std::unordered_map<uint32_t, Named> m_named;
  // The definitions of lists restarted part way, which `lists` points to.
  std::deque<model::ListDef> m_restarted;
  // How many tables hold the paragraphs being written (0: the body).
  uint32_t m_itap = 0;
  // With the document's defaults: the format the paragraph being written
  // shows before its runs' own.
  model::Fmt m_shown;
  // The style words of a paragraph in the document's own style: its style
  // and outline level, then what the defaults, the style and the paragraph
  // itself set (readers take them from the paragraph, not the sheet).
  void own_style_words(const Para& p, const ListRef* ref, std::string& out) {
    const NamedStyle* named = p.source_style.empty() ? nullptr : &named_style(p.source_style);
    const model::StyleDef* def = named ? named->def : nullptr;
    out += "\\s";
    num(out, named ? number_of(*named) : 0);
    std::optional<doc::Align> align = p.align;
    if (!align && def) align = def->align;
    if (!align) align = defaults->align;
    out += align_word(align);
    if (named) {
      out += named->words;
      m_shown = named->shown;
    } else {
      out += default_words;
      m_shown = defaults->fmt;
    }
    // Code shows in a monospaced font, the code font where its style names
    // none, so readers still know it for code.
    if (p.kind == ParaKind::Code && !(m_shown.font && model::is_mono(*m_shown.font))) {
      out += "\\f";
      num(out, font(CODE_FONT));
      m_shown.font = std::string(CODE_FONT);
    }
    // A heading by its own outline level, in a style that gives none.
    if (p.kind == ParaKind::Heading && !(def && def->outline)) {
      out += "\\outlinelevel";
      num(out, heading_level(p.level) - 1);
    }
    // A list item's level indents it over its style; what the paragraph
    // sets itself wins over both.
    if (ref && p.list) out += ref->indents;
    out += look_words(p.look);
    out += border_words(p.look);
  }
};

// The row definition: borders, merges, shading and right edges of the cells.
std::string row_def(const model::FTable& table, const std::vector<model::Cell>& row, const std::vector<double>& widths,
                    Writer& writer);

// The label that \listtext shows for an item of a named list.
std::string named_label(const Para& p, const model::ListDef& def) {
  const uint8_t level = std::min<uint8_t>(p.list->level, 8);
  const model::ListLevelDef* lv = level < def.levels.size() ? &def.levels[level] : nullptr;
  if (!p.list_label.empty()) return p.list_label;
  if (lv && lv->format == doc::NumFormat::Bullet) return model::bullet_glyph(lv, level);
  if (lv && lv->format == doc::NumFormat::None) {
    // The level's text without a number.
    std::string text;
    for (const model::LabelPiece& piece : model::label_pieces(lv->text)) {
      if (!piece.level) text += piece.text;
    }
    return text;
  }
  if (p.list->number) return doc::format(model::list_format(p.list->format, level), *p.list->number) + ".";
  return model::bullet_glyph(nullptr, level);
}

ListRef Writer::named_item(const Para& p, const model::ListDef& def) {
  const auto [found, added] = m_named.try_emplace(p.list->list);
  Named& named = found->second;
  if (added) {
    lists.push_back({{}, p.list->ordered, &def});
    named.ls = add_override(lists.size());
  }
  const uint8_t level = std::min<uint8_t>(p.list->level, 8);
  // The start the list table gives the level.
  const uint32_t start = level < def.levels.size() ? std::min<uint32_t>(def.levels[level].start, MAX_START) : 1;
  uint32_t number = named.count.next(level, start);
  if (p.list->ordered && p.list->number && *p.list->number != number && *p.list->number <= MAX_START) {
    number = *p.list->number;
    if (level == 0) {
      // A list restarted at its first level is a list of its own that
      // starts there (LibreOffice reads no start of an override); the
      // later items go on in it.
      model::ListDef& copy = m_restarted.emplace_back(def);
      if (copy.levels.empty()) copy.levels.resize(1);
      copy.levels[0].start = number;
      lists.push_back({{}, p.list->ordered, &copy});
      named.ls = add_override(lists.size());
    } else {
      // Deeper, the levels above count on: an override of the list.
      named.ls = add_override(overrides[named.ls - 1].list, std::pair{level, number});
    }
  }
  named.count.take(level, number);
  ListRef ref{named.ls, named_label(p, def)};
  ref.indents = level_indents(level < def.levels.size() ? &def.levels[level] : nullptr, level);
  return ref;
}

void empty_para(bool in_table, std::string_view end, std::string& out, uint32_t itap = 1) {
  out += "\\pard\\plain";
  if (in_table) out += "\\intbl";
  if (in_table && itap > 1) {
    out += "\\itap";
    num(out, itap);
  }
  out += ' ';
  out += end;
  out += '\n';
}

void Writer::blocks(const std::vector<FBlock>& list, bool in_table, std::string_view end, std::string& out,
                    uint32_t depth) {
  if (list.empty()) {
    empty_para(in_table, end, out, m_itap);
    return;
  }
  // A list states each level's kind, format and start; where an item's
  // number or format is not what the open list gives it, a new list starts.
  model::ListPlan plan;
  size_t number = 0;
  model::ListCounter counter;
  for (size_t k = 0; k < list.size(); ++k) {
    const bool last = k + 1 == list.size();
    const std::string_view block_end = last ? end : std::string_view("\\par");
    if (const Para* p = list[k].para()) {
      if (!p->list) {
        plan.end();
        para(*p, in_table, nullptr, block_end, out);
        continue;
      }
      if (defs && p->list->list > 0 && p->list->list <= defs->size()) {
        const ListRef ref = named_item(*p, (*defs)[p->list->list - 1]);
        para(*p, in_table, &ref, block_end, out);
        continue;
      }
      const bool ordered = p->list->ordered;
      const uint8_t level = p->list->level;
      if (plan.place(*p->list)) {
        lists.push_back({{}, ordered});
        number = add_override(lists.size());
        counter.reset();
      }
      lists[overrides[number - 1].list - 1].levels = plan.levels();
      std::string label = counter.label(ordered, level);
      if (ordered && !p->list_label.empty()) {
        label = p->list_label;
      } else if (ordered && p->list->number) {
        label = doc::format(model::list_format(p->list->format, level), *p->list->number) + ".";
      }
      ListRef ref{number, std::move(label), level_indents(nullptr, level)};
      para(*p, in_table, &ref, block_end, out);
      continue;
    }
    const model::FTable& inner = *list[k].table();
    plan.end();
    if (!in_table && depth == 0) {
      table(inner, out);
      continue;
    }
    // A table in a cell is a nested table, as deep as the flow keeps them.
    if (in_table && depth == 0 && m_itap < model::MAX_FLOW_TABLE_DEPTH) {
      nested_table(inner, out);
      // The cell goes on with the enclosing table's paragraphs; a table
      // last in its cell still needs the paragraph that ends the cell.
      if (last) empty_para(in_table, end, out, m_itap);
      continue;
    }
    if (depth >= model::MAX_FLOW_TABLE_DEPTH) {
      if (last) empty_para(in_table, end, out, m_itap);
      continue;
    }
    // A table inside a cell is its cells' blocks, one after another.
    std::vector<FBlock> flat;
    for (const auto& row : inner.rows) {
      for (const model::Cell& cell : row) flat.insert(flat.end(), cell.blocks.begin(), cell.blocks.end());
    }
    blocks(flat, in_table, block_end, out, depth + 1);
  }
}

// Column widths in twips: the table's own when it gives one positive width
// per column, else equal parts of 6.5 inches.
std::vector<double> column_widths(const model::FTable& table) {
  uint32_t cols = 1;
  for (const auto& row : table.rows) {
    uint32_t sum = 0;
    for (const model::Cell& cell : row) sum += model::grid_span(cell.colspan);
    cols = std::max(cols, sum);
  }
  std::vector<double> widths(cols, 9360.0 / cols);
  if (table.widths.size() == cols &&
      std::ranges::all_of(table.widths, [](float w) { return std::isfinite(w) && w > 0; })) {
    for (size_t k = 0; k < cols; ++k) widths[k] = static_cast<double>(table.widths[k]) * 20.0;
  }
  return widths;
}

std::string row_def(const model::FTable&, const std::vector<model::Cell>& row, const std::vector<double>& widths,
                    Writer& writer) {
  const size_t cols = widths.size();
  std::string out = "\\trowd\\trgaph108\\trleft0";
  if (!row.empty() && std::ranges::all_of(row, [](const model::Cell& cell) { return cell.header; })) out += "\\trhdr";
  size_t at = 0;
  double right = 0;
  for (const model::Cell& cell : row) {
    const uint32_t span = model::grid_span(cell.colspan);
    for (size_t k = at; k < std::min<size_t>(at + span, cols); ++k) right += widths[k];
    at += span;
    if (cell.covered) out += "\\clvmrg";
    else if (cell.rowspan > 1) out += "\\clvmgf";
    out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
    if (cell.shading) {
      out += "\\clcbpat";
      num(out, writer.colour(*cell.shading));
    }
    out += "\\cellx";
    num(out, rounded(right));
  }
  return out;
}

void Writer::table(const model::FTable& table, std::string& out) {
  const std::vector<double> widths = column_widths(table);
  m_itap = 1;
  for (const auto& row : table.rows) {
    out += row_def(table, row, widths, *this);
    out += '\n';
    for (const model::Cell& cell : row) {
      if (cell.covered) {
        out += "\\pard\\plain\\intbl \\cell\n";
      } else if (cell.header) {
        blocks(bold_blocks(cell.blocks), true, "\\cell", out, 0);
      } else {
        blocks(cell.blocks, true, "\\cell", out, 0);
      }
    }
    out += "\\row\n";
  }
  m_itap = 0;
}

// A table inside a cell: its cells end with \nestcell, and each row with
// its definition in a \nesttableprops group closed by \nestrow; readers
// that know no nesting read the cells as paragraphs.
void Writer::nested_table(const model::FTable& table, std::string& out) {
  const std::vector<double> widths = column_widths(table);
  m_itap += 1;
  for (const auto& row : table.rows) {
    for (const model::Cell& cell : row) {
      if (cell.covered) {
        empty_para(true, "\\nestcell", out, m_itap);
      } else if (cell.header) {
        blocks(bold_blocks(cell.blocks), true, "\\nestcell", out, 0);
      } else {
        blocks(cell.blocks, true, "\\nestcell", out, 0);
      }
    }
    out += "\\pard\\plain\\intbl\\itap";
    num(out, m_itap);
    out += "{\\*\\nesttableprops";
    out += row_def(table, row, widths, *this);
    out += "\\nestrow}{\\nonesttables\\par}\n";
  }
  m_itap -= 1;
}

void Writer::para(const Para& p, bool in_table, const ListRef* ref, std::string_view end, std::string& out) {
  out += "\\pard\\plain";
  if (in_table) out += "\\intbl";
  if (in_table && m_itap > 1) {
    out += "\\itap";
    num(out, m_itap);
  }
  const uint8_t heading = heading_level(p.level);
  const NamedStyle* named = nullptr;
  if (defaults) {
    own_style_words(p, ref, out);
  } else switch (p.kind) {
    case ParaKind::Heading:
      out += "\\s";
      num(out, heading);
      out += "\\outlinelevel";
      num(out, heading - 1);
      break;
    case ParaKind::Title:
      out += "\\s7";
      break;
    case ParaKind::Quote:
      out += "\\s8";
      break;
    case ParaKind::Code:
      out += "\\s9";
      break;
    case ParaKind::Normal:
    case ParaKind::Rule:
      if (!p.style.empty()) {
        named = &named_style(p.style);
        out += "\\s";
        num(out, number_of(*named));
      }
      break;
  }
  const model::StyleDef* def = named ? named->def : nullptr;
  // Readers take the text's format from the words after \s, not from the
  // style sheet (LibreOffice shows text after "\plain\s10 " upright in an
  // italic style): the paragraph repeats them, its own alignment in place
  // of the style's.
  if (!defaults) {
    out += align_word(p.align || !def ? p.align : def->align);
    if (named) out += named->words;
  }
  if (p.page_break) out += "\\pagebb";
  if (!defaults) switch (p.kind) {
    case ParaKind::Heading:
      out += "\\sb240\\sa80\\keepn\\b\\fs";
      num(out, HEADING_SIZES[heading - 1]);
      break;
    case ParaKind::Title:
      out += "\\sa80\\fs56";
      break;
    case ParaKind::Quote:
      out += "\\li720\\ri720\\i";
      break;
    case ParaKind::Code:
      out += "\\sa0\\f";
      num(out, font(CODE_FONT));
      out += "\\fs20";
      break;
    case ParaKind::Rule:
      out += "\\brdrb\\brdrs\\brdrw15\\brsp20";
      break;
    case ParaKind::Normal:
      break;
  }
  else if (p.kind == ParaKind::Rule && !p.look.borders) out += "\\brdrb\\brdrs\\brdrw15\\brsp20";
  if (ref && p.list) {
    const uint32_t level = std::min<uint32_t>(p.list->level, 8);
    out += "\\ls";
    num(out, ref->number);
    out += "\\ilvl";
    num(out, level);
    if (!defaults) out += ref->indents;
    out += " {\\listtext\\pard\\plain ";
    out += esc(ref->label);
    // The group's brace ends the words before the text: a space after it
    // would be text.
    out += "\\tab}";
  } else {
    out += ' ';
  }
  std::vector<Inline> storage;
  for (const Inline& item : model::equations_as_text(p.inlines, storage)) {
    if (const auto* run = item.as<Inline::Text>()) {
      if (defaults) text_run(*run, &m_shown, out);
      else text_run(*run, def ? &def->fmt : nullptr, out);
    } else if (const auto* image = item.as<Inline::Image>()) {
      picture(image->img, out);
    } else if (const auto* mark = item.as<Inline::Bookmark>()) {
      const std::string name = esc(mark->name);
      out += "{\\*\\bkmkstart ";
      out += name;
      out += '}';
      // A point: the anchor ends where it starts.
      if (!ranged.contains(mark->name)) {
        out += "{\\*\\bkmkend ";
        out += name;
        out += '}';
      }
    } else if (const auto* end = item.as<Inline::BookmarkEnd>()) {
      if (ranged.contains(end->name)) {
        out += "{\\*\\bkmkend ";
        out += esc(end->name);
        out += '}';
      }
    }
  }
  out += end;
  out += '\n';
}

void Writer::text_run(const Inline::Text& run, const model::Fmt* style, std::string& out) {
  std::optional<model::Fmt> beyond;
  if (style) {
    beyond = model::beyond_style(run.fmt, *style);
    // A link keeps its colour: without one it would show the link colour.
    if (run.fmt.link) beyond->color = run.fmt.color;
  }
  const model::Fmt& f = beyond ? *beyond : run.fmt;
  const std::string prefix = fmt_words(f);
  if (f.link) {
    std::string target;
    for (const char c : *f.link) {
      if (c == '"') target += "%22";
      else target += c;
    }
    out += "{\\field{\\*\\fldinst{HYPERLINK \"";
    out += esc(target);
    out += "\"}}{\\fldrslt{";
  }
  if (prefix.empty()) {
    out += esc(run.text);
  } else {
    out += '{';
    out += prefix;
    out += ' ';
    out += esc(run.text);
    out += '}';
  }
  if (f.link) out += "}}}";
}

std::string Writer::fmt_words(const model::Fmt& f) {
  std::string prefix;
  if (f.bold) prefix += "\\b";
  if (f.italic) prefix += "\\i";
  if (f.underline || f.link) prefix += "\\ul";
  if (f.strike) prefix += "\\strike";
  if (f.superscript) prefix += "\\super";
  else if (f.subscript) prefix += "\\sub";
  if (f.code) {
    // Code keeps the monospaced font the document names.
    prefix += "\\f";
    num(prefix, font(f.font ? std::string_view(*f.font) : CODE_FONT));
  } else if (f.font) {
    prefix += "\\f";
    num(prefix, font(*f.font));
  }
  if (f.size && std::isfinite(*f.size)) {
    prefix += "\\fs";
    num(prefix, std::clamp<int64_t>(rounded(static_cast<double>(*f.size) * 2.0), 2, 3276));
  }
  if (f.color) {
    prefix += "\\cf";
    num(prefix, colour(*f.color));
  } else if (f.link) {
    prefix += "\\cf";
    num(prefix, colour(LINK_COLOUR));
  }
  if (f.highlight) {
    prefix += "\\chcbpat";
    num(prefix, colour(*f.highlight));
  }
  return prefix;
}

void Writer::picture(const model::Img& img, std::string& out) {
  const std::optional<Picture> pic = writable(img);
  if (!pic) return;
  uint32_t px_w = 1;
  uint32_t px_h = 1;
  if (const auto info = image::read_info(pic->bytes)) {
    px_w = info->width;
    px_h = info->height;
  }
  out += pic->jpeg ? "{\\pict\\jpegblip\\picw" : "{\\pict\\pngblip\\picw";
  num(out, px_w);
  out += "\\pich";
  num(out, px_h);
  out += "\\picwgoal";
  num(out, twips(img.width));
  out += "\\pichgoal";
  num(out, twips(img.height));
  out += '\n';
  constexpr std::string_view HEX = "0123456789abcdef";
  const std::span<const uint8_t> bytes = pic->bytes;
  const size_t lines = (bytes.size() + HEX_LINE - 1) / HEX_LINE;
  const size_t start = out.size();
  out.resize(start + bytes.size() * 2 + lines);
  char* at = out.data() + start;
  for (size_t k = 0; k < bytes.size(); ++k) {
    *at++ = HEX[bytes[k] >> 4];
    *at++ = HEX[bytes[k] & 15];
    if (k % HEX_LINE == HEX_LINE - 1 || k + 1 == bytes.size()) *at++ = '\n';
  }
  out += '}';
}

// --- the header

std::optional<uint32_t> piece(std::string_view text, size_t from, size_t length) {
  if (text.size() < from + length) return std::nullopt;
  // A piece that starts or ends inside a character does not count.
  const auto inside = [&](size_t at) {
    return at < text.size() && (static_cast<uint8_t>(text[at]) & 0xC0) == 0x80;
  };
  if (inside(from) || inside(from + length)) return std::nullopt;
  std::string_view digits = text.substr(from, length);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

// The creation time, read by position from an ISO 8601 text.
std::string creation_time(std::string_view text) {
  if (text.size() < 10) return {};
  const auto year = piece(text, 0, 4);
  const auto month = piece(text, 5, 2);
  const auto day = piece(text, 8, 2);
  if (!year || !month || !day) return {};
  std::string out = "{\\creatim\\yr";
  num(out, *year);
  out += "\\mo";
  num(out, *month);
  out += "\\dy";
  num(out, *day);
  out += "\\hr";
  num(out, piece(text, 11, 2).value_or(0));
  out += "\\min";
  num(out, piece(text, 14, 2).value_or(0));
  out += '}';
  return out;
}

// The RTF number type of a level's format (the types RTF names; decimal for
// the others).
int rtf_nfc(doc::NumFormat format) {
  switch (format) {
    case doc::NumFormat::UpperRoman:
      return 1;
    case doc::NumFormat::LowerRoman:
      return 2;
    case doc::NumFormat::UpperLetter:
      return 3;
    case doc::NumFormat::LowerLetter:
      return 4;
    case doc::NumFormat::Ordinal:
      return 5;
    case doc::NumFormat::CardinalText:
      return 6;
    case doc::NumFormat::OrdinalText:
      return 7;
    case doc::NumFormat::DecimalZero:
      return 22;
    default:
      return 0;
  }
}

// A level's label template as \leveltext and \levelnumbers: each number a
// character \'00 to \'08 naming its level, the length first, and the
// positions of the numbers after it.
void level_text(const model::ListLevelDef& def, uint8_t level, std::string& out) {
  constexpr std::string_view HEX = "0123456789abcdef";
  std::string chars;
  std::string numbers;
  size_t count = 0;
  // RTF counts the text in characters, at most 255.
  const auto add_literal = [&](std::string_view text) {
    for (size_t k = 0; k < text.size() && count < 255;) {
      const unicode::Decoded d = unicode::decode_utf8(text, k);
      k += d.len;
      if (d.cp < 0x20 || d.cp == 0x7F) continue;
      if (d.cp == ';' || d.cp == '\\' || d.cp == '{' || d.cp == '}') {
        chars += "\\'";
        chars += HEX[d.cp >> 4];
        chars += HEX[d.cp & 15];
        count += 1;
        continue;
      }
      const std::string one = esc(text.substr(k - d.len, d.len));
      chars += one;
      count += d.cp >= 0x10000 ? 2 : 1;
    }
  };
  if (def.format == doc::NumFormat::Bullet) {
    add_literal(model::bullet_glyph(&def, level));
  } else {
    for (const model::LabelPiece& piece : model::label_pieces(def.text)) {
      if (!piece.level) {
        add_literal(piece.text);
        continue;
      }
      if (count >= 255) break;
      chars += "\\'0";
      chars += HEX[*piece.level];
      count += 1;
      numbers += "\\'";
      numbers += HEX[count >> 4];
      numbers += HEX[count & 15];
    }
  }
  count = std::min<size_t>(count, 255);
  out += "{\\leveltext\\'";
  out += HEX[count >> 4];
  out += HEX[count & 15];
  out += chars;
  out += ";}{\\levelnumbers";
  out += numbers;
  out += ";}";
}

// A level of a list whose labels the source defines.
void defined_level(const model::ListLevelDef& def, uint8_t level, std::string& out) {
  int format = rtf_nfc(def.format);
  if (def.format == doc::NumFormat::Bullet) format = 23;
  else if (def.format == doc::NumFormat::None) format = 255;
  out += "{\\listlevel\\levelnfc";
  num(out, format);
  out += "\\levelnfcn";
  num(out, format);
  out += "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat";
  num(out, std::min<uint32_t>(def.start, MAX_START));
  if (def.legal) out += "\\levellegal1";
  out += "\\levelspace0\\levelindent0";
  level_text(def, level, out);
}

void list_table(const std::vector<Writer::ListStyle>& lists, const std::vector<Writer::Override>& overrides,
                std::string& out) {
  constexpr std::string_view HEX = "0123456789abcdef";
  constexpr std::array<int, 3> BULLETS = {8226, 9702, 9642};
  out += "{\\*\\listtable";
  for (size_t n = 0; n < lists.size(); ++n) {
    out += "\n{\\list\\listtemplateid";
    num(out, n + 1);
    out += "\\listhybrid";
    for (uint32_t level = 0; level < 9; ++level) {
      const model::ListPlan::Level& def = lists[n].levels[level];
      const model::ListLevelDef* own = nullptr;
      if (const model::ListDef* defined = lists[n].def; defined && level < defined->levels.size()) {
        own = &defined->levels[level];
        defined_level(*own, static_cast<uint8_t>(level), out);
      } else if (def.set ? def.ordered : lists[n].ordered) {
        const int format = rtf_nfc(model::list_format(def.format, static_cast<uint8_t>(level)));
        out += "{\\listlevel\\levelnfc";
        num(out, format);
        out += "\\levelnfcn";
        num(out, format);
        out += "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat";
        num(out, std::min<uint32_t>(def.start, MAX_START));
        out += "\\levelspace0\\levelindent0{\\leveltext\\'02\\'";
        out += HEX[level >> 4];
        out += HEX[level & 15];
        out += ".;}{\\levelnumbers\\'01;}";
      } else {
        out += "{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1\\levelspace0"
               "\\levelindent0{\\leveltext\\'01\\u";
        num(out, BULLETS[level % 3]);
        out += "?;}{\\levelnumbers;}";
      }
      out += level_indents(own, static_cast<uint8_t>(level));
      out += '}';
    }
    out += "{\\listname ;}\\listid";
    num(out, n + 1);
    out += '}';
  }
  out += "}\n{\\*\\listoverridetable";
  for (size_t n = 0; n < overrides.size(); ++n) {
    const Writer::Override& o = overrides[n];
    out += "{\\listoverride\\listid";
    num(out, o.list);
    out += "\\listoverridecount";
    if (o.restart) {
      // One \lfolevel per level from the first, the restarted one last.
      const auto [level, start] = *o.restart;
      num(out, level + 1);
      for (uint8_t k = 0; k < level; ++k) out += "{\\lfolevel}";
      out += "{\\lfolevel\\listoverridestartat\\levelstartat";
      num(out, start);
      out += '}';
    } else {
      out += '0';
    }
    out += "\\ls";
    num(out, n + 1);
    out += '}';
  }
  out += "}\n";
}

// A style's name in the sheet: a semicolon would end it early.
std::string style_name(std::string_view name) {
  std::string out;
  for (const char c : esc(name)) {
    if (c == ';') out += "\\'3b";
    else out += c;
  }
  return out;
}

struct Losses {
  uint64_t pictures = 0;
  uint64_t drawings = 0;
  uint64_t drop_caps = 0;
};

void count_losses(const std::vector<FBlock>& blocks, Losses& losses, uint32_t depth) {
  if (depth > model::MAX_FLOW_TABLE_DEPTH) return;
  uint64_t& pictures = losses.pictures;
  uint64_t& drawings = losses.drawings;
  for (const FBlock& block : blocks) {
    if (const model::FTable* table = block.table()) {
      for (const auto& row : table->rows) {
        for (const model::Cell& cell : row) count_losses(cell.blocks, losses, depth + 1);
      }
      continue;
    }
    // A drop cap needs a frame paragraph of its own, which this writer
    // does not make.
    if (block.para()->drop_cap > 0) ++losses.drop_caps;
    for (const Inline& item : block.para()->inlines) {
      if (const auto* image = item.as<Inline::Image>(); image && !writable(image->img)) ++pictures;
      else if (item.as<Inline::AltText>()) ++drawings;
    }
  }
}

}  // namespace

std::string esc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size();) {
    const auto byte = static_cast<uint8_t>(text[k]);
    if (byte >= 0x20 && byte < 0x7F) {
      if (byte == '\\' || byte == '{' || byte == '}') out += '\\';
      out += static_cast<char>(byte);
      ++k;
      continue;
    }
    const unicode::Decoded d = unicode::decode_utf8(text, k);
    k += d.len;
    switch (d.cp) {
      case U'\t':
        out += "\\tab ";
        continue;
      case U'\n':
        out += "\\line ";
        continue;
      case U'\f':
        out += "\\page ";
        continue;
      case 0x00A0:
        out += "\\~";
        continue;
      case 0x00AD:
        out += "\\-";
        continue;
      case 0x2011:
        out += "\\_";
        continue;
      default:
        break;
    }
    if (d.cp < 0x20 || d.cp == 0x7F) continue;
    const auto unit = [&](uint32_t u) {
      out += "\\u";
      num(out, static_cast<int16_t>(static_cast<uint16_t>(u)));
      out += '?';
    };
    if (d.cp >= 0x10000) {
      const uint32_t v = d.cp - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(d.cp);
    }
  }
  return out;
}

std::string export_doc(const doc::Document& document) {
  const doc::CharProps& defaults = document.styles->default_chr;
  return export_flow(model::from_doc(document), defaults.font ? std::string_view(*defaults.font) : "Aptos",
                     document.last_section);
}

std::string export_flow(const model::Flow& flow, std::string_view default_font, const doc::SectionProps& page) {
  Writer writer;
  writer.defs = &flow.lists;
  writer.style_defs = &flow.styles;
  writer.ranged = model::ranged_bookmarks(flow.blocks);
  writer.fonts.emplace_back(flow.defaults && flow.defaults->fmt.font ? std::string_view(*flow.defaults->fmt.font)
                                                                     : default_font);
  if (flow.defaults) writer.set_defaults(*flow.defaults);
  std::string body;
  writer.blocks(flow.blocks, false, "\\par", body, 0);

  std::string out;
  out.reserve(body.size() + 4096);
  out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\uc1\n{\\fonttbl";
  for (size_t k = 0; k < writer.fonts.size(); ++k) {
    out += "{\\f";
    num(out, k);
    out += model::is_mono(writer.fonts[k]) ? "\\fmodern" : "\\fswiss";
    out += "\\fcharset0 ";
    out += esc(writer.fonts[k]);
    out += ";}";
  }
  out += "}\n{\\colortbl;";
  for (const doc::Rgb& c : writer.colours) {
    out += "\\red";
    num(out, c.r);
    out += "\\green";
    num(out, c.g);
    out += "\\blue";
    num(out, c.b);
    out += ';';
  }
  out += "}\n{\\*\\generator Brivel;}\n";
  if (writer.defaults) {
    // The defaults for readers that start each paragraph from them.
    const model::Fmt& chr = writer.defaults->fmt;
    out += "{\\*\\defchp";
    if (chr.size && std::isfinite(*chr.size)) {
      out += "\\fs";
      num(out, std::clamp<int64_t>(rounded(static_cast<double>(*chr.size) * 2.0), 2, 3276));
    }
    out += "}{\\*\\defpap";
    out += look_words(writer.defaults->look);
    out += "}\n{\\stylesheet{\\s0\\snext0";
    out += align_word(writer.defaults->align);
    out += writer.default_words;
    out += ' ';
    out += style_name(writer.defaults->name);
    out += ";}";
  } else {
    out += "{\\stylesheet{\\s0\\snext0 Normal;}";
  }
  for (int n = 1; n <= 6 && !writer.defaults; ++n) {
    out += "{\\s";
    num(out, n);
    out += "\\sbasedon0\\snext0\\outlinelevel";
    num(out, n - 1);
    out += "\\keepn\\b\\fs";
    num(out, HEADING_SIZES[static_cast<size_t>(n - 1)]);
    out += " heading ";
    num(out, n);
    out += ";}";
  }
  if (!writer.defaults) {
    out += "{\\s7\\sbasedon0\\snext0\\fs56 Title;}{\\s8\\sbasedon0\\snext0\\li720\\ri720\\i Quote;}"
           "{\\s9\\sbasedon0\\snext9\\sa0\\fs20 Code;}";
  }
  for (size_t k = 0; k < writer.named_styles.size(); ++k) {
    const size_t number = k + Writer::FIRST_NAMED_STYLE;
    out += "{\\s";
    num(out, number);
    out += "\\sbasedon0\\snext";
    num(out, number);
    const model::StyleDef* def = writer.named_styles[k].def;
    if (def && def->align) out += align_word(def->align);
    else if (writer.defaults && writer.defaults->align) out += align_word(writer.defaults->align);
    out += writer.named_styles[k].words;
    out += ' ';
    out += style_name(writer.named_styles[k].name);
    out += ";}";
  }
  out += "}\n";
  if (!writer.lists.empty()) list_table(writer.lists, writer.overrides, out);

  out += "{\\info";
  const std::array<std::pair<std::string_view, const std::string*>, 5> texts = {{
      {"title", &flow.meta.title},
      {"author", &flow.meta.author},
      {"subject", &flow.meta.subject},
      {"keywords", &flow.meta.keywords},
      {"doccomm", &flow.meta.description},
  }};
  for (const auto& [keyword, value] : texts) {
    if (value->empty()) continue;
    out += "{\\";
    out += keyword;
    out += ' ';
    out += esc(*value);
    out += '}';
  }
  out += creation_time(flow.meta.created);
  out += "}\n";

  const std::array<std::pair<std::string_view, float>, 6> setup = {{
      {"\\paperw", page.page_w},
      {"\\paperh", page.page_h},
      {"\\margl", page.margin_left},
      {"\\margr", page.margin_right},
      {"\\margt", page.margin_top},
      {"\\margb", page.margin_bottom},
  }};
  for (const auto& [word, value] : setup) {
    out += word;
    num(out, twips(value));
  }
  out += "\\viewkind4\n";
  out += body;
  out += "}\n";
  return out;
}

std::vector<std::string> left_out(const doc::Document& document) {
  const model::Flow flow = model::from_doc(document);
  Losses losses;
  count_losses(flow.blocks, losses, 0);
  const uint64_t pictures = losses.pictures;
  const uint64_t drawings = losses.drawings;
  std::vector<std::string> out;
  if (pictures) {
    out.push_back(std::to_string(pictures) + (pictures == 1 ? " picture" : " pictures") +
                  " that can't be written as PNG or JPEG");
  }
  if (drawings) {
    out.push_back(std::to_string(drawings) + (drawings == 1 ? " drawing" : " drawings") +
                  " known only by a description");
  }
  if (losses.drop_caps) {
    out.push_back((losses.drop_caps == 1 ? "the drop cap of 1 paragraph" : "the drop caps of " +
                                                                           std::to_string(losses.drop_caps) +
                                                                           " paragraphs"));
  }
  return out;
}

}  // namespace brivel::formats::rtf
