/*
 * Turns the style elements of ODT XML parts into maps of styles, list styles and page layouts,
 * then answers lookups over them. `Styles::read` walks a part with one handler: a start tag opens
 * an entry, small attribute readers fill it from the property elements inside, and the end tag
 * stores it. Optional fields that a style does not give stay unset, so the lookups can follow the
 * parent chain and let the nearest style win. Parts add to the same maps, so a name read later
 * replaces the earlier entry, and lookups belong after the reads.
 */
#include "formats/odt/styles.h"

#include "formats/model/encoding.h"
#include "formats/model/from_doc.h"
#include "formats/odt/walk.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace brivel::formats::odt {

// Laying one delta over a format must tell "not given" from "given as off": an unset field leaves
// the format alone, while a set false switches it off. A child with normal weight therefore
// cancels bold from its parent.
void FmtDelta::apply(model::Fmt& fmt) const {
  if (font) fmt.font = *font;
  if (size) fmt.size = *size;
  if (color) fmt.color = *color;
  if (highlight) fmt.highlight = *highlight;
  if (bold) fmt.bold = *bold;
  if (italic) fmt.italic = *italic;
  if (underline) fmt.underline = *underline;
  if (strike) fmt.strike = *strike;
  if (superscript) fmt.superscript = *superscript;
  if (subscript) fmt.subscript = *subscript;
  if (code) fmt.code = *code;
}

namespace {

// Drop caps span at most this many lines, as the other formats allow.
constexpr uint64_t MAX_DROP_CAP_LINES = 10;

// "bold", or a weight of at least 600 written as plain digits.
bool is_bold(std::string_view weight) {
  if (weight == "bold") return true;
  if (weight.empty()) return false;
  for (const char c : weight) {
    if (c < '0' || c > '9') return false;
  }
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(weight.data(), weight.data() + weight.size(), value);
  // A number of digits too long to hold is far above 600.
  return ec == std::errc::result_out_of_range || value >= 600;
}

// The text position's first word and the number it starts with: "super
// 58%" is superscript, "-33% 58%" subscript, "0% 100%" neither.
void read_position(std::string_view value, FmtDelta& delta) {
  value = trim(value);
  const size_t end = value.find_first_of(" \t\r\n");
  const std::string_view word = end == std::string_view::npos ? value : value.substr(0, end);
  std::string_view number = word;
  while (number.ends_with('%')) number.remove_suffix(1);
  // from_chars reads a minus sign but not a plus, so "+33%" has to lose its plus to count as 33.
  if (number.starts_with('+')) number.remove_prefix(1);
  float parsed = 0;
  const auto [stop, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed);
  // A word that is no number, such as "super", or one with trailing text counts as 0, leaving the
  // word comparisons below to decide.
  if (ec != std::errc() || stop != number.data() + number.size() || number.empty()) parsed = 0;
  // Both flags are set either way, so "0% 100%" also switches off a raised or lowered position
  // taken from an ancestor.
  delta.superscript = word == "super" || parsed > 0;
  delta.subscript = word == "sub" || parsed < 0;
}

void read_family(std::string_view family, const Attrs& attrs, FmtDelta& delta) {
  family = trim(family.substr(0, family.find(',')));
  while (!family.empty() && (family.front() == '\'' || family.front() == '"')) family.remove_prefix(1);
  while (!family.empty() && (family.back() == '\'' || family.back() == '"')) family.remove_suffix(1);
  // A fixed pitch marks code even where `is_mono` does not know the family. The flag is only
  // turned on here, so a font that is neither leaves `code` to the ancestors.
  const std::string* pitch = get(attrs, "style:font-pitch");
  // Code text keeps the monospaced font it names.
  if (model::is_mono(family) || (pitch && *pitch == "fixed")) delta.code = true;
  if (!family.empty()) delta.font = std::string(family);
}

void read_text_properties(const Attrs& attrs, FmtDelta& delta) {
  if (const std::string* v = get(attrs, "fo:font-weight")) delta.bold = is_bold(*v);
  if (const std::string* v = get(attrs, "fo:font-style")) delta.italic = *v == "italic" || *v == "oblique";
  if (const std::string* v = get(attrs, "style:text-underline-style")) delta.underline = *v != "none";
  if (const std::string* v = get(attrs, "style:text-line-through-style")) delta.strike = *v != "none";
  if (const std::string* v = get(attrs, "style:text-position")) read_position(*v, delta);
  if (const std::string* v = get(attrs, "fo:color")) {
    if (auto rgb = model::parse_color(*v)) delta.color = *rgb;
  }
  if (const std::string* v = get(attrs, "fo:background-color")) {
    if (auto rgb = model::parse_color(*v)) delta.highlight = *rgb;
  }
  if (const std::string* v = get(attrs, "fo:font-size")) {
    // Percentages and sizes no text is set in are left to the parent.
    if (auto size = length(*v); size && *size >= 1 && *size <= 1638) delta.size = *size;
  }
  const std::string* family = get(attrs, "fo:font-family");
  if (!family) family = get(attrs, "style:font-name");
  if (family) read_family(*family, attrs, delta);
}

// An alignment outside the listed words stays unset. The page break and the border are plain
// flags, so "auto" or "none" reads the same as an attribute that is not there.
void read_paragraph_properties(const Attrs& attrs, StyleInfo& style) {
  if (const std::string* v = get(attrs, "fo:text-align")) {
    if (*v == "start" || *v == "left") style.align = doc::Align::Left;
    else if (*v == "center") style.align = doc::Align::Center;
    else if (*v == "end" || *v == "right") style.align = doc::Align::Right;
    else if (*v == "justify") style.align = doc::Align::Justify;
  }
  if (const std::string* v = get(attrs, "fo:break-before"); v && *v == "page") style.page_break = true;
  if (const std::string* v = get(attrs, "fo:border-bottom"); v && *v != "none") style.bottom_border = true;
}

// A drop cap of a paragraph style: its lines, 1 when not given, at most 10;
// a length of 0 characters drops nothing.
void read_drop_cap(const Attrs& attrs, StyleInfo& style) {
  if (const std::string* v = get(attrs, "style:length"); v && *v == "0") return;
  uint64_t lines = 1;
  if (const std::string* v = get(attrs, "style:lines")) {
    const auto read = parse_unsigned(*v);
    if (!read) return;
    lines = *read;
  }
  if (lines == 0) return;
  // Capped before the cast to eight bits: 300 becomes 10, where the cast alone would wrap it to
  // 44.
  style.drop_cap = static_cast<uint8_t>(std::min<uint64_t>(lines, MAX_DROP_CAP_LINES));
}

// The format a level's `style:num-format` names by its first number.
std::optional<doc::NumFormat> num_format_of(std::string_view format) {
  if (format == "1") return doc::NumFormat::Decimal;
  if (format == "a") return doc::NumFormat::LowerLetter;
  if (format == "A") return doc::NumFormat::UpperLetter;
  if (format == "i") return doc::NumFormat::LowerRoman;
  if (format == "I") return doc::NumFormat::UpperRoman;
  // The names LibreOffice gives zero-padded, ordinal and spelt-out numbers
  // (and our writer writes).
  if (format == "01, 02, 03, ...") return doc::NumFormat::DecimalZero;
  if (format == "1st") return doc::NumFormat::Ordinal;
  if (format == "One") return doc::NumFormat::CardinalText;
  if (format == "First") return doc::NumFormat::OrdinalText;
  return std::nullopt;
}

// A number level's label as a template: the prefix, the numbers of the
// levels it shows ("%1.%2.%3" for three, `text:display-levels` counted back
// from the level itself and joined by "."), the suffix.
std::string number_template(const Attrs& attrs, size_t level) {
  size_t shown = 1;
  if (const std::string* v = get(attrs, "text:display-levels")) {
    // Capped at the level itself: level 2 asking for 5 shows 2. Without the cap the unsigned
    // `level - shown + 1` below would wrap around. A count of 0 or an unreadable one leaves 1.
    if (auto n = parse_unsigned(*v); n && *n >= 1) shown = static_cast<size_t>(std::min<uint64_t>(*n, level));
  }
  // A template names a level by a single digit, so 9 is the highest: level 10 showing three levels
  // gives "%8.%9".
  const size_t top = std::min<size_t>(level, 9);
  std::string out;
  if (const std::string* prefix = get(attrs, "style:num-prefix")) out += *prefix;
  // Level 3 showing two levels runs `k` from 2 to 3 and gives "%2.%3"; the dot goes before each
  // number but the first.
  for (size_t k = level - shown + 1; k <= top; ++k) {
    if (k > level - shown + 1) out += '.';
    out += '%';
    out += static_cast<char>('0' + k);
  }
  if (const std::string* suffix = get(attrs, "style:num-suffix")) {
    out += *suffix;
  }
  return out;
}

// The level a list-level style names: 1 to 10, "+" allowed, 0 as 1, more
// than 10 as 10, anything unreadable as 1.
size_t list_level(const Attrs& attrs) {
  // The result lies between 1 and LIST_LEVELS on every path, so `Styles::read` can index the level
  // array with it less one. `parse_unsigned` would not serve: it answers nothing for a number too
  // large to hold, which has to become 10 here.
  const std::string* v = get(attrs, "text:level");
  if (!v) return 1;
  std::string_view digits = *v;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return 1;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 1;
  }
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) return LIST_LEVELS;
  if (value == 0) return 1;
  return value > LIST_LEVELS ? LIST_LEVELS : static_cast<size_t>(value);
}

// The page size, margins and orientation of a page layout; a length
// that does not parse leaves its field unset.
void read_page_layout_properties(const Attrs& attrs, model::PageSetup& page) {
  const std::pair<std::string_view, std::optional<float>*> lengths[] = {
      {"fo:page-width", &page.width},         {"fo:page-height", &page.height},
      {"fo:margin-top", &page.margin_top},    {"fo:margin-bottom", &page.margin_bottom},
      {"fo:margin-left", &page.margin_left},  {"fo:margin-right", &page.margin_right},
  };
  for (const auto& [attr, field] : lengths) {
    if (const std::string* v = get(attrs, attr)) {
      if (const auto points = length(*v)) *field = *points;
    }
  }
  if (const std::string* v = get(attrs, "style:print-orientation")) {
    if (*v == "landscape" || *v == "portrait") page.landscape = *v == "landscape";
  }
}

}  // namespace

// State that spans events lives in the locals below, and the maps change only when an element
// closes. A style cut off by a parse error is thus dropped whole.
std::optional<std::string> Styles::read(std::string_view xml, bool content) {
  // Empty outside a style element, which makes property elements found elsewhere, such as those of
  // a default style or a list level, pass without effect.
  std::optional<std::pair<std::string, StyleInfo>> style;
  std::optional<std::pair<std::string, ListLevels>> list;
  // The level of the list-level style being read (1-based; 0: none).
  size_t list_level_open = 0;
  bool automatic = false;
  std::optional<std::pair<std::string, model::PageSetup>> layout;
  auto handler = [&](const Ev& ev) {
    if (ev.kind == Ev::Kind::Text) return true;
    const std::string_view name = local(ev.text);
    if (ev.kind == Ev::Kind::Start) {
      const Attrs& attrs = *ev.attrs;
      if (name == "style") {
        // `local` has dropped the prefix, so it is checked again: an element of another namespace
        // that is also called "style" must not open one.
        const std::string* style_name = ev.text.starts_with("style:") ? get(attrs, "style:name") : nullptr;
        if (!style_name) return true;
        style.emplace(*style_name, StyleInfo{});
        StyleInfo& info = style->second;
        if (const std::string* v = get(attrs, "style:parent-style-name")) info.parent = *v;
        if (const std::string* v = get(attrs, "style:display-name")) info.display_name = *v;
        if (const std::string* v = get(attrs, "style:default-outline-level")) {
          if (auto level = parse_unsigned(*v); level && *level <= UINT8_MAX) {
            info.outline_level = static_cast<uint8_t>(*level);
          }
        }
        info.automatic = automatic && content;
      } else if (name == "automatic-styles") {
        automatic = true;
      } else if (name == "page-layout" && ev.text.starts_with("style:")) {
        layout.reset();
        if (const std::string* v = get(attrs, "style:name")) layout.emplace(*v, model::PageSetup{});
      } else if (name == "page-layout-properties") {
        if (layout) read_page_layout_properties(attrs, layout->second);
      } else if (name == "master-page" && ev.text.starts_with("style:")) {
        const std::string* master = get(attrs, "style:name");
        const std::string* uses = get(attrs, "style:page-layout-name");
        // The first master page, or the one named "Standard" wherever it
        // stands: the page a document's text starts on unless a paragraph
        // names another.
        if (master && uses && (!m_master_layout || *master == DEFAULT_MASTER_PAGE) && !m_standard_master) {
          // Only the layout's name is kept; `page()` looks it up later, so the layout may stand
          // before or after the master page.
          m_master_layout = *uses;
          m_standard_master = *master == DEFAULT_MASTER_PAGE;
        }
      } else if (name == "text-properties") {
        if (style) read_text_properties(attrs, style->second.text);
      } else if (name == "paragraph-properties") {
        if (style) read_paragraph_properties(attrs, style->second);
      } else if (name == "drop-cap") {
        if (style) read_drop_cap(attrs, style->second);
      } else if (name == "table-cell-properties") {
        if (style) {
          if (const std::string* v = get(attrs, "fo:background-color")) {
            if (auto rgb = model::parse_color(*v)) style->second.cell_background = *rgb;
          }
        }
      } else if (name == "list-style") {
        list.reset();
        if (const std::string* v = get(attrs, "style:name")) list.emplace(*v, ListLevels{});
      } else if (name == "list-level-style-number" || name == "list-level-style-bullet" ||
                 name == "list-level-style-image") {
        if (list) {
          ListLevelStyle level;
          level.defined = true;
          const size_t k = list_level(attrs);
          if (name == "list-level-style-number") {
            const std::string* format = get(attrs, "style:num-format");
            // A missing or empty format makes the level unnumbered. Bullets and pictures skip this
            // branch and so have both flags false.
            level.numbered = format && !format->empty();
            level.unnumbered = !level.numbered;
            if (level.numbered) level.format = num_format_of(*format);
            if (const std::string* v = get(attrs, "text:start-value")) {
              if (auto start = parse_unsigned(*v); start && *start <= UINT32_MAX) level.start = static_cast<uint32_t>(*start);
            }
            level.text = number_template(attrs, k);
          }
          // Stored while still open, because the label alignment nested inside it edits this entry
          // through `list_level_open`. A second definition of a level replaces the first one
          // whole.
          list->second[k - 1] = level;
          list_level_open = k;
        }
      } else if (name == "list-level-label-alignment") {
        if (list && list_level_open > 0) {
          ListLevelStyle& level = list->second[list_level_open - 1];
          // Lengths no page holds are left to the defaults.
          const auto usable = [](std::optional<float> v) { return v && std::fabs(*v) <= model::MAX_LIST_INDENT; };
          if (const std::string* v = get(attrs, "fo:margin-left"); v && usable(length(*v))) level.indent = length(*v);
          if (const std::string* v = get(attrs, "fo:text-indent"); v && usable(length(*v))) {
            // A hanging first line has a negative text indent in ODF, so the sign is turned:
            // "-0.25in" is -18 points and gives 18.
            level.hanging = -*length(*v);
          }
        }
      }
      return true;
    }
    // Only end tags get here. A self-closing element is reported as a start and an end, so it is
    // stored like any other.
    if (name == "style") {
      if (!ev.text.starts_with("style:") || !style) return true;
      if (m_styles.size() < MAX_STYLES) m_styles.insert_or_assign(std::move(style->first), std::move(style->second));
      style.reset();
    } else if (name == "automatic-styles") {
      automatic = false;
    } else if (name == "page-layout" && ev.text.starts_with("style:")) {
      if (layout && m_page_layouts.size() < MAX_STYLES) {
        m_page_layouts.insert_or_assign(std::move(layout->first), layout->second);
      }
      layout.reset();
    } else if (name == "list-style") {
      if (list) m_lists.insert_or_assign(std::move(list->first), list->second);
      list.reset();
      list_level_open = 0;
    } else if (name == "list-level-style-number" || name == "list-level-style-bullet" ||
               name == "list-level-style-image") {
      list_level_open = 0;
    }
    return true;
  };
  std::string fault;
  if (!walk(xml, handler, &fault)) return fault;
  return std::nullopt;
}

model::PageSetup Styles::page() const {
  if (!m_master_layout) return {};
  const auto found = m_page_layouts.find(*m_master_layout);
  return found == m_page_layouts.end() ? model::PageSetup{} : found->second;
}

Chain Styles::chain(std::string_view name) const {
  Chain out;
  // Parents can form a loop: if one style names a second as parent and the second names the first,
  // the chain is those two and stops. The scan over `out` stays short, as it holds at most
  // MAX_CHAIN entries.
  for (;;) {
    const auto found = m_styles.find(name);
    if (found == m_styles.end()) break;
    bool seen = false;
    for (const ChainEntry& entry : out) seen = seen || entry.first == name;
    if (seen) break;
    // The entry borrows the map's own key and style, not the `name` passed in, so it outlives the
    // caller's text but not this object.
    out.emplace_back(found->first, &found->second);
    if (!found->second.parent || out.size() >= MAX_CHAIN) break;
    name = *found->second.parent;
  }
  return out;
}

model::Fmt Styles::text_fmt(std::string_view name, const model::Fmt& base) const {
  model::Fmt fmt = base;
  const Chain entries = chain(name);
  // From the farthest ancestor to the style itself, so nearer styles overwrite: a bold parent and
  // a child set to normal weight give text that is not bold. An unknown name has an empty chain
  // and returns `base` unchanged.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) it->second->text.apply(fmt);
  return fmt;
}

std::optional<doc::Rgb> Styles::cell_background(std::string_view name) const {
  for (const ChainEntry& entry : chain(name)) {
    if (entry.second->cell_background) return entry.second->cell_background;
  }
  return std::nullopt;
}

ListLevelStyle undefined_list_level(size_t level) {
  ListLevelStyle out;
  out.numbered = true;
  out.format = doc::NumFormat::Decimal;
  // Level 3 gives "%3."; the clamp keeps the number to one digit, so 0 gives "%1." and 10 gives
  // "%9.".
  out.text = "%" + std::to_string(std::clamp<size_t>(level, 1, 9)) + ".";
  return out;
}

const ListLevels* Styles::list_style(std::string_view name) const {
  const auto found = m_lists.find(name);
  return found == m_lists.end() ? nullptr : &found->second;
}

}  // namespace brivel::formats::odt
