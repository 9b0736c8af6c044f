// The body of content.xml: paragraphs, list runs, tables, text runs and
// pictures, collecting the automatic styles they use.
#include "formats/odt/writer.h"

#include "base/ascii.h"
#include "formats/model/from_doc.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace brivel::formats::odt {

namespace {

constexpr float TEXT_WIDTH = 468;  // 6.5 inches, for tables without widths

std::string hex(const doc::Rgb& rgb) { return fmt::format("{:02x}{:02x}{:02x}", rgb.r, rgb.g, rgb.b); }

std::string_view media_type(std::string_view ext) {
  if (ext == "png") return "image/png";
  if (ext == "jpeg" || ext == "jpg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "bmp") return "image/bmp";
  if (ext == "webp") return "image/webp";
  return "application/octet-stream";
}

}  // namespace

std::string text_props(const model::Fmt& fmt) {
  std::string props;
  if (fmt.bold) props += R"( fo:font-weight="bold" style:font-weight-asian="bold" style:font-weight-complex="bold")";
  if (fmt.italic) {
    props += R"( fo:font-style="italic" style:font-style-asian="italic" style:font-style-complex="italic")";
  }
  if (fmt.underline) {
    props += R"( style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color")";
  }
  if (fmt.strike) props += R"( style:text-line-through-style="solid")";
  if (fmt.superscript) {
    props += R"( style:text-position="super 58%")";
  } else if (fmt.subscript) {
    props += R"( style:text-position="sub 58%")";
  }
  if (fmt.color) props += fmt::format(R"( fo:color="#{}")", hex(*fmt.color));
  if (fmt.highlight) props += fmt::format(R"( fo:background-color="#{}")", hex(*fmt.highlight));
  if (fmt.size) props += fmt::format(R"( fo:font-size="{}")", pt(*fmt.size));
  if (fmt.code) {
    // Code keeps the monospaced font the document names.
    std::string name = fmt.font.value_or("Courier New");
    std::erase(name, '\'');
    props += fmt::format(R"( fo:font-family="'{}'" style:font-family-generic="modern" style:font-pitch="fixed")",
                         x(name));
  } else if (fmt.font) {
    std::string name = *fmt.font;
    std::erase(name, '\'');
    props += fmt::format(R"( fo:font-family="'{}'")", x(name));
  }
  return props;
}


// One side of a border: width, line and colour (automatic as black).
std::string border_side(const doc::Border& border) {
  std::string_view line = "solid";
  if (border.style == doc::BorderStyle::Double) line = "double";
  else if (border.style == doc::BorderStyle::Dotted) line = "dotted";
  else if (border.style == doc::BorderStyle::Dashed) line = "dashed";
  const doc::Rgb colour = border.color.value_or(doc::Rgb{0, 0, 0});
  return fmt::format("{} {} #{}", pt(border.width), line, hex(colour));
}

std::string look_props(const model::ParaLook& look) {
  std::string props;
  if (look.indent_left) props += fmt::format(R"( fo:margin-left="{}")", pt(*look.indent_left));
  if (look.indent_right) props += fmt::format(R"( fo:margin-right="{}")", pt(*look.indent_right));
  if (look.indent_first) props += fmt::format(R"( fo:text-indent="{}")", pt(*look.indent_first));
  if (look.space_before) props += fmt::format(R"( fo:margin-top="{}")", pt(*look.space_before));
  if (look.space_after) props += fmt::format(R"( fo:margin-bottom="{}")", pt(*look.space_after));
  if (look.line && std::isfinite(look.line->value) && look.line->value > 0) {
    switch (look.line->rule) {
      case doc::LineSpacing::Rule::Multiple:
        props += fmt::format(R"( fo:line-height="{}%")", std::lround(look.line->value * 100));
        break;
      case doc::LineSpacing::Rule::Exactly:
        props += fmt::format(R"( fo:line-height="{}")", pt(look.line->value));
        break;
      case doc::LineSpacing::Rule::AtLeast:
        props += fmt::format(R"( style:line-height-at-least="{}")", pt(look.line->value));
        break;
    }
  }
  if (look.keep_next) props += *look.keep_next ? R"( fo:keep-with-next="always")" : R"( fo:keep-with-next="auto")";
  if (look.borders) {
    const auto side = [&](const std::optional<doc::Border>& border, std::string_view name) {
      if (!border || border->style == doc::BorderStyle::None || !(border->width > 0)) return;
      props += fmt::format(R"( fo:border-{}="{}" fo:padding-{}="{}")", name, border_side(*border), name,
                           pt(border->space));
    };
    side(look.borders->top, "top");
    side(look.borders->bottom, "bottom");
    side(look.borders->left, "left");
    side(look.borders->right, "right");
  }
  return props;
}

std::string_view align_props(doc::Align align) {
  switch (align) {
    case doc::Align::Left:
      return R"( fo:text-align="start")";
    case doc::Align::Center:
      return R"( fo:text-align="center")";
    case doc::Align::Right:
      return R"( fo:text-align="end")";
    case doc::Align::Justify:
    case doc::Align::Distribute:
      break;
  }
  return R"( fo:text-align="justify")";
}


namespace {

// A paragraph's own indents and spacing with the sides it leaves to its
// style filled in: LibreOffice takes the three indents, and the spacing
// above and below, as one setting each, so a paragraph that sets one of
// them sets the others to nothing unless it states them.
model::ParaLook whole_sides(const model::ParaLook& own, const model::ParaLook* list, const model::ParaLook* style,
                            const model::ParaLook& defaults) {
  model::ParaLook out = own;
  const auto fill = [&](std::optional<float> model::ParaLook::*side) {
    if (out.*side) return;
    // A list item's level indents it over its style.
    if (list && list->*side) out.*side = list->*side;
    else if (style && style->*side) out.*side = style->*side;
    else if (defaults.*side) out.*side = defaults.*side;
    else out.*side = 0.0f;
  };
  if (own.indent_left || own.indent_right || own.indent_first) {
    fill(&model::ParaLook::indent_left);
    fill(&model::ParaLook::indent_right);
    fill(&model::ParaLook::indent_first);
  }
  if (own.space_before || own.space_after) {
    fill(&model::ParaLook::space_before);
    fill(&model::ParaLook::space_after);
  }
  return out;
}

}  // namespace

void Writer::blocks(const std::vector<model::FBlock>& list, std::string& out, uint32_t depth) {
  for (size_t at = 0; at < list.size();) {
    const model::FBlock& block = list[at];
    if (const model::Para* p = block.para()) {
      if (p->list) {
        list_run(list, at, out);
        continue;
      }
      para(*p, out);
      out += '\n';
    } else if (const model::FTable* t = block.table()) {
      // Tables nest at most eight deep; a deeper one is left out whole.
      if (depth < model::MAX_FLOW_TABLE_DEPTH) table(*t, out, depth + 1);
    }
    ++at;
  }
}

// A run of list paragraphs. Each list the flow names is one list style
// and one chain of ODF lists, each continuing the one before by its id
// across other paragraphs and lists, so a reader counts every level on
// through the whole list; an item whose number that count would not give
// states it (`text:start-value`), as does the next item of a level that an
// item skipped (LibreOffice counts the empty item holding the deeper list,
// we do not). A list the flow does not name states
// each level's kind, format and start in its style; where an item's
// number or format is not what the open list would give it, the list ends
// and one with its own style starts there.
void Writer::list_run(const std::vector<model::FBlock>& list, size_t& at, std::string& out) {
  // The lists the flow does not name, told apart by kind within the run.
  model::ListPlan plan;
  size_t unnamed = 0;
  // Per open list: whether an item is open in it.
  std::vector<bool> stack;
  // The open ODF list: its list (0: unnamed) and style.
  uint32_t open_list = 0;
  size_t open_style = 0;
  const auto close_all = [&] {
    while (!stack.empty()) {
      if (stack.back()) out += "</text:list-item>";
      out += "</text:list>";
      stack.pop_back();
    }
  };
  for (; at < list.size(); ++at) {
    const model::Para* p = list[at].para();
    if (!p || !p->list) break;
    const uint32_t key = defs && p->list->list <= defs->size() ? p->list->list : 0;
    size_t style = 0;
    std::string opening;
    std::optional<uint32_t> item_start;
    // The named list's levels skipped since, whose next items state their
    // numbers.
    uint16_t* skipping = nullptr;
    if (key > 0) {
      const model::ListDef& def = (*defs)[key - 1];
      const auto [found, added] = m_named.try_emplace(key);
      Named& named = found->second;
      if (added) {
        list_styles.push_back({{}, p->list->ordered, &def});
        named.style = list_styles.size();
      }
      style = named.style;
      const uint8_t level = std::min<uint8_t>(p->list->level, 8);
      // The start the list style gives the level.
      const uint32_t start = level < def.levels.size() ? def.levels[level].start : 1;
      uint32_t number = named.count.next(level, start);
      const bool after_skip = named.skipped & (1u << level);
      if (p->list->ordered && p->list->number && (*p->list->number != number || after_skip)) {
        number = *p->list->number;
        item_start = number;
        named.skipped = static_cast<uint16_t>(named.skipped & ~(1u << level));
      }
      named.count.take(level, number);
      // Every item restarts the levels below it, for every reader.
      named.skipped = static_cast<uint16_t>(named.skipped & ((2u << level) - 1));
      skipping = &named.skipped;
      if (stack.empty() || open_list != key) {
        std::string id = fmt::format("list{}", ++m_list_ids);
        opening = fmt::format(R"(<text:list xml:id="{}")", id);
        if (!named.id.empty()) opening += fmt::format(R"( text:continue-list="{}")", named.id);
        opening += fmt::format(R"( text:style-name="L{}">)", style);
        named.id = std::move(id);
      }
    } else {
      if (plan.place(*p->list)) {
        list_styles.push_back({{}, p->list->ordered, nullptr});
        unnamed = list_styles.size();
      }
      list_styles[unnamed - 1].levels = plan.levels();
      style = unnamed;
      if (stack.empty() || open_list != 0 || open_style != style) {
        opening = fmt::format(R"(<text:list text:style-name="L{}">)", style);
      }
    }
    if (!opening.empty() && !stack.empty()) {
      close_all();
      out += '\n';
    }
    open_list = key;
    open_style = style;
    const size_t depth = std::min<size_t>(p->list->level, 8) + 1;
    while (stack.size() > depth) {
      if (stack.back()) out += "</text:list-item>";
      out += "</text:list>";
      stack.pop_back();
    }
    while (stack.size() < depth) {
      if (stack.empty()) {
        out += opening;
      } else {
        // A skipped level: an item that holds only the nested list.
        if (!stack.back()) {
          out += "<text:list-item>";
          stack.back() = true;
          if (skipping) *skipping = static_cast<uint16_t>(*skipping | (1u << (stack.size() - 1)));
        }
        out += "<text:list>";
      }
      stack.push_back(false);
    }
    if (stack.back()) out += "</text:list-item>";
    if (item_start) out += fmt::format(R"(<text:list-item text:start-value="{}">)", *item_start);
    else out += "<text:list-item>";
    stack.back() = true;
    para(*p, out);
  }
  close_all();
  out += '\n';
}

void Writer::table(const model::FTable& t, std::string& out, uint32_t depth) {
  uint32_t columns = 1;
  for (const auto& row : t.rows) {
    uint32_t sum = 0;
    for (const model::Cell& cell : row) sum += model::grid_span(cell.colspan);
    columns = std::max(columns, sum);
  }
  std::vector<float> widths;
  const bool usable = t.widths.size() == columns &&
                      std::all_of(t.widths.begin(), t.widths.end(), [](float w) { return std::isfinite(w) && w > 0; });
  if (usable) {
    widths = t.widths;
  } else {
    widths.assign(columns, TEXT_WIDTH / static_cast<float>(columns));
  }
  tables.push_back(std::move(widths));
  const size_t n = tables.size();
  out += fmt::format(R"(<table:table table:name="Table{}" table:style-name="Table{}">)", n, n);
  for (uint32_t c = 1; c <= columns; ++c) out += fmt::format(R"(<table:table-column table:style-name="Table{}.C{}"/>)", n, c);

  size_t header_rows = 0;
  for (const auto& row : t.rows) {
    if (row.empty() || !std::all_of(row.begin(), row.end(), [](const model::Cell& c) { return c.header; })) break;
    ++header_rows;
  }
  for (size_t r = 0; r < t.rows.size(); ++r) {
    if (header_rows > 0 && r == 0) out += "<table:table-header-rows>";
    out += "<table:table-row>";
    uint32_t total = 0;
    for (const model::Cell& cell : t.rows[r]) {
      const uint32_t span = model::grid_span(cell.colspan);
      if (cell.covered) {
        for (uint32_t k = 0; k < span; ++k) out += "<table:covered-table-cell/>";
      } else {
        // One key per colour, and one past every colour for none.
        const uint32_t key = cell.shading ? (uint32_t{cell.shading->r} << 16 | uint32_t{cell.shading->g} << 8 |
                                             uint32_t{cell.shading->b})
                                          : 1u << 24;
        const auto [found, added] = m_cell_index.try_emplace(key, cell_styles.size());
        if (added) cell_styles.push_back(cell.shading);
        const size_t style = found->second;
        std::string attrs = fmt::format(R"( table:style-name="Cell{}" office:value-type="string")", style + 1);
        if (span > 1) attrs += fmt::format(R"( table:number-columns-spanned="{}")", span);
        if (cell.rowspan > 1) attrs += fmt::format(R"( table:number-rows-spanned="{}")", cell.rowspan);
        out += fmt::format("<table:table-cell{}>", attrs);
        if (cell.blocks.empty()) out += R"(<text:p text:style-name="Standard"/>)";
        blocks(cell.blocks, out, depth);
        out += "</table:table-cell>";
        for (uint32_t k = 1; k < span; ++k) out += "<table:covered-table-cell/>";
      }
      total += span;
    }
    for (; total < columns; ++total) out += R"(<table:table-cell office:value-type="string"><text:p/></table:table-cell>)";
    out += "</table:table-row>";
    if (r + 1 == header_rows) out += "</table:table-header-rows>";
  }
  out += "</table:table>\n";
}

void Writer::para(const model::Para& p, std::string& out) {
  std::string base;
  // The named style's own alignment and format are not written again.
  const model::StyleDef* def = nullptr;
  // With the document's own styles every paragraph is in its own; the kind
  // only tells a heading.
  if (defaults) {
    if (p.kind == model::ParaKind::Code) m_code_style = true;
    base = p.source_style.empty() ? std::string("Standard") : named_style(p.source_style);
    m_code_style = false;
    if (!p.source_style.empty() && style_defs) def = model::style_def(*style_defs, p.source_style);
  } else switch (p.kind) {
    case model::ParaKind::Heading:
      base = fmt::format("Heading_20_{}", std::clamp<int>(p.level, 1, 6));
      break;
    case model::ParaKind::Title:
      base = "Title";
      break;
    case model::ParaKind::Quote:
      base = "Quotations";
      break;
    case model::ParaKind::Code:
      base = "Preformatted_20_Text";
      break;
    case model::ParaKind::Normal:
    case model::ParaKind::Rule:
      base = p.style.empty() ? std::string("Standard") : named_style(p.style);
      if (!p.style.empty() && style_defs) def = model::style_def(*style_defs, p.style);
      break;
  }
  std::string props;
  if (p.align && !(def && def->align == p.align)) props += align_props(*p.align);
  std::optional<model::ParaLook> list_look;
  if (p.list) {
    const uint8_t k = std::min<uint8_t>(p.list->level, 8);
    const model::ListDef* list = defs && p.list->list > 0 && p.list->list <= defs->size() ? &(*defs)[p.list->list - 1]
                                                                                        : nullptr;
    list_look = model::level_look(list && k < list->levels.size() ? &list->levels[k] : nullptr, k);
  }
  if (defaults) {
    props += look_props(
        whole_sides(p.look, list_look ? &*list_look : nullptr, def ? &def->look : nullptr, defaults->look));
  }
  if (p.page_break) props += R"( fo:break-before="page")";
  if (p.kind == model::ParaKind::Rule) props += R"( fo:border-bottom="0.75pt solid #a0a0a0" fo:padding-bottom="1pt")";
  // The paragraph's first character dropped over its lines.
  const std::string inner =
      p.drop_cap > 0 ? fmt::format(R"(<style:drop-cap style:lines="{}" style:length="1"/>)", p.drop_cap) : std::string();
  std::string name = base;
  if (!props.empty() || !inner.empty()) {
    auto found = std::find_if(para_styles.begin(), para_styles.end(), [&](const ParaStyle& s) {
      return s.parent == base && s.props == props && s.inner == inner;
    });
    if (found == para_styles.end()) {
      para_styles.push_back(ParaStyle{base, props, fmt::format("P{}", para_styles.size() + 1), inner});
      found = para_styles.end() - 1;
    }
    name = found->name;
  }
  if (p.kind == model::ParaKind::Heading) {
    // A heading style's own outline level goes beyond the flow's six.
    const int level = def && def->outline ? *def->outline + 1 : std::clamp<int>(p.level, 1, 6);
    out += fmt::format(R"(<text:h text:style-name="{}" text:outline-level="{}">)", name, level);
    inlines(p.inlines, out, defaults && def ? &def->fmt : nullptr);
    out += "</text:h>";
  } else {
    out += fmt::format(R"(<text:p text:style-name="{}">)", name);
    inlines(p.inlines, out, def ? &def->fmt : nullptr);
    out += "</text:p>";
  }
}

// The ODF name of one of the document's paragraph styles, given by the
// name it shows: characters an XML name cannot hold are written as "_",
// their code in hex and "_" (a space as "_20_"), as office programs do. A
// name the package's own styles use gets a mark of its own.
std::string Writer::named_style(const std::string& source) {
  for (const NamedStyle& style : named_styles) {
    if (style.source == source) return style.name;
  }
  const std::string display = defaults ? odf_display_name(source) : source;
  std::string name;
  for (size_t k = 0; k < display.size(); ++k) {
    const auto c = static_cast<unsigned char>(display[k]);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
    const bool digit = (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (letter || (digit && k > 0)) name += static_cast<char>(c);
    else name += fmt::format("_{:x}_", c);
  }
  static constexpr std::array<std::string_view, 11> OWN = {
      "Standard",     "Heading",      "Heading_20_1", "Heading_20_2", "Heading_20_3",        "Heading_20_4",
      "Heading_20_5", "Heading_20_6", "Title",        "Quotations",   "Preformatted_20_Text"};
  // Without the fixed sheet only the default style's name is taken.
  const auto taken = [&](const std::string& candidate) {
    if (defaults ? candidate == "Standard" : std::ranges::find(OWN, candidate) != OWN.end()) return true;
    return std::ranges::any_of(named_styles, [&](const NamedStyle& s) { return s.name == candidate; });
  };
  while (taken(name)) name += "_5f_";
  NamedStyle& style = named_styles.emplace_back(NamedStyle{name, display});
  style.source = source;
  if (const model::StyleDef* def = style_defs ? model::style_def(*style_defs, source) : nullptr) {
    if (def->align) style.para_props = align_props(*def->align);
    if (defaults) {
      style.para_props += look_props(def->look);
      style.outline = def->outline;
    }
    model::Fmt shown = def->fmt;
    // Code shows in a monospaced font, the code font where its style names
    // none, so readers still know it for code.
    if (m_code_style && !(shown.font && model::is_mono(*shown.font))) {
      shown.font.reset();
      shown.code = true;
    }
    style.text_props = text_props(shown);
  }
  return name;
}

// The name an office program shows for a style of a Word document: its
// built-in headings and body text go by the names of its own styles for
// them, every other style by its own name.
std::string odf_display_name(std::string_view source) {
  std::string lower = ascii::to_lower(source);
  if (lower.starts_with("heading ") && lower.size() == 9 && lower[8] >= '1' && lower[8] <= '9') {
    return fmt::format("Heading {}", lower[8]);
  }
  if (lower == "body text") return "Text body";
  // Word's contents levels are the ODF "Contents" paragraph styles.
  if (lower.starts_with("toc ") && lower.size() == 5 && lower[4] >= '1' && lower[4] <= '9') {
    return fmt::format("Contents {}", lower[4]);
  }
  return std::string(source);
}

void Writer::inlines(const std::vector<model::Inline>& list, std::string& out, const model::Fmt* style) {
  std::vector<model::Inline> storage;
  const std::vector<model::Inline>& items = model::equations_as_text(list, storage);
  // Set where a literal space would be lost to ODF's white-space rules.
  bool collapse = true;
  // Spaces that end the paragraph are written as spaces that stay: a
  // reader may drop a literal one there.
  size_t last_text = items.size();
  for (size_t k = items.size(); k-- > 0;) {
    if (items[k].as<model::Inline::Text>()) {
      last_text = k;
      break;
    }
    if (items[k].as<model::Inline::Image>()) break;
  }
  for (size_t k = 0; k < items.size(); ++k) {
    const model::Inline& in = items[k];
    if (const auto* run = in.as<model::Inline::Text>()) {
      text_run(*run, style, out, collapse, k == last_text);
    } else if (const auto* picture = in.as<model::Inline::Image>()) {
      image(picture->img, out);
      collapse = false;
    } else if (const auto* bookmark = in.as<model::Inline::Bookmark>()) {
      const bool range = ranged.contains(bookmark->name);
      out += range ? "<text:bookmark-start" : "<text:bookmark";
      out += fmt::format(R"( text:name="{}"/>)", x(bookmark->name));
    } else if (const auto* end = in.as<model::Inline::BookmarkEnd>()) {
      if (ranged.contains(end->name)) {
        out += fmt::format(R"(<text:bookmark-end text:name="{}"/>)", x(end->name));
      }
    }
  }
}

void Writer::text_run(const model::Inline::Text& run, const model::Fmt* style, std::string& out, bool& collapse,
                      bool ends_para) {
  if (run.fmt.link) out += fmt::format(R"(<text:a xlink:type="simple" xlink:href="{}">)", x(*run.fmt.link));
  std::optional<model::Fmt> beyond;
  if (style) beyond = model::beyond_style(run.fmt, *style);
  const model::Fmt& own = beyond ? *beyond : run.fmt;
  // Neighbouring runs mostly share a format: the last one's style is kept
  // at hand rather than its properties text built again.
  if (!m_last_fmt || !(*m_last_fmt == own)) {
    const std::string props = text_props(own);
    m_last_style.clear();
    if (!props.empty()) {
      const auto [found, added] = m_text_index.try_emplace(props, text_styles.size());
      if (added) text_styles.push_back(TextStyle{props, fmt::format("T{}", text_styles.size() + 1)});
      m_last_style = text_styles[found->second].name;
    }
    m_last_fmt = own;
  }
  if (!m_last_style.empty()) {
    out += R"(<text:span text:style-name=")";
    out += m_last_style;
    out += "\">";
  }

  size_t pending = 0;
  auto spaces = [&] {
    if (pending == 0) return;
    if (!collapse) {
      out += ' ';
      if (pending > 1) out += fmt::format(R"(<text:s text:c="{}"/>)", pending - 1);
    } else {
      out += fmt::format(R"(<text:s text:c="{}"/>)", pending);
    }
    pending = 0;
  };
  const std::string_view text = run.text;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ') {
      ++pending;
      ++i;
      continue;
    }
    spaces();
    if (c == '\t') {
      out += "<text:tab/>";
      collapse = false;
      ++i;
    } else if (c == '\n') {
      out += "<text:line-break/>";
      collapse = true;
      ++i;
    } else {
      // Everything up to the next space, tab or line feed is escaped in
      // one go (other controls are dropped there).
      size_t end = i + 1;
      while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') ++end;
      append_x(out, text.substr(i, end - i));
      collapse = false;
      i = end;
    }
  }
  if (pending > 0) {
    if (ends_para) collapse = true;
    spaces();
    collapse = true;
  }
  if (!m_last_style.empty()) out += "</text:span>";
  if (run.fmt.link) out += "</text:a>";
}

void Writer::image(const model::Img& img, std::string& out) {
  const std::string ext = img.ext == "jpeg" ? std::string("jpg") : img.ext;
  const size_t n = pictures.size() + 1;
  std::string path = fmt::format("Pictures/image{}.{}", n, ext);
  pictures.push_back(Picture{path, img.data, std::string(media_type(img.ext))});
  // The path ends in the picture's own extension, which a document may
  // give any bytes: escaped like every other value.
  out += fmt::format(R"(<draw:frame draw:name="Image{}" text:anchor-type="as-char" svg:width="{}" svg:height="{}" )"
                     R"(draw:z-index="0"><draw:image xlink:href="{}" xlink:type="simple" xlink:show="embed" )"
                     R"(xlink:actuate="onLoad"/>)",
                     n, pt(img.width), pt(img.height), x(path));
  if (!img.alt.empty()) out += fmt::format("<svg:desc>{}</svg:desc>", x(img.alt));
  out += "</draw:frame>";
}

}  // namespace brivel::formats::odt
