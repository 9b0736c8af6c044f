#pragma once
// El and Node: a parsed XML part as a tree of owned elements and texts.
//
// Names are normalised by the parser: the prefix is the one our namespace
// tables give the element's namespace ("w:p" whatever prefix the file used),
// so readers match names as plain strings. The recursive queries stop 256
// levels down, so no tree can exhaust the stack through them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::docx {

class El;
class Node;

/// One attribute, name normalised like element names.
struct Attr {
  std::string name;
  std::string value;
  friend bool operator==(const Attr&, const Attr&) = default;
};

/// Iterates the child elements of an element, all of them or those of one name.
class ElRange {
 public:
  class iterator;
  ElRange(const Node* begin, const Node* end, std::optional<std::string_view> name)
      : m_begin(begin), m_end(end), m_name(name) {}
  iterator begin() const;
  iterator end() const;
  /// The first element of the range, if any.
  const El* first() const;
  bool empty() const { return first() == nullptr; }

 private:
  const Node* m_begin;
  const Node* m_end;
  std::optional<std::string_view> m_name;
};

class El {
 public:
  /// The normalised qualified name ("w:p"), or the local part alone in no namespace.
  std::string name;
  /// Attributes in document order (namespace declarations excluded).
  std::vector<Attr> attrs;
  /// Children in document order.
  std::vector<Node> nodes;

  El();
  explicit El(std::string name);
  El(const El&);
  El(El&&) noexcept;
  El& operator=(const El&);
  El& operator=(El&&) noexcept;
  ~El();
  friend bool operator==(const El&, const El&);

  /// The value of the first attribute named `name`; failing that, when `name`
  /// has a prefix, of the first attribute named its local part (so "w:val"
  /// also finds "val").
  std::optional<std::string_view> attr(std::string_view name) const;
  /// The first direct child element named `name`.
  const El* child(std::string_view name) const;
  /// The "w:val" attribute of the first child named `name` (later namesakes
  /// are not consulted).
  std::optional<std::string_view> child_val(std::string_view name) const;
  /// The direct child elements named `name`, in order.
  ElRange children(std::string_view name) const;
  /// All direct child elements, in order.
  ElRange els() const;
  /// The first descendant named `name` in depth-first pre-order, looking at
  /// most 257 levels down; the element itself is not tested.
  const El* find(std::string_view name) const;
  /// The element's direct text children, joined.
  std::string text() const;
  /// All text below the element in document order (down to the same depth as `find`).
  std::string deep_text() const;
  /// The name after its last ':'.
  std::string_view local() const;
  /// The element and its subtree as XML text, without declarations; names
  /// in unknown namespaces ("?:") are left out, elements with their subtree.
  std::string to_xml() const;
};

/// A child of an element: an element or character data.
class Node {
 public:
  Node(El el) : m_value(std::move(el)) {}  // NOLINT: a node is naturally made from either
  Node(std::string text) : m_value(std::move(text)) {}  // NOLINT
  /// An empty element, made in place (the parser adds one per element).
  explicit Node(std::in_place_type_t<El>) : m_value(std::in_place_type<El>) {}
  Node(const Node&);
  Node(Node&&) noexcept;
  Node& operator=(const Node&);
  Node& operator=(Node&&) noexcept;
  ~Node();
  friend bool operator==(const Node&, const Node&);

  bool is_el() const { return m_value.index() == 0; }
  bool is_text() const { return m_value.index() == 1; }
  const El* el() const { return std::get_if<El>(&m_value); }
  El* el() { return std::get_if<El>(&m_value); }
  const std::string* text() const { return std::get_if<std::string>(&m_value); }
  std::string* text() { return std::get_if<std::string>(&m_value); }

 private:
  std::variant<El, std::string> m_value;
};

class ElRange::iterator {
 public:
  using value_type = El;
  using difference_type = std::ptrdiff_t;
  iterator() = default;
  iterator(const Node* at, const Node* end, std::optional<std::string_view> name)
      : m_at(at), m_end(end), m_name(name) {
    settle();
  }
  const El& operator*() const { return *m_at->el(); }
  const El* operator->() const { return m_at->el(); }
  iterator& operator++() {
    ++m_at;
    settle();
    return *this;
  }
  iterator operator++(int) {
    iterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const iterator& a, const iterator& b) { return a.m_at == b.m_at; }

 private:
  void settle() {
    while (m_at != m_end) {
      const El* el = m_at->el();
      if (el && (!m_name || el->name == *m_name)) return;
      ++m_at;
    }
  }
  const Node* m_at = nullptr;
  const Node* m_end = nullptr;
  std::optional<std::string_view> m_name;
};

inline ElRange::iterator ElRange::begin() const { return {m_begin, m_end, m_name}; }
inline ElRange::iterator ElRange::end() const { return {m_end, m_end, m_name}; }
inline const El* ElRange::first() const {
  auto it = begin();
  return it == end() ? nullptr : &*it;
}

namespace xml {
/// Appends `text` to the element's last child when that is text, else adds
/// a text child (also for empty text).
void push_text(El& el, std::string_view text);
}  // namespace xml

}  // namespace brivel::docx
