#pragma once
// SecretText: text that must not outlive its use in memory, such as the
// control key. Its bytes live in one buffer of its own that is overwritten
// with zeros before it is freed, when it grows, is cleared or is moved from,
// so no stale copy stays behind in freed memory. It never copies itself
// implicitly; `view` hands out the bytes for the moment they are needed.

#include <cstddef>
#include <memory>
#include <string_view>

namespace brivel::control_key {

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) { append(text); }
  ~SecretText() { clear(); }
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&& other) noexcept;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  std::string_view view() const { return {m_data.get(), m_size}; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }

  /// Makes room for `capacity` bytes in all, so that appends up to it move
  /// nothing.
  void reserve(size_t capacity);
  void append(std::string_view text);
  void append(char c) { append(std::string_view(&c, 1)); }
  /// Overwrites the bytes and frees the buffer.
  void clear();
  /// Keeps only the bytes [start, start + length), the rest overwritten.
  void keep(size_t start, size_t length);

  /// Overwrites `size` bytes at `data` in a way the compiler cannot drop.
  static void wipe(void* data, size_t size);

 private:
  std::unique_ptr<char[]> m_data;
  size_t m_size = 0;
  size_t m_capacity = 0;
};

}  // namespace brivel::control_key
