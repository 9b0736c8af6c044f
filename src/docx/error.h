#pragma once
// DocxError: every failure of the DOCX layer, with the texts users see.
//
//   Zip               "not a valid zip package: {}"
//   MissingPart       "missing part: {}"
//   DamagedPart       "damaged part: {}" (the part name, ": " and why)
//   Xml               "malformed XML: {}"
//   Limit             "limit exceeded: {}"
//   NotWord           "not a Word document: {}"
//   NotWordXml        "not a Word XML document"
//   PasswordRequired  "this document is protected with a password"
//   WrongPassword     "the password is incorrect"
//   Encrypted         "encrypted document: {}"
//
// The payload ("{}") is inserted unchanged; the three variants without a
// payload carry an empty detail.

#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::docx {

class DocxError {
 public:
  enum class Kind : uint8_t {
    Zip,
    MissingPart,
    DamagedPart,
    Xml,
    Limit,
    NotWord,
    NotWordXml,
    PasswordRequired,
    WrongPassword,
    Encrypted,
  };

  static DocxError zip(std::string detail) { return {Kind::Zip, std::move(detail)}; }
  static DocxError missing_part(std::string part) { return {Kind::MissingPart, std::move(part)}; }
  /// A part that is in the package but could not be read, and why.
  static DocxError damaged_part(std::string_view part, std::string_view why) {
    return {Kind::DamagedPart, std::string(part) + ": " + std::string(why)};
  }
  static DocxError xml(std::string detail) { return {Kind::Xml, std::move(detail)}; }
  static DocxError limit(std::string detail) { return {Kind::Limit, std::move(detail)}; }
  static DocxError not_word(std::string detail) { return {Kind::NotWord, std::move(detail)}; }
  static DocxError not_word_xml() { return {Kind::NotWordXml, {}}; }
  static DocxError password_required() { return {Kind::PasswordRequired, {}}; }
  static DocxError wrong_password() { return {Kind::WrongPassword, {}}; }
  static DocxError encrypted(std::string detail) { return {Kind::Encrypted, std::move(detail)}; }

  Kind kind() const { return m_kind; }
  /// The payload: a detail text or a part name; empty for the payload-less variants.
  const std::string& detail() const { return m_detail; }
  /// The display text, as listed above.
  std::string to_string() const;

  friend bool operator==(const DocxError&, const DocxError&) = default;

 private:
  DocxError(Kind kind, std::string detail) : m_kind(kind), m_detail(std::move(detail)) {}

  Kind m_kind;
  std::string m_detail;
};

/// The variant's name ("Zip", "MissingPart", ...), for test output and debugging.
std::string_view kind_name(DocxError::Kind kind);

}  // namespace brivel::docx
