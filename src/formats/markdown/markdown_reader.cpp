// The block half of the Markdown reader: lines into headings, rules, code,
// quotes, lists, tables and paragraphs (see markdown_reader.h).
#include "formats/markdown/markdown_reader.h"

#include "doc/document/document.h"
#include "formats/markdown/read_context.h"
#include "formats/model/to_doc.h"
#include "formats/txt.h"
#include "unicode/unicode.h"

#include <fmt/core.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace brivel::formats::markdown {
namespace {

using detail::ReadContext;
using model::FBlock;
using model::Fmt;
using model::Para;
using model::ParaKind;

/// Quotes and list items nested deeper than this keep their text plain.
constexpr uint32_t MAX_DEPTH = 32;
/// A list nested in a list of this level or deeper gets level 8, the last.
constexpr uint8_t MAX_NESTED_FROM = 7;

size_t indentation(std::string_view line) {
  // Eight spaces at a time: a list nested deep has lines that are nearly
  // all indentation, counted again at every level.
  constexpr uint64_t EIGHT_SPACES = 0x2020202020202020ull;
  size_t n = 0;
  while (n + 8 <= line.size()) {
    uint64_t word;
    std::memcpy(&word, line.data() + n, 8);
    if (word != EIGHT_SPACES) break;
    n += 8;
  }
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

// Whether the line, which starts with `spaces` spaces, is blank.
bool is_blank_after(std::string_view line, size_t spaces) {
  // Lists nested deep pass their lines over once per level, so the common
  // case, spaces and then a visible ASCII character, is told without
  // decoding the spaces.
  if (spaces == line.size()) return true;
  const auto c = static_cast<unsigned char>(line[spaces]);
  if (c > 0x20 && c < 0x7F) return false;
  return detail::trim(line.substr(spaces)).empty();
}

bool is_blank(std::string_view line) { return is_blank_after(line, indentation(line)); }

bool is_thematic_break(std::string_view t) {
  char mark = 0;
  size_t marks = 0;
  for (const char c : t) {
    if (c == ' ' || c == '\t') continue;
    if (c != '*' && c != '-' && c != '_') return false;
    if (mark != 0 && c != mark) return false;
    mark = c;
    ++marks;
  }
  return marks >= 3;
}

bool is_setext_underline(std::string_view t) {
  return !t.empty() &&
         (t.find_first_not_of('=') == std::string_view::npos || t.find_first_not_of('-') == std::string_view::npos);
}

bool same_kind(const ListMarker& a, const ListMarker& b) { return a.marker == b.marker && a.ordered == b.ordered; }

FBlock text_para(std::string_view text, ParaKind kind) {
  Para para;
  para.kind = kind;
  para.push_text(text, Fmt{});
  return para;
}

// The lines of a quote or item nested too deep to be read as blocks: like
// a paragraph's continuation lines, each joins without its leading white
// space.
std::string join_spaced(std::span<const std::string_view> lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += ' ';
    out += detail::trim_start(lines[i].substr(indentation(lines[i])));
  }
  return out;
}

// How many list items and quotes the folded lines hold; their markers stay
// as text in the joined paragraph. A quote is one item however many lines
// it spans: a line whose leading ">" markers repeat those of the quote
// lines before it continues their quotes, and only the markers beyond
// them open new ones. Every list marker opens an item, and the quotes
// after it are new. At least the one being folded.
size_t folded_items(std::span<const std::string_view> lines) {
  size_t items = 0;
  // The quotes that the lines so far keep open, outermost first.
  size_t open = 0;
  for (const std::string_view line : lines) {
    std::string_view t = detail::trim_start(line);
    size_t quotes = 0;
    bool in_item = false;
    while (!t.empty()) {
      if (t.starts_with('>')) {
        t = detail::trim_start(t.substr(1));
        if (!in_item) ++quotes;
        if (in_item || quotes > open) ++items;
      } else if (const auto marker = list_marker(t)) {
        t = detail::trim_start(t.substr(marker->width));
        in_item = true;
        ++items;
      } else {
        break;
      }
    }
    // A line with fewer markers and text continues the paragraph of the
    // deeper quotes (they stay open); a line of markers alone closes the
    // quotes it lacks.
    if (quotes >= open || t.empty()) open = quotes;
  }
  return std::max<size_t>(items, 1);
}

std::string join_views(std::span<const std::string_view> lines);

// The block reader's state for one run over lines.
class BlockReader {
 public:
  BlockReader(ReadContext& context, std::span<const std::string_view> lines, uint32_t depth, uint8_t level)
      : m_context(context), m_lines(lines), m_depth(depth), m_level(level) {}

  std::vector<FBlock> run() {
    size_t i = 0;
    while (i < m_lines.size() && !m_context.stopped()) i = step(i);
    flush_para();
    return std::move(m_out);
  }

 private:
  void add(FBlock block) {
    if (m_context.count_paragraph()) m_out.push_back(std::move(block));
  }

  void flush_para() {
    if (m_pending.empty()) return;
    const std::string text = join_views(m_pending);
    m_pending.clear();
    Para para;
    para.inlines = detail::parse_inlines_in(m_context, text, Fmt{}, m_depth);
    add(std::move(para));
  }

  void heading(uint8_t level, std::string_view text) {
    Para para;
    para.kind = ParaKind::Heading;
    para.level = level;
    para.inlines = detail::parse_inlines_in(m_context, text, Fmt{}, m_depth);
    add(std::move(para));
  }

  // Reads from line i on and gives the index of the next line to read.
  size_t step(size_t i) {
    const std::string_view line = m_lines[i];
    if (is_blank(line)) {
      flush_para();
      return i + 1;
    }
    if (indentation(line) >= 4) {
      if (!m_pending.empty()) {
        m_pending.push_back(line);
        return i + 1;
      }
      return indented_code(i);
    }
    const std::string_view t = detail::trim_start(line);
    if (!m_pending.empty() && is_setext_underline(detail::trim_end(t))) {
      const std::string text = join_views(m_pending);
      m_pending.clear();
      heading(t.starts_with('=') ? 1 : 2, text);
      return i + 1;
    }
    if (auto atx = atx_heading(t)) {
      flush_para();
      heading(atx->first, atx->second);
      return i + 1;
    }
    if (is_thematic_break(t)) {
      flush_para();
      Para rule;
      rule.kind = ParaKind::Rule;
      add(std::move(rule));
      return i + 1;
    }
    if (auto open = fence(t)) {
      flush_para();
      return fenced_code(i, open->first, open->second);
    }
    if (t.starts_with('>')) {
      flush_para();
      return quote(i);
    }
    if (m_pending.empty() && t.find('|') != std::string_view::npos && i + 1 < m_lines.size()) {
      if (auto next = table(i, t)) return *next;
    }
    if (auto marker = list_marker(t)) {
      if (m_pending.empty()) return list(i);
      if ((!marker->ordered || marker->start == 1) && !is_blank(t.substr(marker->width))) {
        flush_para();
        return list(i);
      }
    }
    m_pending.push_back(line);
    return i + 1;
  }

  size_t indented_code(size_t i) {
    std::vector<std::string_view> code;
    for (; i < m_lines.size(); ++i) {
      const std::string_view line = m_lines[i];
      if (is_blank(line)) {
        code.emplace_back();
      } else if (indentation(line) < 4) {
        break;
      } else {
        code.push_back(line.substr(4));
      }
    }
    while (!code.empty() && code.back().empty()) code.pop_back();
    for (const std::string_view text : code) add(text_para(text, ParaKind::Code));
    return i;
  }

  size_t fenced_code(size_t i, char ch, size_t length) {
    const size_t indent = indentation(m_lines[i]);
    for (++i; i < m_lines.size(); ++i) {
      const std::string_view line = m_lines[i];
      if (indentation(line) <= 3) {
        const std::string_view t = detail::trim_start(line);
        if (auto close = fence(t); close && close->first == ch && close->second >= length &&
                                   is_blank(t.substr(close->second))) {
          return i + 1;
        }
      }
      add(text_para(line.substr(std::min(indentation(line), indent)), ParaKind::Code));
    }
    return i;
  }

  size_t quote(size_t i) {
    // Views into the lines read: a quote or item nested many levels deep
    // holds no copy of its text per level.
    std::vector<std::string_view> lines;
    for (; i < m_lines.size(); ++i) {
      const std::string_view line = m_lines[i];
      const std::string_view t = detail::trim_start(line);
      if (indentation(line) <= 3 && t.starts_with('>')) {
        std::string_view rest = t.substr(1);
        if (rest.starts_with(' ')) rest.remove_prefix(1);
        lines.push_back(rest);
        continue;
      }
      if (is_blank(line) || interrupts(line) || is_blank(lines.back())) break;
      lines.push_back(line);
    }
    if (m_depth >= MAX_DEPTH) {
      m_context.report.nested_too_deep += folded_items(lines);
      add(text_para(join_spaced(lines), ParaKind::Quote));
      return i;
    }
    for (FBlock& block : detail::parse_blocks_in(m_context, lines, m_depth + 1, m_level)) {
      if (Para* para = block.para(); para && para->kind == ParaKind::Normal) para->kind = ParaKind::Quote;
      m_out.push_back(std::move(block));
    }
    return i;
  }

  std::optional<size_t> table(size_t i, std::string_view t) {
    const auto aligns = align_row(m_lines[i + 1]);
    if (!aligns) return std::nullopt;
    std::vector<std::string> header = split_row(t);
    if (header.size() != aligns->size()) return std::nullopt;
    model::FTable table;
    auto make_row = [&](std::vector<std::string> texts, bool is_header) {
      std::vector<model::Cell> row;
      texts.resize(aligns->size());
      for (size_t c = 0; c < texts.size(); ++c) {
        if (!m_context.count_paragraph()) break;
        Para para;
        para.inlines = detail::parse_inlines_in(m_context, texts[c], Fmt{}, m_depth);
        para.align = (*aligns)[c];
        model::Cell cell;
        cell.header = is_header;
        cell.blocks.emplace_back(std::move(para));
        row.push_back(std::move(cell));
      }
      table.rows.push_back(std::move(row));
    };
    make_row(std::move(header), true);
    for (i += 2; i < m_lines.size() && !m_context.stopped(); ++i) {
      const std::string_view line = m_lines[i];
      if (is_blank(line) || line.find('|') == std::string_view::npos || interrupts(line)) break;
      make_row(split_row(line), false);
    }
    m_out.emplace_back(std::move(table));
    return i;
  }

  size_t list(size_t i);

  ReadContext& m_context;
  std::span<const std::string_view> m_lines;
  uint32_t m_depth;
  uint8_t m_level;
  // Lines of m_lines, whose text outlives the reader.
  std::vector<std::string_view> m_pending;
  std::vector<FBlock> m_out;
};

size_t BlockReader::list(size_t i) {
  const auto first = list_marker(detail::trim_start(m_lines[i]));
  if (!first) return i + 1;
  // An ordered list counts on from its first number (only the first
  // marker's number counts).
  model::ListInfo info{first->ordered, m_level};
  uint32_t number = first->start;
  if (info.ordered) {
    // Markdown numbers in digits at every depth, followed by the marker's
    // own delimiter.
    info.format = doc::NumFormat::Decimal;
    info.list = m_context.ordered_list(first->marker);
  }
  const uint8_t nested = static_cast<uint8_t>(std::min(m_level, MAX_NESTED_FROM) + 1);
  auto list_para = [&info](Para para) {
    para.list = info;
    return para;
  };
  while (i < m_lines.size() && !m_context.stopped()) {
    const std::string_view line = m_lines[i];
    const size_t indent = indentation(line);
    const std::string_view t = detail::trim_start(line);
    const auto marker = indent <= 3 ? list_marker(t) : std::nullopt;
    if (!marker || !same_kind(*marker, *first)) break;
    if (info.ordered) {
      info.number = number;
      if (number != UINT32_MAX) ++number;
    }
    const std::string_view rest = t.substr(marker->width);
    const size_t spaces = indentation(rest);
    const bool rest_blank = is_blank(rest);
    std::vector<std::string_view> item;
    if (rest_blank) {
      item.emplace_back();
    } else if (spaces >= 5) {
      item.push_back(rest.size() < 2 ? std::string_view() : rest.substr(1));
    } else {
      item.push_back(rest.substr(std::min<size_t>(spaces, 4)));
    }
    const size_t column = indent + marker->width + (spaces < 5 && !rest_blank ? spaces : 1);
    for (++i; i < m_lines.size(); ++i) {
      const std::string_view next = m_lines[i];
      const size_t next_indent = indentation(next);
      if (is_blank_after(next, next_indent)) {
        item.emplace_back();
        continue;
      }
      if (next_indent >= column) {
        item.push_back(next.substr(column));
        continue;
      }
      const std::string_view next_t = detail::trim_start(next);
      if (is_blank(item.back()) || interrupts(next) || list_marker(next_t)) break;
      item.push_back(next_t);
    }
    while (item.size() > 1 && item.back().empty()) item.pop_back();

    std::vector<FBlock> blocks;
    if (m_depth + 1 <= MAX_DEPTH) {
      blocks = detail::parse_blocks_in(m_context, item, m_depth + 1, nested);
    } else if (m_context.count_paragraph()) {
      m_context.report.nested_too_deep += folded_items(item);
      blocks.emplace_back(text_para(join_spaced(item), ParaKind::Normal));
    }
    if (blocks.empty() && m_context.count_paragraph()) m_out.emplace_back(list_para(Para{}));
    for (size_t b = 0; b < blocks.size(); ++b) {
      Para* para = blocks[b].para();
      if (!para) {
        m_out.push_back(std::move(blocks[b]));
        continue;
      }
      if (para->list) {
        if (b == 0 && m_context.count_paragraph()) m_out.emplace_back(list_para(Para{}));
        m_out.push_back(std::move(blocks[b]));
        continue;
      }
      Para* last = m_out.empty() ? nullptr : m_out.back().para();
      if (b != 0 && last && last->list && last->list->level == m_level) {
        // An item's further paragraphs become lines of its first.
        last->push_text("\n", Fmt{});
        std::ranges::move(para->inlines, std::back_inserter(last->inlines));
        continue;
      }
      m_out.emplace_back(list_para(std::move(*para)));
    }
  }
  return i;
}

}  // namespace

namespace detail {

std::string_view trim_start(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    const auto d = unicode::decode_utf8(s, pos);
    if (!is_white(d.cp)) break;
    pos += d.len;
  }
  return s.substr(pos);
}

std::string_view trim_end(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    // Backwards decoding splits ill-formed bytes as forwards decoding does.
    const auto d = unicode::decode_utf8_before(s, end);
    if (!is_white(d.cp)) break;
    end -= d.len;
  }
  return s.substr(0, end);
}

std::vector<FBlock> parse_blocks_in(ReadContext& context, std::span<const std::string_view> lines, uint32_t depth,
                                    uint8_t level) {
  return BlockReader(context, lines, depth, level).run();
}

}  // namespace detail

std::vector<FBlock> parse_blocks(std::span<const std::string> lines, uint32_t depth, uint8_t level) {
  ReadContext context{ReadLimits{}};
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  return detail::parse_blocks_in(context, views, depth, level);
}

model::Flow parse_with(std::string_view text, const ReadLimits& limits, ReadReport* report) {
  if (text.size() > 2 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(std::ranges::count(text, '\n')) + 1);
  size_t at = 0;
  while (true) {
    const size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    while (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(expand_tabs(line));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  ReadContext context{limits};
  model::Flow flow;
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  flow.blocks = detail::parse_blocks_in(context, views, 0, 0);
  if (flow.blocks.empty()) flow.blocks.emplace_back(Para{});
  flow.lists = std::move(context.lists);
  if (report) *report = context.report;
  return flow;
}

std::vector<std::string> ReadReport::lines() const {
  std::vector<std::string> lines;
  if (nested_too_deep > 0) {
    lines.push_back(fmt::format("{} kept as plain text: lists and quotes nested more than {} levels deep are not read "
                                "as lists and quotes",
                                nested_too_deep == 1 ? std::string("1 list item or quote")
                                                     : fmt::format("{} list items and quotes", nested_too_deep),
                                MAX_DEPTH));
  }
  if (pictures_not_loaded > 0) {
    lines.push_back((pictures_not_loaded == 1 ? std::string("1 picture") : std::to_string(pictures_not_loaded) + " pictures") +
                    " not loaded: only pictures given inline as data: URIs are read (the alternative text stands in)");
  }
  return lines;
}

model::Flow parse(std::string_view text) { return parse_with(text, ReadLimits{}); }

doc::Document import(std::string_view text) { return model::to_doc(parse(text)); }

std::expected<doc::Document, std::string> read(std::span<const uint8_t> bytes, const ReadLimits& limits,
                                               ReadReport* report) {
  if (bytes.size() > limits.source_bytes) {
    return std::unexpected(fmt::format("Markdown texts of more than {} MiB are not opened", limits.source_bytes >> 20));
  }
  ReadReport seen;
  const model::Flow flow = parse_with(txt::decode(bytes), limits, &seen);
  if (report) *report = seen;
  if (seen.over_budget) {
    return std::unexpected("documents of more than " + std::to_string(limits.max_paragraphs) +
                           " paragraphs are not opened");
  }
  return model::to_doc(flow);
}

std::optional<ListMarker> list_marker(std::string_view t) {
  ListMarker marker;
  if (t.starts_with('-') || t.starts_with('+') || t.starts_with('*')) {
    marker.marker = t[0];
  } else {
    size_t digits = 0;
    uint32_t start = 0;
    while (digits < t.size() && digits < 10 && t[digits] >= '0' && t[digits] <= '9') {
      start = start * 10 + static_cast<uint32_t>(t[digits] - '0');
      ++digits;
    }
    if (digits == 0 || digits > 9 || digits >= t.size() || (t[digits] != '.' && t[digits] != ')')) {
      return std::nullopt;
    }
    marker.width = static_cast<uint32_t>(digits + 1);
    marker.marker = t[digits];
    marker.start = start;
    marker.ordered = true;
  }
  if (marker.width < t.size() && t[marker.width] != ' ') return std::nullopt;
  return marker;
}

std::optional<std::pair<char, size_t>> fence(std::string_view t) {
  if (!t.starts_with('`') && !t.starts_with('~')) return std::nullopt;
  const char ch = t[0];
  const size_t length = std::min(t.find_first_not_of(ch), t.size());
  if (length < 3) return std::nullopt;
  if (ch == '`' && t.find('`', length) != std::string_view::npos) return std::nullopt;
  return std::pair{ch, length};
}

std::optional<std::pair<uint8_t, std::string>> atx_heading(std::string_view t) {
  const size_t hashes = std::min(t.find_first_not_of('#'), t.size());
  if (hashes < 1 || hashes > 6) return std::nullopt;
  std::string_view rest = t.substr(hashes);
  if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t') return std::nullopt;
  std::string_view text = detail::trim(rest);
  if (text.find_first_not_of('#') == std::string_view::npos) {
    text = {};
  } else {
    const size_t run = text.size() - 1 - text.find_last_not_of('#');
    if (run > 0 && text[text.size() - run - 1] == ' ') text = detail::trim_end(text.substr(0, text.size() - run));
  }
  return std::pair{static_cast<uint8_t>(hashes), std::string(text)};
}

bool interrupts(std::string_view line) {
  if (indentation(line) >= 4) return false;
  const std::string_view t = detail::trim_start(line);
  if (atx_heading(t) || is_thematic_break(t) || fence(t) || t.starts_with('>')) return true;
  const auto marker = list_marker(t);
  return marker && (!marker->ordered || marker->start == 1) && !is_blank(t.substr(marker->width));
}

namespace {

std::string join_views(std::span<const std::string_view> lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = detail::trim_start(lines[i]);
    if (i + 1 == lines.size()) {
      out += detail::trim_end(line);
    } else if (line.size() > 1 && line.ends_with("  ")) {
      out += detail::trim_end(line);
      out += '\n';
    } else if (line.ends_with('\\') && !line.ends_with("\\\\")) {
      out += line.substr(0, line.size() - 1);
      out += '\n';
    } else {
      out += detail::trim_end(line);
      out += ' ';
    }
  }
  return out;
}

}  // namespace

std::string join_lines(std::span<const std::string> lines) {
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  return join_views(views);
}

std::string expand_tabs(std::string_view line) {
  if (line.empty() || (line[0] != ' ' && line[0] != '\t') || line.find('\t') == std::string_view::npos) {
    return std::string(line);
  }
  std::string out;
  size_t column = 0;
  size_t i = 0;
  for (; i < line.size() && (line[i] == ' ' || line[i] == '\t'); ++i) {
    const size_t width = line[i] == ' ' ? 1 : 4 - column % 4;
    out.append(width, ' ');
    column += width;
  }
  out += line.substr(i);
  return out;
}

std::vector<std::string> split_row(std::string_view line) {
  std::string_view text = detail::trim(line);
  if (text.starts_with('|')) text.remove_prefix(1);
  if (text.ends_with('|') && (text.size() == 1 || text[text.size() - 2] != '\\')) text.remove_suffix(1);
  std::vector<std::string> cells;
  std::string cell;
  bool code = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (i + 1 < text.size() && text[i + 1] == '|') {
        cell += '|';
        ++i;
      } else {
        cell += '\\';
      }
    } else if (c == '`') {
      code = !code;
      cell += c;
    } else if (c == '|' && !code) {
      cells.emplace_back(detail::trim(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  cells.emplace_back(detail::trim(cell));
  return cells;
}

std::optional<std::vector<std::optional<doc::Align>>> align_row(std::string_view line) {
  if (line.find('-') == std::string_view::npos) return std::nullopt;
  std::vector<std::optional<doc::Align>> aligns;
  for (const std::string& cell : split_row(line)) {
    std::string_view c = detail::trim(cell);
    const bool left = c.starts_with(':');
    const bool right = c.ends_with(':');
    while (c.starts_with(':')) c.remove_prefix(1);
    while (c.ends_with(':')) c.remove_suffix(1);
    if (c.empty() || c.find_first_not_of('-') != std::string_view::npos) return std::nullopt;
    if (left && right) {
      aligns.emplace_back(doc::Align::Center);
    } else if (right) {
      aligns.emplace_back(doc::Align::Right);
    } else {
      aligns.emplace_back(std::nullopt);
    }
  }
  return aligns;
}

}  // namespace brivel::formats::markdown
