#include "docx/docx.h"

#include "base/signatures.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "docx/package/package.h"
#include "docx/read/reader.h"

namespace brivel::docx {

std::expected<doc::Document, DocxError> read_with_password(std::span<const uint8_t> bytes,
                                                           std::optional<std::string_view> password,
                                                           ReadReport* report) {
  if (signatures::is_compound_file(bytes)) {
    // A compound file is never a ZIP package; for a Word file it holds an
    // encrypted one. FIXME: decrypt it with the password, open the plain
    // package, read it, and wipe the plain bytes before returning.
    (void)password;
    return std::unexpected(DocxError::encrypted("opening password-protected documents isn't supported yet"));
  }
  const Package package = TRY(Package::open(bytes));
  return read::read_opened(package, report);
}

}  // namespace brivel::docx
