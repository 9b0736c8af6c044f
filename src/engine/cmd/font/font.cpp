/*
 * Runs the commands that add, list and remove user fonts and hands their work to the process-wide
 * fonts::FontDb. Adding takes the bytes from Base64 text or from a file opened through the
 * session, checks the size before decoding or reading, and installs them; with no source named it
 * asks the interface for one and answers that the job is pending. Adding and removing lay the
 * document out again once the database has changed, and on success leave a message in
 * session.last_error. Fonts in the answers are described by font_json, and the table behind
 * specs() ties each command name to its handler.
 */
#include "engine/cmd/font/font.h"

#include "engine/cmd/insert/base64.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"
#include "fonts/font_db.h"
#include "fonts/user_font.h"
#include "json/value.h"
#include "unicode/unicode.h"

#include <array>
#include <cerrno>
#include <fmt/format.h>
#include <system_error>

namespace brivel::engine::cmd::font {
namespace {

// Kept apart from the byte count because the error messages print this number.
constexpr uint64_t MAX_FILE_MB = 50;
constexpr uint64_t MAX_FILE_BYTES = MAX_FILE_MB * 1024 * 1024;
// The longest Base64 text that can still decode to at most MAX_FILE_BYTES.
constexpr uint64_t MAX_BASE64_BYTES = 4 * (MAX_FILE_BYTES / 3 + 2);

std::string join(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// Strips white space by whole UTF-8 characters, so a wide space of several bytes is never cut in
// half. For U+3000 followed by "Foo " (7 bytes) begin stops at 3 and end at 6, which leaves "Foo".
// Text of nothing but white space moves begin to the end and gives an empty view. The result
// points into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const unicode::Decoded d = unicode::decode_utf8(text, begin);
    if (!unicode::is_white_space(d.cp)) break;
    begin += d.len;
  }
  size_t end = text.size();
  while (end > begin) {
    const unicode::Decoded d = unicode::decode_utf8_before(text, end);
    if (!unicode::is_white_space(d.cp)) break;
    end -= d.len;
  }
  return text.substr(begin, end - begin);
}

// The font file a path names, through the session's file access: only a
// regular file, its size checked before a byte is read.
[[nodiscard]] CmdResult<std::vector<uint8_t>> read_file(const Session& session, const std::string& path) {
  auto opened = session.files.open_regular(path);
  if (!opened) {
    const io::FileError& error = opened.error();
    // These two kinds get a message of our own that names the path; for other kinds the text of
    // the error itself is passed on.
    if (error.kind == io::FileError::Kind::Directory || error.kind == io::FileError::Kind::NotRegular)
      return std::unexpected(CmdError::failed(fmt::format("{}: not a file", path)));
    return std::unexpected(CmdError::failed(error.text));
  }
  const auto too_large = [&] {
    return std::unexpected(CmdError::failed(fmt::format("{}: the font file is larger than {} MB", path, MAX_FILE_MB)));
  };
  if (opened->size > MAX_FILE_BYTES) return too_large();
  // The limit is given again for the read itself, and EFBIG from it ends in the same message as
  // the size check above.
  auto bytes = io::read_all(*opened, MAX_FILE_BYTES);
  if (!bytes) {
    if (bytes.error() == EFBIG) return too_large();
    const std::error_code failed(bytes.error(), std::generic_category());
    return std::unexpected(CmdError::failed(fmt::format("{}: {}", path, failed.message())));
  }
  // The bytes sit inside a local result, so without the move the return would copy up to 50 MB.
  return std::move(*bytes);
}

// The sources are tried in a fixed order: a url is refused even when data or a path comes with it,
// and data wins over path.
[[nodiscard]] CmdResult<json::Value> add(Session& session, const json::Value& params) {
  if (p::str(params, "url")) {
    return std::unexpected(CmdError::failed(
        R"(adding a font from a link isn't available yet: download the font file and add it with {"path"} or {"data"})"));
  }
  std::vector<uint8_t> bytes;
  std::string name;
  if (const auto data = p::str(params, "data")) {
    // Tested before decoding, so an oversized text costs no decoded buffer. A file of exactly 50
    // MB takes 69,905,068 characters with padding and passes; 69,905,072 is refused.
    if (data->size() >= MAX_BASE64_BYTES) {
      return std::unexpected(CmdError::failed(fmt::format("the font file is larger than {} MB", MAX_FILE_MB)));
    }
    auto decoded = insert::base64_decode(*data);
    if (!decoded) return std::unexpected(CmdError::bad_params("bad base64 data"));
    bytes = std::move(*decoded);
    name = std::string(p::str(params, "name").value_or("font"));
  } else if (const auto path = p::str(params, "path")) {
    name = std::string(*path);
    auto read = read_file(session, name);
    if (!read) return std::unexpected(std::move(read).error());
    bytes = std::move(*read);
  } else {
    session.request_ui(json::Value::object({{"open", json::Value("addFont")}}));
    // Nothing has been installed at this point: callers must look for "pending" before they read
    // the fields of a font.
    return json::Value::object({{"pending", json::Value(true)}});
  }
  auto installed = fonts::FontDb::global().install_font(name, bytes);
  if (!installed) return std::unexpected(CmdError::failed(installed.error().text()));
  // Both names refer into `installed`, which has to stay alive until the answer is built.
  const auto& [font, warning] = *installed;
  // Must follow the install, so that the new layout can find the added font.
  session.relayout();
  const std::string families = join(font.families());
  session.last_error = warning ? fmt::format("Added {} ({})", families, *warning) : fmt::format("Added {}", families);
  json::Value out = font_json(font);
  if (warning) out.set("warning", json::Value(*warning));
  return out;
}

[[nodiscard]] CmdResult<json::Value> list(Session&, const json::Value& params) {
  fonts::FontDb& db = fonts::FontDb::global();
  json::Value fonts_out = json::Value::array();
  for (const fonts::UserFont& font : db.user_fonts()) fonts_out.push(font_json(font));
  const auto dir = db.user_font_dir();
  // "folder" is null when the database has no user font directory.
  json::Value out = json::Value::object(
      {{"fonts", std::move(fonts_out)}, {"folder", dir ? json::Value(dir->string()) : json::Value(nullptr)}});
  // Without "all" the "families" key is left out altogether, not sent as an empty list.
  if (p::boolean(params, "all") == true) {
    json::Value families = json::Value::array();
    for (const std::string& family : db.families()) families.push(json::Value(family));
    out.set("families", std::move(families));
  }
  return out;
}

[[nodiscard]] CmdResult<json::Value> remove(Session& session, const json::Value& params) {
  const auto given = p::str(params, "family");
  // A missing family becomes an empty view, so it meets the same error as one made only of white
  // space. The view points into `params`, which outlives its last use in the message below.
  const std::string_view family = given ? trimmed(*given) : std::string_view();
  if (family.empty()) return std::unexpected(CmdError::bad_params("family is required"));
  auto removed = fonts::FontDb::global().remove_user_font(family);
  if (!removed) return std::unexpected(CmdError::failed(removed.error().text()));
  session.relayout();
  session.last_error = fmt::format("Removed {}", family);
  json::Value list_out = json::Value::array();
  // Built from the records the removal handed back, since the database no longer lists them.
  for (const fonts::UserFont& font : *removed) list_out.push(font_json(font));
  return json::Value::object({{"removed", std::move(list_out)}});
}

// The parameter texts are plain descriptions that nothing here checks against the handlers: when a
// handler reads a new key, change its row too.
const std::array<CommandSpec, 3> SPECS = {{
    {"font.add", "Add Font…", "Home › Font", "",
     R"~({"path"?: string, "data"?: base64, "name"?: string (file name for "data"), "url"?: string (not available yet)} — a TTF, OTF, TTC, WOFF or WOFF2 file; none: pick a file)~",
     always, add, false},
    {"font.list", "Added Fonts", "Home › Font", "", R"~({"all"?: bool (also every available family)})~", always, list,
     false},
    {"font.remove", "Remove Added Font", "Home › Font", "", R"~({"family": string})~", always, remove, false},
}};

}  // namespace

// The span stays valid for the whole run because SPECS has static storage.
std::span<const CommandSpec> specs() { return SPECS; }

json::Value font_json(const fonts::UserFont& font) {
  json::Value families = json::Value::array();
  for (const std::string& family : font.families()) families.push(json::Value(family));
  json::Value faces = json::Value::array();
  // Each face carries its own family name, because one font file, such as a TTC collection, can
  // hold several families.
  for (const auto& [family, style] : font.faces) {
    faces.push(json::Value::object({{"family", json::Value(family)}, {"style", json::Value(style)}}));
  }
  return json::Value::object({{"faces", std::move(faces)},
                              {"families", std::move(families)},
                              {"file", json::Value(font.file)},
                              {"path", font.path ? json::Value(font.path->string()) : json::Value(nullptr)}});
}

}  // namespace brivel::engine::cmd::font
