#pragma once
// CmdError: the error of every command, in four forms, each carrying one
// text. Display texts:
//
//   UnknownCommand  "unknown command `{}`"  (the id as the caller gave it)
//   BadParams       "bad parameters: {}"
//   NotAvailable    "not available: {}"
//   Failed          "{}"                    (a model error's text, a
//                                            handler's own message)

#include "doc/core/doc_error.h"

#include <cstdint>
#include <expected>
#include <string>

namespace brivel::engine {

class CmdError {
 public:
  enum class Kind : uint8_t { UnknownCommand, BadParams, NotAvailable, Failed };

  static CmdError unknown_command(std::string id) { return CmdError(Kind::UnknownCommand, std::move(id)); }
  static CmdError bad_params(std::string message) { return CmdError(Kind::BadParams, std::move(message)); }
  static CmdError not_available(std::string message) { return CmdError(Kind::NotAvailable, std::move(message)); }
  static CmdError failed(std::string message) { return CmdError(Kind::Failed, std::move(message)); }
  /// A model error as the bare message of its display text.
  static CmdError from(const doc::DocError& e) { return failed(e.to_string()); }

  Kind kind() const { return m_kind; }
  /// The carried text, without the form's prefix.
  const std::string& message() const { return m_message; }
  /// The display text: the form's prefix and the carried text.
  std::string to_string() const;

  friend bool operator==(const CmdError&, const CmdError&) = default;

 private:
  CmdError(Kind kind, std::string message) : m_kind(kind), m_message(std::move(message)) {}

  Kind m_kind;
  std::string m_message;
};

template <typename T>
using CmdResult = std::expected<T, CmdError>;

}  // namespace brivel::engine
