#include "formats/markdown/markdown_writer.h"

#include "doc/text/link.h"
#include "formats/model/from_doc.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <optional>

namespace brivel::formats::markdown {
namespace {

using model::FBlock;
using model::Fmt;
using model::Inline;
using model::Para;
using model::ParaKind;

constexpr std::string_view HARD_BREAK = "\\\n";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(text, at, hit - at);
    out += to;
  }
  out.append(text, at);
  return out;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_gap(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// --------------------------------------------------------------- inlines

enum class Mark : uint8_t { Bold, Italic, Strike };

std::string_view delimiter(Mark mark) {
  switch (mark) {
    case Mark::Bold: return "**";
    case Mark::Italic: return "*";
    case Mark::Strike: return "~~";
  }
  return {};
}

// One piece of a paragraph: a view of an inline's text with its format
// (`plain`: the white space around marked text, which the marks leave
// out), or markup written as it is (`raw`).
struct Token {
  std::string_view text;
  const Fmt* fmt = nullptr;
  bool plain = false;
  std::optional<std::string> raw;
};

void text_tokens(const Inline::Text& t, std::vector<Token>& out) {
  const Fmt& f = t.fmt;
  if (!(f.bold || f.italic || f.strike) || f.code) {
    out.push_back({t.text, &f, false, std::nullopt});
    return;
  }
  const std::string_view x = t.text;
  if (x.empty()) return;
  size_t lead = 0;
  while (lead < x.size() && is_gap(x[lead])) ++lead;
  if (lead == x.size()) {
    out.push_back({x, &f, true, std::nullopt});
    return;
  }
  size_t end = x.size();
  while (end > lead && is_gap(x[end - 1])) --end;
  if (lead > 0) out.push_back({x.substr(0, lead), &f, true, std::nullopt});
  out.push_back({x.substr(lead, end - lead), &f, false, std::nullopt});
  if (end < x.size()) out.push_back({x.substr(end), &f, true, std::nullopt});
}

// A bookmark's name kept to letters, digits and "-", ".", ":", "_".
std::string anchor_id(std::string_view name) {
  std::string out;
  for (size_t at = 0; at < name.size();) {
    const auto d = unicode::decode_utf8(name, at);
    const bool keep = unicode::is_alphabetic(d.cp) || unicode::is_numeric(d.cp) || d.cp == '-' || d.cp == '.' ||
                      d.cp == ':' || d.cp == '_';
    if (keep) out.append(name.substr(at, d.len));
    at += d.len;
  }
  return out;
}

// The characters `escape` protects with a backslash.
constexpr std::array<bool, 256> ESCAPED = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("&*<>[\\]_`|~")) table[static_cast<uint8_t>(c)] = true;
  return table;
}();

const std::optional<std::string> NO_LINK;

// The largest number an ordered list marker holds (nine digits).
constexpr uint32_t MAX_MARKER_NUMBER = 999'999'999;

// `escape` of the text appended to `out`, with a line feed written as a
// hard break and a tab as four spaces.
void append_escaped(std::string& out, std::string_view text) {
  size_t span = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool escaped = ESCAPED[static_cast<uint8_t>(c)];
    if (!escaped && c != '\n' && c != '\t' && c != '\x0C' && c != '\x0E') continue;
    out.append(text, span, i - span);
    span = i + 1;
    if (escaped) {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += HARD_BREAK;
    } else if (c == '\t') {
      out += "    ";
    }
  }
  out.append(text, span, text.size() - span);
}

// ---------------------------------------------------------------- blocks

struct BlockWriter {
  std::vector<std::string> lines;
  // Per Markdown nesting depth: whether a list is open in the current run
  // of items, its kind, the number Markdown gives its next item, and its
  // delimiter.
  std::array<bool, 9> open{};
  std::array<bool, 9> open_ordered{};
  std::array<uint32_t, 9> next{};
  std::array<char, 9> delimiter = {'.', '.', '.', '.', '.', '.', '.', '.', '.'};
  // The open items of the run that later items may nest under: the
  // document's level and the item's content column, innermost last.
  std::vector<std::pair<uint8_t, size_t>> nesting;
  bool previous_item = false;
  // The last line written is an item's marker alone, whose sub-list may
  // follow on the next line.
  bool empty_item_line = false;

  void blocks(const std::vector<FBlock>& list) {
    for (size_t i = 0; i < list.size();) {
      const Para* para = list[i].para();
      if (!para) {
        table(*list[i].table());
        previous_item = false;
        ++i;
        continue;
      }
      if (para->kind == ParaKind::Code && !para->list) {
        i = code_block(list, i);
        previous_item = false;
        continue;
      }
      const bool next_is_item = i + 1 < list.size() && list[i + 1].para() && list[i + 1].para()->list;
      if (para->list) {
        item(*para, next_is_item);
        previous_item = true;
      } else {
        paragraph(*para);
        previous_item = false;
      }
      ++i;
    }
  }

  size_t code_block(const std::vector<FBlock>& list, size_t i) {
    std::vector<std::string> code;
    for (; i < list.size(); ++i) {
      const Para* p = list[i].para();
      if (!p || p->kind != ParaKind::Code || p->list) break;
      code.push_back(p->text());
    }
    size_t width = 0;
    for (const std::string& line : code) width = std::max<size_t>(width, std::ranges::count(line, '`'));
    const std::string fence(std::clamp<size_t>(width + 1, 3, 64), '`');
    lines.push_back(fence);
    for (std::string& line : code) lines.push_back(std::move(line));
    lines.push_back(fence);
    lines.emplace_back();
    return i;
  }

  void paragraph(const Para& para) {
    const std::string text = inlines_md(para.inlines);
    switch (para.kind) {
      case ParaKind::Heading: {
        const size_t level = std::clamp<size_t>(para.level, 1, 6);
        lines.push_back(std::string(level, '#') + " " + replace_all(text, HARD_BREAK, " "));
        break;
      }
      case ParaKind::Title:
        lines.push_back("# " + replace_all(text, HARD_BREAK, " "));
        break;
      case ParaKind::Quote:
        lines.push_back("> " + replace_all(escape_line_start(text), HARD_BREAK, "\\\n> "));
        break;
      case ParaKind::Rule:
        lines.emplace_back("---");
        break;
      case ParaKind::Normal:
      case ParaKind::Code:
        if (text.empty()) return;
        lines.push_back(escape_line_start(text));
        break;
    }
    lines.emplace_back();
  }

  // An item: an ordered one writes its number where a list starts (only the
  // first number of a list counts in Markdown); a number its list would
  // not give starts a new list, told apart by the other delimiter.
  void item(const Para& para, bool next_is_item) {
    const model::ListInfo& info = *para.list;
    const uint8_t level = std::min<uint8_t>(info.level, 8);
    if (!previous_item) {
      nesting.clear();
      open.fill(false);
      empty_item_line = false;
    }
    // Markdown nests an item only under an item: its depth is the number of
    // open items of shallower levels, and it stands at the content column
    // of the innermost (past its marker, however wide its number).
    while (!nesting.empty() && nesting.back().first >= level) nesting.pop_back();
    const size_t d = std::min<size_t>(nesting.size(), 8);
    const size_t column = nesting.empty() ? 0 : nesting.back().second;
    for (size_t k = d + 1; k < open.size(); ++k) open[k] = false;
    if (info.unnumbered()) {
      unnumbered_item(para, d, column);
      return;
    }
    // A marker holds at most nine digits: an item numbered past them is
    // written as a bullet (its number is said to be left out), so that it
    // stays an item of its own.
    bool ordered = info.ordered;
    if (ordered && info.number.value_or(open[d] && open_ordered[d] ? next[d] : 1) > MAX_MARKER_NUMBER) ordered = false;
    bool fresh = !open[d] || open_ordered[d] != ordered;
    if (!fresh && ordered && info.number && *info.number != next[d]) {
      fresh = true;
      delimiter[d] = delimiter[d] == '.' ? ')' : '.';
    }
    if (fresh) {
      open[d] = true;
      open_ordered[d] = ordered;
      next[d] = ordered ? info.number.value_or(1) : 1;
    }
    const uint32_t number = next[d];
    if (next[d] != UINT32_MAX) next[d] += 1;
    const std::string marker = ordered ? std::to_string(number) + delimiter[d] : "-";
    nesting.emplace_back(level, column + marker.size() + 1);
    const std::string indent(column, ' ');
    const std::string continuation(nesting.back().second, ' ');
    const std::string text = para.kind == ParaKind::Code
                                 ? code_span(para.text())
                                 : replace_all(inlines_md(para.inlines), HARD_BREAK, std::string(HARD_BREAK) + continuation);
    // An empty item, or a list starting at another number than 1, cannot
    // interrupt the text of the item before it: a blank line ends that text.
    // After an empty item there is no text to end, and a blank line there
    // would end the empty item itself, cutting it from its sub-list.
    if ((text.empty() || (fresh && ordered && number != 1)) && !lines.empty() && !lines.back().empty() &&
        !empty_item_line) {
      lines.emplace_back();
    }
    std::string line = indent + marker + " " + text;
    while (!line.empty()) {
      const auto last = unicode::decode_utf8_before(line, line.size());
      if (!unicode::is_white_space(last.cp)) break;
      line.resize(line.size() - last.len);
    }
    lines.push_back(std::move(line));
    empty_item_line = text.empty() && next_is_item;
    if (!next_is_item) lines.emplace_back();
  }

  // An item at a level numbered none has no marker: its level's literal
  // text and its own as a paragraph of the item it stands under (at that
  // item's content column, a blank line before so it does not join that
  // item's text), which ends the lists deeper than that item.
  void unnumbered_item(const Para& para, size_t d, size_t column) {
    for (size_t k = d; k < open.size(); ++k) open[k] = false;
    const std::string continuation(column, ' ');
    std::string text = para.kind == ParaKind::Code ? code_span(para.text()) : inlines_md(para.inlines);
    if (!para.list_label.empty()) {
      std::string label = escape(para.list_label);
      std::ranges::replace(label, '\n', ' ');
      std::ranges::replace(label, '\t', ' ');
      text = text.empty() || label.back() == ' ' ? label + text : label + " " + text;
    }
    text = replace_all(escape_line_start(std::move(text)), HARD_BREAK, std::string(HARD_BREAK) + continuation);
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    empty_item_line = false;
    if (text.empty()) return;
    lines.push_back(continuation + text);
    lines.emplace_back();
  }

  static std::string cell_text(const model::Cell& cell) {
    if (cell.covered) return {};
    std::string out;
    bool first = true;
    for (const FBlock& block : cell.blocks) {
      if (!first) out += "<br>";
      first = false;
      if (const Para* p = block.para()) {
        out += replace_all(inlines_md(p->inlines), HARD_BREAK, "<br>");
      } else {
        std::string nested;
        for (const auto& row : block.table()->rows) {
          for (const model::Cell& c : row) {
            if (!nested.empty()) nested += ' ';
            nested += c.text();
          }
        }
        out += escape(nested);
      }
    }
    std::ranges::replace(out, '\n', ' ');
    return out;
  }

  static std::string row_line(const std::vector<std::string>& cells) {
    std::string line = "| ";
    for (size_t k = 0; k < cells.size(); ++k) {
      if (k > 0) line += " | ";
      line += cells[k];
    }
    return line + " |";
  }

  void table(const model::FTable& table) {
    if (table.rows.empty()) {
      lines.emplace_back();
      return;
    }
    size_t columns = 1;
    for (const auto& row : table.rows) {
      size_t sum = 0;
      for (const model::Cell& cell : row) sum += model::grid_span(cell.colspan);
      columns = std::max(columns, sum);
    }
    auto row_texts = [&](const std::vector<model::Cell>& row) {
      std::vector<std::string> texts;
      for (const model::Cell& cell : row) {
        texts.push_back(cell_text(cell));
        for (uint32_t k = 1; k < model::grid_span(cell.colspan); ++k) texts.emplace_back();
      }
      texts.resize(columns);
      return texts;
    };
    lines.push_back(row_line(row_texts(table.rows[0])));
    std::vector<std::string> aligns;
    for (const model::Cell& cell : table.rows[0]) {
      std::optional<doc::Align> align;
      for (const FBlock& block : cell.blocks) {
        if (const Para* p = block.para()) {
          align = p->align;
          break;
        }
      }
      aligns.emplace_back(align == doc::Align::Center ? ":---:" : align == doc::Align::Right ? "---:" : "---");
      for (uint32_t k = 1; k < model::grid_span(cell.colspan); ++k) aligns.emplace_back("---");
    }
    aligns.resize(std::max(aligns.size(), columns), "---");
    aligns.resize(columns);
    lines.push_back(row_line(aligns));
    for (size_t r = 1; r < table.rows.size(); ++r) lines.push_back(row_line(row_texts(table.rows[r])));
    lines.emplace_back();
  }
};

}  // namespace

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    if (ESCAPED[static_cast<uint8_t>(c)]) out += '\\';
    if (c != '\x0C' && c != '\x0E') out += c;
  }
  return out;
}

std::string escape_line_start(std::string line) {
  std::string t(unicode::trim_start(line));
  if (t.empty()) return t;
  bool digits = false;
  bool protect = t[0] == '#' || t[0] == '>' || t[0] == '=' || t == "+" || t == "-" || t.starts_with("- ") ||
                 t.starts_with("+ ");
  if (!protect && (t[0] == '*' || t[0] == '-' || t[0] == '_')) {
    size_t count = 0;
    bool only = true;
    for (const char c : t) {
      if (c == t[0]) ++count;
      else if (c != ' ' && c != '\t') only = false;
    }
    protect = only && count >= 3;
  }
  if (!protect && is_ascii_digit(t[0])) {
    size_t k = 0;
    while (k < t.size() && is_ascii_digit(t[k])) ++k;
    if (k < t.size() && (t[k] == '.' || t[k] == ')')) {
      protect = k + 1 == t.size() || t[k + 1] == ' ';
      digits = protect;
    }
  }
  if (!protect) return t;
  if (digits) {
    t.insert(t.find_first_of(".)"), 1, '\\');
    return t;
  }
  return "\\" + t;
}

std::string code_span(std::string_view text) {
  size_t longest = 0;
  for (size_t at = 0; at < text.size();) {
    size_t run = 0;
    while (at + run < text.size() && text[at + run] == '`') ++run;
    longest = std::max(longest, run);
    at += run == 0 ? 1 : run;
  }
  const std::string fence(longest + 1, '`');
  bool white_only = true;
  for (size_t at = 0; at < text.size();) {
    const auto d = unicode::decode_utf8(text, at);
    if (!unicode::is_white_space(d.cp)) white_only = false;
    at += d.len;
  }
  const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`' ||
                                     (text.front() == ' ' && text.back() == ' ' && !white_only));
  const std::string padding = pad ? " " : "";
  return fence + padding + std::string(text) + padding + fence;
}

std::string link_target(std::string_view target) {
  if (target.find_first_of("<>() ") == std::string_view::npos) return std::string(target);
  std::string out = "<";
  for (const char c : target) {
    if (c != '\n' && c != '<' && c != '>') out += c;
  }
  return out + ">";
}

std::string inlines_md(const std::vector<Inline>& given) {
  std::vector<Inline> storage;
  const std::vector<Inline>& inlines = model::equations_as_text(given, storage);
  std::vector<Token> tokens;
  for (const Inline& in : inlines) {
    if (const auto* t = in.as<Inline::Text>()) {
      text_tokens(*t, tokens);
    } else if (const auto* image = in.as<Inline::Image>()) {
      tokens.push_back({{}, nullptr, false, "![" + escape(image->img.alt) + "](image." + image->img.ext + ")"});
    } else if (const auto* mark = in.as<Inline::Bookmark>()) {
      tokens.push_back({{}, nullptr, false, "<a id=\"" + anchor_id(mark->name) + "\"></a>"});
    } else if (const auto* alt = in.as<Inline::AltText>()) {
      tokens.push_back({{}, nullptr, false, "![" + escape(alt->text) + "]()"});
    }
  }

  std::string out;
  std::vector<Mark> open;
  std::optional<std::string> open_link;
  auto close_marks = [&](size_t keep) {
    while (open.size() > keep) {
      out += delimiter(open.back());
      open.pop_back();
    }
  };
  auto close_link = [&] {
    if (!open_link) return;
    out += "](" + link_target(*open_link) + ")";
    open_link.reset();
  };
  for (const Token& token : tokens) {
    if (token.raw) {
      close_marks(0);
      close_link();
      out += *token.raw;
      continue;
    }
    const Fmt& fmt = *token.fmt;
    const std::optional<std::string>* link = &fmt.link;
    if (fmt.link && !doc::link::is_safe_href(*fmt.link)) link = &NO_LINK;
    const bool changed = *link != open_link;
    if (changed) {
      close_marks(0);
      close_link();
    }
    if (changed && *link) {
      out += "[";
      open_link = *link;
    }
    std::array<Mark, 3> wanted{};
    size_t wanted_count = 0;
    if (!token.plain) {
      if (fmt.bold) wanted[wanted_count++] = Mark::Bold;
      if (fmt.italic) wanted[wanted_count++] = Mark::Italic;
      if (fmt.strike) wanted[wanted_count++] = Mark::Strike;
    }
    const auto wanted_end = wanted.begin() + static_cast<ptrdiff_t>(wanted_count);
    size_t kept = 0;
    while (kept < open.size() && std::find(wanted.begin(), wanted_end, open[kept]) != wanted_end) ++kept;
    close_marks(kept);
    for (auto mark = wanted.begin(); mark != wanted_end; ++mark) {
      if (std::ranges::find(open, *mark) != open.end()) continue;
      out += delimiter(*mark);
      open.push_back(*mark);
    }
    if (fmt.code) {
      out += code_span(token.text);
    } else {
      append_escaped(out, token.text);
    }
  }
  close_marks(0);
  close_link();
  return out;
}

std::string write_flow(const std::vector<FBlock>& blocks) {
  BlockWriter writer;
  writer.blocks(blocks);
  std::string text;
  size_t size = 0;
  for (const std::string& line : writer.lines) size += line.size() + 1;
  text.reserve(size + 1);
  for (size_t k = 0; k < writer.lines.size(); ++k) {
    if (k > 0) text += '\n';
    text += writer.lines[k];
  }
  while (text.size() >= 2 && text.ends_with("\n\n")) text.pop_back();
  if (text.empty() || text.back() != '\n') text += '\n';
  return text;
}

std::string export_doc(const doc::Document& document) { return write_flow(model::from_doc(document).blocks); }

}  // namespace brivel::formats::markdown
