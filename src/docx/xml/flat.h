#pragma once
// Flat: one element of a part (with its subtree) as a flat list of items,
// names normalised and texts resolved as in an El tree, all its characters
// in one buffer.
//
// The split parser hands out each piece of a body this way: a reader that
// knows the common elements reads them straight from the items, and builds
// an El (`to_el`) only for a subtree it leaves to the element readers. The
// buffers are reused from piece to piece, so reading a piece this way costs
// no allocation once they have grown.

#include "docx/xml/element.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx::xml {

class Flat {
 public:
  enum class Kind : uint8_t {
    Start,  // an element: its name; its attributes follow, then its content, then its End
    Attr,   // an attribute of the element before: name and value
    Text,   // character data between two tags (adjacent pieces joined, as in the tree)
    End,    // the end of the element whose Start names it
  };
  struct Item {
    Kind kind = Kind::Start;
    /// Start: the index of its End.
    uint32_t end = 0;
    /// Start, Attr: the name; Text: the text.
    uint32_t off = 0;
    uint32_t len = 0;
    /// Attr: the value.
    uint32_t value_off = 0;
    uint32_t value_len = 0;
  };

  std::vector<Item> items;
  std::string chars;

  void clear() {
    items.clear();
    chars.clear();
  }

  /// The name of a Start or Attr item; the text of a Text item.
  std::string_view name(uint32_t i) const { return {chars.data() + items[i].off, items[i].len}; }
  std::string_view text(uint32_t i) const { return name(i); }
  /// The value of an Attr item.
  std::string_view value(uint32_t i) const { return {chars.data() + items[i].value_off, items[i].value_len}; }
  bool is_start(uint32_t i) const { return items[i].kind == Kind::Start; }
  bool is_text(uint32_t i) const { return items[i].kind == Kind::Text; }

  /// The first item after the attributes of the element starting at `i`
  /// (its End when it has no content).
  uint32_t content(uint32_t i) const {
    ++i;
    while (items[i].kind == Kind::Attr) ++i;
    return i;
  }
  /// The item after a content item `i` (a Start's whole subtree skipped).
  uint32_t next(uint32_t i) const { return items[i].kind == Kind::Start ? items[i].end + 1 : i + 1; }
  /// Like `El::attr`: the value of the first attribute named `name`; failing
  /// that, when `name` has a prefix, of the first named its local part.
  std::optional<std::string_view> attr(uint32_t start, std::string_view name) const;
  /// The first child element of `start` named `name`, or none.
  std::optional<uint32_t> child(uint32_t start, std::string_view name) const;

  /// The element starting at `i` with its subtree as a key: two elements
  /// have equal keys exactly when their trees are equal.
  void key(uint32_t i, std::string& out) const;
  /// The element starting at `i` with its subtree as a tree.
  El to_el(uint32_t i = 0) const;
  /// The same into `el`, reusing the storage it holds (a scratch element
  /// filled again and again allocates nothing once grown).
  void to_el(uint32_t i, El& el) const;
  /// The element starting at `i` without its content (name and attributes).
  El shell(uint32_t i) const;
  /// The same into `el`, reusing the storage it holds.
  void shell(uint32_t i, El& el) const;

  // Building (the split parser).
  /// Appends a Start item; its name and attributes are appended after it.
  uint32_t start() {
    items.push_back(Item{Kind::Start, 0, static_cast<uint32_t>(chars.size()), 0, 0, 0});
    return static_cast<uint32_t>(items.size() - 1);
  }
  /// Appends text, joined to the text item just before when there is one.
  void text(std::string_view t);
  /// Appends the End of the element starting at `start`.
  void end(uint32_t start) {
    items[start].end = static_cast<uint32_t>(items.size());
    items.push_back(Item{Kind::End, 0, 0, 0, 0, 0});
  }
};

}  // namespace brivel::docx::xml
