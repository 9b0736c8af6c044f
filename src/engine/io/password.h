#pragma once
// io::Password: the password an encrypted Word package was opened with,
// kept by the session so that a later save can encrypt the document again.
//
// The text lives in a buffer of its own that nothing else sees. Releasing
// a password (destruction, assignment over it, wipe()) first sets every
// byte of that buffer to zero, so no copy of the text is left behind in
// freed memory. The password is never part of the document, never written
// to JSON and never logged.

#include <cstddef>
#include <string_view>

namespace brivel::engine::io {

class Password {
 public:
  /// A password holding a copy of `text`.
  explicit Password(std::string_view text);
  Password(const Password& other);
  Password(Password&& other) noexcept;
  Password& operator=(const Password& other);
  Password& operator=(Password&& other) noexcept;
  ~Password();

  /// The password's text; valid until the password is wiped or released.
  std::string_view text() const { return {m_data, m_size}; }
  bool empty() const { return m_size == 0; }

  /// Zeroes the whole buffer and leaves the password empty; the buffer
  /// itself stays allocated until the password is released.
  void wipe() noexcept;

  /// The buffer and its size in bytes, so that tests can check the wipe.
  const char* buffer() const { return m_data; }
  size_t buffer_size() const { return m_capacity; }

  friend bool operator==(const Password& a, const Password& b) { return a.text() == b.text(); }

 private:
  void release() noexcept;

  char* m_data = nullptr;
  size_t m_size = 0;
  size_t m_capacity = 0;
};

}  // namespace brivel::engine::io
