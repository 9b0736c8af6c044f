#pragma once
// Buffers for key material, the random source, and comparing secrets.
//
// `SecretBytes` is a byte vector whose allocator overwrites every block it
// releases with zeros over the block's whole capacity, not only the bytes in
// use: a vector that grows leaves no copy behind in the block it moved out
// of, and one that is destroyed leaves none in freed memory. Keys, password
// hashes, padded plaintexts of keys and decrypted packages live in them.

#include "docx/error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <new>
#include <span>
#include <vector>

namespace brivel::docx::crypt {

/// Overwrites `size` bytes at `data` with zeros in a way the optimiser keeps.
void wipe(void* data, size_t size) noexcept;

namespace detail {
/// Called, when set, with each block a wiping allocator releases, after it
/// was wiped and before it is freed: lets tests look at released memory.
using ReleaseObserver = void (*)(const uint8_t* data, size_t size);
/// Sets the observer and returns the one it replaces.
ReleaseObserver set_release_observer(ReleaseObserver observer) noexcept;
void release_wiped(void* data, size_t size) noexcept;
}  // namespace detail

/// An allocator that wipes every block before it frees it.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}  // NOLINT: allocators convert implicitly
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { detail::release_wiped(p, n * sizeof(T)); }
  template <class U>
  friend bool operator==(const WipingAllocator&, const WipingAllocator<U>&) noexcept {
    return true;
  }
};

/// Bytes that are wiped when released.
using SecretBytes = std::vector<uint8_t, WipingAllocator<uint8_t>>;

/// A copy of `bytes` in a wiping buffer.
inline SecretBytes secret(std::span<const uint8_t> bytes) { return SecretBytes(bytes.begin(), bytes.end()); }

/// Whether two byte strings are equal, examining every byte of the shorter
/// length whatever the first difference (different lengths are unequal).
bool equal_secret(std::span<const uint8_t> a, std::span<const uint8_t> b) noexcept;

/// Fills a buffer from a random source. Fails with DocxError::Encrypted.
using RandomSource = std::expected<void, DocxError> (*)(std::span<uint8_t> out);

/// Fills `out` from the current random source: the operating system's
/// cryptographic generator unless a test replaced it.
[[nodiscard]] std::expected<void, DocxError> random_bytes(std::span<uint8_t> out);

/// Replaces the random source (nullptr restores the system one) and
/// returns the one it replaces. For tests that fix the draws.
RandomSource set_random_source(RandomSource source) noexcept;

}  // namespace brivel::docx::crypt
