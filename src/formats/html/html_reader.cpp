/*
 * Reads HTML text into a flow and from there into a document. `parse_with` pulls tokens from the
 * lexer and passes them to `start_tag`, `end_tag` or `on_text`, which work on one shared `Builder`
 * holding the open elements, the current paragraph and the title being collected. After the last
 * token the open elements are closed, the paragraph is flushed and the block lists are joined, in
 * that order. The other entry points wrap this pass: `read` decodes bytes for `read_text`, which
 * turns an exceeded block budget into an error.
 */
#include "formats/html/html_reader.h"

#include "doc/document/document.h"
#include "formats/html/entities.h"
#include "formats/html/lexer.h"
#include "formats/model/to_doc.h"
#include "formats/html/white_space.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>

namespace brivel::formats::html {
namespace {

using model::Para;


// Only ASCII white space collapses. A no-break space is two other bytes in UTF-8 and is copied
// like a letter.
bool is_collapsible(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The innermost open element of a kind, or nothing.
El* innermost(Builder& b, ElKind kind) {
  for (size_t k = b.stack.size(); k-- > 0;) {
    if (b.stack[k].kind == kind) return &b.stack[k];
  }
  return nullptr;
}

bool has_inlines(const Builder& b) { return b.current && !b.current->inlines.empty(); }

// Whether text added now continues a space: at the start of a paragraph, or
// after text ending in a space or a line break. A picture or a bookmark is
// no space.
bool continues_space(const Builder& b) {
  if (!has_inlines(b)) return true;
  const auto* last = b.current->inlines.back().as<model::Inline::Text>();
  return last && !last->text.empty() && (last->text.back() == ' ' || last->text.back() == '\n');
}

// `text` with each run of white space as one space (none leading when
// `drop_leading`), into `out`.
void collapse(std::string_view text, bool drop_leading, std::string& out) {
  out.clear();
  out.reserve(text.size());
  bool in_space = false;
  size_t at = 0;
  while (at < text.size()) {
    if (is_collapsible(text[at])) {
      in_space = true;
      ++at;
      continue;
    }
    // A run of other characters is copied at once.
    size_t end = at + 1;
    while (end < text.size() && !is_collapsible(text[end])) ++end;
    // A run's space is written when the next character turns up. With `drop_leading`, "  a  b "
    // gives "a b ", and text of white space alone gives nothing.
    if (in_space && !(out.empty() && drop_leading)) out += ' ';
    in_space = false;
    out.append(text, at, end - at);
    at = end;
  }
  if (in_space && !(out.empty() && drop_leading)) out += ' ';
}

// The title's words joined by single spaces (Unicode white space splits).
std::string join_words(std::string_view text) {
  std::string out;
  size_t at = 0;
  bool pending = false;
  while (at < text.size()) {
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    if (unicode::is_white_space(d.cp)) {
      // Set only once something was written, so leading white space leaves no space; a trailing
      // run is never followed by the character that would write it.
      pending = !out.empty();
    } else {
      if (pending) out += ' ';
      pending = false;
      out.append(text, at, d.len);
    }
    at += d.len;
  }
  return out;
}

// Needs an open Pre element on the stack: its `used` flag is reached through `innermost` without a
// null test. `on_text` comes here only while `open_pres` is above 0.
void preformatted(Builder& b, std::string_view text) {
  model::Fmt format = b.fmt();
  format.code = false;
  size_t from = 0;
  bool first = true;
  // The "<=" gives text ending in a line feed one last empty piece, so that this line feed also
  // ends its paragraph: "a\n" is read as "a" and "".
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(from, end - from);
    // A line feed ends the line's paragraph, except the one right after
    // "<pre>", before anything was written.
    if (!first && (has_inlines(b) || innermost(b, ElKind::Pre)->used)) {
      b.start_para();
      b.flush();
    }
    first = false;
    while (piece.ends_with('\r')) piece.remove_suffix(1);
    if (!piece.empty()) {
      b.start_para().push_text(piece, format);
      innermost(b, ElKind::Pre)->used = true;
    }
    if (end == text.size()) break;
    from = end + 1;
  }
}

void on_text(Builder& b, std::string_view text) {
  // Inside a head, text is added to the title if one is being collected and is dropped otherwise,
  // so it cannot become a paragraph.
  if (b.open_heads > 0) {
    if (b.title) *b.title += text;
    return;
  }
  if (text.empty()) return;
  // The innermost cell, row or table decides. Meeting a cell first means the text is ordinary cell
  // content; meeting a table or row first means it stands between cells.
  for (size_t k = b.stack.size(); k-- > 0;) {
    const ElKind kind = b.stack[k].kind;
    if (kind == ElKind::Cell) break;
    if (kind == ElKind::Table || kind == ElKind::Row) {
      // Text between a table's rows and cells lands before the table, white
      // space not at all.
      if (is_blank(text)) return;
      break;
    }
  }
  if (b.open_pres > 0) {
    preformatted(b, text);
    return;
  }
  if (!b.stack.empty() && b.stack.back().preserve) {
    // Noted before `push_text`, after which the paragraph has inlines and its first text could no
    // longer be told from later ones.
    if (!has_inlines(b)) b.head_preserved = Preserved::Yes;
    b.tail_preserved = true;
    b.start_para().push_text(text, b.fmt());
    return;
  }
  std::string& collapsed = b.scratch;
  // The drop carries over from the previous text: "a " followed by " b" in another element adds
  // just "b", so one space remains between them.
  collapse(text, continues_space(b), collapsed);
  if (collapsed.empty()) return;
  if (!has_inlines(b)) b.head_preserved = Preserved::No;
  b.tail_preserved = false;
  b.start_para().push_text(collapsed, b.fmt());
}

// Looks from the innermost element outwards for the one this tag ends, and closes it with
// everything opened inside it. Cells and rows are not sought beyond the nearest table. Other names
// stop at a table or cell, so a stray "</div>" in a cell cannot close a div around the table.
// Without a match the tag is ignored.
void end_tag(Builder& b, std::string_view name) {
  if (name == "title") {
    if (b.title) {
      b.meta.title = join_words(*b.title);
      b.title.reset();
    }
    return;
  }
  enum class Ends : uint8_t { Cell, Row, Table, Other };
  const Ends ends = name == "td" || name == "th" ? Ends::Cell
                    : name == "tr"               ? Ends::Row
                    : name == "table"            ? Ends::Table
                                                 : Ends::Other;
  std::optional<size_t> found;
  for (size_t k = b.stack.size(); k-- > 0;) {
    const El& el = b.stack[k];
    if (ends == Ends::Cell) {
      if (el.kind == ElKind::Cell) found = k;
      else if (is_table(el)) break;
    } else if (ends == Ends::Row) {
      if (el.kind == ElKind::Row) found = k;
      else if (is_table(el)) break;
    } else if (ends == Ends::Table) {
      if (el.name == "table") found = k;
    } else if (el.name == name) {
      found = k;
    } else if (el.kind == ElKind::Table || el.kind == ElKind::Cell) {
      break;
    }
    if (found) break;
  }
  if (found) b.pop_to(*found);
}

void start_tag(Builder& b, Lexer& lexer, const Token::Start& tag) {
  const std::string_view name = tag.name;
  const TagInfo info = tag_info(name);
  const bool raw = info.raw_text;
  if (raw && !tag.self_closing) {
    // Moves the lexer past the element's content, which would otherwise come back as tags and
    // text.
    lexer.skip_raw(name);
    if (name != "textarea") return;
  }
  const bool head_tag = info.head || (raw && name != "textarea");
  // A tag that does not belong in a head ends an open one, so a page without "</head>" still shows
  // its body. A textarea does this too, though no element is opened for it.
  if (!head_tag && b.open_heads > 0) {
    for (size_t k = b.stack.size(); k-- > 0;) {
      if (b.stack[k].kind == ElKind::Head) {
        b.pop_to(k);
        break;
      }
    }
  }
  if (raw && !tag.self_closing) return;
  b.start(name, tag.attrs, tag.self_closing, info);
}

}  // namespace

model::Flow parse_with(std::string_view input, const ImageLoader& loader, const ReadLimits& limits,
                       ReadReport* report) {
  Builder b(loader, limits);
  Lexer lexer(input);
  TokenSlots slots;
  uint64_t tokens = 0;
  while (!b.report.over_budget) {
    const TokenKind kind = lexer.next_into(slots);
    if (kind == TokenKind::None) break;
    // Tested with a further token in hand, so a page of exactly `max_tokens` tokens is not
    // reported as truncated.
    if (tokens == limits.max_tokens) {
      b.report.truncated = true;
      break;
    }
    ++tokens;
    if (kind == TokenKind::Start) {
      start_tag(b, lexer, slots.start);
    } else if (kind == TokenKind::End) {
      end_tag(b, slots.end.name);
    } else {
      on_text(b, slots.text.text);
    }
  }
  b.pop_to(0);
  b.flush();
  // Block lists still stacked are appended to the list below, the topmost first, which keeps their
  // blocks in order and loses none.
  while (b.outs.size() > 1) {
    std::vector<model::FBlock> top = std::move(b.outs.back());
    b.outs.pop_back();
    for (model::FBlock& block : top) b.outs.back().push_back(std::move(block));
  }
  model::Flow flow;
  if (!b.outs.empty()) flow.blocks = std::move(b.outs.back());
  // `end_tag` clears the title it has taken, so one still set here was not ended; its text so far
  // is used.
  if (b.title) b.meta.title = std::move(*b.title);
  flow.meta = std::move(b.meta);
  if (report) *report = b.report;
  return flow;
}

model::Flow parse(std::string_view text) { return parse_with(text, ImageLoader()); }

doc::Document import(std::string_view text) { return model::to_doc(parse(text)); }

doc::Document import_with(std::string_view text, const ImageLoader& loader) {
  return model::to_doc(parse_with(text, loader));
}

std::expected<doc::Document, std::string> read_text(std::string_view text, const ImageLoader& loader,
                                                    const ReadLimits& limits, ReadReport* report) {
  // A report of its own, so that the budget can be tested when the caller passes none. It is
  // copied out before the error return, so the caller also gets it on failure.
  ReadReport seen;
  model::Flow flow = parse_with(text, loader, limits, &seen);
  if (report) *report = seen;
  if (seen.over_budget) {
    return std::unexpected("documents of more than " + std::to_string(limits.max_blocks) +
                           " paragraphs are not opened");
  }
  return model::to_doc(flow);
}

std::expected<doc::Document, std::string> read(std::span<const uint8_t> bytes, const ImageLoader& loader,
                                               const ReadLimits& limits, ReadReport* report) {
  // The decoded string is a temporary that lives until `read_text` returns, which keeps the view
  // of it valid during the call.
  return read_text(decode(bytes), loader, limits, report);
}

}  // namespace brivel::formats::html
