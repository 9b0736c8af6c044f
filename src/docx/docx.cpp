#include "docx/docx.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "docx/crypt/decrypt.h"
#include "docx/package/package.h"
#include "docx/read/reader.h"

namespace brivel::docx {

std::expected<doc::Document, DocxError> read_with_password(std::span<const uint8_t> bytes,
                                                           std::optional<std::string_view> password,
                                                           ReadReport* report) {
  if (!crypt::is_encrypted(bytes)) {
    if (auto damaged = crypt::damaged_compound_file(bytes)) return std::unexpected(std::move(*damaged));
    const Package package = TRY(Package::open(bytes));
    return read::read_opened(package, report);
  }
  // The plain package lives only in a wiping buffer, released (and so
  // zeroed over its whole capacity) when this returns, whatever the outcome.
  const crypt::SecretBytes plain = TRY(crypt::decrypt(bytes, password));
  const Package package = TRY(Package::open(plain));
  return read::read_opened(package, report);
}

}  // namespace brivel::docx
