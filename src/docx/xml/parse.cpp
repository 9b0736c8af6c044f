#include "docx/xml/parse.h"

#include "base/try.h"
#include "docx/xml/ns_scope.h"
#include "docx/xml/pull.h"
#include "docx/xml/utf8.h"

#include <memory>
#include <optional>
#include <vector>

namespace brivel::docx::xml {

namespace {

DocxError decode_error(const std::string& description) {
  return DocxError::xml("cannot decode input using UTF-8: " + description);
}

std::span<const uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// An attribute value that normalisation leaves as it is: ASCII without
// references or white space other than spaces (nearly every value).
bool plain_value(std::string_view value) {
  for (const char c : value) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80 || c == '&' || c == '\t' || c == '\n' || c == '\r') return false;
  }
  return true;
}

// Builds the tree from events. The children of the open elements wait in
// one shared list, so each finished element gets its children in a single
// allocation of the right size.
class TreeBuilder {
 public:
  explicit TreeBuilder(std::span<const uri::NsPair> extra) : m_ns(extra) {
    m_open.reserve(32);
    m_starts.reserve(32);
    m_pending.reserve(256);
  }

  // Split mode: the root's children and those of its first child named
  // `container` go to `out` as each closes instead of into the tree.
  void split(std::string_view container, std::vector<SplitParser::Piece>* out) {
    m_container = container;
    m_out = out;
  }

  size_t open_count() const { return m_open.size(); }
  bool done() const { return m_root.has_value() && m_open.empty(); }
  std::optional<El>& root() { return m_root; }
  // The root element once its start tag is read (split mode), without children.
  const El* open_root() const { return m_open.empty() ? nullptr : &m_open.front(); }

  void start(const Event& ev, bool empty) {
    // The element is built where it stays until it closes: on the open
    // stack, or (an empty element) straight in its parent's children, so
    // that it moves once on its way into the tree.
    if (!empty) {
      El& el = m_open.emplace_back();
      fill_element(ev, el);
      if (m_out && m_open.size() == 2 && !m_container_seen && el.name == m_container) {
        m_container_seen = true;
        m_container_depth = 2;
      }
      m_starts.push_back(m_pending.size());
      return;
    }
    El* el = nullptr;
    if (m_open.empty()) {
      el = &m_root.emplace();
    } else if (splitting()) {
      SplitParser::Piece& piece = m_out->emplace_back();
      piece.in_container = m_open.size() == 2;
      el = &piece.el;
    } else {
      el = m_pending.emplace_back(El()).el();
    }
    fill_element(ev, *el);
    m_ns.close();
    if (m_out && m_open.size() == 1 && !m_container_seen && el->name == m_container) {
      // An empty container: nothing of it goes out.
      m_container_seen = true;
      m_out->pop_back();
    }
  }

  void end() {
    El& el = m_open.back();
    const size_t start = m_starts.back();
    m_starts.pop_back();
    m_ns.close();
    el.nodes.reserve(m_pending.size() - start);
    for (size_t i = start; i < m_pending.size(); ++i) el.nodes.push_back(std::move(m_pending[i]));
    m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(start), m_pending.end());
    if (m_container_depth == m_open.size()) {
      m_container_depth = 0;  // the container closes; its children went out already
      m_open.pop_back();
      return;
    }
    attach(std::move(el), m_open.size() - 1);
    m_open.pop_back();
  }

  // Appends text to the innermost open element, merging with a text just before.
  void text(std::string_view text) {
    if (splitting()) return;  // text between the pieces is not kept
    if (m_pending.size() > m_starts.back()) {
      if (std::string* last = m_pending.back().text()) {
        last->append(text);
        return;
      }
    }
    m_pending.emplace_back(std::string(text));
  }

  void close_all() {
    while (!m_open.empty()) end();
  }

 private:
  // Enters the element's namespace scope and fills `el` (new) without children.
  void fill_element(const Event& ev, El& el) {
    m_ns.open();
    m_raw.clear();
    AttrReader reader(ev.content);
    RawAttr raw;
    while (reader.next(raw)) {
      if (NsScope::is_declaration(raw.name)) {
        m_ns.declare(raw.name, raw.value);
      } else {
        m_raw.push_back(raw);
      }
    }
    m_ns.element_name(ev.name, el.name);
    el.attrs.resize(m_raw.size());
    for (size_t i = 0; i < m_raw.size(); ++i) {
      Attr& attr = el.attrs[i];
      m_ns.attr_name(m_raw[i].name, attr.name);
      const std::string_view value = m_raw[i].value;
      if (plain_value(value)) {
        attr.value.assign(value);
      } else if (value.find_first_of("&\t\n\r") == std::string_view::npos && !utf8_error(value)) {
        attr.value.assign(value);
      } else if (normalize_attr_value(value, m_scratch)) {
        attr.value = m_scratch;
      } else {
        attr.value = lossy(value);
      }
    }
  }

  // Puts a closed element in its place; `open` elements stay open around it.
  void attach(El&& el, size_t open) {
    if (open == 0) {
      m_root.emplace(std::move(el));
    } else if (splitting(open)) {
      SplitParser::Piece& piece = m_out->emplace_back();
      piece.el = std::move(el);
      piece.in_container = open == 2;
    } else {
      m_pending.emplace_back(std::move(el));
    }
  }

  // Whether what closes now goes out as a piece: its parent is the root or
  // the open container.
  bool splitting() const { return splitting(m_open.size()); }
  bool splitting(size_t open) const { return m_out && (open == 1 || (open == 2 && m_container_depth == 2)); }

  NsScope m_ns;
  std::vector<El> m_open;       // open elements, children not yet attached
  std::vector<size_t> m_starts;  // where each open element's children begin in m_pending
  std::vector<Node> m_pending;
  std::optional<El> m_root;
  std::vector<RawAttr> m_raw;
  std::string m_scratch;
  std::string_view m_container;
  std::vector<SplitParser::Piece>* m_out = nullptr;
  bool m_container_seen = false;
  size_t m_container_depth = 0;  // 2 while the container is open
};

// The input as UTF-8: UTF-16 by its byte-order mark decoded into `decoded`,
// a UTF-8 byte-order mark skipped.
std::string_view as_utf8(std::string_view input, std::string& decoded) {
  if (input.size() >= 2 && static_cast<uint8_t>(input[0]) == 0xFE && static_cast<uint8_t>(input[1]) == 0xFF) {
    decoded = utf16_to_utf8(as_bytes(input.substr(2)), true);
    return decoded;
  }
  if (input.size() >= 2 && static_cast<uint8_t>(input[0]) == 0xFF && static_cast<uint8_t>(input[1]) == 0xFE) {
    decoded = utf16_to_utf8(as_bytes(input.substr(2)), false);
    return decoded;
  }
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  return input;
}

// What one event did to the tree: nothing to report, the end of the part,
// or a failure.
enum class Step { Go, Done };

// Feeds one event to the tree, applying the limits.
[[nodiscard]] std::expected<Step, DocxError> feed(const Event& ev, TreeBuilder& tree, size_t& elements, size_t max_elements,
                                    std::string& scratch) {
  switch (ev.kind) {
    case EventKind::Start:
    case EventKind::Empty:
      if (++elements > max_elements) return std::unexpected(DocxError::limit("too many XML elements"));
      if (ev.kind == EventKind::Start && tree.open_count() >= MAX_OPEN_ELEMENTS)
        return std::unexpected(DocxError::limit("XML nesting too deep"));
      tree.start(ev, ev.kind == EventKind::Empty);
      break;
    case EventKind::End:
      // Closed by position: the end tag's name is not compared.
      tree.end();
      break;
    case EventKind::Text:
      if (tree.open_count() == 0) break;
      if (auto error = utf8_error(ev.content)) return std::unexpected(decode_error(*error));
      tree.text(ev.content);
      break;
    case EventKind::CData:
      if (tree.open_count() == 0) break;
      scratch.clear();
      append_lossy(scratch, ev.content);
      tree.text(scratch);
      break;
    case EventKind::Ref:
      if (auto error = utf8_error(ev.name)) return std::unexpected(decode_error(*error));
      if (tree.open_count() == 0) break;
      scratch.clear();
      if (resolve_reference(ev.name, scratch)) tree.text(scratch);
      break;
    case EventKind::Comment:
    case EventKind::Decl:
    case EventKind::PI:
    case EventKind::DocType:
      break;
    case EventKind::Eof:
      tree.close_all();
      if (!tree.root()) return std::unexpected(DocxError::xml("no root element"));
      return Step::Done;
  }
  return tree.done() ? Step::Done : Step::Go;
}

}  // namespace

std::expected<El, DocxError> parse_ns(std::string_view input, std::span<const uri::NsPair> extra) {
  return detail::parse_ns_limited(input, extra, MAX_ELEMENTS);
}

std::expected<El, DocxError> detail::parse_ns_limited(std::string_view input, std::span<const uri::NsPair> extra,
                                                      size_t max_elements) {
  std::string decoded;
  PullParser parser(as_utf8(input, decoded));
  TreeBuilder tree(extra);
  size_t elements = 0;
  std::string scratch;
  for (;;) {
    const Event ev = TRY(parser.next());
    if (TRY(feed(ev, tree, elements, max_elements, scratch)) == Step::Done) return std::move(*tree.root());
  }
}

// ------------------------------------------------------------------ SplitParser

struct SplitParser::State {
  std::string decoded;
  PullParser parser;
  TreeBuilder tree;
  std::vector<Piece> ready;
  size_t next_ready = 0;
  size_t elements = 0;
  size_t max_elements;
  std::string scratch;
  bool done = false;

  State(std::string_view input, std::span<const uri::NsPair> extra, std::string_view container, size_t max)
      : parser(std::string_view()), tree(extra), max_elements(max) {
    parser = PullParser(as_utf8(input, decoded));
    tree.split(container, &ready);
  }

  // Reads events until a piece is ready, the root has opened (when
  // `until_root`), or the part ends.
  [[nodiscard]] std::expected<void, DocxError> advance(bool until_root) {
    while (!done && next_ready == ready.size() && !(until_root && tree.open_root())) {
      const Event ev = TRY(parser.next());
      if (TRY(feed(ev, tree, elements, max_elements, scratch)) == Step::Done) done = true;
    }
    return {};
  }
};

SplitParser::SplitParser(std::string_view bytes, std::span<const uri::NsPair> extra, std::string_view container,
                         size_t max_elements)
    : m_state(std::make_unique<State>(bytes, extra, container, max_elements)) {}
SplitParser::~SplitParser() = default;

std::expected<El, DocxError> SplitParser::root() {
  TRY(m_state->advance(true));
  if (const El* open = m_state->tree.open_root()) {
    El root(open->name);
    root.attrs = open->attrs;
    return root;
  }
  if (m_state->tree.root()) {
    El root(m_state->tree.root()->name);
    root.attrs = m_state->tree.root()->attrs;
    return root;
  }
  return std::unexpected(DocxError::xml("no root element"));
}

std::expected<std::optional<SplitParser::Piece>, DocxError> SplitParser::next() {
  State& st = *m_state;
  if (st.next_ready == st.ready.size()) {
    st.ready.clear();
    st.next_ready = 0;
    TRY(st.advance(false));
    if (st.ready.empty()) return std::optional<Piece>();
  }
  return std::optional<Piece>(std::move(st.ready[st.next_ready++]));
}

}  // namespace brivel::docx::xml
