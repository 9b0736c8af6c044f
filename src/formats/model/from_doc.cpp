#include "formats/model/from_doc.h"

#include "base/ascii.h"
#include "doc/document/document.h"
#include "doc/math/math_linear.h"
#include "doc/style/list_labels.h"
#include "doc/style/style_sheet.h"
#include "formats/model/list_plan.h"
#include "formats/model/picture.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>

namespace brivel::formats::model {
namespace {

// Drop caps span at most this many lines, as in every format that has them.
constexpr uint8_t MAX_DROP_CAP_LINES = 10;

// The colour of each highlight, in the order of doc::Highlight; None has
// none (the character shading stands in).
constexpr std::array<doc::Rgb, 17> HIGHLIGHT_RGB = {{
    {0, 0, 0},          {0xFF, 0xFF, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF}, {0xFF, 0x00, 0xFF},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0x00}, {0x00, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0x00, 0x80, 0x00},
    {0x80, 0x00, 0x80}, {0x80, 0x00, 0x00}, {0x80, 0x80, 0x00}, {0x80, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
    {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF},
}};

// Replaces the text of each normal-text run of the list with its marks (see
// Inline::Equation::marked), collecting the texts. `clash` tells that a run
// already holds a character of the marks' plane, or that there are too many
// runs to mark. Below the depth the linear text reaches, nothing is written
// and nothing marked.
void mark_normal(doc::NodeList& list, size_t depth, std::vector<std::string>& normal, bool& clash) {
  if (depth > doc::math::MAX_DEPTH) return;
  for (doc::MNode& node : list) {
    if (auto* run = node.as<doc::MRun>()) {
      // Every character of the marks' plane starts with the byte F4.
      if (run->text.find('\xF4') != std::string::npos) clash = true;
      if (!run->nor || run->text.empty()) continue;
      if (normal.size() >= Inline::MAX_NORMAL_RUNS) {
        clash = true;
        continue;
      }
      std::string marks;
      unicode::append_utf8(marks, Inline::NORMAL_MARK + static_cast<char32_t>(normal.size()));
      unicode::append_utf8(marks, Inline::NORMAL_END);
      normal.push_back(std::exchange(run->text, std::move(marks)));
    } else {
      doc::math::for_each_list(node, [&](doc::NodeList& inner) { mark_normal(inner, depth + 1, normal, clash); });
    }
  }
}

// The equation's normal-text runs and its linear text with them marked;
// nothing when it has none (or they cannot be marked).
void add_normal(const doc::obj::Equation& equation, Inline::Equation& out) {
  if (equation.math.nodes.empty() || equation.math.linear) return;
  doc::NodeList nodes = equation.math.nodes;
  bool clash = false;
  mark_normal(nodes, 0, out.normal, clash);
  if (clash || out.normal.empty()) {
    out.normal.clear();
    return;
  }
  doc::math::lin_arg(nodes, out.marked, 0);
}

bool is_marker(const doc::InlineObject& object) {
  using O = doc::InlineObject;
  return object.is<O::FieldStart>() || object.is<O::FieldEnd>() || object.is<O::ControlStart>() ||
         object.is<O::ControlEnd>() || object.is<O::BookmarkStart>() || object.is<O::BookmarkEnd>() ||
         object.is<O::CommentStart>() || object.is<O::CommentEnd>() || object.is<O::PermStart>() ||
         object.is<O::PermEnd>();
}

// The format of a picture from its bytes, else from its media name's
// extension (at most five bytes), else "png".
std::string img_ext(std::span<const uint8_t> bytes, std::string_view media) {
  if (const auto known = picture_ext(bytes)) return std::string(*known);
  const size_t dot = media.rfind('.');
  if (dot != std::string_view::npos && media.size() - dot - 1 <= 5) return ascii::to_lower(media.substr(dot + 1));
  return "png";
}

// What a paragraph's properties decide, whatever its text.
struct PropsInfo {
  std::optional<ListInfo> list;
  /// The list and level the paragraph is numbered in, with `list`.
  doc::NumRef numbering;
  /// The heading level from the resolved outline level.
  uint8_t heading = 0;
  /// Title, Quote or Code by the style chain, else Normal.
  ParaKind styled = ParaKind::Normal;
  /// A visible bottom border.
  bool bottom_border = false;
  /// The name of a paragraph style that no kind stands for.
  std::string style;
  /// The name of the paragraph's style whatever its kind; empty for the
  /// default style.
  std::string source_style;
};

// A run's format without the document's help: the run's own properties
// laid over its character style chain.
// A monospaced font sets `code` and keeps its name, so that writers that
// name fonts write the document's own (`keep` a style's: no `code`).
enum class MonoFont : uint8_t { Code, Named };

Fmt run_fmt(const doc::CharProps& props, ParaKind kind, MonoFont mono_font = MonoFont::Code) {
  Fmt fmt;
  if (props.link) fmt.link = *props.link;
  const bool mono = mono_font == MonoFont::Code && props.font && is_mono(*props.font);
  // A code paragraph's text keeps a monospaced font by name (the face the
  // code is shown in); other fonts give way to the code face.
  if (props.font && (kind != ParaKind::Code || is_mono(*props.font))) fmt.font = *props.font;
  fmt.size = props.size;
  if (props.color) fmt.color = props.color->rgb();
  if (props.highlight && *props.highlight != doc::Highlight::None) {
    fmt.highlight = HIGHLIGHT_RGB[static_cast<size_t>(*props.highlight) % HIGHLIGHT_RGB.size()];
  } else if (props.shading) {
    fmt.highlight = *props.shading;
  }
  fmt.bold = props.bold.value_or(false);
  fmt.italic = props.italic.value_or(false);
  fmt.underline = props.underline && *props.underline != doc::Underline::None && !props.link;
  fmt.strike = props.strike.value_or(false) || props.double_strike.value_or(false);
  fmt.code = kind != ParaKind::Code && mono;
  fmt.superscript = props.vert_align == doc::VertAlign::Superscript;
  fmt.subscript = props.vert_align == doc::VertAlign::Subscript;
  return fmt;
}

// The indents, spacing and borders a properties record sets (points; a
// first-line indent in characters is left to the writers' units).
ParaLook look_of(const doc::ParaProps& props) {
  ParaLook look;
  look.indent_left = props.indent_left;
  look.indent_right = props.indent_right;
  look.indent_first = props.indent_first;
  look.space_before = props.space_before;
  look.space_after = props.space_after;
  look.line = props.line_spacing;
  look.keep_next = props.keep_next;
  if (props.borders && props.borders->any_visible()) look.borders = props.borders;
  return look;
}

// One conversion: the document and what was already worked out for the
// properties records it shares between paragraphs and runs.
class Context {
 public:
  explicit Context(const doc::Document& document) : document(document), styles(*document.styles) {}

  const doc::Document& document;
  const doc::StyleSheet& styles;
  /// The list counters, moved on by every list paragraph in reading order
  /// as page layout moves them, so an item's number is the one its label
  /// shows.
  doc::Counters counters;
  /// The lists met so far, in the order first met: one per abstract list,
  /// whose nums share its counters and so count as one list; one per num
  /// that redefines levels of its own; and lists apart from those for
  /// items whose labels show numbers of other levels that counting the
  /// list would not give them (see list_of).
  std::vector<ListDef> lists;
  /// The named paragraph styles met so far, in the order first met.
  std::vector<StyleDef> style_defs;

  // Records what the paragraph style `id`, shown as `name`, gives, the
  // first time a paragraph uses it: its chain's character formats,
  // alignment, indents, spacing and outline level, root first, the default
  // paragraph style left out as the paragraphs of that style leave it out.
  void note_style(const std::string& name, std::string_view id) {
    if (style_def(style_defs, name)) return;
    doc::CharProps chr;
    doc::ParaProps para;
    StyleDef& def = style_defs.emplace_back();
    def.name = name;
    for (const doc::Style* style : styles.chain(id)) {
      if (style->kind != doc::StyleKind::Paragraph || style->id == doc::DEFAULT_PARA_STYLE) continue;
      chr.overlay(style->chr);
      para.overlay(style->para);
    }
    def.fmt = run_fmt(chr, ParaKind::Normal, MonoFont::Named);
    def.align = para.align;
    def.look = look_of(para);
    // A heading style by its outline level (9 is body text).
    if (para.outline_level && *para.outline_level <= 8) def.outline = para.outline_level;
  }

  // What every paragraph shows unless told otherwise: the document's
  // defaults and its default paragraph style over them.
  StyleDef defaults() const {
    doc::CharProps chr = styles.default_chr;
    doc::ParaProps para = styles.default_para;
    StyleDef def;
    def.name = std::string(doc::DEFAULT_PARA_STYLE);
    if (const doc::Style* normal = styles.get(doc::DEFAULT_PARA_STYLE)) {
      chr.overlay(normal->chr);
      para.overlay(normal->para);
      if (!normal->name.empty()) def.name = normal->name;
    }
    def.fmt = run_fmt(chr, ParaKind::Normal, MonoFont::Named);
    def.align = para.align;
    def.look = look_of(para);
    return def;
  }

  // The flow list (from 1) of an item of a num at `level` whose label
  // `label` gives. The list of the num's abstract list (or of the num, when
  // it redefines levels) as long as counting that list's items, as a new
  // document counts them, shows the numbers the label shows of the other
  // levels. Where it would not (a start override of the num still waits
  // above the item or was applied by a shallower item, a level does not
  // restart after a shallower item, a level numbered none keeps its
  // number), the item goes to a list apart that shows them: the one the
  // last such item went to, another one made before, or a new one whose
  // levels start at those numbers.
  uint32_t list_of(uint32_t num, uint8_t level, const doc::ListLabel* label) {
    const auto [known, fresh] = m_nums.try_emplace(num);
    if (fresh) known->second = shared_list(num);
    const uint32_t shared = known->second;
    Group& group = m_groups[shared - 1];
    const size_t l = std::min<size_t>(level, 8);
    // The levels the label shows, other than the item's own number.
    std::array<bool, 9> shows{};
    if (label && label->level.format != doc::NumFormat::Bullet) {
      const bool unnumbered = label->level.format == doc::NumFormat::None;
      const ListDef& def = lists[shared - 1];
      for (const LabelPiece& piece : label_pieces(label->level.text)) {
        if (!piece.level || (*piece.level == l && !unnumbered)) continue;
        const doc::NumFormat format = def.levels[*piece.level].format;
        // A bullet or none placeholder writes nothing but in a legal level.
        if (!label->level.legal && (format == doc::NumFormat::Bullet || format == doc::NumFormat::None)) continue;
        shows[*piece.level] = true;
      }
    }
    const auto fits = [&](uint32_t list) {
      const Shown& counted = m_shown[list - 1];
      const ListDef& def = lists[list - 1];
      for (size_t k = 0; k < shows.size(); ++k) {
        if (!shows[k]) continue;
        // Deeper levels start again after the item.
        const uint32_t shown = k > l ? def.levels[k].start : counted[k].value_or(def.levels[k].start);
        if (shown != label->shown[k]) return false;
      }
      return true;
    };
    if (group.last != 0 && fits(group.last)) return group.last;
    if (fits(shared)) return group.last = shared;
    for (auto apart = group.apart.rbegin(); apart != group.apart.rend(); ++apart) {
      if (fits(*apart)) return group.last = *apart;
    }
    ListDef def = lists[shared - 1];
    for (size_t k = 0; k < shows.size(); ++k) {
      if (shows[k]) def.levels[k].start = label->shown[k];
    }
    const uint32_t apart = added_list(std::move(def));
    m_groups[shared - 1].apart.push_back(apart);
    return m_groups[shared - 1].last = apart;
  }

  // An item of the flow list `list`: what the list's labels show after it,
  // as a new document counts them (a numbered item its number, a bullet
  // moves its level on, a level numbered none keeps its number), the levels
  // below starting again.
  void counted(uint32_t list, const ListInfo& info) {
    Shown& shown = m_shown[list - 1];
    const size_t l = std::min<size_t>(info.level, 8);
    if (info.ordered && info.number) {
      shown[l] = *info.number;
    } else if (!info.unnumbered()) {
      const uint32_t start = lists[list - 1].levels[l].start;
      shown[l] = !shown[l] ? start : *shown[l] == UINT32_MAX ? UINT32_MAX : *shown[l] + 1;
    }
    for (size_t deeper = l + 1; deeper < shown.size(); ++deeper) shown[deeper].reset();
  }

 private:
  // The flow list of a num: its abstract list's, or its own when it
  // redefines levels; made when first met.
  uint32_t shared_list(uint32_t num) {
    const doc::Num* found = document.numbering.num(num);
    const uint64_t key = found && found->level_overrides.empty() ? found->abstract_id : (uint64_t{1} << 32) | num;
    const auto known = m_list_ids.find(key);
    if (known != m_list_ids.end()) return known->second;
    ListDef def;
    def.levels.resize(9);
    for (uint8_t k = 0; k < 9; ++k) {
      ListLevelDef& out = def.levels[k];
      if (const doc::Level* made = document.numbering.level(num, k)) {
        out.format = made->format;
        out.text = made->text;
        out.start = made->start;
        out.legal = made->legal;
        out.indent = made->indent;
        out.hanging = made->hanging;
      } else {
        // A level the list lacks numbers as a placeholder for it does.
        out.text = "%" + std::to_string(k + 1) + ".";
      }
    }
    return m_list_ids[key] = added_list(std::move(def));
  }

  uint32_t added_list(ListDef def) {
    lists.push_back(std::move(def));
    m_shown.emplace_back();
    m_groups.emplace_back();
    return static_cast<uint32_t>(lists.size());
  }

 public:
  const PropsInfo& para_info(const doc::ParaProps& props) {
    for (const auto& [key, info] : m_paras) {
      if (key == &props) return info;
    }
    auto& slot = m_paras[m_next_para++ % m_paras.size()];
    slot = {&props, compute(props)};
    return slot.second;
  }

  // The format of a run in a paragraph of `kind`: its character style
  // chain (root first), then its own properties; the paragraph style and
  // the sheet's defaults take no part.
  const Fmt& run_format(const doc::CharProps& own, ParaKind kind) {
    const std::pair<const doc::CharProps*, bool> key{&own, kind == ParaKind::Code};
    for (const auto& [seen, fmt] : m_runs) {
      if (seen == key) return fmt;
    }
    Fmt fmt;
    if (!own.style) {
      fmt = run_fmt(own, kind);
    } else {
      doc::CharProps merged;
      for (const doc::Style* style : styles.chain(*own.style)) {
        if (style->kind == doc::StyleKind::Character) merged.overlay(style->chr);
      }
      doc::CharProps direct = own;
      direct.style = std::nullopt;
      merged.overlay(direct);
      fmt = run_fmt(merged, kind);
    }
    auto& slot = m_runs[m_next_run++ % m_runs.size()];
    slot = {key, std::move(fmt)};
    return slot.second;
  }

 private:
  PropsInfo compute(const doc::ParaProps& props) const {
    PropsInfo info;
    const doc::ResolvedPara resolved = styles.resolve_para_in(props, nullptr);
    if (resolved.numbering) {
      if (const doc::Level* level = document.numbering.level(resolved.numbering->num, resolved.numbering->level)) {
        const bool ordered = level->format != doc::NumFormat::Bullet && level->format != doc::NumFormat::None;
        info.list = ListInfo{ordered, std::min<uint8_t>(resolved.numbering->level, 8)};
        if (level->format == doc::NumFormat::None) info.list->format = doc::NumFormat::None;
        info.numbering = *resolved.numbering;
      }
    }
    // The resolved outline level is 0-8; body text (level 9 in a file) has
    // none, so it is never taken for a heading.
    if (resolved.outline_level) info.heading = static_cast<uint8_t>(std::min(*resolved.outline_level + 1, 6));
    const std::string_view id = props.style ? std::string_view(*props.style) : doc::DEFAULT_PARA_STYLE;
    const std::vector<const doc::Style*> chain = styles.chain(id);
    const auto in_chain = [&](auto&& test) { return std::ranges::any_of(chain, test); };
    if (in_chain([](const doc::Style* s) { return s->id == "Title"; })) {
      info.styled = ParaKind::Title;
    } else if (in_chain([](const doc::Style* s) { return s->id == "IntenseQuote" || s->id == "Quote"; })) {
      info.styled = ParaKind::Quote;
    } else if (is_code_style(id) ||
               in_chain([](const doc::Style* s) { return is_code_style(s->id) || is_code_style(s->name); })) {
      info.styled = ParaKind::Code;
    }
    if (id != doc::DEFAULT_PARA_STYLE) {
      const doc::Style* own = styles.get(id);
      info.source_style = own && !own->name.empty() ? own->name : std::string(id);
      if (info.heading == 0 && info.styled == ParaKind::Normal) info.style = info.source_style;
    }
    info.bottom_border = resolved.borders && resolved.borders->bottom && resolved.borders->bottom->width > 0 &&
                         resolved.borders->bottom->style != doc::BorderStyle::None;
    return info;
  }

  // The flow list of each abstract list (its id) and of each num with level
  // overrides (2^32 + its id).
  std::unordered_map<uint64_t, uint32_t> m_list_ids;
  // Per num, its shared flow list.
  std::unordered_map<uint32_t, uint32_t> m_nums;
  // Per flow list, the number each level shows in its labels as a new
  // document counts the list (none: the level's start).
  using Shown = std::array<std::optional<uint32_t>, 9>;
  std::vector<Shown> m_shown;
  // Per shared flow list, its lists apart in the order made and the list
  // its last item went to (0 before the first); unused for lists apart.
  struct Group {
    std::vector<uint32_t> apart;
    uint32_t last = 0;
  };
  std::vector<Group> m_groups;
  // The records met last: documents read from files share one record
  // between equal formats, so a few cover most paragraphs and runs.
  std::array<std::pair<const doc::ParaProps*, PropsInfo>, 8> m_paras{};
  size_t m_next_para = 0;
  std::array<std::pair<std::pair<const doc::CharProps*, bool>, Fmt>, 8> m_runs{};
  size_t m_next_run = 0;
};

// Whether the paragraph's plain text holds more than white space; most
// paragraphs show an ASCII letter or sign at once.
bool has_visible_text(const doc::Paragraph& paragraph) {
  for (const char c : paragraph.text) {
    const auto b = static_cast<uint8_t>(c);
    if (b > 0x20 && b < 0x7F) return true;
  }
  return !unicode::trim(paragraph.plain_text()).empty();
}

ParaKindOf kind_of(Context& context, const doc::Paragraph& paragraph) {
  const PropsInfo& info = context.para_info(*paragraph.props);
  ParaKindOf out;
  out.list = info.list;
  out.style = info.style;
  if (info.heading != 0) {
    out.kind = ParaKind::Heading;
    out.level = info.heading;
    return out;
  }
  if (info.styled != ParaKind::Normal) {
    out.kind = info.styled;
    return out;
  }
  if (has_visible_text(paragraph)) return out;
  if (std::ranges::any_of(paragraph.objects, [](const doc::InlineObject& o) { return !is_marker(o); })) return out;
  if (info.bottom_border) out.kind = ParaKind::Rule;
  return out;
}

std::vector<Para> paras_of(Context& context, const doc::Paragraph& paragraph);
std::vector<FBlock> blocks_of(Context& context, const doc::BlockList& blocks, uint32_t depth);

FTable flow_table(Context& context, const doc::Table& table, uint32_t depth) {
  FTable out;
  out.widths = table.grid;
  const size_t rows = table.rows.size();
  out.rows.reserve(rows);
  // The grid column where each cell starts, per row.
  auto start_of = [&](size_t r, size_t c) {
    uint64_t g = 0;
    for (size_t k = 0; k < c; ++k) g += table.rows[r].cells[k].span();
    return g;
  };
  // The cell of a row that covers grid column g.
  auto covering = [&](size_t r, uint64_t g) -> const doc::Cell* {
    uint64_t sum = 0;
    for (const doc::Cell& cell : table.rows[r].cells) {
      sum += cell.span();
      if (sum > g) return &cell;
    }
    return nullptr;
  };
  for (size_t r = 0; r < rows; ++r) {
    const doc::Row& row = table.rows[r];
    const bool header = row.props.header || (r == 0 && table.props.look.header_row && rows >= 2);
    std::vector<Cell>& cells = out.rows.emplace_back();
    cells.reserve(row.cells.size());
    for (size_t c = 0; c < row.cells.size(); ++c) {
      const doc::Cell& source = row.cells[c];
      Cell cell;
      cell.blocks = blocks_of(context, source.blocks, depth + 1);
      cell.shading = source.props.shading;
      cell.colspan = source.span();
      cell.covered = source.props.vmerge == doc::VMerge::Continue;
      cell.header = header;
      if (source.props.vmerge == doc::VMerge::Restart) {
        const uint64_t g = start_of(r, c);
        uint32_t span = 1;
        for (size_t below = r + 1; below < rows; ++below) {
          const doc::Cell* next = covering(below, g);
          if (!next || next->props.vmerge != doc::VMerge::Continue) break;
          span += 1;
        }
        cell.rowspan = span;
      }
      cells.push_back(std::move(cell));
    }
  }
  const bool cell_borders = std::ranges::any_of(table.rows, [](const doc::Row& row) {
    return std::ranges::any_of(row.cells, [](const doc::Cell& cell) {
      return cell.props.borders && cell.props.borders->any_visible();
    });
  });
  out.borderless = !table.props.style && !(table.props.borders && table.props.borders->any_visible()) && !cell_borders;
  return out;
}

void flow_blocks_into(Context& context, const doc::BlockList& blocks, uint32_t depth, std::vector<FBlock>& out) {
  for (const auto& block : blocks) {
    if (const doc::Paragraph* para = block->para()) {
      for (Para& p : paras_of(context, *para)) out.emplace_back(std::move(p));
      continue;
    }
    const doc::Table* table = block->table();
    if (!table) continue;
    if (depth < MAX_FLOW_TABLE_DEPTH) {
      out.emplace_back(flow_table(context, *table, depth));
      continue;
    }
    for (const doc::Row& row : table->rows) {
      for (const doc::Cell& cell : row.cells) flow_blocks_into(context, cell.blocks, MAX_FLOW_TABLE_DEPTH, out);
    }
  }
}

std::vector<FBlock> blocks_of(Context& context, const doc::BlockList& blocks, uint32_t depth) {
  std::vector<FBlock> out;
  out.reserve(blocks.size());
  flow_blocks_into(context, blocks, depth, out);
  return out;
}

std::vector<Para> paras_of(Context& context, const doc::Paragraph& paragraph) {
  const doc::Document& document = context.document;
  const ParaKindOf kind = kind_of(context, paragraph);
  const std::optional<doc::Align> align = paragraph.props->align;
  std::vector<Para> out;
  Para current;
  current.kind = kind.kind;
  current.level = kind.level;
  current.list = kind.list;
  current.style = kind.style;
  current.source_style = context.para_info(*paragraph.props).source_style;
  if (!current.source_style.empty()) {
    const auto& id = paragraph.props->style;
    context.note_style(current.source_style, id ? std::string_view(*id) : doc::DEFAULT_PARA_STYLE);
  }
  current.look = look_of(*paragraph.props);
  if (current.list) {
    // Bullets move the counters too (they restart the levels below them).
    const doc::NumRef numbering = context.para_info(*paragraph.props).numbering;
    const auto label = context.counters.next_label(document.numbering, numbering.num, numbering.level);
    current.list->list = context.list_of(numbering.num, numbering.level, label ? &*label : nullptr);
    if (label && current.list->ordered) {
      current.list->number = label->number;
      // A legal level writes every number in decimal, its own included.
      const doc::NumFormat own = label->level.format;
      current.list->format = label->level.legal && own != doc::NumFormat::DecimalZero ? doc::NumFormat::Decimal : own;
      current.list_label = label->text;
    } else if (label && current.list->unnumbered()) {
      current.list_label = label->text;
    }
    context.counted(current.list->list, *current.list);
  }
  current.page_break = paragraph.props->page_break_before.value_or(false);
  current.align = align;
  // Only the first of the paragraphs a page break makes starts with the
  // paragraph's initial.
  current.drop_cap = std::min<uint8_t>(paragraph.props->drop_cap.value_or(0), MAX_DROP_CAP_LINES);
  current.inlines.reserve(paragraph.runs.size() + paragraph.objects.size());

  const std::string_view text = paragraph.text;
  std::string pending;
  uint64_t start = 0;
  size_t object = 0;
  for (const doc::Run& run : paragraph.runs) {
    const uint64_t from = start;
    const uint64_t end = start + run.len;
    start = end;
    if (end > text.size() || end < from || !paragraph.is_boundary(from) || !paragraph.is_boundary(end)) continue;
    const doc::CharProps& own = *run.props;
    const bool silent = own.hidden.value_or(false) || own.del.has_value();
    static const Fmt NONE;
    const Fmt& fmt = silent ? NONE : context.run_format(own, kind.kind);
    auto flush = [&] {
      current.push_text(pending, fmt);
      pending.clear();
    };
    const std::string_view piece = text.substr(from, end - from);
    for (size_t k = 0; k < piece.size();) {
      if (piece.substr(k).starts_with(doc::OBJECT_ANCHOR)) {
        k += doc::OBJECT_ANCHOR.size();
        const size_t n = object++;
        if (silent || n >= paragraph.objects.size()) continue;
        const doc::InlineObject& o = paragraph.objects[n];
        using O = doc::InlineObject;
        if (const auto* image = o.as<O::Image>()) {
          const auto found = document.media.find(image->media);
          if (found == document.media.end() || !found->second) {
            pending += image->alt;
            continue;
          }
          flush();
          Img img{img_ext(*found->second, image->media), image->alt, found->second, image->w, image->h};
          current.inlines.push_back(Inline{Inline::Image{std::move(img)}});
        } else if (const auto* graphic = o.as<O::Graphic>()) {
          if (unicode::trim(graphic->alt).empty()) continue;
          flush();
          current.inlines.push_back(Inline{Inline::AltText{graphic->alt}});
        } else if (const auto* field = o.as<O::Field>()) {
          pending += field->result;
        } else if (const auto* ruby = o.as<O::Ruby>()) {
          pending += ruby->base;
        } else if (const auto* opaque = o.as<O::Opaque>()) {
          pending += opaque->text;
        } else if (const auto* mark = o.as<O::BookmarkStart>()) {
          if (mark->name == "_GoBack") continue;
          flush();
          current.inlines.push_back(Inline{Inline::Bookmark{mark->name}});
        } else if (const auto* end = o.as<O::BookmarkEnd>()) {
          if (end->name == "_GoBack") continue;
          flush();
          current.inlines.push_back(Inline{Inline::BookmarkEnd{end->name}});
        } else if (const auto* equation = o.as<O::Equation>()) {
          flush();
          std::string linear = equation->linear;
          if (linear.empty()) doc::math::lin_arg(equation->math.nodes, linear, 0);
          Inline::Equation item{.text = std::move(linear), .display = equation->display};
          add_normal(*equation, item);
          current.inlines.push_back(Inline{std::move(item)});
        }
        continue;
      }
      // Plain text up to the next page break or anchor goes in whole.
      const size_t stop = std::min(piece.find('\f', k), piece.find(doc::OBJECT_ANCHOR, k));
      if (stop != k) {
        const size_t end_plain = stop == std::string_view::npos ? piece.size() : stop;
        if (!silent) pending.append(piece.substr(k, end_plain - k));
        k = end_plain;
        continue;
      }
      const char c = piece[k++];
      if (silent) continue;
      if (c == '\f') {
        flush();
        Para next;
        next.kind = kind.kind;
        next.level = kind.level;
        next.style = kind.style;
        next.source_style = current.source_style;
        next.look = current.look;
        next.page_break = true;
        next.align = align;
        // An empty part before the break is dropped, and the list item
        // passes on, so a paragraph that starts with a break stays one.
        if (current.inlines.empty()) {
          next.list = current.list;
          next.list_label = current.list_label;
        }
        else out.push_back(std::move(current));
        current = std::move(next);
        continue;
      }
      pending += c;
    }
    if (silent) pending.clear();
    else flush();
  }
  out.push_back(std::move(current));
  return out;
}


}  // namespace

Flow from_doc(const doc::Document& document) {
  Flow flow;
  Context context(document);
  flow.blocks = blocks_of(context, document.body, 0);
  flow.lists = std::move(context.lists);
  flow.styles = std::move(context.style_defs);
  flow.defaults = context.defaults();
  flow.meta.title = document.core.title;
  flow.meta.author = document.core.creator;
  flow.meta.subject = document.core.subject;
  flow.meta.keywords = document.core.keywords;
  flow.meta.description = document.core.description;
  flow.meta.created = document.core.created;
  return flow;
}

std::vector<FBlock> flow_blocks(const doc::Document& document, const doc::BlockList& blocks, uint32_t depth) {
  Context context(document);
  return blocks_of(context, blocks, depth);
}

std::vector<Para> flow_paras(const doc::Document& document, const doc::Paragraph& paragraph) {
  Context context(document);
  return paras_of(context, paragraph);
}

ParaKindOf para_kind(const doc::Document& document, const doc::Paragraph& paragraph) {
  Context context(document);
  return kind_of(context, paragraph);
}

bool is_code_style(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (const char c : name) {
    if (c == ' ' || c == '-' || c == '_') continue;
    key += ascii::to_lower(c);
  }
  return key == "code" || key == "sourcecode" || key == "plaintext" || key == "codeblock" ||
         key.find("preformatted") != std::string::npos;
}

bool is_mono(std::string_view font) {
  const std::string name = ascii::to_lower(font);
  for (const std::string_view part : {"courier", "mono", "consolas", "menlo", "code"}) {
    if (name.find(part) != std::string::npos) return true;
  }
  return name == "monaco";
}

const std::vector<Inline>& equations_as_text(const std::vector<Inline>& inlines, std::vector<Inline>& storage) {
  const bool any = std::ranges::any_of(inlines, [](const Inline& i) { return i.as<Inline::Equation>() != nullptr; });
  if (!any) return inlines;
  storage.clear();
  Para joined;
  for (const Inline& item : inlines) {
    if (const auto* text = item.as<Inline::Text>()) joined.push_text(text->text, text->fmt);
    else if (const auto* equation = item.as<Inline::Equation>()) joined.push_text(equation->text, Fmt{});
    else joined.inlines.push_back(item);
  }
  storage = std::move(joined.inlines);
  return storage;
}

}  // namespace brivel::formats::model
