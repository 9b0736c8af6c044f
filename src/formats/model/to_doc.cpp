#include "formats/model/to_doc.h"

#include "formats/model/list_plan.h"

#include "doc/document/document.h"
#include "doc/props/props_ref.h"
#include "doc/style/list_labels.h"
#include "doc/style/style_sheet.h"
#include "doc/text/link.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace brivel::formats::model {
namespace {

constexpr std::string_view CODE_FONT = "Courier New";
// The largest picture side a document takes, points.
constexpr float MAX_PICTURE_SIDE = 1584;

// The "Code" paragraph style: monospaced, no space between the lines of
// one block of code.
doc::Style code_style() {
  doc::Style style;
  style.id = "Code";
  style.name = "Code";
  style.kind = doc::StyleKind::Paragraph;
  style.based_on = "Normal";
  style.para.space_before = 0;
  style.para.space_after = 0;
  style.para.line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Multiple, 1.0f};
  style.chr.font = std::string(CODE_FONT);
  style.chr.size = 10;
  return style;
}

bool has_code(const Flow& flow) {
  for (const FBlock& block : flow.blocks) {
    if (const Para* p = block.para()) {
      if (p->kind == ParaKind::Code) return true;
      continue;
    }
    for (const auto& row : block.table()->rows) {
      for (const Cell& cell : row) {
        if (uses_kind(cell.blocks, ParaKind::Code, 0, 1)) return true;
      }
    }
  }
  return false;
}

// Appends text, or one object with its anchor, to the end of a paragraph,
// growing the last run when its properties are equal.
void append(doc::Paragraph& para, std::string_view text, const doc::CharPropsRef& props,
            std::optional<doc::InlineObject> object) {
  // Written straight into the paragraph's text, without a copy between.
  const size_t before = para.text.size();
  if (object) {
    para.objects.push_back(std::move(*object));
    para.text += doc::OBJECT_ANCHOR;
  } else {
    for (size_t at = 0; at < text.size();) {
      const size_t anchor = text.find(doc::OBJECT_ANCHOR, at);
      para.text.append(text.substr(at, anchor == std::string_view::npos ? std::string_view::npos : anchor - at));
      if (anchor == std::string_view::npos) break;
      at = anchor + doc::OBJECT_ANCHOR.size();
    }
    if (para.text.size() == before) return;
  }
  const size_t added = para.text.size() - before;
  if (!para.runs.empty() && para.runs.back().props == props) {
    para.runs.back().len += added;
  } else {
    para.runs.push_back(doc::Run{added, props});
  }
}

// Whether `clean_text` would drop anything: a control byte, a C1 control
// (C2 80-9F) or U+FFFC (EF BF BC) may be there.
bool needs_cleaning(std::string_view text) {
  return std::ranges::any_of(text, [](char c) {
    const auto b = static_cast<uint8_t>(c);
    return (b < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != 0x0E) || b == 0x7F || b == 0xC2 || b == 0xEF;
  });
}

float picture_side(float side) {
  if (!std::isfinite(side)) side = 72;
  return std::clamp(side, 1.0f, MAX_PICTURE_SIDE);
}

class Builder {
 public:
  Builder(doc::Document& document, const Flow& flow, NameSet ranged)
      : m_doc(document), m_flow(flow), m_ranged(std::move(ranged)) {}

  std::vector<doc::Block> blocks(const std::vector<FBlock>& flow, uint32_t depth) {
    std::vector<doc::Block> out;
    blocks_into(flow, depth, out);
    return out;
  }

 private:
  // The id of the paragraph style a flow paragraph names: the document's
  // style of that id or name, else a new style of that name on Normal.
  std::string named_style(const std::string& name) {
    const doc::StyleSheet& styles = *m_doc.styles;
    if (const doc::Style* found = styles.find(name); found && found->kind == doc::StyleKind::Paragraph) {
      return found->id;
    }
    std::string id;
    for (const char c : name) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) id += c;
    }
    if (id.empty()) id = "Style";
    const std::string base = id;
    for (uint32_t n = 2; styles.get(id); ++n) id = base + std::to_string(n);
    doc::Style style;
    style.id = id;
    style.name = name;
    style.kind = doc::StyleKind::Paragraph;
    style.based_on = std::string(doc::DEFAULT_PARA_STYLE);
    m_doc.styles.make_mut().upsert(std::move(style));
    return id;
  }

  void blocks_into(const std::vector<FBlock>& flow, uint32_t depth, std::vector<doc::Block>& out) {
    for (size_t k = 0; k < flow.size();) {
      const FBlock& block = flow[k];
      if (const FTable* table = block.table()) {
        if (depth < MAX_FLOW_TABLE_DEPTH) {
          if (auto made = this->table(*table, depth)) out.emplace_back(std::move(*made));
        } else {
          // Too deep to keep as a table: only the cells' content stays.
          for (const auto& row : table->rows) {
            for (const Cell& cell : row) blocks_into(cell.blocks, MAX_FLOW_TABLE_DEPTH, out);
          }
        }
        ++k;
        continue;
      }
      const Para& para = *block.para();
      if (!para.list) {
        out.emplace_back(this->para(para, std::nullopt));
        ++k;
        continue;
      }
      if (const ListDef* def = named(*para.list)) {
        out.emplace_back(this->para(para, named_item(*para.list, *def)));
        ++k;
        continue;
      }
      k = list_run(flow, k, out);
    }
  }

  // The definition of the flow list an item names; null when it names none.
  const ListDef* named(const ListInfo& info) const {
    return info.list > 0 && info.list <= m_flow.lists.size() ? &m_flow.lists[info.list - 1] : nullptr;
  }

  // ---- lists the flow names

  // A flow list is one list of the document: one abstract list whose levels
  // are the flow's, counted through the whole document as its items come.
  // Where an item's number is not the one counting gives it, or its level
  // is not the one the list defines, a new num on the same abstract list
  // restarts or redefines that level from the item on, as Word documents
  // do: the nums share the abstract list's counters, so the other levels
  // go on counting and the labels that show them stay right.
  struct NamedList {
    uint32_t abstract_id = 0;
    /// The num the list's items take now.
    uint32_t num = 0;
    /// The list's abstract list and its current num, which the counters
    /// read (a lookup in the document's numbering walks every num); the
    /// abstract list joins the document's when the body is made.
    doc::Numbering counted;
  };

 public:
  // The abstract lists of the flow's lists, into the document.
  void finish() {
    for (NamedList& list : m_named) m_doc.numbering.abstracts.push_back(std::move(list.counted.abstracts.front()));
    m_named.clear();
  }

 private:
  // The num of an item of a flow list, the list made when first named.
  uint32_t named_item(const ListInfo& info, const ListDef& def) {
    const uint8_t l = std::min<uint8_t>(info.level, 8);
    const auto [found, added] = m_named_at.try_emplace(info.list, m_named.size());
    if (added) {
      default_levels();
      NamedList& made = m_named.emplace_back();
      doc::AbstractNum abstract;
      abstract.id = m_next_abstract++;
      for (uint8_t k = 0; k < 9; ++k) abstract.levels.push_back(defined_level(def, k, info.ordered));
      made.abstract_id = abstract.id;
      made.counted.abstracts.push_back(std::move(abstract));
      add_num(made, doc::Num{});
    }
    NamedList& list = m_named[found->second];
    const doc::Num& current = list.counted.nums.back();
    const doc::Level& level = *list.counted.level(list.num, l);
    std::optional<doc::Level> wanted;
    if (!fits(info, level)) wanted = item_level(info, l);
    std::optional<uint32_t> restart;
    if (info.ordered && info.number) {
      if (wanted) {
        // The redefined level restarts at the item (from its own start when
        // the count would not reach it anyway).
        restart = info.number;
      } else {
        doc::Counters trial = m_counters;
        const auto label = trial.next_label(list.counted, list.num, l);
        if (!label || label->number != *info.number) restart = info.number;
      }
    }
    if (wanted || restart) {
      doc::Num num;
      num.level_overrides = current.level_overrides;
      if (wanted) {
        std::erase_if(num.level_overrides, [l](const auto& o) { return o.first == l; });
        num.level_overrides.emplace_back(l, std::move(*wanted));
      }
      if (restart) num.start_overrides.emplace_back(l, *restart);
      list.num = add_num(list, std::move(num));
    }
    m_counters.next_label(list.counted, list.num, l);
    return list.num;
  }

  // Adds a num on the list's abstract list, to the document and as the
  // list's current num; gives its id.
  uint32_t add_num(NamedList& list, doc::Num num) {
    num.id = m_next_num++;
    num.abstract_id = list.abstract_id;
    m_doc.numbering.nums.push_back(num);
    list.counted.nums.assign(1, std::move(num));
    return list.num = list.counted.nums.back().id;
  }

  // Level k of a flow list: the source's definition, else the default level
  // of the kind of the list's first item.
  doc::Level defined_level(const ListDef& def, uint8_t k, bool ordered) const {
    if (k >= def.levels.size()) return ordered ? m_numbered[k] : m_bullets[k];
    const ListLevelDef& from = def.levels[k];
    const bool bullet = from.format == doc::NumFormat::Bullet;
    doc::Level made = bullet ? m_bullets[k] : m_numbered[k];
    made.format = from.format;
    if (!bullet || !from.text.empty()) made.text = from.text;
    made.start = from.start;
    made.legal = from.legal;
    if (from.indent && std::isfinite(*from.indent)) made.indent = *from.indent;
    if (from.hanging && std::isfinite(*from.hanging)) made.hanging = *from.hanging;
    return made;
  }

  // Whether a level labels an item as the item says: numbered, bulleted
  // or numbered none alike, and a number in the item's format (a legal
  // level writes its own in decimal).
  static bool fits(const ListInfo& info, const doc::Level& level) {
    if (info.unnumbered()) return level.format == doc::NumFormat::None;
    if (!info.ordered) return level.format == doc::NumFormat::Bullet;
    if (level.format == doc::NumFormat::Bullet || level.format == doc::NumFormat::None) return false;
    if (!info.format || *info.format == level.format) return true;
    return level.legal && *info.format == doc::NumFormat::Decimal && level.format != doc::NumFormat::DecimalZero;
  }

  // The level an item needs where its list's level does not fit it.
  doc::Level item_level(const ListInfo& info, uint8_t k) const {
    doc::Level made = info.ordered || info.unnumbered() ? m_numbered[k] : m_bullets[k];
    if (info.ordered && info.format) made.format = *info.format;
    if (info.unnumbered()) made.format = doc::NumFormat::None;
    if (const auto text = m_flow.level_text(info)) made.text = *text;
    else if (info.unnumbered()) made.text.clear();
    if (info.ordered && info.number) made.start = *info.number;
    return made;
  }

  void default_levels() {
    if (!m_numbered.empty()) return;
    m_numbered = doc::levels_for(doc::ListKind::Number);
    m_bullets = doc::levels_for(doc::ListKind::Bullet);
  }

  // ---- lists the flow does not name

  // A run of list paragraphs from `first` that name no list: lists of their
  // own, a new one wherever an item's number or format is not what the
  // list before would give it (see ListPlan). Returns the index after the
  // run.
  size_t list_run(const std::vector<FBlock>& flow, size_t first, std::vector<doc::Block>& out) {
    ListPlan plan;
    std::optional<uint32_t> num;
    bool first_ordered = false;
    // Per level of the list being made, the label its first item fixed:
    // an item whose level shows another (no number where the list has a
    // bullet) starts a new list.
    Looks looks{};
    size_t k = first;
    for (; k < flow.size(); ++k) {
      const Para* p = flow[k].para();
      if (!p || !p->list || named(*p->list)) break;
      const ListInfo& info = *p->list;
      const size_t l = std::min<size_t>(info.level, 8);
      const Look look{true, info.unnumbered()};
      const Look& fixed = looks[l];
      if (fixed.set && fixed.unnumbered != look.unnumbered) plan.end();
      const ListPlan::Levels before = plan.levels();
      const Looks looks_before = looks;
      if (plan.place(info)) {
        if (num) fill_list(before, looks_before, first_ordered);
        num = new_list();
        first_ordered = info.ordered;
        // The levels above that the new list keeps go on looking the same.
        for (size_t d = 0; d < looks.size(); ++d) {
          if (d >= l || !plan.levels()[d].set) looks[d] = Look{};
        }
      }
      if (!looks[l].set) looks[l] = look;
      out.emplace_back(para(*p, *num));
    }
    fill_list(plan.levels(), looks, first_ordered);
    return k;
  }

  struct Look {
    bool set = false;
    bool unnumbered = false;
  };
  using Looks = std::array<Look, 9>;

  // A new list, its levels filled in by fill_list; gives the num's id.
  uint32_t new_list() {
    doc::AbstractNum abstract;
    abstract.id = m_next_abstract++;
    doc::Num num;
    num.id = m_next_num++;
    num.abstract_id = abstract.id;
    m_doc.numbering.abstracts.push_back(std::move(abstract));
    m_doc.numbering.nums.push_back(num);
    return num.id;
  }

  // The levels of the last list made: each level a fixed kind, format and
  // start; a level no item fixed takes the first item's kind.
  void fill_list(const ListPlan::Levels& levels, const Looks& looks, bool first_ordered) {
    default_levels();
    doc::AbstractNum& abstract = m_doc.numbering.abstracts.back();
    abstract.levels.clear();
    abstract.levels.reserve(9);
    for (size_t i = 0; i < 9; ++i) {
      const ListPlan::Level& level = levels[i];
      const bool ordered = level.set ? level.ordered : first_ordered;
      const Look& look = looks[i];
      doc::Level made = ordered || look.unnumbered ? m_numbered[i] : m_bullets[i];
      if (ordered && level.set) {
        if (level.format) made.format = *level.format;
        made.start = level.start;
      }
      if (look.unnumbered) {
        made.format = doc::NumFormat::None;
        made.text.clear();
      }
      abstract.levels.push_back(std::move(made));
    }
  }

  doc::Paragraph para(const Para& flow, std::optional<uint32_t> list) {
    doc::Paragraph para;
    doc::ParaProps props;
    switch (flow.kind) {
      case ParaKind::Heading:
        props.style = "Heading" + std::to_string(std::clamp<int>(flow.level, 1, 6));
        break;
      case ParaKind::Title:
        props.style = "Title";
        break;
      case ParaKind::Quote:
        props.style = "Quote";
        break;
      case ParaKind::Code:
        props.style = "Code";
        break;
      case ParaKind::Normal:
        if (!flow.style.empty()) props.style = named_style(flow.style);
        break;
      case ParaKind::Rule: {
        doc::Borders borders;
        borders.bottom = doc::Border{doc::BorderStyle::Single, 0.75f, doc::Rgb{0xA0, 0xA0, 0xA0}, 1};
        props.borders = borders;
        break;
      }
    }
    if (list && flow.list) {
      if (!props.style) props.style = "ListParagraph";
      props.numbering = doc::NumRef{*list, std::min<uint8_t>(flow.list->level, 8)};
    }
    props.align = flow.align;
    if (flow.drop_cap > 0) props.drop_cap = flow.drop_cap;
    if (flow.page_break) props.page_break_before = true;
    para.props = m_para_pool.intern(std::move(props));

    const doc::CharPropsRef plain;
    for (const Inline& item : flow.inlines) {
      if (const auto* text = item.as<Inline::Text>()) {
        const doc::CharPropsRef props = props_of(text->fmt, flow.kind == ParaKind::Code);
        if (needs_cleaning(text->text)) append(para, clean_text(text->text), props, std::nullopt);
        else append(para, text->text, props, std::nullopt);
      } else if (const auto* image = item.as<Inline::Image>()) {
        const Img& img = image->img;
        std::vector<uint8_t> bytes = img.data ? *img.data : std::vector<uint8_t>{};
        doc::obj::Image object;
        object.media = m_doc.add_media(std::move(bytes), img.ext);
        object.alt = img.alt;
        object.w = picture_side(img.width);
        object.h = picture_side(img.height);
        append(para, {}, plain, doc::InlineObject(std::move(object)));
      } else if (const auto* mark = item.as<Inline::Bookmark>()) {
        append(para, {}, plain, doc::InlineObject(doc::obj::BookmarkStart{mark->name}));
        // A point, unless the flow says where it ends.
        if (!m_ranged.contains(mark->name)) {
          append(para, {}, plain, doc::InlineObject(doc::obj::BookmarkEnd{mark->name}));
        }
      } else if (const auto* end = item.as<Inline::BookmarkEnd>()) {
        if (m_ranged.contains(end->name)) {
          append(para, {}, plain, doc::InlineObject(doc::obj::BookmarkEnd{end->name}));
        }
      } else if (const auto* equation = item.as<Inline::Equation>()) {
        std::string linear = clean_text(equation->text);
        if (linear.empty()) continue;
        doc::obj::Equation object;
        object.linear = std::move(linear);
        object.display = equation->display;
        append(para, {}, plain, doc::InlineObject(std::move(object)));
      }
    }
    para.normalize();
    return para;
  }

  // The properties of a format, the same record for the formats met last
  // (a flow repeats a handful of formats).
  doc::CharPropsRef props_of(const Fmt& fmt, bool code) {
    for (const Seen& seen : m_seen) {
      if (seen.props && seen.code == code && seen.fmt == fmt) return *seen.props;
    }
    doc::CharProps chr = char_props(fmt);
    // The code style gives the font already.
    if (code && chr.font && *chr.font == CODE_FONT) chr.font = std::nullopt;
    Seen& slot = m_seen[m_next_seen++ % m_seen.size()];
    slot = Seen{fmt, code, m_pool.intern(std::move(chr))};
    return *slot.props;
  }

  std::optional<doc::Table> table(const FTable& flow, uint32_t depth) {
    std::vector<const std::vector<Cell>*> kept;
    for (const auto& row : flow.rows) {
      if (kept.size() >= doc::MAX_TABLE_ROWS) break;
      if (!row.empty()) kept.push_back(&row);
    }
    if (kept.empty()) return std::nullopt;
    const uint32_t cols = std::clamp<uint32_t>(flow.cols(), 1, doc::MAX_GRID_COLS);
    const doc::SectionProps& section = m_doc.last_section;
    const float width =
        std::max(section.page_w - section.margin_left - section.margin_right - section.gutter, 72.0f);
    doc::Table table = doc::Table::make(static_cast<uint32_t>(kept.size()), cols, width);
    if (flow.borderless) table.props.style.reset();
    const bool widths_fit = flow.widths.size() == cols && std::ranges::all_of(flow.widths, [](float w) {
      return std::isfinite(w) && w > 1;
    });
    if (widths_fit) {
      for (size_t c = 0; c < cols; ++c) table.grid[c] = std::clamp(flow.widths[c], 6.0f, 1584.0f);
    }
    table.rows.clear();
    for (const std::vector<Cell>* cells : kept) {
      doc::Row row;
      row.props.header = std::ranges::all_of(*cells, [](const Cell& cell) { return cell.header; });
      uint32_t g = 0;
      const size_t used = std::min<size_t>(cells->size(), doc::MAX_GRID_COLS);
      for (size_t c = 0; c < used; ++c) {
        const Cell& flow_cell = (*cells)[c];
        const uint32_t left = g < cols ? cols - g : 0;
        const uint32_t span = std::max<uint32_t>(std::min(grid_span(flow_cell.colspan), left), 1);
        doc::Cell cell;
        cell.props.span = span;
        if (g < cols) {
          float sum = 0;
          for (uint32_t k = g; k < g + span && k < cols; ++k) sum += table.grid[k];
          cell.props.width = sum;
        } else {
          cell.props.width = g == cols ? 0.0f : 72.0f;
        }
        if (flow_cell.covered) cell.props.vmerge = doc::VMerge::Continue;
        else if (flow_cell.rowspan >= 2) cell.props.vmerge = doc::VMerge::Restart;
        cell.props.shading = flow_cell.shading;
        std::vector<doc::Block> content = blocks(flow_cell.blocks, depth + 1);
        if (content.empty() || content.back().is_table()) content.emplace_back(doc::Paragraph());
        for (doc::Block& block : content) cell.blocks.push_back(doc::make_block(std::move(block)));
        row.cells.push_back(std::move(cell));
        g += span;
      }
      table.rows.push_back(std::move(row));
    }
    return table;
  }

  doc::Document& m_doc;
  // The flow read, for the level definitions of its lists.
  const Flow& m_flow;
  /// The anchors the flow gives an end (ranged_bookmarks).
  NameSet m_ranged;
  doc::PropsPool<doc::CharProps> m_pool;
  doc::PropsPool<doc::ParaProps> m_para_pool;
  struct Seen {
    Fmt fmt;
    bool code = false;
    std::optional<doc::CharPropsRef> props;
  };
  std::array<Seen, 8> m_seen{};
  size_t m_next_seen = 0;
  // The default levels of a numbered and a bulleted list, made once.
  std::vector<doc::Level> m_numbered;
  std::vector<doc::Level> m_bullets;
  // The ids the next abstract list and num get (the document starts with
  // no numbering).
  uint32_t m_next_abstract = 0;
  uint32_t m_next_num = 1;
  // The flow lists made so far, in the order first named, and where each
  // flow list number stands among them.
  std::vector<NamedList> m_named;
  std::unordered_map<uint32_t, size_t> m_named_at;
  // The counters of the named lists, moved on by their items in order.
  doc::Counters m_counters;
};

// The smallest page side taken from a source: a smaller one, like a side
// that is not a number, keeps the default page.
constexpr float MIN_PAGE_SIDE = 36;

// The source's page over the default one. A margin is taken as its size
// (a sign says nothing about the page) and at most the page's longer side,
// so that no margin reaches past any page the text could stand on.
void apply_page(const PageSetup& page, doc::SectionProps& section) {
  const auto side = [](std::optional<float> v, float& to) {
    if (v && std::isfinite(*v) && *v >= MIN_PAGE_SIDE) to = *v;
  };
  side(page.width, section.page_w);
  side(page.height, section.page_h);
  section.landscape = page.landscape.value_or(section.page_w > section.page_h);
  const float longest = std::max(section.page_w, section.page_h);
  const std::pair<std::optional<float>, float*> margins[] = {
      {page.margin_top, &section.margin_top},
      {page.margin_bottom, &section.margin_bottom},
      {page.margin_left, &section.margin_left},
      {page.margin_right, &section.margin_right},
  };
  for (const auto& [v, to] : margins) {
    if (v && std::isfinite(*v)) *to = std::min(std::fabs(*v), longest);
  }
}

}  // namespace

bool uses_kind(const std::vector<FBlock>& blocks, ParaKind kind, uint8_t level, uint32_t depth) {
  if (depth > MAX_FLOW_TABLE_DEPTH) return false;
  for (const FBlock& block : blocks) {
    if (const Para* p = block.para()) {
      if (p->kind == kind && (kind != ParaKind::Heading || p->level == level)) return true;
      continue;
    }
    for (const auto& row : block.table()->rows) {
      for (const Cell& cell : row) {
        if (uses_kind(cell.blocks, kind, level, depth + 1)) return true;
      }
    }
  }
  return false;
}

std::string clean_text(std::string_view text) {
  // Most text holds nothing to drop: no control byte, no C1 control (C2
  // 80-9F) and no U+FFFC (EF BF BC); it is copied as it is.
  if (!needs_cleaning(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (const auto item : unicode::Utf8Chars(text)) {
    const char32_t c = item.cp;
    const bool kept = c == '\t' || c == '\n' || c == '\f' || c == 0x0E || (c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != 0xFFFC);
    if (kept) out.append(text.substr(item.off, item.len));
  }
  return out;
}

doc::CharProps char_props(const Fmt& fmt) {
  doc::CharProps props;
  // Code keeps the monospaced font it names.
  if (fmt.font) props.font = *fmt.font;
  else if (fmt.code) props.font = std::string(CODE_FONT);
  if (fmt.link && doc::link::is_safe_href(*fmt.link)) props.link = *fmt.link;
  if (fmt.size && std::isfinite(*fmt.size) && *fmt.size >= 1 && *fmt.size <= 1638) props.size = *fmt.size;
  if (fmt.color) props.color = doc::TextColor::of(*fmt.color);
  if (fmt.highlight) props.shading = *fmt.highlight;
  if (fmt.bold) props.bold = true;
  if (fmt.italic) props.italic = true;
  if (fmt.strike) props.strike = true;
  if (fmt.underline) props.underline = doc::Underline::Single;
  if (fmt.superscript) props.vert_align = doc::VertAlign::Superscript;
  else if (fmt.subscript) props.vert_align = doc::VertAlign::Subscript;
  return props;
}

doc::Document to_doc(const Flow& flow) {
  doc::Document document;
  document.numbering = doc::Numbering{};
  // Before the blocks: what they size by the text width (tables) measures
  // the page they stand on.
  apply_page(flow.page, document.last_section);
  if (has_code(flow)) document.styles.make_mut().upsert(code_style());
  Builder builder(document, flow, ranged_bookmarks(flow.blocks));
  std::vector<doc::Block> body = builder.blocks(flow.blocks, 0);
  builder.finish();
  doc::BlockList list;
  for (doc::Block& block : body) list.push_back(doc::make_block(std::move(block)));
  document.body = std::move(list);
  const std::array<std::pair<const std::string*, std::string*>, 6> meta = {{
      {&flow.meta.title, &document.core.title},
      {&flow.meta.author, &document.core.creator},
      {&flow.meta.subject, &document.core.subject},
      {&flow.meta.keywords, &document.core.keywords},
      {&flow.meta.description, &document.core.description},
      {&flow.meta.created, &document.core.created},
  }};
  for (const auto& [from, to] : meta) {
    if (!from->empty()) *to = *from;
  }
  document.ensure_nonempty();
  return document;
}

}  // namespace brivel::formats::model
