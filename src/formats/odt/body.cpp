/*
 * Turns the start, end and text events of an ODT body into flow blocks. The call operator filters
 * events by depth, by skipped elements and by whether the body is open, and hands the rest to
 * start(), text() and end(). An open paragraph gathers its inlines in m_para until end_para() puts
 * it into the innermost container, which is the document or the cell being read. Formats, lists,
 * tables and cells live on stacks, so what start() pushes for an element end() has to pop. List
 * numbers run on in chains of counts, with m_counts as the working copy. finish() comes after the
 * last event and closes what is still open.
 */
#include "formats/odt/body.h"

#include "base/ascii.h"
#include "formats/model/picture.h"
#include "formats/odt/styles.h"
#include "formats/odt/walk.h"

#include <algorithm>

namespace brivel::formats::odt {

namespace {

// Stands for a space of a <text:s/> element while its paragraph is read:
// a control character no XML text holds.
constexpr char STATED_SPACE = '\x01';
// Stand for a <text:tab/> and a <text:line-break/> the same way: the file
// states them, so trimming the paragraph's ends keeps them.
constexpr char STATED_TAB = '\x02';
constexpr char STATED_BREAK = '\x03';


// Lower-cased ASCII letters and every "_20_" (an encoded space) as a space.
std::string style_key(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (name.substr(i, 4) == "_20_") {
      out += ' ';
      // The loop's own step passes the fourth character, so "Heading_20_1" becomes "heading 1".
      i += 3;
      continue;
    }
    out += ascii::to_lower(name[i]);
  }
  return out;
}

// Brings an outline level into the range 1 to 6: 0 gives 1, 9 gives 6.
uint8_t heading_level(uint64_t level) {
  if (level == 0) return 1;
  return level > 6 ? 6 : static_cast<uint8_t>(level);
}

struct Kind {
  model::ParaKind kind = model::ParaKind::Normal;
  uint8_t level = 0;
};

// The kind one (normalised) style name gives, if any.
std::optional<Kind> kind_of_name(std::string_view key) {
  if (key.starts_with("heading ")) {
    // The rest after "heading " must be a number of at most 255; "heading 2" gives level 2, while
    // "heading x" or "heading 300" gives no kind here.
    if (auto level = parse_unsigned(trim(key.substr(8))); level && *level <= UINT8_MAX) {
      return Kind{model::ParaKind::Heading, heading_level(*level)};
    }
  }
  if (key == "title") return Kind{model::ParaKind::Title, 0};
  if (key == "quote" || key == "quotations") return Kind{model::ParaKind::Quote, 0};
  if (key == "code" || key == "source text" || key == "preformatted text") return Kind{model::ParaKind::Code, 0};
  return std::nullopt;
}

// The kind a style decides: by the name it was looked up by, then by its
// display name, then by its default outline level.
std::optional<Kind> kind_of_style(const ChainEntry& entry) {
  const std::string_view looked_up = entry.first;
  const StyleInfo& style = *entry.second;
  if (auto kind = kind_of_name(style_key(looked_up))) return kind;
  // Without a display name the looked-up name is tried a second time, with the same result.
  const std::string_view shown = style.display_name ? std::string_view(*style.display_name) : looked_up;
  if (auto kind = kind_of_name(style_key(shown))) return kind;
  // Levels 7 to 10 are accepted too and end up as 6; 0 or anything above 10 decides nothing.
  if (style.outline_level && *style.outline_level >= 1 && *style.outline_level <= 10) {
    return Kind{model::ParaKind::Heading, heading_level(*style.outline_level)};
  }
  return std::nullopt;
}

bool all_space(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// A missing, unreadable or zero span counts as 1, so the caller can subtract 1 from the result
// without wrapping; a span above the cap becomes the cap.
uint32_t span_of(const Attrs& attrs, std::string_view name, uint32_t cap) {
  const std::string* v = get(attrs, name);
  if (!v) return 1;
  const auto value = parse_unsigned(*v);
  if (!value || *value == 0) return 1;
  return *value > cap ? cap : static_cast<uint32_t>(*value);
}

}  // namespace

Body::Body(const Styles& styles, Fetch fetch, ReadReport& report, uint64_t paragraphs)
    : m_styles(styles), m_fetch(std::move(fetch)), m_report(report), m_budget(paragraphs) {
  // The bottom container holds the document's own blocks; each open table cell puts another on
  // top.
  m_containers.emplace_back();
}

// Returns false once the budget is exceeded. m_depth also counts the elements passed over beyond
// MAX_DEPTH, so that every end event can be matched with its start.
bool Body::operator()(const Ev& ev) {
  if (ev.kind == Ev::Kind::Text) {
    if (m_in_body && m_skip == 0) text(ev.text);
    return !over_budget();
  }
  if (ev.kind == Ev::Kind::Start) {
    if (m_depth >= MAX_DEPTH) {
      // Only the outermost element passed over is counted.
      if (m_depth == MAX_DEPTH && m_in_body && m_skip == 0) ++m_report.over_limits;
      ++m_depth;
      return true;
    }
    ++m_depth;
    if (ev.text == "office:text") {
      m_in_body = true;
      return true;
    }
    if (m_skip > 0) {
      // Each form and each recorded change is a child of the skipped
      // element; an empty one holds nothing to lose.
      if (m_skip == 1 && m_skipped == Skipped::Forms) ++m_report.forms;
      if (m_skip == 1 && m_skipped == Skipped::Changes) ++m_report.tracked_changes;
      // m_skip is 1 for the skipped element itself and grows by one for each element open inside
      // it, so a start seen at 1 is a direct child.
      ++m_skip;
      return true;
    }
    if (m_in_body) start(ev.text, local(ev.text), ev);
    return !over_budget();
  }
  // This end belongs to an element whose start was passed over, so end() must not see it and pop
  // something that was never pushed.
  if (m_depth > MAX_DEPTH) {
    --m_depth;
    return true;
  }
  if (m_depth > 0) --m_depth;
  if (ev.text == "office:text") {
    end_para();
    m_in_body = false;
    return !over_budget();
  }
  if (m_skip > 0) {
    // The end that brings the count to 0 is the skipped element's own, and it returns here as
    // well. So a table refused for MAX_TABLES does not close the table around it.
    --m_skip;
    return true;
  }
  if (m_in_body) end(ev.text, local(ev.text));
  return !over_budget();
}

// For elements whose loss is reported: adds one to the given counter of the report and passes over
// everything up to the element's end.
void Body::skip(uint64_t& counter) {
  ++counter;
  m_skip = 1;
  m_skipped = Skipped::Other;
}

// Elements are told apart by local name, so the prefix is checked as well where a table is meant.
// Each branch that pushes on a stack has its counterpart in end().
void Body::start(std::string_view qualified, std::string_view name, const Ev& ev) {
  const Attrs& attrs = *ev.attrs;
  if (name == "p" || name == "h") {
    // Paragraphs inside a frame's title or description are no blocks of the document; only their
    // text is wanted, as the picture's alternative text.
    if (m_capture) return;
    const bool heading = name == "h";
    uint8_t level = 1;
    if (heading) {
      if (const std::string* v = get(attrs, "text:outline-level")) {
        if (auto parsed = parse_unsigned(*v); parsed && *parsed <= UINT8_MAX) level = static_cast<uint8_t>(*parsed);
      }
    }
    start_para(get(attrs, "text:style-name"), heading, level);
  } else if (name == "span") {
    const std::string* style = get(attrs, "text:style-name");
    // A span without a style still pushes a copy of the current format, because its end pops one
    // in any case.
    m_formats.push_back(style ? m_styles.text_fmt(*style, cur_fmt()) : cur_fmt());
  } else if (name == "a") {
    model::Fmt fmt = cur_fmt();
    // The link is part of the format pushed below, so spans nested in the link start out from a
    // format that has it.
    if (const std::string* href = get(attrs, "xlink:href")) fmt.link = *href;
    if (const std::string* style = get(attrs, "text:style-name")) fmt = m_styles.text_fmt(*style, fmt);
    m_formats.push_back(std::move(fmt));
  } else if (name == "s") {
    uint64_t count = 1;
    if (const std::string* v = get(attrs, "text:c")) {
      if (auto parsed = parse_unsigned(*v); parsed && *parsed > 0) count = std::min(*parsed, MAX_SPACES);
    }
    // m_spaces_left is shared by the whole body. With 5 left, a stated run of 8 shrinks to one
    // space, is reported and leaves 4. A single space passes even when nothing is left.
    if (count > 1 && count > m_spaces_left) {
      ++m_report.spaces_cut;
      count = 1;
    }
    m_spaces_left -= std::min(count, m_spaces_left);
    // Marked until the paragraph ends, so that trimming its ends leaves
    // these spaces, which the file states one by one.
    push_text(std::string(static_cast<size_t>(count), STATED_SPACE));
  } else if (name == "tab") {
    push_text(std::string(1, STATED_TAB));
  } else if (name == "line-break") {
    push_text(std::string(1, STATED_BREAK));
  } else if (name == "bookmark" || name == "bookmark-start") {
    if (const std::string* bookmark = get(attrs, "text:name")) {
      // A bookmark between paragraphs needs something to stand in, so it opens an unstyled
      // paragraph.
      if (!m_para) start_para(nullptr, false, 0);
      m_para->inlines.push_back(model::Inline{model::Inline::Bookmark{*bookmark}});
    }
  } else if (name == "bookmark-end") {
    if (const std::string* bookmark = get(attrs, "text:name")) {
      if (!m_para) start_para(nullptr, false, 0);
      // An end right after its start marks a point, which the start alone
      // stands for.
      const model::Inline::Bookmark* start =
          m_para->inlines.empty() ? nullptr : m_para->inlines.back().as<model::Inline::Bookmark>();
      if (!(start && start->name == *bookmark)) {
        m_para->inlines.push_back(model::Inline{model::Inline::BookmarkEnd{*bookmark}});
      }
    }
  } else if (name == "list") {
    end_para();
    if (m_lists.size() >= MAX_LISTS) return skip(m_report.over_limits);
    const std::string* style = get(attrs, "text:style-name");
    // Only an outermost list picks a chain; nested lists count in the deeper levels of the same
    // m_counts.
    if (m_lists.empty()) open_chain(attrs, style);
    ListEntry entry{style ? std::optional<std::string>(*style) : std::nullopt, false, std::nullopt, std::nullopt,
                    std::nullopt};
    if (style && !m_lists.empty()) {
      const auto styled = std::find_if(m_lists.rbegin(), m_lists.rend(), [](const ListEntry& e) { return e.style; });
      // A nested list in another style than the nearest styled list around it counts for itself.
      // The outer counts are set aside for end() to put back, and the levels from this list's own
      // down are cleared. The list is not on the stack yet, so m_lists.size() is the index of its
      // level.
      if (styled != m_lists.rend() && *styled->style != *style) {
        entry.outer_counts = m_counts;
        for (size_t k = std::min(m_lists.size(), m_counts.size()); k < m_counts.size(); ++k) m_counts[k].reset();
        if (m_chains.size() < MAX_LIST_CHAINS) {
          m_chains.push_back(m_counts);
          m_chain_styles.push_back(*style);
          // A chain of its own lets a later list continue this nested one, by id or by style.
          entry.own_chain = m_chains.size() - 1;
          m_chain_of_style.insert_or_assign(*style, *entry.own_chain);
          if (const std::string* id = get(attrs, "xml:id")) m_chain_of_id.insert_or_assign(*id, *entry.own_chain);
        }
      }
    }
    m_lists.push_back(std::move(entry));
    // m_continuation runs parallel to m_lists, one flag for each open list; both must be pushed
    // and popped together.
    m_continuation.push_back(false);
  } else if (name == "list-item" || name == "list-header") {
    if (!m_lists.empty()) {
      m_lists.back().in_item = true;
      m_lists.back().item_start.reset();
      if (const std::string* v = get(attrs, "text:start-value")) {
        if (auto start = parse_unsigned(*v); start && *start <= UINT32_MAX) {
          m_lists.back().item_start = static_cast<uint32_t>(*start);
        }
      }
      // The next paragraph is the item's first and takes its number.
      m_continuation.back() = false;
    }
  } else if (name == "table" && qualified.starts_with("table:")) {
    end_para();
    if (m_tables.size() >= MAX_TABLES) return skip(m_report.over_limits);
    m_tables.emplace_back();
  } else if (name == "table-row") {
    if (!m_tables.empty()) {
      m_tables.back().row.clear();
      m_tables.back().covered = 0;
    }
  } else if (name == "table-cell") {
    end_para();
    model::Cell cell;
    cell.colspan = span_of(attrs, "table:number-columns-spanned", model::MAX_FLOW_COLS);
    cell.rowspan = span_of(attrs, "table:number-rows-spanned", model::MAX_FLOW_ROWSPAN);
    if (const std::string* style = get(attrs, "table:style-name")) cell.shading = m_styles.cell_background(*style);
    // The covered cells right after this one that its column span accounts for: a span of 3
    // expects 2.
    if (!m_tables.empty()) m_tables.back().covered = cell.colspan - 1;
    m_pending.push_back(std::move(cell));
    m_containers.emplace_back();
    // Lists inside the cell start afresh, so the state of the lists around the table is put away
    // until the cell ends. The pending cell, its container and this state are pushed together and
    // popped together.
    m_saved.push_back(SavedLists{std::move(m_lists), std::move(m_continuation), m_counts, m_chain});
    m_lists.clear();
    m_continuation.clear();
    m_counts = {};
  } else if (name == "covered-table-cell") {
    if (!m_tables.empty()) {
      TableB& table = m_tables.back();
      // Covered cells within the column span of the cell before them are dropped, since its
      // colspan already stands for them. Further ones become placeholders that keep their column
      // in the row.
      if (table.covered > 0) {
        --table.covered;
      } else if (table.row.size() < MAX_ROW_CELLS) {
        model::Cell placeholder;
        placeholder.covered = true;
        table.row.push_back(std::move(placeholder));
      }
    }
    // What a covered cell holds was merged away in the source; read, it
    // would land outside the table, before it.
    m_skip = 1;
    m_skipped = Skipped::Other;
  } else if (name == "frame") {
    Frame frame;
    if (const std::string* v = get(attrs, "svg:width")) frame.width = length(*v);
    if (const std::string* v = get(attrs, "svg:height")) frame.height = length(*v);
    // The picture is made only at the frame's end, because the title and description may come
    // after the image.
    m_frame = std::move(frame);
  } else if (name == "image") {
    const std::string* href = get(attrs, "xlink:href");
    // The first image that can be fetched wins; another one in the same frame is tried only when
    // those before it gave nothing.
    if (m_frame && !m_frame->image && href) {
      std::string_view entry = *href;
      while (entry.starts_with("./")) entry.remove_prefix(2);
      m_frame->image = m_fetch(entry);
      m_frame->tried = true;
    }
  } else if (name == "desc" || name == "title") {
    if (m_frame) m_capture = true;
  } else if (name == "note") {
    skip(m_report.notes);
  } else if (name == "annotation") {
    skip(m_report.comments);
  } else if (name == "text-box") {
    skip(m_report.text_boxes);
  } else if (name == "forms") {
    // The element itself is not counted; the call operator counts each of its children as they
    // pass.
    m_skip = 1;
    m_skipped = Skipped::Forms;
  } else if (name == "tracked-changes") {
    m_skip = 1;
    m_skipped = Skipped::Changes;
  } else if (name == "sequence-decls" || name == "variable-decls" || name == "user-field-decls" ||
             name == "index-title-template" || name == "table-of-content-source") {
    m_skip = 1;
    m_skipped = Skipped::Other;
  }
}

// An outermost list counts on in the chain it continues: the list its
// `text:continue-list` names, or with `text:continue-numbering` the last
// list of its style (else the last list); otherwise it starts a chain.
void Body::open_chain(const Attrs& attrs, const std::string* style) {
  std::optional<size_t> chain;
  if (const std::string* id = get(attrs, "text:continue-list")) {
    // An id that is not known leaves the chain unset, so the list starts a new one below.
    if (const auto found = m_chain_of_id.find(*id); found != m_chain_of_id.end()) chain = found->second;
    // Continuing a list of another style continues, as LibreOffice reads
    // it, the last list of its own style (a list nested in that one).
    if (chain && style && m_chain_styles[*chain] != *style) {
      if (const auto own = m_chain_of_style.find(*style); own != m_chain_of_style.end()) chain = own->second;
    }
  } else if (const std::string* continues = get(attrs, "text:continue-numbering"); continues && *continues == "true") {
    const auto found = style ? m_chain_of_style.find(*style) : m_chain_of_style.end();
    chain = found != m_chain_of_style.end() ? std::optional<size_t>(found->second) : m_last_chain;
  }
  if (!chain) {
    if (m_chains.size() >= MAX_LIST_CHAINS) {
      // Past the limit every list counts alone, in a scratch chain.
      m_chain = SIZE_MAX;
      m_counts = {};
      return;
    }
    m_chains.emplace_back();
    m_chain_styles.push_back(style ? std::optional<std::string>(*style) : std::nullopt);
    chain = m_chains.size() - 1;
  }
  m_chain = *chain;
  // Counting goes on in a copy, which end() writes back to the chain when the outermost list
  // closes.
  m_counts = m_chains[m_chain];
  m_last_chain = m_chain;
  // The latest list of a style replaces the earlier one, so continuing by style picks up the most
  // recent.
  if (style) m_chain_of_style.insert_or_assign(*style, m_chain);
  if (const std::string* id = get(attrs, "xml:id")) m_chain_of_id.insert_or_assign(*id, m_chain);
}

void Body::end(std::string_view qualified, std::string_view name) {
  if (name == "p" || name == "h") {
    if (!m_capture) end_para();
  } else if (name == "span" || name == "a") {
    // While a paragraph is open one entry has to stay on the stack, because end_para() pops it.
    if (m_formats.size() > (m_para ? 1u : 0u)) m_formats.pop_back();
  } else if (name == "list") {
    end_para();
    if (!m_lists.empty()) {
      // The nested list's counts must be stored before the outer ones overwrite them in the next
      // step.
      if (const auto own = m_lists.back().own_chain) m_chains[*own] = m_counts;
      if (const auto& outer = m_lists.back().outer_counts) {
        // Only this list's level and those below go back. If the second level had reached 3 before
        // a nested list of another style, its next item in the same outer item is 4 again,
        // whatever the nested list counted.
        for (size_t k = std::min(m_lists.size() - 1, m_counts.size()); k < m_counts.size(); ++k) m_counts[k] = (*outer)[k];
      }
      m_lists.pop_back();
      m_continuation.pop_back();
      // The bounds check leaves out the scratch chain, which has no place to be stored.
      if (m_lists.empty() && m_chain < m_chains.size()) m_chains[m_chain] = m_counts;
    }
  } else if (name == "list-item" || name == "list-header") {
    end_para();
    if (!m_lists.empty()) m_lists.back().in_item = false;
  } else if (name == "table" && qualified.starts_with("table:")) {
    end_para();
    end_table();
  } else if (name == "table-row") {
    if (m_tables.empty()) return;
    TableB& table = m_tables.back();
    std::vector<model::Cell> row = std::move(table.row);
    table.row.clear();
    if (row.empty()) return;
    if (table.rows.size() < MAX_TABLE_ROWS) {
      table.rows.push_back(std::move(row));
    } else {
      ++m_report.over_limits;
    }
  } else if (name == "table-cell") {
    end_para();
    std::vector<model::FBlock> blocks;
    // The bottom container belongs to the document and is never taken for a cell.
    if (m_containers.size() > 1) {
      blocks = std::move(m_containers.back());
      m_containers.pop_back();
    }
    if (!m_saved.empty()) {
      m_lists = std::move(m_saved.back().lists);
      m_continuation = std::move(m_saved.back().continuation);
      m_counts = m_saved.back().counts;
      m_chain = m_saved.back().chain;
      m_saved.pop_back();
    } else {
      m_lists.clear();
      m_continuation.clear();
    }
    model::Cell cell;
    if (!m_pending.empty()) {
      cell = std::move(m_pending.back());
      m_pending.pop_back();
    }
    cell.blocks = std::move(blocks);
    if (m_tables.empty()) return;
    if (m_tables.back().row.size() < MAX_ROW_CELLS) {
      // A cell counts like a paragraph, so a table of empty cells adds to the count as well.
      ++m_paragraphs;
      m_tables.back().row.push_back(std::move(cell));
    } else {
      ++m_report.over_limits;
    }
  } else if (name == "table-header-rows") {
    if (m_tables.empty()) return;
    // The header rows come first in a table, so the rows finished by now are the ones to mark.
    for (auto& row : m_tables.back().rows) {
      for (model::Cell& cell : row) cell.header = true;
    }
  } else if (name == "frame") {
    if (!m_frame) return;
    Frame frame = std::move(*m_frame);
    m_frame.reset();
    std::optional<model::Img> img;
    if (frame.image) img = model::make_img(*frame.image, frame.width, frame.height, std::string(trim(frame.alt)));
    if (!img) {
      // Reported only when an image was asked for; a frame that names none is no lost picture.
      if (frame.tried) ++m_report.pictures;
      return;
    }
    if (!m_para) start_para(nullptr, false, 0);
    m_para->inlines.push_back(model::Inline{model::Inline::Image{std::move(*img)}});
  } else if (name == "desc" || name == "title") {
    m_capture = false;
  }
}

void Body::text(std::string_view text) {
  if (m_capture && m_frame) {
    m_frame->alt += text;
    return;
  }
  // Text between paragraphs, such as the indentation of the XML, is dropped.
  if (!m_para) return;
  // White space collapses as in the file's own display: runs become one
  // space, and none follows the paragraph's start or another space.
  bool after_space = true;
  if (!m_para->inlines.empty()) {
    const auto* last = m_para->inlines.back().as<model::Inline::Text>();
    // The state comes from the last inline, so white space also collapses across spans and split
    // text events: "a " followed by " b" gives "a b". After a picture or a bookmark a space is
    // kept.
    after_space = last && !last->text.empty() &&
                  (last->text.back() == ' ' || last->text.back() == STATED_SPACE || last->text.back() == STATED_TAB ||
                   last->text.back() == STATED_BREAK);
  }
  std::string& out = m_collapsed;
  out.clear();
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!after_space) out += ' ';
      after_space = true;
    } else {
      out += c;
      after_space = false;
    }
  }
  if (!out.empty()) push_text(out);
}

// Returns a copy, which stays valid when the caller then pushes on m_formats.
model::Fmt Body::cur_fmt() const { return m_formats.empty() ? model::Fmt{} : m_formats.back(); }

std::vector<model::FBlock>& Body::container() {
  if (m_containers.empty()) m_containers.emplace_back();
  return m_containers.back();
}

void Body::push_text(std::string_view text) {
  if (m_para) {
    static const model::Fmt PLAIN;
    m_para->push_text(text, m_formats.empty() ? PLAIN : m_formats.back());
    return;
  }
  if (all_space(text)) return;
  // The format in force before the paragraph starts, not its base.
  const model::Fmt fmt = cur_fmt();
  start_para(nullptr, false, 0);
  m_para->push_text(text, fmt);
}

// Works out a paragraph's properties from its chain of styles, which runs from the style itself to
// its ancestors, so the first entry that states a property wins. Closes an open paragraph first,
// and pushes the base format that end_para() pops again.
void Body::start_para(const std::string* style, bool heading, uint8_t level) {
  end_para();
  model::Para para;
  const Chain chain = style ? m_styles.chain(*style) : Chain{};
  // Index of the first style that gives a kind; chain.size() means that none does.
  size_t deciding = chain.size();
  Kind kind;
  for (size_t i = 0; i < chain.size(); ++i) {
    if (auto decided = kind_of_style(chain[i])) {
      kind = *decided;
      deciding = i;
      break;
    }
  }
  for (const ChainEntry& entry : chain) {
    if (entry.second->align) {
      para.align = entry.second->align;
      break;
    }
  }
  for (const ChainEntry& entry : chain) {
    if (entry.second->drop_cap) {
      para.drop_cap = *entry.second->drop_cap;
      break;
    }
  }
  // Only automatic styles give a page break: a named style's belongs to
  // every paragraph of that style and is no break of this one.
  for (const ChainEntry& entry : chain) {
    if (!entry.second->automatic) break;
    if (entry.second->page_break) {
      para.page_break = true;
      break;
    }
  }
  if (kind.kind == model::ParaKind::Normal &&
      std::any_of(chain.begin(), chain.end(), [](const ChainEntry& e) { return e.second->bottom_border; })) {
    // An empty paragraph with a bottom border is how a horizontal line is written. Whether it is
    // empty shows only at its end, where end_para() turns one with content back into a normal
    // paragraph.
    kind.kind = model::ParaKind::Rule;
  }
  // The heading element overrides whatever kind its style gave.
  if (heading) kind = Kind{model::ParaKind::Heading, heading_level(level)};
  para.kind = kind.kind;
  para.level = kind.level;
  // A named style that no kind stands for is kept by the name it shows.
  if (para.kind == model::ParaKind::Normal && deciding == chain.size()) {
    for (const ChainEntry& entry : chain) {
      if (entry.second->automatic) continue;
      if (entry.first != "Standard") {
        para.style = entry.second->display_name ? *entry.second->display_name : std::string(entry.first);
      }
      // Only the nearest named style counts; when that is "Standard", no name is kept.
      break;
    }
  }

  // The deciding style's own format (a heading's size, say) and its
  // ancestors' belong to the kind, not to this paragraph.
  model::Fmt base;
  // Runs from the farthest of these styles to the nearest, so that the nearest overrides. For an
  // automatic P1 based on "Heading_20_2" the deciding index is 1, and only P1's format is applied.
  for (size_t i = deciding; i-- > 0;) {
    const ChainEntry& entry = chain[i];
    if (!entry.second->automatic && entry.first == "Standard") continue;
    entry.second->text.apply(base);
  }

  m_continues = false;
  if (!m_lists.empty() && m_lists.back().in_item) {
    const size_t depth = m_lists.size();
    model::ListInfo info;
    // The flow has the levels 0 to 8; lists nested deeper than nine share the last one.
    info.level = static_cast<uint8_t>(std::min<size_t>(depth - 1, 8));
    ListLevelStyle level;
    // A list without a style takes that of the nearest styled list around it, but the level of its
    // own depth.
    for (auto it = m_lists.rbegin(); it != m_lists.rend(); ++it) {
      if (!it->style) continue;
      if (const auto* levels = m_styles.list_style(*it->style)) {
        // A level the style does not give is numbered (a nested list whose
        // own style has one level counts in digits).
        level = (*levels)[std::min<size_t>(depth - 1, 9)];
        if (!level.defined) level = undefined_list_level(depth);
        info.list = flow_list(*it->style);
      }
      break;
    }
    info.ordered = level.numbered;
    if (level.unnumbered) info.format = doc::NumFormat::None;
    // The item's first paragraph takes its number: the item's own start,
    // else the count of its level (from the level's start), which restarts
    // the levels below.
    const size_t l = std::min<size_t>(depth - 1, m_counts.size() - 1);
    if (!m_continuation.back()) {
      // With a level starting at 1 the first item gets 1 and leaves 2 as the next; an item that
      // states 5 gets 5 and leaves 6. Bulleted items move the count too, though they show no
      // number.
      const uint32_t number = m_lists.back().item_start.value_or(m_counts[l].value_or(level.start));
      // The highest count stays where it is instead of wrapping to 0.
      m_counts[l] = number == UINT32_MAX ? number : number + 1;
      for (size_t deeper = l + 1; deeper < m_counts.size(); ++deeper) m_counts[deeper].reset();
      if (info.ordered) {
        info.number = number;
        info.format = level.format;
      }
    }
    para.list = info;
    // Read before the flag is set, so it is false for an item's first paragraph and true for those
    // after it.
    m_continues = m_continuation.back();
    m_continuation.back() = true;
  }
  m_formats.push_back(std::move(base));
  m_para = std::move(para);
}

// Does nothing when no paragraph is open, so any element that ends one can call it without asking.
void Body::end_para() {
  if (!m_para) return;
  model::Para para = std::move(*m_para);
  m_para.reset();
  if (!m_formats.empty()) m_formats.pop_back();
  if (para.kind != model::ParaKind::Code) para.trim();
  for (model::Inline& in : para.inlines) {
    auto* run = in.as<model::Inline::Text>();
    if (!run) continue;
    for (char& c : run->text) {
      if (c == STATED_SPACE) c = ' ';
      else if (c == STATED_TAB) c = '\t';
      else if (c == STATED_BREAK) c = '\n';
    }
  }
  if (para.kind == model::ParaKind::Heading || para.kind == model::ParaKind::Title ||
      para.kind == model::ParaKind::Code) {
    for (model::Inline& in : para.inlines) {
      auto* run = in.as<model::Inline::Text>();
      if (!run) continue;
      // The size comes with the built-in style of these kinds, so one left on the run would
      // override it; for code the same goes for the font and the code mark.
      run->fmt.size.reset();
      if (para.kind == model::ParaKind::Code) {
        run->fmt.font.reset();
        run->fmt.code = false;
      }
    }
  }
  if (para.kind == model::ParaKind::Rule && !para.is_empty()) para.kind = model::ParaKind::Normal;
  const bool continues = m_continues;
  m_continues = false;
  std::vector<model::FBlock>& blocks = container();
  if (continues && para.list && !blocks.empty()) {
    model::Para* previous = blocks.back().para();
    // The level has to match because a nested list may stand in between: a paragraph after it
    // still belongs to the outer item, but the block before it is the nested list's, so it stays a
    // paragraph of its own.
    if (previous && previous->list && previous->list->level == para.list->level) {
      // A list item's later paragraphs are lines of its first.
      previous->push_text("\n", model::Fmt{});
      for (model::Inline& in : para.inlines) previous->inlines.push_back(std::move(in));
      return;
    }
  }
  append(model::FBlock(std::move(para)));
}

void Body::append(model::FBlock block) {
  ++m_paragraphs;
  container().push_back(std::move(block));
}

void Body::end_table() {
  if (m_tables.empty()) return;
  TableB table = std::move(m_tables.back());
  m_tables.pop_back();
  if (table.rows.empty()) return;
  model::FTable flow_table;
  flow_table.rows = std::move(table.rows);
  // By now the containers of the table's cells are popped, so this is the container the table
  // stands in: the document or a cell of an outer table.
  container().push_back(model::FBlock(std::move(flow_table)));
}

// Gives the flow list for a style within the current chain, making it at first use. The number is
// the list's position in m_flow_lists plus one, so the first is 1. A style that is not found still
// gets a list, but one without levels.
uint32_t Body::flow_list(const std::string& style) {
  const auto [found, added] =
      m_flow_list_of.try_emplace({m_chain, style}, static_cast<uint32_t>(m_flow_lists.size() + 1));
  if (!added) return found->second;
  model::ListDef& def = m_flow_lists.emplace_back();
  const ListLevels* levels_of = m_styles.list_style(style);
  if (!levels_of) return found->second;
  const ListLevels& levels = *levels_of;
  for (size_t k = 0; k < 9 && k < levels.size(); ++k) {
    // Levels are indexed from 0 here, while undefined_list_level() takes the depth counted from 1.
    const ListLevelStyle level = levels[k].defined ? levels[k] : undefined_list_level(k + 1);
    model::ListLevelDef& out = def.levels.emplace_back();
    // The unnumbered mark is tested first and so wins over a number format; a numbered level
    // without a format counts in decimal.
    out.format = level.unnumbered ? doc::NumFormat::None
                 : level.numbered ? level.format.value_or(doc::NumFormat::Decimal)
                                  : doc::NumFormat::Bullet;
    out.text = level.text;
    out.start = level.start;
    out.indent = level.indent;
    out.hanging = level.hanging;
  }
  return found->second;
}

std::vector<model::FBlock> Body::finish() {
  end_para();
  // Cells still open when the events stop have their blocks moved into the container around them,
  // in reading order, so their text is kept.
  while (m_containers.size() > 1) {
    std::vector<model::FBlock> top = std::move(m_containers.back());
    m_containers.pop_back();
    for (model::FBlock& block : top) m_containers.back().push_back(std::move(block));
  }
  std::vector<model::FBlock> blocks = std::move(container());
  // Tables still open keep the rows they finished and follow after the other blocks, the outermost
  // first.
  for (TableB& table : m_tables) {
    if (table.rows.empty()) continue;
    model::FTable flow_table;
    flow_table.rows = std::move(table.rows);
    blocks.emplace_back(std::move(flow_table));
  }
  m_tables.clear();
  // The result holds at least one block, even for an empty body.
  if (blocks.empty()) blocks.emplace_back(model::Para{});
  return blocks;
}

}  // namespace brivel::formats::odt
