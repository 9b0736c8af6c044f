#pragma once
// The HTML tree builder: start and end tags, as the reader's driver hands
// them over, become the blocks of a flow. It keeps the stack of open
// elements (at most 256) and decides which of them a new tag closes
// (implied ends), makes paragraphs with their kind, list membership,
// alignment and page break, builds tables (at most 8 open) with spans,
// shading and borders, and adds pictures, bookmarks, line breaks, rules and
// document properties. The driver appends text itself (html_reader.cpp).
//
// Paragraph content collects in `current`, which `flush` appends to the top
// output list; every open cell has an output list of its own, and a table
// becomes one block when it closes.

#include "formats/html/element_format.h"
#include "formats/html/lexer.h"
#include "formats/model/flow.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::formats::html {

/// The bytes of the picture a source names, or nothing.
using ImageLoader = std::function<std::optional<model::Bytes>(std::string_view source)>;

/// Tokens read at most; the rest of the text is ignored.
inline constexpr uint64_t MAX_TOKENS = 50'000'000;

/// Bounds of one read against hostile pages.
struct ReadLimits {
  /// Tags and texts read (comments and declarations count too).
  uint64_t max_tokens = MAX_TOKENS;
  /// Paragraphs and table cells the flow may hold; past this the read stops.
  size_t max_blocks = 1'000'000;
  /// Bytes one picture may have, inline or loaded; a "data:" picture is
  /// refused on its payload's length before it is decoded.
  uint64_t picture_bytes = uint64_t{256} << 20;
  /// Bytes all pictures of one read may have together.
  uint64_t picture_budget = uint64_t{1} << 30;
};

/// What a read passed over.
struct ReadReport {
  /// The page held more paragraphs and cells than the limit.
  bool over_budget = false;
  /// Pictures left as their alternative text: not found, not allowed, not
  /// a picture, or past the picture limits.
  size_t pictures_not_loaded = 0;
  /// The page went on past the token limit; the rest was not read.
  bool truncated = false;
};

/// What the report says for the user, one line each ("2 pictures not
/// loaded (the alternative text stands in)"); empty when nothing was
/// passed over.
std::vector<std::string> report_notes(const ReadReport& report);

/// Open elements and tables at most.
inline constexpr size_t MAX_OPEN_ELEMENTS = 256;
inline constexpr size_t MAX_OPEN_TABLES = 8;

enum class ElKind : uint8_t { Inline, Block, Heading, Quote, Pre, List, Item, Table, Row, Cell, Head };

struct BlockKind {
  ElKind kind;
  /// The level of a heading; 1 for an ordered list.
  uint8_t param = 0;
};

/// The kind of a tag other than inline, or nothing for an inline tag.
std::optional<BlockKind> block_kind(std::string_view name);

/// What the reader knows of a (lower-cased) tag name, found once per tag.
struct TagInfo {
  /// As `block_kind` gives it.
  std::optional<BlockKind> block;
  /// Its start ends an open "p".
  bool closes_p = false;
  /// An empty element that adds nothing.
  bool void_ignored = false;
  /// Its content is skipped as raw text (script, style, noscript,
  /// template, textarea).
  bool raw_text = false;
  /// It goes straight into the head (html, head, base, link, meta,
  /// bgsound, basefont, noframes, title).
  bool head = false;
};
TagInfo tag_info(std::string_view name);

/// An open element.
struct El {
  std::string name;
  model::Fmt fmt;
  ElKind kind = ElKind::Inline;
  uint8_t param = 0;
  bool preserve = false;
  bool page_break = false;
  /// An item already has a paragraph; a "pre" element has had text.
  bool used = false;
  /// An item holds a list.
  bool holds_list = false;
  std::optional<doc::Align> align;
  /// An ordered list: the number its next item gets; an item of one: its
  /// number.
  uint32_t number = 1;
  /// An ordered list's format, when its `type` states one.
  std::optional<doc::NumFormat> list_format;
  /// A `reversed` ordered list: its items count down.
  bool reversed = false;
  /// A reversed list without `start`: it counts down from its number of
  /// items, known when it closes; its items are numbered then, from
  /// `first_block` of the output `out_level`.
  bool count_from_end = false;
  uint32_t items = 0;
  /// The items before the first one with a `value`.
  uint32_t before_value = UINT32_MAX;
  size_t out_level = 0;
  size_t first_block = 0;
};

/// Whether the element is a table, or a table read as a block past the
/// nesting limit: either ends the searches for a table's rows and cells.
bool is_table(const El& el);

/// A table under construction.
struct TableB {
  std::vector<std::vector<model::Cell>> rows;
  std::optional<std::vector<model::Cell>> row;
  bool border = false;
};

enum class Preserved : uint8_t { Unset, No, Yes };

struct Builder {
  Builder(ImageLoader image_loader, ReadLimits read_limits);

  /// Handles a start tag (lower-cased name).
  void start(std::string_view name, const Attrs& attrs, bool self_closing);
  /// The same with the tag's `tag_info` already found.
  void start(std::string_view name, const Attrs& attrs, bool self_closing, const TagInfo& info);
  /// Closes the open elements from the top down to and including `index`.
  void pop_to(size_t index);
  /// The current paragraph, made first when there is none.
  model::Para& start_para();
  /// Ends the current paragraph, if any, into the top output list.
  void flush();
  /// The format of the top element; the empty format without one.
  const model::Fmt& fmt() const;

  std::vector<std::vector<model::FBlock>> outs;
  std::vector<model::Cell> cells;
  std::vector<TableB> tables;
  std::vector<El> stack;
  model::Meta meta;
  std::optional<model::Para> current;
  std::optional<std::string> title;
  ImageLoader loader;
  bool continues_item = false;
  bool tail_preserved = false;
  Preserved head_preserved = Preserved::Unset;

  ReadLimits limits;
  ReadReport report;
  /// Paragraphs and cells made so far, against `limits.max_blocks`.
  size_t blocks = 0;
  /// Room for the driver's text work, reused from text to text.
  std::string scratch;
  /// Open "head" and preformatted elements on the stack, so text need not
  /// search the stack for them.
  size_t open_heads = 0;
  size_t open_pres = 0;
  uint64_t picture_bytes_left = 0;

 private:
  void implied_ends(std::string_view name, const TagInfo& info);
  void open(std::string_view name, const Attrs& attrs, bool self_closing, const TagInfo& info);
  void open_cell(std::string_view name, const Attrs& attrs, El& el);
  void close(const El& el);
  void picture(const Attrs& attrs);
  void append(model::FBlock block);
  std::vector<model::FBlock>& top_out();
  void count_block();
  std::optional<model::Bytes> picture_bytes(std::string_view source);
};

}  // namespace brivel::formats::html
