/*
 * Gives the texts of a `DocxError`: the message shown to users and the bare name of its kind. Both
 * switches list the kinds without a default, so a compiler that checks enum switches can point out
 * a kind added without its text.
 */
#include "docx/error.h"

namespace brivel::docx {

std::string DocxError::to_string() const {
  switch (m_kind) {
    case Kind::Zip: return "not a valid zip package: " + m_detail;
    case Kind::MissingPart: return "missing part: " + m_detail;
    // The detail already joins part and reason, so `damaged_part("word/a.xml", "bad data")` reads
    // "damaged part: word/a.xml: bad data".
    case Kind::DamagedPart: return "damaged part: " + m_detail;
    case Kind::Xml: return "malformed XML: " + m_detail;
    case Kind::Limit: return "limit exceeded: " + m_detail;
    case Kind::NotWord: return "not a Word document: " + m_detail;
    case Kind::NotWordXml: return "not a Word XML document";
    case Kind::PasswordRequired: return "this document is protected with a password";
    case Kind::WrongPassword: return "the password is incorrect";
    case Kind::Encrypted: return "encrypted document: " + m_detail;
  }
  // Reached only for a value that is none of the listed kinds.
  return m_detail;
}

std::string_view kind_name(DocxError::Kind kind) {
  switch (kind) {
    case DocxError::Kind::Zip: return "Zip";
    case DocxError::Kind::MissingPart: return "MissingPart";
    case DocxError::Kind::DamagedPart: return "DamagedPart";
    case DocxError::Kind::Xml: return "Xml";
    case DocxError::Kind::Limit: return "Limit";
    case DocxError::Kind::NotWord: return "NotWord";
    case DocxError::Kind::NotWordXml: return "NotWordXml";
    case DocxError::Kind::PasswordRequired: return "PasswordRequired";
    case DocxError::Kind::WrongPassword: return "WrongPassword";
    case DocxError::Kind::Encrypted: return "Encrypted";
  }
  return "?";
}

}  // namespace brivel::docx
