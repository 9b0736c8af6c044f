/*
 * Wipes and compares secret bytes and supplies random ones. Two process-wide atomic pointers let a
 * caller observe released buffers or replace the random source; each setter returns the previous
 * pointer so that it can be put back. With no source set, random_bytes draws from OpenSSL.
 */
#include "docx/crypt/secret.h"

#include <atomic>
#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace brivel::docx::crypt {
namespace {

std::atomic<detail::ReleaseObserver> g_observer{nullptr};

[[nodiscard]] std::expected<void, DocxError> system_random(std::span<uint8_t> out) {
  // RAND_bytes takes an int count; draw in pieces so any size works.
  size_t done = 0;
  while (done < out.size()) {
    const size_t piece = std::min<size_t>(out.size() - done, 1 << 20);
    if (RAND_bytes(out.data() + done, static_cast<int>(piece)) != 1) {
      return std::unexpected(DocxError::encrypted("the system's random generator failed"));
    }
    done += piece;
  }
  return {};
}

std::atomic<RandomSource> g_random{nullptr};

}  // namespace

void wipe(void* data, size_t size) noexcept {
  if (data && size) OPENSSL_cleanse(data, size);
}

namespace detail {

ReleaseObserver set_release_observer(ReleaseObserver observer) noexcept { return g_observer.exchange(observer); }

// The order matters: the observer must see the bytes after the wipe but before the memory is
// returned.
void release_wiped(void* data, size_t size) noexcept {
  wipe(data, size);
  if (const ReleaseObserver observer = g_observer.load()) observer(static_cast<const uint8_t*>(data), size);
  ::operator delete(data);
}

}  // namespace detail

bool equal_secret(std::span<const uint8_t> a, std::span<const uint8_t> b) noexcept {
  // Lengths are compared openly; the constant-time comparison covers the contents alone.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::expected<void, DocxError> random_bytes(std::span<uint8_t> out) {
  if (const RandomSource source = g_random.load()) return source(out);
  return system_random(out);
}

RandomSource set_random_source(RandomSource source) noexcept { return g_random.exchange(source); }

}  // namespace brivel::docx::crypt
