/*
 * Builds the model's blocks from a page's start tags, with the open elements on a stack. start()
 * lets implied_ends() close what the new tag ends, then handles a break, rule or picture at once
 * or has open() push the element. Content calls start_para(), which makes the pending paragraph
 * from the stack as it stands; flush() trims it and appends it to the top list of `outs`. pop_to()
 * takes elements off, and close() folds cells into rows, rows into tables and tables into the list
 * beneath. `stack`, `tables`, `cells` and `outs` therefore have to grow and shrink in step.
 */
#include "formats/html/builder.h"

#include "base/ascii.h"
#include "formats/model/encoding.h"
#include "formats/model/picture.h"
#include "formats/html/tag_key.h"
#include "formats/html/white_space.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>

namespace brivel::formats::html {
namespace {

using model::Cell;
using model::FBlock;
using model::Para;

// fmt() returns a reference, so the format for an empty stack needs an object that outlives the
// call.
const model::Fmt EMPTY_FMT{};

bool is_heading_name(std::string_view name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

// A span attribute: trimmed, an unsigned decimal with one optional "+";
// anything else, or a value past 32 bits, is 1; 0 is 1; capped at `most`.
uint32_t span_of(const Attrs& attrs, std::string_view name, uint32_t most) {
  const auto value = attr(attrs, name);
  if (!value) return 1;
  std::string_view text = trim_space(*value);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 1;
  uint32_t n = 0;
  // from_chars takes no sign for an unsigned type, so "-3" and "++3" fail here, and the check of
  // `end` turns away leftovers: "4.5" stops at the point and gives 1, while "+4" gives 4.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return 1;
  return std::clamp<uint32_t>(n, 1, most);
}

// An ordered list's `start` or an item's `value`: trimmed, an unsigned
// decimal with one optional "+"; none for anything else (a negative number
// or one past 32 bits too).
std::optional<uint32_t> list_number(const Attrs& attrs, std::string_view name) {
  const auto value = attr(attrs, name);
  if (!value) return std::nullopt;
  std::string_view text = trim_space(*value);
  if (text.starts_with('+')) text.remove_prefix(1);
  uint32_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Zero passes here, unlike in span_of(): a `start` of "0" makes the list count 0, 1, 2.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// The format an ordered list's `type` states ("1", "a", "A", "i", "I", told
// apart by case).
std::optional<doc::NumFormat> list_type(const Attrs& attrs) {
  const auto value = attr(attrs, "type");
  if (!value) return std::nullopt;
  const std::string_view text = trim_space(*value);
  if (text == "1") return doc::NumFormat::Decimal;
  if (text == "a") return doc::NumFormat::LowerLetter;
  if (text == "A") return doc::NumFormat::UpperLetter;
  if (text == "i") return doc::NumFormat::LowerRoman;
  if (text == "I") return doc::NumFormat::UpperRoman;
  return std::nullopt;
}

// A picture side in points from a "width" or "height" attribute: pixels,
// with any trailing "px" removed.
std::optional<float> side_px(const Attrs& attrs, std::string_view name) {
  const auto value = attr(attrs, name);
  if (!value) return std::nullopt;
  std::string_view text = trim_space(*value);
  while (text.ends_with("px")) text.remove_suffix(2);
  text = trim_space(text);
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // from_chars reads a minus for a float, so without this test "+-5" would pass as -5.
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  float n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // A unit other than "px" is left over after the number, so "50%" gives no size.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // A CSS pixel is 1/96 inch and a point 1/72, hence 0.75: "200px" becomes 150 points.
  return n * 0.75f;
}

// The decoded size a data URI's payload can reach, known before decoding.
uint64_t data_uri_bound(std::string_view source) {
  // Percent-decoding cannot lengthen the payload, so its own length is the bound; base64 turns
  // four characters into at most three bytes, rounded up to whole groups. A base64 payload of 10
  // characters gives (10 + 3) / 4 * 3 = 9. Without a comma the bound is 0, and picture_bytes()
  // refuses the URI by its own comma check.
  const size_t comma = source.find(',');
  if (comma == std::string_view::npos) return 0;
  const uint64_t payload = source.size() - comma - 1;
  const bool base64 = source.substr(0, comma).ends_with(";base64");
  return base64 ? (payload + 3) / 4 * 3 : payload;
}

}  // namespace

std::vector<std::string> report_notes(const ReadReport& report) {
  // The engine reads with the default limits, so the token count is known.
  std::vector<std::string> notes;
  if (report.pictures_not_loaded == 1) notes.emplace_back("1 picture not loaded (the alternative text stands in)");
  if (report.pictures_not_loaded > 1) {
    notes.push_back(std::to_string(report.pictures_not_loaded) +
                    " pictures not loaded (the alternative text stands in)");
  }
  if (report.truncated) {
    notes.push_back("the page is read only up to its first " + std::to_string(MAX_TOKENS) +
                    " tags and texts; the rest is left out");
  }
  return notes;
}

// The name counts as well as the kind because open() turns a table past the nesting limit into a
// plain block that keeps its name. Searches that stop at a table have to stop there too, or a cell
// inside it would close cells of the table around it.
bool is_table(const El& el) { return el.kind == ElKind::Table || el.name == "table"; }

// Names longer than seven letters are compared as strings and return before the switch, whose
// labels have seven letters at most. An unknown name gives an empty TagInfo, which open() treats
// as an inline element.
TagInfo tag_info(std::string_view name) {
  TagInfo info;
  const auto block = [&](ElKind kind, uint8_t param = 0) { info.block = BlockKind{kind, param}; };
  if (name.size() > 7) {
    if (name == "fieldset") {
      block(ElKind::Block);
      info.closes_p = true;
    } else if (name == "figcaption") {
      block(ElKind::Block);
    } else if (name == "blockquote") {
      block(ElKind::Quote);
      info.closes_p = true;
    } else if (name == "plaintext") {
      block(ElKind::Pre);
    } else if (name == "basefont") {
      info.void_ignored = true;
      info.head = true;
    } else if (name == "noscript" || name == "template" || name == "textarea") {
      info.raw_text = true;
    } else if (name == "noframes") {
      info.head = true;
    }
    return info;
  }
  switch (tag_key(name)) {
    case tag_key("p"):
    case tag_key("div"):
    case tag_key("nav"):
    case tag_key("main"):
    case tag_key("form"):
    case tag_key("dl"):
    case tag_key("dt"):
    case tag_key("dd"):
    case tag_key("aside"):
    case tag_key("header"):
    case tag_key("footer"):
    case tag_key("figure"):
    case tag_key("center"):
    case tag_key("section"):
    case tag_key("article"):
    case tag_key("address"):
      block(ElKind::Block);
      info.closes_p = true;
      break;
    // These start a block without `closes_p`: open() flushes the text before them, but a "p" that
    // is open stays on the stack.
    case tag_key("body"):
    case tag_key("thead"):
    case tag_key("tbody"):
    case tag_key("tfoot"):
    case tag_key("legend"):
    case tag_key("hgroup"):
    case tag_key("caption"):
    case tag_key("details"):
    case tag_key("summary"):
      block(ElKind::Block);
      break;
    case tag_key("html"):
      block(ElKind::Block);
      info.head = true;
      break;
    case tag_key("pre"):
      block(ElKind::Pre);
      info.closes_p = true;
      break;
    case tag_key("xmp"):
    case tag_key("listing"):
      block(ElKind::Pre);
      break;
    case tag_key("ul"):
      block(ElKind::List);
      info.closes_p = true;
      break;
    case tag_key("ol"):
      // Parameter 1 marks the list as ordered; open() and start_para() test for it.
      block(ElKind::List, 1);
      info.closes_p = true;
      break;
    case tag_key("dir"):
    case tag_key("menu"):
      block(ElKind::List);
      break;
    case tag_key("li"):
      block(ElKind::Item);
      info.closes_p = true;
      break;
    case tag_key("table"):
      block(ElKind::Table);
      info.closes_p = true;
      break;
    case tag_key("tr"):
      block(ElKind::Row);
      break;
    case tag_key("td"):
    case tag_key("th"):
      block(ElKind::Cell);
      break;
    case tag_key("head"):
      block(ElKind::Head);
      info.head = true;
      break;
    case tag_key("h1"):
    case tag_key("h2"):
    case tag_key("h3"):
    case tag_key("h4"):
    case tag_key("h5"):
    case tag_key("h6"):
      // For a heading the parameter is its level: "h3" gives '3' - '0' = 3.
      block(ElKind::Heading, static_cast<uint8_t>(name[1] - '0'));
      info.closes_p = true;
      break;
    // No block kind is set, because start() writes the rule itself and pushes no element for it.
    case tag_key("hr"):
      info.closes_p = true;
      break;
    case tag_key("base"):
    case tag_key("link"):
      info.void_ignored = true;
      info.head = true;
      break;
    case tag_key("area"):
    case tag_key("col"):
    case tag_key("wbr"):
    case tag_key("embed"):
    case tag_key("input"):
    case tag_key("param"):
    case tag_key("track"):
    case tag_key("frame"):
    case tag_key("source"):
      // start() returns on this flag before open(), so these tags, which have no end tag, do not
      // stay on the stack.
      info.void_ignored = true;
      break;
    case tag_key("script"):
    case tag_key("style"):
      info.raw_text = true;
      break;
    case tag_key("meta"):
    case tag_key("bgsound"):
    case tag_key("title"):
      info.head = true;
      break;
    default:
      break;
  }
  return info;
}

std::optional<BlockKind> block_kind(std::string_view name) { return tag_info(name).block; }

Builder::Builder(ImageLoader image_loader, ReadLimits read_limits)
    : loader(std::move(image_loader)), limits(read_limits), picture_bytes_left(read_limits.picture_budget) {
  // The bottom list takes the blocks of the page itself; each open cell puts one more on top.
  // close() leaves this first list in place.
  outs.emplace_back();
}

// The reference points into the top element: it goes stale when that element is popped and may do
// so when another is pushed.
const model::Fmt& Builder::fmt() const { return stack.empty() ? EMPTY_FMT : stack.back().fmt; }

std::vector<FBlock>& Builder::top_out() {
  if (outs.empty()) outs.emplace_back();
  return outs.back();
}

void Builder::count_block() {
  // This just raises a flag; the block that passes the limit is kept. With a limit of 3 the fourth
  // block sets it.
  if (++blocks > limits.max_blocks) report.over_budget = true;
}

void Builder::append(FBlock block) {
  // close() counts cells itself and puts finished tables straight into the output list, so a table
  // adds to the count through its cells and their paragraphs, not as a block of its own.
  if (block.para()) count_block();
  top_out().push_back(std::move(block));
}

void Builder::start(std::string_view name, const Attrs& attrs, bool self_closing) {
  start(name, attrs, self_closing, tag_info(name));
}

void Builder::start(std::string_view name, const Attrs& attrs, bool self_closing, const TagInfo& info) {
  const uint64_t key = tag_key(name);
  if (key == tag_key("title")) title = std::string();
  if (key == tag_key("meta")) {
    // This `key` hides the tag key outside: it is the meta name in lower case, so "Author" matches
    // too. A later meta of the same name replaces the earlier value, even with empty content.
    const std::string key = ascii::to_lower(attr(attrs, "name").value_or(""));
    const std::string content(attr(attrs, "content").value_or(""));
    if (key == "author") meta.author = content;
    else if (key == "subject") meta.subject = content;
    else if (key == "keywords") meta.keywords = content;
    else if (key == "description") meta.description = content;
    // Returning before implied_ends() means that a meta tag closes nothing, not even an open
    // paragraph.
    return;
  }
  // This has to come before the element is pushed, or a new list item would find itself and be
  // closed at once. It also comes before "hr" is handled, which ends an open "p".
  implied_ends(name, info);

  if (key == tag_key("a")) {
    // In the head no bookmark is made, since start_para() would begin a paragraph there. Elsewhere
    // `id` wins over `name`, and an `id` that is present but empty keeps `name` from being tried.
    if (open_heads == 0) {
      auto id = attr(attrs, "id");
      if (!id) id = attr(attrs, "name");
      if (id && !id->empty()) start_para().inlines.push_back(model::Inline{model::Inline::Bookmark{std::string(*id)}});
    }
  } else if (key == tag_key("br")) {
    if (open_pres > 0) {
      // Inside "pre" a break ends the paragraph instead of adding a line to it. Calling
      // start_para() first gives an empty line a paragraph too, which flush() keeps when its kind
      // is Code.
      start_para();
      flush();
    } else {
      start_para().push_text("\n", fmt());
    }
    return;
  } else if (key == tag_key("hr")) {
    flush();
    Para rule;
    rule.kind = model::ParaKind::Rule;
    // The rule goes past start_para(), so it takes no list, quote or alignment from the elements
    // around it.
    append(FBlock(std::move(rule)));
    return;
  } else if (key == tag_key("img")) {
    picture(attrs);
    return;
  } else if (info.void_ignored) {
    return;
  }
  open(name, attrs, self_closing, info);
}

// Closes the elements whose end tag HTML lets a page leave out. Each case searches down from the
// top of the stack to a barrier, so that a tag inside a nested list or table leaves the outer one
// alone, and pops what it finds together with everything opened inside it.
void Builder::implied_ends(std::string_view name, const TagInfo& info) {
  // The innermost element that matches, searched from the top; nothing
  // when a barrier comes first.
  const auto find = [&](auto matches, auto stops) -> std::optional<size_t> {
    for (size_t k = stack.size(); k-- > 0;) {
      if (matches(stack[k])) return k;
      if (stops(stack[k])) return std::nullopt;
    }
    return std::nullopt;
  };
  const auto is = [](const El& el, std::initializer_list<ElKind> kinds) {
    return std::ranges::find(kinds, el.kind) != kinds.end();
  };

  if (info.closes_p) {
    const auto p = find([](const El& el) { return el.name == "p"; },
                        [&](const El& el) { return is(el, {ElKind::Quote, ElKind::Item, ElKind::Table, ElKind::Cell}); });
    // Inline elements opened in the "p" go with it: with "p" and "b" on the stack, a "div" pops
    // both.
    if (p) pop_to(*p);
  }
  // A heading gives way to the next one when it is the top element; with a "b" still open inside
  // it, it stays open.
  if (is_heading_name(name) && !stack.empty() && stack.back().kind == ElKind::Heading) pop_to(stack.size() - 1);
  if (name == "li") {
    const auto item = find([&](const El& el) { return el.kind == ElKind::Item; },
                           [&](const El& el) { return is(el, {ElKind::List, ElKind::Table, ElKind::Cell}); });
    // A list is a barrier, so the first item of a nested list stops at that list and leaves the
    // outer item open.
    if (item) pop_to(*item);
  }
  if (name == "dt" || name == "dd") {
    // The barrier "dl" is told by its name because its kind is Block, the same as for many other
    // elements.
    const auto term = find([](const El& el) { return el.name == "dt" || el.name == "dd"; },
                           [&](const El& el) { return is(el, {ElKind::Table, ElKind::Cell}) || el.name == "dl"; });
    if (term) pop_to(*term);
  }
  if (tables.empty()) return;
  if (name == "td" || name == "th") {
    // The row is a barrier here: a new cell ends the cell before it in the same row, while a cell
    // that holds a nested table is out of reach.
    const auto cell = find([](const El& el) { return el.kind == ElKind::Cell; },
                           [&](const El& el) { return is_table(el) || el.kind == ElKind::Row; });
    if (cell) pop_to(*cell);
  } else if (name == "tr") {
    auto found = find([&](const El& el) { return is(el, {ElKind::Row, ElKind::Cell}); },
                      [](const El& el) { return is_table(el); });
    // With table, row and cell on the stack, the search finds the cell and the loop steps down to
    // the row, so both are closed. Other elements in between, such as "tbody", end the loop and
    // stay open.
    if (found) {
      // A cell closes with the row beneath it.
      while (*found > 0 && is(stack[*found - 1], {ElKind::Row, ElKind::Cell})) *found -= 1;
      pop_to(*found);
    }
  }
}

void Builder::open(std::string_view name, const Attrs& attrs, bool self_closing, const TagInfo& info) {
  const std::optional<BlockKind>& known = info.block;
  // A self-closed inline tag such as "b" opens nothing; blocks, "span" and "a" are opened in spite
  // of the slash.
  if (self_closing && !known && name != "span" && name != "a") return;
  // Past the limit the tag is dropped, so text after it takes its place and format from the
  // element now on top.
  if (stack.size() >= MAX_OPEN_ELEMENTS) return;
  ElKind kind = known ? known->kind : ElKind::Inline;
  const uint8_t param = known ? known->param : 0;
  if (kind == ElKind::Table && tables.size() >= MAX_OPEN_TABLES) kind = ElKind::Block;
  if (kind == ElKind::Row || kind == ElKind::Cell) {
    // Rows and cells belong to the innermost table: outside any table, or
    // inside one read as a block (past the nesting limit), they are blocks
    // too, while the last table within the limit keeps its own.
    const auto table = std::ranges::find_if(stack.rbegin(), stack.rend(), is_table);
    if (table == stack.rend() || table->kind != ElKind::Table) kind = ElKind::Block;
  }
  // The pending text belongs before this block. It has to be flushed before open_cell() adds an
  // output list, or it would land inside the new cell.
  if (kind != ElKind::Inline) flush();

  // The format builds on that of the parent, so it is worked out while the parent is still the top
  // element.
  ElementFormat format = element_format(name, attrs, fmt(), !stack.empty() && stack.back().preserve);
  El el;
  el.name = std::string(name);
  el.kind = kind;
  el.param = param;
  el.fmt = std::move(format.fmt);
  el.align = format.align;
  el.preserve = format.preserve || kind == ElKind::Pre;
  el.page_break = format.page_break;

  if (kind == ElKind::Table) {
    tables.push_back(TableB{{}, std::nullopt, declares_border(attrs, true)});
  } else if (kind == ElKind::Row) {
    // A kind of Row or Cell that gets this far has a Table element on the stack, so `tables` is
    // not empty.
    TableB& table = tables.back();
    // Cells opened without a row element leave their row here, and it is finished before the new
    // one begins. The new row stays unset until its first cell closes.
    if (table.row) table.rows.push_back(std::move(*table.row));
    table.row.reset();
  } else if (kind == ElKind::Cell) {
    open_cell(name, attrs, el);
  }
  if (kind == ElKind::List) {
    // Marks the item around this list, so that pop_to() does not give an item that just holds a
    // list an empty paragraph. A list, table or cell in between means that the list is not
    // directly the item's.
    for (auto open = stack.rbegin(); open != stack.rend(); ++open) {
      if (open->kind == ElKind::Item) {
        open->holds_list = true;
        break;
      }
      if (open->kind == ElKind::List || open->kind == ElKind::Table || open->kind == ElKind::Cell) break;
    }
  }
  if (kind == ElKind::List && param == 1) {
    const std::optional<uint32_t> start = list_number(attrs, "start");
    el.number = start.value_or(1);
    // An ordered list without a type counts in decimal at every depth.
    el.list_format = list_type(attrs).value_or(doc::NumFormat::Decimal);
    el.reversed = attr(attrs, "reversed").has_value();
    // A reversed list without a start counts down from its number of items, which is known once it
    // closes. The place of its first block is kept so that close() can number the items then; with
    // a start of 5 they get 5, 4, 3 straight away.
    if (el.reversed && !start) {
      el.count_from_end = true;
      el.first_block = top_out().size();
      el.out_level = outs.size() - 1;
    }
  } else if (kind == ElKind::Item) {
    // An item counts in its list: from its `value`, else on from the item
    // before.
    const auto list = std::ranges::find_if(stack.rbegin(), stack.rend(), [](const El& open) {
      return open.kind == ElKind::List || open.kind == ElKind::Table || open.kind == ElKind::Cell;
    });
    if (list != stack.rend() && list->kind == ElKind::List) {
      const std::optional<uint32_t> value = list_number(attrs, "value");
      el.number = value.value_or(list->number);
      // UINT32_MAX means that no item has stated a value yet. The count is taken before this item
      // is added, so it holds the number of items in front of the first stated value.
      if (value && list->before_value == UINT32_MAX) list->before_value = list->items;
      if (list->items != UINT32_MAX) list->items += 1;
      // The counter stops at 0 going down and at UINT32_MAX going up instead of wrapping round.
      if (list->reversed) list->number = el.number == 0 ? 0 : el.number - 1;
      else list->number = el.number == UINT32_MAX ? el.number : el.number + 1;
    }
  }
  // pop_to() takes these counts back, so start() can tell whether a head or "pre" is open without
  // walking the stack.
  if (kind == ElKind::Head) ++open_heads;
  if (kind == ElKind::Pre) ++open_pres;
  stack.push_back(std::move(el));
}

void Builder::open_cell(std::string_view name, const Attrs& attrs, El& el) {
  bool row_open = false;
  // Looks for a row between this cell and its own table; a row of an outer table does not count.
  for (size_t k = stack.size(); k-- > 0;) {
    if (stack[k].kind == ElKind::Row) {
      row_open = true;
      break;
    }
    if (stack[k].kind == ElKind::Table) break;
  }
  TableB& table = tables.back();
  // One cell that declares a border is enough to give the whole table borders.
  if (declares_border(attrs, false)) table.border = true;
  if (!row_open) {
    if (table.row) table.rows.push_back(std::move(*table.row));
    table.row.emplace();
  }
  Cell cell;
  cell.shading = el.fmt.highlight;
  if (const auto bgcolor = attr(attrs, "bgcolor")) {
    // A `bgcolor` that can be read replaces the background from the element's format; an
    // unreadable one leaves it.
    if (const auto rgb = model::parse_color(*bgcolor)) cell.shading = *rgb;
  }
  // A cell's background is its shading, not also a highlight of its text.
  el.fmt.highlight.reset();
  cell.colspan = span_of(attrs, "colspan", model::MAX_FLOW_COLS);
  cell.rowspan = span_of(attrs, "rowspan", model::MAX_FLOW_ROWSPAN);
  cell.header = name == "th";
  // The cell waits here without content while its blocks gather in the output list added next;
  // close() takes both off together.
  cells.push_back(std::move(cell));
  outs.emplace_back();
}

void Builder::pop_to(size_t index) {
  while (stack.size() > index) {
    // An empty item is an item all the same (a browser numbers it): it
    // gets an empty paragraph, unless it only holds a list.
    if (const El& top = stack.back(); top.kind == ElKind::Item && !top.used && !top.holds_list && !current) {
      // This has to run while the item is on the stack, because start_para() reads its number
      // there. Inside a list the paragraph carries list data, which keeps flush() from dropping it
      // as empty.
      start_para();
    }
    const El el = std::move(stack.back());
    // The element leaves the stack before close() runs, so a list that counts its depth there sees
    // just the lists around it.
    stack.pop_back();
    if (el.kind == ElKind::Head) --open_heads;
    if (el.kind == ElKind::Pre) --open_pres;
    // The end of an inline element does not break the paragraph.
    if (el.kind == ElKind::Inline) continue;
    // The last paragraph of a cell has to reach the cell's own output list before close() removes
    // that list.
    flush();
    close(el);
  }
}

void Builder::close(const El& el) {
  switch (el.kind) {
    case ElKind::List: {
      // `first_block` is an index into the output list the reversed list began in, so it is usable
      // just while that list is on top.
      if (!el.count_from_end || el.out_level + 1 != outs.size()) return;
      // The list's own items are the ordered paragraphs at its depth; those
      // before the first `value` count down to 1 from the number of items.
      size_t depth = 0;
      // This has to agree with the level start_para() gives. A list inside one other list finds
      // depth 1 here, and start_para() counts two lists and takes one off; both stop at 8.
      for (auto open = stack.rbegin(); open != stack.rend(); ++open) {
        if (open->kind == ElKind::Table || open->kind == ElKind::Cell) break;
        if (open->kind == ElKind::List) depth += 1;
      }
      const uint8_t level = static_cast<uint8_t>(std::min<size_t>(depth, 8));
      // Items from the first stated value on keep the numbers open() gave them. In a reversed list
      // of five whose third item has the value 10, two items are renumbered here, and the list
      // reads 5, 4, 10, 9, 8.
      const uint32_t counted = std::min(el.before_value, el.items);
      uint32_t seen = 0;
      std::vector<FBlock>& out = outs.back();
      for (size_t k = el.first_block; k < out.size() && seen < counted; ++k) {
        Para* para = out[k].para();
        // Skips nested lists and other blocks between the items, which do not use up a number.
        if (!para || !para->list || !para->list->ordered || para->list->level != level) continue;
        para->list->number = el.items - seen;
        seen += 1;
      }
      return;
    }
    case ElKind::Cell: {
      std::vector<FBlock> blocks;
      if (outs.size() > 1) {
        blocks = std::move(outs.back());
        outs.pop_back();
      }
      Cell cell;
      if (!cells.empty()) {
        cell = std::move(cells.back());
        cells.pop_back();
      }
      cell.blocks = std::move(blocks);
      if (tables.empty()) return;
      count_block();
      TableB& table = tables.back();
      // A row element leaves the row unset, so its first closing cell makes it; a row element
      // without cells adds no row.
      if (!table.row) table.row.emplace();
      table.row->push_back(std::move(cell));
      return;
    }
    case ElKind::Row: {
      if (tables.empty()) return;
      TableB& table = tables.back();
      if (table.row) table.rows.push_back(std::move(*table.row));
      table.row.reset();
      return;
    }
    case ElKind::Table: {
      if (tables.empty()) return;
      TableB table = std::move(tables.back());
      tables.pop_back();
      if (table.row) table.rows.push_back(std::move(*table.row));
      std::erase_if(table.rows, [](const std::vector<Cell>& row) { return row.empty(); });
      // A table without cells leaves nothing in the output.
      if (table.rows.empty()) return;
      model::FTable out;
      out.rows = std::move(table.rows);
      out.borderless = !table.border;
      out.insert_covered();
      top_out().push_back(FBlock(std::move(out)));
      return;
    }
    default:
      return;
  }
}

// Returns the pending paragraph, or makes one from the open elements. Kind, alignment and list are
// settled at this moment, so elements opened later do not change them; a new block has to flush
// first.
Para& Builder::start_para() {
  if (current) return *current;
  Para para;
  // Room for a few runs of differing formats, as most paragraphs have.
  para.inlines.reserve(4);
  std::optional<ElKind> decided;
  uint8_t heading = 0;
  std::optional<bool> ordered;
  std::optional<doc::NumFormat> list_format;
  size_t lists = 0;
  El* item = nullptr;
  bool aligned = false;
  for (size_t k = stack.size(); k-- > 0;) {
    El& el = stack[k];
    // Content of a cell takes no quote, heading, list or alignment from outside its table.
    if (el.kind == ElKind::Table || el.kind == ElKind::Cell) break;
    // The innermost of heading, quote and "pre" decides: a heading inside a quote becomes a
    // Heading.
    if (!decided && (el.kind == ElKind::Heading || el.kind == ElKind::Quote || el.kind == ElKind::Pre)) {
      decided = el.kind;
      heading = el.param;
    }
    if (el.kind == ElKind::List) {
      // The innermost list sets the kind and format of the label, while the lists around it add to
      // the level.
      if (!ordered) {
        ordered = el.param == 1;
        list_format = el.list_format;
      }
      lists += 1;
    }
    if (el.kind == ElKind::Item && !item) item = &el;
    if (!aligned && el.kind != ElKind::Inline && el.align) {
      para.align = el.align;
      aligned = true;
    }
  }
  if (decided == ElKind::Heading) {
    para.kind = model::ParaKind::Heading;
    para.level = static_cast<uint8_t>(std::clamp<int>(heading, 1, 6));
  } else if (decided == ElKind::Quote) {
    para.kind = model::ParaKind::Quote;
  } else if (decided == ElKind::Pre) {
    para.kind = model::ParaKind::Code;
  }
  // Text in a list but outside any item gets no label.
  if (ordered && item) {
    para.list = model::ListInfo{*ordered, static_cast<uint8_t>(std::min<size_t>(lists - 1, 8))};
    if (*ordered) {
      para.list->number = item->number;
      para.list->format = list_format;
    }
    // The first paragraph of an item marks it as used. Later ones find the mark, and flush() tries
    // to join them to the text before instead of starting a new list paragraph. The mark has to be
    // read before it is set.
    continues_item = item->used;
    item->used = true;
  } else {
    continues_item = false;
  }
  for (size_t k = stack.size(); k-- > 0;) {
    if (stack[k].kind == ElKind::Cell) break;
    if (stack[k].page_break) {
      para.page_break = true;
      break;
    }
  }
  current = std::move(para);
  return *current;
}

void Builder::flush() {
  if (!current) return;
  Para para = std::move(*current);
  current.reset();
  // These marks belong to the paragraph being ended, so they are reset before any of the returns
  // below; the next paragraph starts without them.
  const bool tail = tail_preserved;
  const Preserved head = head_preserved;
  tail_preserved = false;
  head_preserved = Preserved::Unset;

  if (para.kind != model::ParaKind::Code) {
    // On a side with preserved white space just the line ends go; otherwise spaces and tabs go
    // too. Code paragraphs skip this and keep what they hold.
    para.trim_with(head == Preserved::Yes ? U"\r\n" : U" \t\r\n", tail ? U"\r\n" : U" \t\r\n");
    const bool blank = std::ranges::all_of(para.inlines, [](const model::Inline& item) {
      if (const auto* t = item.as<model::Inline::Text>()) return is_blank(t->text);
      if (const auto* e = item.as<model::Inline::Equation>()) return is_blank(e->text);
      return true;
    });
    // Without visible text, preserved spaces do not count and the paragraph gets the full trim.
    // Pictures are not text for this test.
    if (blank) para.trim();
  }
  // A lone no-break space is a common way to write an empty line in HTML. It becomes an empty
  // paragraph, appended here because the test for empty paragraphs below would drop it.
  if (para.inlines.size() == 1 && para.text() == "\u00A0") {
    para.inlines.clear();
    continues_item = false;
    append(FBlock(std::move(para)));
    return;
  }
  // Empty paragraphs go, except for the blank lines of Code and for empty list items.
  if (para.is_empty() && para.kind != model::ParaKind::Code && !para.list) return;
  const bool continues = continues_item;
  continues_item = false;
  if (continues && para.list) {
    std::vector<FBlock>& out = top_out();
    if (!out.empty()) {
      Para* last = out.back().para();
      // Joins further text of an item to its first paragraph with a line break. After a nested
      // list the last paragraph has another level, and after a table there is none, so the text is
      // then appended as a block of its own.
      if (last && last->list && last->list->level == para.list->level) {
        last->push_text("\n", EMPTY_FMT);
        for (model::Inline& item : para.inlines) {
          if (const auto* text = item.as<model::Inline::Text>()) last->push_text(text->text, text->fmt);
          else last->inlines.push_back(std::move(item));
        }
        return;
      }
    }
  }
  append(FBlock(std::move(para)));
}

std::optional<model::Bytes> Builder::picture_bytes(std::string_view source) {
  const std::string_view uri = trim_space(source);
  model::Bytes bytes;
  if (uri.starts_with("data:")) {
    // Refused on the payload's length, before any of it is decoded.
    const uint64_t bound = data_uri_bound(uri);
    if (bound > limits.picture_bytes || bound > picture_bytes_left) return std::nullopt;
    // model::data_uri's reading, on the text already trimmed (its own trim
    // would read the whole payload through the property table).
    const size_t comma = uri.find(',', 5);
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view payload = uri.substr(comma + 1);
    std::vector<uint8_t> decoded;
    if (uri.substr(5, comma - 5).ends_with(";base64")) {
      auto read = model::base64_decode(payload);
      if (!read) return std::nullopt;
      decoded = std::move(*read);
    } else {
      const std::string text = model::percent_decode(payload);
      decoded.assign(text.begin(), text.end());
    }
    bytes = std::make_shared<const std::vector<uint8_t>>(std::move(decoded));
  } else {
    // With an empty loader, such as import() in formats.cpp passes, just data URIs can be read.
    if (!loader) return std::nullopt;
    auto loaded = loader(uri);
    if (!loaded || !*loaded) return std::nullopt;
    bytes = std::move(*loaded);
  }
  // The size of a loaded picture is known only now, so the limits are tested here as well. The
  // test also keeps the subtraction below from going under zero.
  if (bytes->size() > limits.picture_bytes || bytes->size() > picture_bytes_left) return std::nullopt;
  // The budget is charged here, before picture() tries to make an image of the bytes, so bytes
  // that turn out to be no usable picture count against it too.
  picture_bytes_left -= bytes->size();
  return bytes;
}

void Builder::picture(const Attrs& attrs) {
  std::string alt(attr(attrs, "alt").value_or(""));
  std::optional<float> width = side_px(attrs, "width");
  std::optional<float> height = side_px(attrs, "height");
  // The style is read after the attributes, so a width or height there replaces theirs; a value
  // that is not a readable length leaves the earlier one in place.
  if (const auto style = attr(attrs, "style")) {
    each_declaration(*style, SIZE_MAX, Important::Keep, [&](std::string_view property, std::string_view value) {
      if (property != "width" && property != "height") return;
      if (const auto points = css_len_pt(value)) (property == "width" ? width : height) = *points;
    });
  }
  std::optional<model::Img> img;
  if (const auto source = attr(attrs, "src")) {
    if (auto bytes = picture_bytes(*source)) img = model::make_img(std::move(*bytes), width, height, alt);
    // Counts failed loading as well as bytes that make_img() refuses. An image without a `src` is
    // not counted.
    if (!img) report.pictures_not_loaded += 1;
  }
  if (img) {
    start_para().inlines.push_back(model::Inline{model::Inline::Image{std::move(*img)}});
    return;
  }
  // The alternative text joins the running paragraph in the current format; without one the
  // picture leaves no trace in the text.
  if (!alt.empty()) start_para().push_text(alt, fmt());
}

}  // namespace brivel::formats::html
