// The encryption descriptor (the XML after the EncryptionInfo header) on
// hostile bytes: every attribute check runs, and a descriptor that parses
// keeps the sizes its readers rely on.
#include "docx/crypt/decrypt.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel::docx;
  const auto info = crypt::parse_info(std::span<const uint8_t>(data, size));
  if (!info) return 0;
  for (const crypt::Params* p : {&info->key_data, &info->password.params}) {
    if (p->salt.empty() || p->salt.size() != p->salt_size || p->block_size != 16) std::abort();
    if (p->key_bytes != 16 && p->key_bytes != 24 && p->key_bytes != 32) std::abort();
  }
  if (info->password.spin_count > crypt::MAX_SPIN_COUNT) std::abort();
  return 0;
}
