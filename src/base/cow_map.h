#pragma once
// CowMap<K, V>: an ordered map shared between copies until one changes it.
//
// Copying a CowMap copies a pointer and bumps a counter, so a document copy
// taken for undo or rollback does not copy thousands of entries it will
// probably never need. Const access reads the shared map; any non-const
// access (a non-const begin, find, at or operator[], inserting, erasing)
// first makes the map this handle's own, copying it when another handle
// holds it, exactly as Arc::make_mut does. Looking up and walking the map
// (begin, end, find, at, ...) is read-only even on a non-const handle, so
// that a shared map is never copied just to be looked at; the entries are
// changed through `mut()`, operator[] and the inserting and erasing calls.
//
// As with Arc, a reference or iterator obtained from `mut()` or operator[]
// must not be kept across a copy of the map (or of what holds it): the two
// handles would share the map again and a write through the old reference
// would show in both.
//
// A handle that was moved from is an empty map. An empty map allocates
// nothing.

#include <atomic>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <utility>

namespace brivel {

template <typename K, typename V, typename Compare = std::less<K>>
class CowMap {
 public:
  using Map = std::map<K, V, Compare>;
  using key_type = typename Map::key_type;
  using mapped_type = typename Map::mapped_type;
  using value_type = typename Map::value_type;
  using size_type = typename Map::size_type;
  using iterator = typename Map::iterator;
  using const_iterator = typename Map::const_iterator;
  using reverse_iterator = typename Map::reverse_iterator;
  using const_reverse_iterator = typename Map::const_reverse_iterator;

  CowMap() noexcept = default;
  CowMap(std::initializer_list<value_type> entries) { assign(Map(entries)); }
  CowMap(Map map) { assign(std::move(map)); }  // NOLINT: a map converts, as it did before it was shared
  CowMap(const CowMap& other) noexcept : m_node(other.m_node) { retain(); }
  CowMap(CowMap&& other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}
  CowMap& operator=(const CowMap& other) noexcept {
    if (m_node != other.m_node) {
      CowMap copy(other);
      swap(copy);
    }
    return *this;
  }
  CowMap& operator=(CowMap&& other) noexcept {
    if (this != &other) {
      release();
      m_node = std::exchange(other.m_node, nullptr);
    }
    return *this;
  }
  CowMap& operator=(Map map) {
    assign(std::move(map));
    return *this;
  }
  ~CowMap() { release(); }

  void swap(CowMap& other) noexcept { std::swap(m_node, other.m_node); }
  friend void swap(CowMap& a, CowMap& b) noexcept { a.swap(b); }

  // --- reading, never copying, whether or not the handle is const
  const Map& ro() const noexcept { return m_node ? m_node->map : empty_map(); }
  operator const Map&() const noexcept { return ro(); }  // NOLINT: reads like the map it shares

  size_type size() const noexcept { return ro().size(); }
  bool empty() const noexcept { return ro().empty(); }
  const_iterator begin() const noexcept { return ro().begin(); }
  const_iterator end() const noexcept { return ro().end(); }
  const_iterator cbegin() const noexcept { return ro().begin(); }
  const_iterator cend() const noexcept { return ro().end(); }
  const_reverse_iterator rbegin() const noexcept { return ro().rbegin(); }
  const_reverse_iterator rend() const noexcept { return ro().rend(); }
  const_iterator find(const K& key) const {
    return ro().find(key);
  }
  size_type count(const K& key) const {
    return ro().count(key);
  }
  bool contains(const K& key) const {
    return ro().contains(key);
  }
  const V& at(const K& key) const { return ro().at(key); }
  const_iterator lower_bound(const K& key) const {
    return ro().lower_bound(key);
  }
  const_iterator upper_bound(const K& key) const {
    return ro().upper_bound(key);
  }

  // --- changing: the map is made this handle's own first
  /// The map itself, copied first when it is shared.
  Map& mut() {
    if (!m_node) {
      m_node = new Node{};
    } else if (m_node->count.load(std::memory_order_acquire) != 1) {
      Node* fresh = new Node{m_node->map};
      release();
      m_node = fresh;
    }
    return m_node->map;
  }

  V& operator[](const K& key) { return mut()[key]; }
  V& operator[](K&& key) { return mut()[std::move(key)]; }
  template <typename... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    return mut().emplace(std::forward<Args>(args)...);
  }
  template <typename... Args>
  std::pair<iterator, bool> try_emplace(const K& key, Args&&... args) {
    return mut().try_emplace(key, std::forward<Args>(args)...);
  }
  template <typename M>
  std::pair<iterator, bool> insert_or_assign(const K& key, M&& value) {
    return mut().insert_or_assign(key, std::forward<M>(value));
  }
  template <typename T>
  auto insert(T&& value) -> decltype(std::declval<Map&>().insert(std::forward<T>(value))) {
    return mut().insert(std::forward<T>(value));
  }
  template <typename It>
  void insert(It first, It last) {
    mut().insert(first, last);
  }
  size_type erase(const K& key) {
    // Nothing to erase leaves a shared map shared.
    if (!ro().contains(key)) return 0;
    return mut().erase(key);
  }
  /// Empties the map without copying it.
  void clear() noexcept { release(); }

  /// Erases every entry `remove` picks and returns how many went. A shared
  /// map is not copied whole: a new map is built from the entries kept.
  template <typename Pred>
  size_type erase_if(Pred remove) {
    const Map& now = ro();
    size_type picked = 0;
    for (const value_type& entry : now) picked += remove(std::as_const(entry)) ? 1 : 0;
    if (picked == 0) return 0;
    if (m_node->count.load(std::memory_order_acquire) == 1) {
      std::erase_if(m_node->map, [&](const value_type& entry) { return remove(entry); });
      return picked;
    }
    Map kept;
    for (const value_type& entry : now) {
      if (!remove(entry)) kept.emplace_hint(kept.end(), entry);
    }
    assign(std::move(kept));
    return picked;
  }

  /// Number of handles sharing the map (0 for an empty handle that
  /// allocated nothing); for tests and diagnostics.
  std::size_t use_count() const noexcept { return m_node ? m_node->count.load(std::memory_order_relaxed) : 0; }
  /// True when both handles share the very same map (or both hold none).
  static bool ptr_eq(const CowMap& a, const CowMap& b) noexcept { return a.m_node == b.m_node; }

  friend bool operator==(const CowMap& a, const CowMap& b) { return a.m_node == b.m_node || a.ro() == b.ro(); }
  friend bool operator==(const CowMap& a, const Map& b) { return a.ro() == b; }

 private:
  struct Node {
    Map map;
    std::atomic<std::size_t> count{1};
  };

  static const Map& empty_map() noexcept {
    static const Map empty;
    return empty;
  }
  void assign(Map map) {
    release();
    if (!map.empty()) m_node = new Node{std::move(map)};
  }
  void retain() noexcept {
    if (m_node) m_node->count.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (m_node && m_node->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_node;
    m_node = nullptr;
  }

  Node* m_node = nullptr;
};

}  // namespace brivel
