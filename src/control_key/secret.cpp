/*
 * Holds secret bytes in one growing buffer: append makes room through reserve, and each path that
 * drops bytes passes them to wipe first. Wiping spans the capacity, not just the size, and m_size
 * never exceeds m_capacity.
 */
#include "control_key/secret.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <string.h>

namespace brivel::control_key {

SecretText::SecretText(SecretText&& other) noexcept
    : m_data(std::move(other.m_data)),
      m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    // Must come first: assigning the pointer alone would free the old buffer with its bytes
    // intact.
    clear();
    m_data = std::move(other.m_data);
    m_size = std::exchange(other.m_size, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
  }
  return *this;
}

void SecretText::wipe(void* data, size_t size) {
  if (data != nullptr && size != 0) ::explicit_bzero(data, size);
}

void SecretText::reserve(size_t capacity) {
  if (capacity <= m_capacity) return;
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (m_size != 0) std::memcpy(grown.get(), m_data.get(), m_size);
  wipe(m_data.get(), m_capacity);
  m_data = std::move(grown);
  m_capacity = capacity;
}

void SecretText::append(std::string_view text) {
  if (text.empty()) return;
  // Doubling keeps repeated appends cheap: with 10 of 10 bytes used, adding 3 reserves max(13, 20)
  // = 20.
  if (m_size + text.size() > m_capacity) reserve(std::max(m_size + text.size(), m_capacity * 2));
  std::memcpy(m_data.get() + m_size, text.data(), text.size());
  m_size += text.size();
}

void SecretText::clear() {
  wipe(m_data.get(), m_capacity);
  m_data.reset();
  m_size = 0;
  m_capacity = 0;
}

void SecretText::keep(size_t start, size_t length) {
  start = std::min(start, m_size);
  // Start is clamped first, so the subtraction cannot wrap: of 10 bytes, keep(8, 5) leaves 2.
  length = std::min(length, m_size - start);
  if (start != 0 && length != 0) std::memmove(m_data.get(), m_data.get() + start, length);
  wipe(m_data.get() + length, m_capacity - length);
  m_size = length;
}

}  // namespace brivel::control_key
