#pragma once
// brivel::proof::hunspell: finding Hunspell dictionaries on disk and
// reading them.
//
// Dictionaries are never built into the program. A caller lists the
// folders to look in (`search_dirs`), asks each in order for an .aff and
// .dic pair under its base names (`find_in`) and reads the first pair
// found (`load`): both files whole, at most 64 MiB each, decoded by the
// character set that the .aff's SET line names (UTF-8 or ISO 8859-2), then
// read into an `AffixDict`.
//
// The folders, in this order (a variable that is unset or empty gives
// nothing): $BRIVEL_DICTIONARIES; $LOCALAPPDATA/Brivel/dictionaries and
// $LOCALAPPDATA/hunspell; the same two under $APPDATA;
// $ProgramFiles/LibreOffice/share/extensions/dict-pl and the same under
// $ProgramFiles(x86); then the user's data folder ($XDG_DATA_HOME, else
// $HOME/.local/share) with brivel/dictionaries and hunspell; then the
// system folders /usr/share/hunspell and
// /usr/lib/libreoffice/share/extensions/dict-pl.

#include "proof/affix.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::proof::hunspell {

/// The largest .aff or .dic file read.
inline constexpr uint64_t MAX_FILE_BYTES = 67108864;

/// Where the search list comes from: the environment variables and the
/// system's dictionary folders. Tests pass their own.
struct Environment {
  /// The value of a variable, or none when it is not set.
  std::function<std::optional<std::string>(std::string_view)> var;
  /// Searched last, in order.
  std::vector<std::string> system_dirs;

  /// The process's variables and the system folders above.
  static Environment process();
};

/// An .aff and a .dic file of one base name in one folder.
struct FilePair {
  std::string aff;
  std::string dic;
};

/// The folders to look in, in order; they need not exist.
std::vector<std::string> search_dirs(const Environment& env);
std::vector<std::string> search_dirs();

/// The pair of the first name whose .aff and .dic are both regular files
/// (links followed) in `folder`, or none.
std::optional<FilePair> find_in(std::string_view folder, std::span<const std::string_view> names);

/// Reads, decodes and parses a pair; the error text names the file or the
/// line at fault.
[[nodiscard]] std::expected<affix::AffixDict, affix::AffixError> load(const std::string& aff, const std::string& dic);

/// The texts of an .aff's and a .dic's bytes, by the .aff's SET line.
[[nodiscard]] std::expected<std::pair<std::string, std::string>, affix::AffixError> decode(std::string_view aff,
                                                                                          std::string_view dic);

/// The UTF-8 text of ISO 8859-2 bytes: one character per byte, bytes below
/// 0xA0 as the code point of the same value.
std::string decode_latin2(std::string_view bytes);

}  // namespace brivel::proof::hunspell
