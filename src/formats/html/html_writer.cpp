/*
 * Writes a flow as a complete HTML page in one string. `export_doc` makes the flow from a
 * document, `export_flow` writes the head and hands the blocks to `blocks_html`, which sends
 * tables, runs of list items, quotes, code and other paragraphs their own ways. Apart from code,
 * which is written as plain text, these ways meet in `append_inlines`. Cells call `blocks_html`
 * again one level deeper, and a depth limit ends that recursion. Output is appended in reading
 * order, so each function must close the tags it opens.
 */
#include "formats/html/html_writer.h"

#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "doc/text/link.h"
#include "formats/model/encoding.h"
#include "formats/model/from_doc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace brivel::formats::html {

// Declared ahead because `list_html` below uses it before its definition.
void append_inlines(const std::vector<model::Inline>& inlines, std::string& out);
void append_para(const model::Para& para, std::string& out);

namespace {

// Also ends the head and opens the body, so it has to follow the last head element; `export_flow`
// writes the matching end tags.
constexpr std::string_view STYLE_SHEET =
    "<style>\n"
    "body{font-family:Aptos,Calibri,'Segoe UI',Arial,sans-serif;font-size:12pt;line-height:1.15;max-width:48em;"
    "margin:2em auto;padding:0 1em}\n"
    "table{border-collapse:collapse;margin:0.5em 0}\n"
    "blockquote{margin:0.5em 2em;font-style:italic;color:#404040}\n"
    "pre{background:#f5f5f5;padding:0.5em;font-family:'Courier New',monospace;font-size:10pt}\n"
    "</style>\n"
    "</head>\n"
    "<body>\n";

// Serves both text and attribute values, hence the double quote. A single quote passes unchanged,
// so attributes built with this must be in double quotes. Form feed and 0x0E are dropped.
void append_esc(std::string& out, char c) {
  switch (c) {
    case '\f':
    case '\x0E':
      break;
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      out += c;
  }
}

// The characters of text that are not copied as they are.
constexpr std::string_view SPECIAL{"\t\n &<>\"\f\x0E", 9};

// Left and no alignment both give an empty text, which callers take as no style at all. Distribute
// has no counterpart here and is written as justify.
std::string_view align_style(std::optional<doc::Align> align) {
  if (!align) return {};
  switch (*align) {
    case doc::Align::Center:
      return "text-align:center";
    case doc::Align::Right:
      return "text-align:right";
    case doc::Align::Justify:
    case doc::Align::Distribute:
      return "text-align:justify";
    case doc::Align::Left:
      break;
  }
  return {};
}

// Two decimals without trailing zeros or point: 12, 10.5, 11.25.
std::string size_text(float size) {
  // The largest float has 39 digits before the point, so the buffer is long enough with sign and
  // decimals. Zeros are trimmed only when there is a point: "10.50" becomes "10.5" and "12.00"
  // becomes "12".
  std::array<char, 64> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.2f", static_cast<double>(size));
  std::string text(buffer.data());
  if (text.find('.') != std::string::npos) {
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
  }
  return text;
}

// Points as whole pixels at 96 dpi, halves away from zero.
std::string pixels(float points) {
  // A pixel is 0.75 points: 9 points give 12 and 10 points give 13.33, written as 13. Infinity and
  // NaN give "0", and the clamp comes before the cast because converting a double out of the
  // integer's range is undefined.
  const double px = std::round(static_cast<double>(points) / 0.75);
  if (!std::isfinite(px)) return "0";
  return std::to_string(static_cast<long long>(std::clamp(px, -1e15, 1e15)));
}

// The extension is compared as it is, in lower case and without a dot; anything else gets the
// general binary type.
std::string_view media_type(std::string_view ext) {
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "bmp") return "image/bmp";
  if (ext == "webp") return "image/webp";
  return "application/octet-stream";
}

// Opens the tags in a fixed order and notes each closing tag, then writes those backwards, so the
// elements nest properly. Bold italic text gives "<strong><em>x</em></strong>".
void append_text(const model::Inline::Text& item, std::string& out) {
  const model::Fmt& f = item.fmt;
  // The closing tags, innermost last: at most a link, six flags and a span.
  std::array<std::string_view, 8> closers{};
  size_t open = 0;
  // A link that `is_safe_href` refuses loses its anchor, but its text is still written.
  if (f.link && doc::link::is_safe_href(*f.link)) {
    out += "<a href=\"";
    out += esc(*f.link);
    out += "\">";
    closers[open++] = "</a>";
  }
  const auto wrap = [&](bool on, std::string_view tag, std::string_view close) {
    if (!on) return;
    out += tag;
    closers[open++] = close;
  };
  wrap(f.bold, "<strong>", "</strong>");
  wrap(f.italic, "<em>", "</em>");
  wrap(f.underline, "<u>", "</u>");
  wrap(f.strike, "<s>", "</s>");
  // Superscript wins when both flags are set, so the pair takes one place among the closers and
  // the array of 8 suffices.
  if (f.superscript) wrap(true, "<sup>", "</sup>");
  else wrap(f.subscript, "<sub>", "</sub>");
  wrap(f.code, "<code>", "</code>");
  if (f.color || f.highlight || f.size || f.font) {
    out += "<span style=\"";
    bool first = true;
    // Puts the ";" between declarations, so it does not matter which of the four is the first
    // present.
    const auto part = [&](std::string_view text) {
      if (!first) out += ';';
      first = false;
      out += text;
    };
    if (f.color) part("color:#" + f.color->hex());
    if (f.highlight) part("background-color:#" + f.highlight->hex());
    if (f.size) part("font-size:" + size_text(*f.size) + "pt");
    if (f.font) {
      std::string name;
      // The name stands in single quotes inside a double-quoted attribute. Its own single quotes
      // are removed, as they would end the CSS string, and `esc` takes care of the double ones.
      for (const char c : *f.font) {
        if (c != '\'') name += c;
      }
      part("font-family:'" + esc(name) + "'");
    }
    out += "\">";
    closers[open++] = "</span>";
  }
  // Plain stretches are copied whole; a space after a space or a line
  // break becomes "&nbsp;" so that the browser keeps it.
  const std::string_view text = item.text;
  bool after_space = false;
  for (size_t k = 0; k < text.size();) {
    // Without a further special character the search gives `npos`, which `min` turns into the end
    // of the text. "a  b" is written as "a", " ", "&nbsp;", "b".
    const size_t stop = std::min(text.find_first_of(SPECIAL, k), text.size());
    if (stop > k) {
      out.append(text.substr(k, stop - k));
      after_space = false;
      k = stop;
      continue;
    }
    const char c = text[k++];
    if (c == '\t') {
      // A browser would show a bare tab as a space, so it gets a span that keeps white space.
      out += "<span style=\"white-space:pre\">\t</span>";
      after_space = false;
    } else if (c == '\n') {
      out += "<br>";
      after_space = true;
    } else if (c == ' ') {
      out += after_space ? "&nbsp;" : " ";
      after_space = true;
    } else {
      append_esc(out, c);
      after_space = false;
    }
  }
  while (open > 0) out += closers[--open];
}

// One open list of a run: its kind, whether an item is open in it, the
// number its next item gets without a `value`, and its `type` letter.
struct OpenList {
  bool ordered = false;
  bool open = false;
  // Kept in step with the number a browser would show, so that `value` is written just where the
  // two differ.
  uint32_t next = 1;
  // Holds 'n' for a list without markers. That mark is compared to tell lists apart but is not
  // written out.
  char type = '1';
};

// Needs a stack that is not empty. The list's last item is ended here; the item around a nested
// list stays open for its own list to close.
void close_entry(std::vector<OpenList>& stack, std::string& out) {
  const OpenList& top = stack.back();
  if (top.open) out += "</li>";
  out += top.ordered ? "</ol>" : "</ul>";
  stack.pop_back();
}

// The `type` letter of an ordered list: decimal for the formats HTML has no
// letter for.
char html_type(const model::ListInfo& info) {
  if (!info.format) return '1';
  switch (*info.format) {
    case doc::NumFormat::LowerLetter:
      return 'a';
    case doc::NumFormat::UpperLetter:
      return 'A';
    case doc::NumFormat::LowerRoman:
      return 'i';
    case doc::NumFormat::UpperRoman:
      return 'I';
    default:
      return '1';
  }
}

// A run of list paragraphs from `first`; returns the index after it. An
// ordered item's number is stated where the list's own count would differ:
// `start` on a list its item opens, `value` on an item after others, and a
// change of format opens a new list.
size_t list_html(const std::vector<model::FBlock>& blocks, size_t first, std::string& out) {
  std::vector<OpenList> stack;
  size_t k = first;
  for (; k < blocks.size(); ++k) {
    const model::Para* para = blocks[k].para();
    if (!para || !para->list) break;
    const model::ListInfo& info = *para->list;
    const bool ordered = info.ordered;
    // A level numbered none is a list without markers ('n'), its items
    // led by the level's literal text.
    const bool unnumbered = info.unnumbered();
    const char type = ordered ? html_type(info) : unnumbered ? 'n' : '1';
    // The number of lists that must be open for this item: level 0 needs 1, and levels above 8 are
    // treated as 8, so at most 9 are nested.
    const size_t target = std::min<size_t>(info.level, 8) + 1;
    while (stack.size() > target) close_entry(stack, out);
    // The depth is right but the kind or numbering differs: the list is closed here and the loop
    // below opens its replacement.
    if (stack.size() == target && (stack.back().ordered != ordered || stack.back().type != type)) {
      close_entry(stack, out);
    }
    while (stack.size() < target) {
      // HTML wants a nested list inside an item. Going from level 0 straight to level 2 opens a
      // list for level 1, then an item in it to hold the list for level 2.
      if (!stack.empty() && !stack.back().open) {
        // A skipped level's item, holding only the list below: it counts.
        out += "<li>";
        stack.back().open = true;
        stack.back().next += 1;
      }
      OpenList opened{ordered, false, 1, '1'};
      out += ordered ? "<ol" : "<ul";
      // Number and letter belong to the item's own level, so lists opened on the way there keep
      // the defaults.
      if (ordered && stack.size() + 1 == target) {
        opened.type = type;
        if (info.number && *info.number != 1) {
          out += " start=\"" + std::to_string(*info.number) + "\"";
          // Stops the test further down from repeating the number: a list opened at 5 gets
          // start="5", its first item no `value`, and the next item is expected to be 6.
          opened.next = *info.number;
        }
        if (type != '1') {
          out += " type=\"";
          out += type;
          out += '"';
        }
      } else if (unnumbered && stack.size() + 1 == target) {
        opened.type = type;
        out += " style=\"list-style-type:none\"";
      }
      out += '>';
      stack.push_back(opened);
    }
    OpenList& top = stack.back();
    // The previous item is ended only now, since lists nested under it had to be written inside it
    // first.
    if (top.open) out += "</li>\n";
    top.open = true;
    out += "<li";
    // With 3 expected and 7 given, value="7" is written and 8 is expected next.
    if (ordered && info.number && *info.number != top.next) {
      out += " value=\"" + std::to_string(*info.number) + "\"";
      top.next = *info.number;
    }
    // Stays at the largest value instead of wrapping round to 0.
    if (top.next != UINT32_MAX) top.next += 1;
    out += para_attrs(para->page_break, para->align);
    out += '>';
    if (unnumbered && !para->list_label.empty()) {
      // The literal text leads the item's own, its spaces kept.
      model::Para led;
      // Exactly one space is added when the label does not end in one. The item is put together in
      // a separate paragraph, so the flow itself is left unchanged.
      led.push_text(para->list_label.back() == ' ' ? para->list_label : para->list_label + " ", model::Fmt{});
      led.inlines.insert(led.inlines.end(), para->inlines.begin(), para->inlines.end());
      append_inlines(led.inlines, out);
    } else {
      append_inlines(para->inlines, out);
    }
  }
  while (!stack.empty()) close_entry(stack, out);
  out += '\n';
  // The caller starts on a list paragraph, so the result is beyond `first` and the loop in
  // `blocks_html` advances.
  return k;
}

void cell_html(const model::Cell& cell, bool borderless, std::string& out, uint32_t depth) {
  const std::string_view name = cell.header ? "th" : "td";
  out += '<';
  out += name;
  if (cell.colspan > 1) out += " colspan=\"" + std::to_string(cell.colspan) + "\"";
  if (cell.rowspan > 1) out += " rowspan=\"" + std::to_string(cell.rowspan) + "\"";
  std::string style;
  if (!borderless) style += "border:1px solid #999;";
  style += "padding:4px 6px;vertical-align:top";
  if (cell.shading) style += ";background-color:#" + cell.shading->hex();
  // A cell holding a single ordinary paragraph is written without a "<p>", its alignment moved to
  // the cell's style. A list item or a page break needs markup of its own and takes the general
  // way.
  const model::Para* only = cell.blocks.size() == 1 ? cell.blocks.front().para() : nullptr;
  const bool simple = only && only->kind == model::ParaKind::Normal && !only->list && !only->page_break;
  // Made before the style attribute is written, because the simple case may still add the
  // alignment to `style`.
  std::string content;
  if (simple) {
    if (const std::string_view a = align_style(only->align); !a.empty()) {
      style += ';';
      style += a;
    }
    content = inlines_html(only->inlines);
  } else {
    content = "\n";
    // The deeper level is what lets `blocks_html` stop at tables nested too far.
    blocks_html(cell.blocks, content, depth + 1);
  }
  out += " style=\"";
  out += style;
  out += "\">";
  out += content;
  out += "</";
  out += name;
  out += '>';
}

void table_html(const model::FTable& table, std::string& out, uint32_t depth) {
  out += "<table style=\"border-collapse:collapse\">\n";
  for (const auto& row : table.rows) {
    out += "<tr>";
    for (const model::Cell& cell : row) {
      // The place of a covered cell is taken by another cell's colspan or rowspan; writing it too
      // would push the rest of the row aside.
      if (!cell.covered) cell_html(cell, table.borderless, out, depth);
    }
    out += "</tr>\n";
  }
  out += "</table>\n";
}

}  // namespace

std::string esc(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t k = 0; k < text.size();) {
    // The first three characters of SPECIAL are tab, line feed and space. Leaving them out copies
    // white space as written, which code blocks rely on.
    const size_t stop = std::min(text.find_first_of(SPECIAL.substr(3), k), text.size());
    out.append(text.substr(k, stop - k));
    if (stop < text.size()) append_esc(out, text[stop]);
    k = stop + 1;
  }
  return out;
}

// The result begins with a space, so it can follow a tag name directly, and is empty when there is
// nothing to state. The page break is given in both its newer and its older CSS property.
std::string para_attrs(bool page_break, std::optional<doc::Align> align) {
  std::string parts(align_style(align));
  if (page_break) {
    if (!parts.empty()) parts += ';';
    parts += "break-before:page;page-break-before:always";
  }
  if (parts.empty()) return {};
  return " style=\"" + parts + "\"";
}

std::string inlines_html(const std::vector<model::Inline>& inlines) {
  std::string out;
  append_inlines(inlines, out);
  return out;
}

void append_inlines(const std::vector<model::Inline>& inlines, std::string& out) {
  // Declared outside the call because the reference returned may point into it, so it has to live
  // as long as the loop.
  std::vector<model::Inline> storage;
  const std::vector<model::Inline>& items = model::equations_as_text(inlines, storage);
  for (const model::Inline& item : items) {
    if (const auto* text = item.as<model::Inline::Text>()) {
      append_text(*text, out);
    } else if (const auto* image = item.as<model::Inline::Image>()) {
      const model::Img& img = image->img;
      out += "<img src=\"data:";
      out += media_type(img.ext);
      out += ";base64,";
      // A picture without data still gets its element, with an empty payload, so its alternative
      // text and size are kept.
      if (img.data) out += model::base64_encode(*img.data);
      out += "\" alt=\"";
      out += esc(img.alt);
      out += "\" width=\"";
      out += pixels(img.width);
      out += "\" height=\"";
      out += pixels(img.height);
      out += "\">";
    } else if (const auto* mark = item.as<model::Inline::Bookmark>()) {
      out += "<a id=\"" + esc(mark->name) + "\"></a>";
    } else if (const auto* alt = item.as<model::Inline::AltText>()) {
      // No source is given, which leaves the browser to show the alternative text.
      out += "<img alt=\"" + esc(alt->text) + "\">";
    }
  }
}

std::string para_html(const model::Para& para) {
  std::string out;
  append_para(para, out);
  return out;
}

void append_para(const model::Para& para, std::string& out) {
  const std::string attrs = para_attrs(para.page_break, para.align);
  switch (para.kind) {
    case model::ParaKind::Heading: {
      // HTML has six heading levels: 0 is written as 1 and 9 as 6, which also keeps the level a
      // single digit.
      const char level = static_cast<char>('0' + std::clamp<int>(para.level, 1, 6));
      out += "<h";
      out += level;
      out += attrs;
      out += '>';
      append_inlines(para.inlines, out);
      out += "</h";
      out += level;
      out += '>';
      return;
    }
    case model::ParaKind::Title:
      out += "<h1" + attrs + ">";
      append_inlines(para.inlines, out);
      out += "</h1>";
      return;
    case model::ParaKind::Rule:
      out += "<hr>";
      return;
    default: {
      out += "<p" + attrs + ">";
      // An unchanged length shows that the inlines wrote nothing. The no-break space then gives
      // the paragraph a line of height, where an empty "<p>" would collapse.
      const size_t start = out.size();
      append_inlines(para.inlines, out);
      if (out.size() == start) out += "&nbsp;";
      out += "</p>";
      return;
    }
  }
}

// Each branch must move `k` on, as the loop header does not. Lists, quotes and code take all their
// neighbours of the same sort, so that one element encloses the run.
void blocks_html(const std::vector<model::FBlock>& blocks, std::string& out, uint32_t depth) {
  for (size_t k = 0; k < blocks.size();) {
    if (const model::FTable* table = blocks[k].table()) {
      // A table at the depth limit is left out with all it holds, but `k` still passes it.
      if (depth < model::MAX_FLOW_TABLE_DEPTH) table_html(*table, out, depth);
      ++k;
      continue;
    }
    const model::Para& para = *blocks[k].para();
    if (para.list) {
      k = list_html(blocks, k, out);
      continue;
    }
    // Also answers for an index past the end. List paragraphs do not match, whatever their kind,
    // so they end a run and reach the list branch.
    const auto same_kind = [&](size_t at, model::ParaKind kind) {
      const model::Para* p = at < blocks.size() ? blocks[at].para() : nullptr;
      return p && !p->list && p->kind == kind;
    };
    if (para.kind == model::ParaKind::Quote) {
      out += "<blockquote>\n";
      for (; same_kind(k, model::ParaKind::Quote); ++k) {
        // A fresh paragraph drops the Quote kind and keeps the inlines, page break and alignment,
        // the parts that can show on a "<p>" inside the quote.
        model::Para plain;
        plain.inlines = blocks[k].para()->inlines;
        plain.page_break = blocks[k].para()->page_break;
        plain.align = blocks[k].para()->align;
        append_para(plain, out);
        out += '\n';
      }
      out += "</blockquote>\n";
      continue;
    }
    if (para.kind == model::ParaKind::Code) {
      out += "<pre><code>";
      // Code is written from its plain text, so character formats are not carried over. Paragraphs
      // "a" and "b" become two lines of one block, parted by a line feed.
      out += esc(para.text());
      for (++k; same_kind(k, model::ParaKind::Code); ++k) {
        out += '\n';
        out += esc(blocks[k].para()->text());
      }
      out += "</code></pre>\n";
      continue;
    }
    append_para(para, out);
    out += '\n';
    ++k;
  }
}

std::string export_flow(const model::Flow& flow, std::string_view lang) {
  std::string out;
  out += "<!DOCTYPE html>\n<html lang=\"";
  out += esc(lang);
  out += "\">\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"generator\" content=\"Brivel\">\n<title>";
  out += esc(flow.meta.title);
  out += "</title>\n";
  // The pointers refer to the caller's flow, which outlives this loop, so no text is copied. Empty
  // values get no element.
  const std::pair<std::string_view, const std::string*> metas[] = {
      {"author", &flow.meta.author},
      {"description", &flow.meta.description},
      {"keywords", &flow.meta.keywords},
      {"subject", &flow.meta.subject},
  };
  for (const auto& [name, value] : metas) {
    if (value->empty()) continue;
    out += "<meta name=\"";
    out += name;
    out += "\" content=\"";
    out += esc(*value);
    out += "\">\n";
  }
  out += STYLE_SHEET;
  blocks_html(flow.blocks, out, 0);
  out += "</body>\n</html>\n";
  return out;
}

std::string export_doc(const doc::Document& document) {
  const model::Flow flow = model::from_doc(document);
  const doc::CharProps& defaults = document.styles->default_chr;
  // A document whose default character style names no language is declared as English.
  const std::string lang = defaults.lang ? std::string(*defaults.lang) : std::string("en");
  return export_flow(flow, lang);
}

}  // namespace brivel::formats::html
