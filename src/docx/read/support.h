#pragma once
// Small helpers that the reader's steps share (not part of its interface).

#include "docx/error.h"
#include "docx/package/package.h"

#include <string>
#include <string_view>

namespace brivel::docx::read {

/// The target of the first relationship of the type, when it is internal;
/// nothing when there is none or the first one is external.
const std::string* internal_target(const Rels& rels, std::string_view type);
/// A warning of the reader.
void warn(std::string_view message);
/// "docx: ignoring unreadable {label}: {error}".
void warn_unreadable(std::string_view label, const DocxError& error);
/// The text in double quotes, with quotes, backslashes and control
/// characters escaped (a part name as a warning shows it).
std::string quoted(std::string_view text);

}  // namespace brivel::docx::read
