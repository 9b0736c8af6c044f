/*
 * Owns a password's characters in one heap buffer and zeroes them before the memory is freed.
 * Destruction and move assignment go through release, which wipes first; copy assignment reaches
 * it by way of a move.
 */
#include "engine/io/password.h"

#include <cstring>
#include <utility>

namespace brivel::engine::io {
namespace {

// Writes zeros the optimiser may not drop: the stores go through a
// volatile pointer, and the barrier tells the compiler the memory is read.
void zero_bytes(char* data, size_t size) noexcept {
  volatile char* p = data;
  for (size_t k = 0; k < size; ++k) p[k] = 0;
  asm volatile("" : : "r"(data) : "memory");
}

}  // namespace

// Empty text allocates nothing and leaves the pointer null. No terminating zero is stored, so the
// size must travel with the pointer.
Password::Password(std::string_view text) : m_size(text.size()), m_capacity(text.size()) {
  if (m_capacity > 0) {
    m_data = new char[m_capacity];
    std::memcpy(m_data, text.data(), text.size());
  }
}

Password::Password(const Password& other) : Password(other.text()) {}

Password::Password(Password&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

Password& Password::operator=(const Password& other) {
  if (this != &other) {
    // The copy is made first: if its allocation throws, the old password is still intact.
    Password copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Password& Password::operator=(Password&& other) noexcept {
  if (this != &other) {
    // Without the self-check, this would destroy the very text being moved.
    release();
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
  }
  return *this;
}

Password::~Password() { release(); }

void Password::wipe() noexcept {
  // Covers the capacity, not m_size, which is already 0 after an earlier wipe.
  if (m_data) zero_bytes(m_data, m_capacity);
  m_size = 0;
}

void Password::release() noexcept {
  wipe();
  delete[] m_data;
  m_data = nullptr;
  m_capacity = 0;
}

}  // namespace brivel::engine::io
