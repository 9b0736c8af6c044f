#pragma once
// OptBox<T>: a value that may be absent, kept out of line. It behaves like
// std::optional<T> (the same members, conversions and comparisons the code
// uses), but takes one pointer instead of sizeof(T) + 1 bytes. Records that
// exist in great numbers (a run's character properties, a paragraph) use it
// for members that are rarely set, so that an unset one costs 8 bytes.
//
// Copies are deep; a moved-from OptBox is empty.

#include <compare>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace brivel {

template <typename T>
class OptBox;

namespace detail {
template <typename U>
struct is_opt_like : std::false_type {};
template <typename U>
struct is_opt_like<OptBox<U>> : std::true_type {};
template <typename U>
struct is_opt_like<std::optional<U>> : std::true_type {};
// What a value of type U converts into a T from (not another optional, not
// nullopt, not an in-place tag).
template <typename T, typename U>
concept value_source = !is_opt_like<std::remove_cvref_t<U>>::value &&
                       !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
                       !std::is_same_v<std::remove_cvref_t<U>, std::in_place_t> && std::is_constructible_v<T, U&&>;
// What a present value compares with directly ("Hyperlink", a string).
template <typename T, typename U>
concept compares_with_value = !is_opt_like<U>::value && !std::is_same_v<U, std::nullopt_t> &&
                              !std::is_same_v<U, T> && requires(const T& t, const U& u) {
                                { t == u } -> std::convertible_to<bool>;
                              };
}  // namespace detail

template <typename T>
class OptBox {
 public:
  using value_type = T;

  constexpr OptBox() noexcept = default;
  constexpr OptBox(std::nullopt_t) noexcept {}  // NOLINT: implicit like std::optional
  template <typename U = T>
    requires detail::value_source<T, U>
  OptBox(U&& value) : m_ptr(std::make_unique<T>(std::forward<U>(value))) {}  // NOLINT: implicit like std::optional
  template <typename... Args>
  explicit OptBox(std::in_place_t, Args&&... args) : m_ptr(std::make_unique<T>(std::forward<Args>(args)...)) {}
  OptBox(const std::optional<T>& other) : m_ptr(other ? std::make_unique<T>(*other) : nullptr) {}  // NOLINT
  OptBox(std::optional<T>&& other)  // NOLINT: implicit like the value
      : m_ptr(other ? std::make_unique<T>(std::move(*other)) : nullptr) {}
  OptBox(const OptBox& other) : m_ptr(other.m_ptr ? std::make_unique<T>(*other.m_ptr) : nullptr) {}
  OptBox(OptBox&& other) noexcept = default;
  ~OptBox() = default;

  OptBox& operator=(const OptBox& other) {
    if (this == &other) return *this;
    if (!other.m_ptr) m_ptr.reset();
    else if (m_ptr) *m_ptr = *other.m_ptr;
    else m_ptr = std::make_unique<T>(*other.m_ptr);
    return *this;
  }
  OptBox& operator=(OptBox&& other) noexcept = default;
  OptBox& operator=(std::nullopt_t) noexcept {
    m_ptr.reset();
    return *this;
  }
  template <typename U = T>
    requires detail::value_source<T, U> && std::is_assignable_v<T&, U&&>
  OptBox& operator=(U&& value) {
    if (m_ptr) *m_ptr = std::forward<U>(value);
    else m_ptr = std::make_unique<T>(std::forward<U>(value));
    return *this;
  }
  OptBox& operator=(const std::optional<T>& other) {
    if (!other) m_ptr.reset();
    else *this = *other;
    return *this;
  }
  OptBox& operator=(std::optional<T>&& other) {
    if (!other) m_ptr.reset();
    else *this = std::move(*other);
    return *this;
  }

  template <typename... Args>
  T& emplace(Args&&... args) {
    m_ptr = std::make_unique<T>(std::forward<Args>(args)...);
    return *m_ptr;
  }
  void reset() noexcept { m_ptr.reset(); }
  void swap(OptBox& other) noexcept { m_ptr.swap(other.m_ptr); }

  bool has_value() const noexcept { return m_ptr != nullptr; }
  explicit operator bool() const noexcept { return m_ptr != nullptr; }

  T& operator*() & noexcept { return *m_ptr; }
  const T& operator*() const& noexcept { return *m_ptr; }
  T&& operator*() && noexcept { return std::move(*m_ptr); }
  T* operator->() noexcept { return m_ptr.get(); }
  const T* operator->() const noexcept { return m_ptr.get(); }

  T& value() & {
    if (!m_ptr) throw std::bad_optional_access();
    return *m_ptr;
  }
  const T& value() const& {
    if (!m_ptr) throw std::bad_optional_access();
    return *m_ptr;
  }
  template <typename U>
  T value_or(U&& fallback) const& {
    return m_ptr ? *m_ptr : static_cast<T>(std::forward<U>(fallback));
  }
  template <typename U>
  T value_or(U&& fallback) && {
    return m_ptr ? std::move(*m_ptr) : static_cast<T>(std::forward<U>(fallback));
  }

  /// The same value as a std::optional (a copy).
  std::optional<T> to_optional() const { return m_ptr ? std::optional<T>(*m_ptr) : std::nullopt; }
  explicit operator std::optional<T>() const { return to_optional(); }

  friend bool operator==(const OptBox& a, const OptBox& b) {
    if (!a.m_ptr || !b.m_ptr) return !a.m_ptr && !b.m_ptr;
    return *a.m_ptr == *b.m_ptr;
  }
  friend bool operator==(const OptBox& a, std::nullopt_t) noexcept { return !a.m_ptr; }
  friend bool operator==(const OptBox& a, const T& b) { return a.m_ptr && *a.m_ptr == b; }
  friend bool operator==(const OptBox& a, const std::optional<T>& b) {
    if (!a.m_ptr || !b) return !a.m_ptr && !b;
    return *a.m_ptr == *b;
  }
  // A template on both sides: deduction takes no conversions, so a value
  // that merely converts to an OptBox never reaches this comparison.
  template <typename Self, typename U>
    requires std::is_same_v<Self, OptBox> && detail::compares_with_value<T, U>
  friend bool operator==(const Self& a, const U& b) {
    return a.m_ptr && *a.m_ptr == b;
  }

 private:
  std::unique_ptr<T> m_ptr;
};

/// A string that may be unset, kept out of line: most records that carry
/// string properties (a run's style, fonts, language, link) set none.
using OptString = OptBox<std::string>;

}  // namespace brivel
