// The inline half of the Markdown reader: one paragraph's text into the
// flow's inlines (see markdown_reader.h for the whole road).
#include "formats/markdown/markdown_reader.h"

#include "base/ascii.h"
#include "formats/html/entities.h"
#include "formats/markdown/read_context.h"
#include "formats/model/encoding.h"
#include "formats/model/picture.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <limits>
#include <variant>

namespace brivel::formats::markdown {
namespace {

using model::Fmt;
using model::Inline;

/// Link and image texts nested deeper than this are read as plain text.
constexpr uint32_t MAX_DEPTH = 32;
/// Bytes from "&" to ";" of a character reference, both included.
constexpr size_t ENTITY_WINDOW = 33;
/// Bytes after "<" within which an autolink or tag must end.
constexpr size_t TAG_WINDOW = 4096;

bool is_ascii_punct(char c) {
  const auto b = static_cast<uint8_t>(c);
  return (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) ||
         (b >= 0x7B && b <= 0x7E);
}

// White space and punctuation as delimiter runs see them.
bool is_space(char32_t c) {
  // The ASCII white space is settled by plain comparisons, so the Unicode lookup is asked from
  // U+0085 upward.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || (c >= 0x85 && unicode::is_white_space(c));
}
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
bool is_punct(char32_t c) {
  if (c < 0x80) return is_ascii_punct(static_cast<char>(c));
  if (is_control(c) || is_space(c)) return false;
  // Beyond ASCII, whatever is neither control, space, letter nor number counts as punctuation, so
  // a currency sign affects delimiter runs just as "$" does.
  return !unicode::is_alphabetic(c) && !unicode::is_numeric(c);
}

// The end of the white space that starts at `at`.
size_t skip_space(std::string_view text, size_t at) {
  while (at < text.size()) {
    const auto d = unicode::decode_utf8(text, at);
    if (!is_space(d.cp)) break;
    at += d.len;
  }
  return at;
}

// The byte at `at` is read before any bounds test, so `at` must lie inside the text. The result is
// one past the last equal byte.
size_t run_end(std::string_view text, size_t at) {
  const char c = text[at];
  while (at < text.size() && text[at] == c) ++at;
  return at;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii::iequals(text.substr(0, prefix.size()), prefix);
}

// Subtraction that stops at zero. A plain unsigned difference would wrap and turn a spent budget
// into a huge one.
uint64_t minus(uint64_t budget, uint64_t used) { return used >= budget ? 0 : budget - used; }

// --------------------------------------------------------------- nodes

enum class Emph : uint8_t { Em, Strong, Strike };

// The nodes are small: formats and finished inlines live beside them and
// are referred to by index, and a run records its pairs as counts per kind
// (emission only raises and lowers counters).
struct TextNode {
  // Index into Nodes::fmts. An index stays good when that vector grows, where a pointer would not.
  uint32_t fmt = 0;
  std::string text;
};
struct InlineNode {
  uint32_t index = 0;
};
struct DelimNode {
  char ch = '*';
  bool can_open = false;
  bool can_close = false;
  // The length as scanned. It stays fixed while pairs are made, because the rule of three and
  // bound_key work from the full run length.
  uint32_t count = 0;
  // The characters not yet used by a pair. match() lowers this, and emit_all() writes out what is
  // left as literal text.
  uint32_t remaining = 0;
  // How many spans of each kind start at this run, indexed by Emph. The counters in emit_all()
  // rely on the same order.
  std::array<uint32_t, 3> opens{};
  std::array<uint32_t, 3> closes{};
};
using Node = std::variant<TextNode, InlineNode, DelimNode>;

// `list` keeps the order of the text, while `fmts` and `inlines` are appended to, so an index
// handed out earlier stays valid.
struct Nodes {
  std::vector<Node> list;
  /// The formats of the text nodes.
  std::vector<Fmt> fmts;
  std::vector<Inline> inlines;

  // Looks at the newest and the oldest format before adding one. This catches the usual return to
  // the surrounding format after a code span, without a full search; a format stored twice does no
  // harm.
  uint32_t fmt_index(const Fmt& fmt) {
    if (!fmts.empty() && fmts.back() == fmt) return static_cast<uint32_t>(fmts.size() - 1);
    if (!fmts.empty() && fmts.front() == fmt) return 0;
    fmts.push_back(fmt);
    return static_cast<uint32_t>(fmts.size() - 1);
  }
  // Copies the text, joining it to the previous node when that is text of an equal format. Empty
  // text adds no node.
  void push_text(std::string_view text, const Fmt& fmt) {
    if (text.empty()) return;
    if (!list.empty()) {
      if (auto* last = std::get_if<TextNode>(&list.back()); last && fmts[last->fmt] == fmt) {
        last->text += text;
        return;
      }
    }
    list.emplace_back(TextNode{fmt_index(fmt), std::string(text)});
  }
  void push_inline(Inline piece) {
    // The index is taken before the push below, so the current size is the slot the piece will
    // get.
    list.emplace_back(InlineNode{static_cast<uint32_t>(inlines.size())});
    inlines.push_back(std::move(piece));
  }
};

// Emphasis is laid over the text's own format: a counter above zero switches a flag on, and zero
// leaves it as it was, so text that is already bold stays bold. Neighbours whose final formats are
// equal become one inline.
void emit(std::vector<Inline>& out, std::string_view text, const Fmt& fmt, uint32_t em, uint32_t strong,
          uint32_t strike) {
  if (text.empty()) return;
  Fmt f = fmt;
  if (em > 0) f.italic = true;
  if (strong > 0) f.bold = true;
  if (strike > 0) f.strike = true;
  if (!out.empty()) {
    if (auto* last = out.back().as<Inline::Text>(); last && last->fmt == f) {
      last->text += text;
      return;
    }
  }
  out.push_back(Inline{Inline::Text{std::string(text), std::move(f)}});
}

// Bytes that may start a construct; everything else is copied in spans.
constexpr std::array<bool, 256> SPECIAL = [] {
  std::array<bool, 256> table{};
  // The cast matters where char is signed: a byte above 0x7F would otherwise give a negative
  // index. The same cast is used at lookup.
  for (const char c : std::string_view("\\&`*_~<[!")) table[static_cast<uint8_t>(c)] = true;
  return table;
}();

// The runs of backticks of one text, found once and looked up by length.
class BacktickRuns {
 public:
  /// The start of the first run of exactly `length` backticks that starts
  /// at or after `from`.
  std::optional<size_t> next(std::string_view text, size_t from, size_t length) {
    // The table is built from the text of the first call and kept, so one object must serve a
    // single text.
    if (!m_built) build(text);
    // Pairs sort by length and then by start, so the first pair not below (length, from) is the
    // nearest run of that length, if there is one. In "`a``b`" the runs sort as (1,0), (1,5),
    // (2,2); asking for length 1 from 1 gives 5.
    const auto hit = std::ranges::lower_bound(m_runs, std::pair{length, from});
    if (hit == m_runs.end() || hit->first != length) return std::nullopt;
    return hit->second;
  }

 private:
  void build(std::string_view text) {
    m_built = true;
    for (size_t at = text.find('`'); at != std::string_view::npos; at = text.find('`', at)) {
      const size_t end = run_end(text, at);
      m_runs.emplace_back(end - at, at);
      at = end;
    }
    std::ranges::sort(m_runs);
  }
  bool m_built = false;
  // (length, start), sorted.
  std::vector<std::pair<size_t, size_t>> m_runs;
};

struct LinkParts {
  /// The text between the brackets.
  std::string_view label;
  std::string destination;
  /// Just after the closing parenthesis.
  size_t end = 0;
};

// --------------------------------------------------------------- scan

class Scanner {
 public:
  // The text and the base format are held by view and reference, so both must outlive the scanner.
  Scanner(detail::ReadContext& context, std::string_view text, const Fmt& base, uint32_t depth)
      : m_context(context), m_text(text), m_base(base), m_depth(depth) {
    const uint64_t size = text.size();
    // The budget for bracket searches grows with the text: 1000 bytes give 8 * 1000 + 8192 =
    // 16192. The test before it keeps the multiplication from overflowing.
    m_budget = size > (std::numeric_limits<uint64_t>::max() - 8192) / 8 ? std::numeric_limits<uint64_t>::max()
                                                                        : size * 8 + 8192;
  }

  // Each handler has to move m_at forward, or the loop would not end. A handler that recognises
  // nothing moves m_at alone, which leaves the bytes pending as literal text.
  Nodes scan() {
    const size_t n = m_text.size();
    while (m_at < n) {
      const char c = m_text[m_at];
      if (!SPECIAL[static_cast<uint8_t>(c)]) {
        ++m_at;
        continue;
      }
      switch (c) {
        case '\\': escape(); break;
        case '&': reference(); break;
        case '`': code_span(); break;
        case '*':
        case '_':
        case '~': delimiter_run(); break;
        case '<': angle(); break;
        case '[': link(m_at); break;
        case '!':
          if (m_at + 1 < n && m_text[m_at + 1] == '[') {
            // m_at stays on the "!" while the bracket's position is passed on; link() tells an
            // image from a link by that difference.
            link(m_at + 1);
          } else {
            ++m_at;
          }
          break;
        default: ++m_at; break;
      }
    }
    flush();
    // The nodes are moved out, so a scanner is good for one scan.
    return std::move(m_nodes);
  }

 private:
  // Pushes the literal bytes passed since the last construct. It has to run before a construct
  // adds its own nodes, or the text would come out of order.
  void flush() {
    m_nodes.push_text(m_text.substr(m_pending, m_at - m_pending), m_base);
    m_pending = m_at;
  }
  // Consumes up to `end` without keeping it as literal text.
  void skip_to(size_t end) {
    m_at = end;
    m_pending = end;
  }

  void escape() {
    flush();
    if (m_at + 1 < m_text.size() && is_ascii_punct(m_text[m_at + 1])) {
      // The escaped character goes in as finished text and is stepped over, so the "*" of "\*"
      // does not become a delimiter run.
      m_nodes.push_text(m_text.substr(m_at + 1, 1), m_base);
      skip_to(m_at + 2);
    } else {
      m_nodes.push_text("\\", m_base);
      skip_to(m_at + 1);
    }
  }

  void reference() {
    const std::string_view window = m_text.substr(m_at, ENTITY_WINDOW);
    const size_t semi = window.find(';');
    if (semi != std::string_view::npos) {
      // The window begins with "&", so `semi` is at least 1 and the name lies between the two. A
      // name that does not decode falls through, and the "&" stays literal.
      if (auto decoded = html::decode_entity(window.substr(1, semi - 1))) {
        flush();
        m_nodes.push_text(*decoded, m_base);
        skip_to(m_at + semi + 1);
        return;
      }
    }
    ++m_at;
  }

  void code_span() {
    flush();
    const size_t open_end = run_end(m_text, m_at);
    const size_t length = open_end - m_at;
    const auto close = m_runs.next(m_text, open_end, length);
    if (!close) {
      // The whole run is passed at once, so the tail of an unclosed "``" is not tried again as a
      // shorter opener.
      m_nodes.push_text(m_text.substr(m_at, length), m_base);
      skip_to(open_end);
      return;
    }
    std::string content(m_text.substr(open_end, *close - open_end));
    std::ranges::replace(content, '\n', ' ');
    // One space is dropped from each end, which lets a span begin or end with a backtick: "`` `a`
    // ``" yields "`a`". Content made up wholly of blanks is kept as it is.
    if (content.size() > 1 && content.front() == ' ' && content.back() == ' ' && !detail::trim(content).empty()) {
      content = content.substr(1, content.size() - 2);
    }
    Fmt code = m_base;
    code.code = true;
    m_nodes.push_text(content, code);
    skip_to(*close + length);
  }

  void delimiter_run() {
    const char c = m_text[m_at];
    const size_t end = run_end(m_text, m_at);
    const auto count = static_cast<uint32_t>(std::min<size_t>(end - m_at, std::numeric_limits<uint32_t>::max()));
    // Strikethrough takes exactly two tildes; runs of other lengths stay in the pending text.
    if (c == '~' && count != 2) {
      m_at = end;
      return;
    }
    flush();
    // The edges of the text count as white space, so a run at the very start cannot close and one
    // at the very end cannot open.
    const char32_t before = m_at == 0 ? U' ' : unicode::decode_utf8_before(m_text, m_at).cp;
    const char32_t after = end >= m_text.size() ? U' ' : unicode::decode_utf8(m_text, end).cp;
    // A run can open when it leans on the text after it, and close when it leans on the text
    // before it. In "a*b" the star does both; in "a * b" it does neither.
    const bool left = !is_space(after) && (!is_punct(after) || is_space(before) || is_punct(before));
    const bool right = !is_space(before) && (!is_punct(before) || is_space(after) || is_punct(after));
    bool can_open = left;
    bool can_close = right;
    // An underscore inside a word does nothing: in "snake_case" the run leans both ways, but
    // neither neighbour is punctuation, so both flags fall and it stays literal.
    if (c == '_' && left && right) {
      can_open = is_punct(before);
      can_close = is_punct(after);
    }
    if (!can_open && !can_close) {
      m_at = end;
      // flush() left m_pending at the start of the run, so moving m_at past it makes the run part
      // of the next literal stretch.
      return;
    }
    m_nodes.list.emplace_back(DelimNode{c, can_open, can_close, count, count, {}, {}});
    skip_to(end);
  }

  void angle() {
    const size_t open = m_at;
    const size_t close = next_gt(open + 1);
    if (close == std::string_view::npos || close - (open + 1) >= TAG_WINDOW) {
      ++m_at;
      return;
    }
    const std::string_view inner = m_text.substr(open + 1, close - open - 1);
    const size_t after = close + 1;
    const bool plain = inner.find_first_of("\n <") == std::string_view::npos;
    const bool has_at = inner.find('@') != std::string_view::npos;
    const bool has_slash = inner.find('/') != std::string_view::npos;
    // An autolink has no newline, space or "<" inside, and needs a "://", a "mailto:" prefix, or
    // an "@" without a slash.
    if (plain && (inner.find("://") != std::string_view::npos || starts_with_nocase(inner, "mailto:") ||
                  (has_at && !has_slash))) {
      flush();
      Fmt linked = m_base;
      // "mailto:" is added to a bare mail address; a colon means a scheme is already there, so
      // nothing is added.
      linked.link = has_at && inner.find(':') == std::string_view::npos ? "mailto:" + std::string(inner)
                                                                        : std::string(inner);
      m_nodes.push_text(inner, linked);
      skip_to(after);
      return;
    }
    const std::string tag = ascii::to_lower(inner);
    std::string_view bare = tag;
    while (bare.ends_with('/')) bare.remove_suffix(1);
    // Trailing slashes and blanks are gone by now, so "<br>", "<BR/>" and "<br />" all become a
    // newline.
    if (detail::trim(bare) == "br") {
      flush();
      m_nodes.push_text("\n", m_base);
      skip_to(after);
      return;
    }
    // An anchor closed at once marks a place in the text. Both tags are consumed even when no
    // usable name is found; the 4 below is the length of "</a>".
    if (tag.starts_with("a ") && starts_with_nocase(m_text.substr(after), "</a>")) {
      flush();
      // Reads from `inner`, not the lowered copy, so the bookmark's name keeps its case.
      auto name = tag_attr(inner, "id");
      if (!name) name = tag_attr(inner, "name");
      if (name && !name->empty()) m_nodes.push_inline(Inline{Inline::Bookmark{std::move(*name)}});
      skip_to(after + 4);
      return;
    }
    // For any other tag just the "<" is passed, so what follows it is still scanned for
    // constructs.
    ++m_at;
  }

  // The first ">" at or after `from`; one search serves every "<" before
  // it, so a text of many "<" is still read in one pass.
  size_t next_gt(size_t from) {
    // The kept answer holds if its search began at or before `from` and its hit is not behind
    // `from`. In "<a <b >" the search from 1 finds 6, which also answers the "<" at 3.
    if (!m_gt_searched || m_gt_from > from || (m_gt != std::string_view::npos && m_gt < from)) {
      m_gt = m_text.find('>', from);
      m_gt_from = from;
      m_gt_searched = true;
    }
    return m_gt;
  }

  // The "]" that closes the "[" at `open`, within the budget; an unclosed
  // bracket spends the whole budget.
  std::optional<size_t> closing_bracket(size_t open) {
    uint32_t nesting = 0;
    size_t j = open;
    while (true) {
      if (j >= m_text.size() || j - open > m_budget) {
        // With the budget at zero, link() takes each later bracket of this text as literal without
        // searching.
        m_budget = 0;
        return std::nullopt;
      }
      const char c = m_text[j];
      if (c == '[') {
        ++nesting;
        ++j;
      } else if (c == ']') {
        // The opening bracket itself is counted, so nesting 1 means this is its partner. In "[a
        // [b] c]" the "]" at 5 lowers nesting from 2 to 1, and the one at 8 is returned.
        if (nesting < 2) return j;
        --nesting;
        ++j;
      } else if (c == '\\') {
        j += 2;
      } else if (c == '`') {
        const size_t end = run_end(m_text, j);
        const auto close = m_runs.next(m_text, end, end - j);
        // A "]" inside a code span does not close the link, so the whole span is jumped. An
        // unclosed run is passed by itself.
        j = close ? *close + (end - j) : end;
      } else {
        ++j;
      }
    }
  }

  // The destination, title and ")" after the "]" at `close`; `examined`
  // learns how far the search went.
  std::optional<LinkParts> link_tail(size_t open, size_t close, size_t& examined) {
    const size_t n = m_text.size();
    size_t k = close + 1;
    // Kept up to date before each return, since link() charges the budget for it even on failure.
    examined = k;
    if (k >= n || m_text[k] != '(') return std::nullopt;
    k = skip_space(m_text, k + 1);
    std::string_view raw;
    // The form in angle brackets may hold spaces and unbalanced parentheses, but not a newline.
    if (k < n && m_text[k] == '<') {
      size_t e = k + 1;
      while (e < n && m_text[e] != '>' && m_text[e] != '\n') ++e;
      examined = e;
      if (e >= n || m_text[e] == '\n') return std::nullopt;
      raw = m_text.substr(k + 1, e - k - 1);
      k = e + 1;
    } else {
      size_t e = k;
      uint64_t parens = 0;
      while (e < n) {
        const char c = m_text[e];
        if (c == '\\') {
          e += 2;
          continue;
        }
        if (c == '(') {
          ++parens;
        } else if (c == ')') {
          // Balanced parentheses belong to the destination: in "(a(b)c)" the inner pair is counted
          // up and down, and the last ")" ends it, giving "a(b)c".
          if (parens == 0) break;
          --parens;
        } else {
          const auto d = unicode::decode_utf8(m_text, e);
          if (is_space(d.cp)) break;
          e += d.len;
          continue;
        }
        ++e;
      }
      // A backslash as the last byte takes `e` to n + 1, so it is brought back before being used
      // as a position.
      e = std::min(e, n);
      raw = m_text.substr(k, e - k);
      k = e;
    }
    k = skip_space(m_text, k);
    examined = k;
    if (k < n && (m_text[k] == '"' || m_text[k] == '\'' || m_text[k] == '(')) {
      const char closer = m_text[k] == '(' ? ')' : m_text[k];
      // The title must be closed for the link to count, but its text is not kept.
      const size_t title_end = m_text.find(closer, k + 1);
      if (title_end == std::string_view::npos) {
        examined = n;
        return std::nullopt;
      }
      k = skip_space(m_text, title_end + 1);
      examined = k;
    }
    if (k >= n || m_text[k] != ')') return std::nullopt;
    return LinkParts{m_text.substr(open + 1, close - open - 1), unescape(raw), k + 1};
  }

  // A link at the "[" at `open`, or an image when a "!" comes just before it.
  void link(size_t open) {
    const bool image = open != m_at;
    if (m_depth >= MAX_DEPTH || m_budget == 0) {
      m_at = open + 1;
      return;
    }
    const auto close = closing_bracket(open);
    if (!close) {
      m_at = open + 1;
      return;
    }
    m_budget = minus(m_budget, *close - open);
    size_t examined = *close;
    auto parts = link_tail(open, *close, examined);
    // What the search after the "]" read is paid for too, so that many
    // unfinished destinations cannot add up.
    m_budget = minus(m_budget, examined - *close);
    // Passing a single byte leaves the text inside the brackets to be scanned on its own; after a
    // "!" the "[" is then tried as a plain link.
    if (!parts) {
      ++m_at;
      return;
    }
    if (image) {
      flush();
      picture(*parts);
      skip_to(parts->end);
      return;
    }
    // Links do not nest: inside a link's label the brackets stay literal. Images were handled
    // above, so a picture can still stand in a link.
    if (m_base.link) {
      ++m_at;
      return;
    }
    flush();
    Fmt linked = m_base;
    linked.link = std::move(parts->destination);
    // The label gets its own scan and matching, so a "*" inside it cannot pair with one outside.
    // `linked` must live until the call returns, as the nested scanner refers to it.
    for (Inline& piece : detail::parse_inlines_in(m_context, parts->label, linked, m_depth + 1)) {
      m_nodes.push_inline(std::move(piece));
    }
    skip_to(parts->end);
  }

  void picture(const LinkParts& parts) {
    std::string alt;
    // The alt text is parsed so that its markup falls away: "**big** cat" gives "big cat". Pieces
    // that are not text add nothing.
    for (const Inline& piece : detail::parse_inlines_in(m_context, parts.label, Fmt{}, m_depth + 1)) {
      if (const auto* text = piece.as<Inline::Text>()) alt += text->text;
    }
    if (auto bytes = picture_bytes(parts.destination)) {
      if (auto img = model::make_img(std::move(*bytes), std::nullopt, std::nullopt, alt)) {
        m_nodes.push_inline(Inline{Inline::Image{std::move(*img)}});
        return;
      }
    }
    // A picture that cannot be loaded is counted, and its alt text takes its place.
    m_context.report.pictures_not_loaded += 1;
    m_nodes.push_text(alt, m_base);
  }

  // The bytes of a "data:" picture within the read's picture limits; a
  // payload too long is refused before it is decoded.
  std::optional<std::vector<uint8_t>> picture_bytes(std::string_view destination) {
    const std::string_view uri = detail::trim(destination);
    if (!uri.starts_with("data:")) return std::nullopt;
    const size_t comma = uri.find(',', 5);
    if (comma == std::string_view::npos) return std::nullopt;
    const uint64_t payload = uri.size() - comma - 1;
    const bool base64 = uri.substr(5, comma - 5).ends_with(";base64");
    // Four base64 characters carry three bytes, and the extra 3 covers an incomplete last group: a
    // payload of 10 gives 10 / 4 * 3 + 3 = 9, above the 7 bytes it can hold.
    const uint64_t bound = base64 ? payload / 4 * 3 + 3 : payload;
    ReadLimits& limits = m_context.limits;
    if (bound > limits.picture_bytes || bound > m_context.picture_bytes_left) {
      return std::nullopt;
    }
    auto bytes = model::data_uri(uri);
    if (!bytes) return std::nullopt;
    // The context is shared with nested scans, so pictures inside labels draw on the same
    // allowance. The minimum keeps it from wrapping below zero.
    m_context.picture_bytes_left -= std::min<uint64_t>(bytes->size(), m_context.picture_bytes_left);
    return bytes;
  }

  detail::ReadContext& m_context;
  std::string_view m_text;
  const Fmt& m_base;
  uint32_t m_depth;
  uint64_t m_budget = 0;
  size_t m_at = 0;
  // Start of the literal bytes passed but not yet pushed; [m_pending, m_at) is what flush() will
  // add.
  size_t m_pending = 0;
  Nodes m_nodes;
  BacktickRuns m_runs;
  bool m_gt_searched = false;
  size_t m_gt_from = 0;
  size_t m_gt = 0;
};

// --------------------------------------------------------------- matching

size_t bound_key(const DelimNode& closer) {
  const size_t ch = closer.ch == '*' ? 0 : (closer.ch == '_' ? 1 : 2);
  // Gives 0 to 17, matching the 18 bounds in match(). A "_" run of 4 that can also open has 1 * 6
  // + 1 * 2 + 1 = 9.
  return ch * 6 + (closer.count % 3) * 2 + (closer.can_open ? 1 : 0);
}

// Pairs closers with the nearest fitting opener and records the result in the runs themselves; no
// node is added or removed. `stack` holds the node indexes of possible openers, oldest first.
void match(std::vector<Node>& nodes) {
  std::vector<size_t> stack;
  // For each kind of closer, the node index up to which a search has already failed. Without it,
  // many unmatched closers would each walk the whole stack again.
  std::array<std::optional<size_t>, 18> bounds{};
  for (size_t i = 0; i < nodes.size(); ++i) {
    auto* closer = std::get_if<DelimNode>(&nodes[i]);
    if (!closer) continue;
    if (!closer->can_close) {
      if (closer->can_open && closer->remaining > 0) stack.push_back(i);
      continue;
    }
    const size_t key = bound_key(*closer);
    while (closer->remaining > 0) {
      std::optional<size_t> found;
      for (size_t s = stack.size(); s-- > 0;) {
        const size_t at = stack[s];
        if (bounds[key] && at <= *bounds[key]) break;
        const auto& opener = std::get<DelimNode>(nodes[at]);
        if (opener.ch != closer->ch || !opener.can_open || opener.remaining == 0) continue;
        if (closer->ch == '~' && (opener.remaining < 2 || closer->remaining == 1)) continue;
        // The rule of three: "*a**b*" must not pair the "**" with a "*".
        if ((opener.can_close || closer->can_open) && (opener.count + closer->count) % 3 == 0 &&
            !(opener.count % 3 == 0 && closer->count % 3 == 0)) {
          // In "*a**b*" the "**" could also close, and 1 + 2 is divisible by 3, so it is passed
          // over. The two outer stars then pair and the "**" stays literal.
          continue;
        }
        found = s;
        break;
      }
      if (!found) {
        bounds[key] = i > 0 ? i - 1 : 0;
        // A run that found no opener may still open a span for a later closer.
        if (closer->can_open) stack.push_back(i);
        break;
      }
      auto& opener = std::get<DelimNode>(nodes[stack[*found]]);
      Emph kind = Emph::Em;
      uint32_t used = 1;
      if (closer->ch == '~') {
        kind = Emph::Strike;
        used = 2;
      } else if (opener.remaining >= 2 && closer->remaining >= 2) {
        // Two characters are used whenever both sides have them, so "***a***" pairs first as
        // strong, leaving 1 and 1, and then as emphasis on the next turn.
        kind = Emph::Strong;
        used = 2;
      }
      opener.remaining -= used;
      closer->remaining -= used;
      opener.opens[static_cast<size_t>(kind)] += 1;
      closer->closes[static_cast<size_t>(kind)] += 1;
      // Drops the openers between the pair, since a later match with one of them would cross this
      // span. The opener itself stays while it has characters left.
      stack.resize(*found + (opener.remaining > 0 ? 1 : 0));
    }
  }
}

// --------------------------------------------------------------- emission

std::vector<Inline> emit_all(Nodes& nodes) {
  std::vector<Inline> out;
  out.reserve(nodes.list.size());
  std::array<uint32_t, 3> counters{};  // em, strong, strike
  const Fmt plain;
  // Points into nodes.fmts once a text node has been seen, so that vector must not grow during
  // this loop.
  const Fmt* last_text = &plain;
  auto& [em, strong, strike] = counters;
  for (Node& node : nodes.list) {
    if (auto* text = std::get_if<TextNode>(&node)) {
      last_text = &nodes.fmts[text->fmt];
      emit(out, text->text, *last_text, em, strong, strike);
    } else if (auto* piece = std::get_if<InlineNode>(&node)) {
      Inline& value = nodes.inlines[piece->index];
      if (const auto* t = value.as<Inline::Text>()) {
        // Text from a link's label arrives with its own emphasis already set; the emphasis around
        // the link is added on top.
        emit(out, t->text, t->fmt, em, strong, strike);
      } else {
        out.push_back(std::move(value));
      }
    } else {
      const auto& run = std::get<DelimNode>(node);
      // The order is closes, leftover characters, then opens, so leftovers fall outside the spans
      // on both sides. In "**a*" one star pairs and the other is written before the italic "a".
      for (size_t kind = 0; kind < 3; ++kind) counters[kind] -= std::min(counters[kind], run.closes[kind]);
      if (run.remaining > 0) {
        Fmt literal = *last_text;
        literal.bold = literal.italic = literal.strike = false;
        emit(out, std::string(run.remaining, run.ch), literal, em, strong, strike);
      }
      for (size_t kind = 0; kind < 3; ++kind) counters[kind] += run.opens[kind];
    }
  }
  return out;
}

}  // namespace

namespace detail {

std::vector<Inline> parse_inlines_in(ReadContext& context, std::string_view text, const Fmt& base, uint32_t depth) {
  if (text.empty()) return {};
  Nodes nodes = Scanner(context, text, base, depth).scan();
  // Matching waits for the full scan, so code spans, links and autolinks are settled before any
  // emphasis is paired.
  match(nodes.list);
  return emit_all(nodes);
}

}  // namespace detail

std::vector<Inline> parse_inlines(std::string_view text, const Fmt& base, uint32_t depth) {
  // Each call gets its own context with default limits, so the picture allowance is not shared
  // between calls.
  detail::ReadContext context{ReadLimits{}};
  return detail::parse_inlines_in(context, text, base, depth);
}

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the backslash and lets the next line copy what it protected, so a doubled backslash
    // gives one. Before a letter the backslash is kept.
    if (text[i] == '\\' && i + 1 < text.size() && is_ascii_punct(text[i + 1])) ++i;
    out += text[i];
  }
  return out;
}

std::optional<std::string> tag_attr(std::string_view tag, std::string_view name) {
  if (name.empty()) return std::nullopt;
  // Lowering ASCII letters keeps every byte in place, so positions found here also hold in `tag`,
  // from which the value is taken with its case intact.
  const std::string lower = ascii::to_lower(tag);
  const std::string wanted = ascii::to_lower(name);
  for (size_t hit = lower.find(wanted); hit != std::string::npos; hit = lower.find(wanted, hit + wanted.size())) {
    // The name must follow white space, so looking for "id" does not stop at the end of "data-id".
    if (hit == 0 || !is_space(unicode::decode_utf8_before(tag, hit).cp)) continue;
    size_t at = skip_space(tag, hit + wanted.size());
    if (at >= tag.size() || tag[at] != '=') continue;
    at = skip_space(tag, at + 1);
    if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) {
      const size_t end = tag.find(tag[at], at + 1);
      // A quote that is not closed ends the search without a value; later attributes are not
      // tried.
      if (end == std::string_view::npos) return std::nullopt;
      return std::string(tag.substr(at + 1, end - at - 1));
    }
    size_t end = at;
    // A value without quotes runs to white space, ">" or the end of the tag, and may be empty.
    while (end < tag.size() && tag[end] != '>') {
      const auto d = unicode::decode_utf8(tag, end);
      if (is_space(d.cp)) break;
      end += d.len;
    }
    return std::string(tag.substr(at, end - at));
  }
  return std::nullopt;
}

}  // namespace brivel::formats::markdown
