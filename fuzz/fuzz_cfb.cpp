// The compound-file reader on hostile bytes: every stream read under a
// limit, then the encrypted-package reader up to the password (and past
// it when the file asks for few spins, so a fuzzer's run stays fast).
#include "docx/cfb/cfb_reader.h"
#include "docx/crypt/decrypt.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel::docx;
  const std::span<const uint8_t> bytes(data, size);
  const auto file = cfb::CfbReader::open(bytes);
  if (!file) return 0;
  for (uint32_t k = 0; k < file->entries().size(); ++k) {
    if (file->entries()[k].type == cfb::EntryType::Stream) (void)file->read_entry(k, 1 << 20);
  }
  if (!crypt::is_encrypted(bytes)) return 0;
  (void)crypt::decrypt(bytes, std::nullopt);
  const auto info = file->read("/EncryptionInfo", crypt::MAX_INFO_BYTES);
  if (!info || info->size() < 8) return 0;
  const auto parsed = crypt::parse_info(std::span<const uint8_t>(*info).subspan(8));
  if (parsed && parsed->password.spin_count <= 16) (void)crypt::decrypt(bytes, "password");
  return 0;
}
