#pragma once
// Arc<T>: a shared, atomically reference-counted, copy-on-write handle.
//
// Copying an Arc copies a pointer and bumps a counter. Reading goes through
// operator* / operator->, which only give const access. Writing goes through
// make_mut(), which first copies the value when anyone else holds it, so a
// change never shows through another holder. This is what makes whole
// document copies (undo snapshots) cheap: untouched blocks stay shared.
//
// An Arc is never empty: a default-constructed Arc holds a default T.

#include <atomic>
#include <cstddef>
#include <utility>

namespace brivel {

template <typename T>
class Arc {
 public:
  Arc() : m_node(new Node{T{}}) {}
  explicit Arc(T value) : m_node(new Node{std::move(value)}) {}
  template <typename... Args>
  static Arc make(Args&&... args) {
    return Arc(new Node{T(std::forward<Args>(args)...)});
  }

  Arc(const Arc& other) noexcept : m_node(other.m_node) { retain(); }
  Arc(Arc&& other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}
  Arc& operator=(const Arc& other) noexcept {
    if (m_node != other.m_node) {
      Arc copy(other);
      swap(copy);
    }
    return *this;
  }
  Arc& operator=(Arc&& other) noexcept {
    if (this != &other) {
      release();
      m_node = std::exchange(other.m_node, nullptr);
    }
    return *this;
  }
  ~Arc() { release(); }

  void swap(Arc& other) noexcept { std::swap(m_node, other.m_node); }

  const T& operator*() const noexcept { return m_node->value; }
  const T* operator->() const noexcept { return &m_node->value; }
  const T* get() const noexcept { return &m_node->value; }

  /// Returns a mutable reference, copying the value first when it is shared.
  T& make_mut() {
    if (m_node->count.load(std::memory_order_acquire) != 1) {
      Node* fresh = new Node{T(m_node->value)};
      release();
      m_node = fresh;
    }
    return m_node->value;
  }

  /// Asks the processor to fetch the use count ahead of a copy or release
  /// of this handle; a hint only, nothing changes.
  void prefetch_count() const noexcept { __builtin_prefetch(&m_node->count, 1); }

  /// Number of holders; for tests and diagnostics.
  std::size_t use_count() const noexcept { return m_node ? m_node->count.load(std::memory_order_relaxed) : 0; }
  /// True when both handles hold the very same value.
  static bool ptr_eq(const Arc& a, const Arc& b) noexcept { return a.m_node == b.m_node; }

  friend bool operator==(const Arc& a, const Arc& b) { return a.m_node == b.m_node || *a == *b; }

 private:
  struct Node {
    T value;
    std::atomic<std::size_t> count{1};
  };
  explicit Arc(Node* node) : m_node(node) {}
  void retain() noexcept {
    if (m_node) m_node->count.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (m_node && m_node->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_node;
    m_node = nullptr;
  }

  Node* m_node;
};

}  // namespace brivel
