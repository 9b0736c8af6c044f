#include "docx/crypt/check_password.h"

#include <string>

namespace brivel::docx::crypt {

std::expected<void, DocxError> check_password(std::string_view password) {
  if (password.empty()) return std::unexpected(DocxError::encrypted("the password is empty"));
  // Characters, not bytes: every byte that is not a UTF-8 continuation
  // byte starts one.
  size_t chars = 0;
  for (unsigned char c : password) {
    if ((c & 0xC0) != 0x80) ++chars;
  }
  if (chars > MAX_PASSWORD_CHARS) {
    return std::unexpected(DocxError::encrypted("passwords are at most " + std::to_string(MAX_PASSWORD_CHARS) + " characters"));
  }
  return {};
}

}  // namespace brivel::docx::crypt
