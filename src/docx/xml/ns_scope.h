#pragma once
// NsScope: namespace declarations in force while walking a document, and the
// normalised names they give.
//
// A name's prefix is replaced by the one our tables give its namespace URI
// (the caller's extra pairs first, then the transitional, package and Strict
// tables), "?" for a URI no table knows. A name in no namespace, or with a
// prefix that is not declared, keeps only its local part.

#include "docx/uris.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brivel::docx::xml {

class NsScope {
 public:
  /// `extra` must outlive the scope.
  explicit NsScope(std::span<const uri::NsPair> extra = {});

  /// Enters an element; its namespace declarations follow with `declare`.
  void open() { ++m_depth; }
  /// Applies a declaration of the element just entered: `raw_name` is
  /// "xmlns" or "xmlns:p", `raw_value` the value as written. Both must
  /// outlive the element's scope.
  void declare(std::string_view raw_name, std::string_view raw_value);
  /// Leaves the innermost element.
  void close() {
    if (m_depth == 0) return;
    const uint32_t closing = m_depth--;
    if (!m_marks.empty() && m_marks.back().depth == closing) close_declaring();
  }

  /// Appends the normalised name of an element (the default namespace applies).
  void element_name(std::string_view raw, std::string& out) const;
  /// Appends the normalised name of an attribute (unprefixed: no namespace).
  void attr_name(std::string_view raw, std::string& out) const;

  /// Whether a raw attribute name declares a namespace ("xmlns", "xmlns:p").
  static bool is_declaration(std::string_view raw_name) {
    return raw_name == "xmlns" || raw_name.starts_with("xmlns:");
  }
  /// The prefix our tables give a namespace URI, "?" when none does.
  std::string_view prefix_for(std::string_view uri) const;
  /// Changes whenever the names given may change (a declaration entered
  /// or left): names made under one generation hold while it lasts.
  uint64_t generation() const { return m_names_gen; }

 private:
  struct Binding {
    std::string_view prefix;  // as written; "" for the default namespace
    std::string_view ours;    // the prefix we write
    bool bound;               // false: undeclared by an empty URI
    int32_t shadowed;         // the binding of the same prefix it hides, or -1
  };
  /// Leaves an element that declared something: its bindings go.
  void close_declaring();
  const Binding* lookup(std::string_view prefix) const;
  const Binding* search(std::string_view prefix) const;
  void name_with(const Binding* binding, std::string_view local, std::string& out) const;
  void forget_lookups() {
    m_cache_used = m_cache_next = 0;
    ++m_names_gen;
  }
  /// The normalised name of `raw` in this table if it was made since the
  /// bindings last changed; else makes it with `make` and remembers it.
  template <typename Make>
  void cached_name(size_t table, std::string_view raw, std::string& out, Make&& make) const;

  std::span<const uri::NsPair> m_extra;
  std::vector<Binding> m_bindings;
  // The binding in force for each prefix, so that lookups cost the same
  // however many declarations a hostile file piles up.
  std::unordered_map<std::string_view, uint32_t> m_current;
  // The elements that declared something: their depth and the count of
  // bindings before them. Most elements declare nothing and cost no mark.
  struct Mark {
    uint32_t depth;
    uint32_t bindings;
  };
  std::vector<Mark> m_marks;
  uint32_t m_depth = 0;
  std::string m_scratch;

  // The last prefixes looked up: declarations are rare after the root, so a
  // few entries answer almost every name. Cleared whenever bindings change.
  struct Cached {
    std::string_view prefix;
    const Binding* binding;
  };
  static constexpr size_t CACHE_SIZE = 4;
  mutable std::array<Cached, CACHE_SIZE> m_cache{};
  mutable size_t m_cache_used = 0;
  mutable size_t m_cache_next = 0;

  // Normalised names made since the bindings last changed, by raw name
  // (a file uses a few dozen names over and over): one direct-mapped table
  // for elements, one for attributes.
  struct NameEntry {
    uint64_t gen = 0;
    uint32_t raw_len = 0;
    char raw[48];
    std::string name;
  };
  static constexpr size_t NAME_SLOTS = 128;
  static constexpr size_t MAX_CACHED_NAME = 48;
  mutable std::array<std::array<NameEntry, NAME_SLOTS>, 2> m_names{};
  uint64_t m_names_gen = 1;
};

}  // namespace brivel::docx::xml
