#include "docx/xml/parse.h"

#include "base/try.h"
#include "docx/xml/ns_scope.h"
#include "docx/xml/pull.h"
#include "docx/xml/utf8.h"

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

  size_t open_count() const { return m_open.size(); }
  bool done() const { return m_root.has_value() && m_open.empty(); }
  std::optional<El>& root() { return m_root; }

  void start(const Event& ev, bool empty) {
    El el = make_element(ev);
    if (empty) {
      m_ns.close();
      attach(std::move(el));
    } else {
      m_open.push_back(std::move(el));
      m_starts.push_back(m_pending.size());
    }
  }

  void end() {
    El el = std::move(m_open.back());
    m_open.pop_back();
    const size_t start = m_starts.back();
    m_starts.pop_back();
    m_ns.close();
    el.nodes.reserve(m_pending.size() - start);
    for (size_t i = start; i < m_pending.size(); ++i) el.nodes.push_back(std::move(m_pending[i]));
    m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(start), m_pending.end());
    attach(std::move(el));
  }

  // Appends text to the innermost open element, merging with a text just before.
  void text(std::string_view text) {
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
  // Enters the element's namespace scope and builds it without children.
  El make_element(const Event& ev) {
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
    El el;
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
    return el;
  }

  void attach(El&& el) {
    if (m_open.empty()) {
      m_root.emplace(std::move(el));
    } else {
      m_pending.emplace_back(std::move(el));
    }
  }

  NsScope m_ns;
  std::vector<El> m_open;       // open elements, children not yet attached
  std::vector<size_t> m_starts;  // where each open element's children begin in m_pending
  std::vector<Node> m_pending;
  std::optional<El> m_root;
  std::vector<RawAttr> m_raw;
  std::string m_scratch;
};

}  // namespace

std::expected<El, DocxError> parse_ns(std::string_view input, std::span<const uri::NsPair> extra) {
  return detail::parse_ns_limited(input, extra, MAX_ELEMENTS);
}

std::expected<El, DocxError> detail::parse_ns_limited(std::string_view input, std::span<const uri::NsPair> extra,
                                                      size_t max_elements) {
  std::string decoded;
  if (input.size() >= 2 && static_cast<uint8_t>(input[0]) == 0xFE && static_cast<uint8_t>(input[1]) == 0xFF) {
    decoded = utf16_to_utf8(as_bytes(input.substr(2)), true);
    input = decoded;
  } else if (input.size() >= 2 && static_cast<uint8_t>(input[0]) == 0xFF && static_cast<uint8_t>(input[1]) == 0xFE) {
    decoded = utf16_to_utf8(as_bytes(input.substr(2)), false);
    input = decoded;
  } else if (input.starts_with("\xEF\xBB\xBF")) {
    input.remove_prefix(3);
  }

  PullParser parser(input);
  TreeBuilder tree(extra);
  size_t elements = 0;
  std::string scratch;

  for (;;) {
    const Event ev = TRY(parser.next());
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
        return std::move(*tree.root());
    }
    if (tree.done()) return std::move(*tree.root());
  }
}

}  // namespace brivel::docx::xml
