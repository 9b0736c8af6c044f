#include "formats/latex/latex_writer.h"

#include "formats/latex/latex_chars.h"
#include "formats/latex/latex_math.h"
#include "formats/model/from_doc.h"
#include "formats/model/list_plan.h"
#include "unicode/normalize.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace brivel::formats::latex {
namespace {

constexpr std::string_view HOME_PAGE = "https://brivel.org";

/// The text width the table columns are fitted to, points.
constexpr float TEXT_WIDTH = 345;
/// What a column loses to its padding (two \tabcolsep), points.
constexpr float COLUMN_PADDING = 12;
/// The largest font size written, points (what a document can hold).
constexpr float MAX_FONT_SIZE = 1638;
/// Lists nest at most this deep (LaTeX's own limit).
constexpr size_t MAX_LIST_DEPTH = 4;

enum class ListKind : uint8_t { Itemize, Enumerate };

std::string_view env_name(ListKind kind) { return kind == ListKind::Itemize ? "itemize" : "enumerate"; }

struct Packages {
  bool ulem = false;
  bool xcolor = false;
  bool multirow = false;
  bool math = false;

  void add(const Packages& other) {
    ulem = ulem || other.ulem;
    xcolor = xcolor || other.xcolor;
    multirow = multirow || other.multirow;
    math = math || other.math;
  }
};

// An open list: its kind, whether an item has been written in it, and the
// number LaTeX gives its next item.
struct OpenList {
  ListKind kind;
  bool has_item = false;
  uint32_t next = 1;
};

// LaTeX's counter of an enumerate nested in `enumerates` - 1 others.
std::string_view enum_counter(size_t enumerates) {
  constexpr std::array<std::string_view, 4> NAMES = {"enumi", "enumii", "enumiii", "enumiv"};
  return NAMES[std::clamp<size_t>(enumerates, 1, NAMES.size()) - 1];
}

// The label LaTeX prints for an item numbered `n` in an enumerate nested in
// `enumerates` - 1 others ("4.", "(d)", "iv.", "D."); none where its counter
// cannot print it: letters stop at 26 and print no 0, roman numerals grow
// past reading, and a counter holds no number above 2^31 - 1.
std::optional<std::string> latex_label(size_t enumerates, uint32_t n) {
  if (n > 2147483647u) return std::nullopt;
  const size_t depth = std::clamp<size_t>(enumerates, 1, 4);
  // Only digits print a 0.
  if (n == 0 && depth != 1) return std::nullopt;
  switch (depth) {
    case 1:
      return std::to_string(n) + ".";
    case 2:
      if (n > 26) return std::nullopt;
      return std::string("(") + static_cast<char>('a' + n - 1) + ")";
    case 3:
      if (n > 3999) return std::nullopt;
      return doc::format(doc::NumFormat::LowerRoman, n) + ".";
    default:
      if (n > 26) return std::nullopt;
      return std::string(1, static_cast<char>('A' + n - 1)) + ".";
  }
}

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  if (!text.empty() && (static_cast<uint8_t>(text.front()) >= 0x80 || static_cast<uint8_t>(text.back()) >= 0x80)) {
    return unicode::trim(text);
  }
  return text;
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  if (!text.empty() && static_cast<uint8_t>(text.back()) >= 0x80) return unicode::trim_end(text);
  return text;
}

bool is_blank(std::string_view text) { return trim(text).empty(); }

void indent(std::string& out, size_t depth) { out.append(2 * depth, ' '); }

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string heading_command(uint8_t level) {
  switch (level) {
    case 0:
    case 1:
      return "section";
    case 2:
      return "subsection";
    case 3:
      return "subsubsection";
    case 4:
      return "paragraph";
    default:
      return "subparagraph";
  }
}

class Writer {
 public:
  std::optional<size_t> title;
  std::string out;
  uint32_t depth = 0;
  Packages packages;
  bool in_cell = false;
  // Where the characters left out of text and of equations are collected,
  // when the caller asks for them.
  std::vector<char32_t>* text_lost = nullptr;
  std::vector<char32_t>* math_lost = nullptr;

  std::string_view separator() const { return in_cell ? "\\par\n" : "\n\n"; }
  LineBreak line_break() const { return in_cell ? LineBreak::Cell : LineBreak::Text; }
  /// escape_text, noting what it leaves out and the math it needs.
  std::string escape(std::string_view text, LineBreak breaks);

  void blocks(const std::vector<model::FBlock>& blocks);
  std::string inlines(const std::vector<model::Inline>& inlines);

 private:
  void close_list(std::vector<OpenList>& stack);
  void page_break(const model::Para& para);
  void list_item(const model::Para& para, std::vector<OpenList>& stack);
  void paragraph(const model::Para& para, size_t index);
  void code(const std::vector<std::string>& lines);
  void table(const model::FTable& table);
  std::string cell(const model::Cell& cell, size_t start, size_t span, const std::vector<float>& widths);
  void text_inline(const model::Inline::Text& item, std::string& out);
};

std::string Writer::escape(std::string_view text, LineBreak breaks) {
  TextNotes notes;
  std::string out = escape_text(text, breaks, &notes);
  packages.math = packages.math || notes.math;
  if (text_lost) text_lost->insert(text_lost->end(), notes.left_out.begin(), notes.left_out.end());
  return out;
}

void Writer::close_list(std::vector<OpenList>& stack) {
  const ListKind kind = stack.back().kind;
  stack.pop_back();
  indent(out, stack.size());
  out += "\\end{";
  out += env_name(kind);
  out += "}\n";
  if (stack.empty() && !in_cell) out += '\n';
}

void Writer::page_break(const model::Para& para) {
  if (para.page_break && !in_cell) out += "\\clearpage\n\n";
}

void Writer::list_item(const model::Para& para, std::vector<OpenList>& stack) {
  const size_t target = std::min<size_t>(para.list->level, MAX_LIST_DEPTH - 1) + 1;
  const ListKind kind = para.list->ordered ? ListKind::Enumerate : ListKind::Itemize;
  while (stack.size() > target) close_list(stack);
  if (stack.size() == target && stack.back().kind != kind) close_list(stack);
  while (stack.size() < target) {
    // A list nested in a list that has no item yet needs one to hang on:
    // LaTeX stops at a list that begins without an \item. It has no label,
    // as it stands for no item of the document's (and takes no number).
    if (!stack.empty() && !stack.back().has_item) {
      indent(out, stack.size());
      out += "\\item[]\n";
      stack.back().has_item = true;
    }
    indent(out, stack.size());
    out += "\\begin{";
    out += env_name(kind);
    out += "}\n";
    stack.push_back({kind, false, 1});
  }
  const std::string text(trim(inlines(para.inlines)));
  page_break(para);
  // Every run of items is an environment of its own, which LaTeX counts
  // from 1: an item numbered otherwise (a list going on after a paragraph,
  // or started elsewhere) sets the counter to show its number. An item
  // whose label LaTeX would print otherwise than the document (another
  // format, or a number its counter cannot print) states its label, and
  // leaves the counter alone.
  OpenList& list = stack.back();
  std::optional<std::string> own_label;
  if (kind == ListKind::Enumerate && para.list->number) {
    const uint32_t number = *para.list->number;
    const size_t enumerates = static_cast<size_t>(
        std::ranges::count_if(stack, [](const OpenList& open) { return open.kind == ListKind::Enumerate; }));
    const std::optional<std::string> printed = latex_label(enumerates, number);
    if (!para.list_label.empty() && printed != para.list_label) {
      own_label = para.list_label;
    } else if (!printed) {
      own_label = doc::format(model::list_format(para.list->format, para.list->level), number) + ".";
    }
    if (!own_label) {
      if (number != list.next) {
        indent(out, stack.size());
        out += "\\setcounter{";
        out += enum_counter(enumerates);
        out += "}{";
        out += std::to_string(static_cast<int64_t>(number) - 1);
        out += "}\n";
      }
      list.next = number;
    }
  }
  if (!own_label && list.next != UINT32_MAX) ++list.next;
  indent(out, stack.size());
  if (own_label) {
    out += "\\item[{";
    out += escape(*own_label, line_break());
    out += "}] ";
  } else {
    out += "\\item ";
  }
  // A bracket first would be read as the item's label.
  if (text.starts_with('[')) out += "{}";
  out += text;
  out += '\n';
  list.has_item = true;
}

void Writer::paragraph(const model::Para& para, size_t index) {
  page_break(para);
  if (para.kind == model::ParaKind::Rule) {
    out += "\\noindent\\rule{\\linewidth}{0.4pt}\n\n";
    return;
  }
  if (title && *title == index && depth == 0) {
    out += "\\maketitle\n\n";
    return;
  }
  std::string text(trim(inlines(para.inlines)));
  if (text.empty()) return;
  switch (para.kind) {
    case model::ParaKind::Heading:
      if (in_cell) {
        out += "\\textbf{";
        out += text;
        out += '}';
        out += separator();
        return;
      }
      replace_all(text, "\\\\\n", " ");
      out += '\\';
      out += heading_command(para.level);
      out += "*{";
      out += text;
      out += "}\n\n";
      return;
    case model::ParaKind::Title:
      out += "\\begin{center}\n{\\LARGE ";
      out += text;
      out += "\\par}\n\\end{center}\n\n";
      return;
    default:
      break;
  }
  const doc::Align align = para.align.value_or(doc::Align::Left);
  if (align == doc::Align::Center || align == doc::Align::Right) {
    const std::string_view env = align == doc::Align::Center ? "center" : "flushright";
    out += "\\begin{";
    out += env;
    out += "}\n";
    out += text;
    out += "\n\\end{";
    out += env;
    out += "}\n\n";
    return;
  }
  out += text;
  out += separator();
}

void Writer::code(const std::vector<std::string>& lines) {
  if (in_cell) {
    for (size_t k = 0; k < lines.size(); ++k) {
      // "\\" would end the table's row.
      if (k > 0) out += "\\newline\n";
      std::string line = lines[k];
      replace_all(line, " ", "\u00A0");
      out += "\\texttt{";
      out += escape(line, LineBreak::Cell);
      out += '}';
    }
    out += "\\par\n";
    return;
  }
  out += "\\begin{verbatim}\n";
  for (const std::string& line : lines) {
    std::string kept;
    kept.reserve(line.size());
    for (size_t k = 0; k < line.size();) {
      const unicode::Decoded d = unicode::decode_utf8(line, k);
      const bool control = (d.cp < 0x20 && d.cp != '\t' && d.cp != '\n') || (d.cp >= 0x7F && d.cp <= 0x9F);
      // Verbatim text has no accent commands: a character the fonts lack
      // is left out.
      if (d.cp >= 0x80 && !control && !text_sets(d.cp)) {
        if (text_lost) text_lost->push_back(d.cp);
      } else if (!control) {
        kept.append(line, k, d.len);
      }
      k += d.len;
    }
    replace_all(kept, "\\end{verbatim}", "\\end {verbatim}");
    out += kept;
    out += '\n';
  }
  out += "\\end{verbatim}\n\n";
}

void Writer::blocks(const std::vector<model::FBlock>& blocks) {
  std::vector<OpenList> stack;
  size_t k = 0;
  while (k < blocks.size()) {
    const model::Para* para = blocks[k].para();
    if (!para || !para->list) {
      while (!stack.empty()) close_list(stack);
    }
    if (!para) {
      table(*blocks[k].table());
      ++k;
      continue;
    }
    if (para->list) {
      list_item(*para, stack);
      ++k;
      continue;
    }
    const auto run_of = [&](model::ParaKind kind) {
      size_t end = k;
      while (end < blocks.size()) {
        const model::Para* next = blocks[end].para();
        if (!next || next->kind != kind || next->list) break;
        ++end;
      }
      return end;
    };
    if (para->kind == model::ParaKind::Quote) {
      const size_t end = run_of(model::ParaKind::Quote);
      std::string joined;
      for (size_t j = k; j < end; ++j) {
        const std::string text(trim(inlines(blocks[j].para()->inlines)));
        if (text.empty()) continue;
        if (!joined.empty()) joined += separator();
        joined += text;
      }
      page_break(*para);
      out += "\\begin{quote}\n";
      out += joined;
      out += "\n\\end{quote}\n\n";
      k = end;
      continue;
    }
    if (para->kind == model::ParaKind::Code) {
      const size_t end = run_of(model::ParaKind::Code);
      std::vector<std::string> lines;
      lines.reserve(end - k);
      for (size_t j = k; j < end; ++j) lines.push_back(blocks[j].para()->text());
      page_break(*para);
      code(lines);
      k = end;
      continue;
    }
    paragraph(*para, k);
    ++k;
  }
  while (!stack.empty()) close_list(stack);
}

void Writer::table(const model::FTable& table) {
  const size_t cols = std::clamp<size_t>(table.cols(), 1, model::MAX_FLOW_COLS);
  std::vector<float> widths;
  const bool given = table.widths.size() == cols &&
                     std::ranges::all_of(table.widths, [](float w) { return std::isfinite(w) && w > 1; });
  if (given) {
    widths = table.widths;
    float sum = 0;
    for (const float w : widths) sum += w;
    if (sum > TEXT_WIDTH) {
      for (float& w : widths) w = w * TEXT_WIDTH / sum;
    }
  } else {
    widths.assign(cols, TEXT_WIDTH / static_cast<float>(cols));
  }
  out += "\\noindent\\begin{tabular}{|";
  for (const float w : widths) {
    out += "p{";
    out += num(std::max(w - COLUMN_PADDING, COLUMN_PADDING));
    out += "pt}|";
  }
  out += "}\n\\hline\n";
  for (const std::vector<model::Cell>& row : table.rows) {
    if (row.empty()) continue;
    size_t start = 0;
    for (size_t c = 0; c < row.size(); ++c) {
      const size_t left = start < cols ? cols - start : 0;
      const size_t span = std::max<size_t>(std::min<size_t>(model::grid_span(row[c].colspan), left), 1);
      if (c > 0) out += " & ";
      out += cell(row[c], start, span, widths);
      start += span;
    }
    out += " \\\\\n\\hline\n";
  }
  out += "\\end{tabular}\n";
  out += in_cell ? "\\par\n" : "\n";
}

std::string Writer::cell(const model::Cell& cell, size_t start, size_t span, const std::vector<float>& widths) {
  std::string content;
  if (cell.covered) {
    // Nothing: the cell above spans it.
  } else if (depth >= model::MAX_FLOW_TABLE_DEPTH) {
    content = escape(cell.text(), LineBreak::Cell);
  } else {
    Writer inner;
    inner.depth = depth + 1;
    inner.in_cell = true;
    inner.text_lost = text_lost;
    inner.math_lost = math_lost;
    inner.blocks(cell.blocks);
    packages.add(inner.packages);
    content = std::move(inner.out);
  }
  std::string_view kept = trim(content);
  while (kept.ends_with("\\par")) kept.remove_suffix(4);
  kept = trim(kept);
  // A tabular cell may not hold a blank line.
  std::string text;
  for (size_t at = 0; at <= kept.size();) {
    const size_t feed = std::min(kept.find('\n', at), kept.size());
    const std::string_view line = kept.substr(at, feed - at);
    if (!is_blank(line)) {
      if (!text.empty()) text += '\n';
      text += line;
    }
    at = feed + 1;
  }
  const uint32_t rows = cell.rowspan == 0 ? 1 : cell.rowspan;
  if (rows >= 2 && !cell.covered) {
    packages.multirow = true;
    text = "\\multirow{" + std::to_string(std::min(rows, model::MAX_FLOW_ROWSPAN)) + "}{=}{" + text + "}";
  }
  if (cell.shading) {
    packages.xcolor = true;
    text = "\\cellcolor[HTML]{" + cell.shading->hex() + "}" + text;
  }
  if (span > 1) {
    float width = 0;
    for (size_t k = start; k < start + span && k < widths.size(); ++k) width += widths[k];
    std::string wrapped = "\\multicolumn{" + std::to_string(span) + "}{";
    if (start == 0) wrapped += '|';
    wrapped += "p{" + num(std::max(width - COLUMN_PADDING, COLUMN_PADDING)) + "pt}|}{" + text + "}";
    text = std::move(wrapped);
  }
  return text;
}

void Writer::text_inline(const model::Inline::Text& item, std::string& out) {
  const model::Fmt& f = item.fmt;
  std::string text;
  if (f.code) {
    std::string spaced = item.text;
    replace_all(spaced, " ", "\u00A0");
    text = escape(spaced, line_break());
  } else {
    text = escape(item.text, line_break());
  }
  if (text.empty()) return;
  const auto wrap = [&text](std::string_view before, std::string_view after) {
    text.insert(0, before);
    text += after;
  };
  if (f.code) wrap("\\texttt{", "}");
  if (f.superscript) wrap("\\textsuperscript{", "}");
  else if (f.subscript) wrap("\\textsubscript{", "}");
  if (f.bold) wrap("\\textbf{", "}");
  if (f.italic) wrap("\\textit{", "}");
  if (f.underline) {
    packages.ulem = true;
    wrap("\\uline{", "}");
  }
  if (f.strike) {
    packages.ulem = true;
    wrap("\\sout{", "}");
  }
  if (f.color && *f.color != doc::Rgb{0, 0, 0}) {
    packages.xcolor = true;
    wrap("\\textcolor[HTML]{" + f.color->hex() + "}{", "}");
  }
  if (f.size && std::isfinite(*f.size) && *f.size >= 1 && *f.size <= MAX_FONT_SIZE) {
    const float leading = *f.size * 1.2f;
    wrap("{\\fontsize{" + num(*f.size) + "}{" + num(leading) + "}\\selectfont ", "}");
  }
  if (f.link && !f.link->empty()) {
    if (f.link->starts_with('#')) wrap("\\hyperlink{" + escape_url(std::string_view(*f.link).substr(1)) + "}{", "}");
    else wrap("\\href{" + escape_url(*f.link) + "}{", "}");
  }
  out += text;
}

std::string Writer::inlines(const std::vector<model::Inline>& inlines) {
  std::string out;
  for (const model::Inline& item : inlines) {
    if (const auto* text = item.as<model::Inline::Text>()) {
      text_inline(*text, out);
    } else if (const auto* image = item.as<model::Inline::Image>()) {
      const std::string_view alt = trim(image->img.alt);
      const std::string label = alt.empty() ? std::string("Picture") : "Picture: " + std::string(alt);
      out += "\\textit{[";
      out += escape(label, line_break());
      out += "]}";
    } else if (const auto* mark = item.as<model::Inline::Bookmark>()) {
      out += "\\hypertarget{";
      out += escape_url(mark->name);
      out += "}{}";
    } else if (const auto* equation = item.as<model::Inline::Equation>()) {
      packages.math = true;
      std::string math;
      if (equation->normal.empty()) {
        math = linear_to_latex_at(equation->text, 0, math_lost);
      } else {
        // Normal text is set as text, with the accents and the letters
        // left out of paragraphs, not as math letters.
        std::vector<std::string> normal;
        normal.reserve(equation->normal.size());
        for (std::string text : equation->normal) {
          // A line break has no place in one line of text.
          std::ranges::replace(text, '\n', ' ');
          normal.push_back("\\text{" + escape(text, LineBreak::Text) + "}");
        }
        math = linear_to_latex_at(equation->marked, 0, math_lost, normal);
      }
      if (equation->display && !in_cell) {
        out += "\n\\[ ";
        out += math;
        out += " \\]\n";
      } else if (!math.empty()) {
        // An empty "$$" would open display math instead.
        out += '$';
        out += math;
        out += '$';
      }
    }
    // A picture known only by its description writes nothing.
  }
  return out;
}

bool is_title(const model::FBlock& block) {
  const model::Para* para = block.para();
  if (!para || para->kind != model::ParaKind::Title) return false;
  return std::ranges::any_of(para->inlines, [](const model::Inline& item) {
    const auto* text = item.as<model::Inline::Text>();
    return !text || !text->text.empty();
  });
}

void append_meta(Writer& writer, std::string& out, std::string_view key, std::string_view value, bool& any) {
  value = trim(value);
  if (value.empty()) return;
  out += any ? ", " : "";
  any = true;
  out += key;
  out += "={";
  out += writer.escape(value, LineBreak::Text);
  out += '}';
}

}  // namespace

std::string num(float value) {
  const float rounded = std::round(value * 100.0f) / 100.0f;
  std::array<char, 64> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buffer.data(), end);
}

namespace {

// The ASCII characters escape_text copies as they are, whatever comes
// before them.
constexpr std::array<bool, 128> plain_ascii() {
  std::array<bool, 128> plain{};
  for (size_t c = 0x20; c < 0x7F; ++c) plain[c] = true;
  for (const char c : std::string_view("#$%&_{}\\^~`<>|'-[")) plain[static_cast<uint8_t>(c)] = false;
  return plain;
}
constexpr std::array<bool, 128> PLAIN = plain_ascii();

}  // namespace

namespace {

// A character with the combining marks after it, as LaTeX text: composed,
// or with accent commands, or as math; what cannot be set is added to
// `notes`.
std::string set_cluster(std::u32string_view cluster, TextNotes* notes) {
  if (std::optional<std::string> accented = accented_text(cluster)) return std::move(*accented);
  std::string out;
  const char32_t base = cluster.front();
  // A Latin letter whose marks the accent commands cannot place ("ṓ")
  // is left out rather than set in math italics.
  const std::u32string parts = unicode::canonical_decomposition(base);
  const bool latin = parts.size() > 1 && parts.front() < 0x80;
  if (text_sets(base)) {
    unicode::append_utf8(out, base);
  } else if (std::optional<std::string> math = latin ? std::nullopt : math_form(base)) {
    if (!math->empty()) {
      out = "\\ensuremath{" + *math + "}";
      if (notes) notes->math = true;
    }
  } else if (notes) {
    notes->left_out.push_back(base);
  }
  if (notes) notes->left_out.insert(notes->left_out.end(), cluster.begin() + 1, cluster.end());
  return out;
}

}  // namespace

std::string escape_text(std::string_view text, LineBreak line_break, TextNotes* notes) {
  const std::string_view break_command = line_break == LineBreak::Cell ? "\\newline\n" : "\\\\\n";
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Something visible written since the start or the last line break.
  bool written = false;
  // Just after a line break, with only spaces since: "\\" would take a "["
  // that follows for the start of its optional argument.
  bool after_break = false;
  char32_t previous = 0;
  for (size_t k = 0; k < text.size();) {
    // Letters, digits and the plain signs go straight through, but for a
    // last one that combining marks follow: it is set with them.
    if (const auto b = static_cast<uint8_t>(text[k]); b < 0x80 && PLAIN[b]) {
      size_t stop = k + 1;
      while (stop < text.size() && static_cast<uint8_t>(text[stop]) < 0x80 && PLAIN[static_cast<uint8_t>(text[stop])]) {
        ++stop;
      }
      if (stop < text.size() && static_cast<uint8_t>(text[stop]) >= 0x80 &&
          unicode::is_nonspacing_mark(unicode::decode_utf8(text, stop).cp)) {
        --stop;
      }
      if (stop > k) {
        out.append(text, k, stop - k);
        previous = static_cast<char32_t>(text[stop - 1]);
        // Only spaces leave the line as empty as it was.
        if (text.find_first_not_of(' ', k) < stop) {
          written = true;
          after_break = false;
        }
        k = stop;
        continue;
      }
    }
    const unicode::Decoded d = unicode::decode_utf8(text, k);
    const char32_t c = d.cp;
    const std::string_view raw = text.substr(k, d.len);
    k += d.len;
    const char32_t before = previous;
    previous = c;
    const auto escape = [&](std::string_view sequence) {
      out += sequence;
      written = true;
      after_break = false;
    };
    switch (c) {
      case U'#':
      case U'$':
      case U'%':
      case U'&':
      case U'_':
        out += '\\';
        escape(raw);
        continue;
      case U'{':
        escape("\\{");
        continue;
      case U'}':
        escape("\\}");
        continue;
      case U'\\':
        escape("\\textbackslash{}");
        continue;
      case U'^':
        escape("\\textasciicircum{}");
        continue;
      case U'~':
        escape("\\textasciitilde{}");
        continue;
      case U'`':
        escape("\\textasciigrave{}");
        continue;
      case U'<':
        escape("\\textless{}");
        continue;
      case U'>':
        escape("\\textgreater{}");
        continue;
      case U'|':
        escape("\\textbar{}");
        continue;
      case U'\t':
        escape("\\quad{}");
        continue;
      case U'\u00A0':
        escape("~");
        continue;
      case U'\n':
      case U'\v':
        if (!written) out += "\\mbox{}";
        out += break_command;
        written = false;
        after_break = true;
        continue;
      case U'\'':
        escape(before == U'\'' ? "{}'" : "'");
        continue;
      case U'-':
        escape(before == U'-' ? "{}-" : "-");
        continue;
      case U'[':
        if (after_break) {
          out += '{';
          out += raw;
          out += '}';
          written = true;
          after_break = false;
          continue;
        }
        break;
      default:
        break;
    }
    // Control characters are dropped; they show nothing, so a line break
    // after them still needs the empty box.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
    // The combining marks after the character go with it.
    size_t end = k;
    while (end < text.size() && static_cast<uint8_t>(text[end]) >= 0x80) {
      const unicode::Decoded mark = unicode::decode_utf8(text, end);
      if (!unicode::is_nonspacing_mark(mark.cp)) break;
      end += mark.len;
    }
    if (end == k && text_sets(c)) {
      out += raw;
    } else {
      std::u32string cluster(1, c);
      for (size_t m = k; m < end;) {
        const unicode::Decoded mark = unicode::decode_utf8(text, m);
        cluster.push_back(mark.cp);
        m += mark.len;
      }
      k = end;
      previous = cluster.back();
      const std::string set = set_cluster(cluster, notes);
      if (set.empty()) continue;
      out += set;
    }
    if (c == U' ') continue;
    if (c < 0x80 || !unicode::is_white_space(c)) {
      written = true;
      after_break = false;
    }
  }
  return out;
}

std::string escape_url(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, k);
    const char32_t c = d.cp;
    const std::string_view raw = text.substr(k, d.len);
    k += d.len;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
    if (c == U'^' && out.ends_with('^')) continue;
    if (c == U'#' || c == U'%' || c == U'\\' || c == U'{' || c == U'}') out += '\\';
    out += raw;
  }
  return out;
}

namespace {

// The LaTeX of a flow; the characters it leaves out are collected in
// `text_lost` and `math_lost` when given.
std::string write_flow(const model::Flow& flow, std::vector<char32_t>* text_lost, std::vector<char32_t>* math_lost) {
  Writer writer;
  writer.text_lost = text_lost;
  writer.math_lost = math_lost;
  std::string title_text;
  for (size_t k = 0; k < flow.blocks.size(); ++k) {
    if (!is_title(flow.blocks[k])) continue;
    title_text = writer.inlines(flow.blocks[k].para()->inlines);
    writer.title = k;
    break;
  }
  writer.blocks(flow.blocks);
  // The metadata before the packages: it may need math too.
  std::string meta;
  bool any = false;
  append_meta(writer, meta, "pdftitle", flow.meta.title, any);
  append_meta(writer, meta, "pdfauthor", flow.meta.author, any);
  append_meta(writer, meta, "pdfsubject", flow.meta.subject, any);
  append_meta(writer, meta, "pdfkeywords", flow.meta.keywords, any);

  std::string out;
  out.reserve(writer.out.size() + 512);
  out += "% Written by Brivel (";
  out += HOME_PAGE;
  out += ").\n";
  out += "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n";
  if (writer.packages.ulem) out += "\\usepackage[normalem]{ulem}\n";
  if (writer.packages.xcolor) out += "\\usepackage[table]{xcolor}\n";
  if (writer.packages.multirow) out += "\\usepackage{multirow}\n";
  if (writer.packages.math) out += "\\usepackage{amsmath}\n\\usepackage{amssymb}\n";
  out += "\\usepackage{hyperref}\n";
  if (any) {
    out += "\\hypersetup{";
    out += meta;
    out += "}\n";
  }
  if (writer.title) {
    out += "\\title{";
    out += title_text;
    out += "}\n\\author{}\n\\date{}\n";
  }
  out += "\n\\begin{document}\n\n";
  out += trim_end(writer.out);
  out += "\n\n\\end{document}\n";
  return out;
}

}  // namespace

std::string export_flow(const model::Flow& flow) { return write_flow(flow, nullptr, nullptr); }

std::string export_doc(const doc::Document& document) { return export_flow(model::from_doc(document)); }

namespace {

// "2 equation characters that LaTeX math cannot set (U+0361, U+4E2D)".
std::string named(std::vector<char32_t> chars, std::string_view one, std::string_view many, std::string_view what) {
  std::ranges::sort(chars);
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  std::string item = chars.size() == 1 ? "1 " + std::string(one) : std::to_string(chars.size()) + " " + std::string(many);
  item += what;
  item += " (";
  for (size_t k = 0; k < chars.size(); ++k) {
    if (k > 0) item += ", ";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(chars[k]));
    item += code;
  }
  item += ")";
  return item;
}

}  // namespace

std::vector<std::string> left_out(const doc::Document& document) { return left_out(model::from_doc(document)); }

std::vector<std::string> left_out(const model::Flow& flow) {
  std::vector<char32_t> text;
  std::vector<char32_t> math;
  (void)write_flow(flow, &text, &math);
  std::vector<std::string> out;
  if (!math.empty()) {
    out.push_back(named(std::move(math), "equation character", "equation characters", " that LaTeX math cannot set"));
  }
  if (!text.empty()) out.push_back(named(std::move(text), "text character", "text characters", " that LaTeX cannot set"));
  return out;
}

}  // namespace brivel::formats::latex
