#include "docx/docx.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "docx/package/package.h"
#include "docx/read/reader.h"

#include <algorithm>
#include <array>

namespace brivel::docx {

namespace {

constexpr std::array<uint8_t, 8> COMPOUND_FILE_SIGNATURE = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool has_compound_file_signature(std::span<const uint8_t> bytes) {
  return bytes.size() >= COMPOUND_FILE_SIGNATURE.size() &&
         std::equal(COMPOUND_FILE_SIGNATURE.begin(), COMPOUND_FILE_SIGNATURE.end(), bytes.begin());
}

}  // namespace

std::expected<doc::Document, DocxError> read_with_password(std::span<const uint8_t> bytes,
                                                           std::optional<std::string_view> password) {
  if (has_compound_file_signature(bytes)) {
    // A compound file is never a ZIP package; for a Word file it holds an
    // encrypted one. FIXME: decrypt it with the password, open the plain
    // package, read it, and wipe the plain bytes before returning.
    (void)password;
    return std::unexpected(DocxError::encrypted("opening password-protected documents isn't supported yet"));
  }
  const Package package = TRY(Package::open(bytes));
  return read::read_opened(package);
}

}  // namespace brivel::docx
