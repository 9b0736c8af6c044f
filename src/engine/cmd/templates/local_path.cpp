// Finding and opening the file a template path names.
#include "engine/cmd/templates/templates.h"

#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/insert/base64.h"
#include "engine/io/io.h"
#include "engine/session.h"
#include "formats/model/encoding.h"
#include "unicode/unicode.h"

#include <filesystem>
#include <fmt/format.h>

namespace brivel::engine::cmd::templates {
namespace {

bool is_slash(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:" and what follows: a drive letter, which counts as absolute even
// where the platform has no drives, so such a path is never joined to a
// folder.
bool starts_with_drive(std::string_view path) { return path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':'; }

// The bytes read as UTF-8, each ill-formed sequence becoming U+FFFD.
std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t pos = 0; pos < bytes.size();) {
    const unicode::Decoded d = unicode::decode_utf8(bytes, pos);
    if (d.cp == unicode::REPLACEMENT_CHARACTER) {
      unicode::append_utf8(out, d.cp);
    } else {
      out.append(bytes.substr(pos, d.len));
    }
    pos += d.len;
  }
  return out;
}

// The path of a file URL (the text after "file:"), or nothing when it names
// no local file.
std::optional<std::string> file_url_path(std::string_view rest) {
  std::string decoded = valid_utf8(formats::model::percent_decode(rest));
  if (decoded.starts_with("//")) {
    if (decoded.size() > 3 && decoded[2] == '/') {
      decoded.erase(0, 2);
    } else {
      const size_t slash = decoded.find('/', 2);
      if (slash == std::string::npos) return std::nullopt;
      if (!ascii::iequals(std::string_view(decoded).substr(2, slash - 2), "localhost")) return std::nullopt;
      decoded.erase(0, slash);
    }
  }
  if (decoded.size() >= 3 && decoded[0] == '/' && starts_with_drive(std::string_view(decoded).substr(1))) {
    decoded.erase(0, 1);
  }
  if (decoded.empty()) return std::nullopt;
  return decoded;
}

// The file-name extension in lower case: after the last "." of the last
// component; none for a name whose only dot leads it, and for "..".
std::string extension_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return {};
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return ascii::to_lower(name.substr(dot + 1));
}

}  // namespace

std::optional<std::string> local_path(std::string_view text, std::optional<std::string_view> base) {
  const std::string_view trimmed = unicode::trim(text);
  std::string path;
  if (trimmed.size() >= 5 && ascii::iequals(trimmed.substr(0, 5), "file:")) {
    std::optional<std::string> from_url = file_url_path(trimmed.substr(5));
    if (!from_url) return std::nullopt;
    path = std::move(*from_url);
  } else {
    if (trimmed.empty() || trimmed.find("://") != std::string_view::npos) return std::nullopt;
    path = std::string(trimmed);
  }
  // A network path (two slashes or backslashes, in any mix) is not local.
  if (path.size() >= 2 && is_slash(path[0]) && is_slash(path[1])) return std::nullopt;
  if (std::filesystem::path(path).is_absolute() || starts_with_drive(path)) return path;
  if (base) {
    const std::filesystem::path folder = std::filesystem::path(*base).parent_path();
    if (!folder.empty()) return (folder / path).string();
  }
  return path;
}

CmdResult<doc::Document> load_other(const Session& session, std::string_view path,
                                    std::optional<std::string_view> data) {
  if (path.size() > MAX_PATH_TEXT) return std::unexpected(CmdError::bad_params("`path` is too long"));
  std::optional<std::string_view> base;
  if (session.path) base = *session.path;
  const std::optional<std::string> local = local_path(path, base);
  if (!local) return std::unexpected(CmdError::failed(fmt::format("`{}` is not a local file", path)));
  const std::string ext = extension_of(*local);
  if (ext.empty() || ext == "txt" || ext == "text") {
    return std::unexpected(
        CmdError::bad_params(fmt::format("`{}` is not a document or template with styles", path)));
  }
  std::expected<io::Opened, std::string> opened;
  if (data) {
    const std::optional<std::vector<uint8_t>> bytes = insert::base64_decode(*data);
    if (!bytes) return std::unexpected(CmdError::bad_params("bad base64"));
    opened = io::open_bytes_with(*local, *bytes, std::nullopt);
  } else {
    // Through the session's file access and its regular-file reader: the
    // path may come from the document itself (its attached template), and
    // must reach no device, pipe or folder the user's own paths could not.
    opened = io::open_path_with(session.files, *local, std::nullopt);
  }
  if (!opened) return std::unexpected(CmdError::failed(std::move(opened.error())));
  return std::move(opened->doc);
}

}  // namespace brivel::engine::cmd::templates
