/*
 * Builds the user's message from the error kind and its detail; Malformed leaves the switch for
 * the final return, which would also serve a value outside the enum.
 */
#include "docbin/error.h"

namespace brivel::docbin {

std::string DocbinError::to_string() const {
  switch (kind) {
    case Kind::NotCompoundFile: return "not a Word document (compound file): " + detail;
    case Kind::NotWord97: return "not a Word 97-2003 document: " + detail;
    case Kind::Encrypted: return "encrypted or password-protected .doc files are not supported";
    case Kind::LimitExceeded: return "limit exceeded: " + detail;
    case Kind::Malformed: break;
  }
  return "malformed document: " + detail;
}

}  // namespace brivel::docbin
