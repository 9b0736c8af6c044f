#pragma once
// Box<T>: an owning pointer that copies deeply. It keeps large or recursive
// union arms out of line while the record stays a plain value type.
//
// A Box is never empty: a default-constructed Box holds a default T. Types
// that need "maybe absent" wrap it: std::optional<Box<T>>.

#include <memory>
#include <utility>

namespace brivel {

template <typename T>
class Box {
 public:
  Box() : m_ptr(std::make_unique<T>()) {}
  Box(T value) : m_ptr(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit by design
  Box(const Box& other) : m_ptr(other.m_ptr ? std::make_unique<T>(*other.m_ptr) : nullptr) {}
  // A moved-from Box may only be assigned to or destroyed.
  Box(Box&& other) noexcept : m_ptr(std::move(other.m_ptr)) {}
  Box& operator=(const Box& other) {
    if (this != &other) m_ptr = other.m_ptr ? std::make_unique<T>(*other.m_ptr) : nullptr;
    return *this;
  }
  Box& operator=(Box&& other) noexcept {
    if (this != &other) std::swap(m_ptr, other.m_ptr);
    return *this;
  }
  ~Box() = default;

  T& operator*() noexcept { return *m_ptr; }
  const T& operator*() const noexcept { return *m_ptr; }
  T* operator->() noexcept { return m_ptr.get(); }
  const T* operator->() const noexcept { return m_ptr.get(); }
  T* get() noexcept { return m_ptr.get(); }
  const T* get() const noexcept { return m_ptr.get(); }

  friend bool operator==(const Box& a, const Box& b) { return *a == *b; }

 private:
  std::unique_ptr<T> m_ptr;
};

}  // namespace brivel
