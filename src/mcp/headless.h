#pragma once
// Headless: the in-process back end. It owns one session over its own
// document and answers every call itself, so successive calls of one MCP
// client work on the same document, selection and undo history.
//
// Calls are chosen by the exact method text:
//
//   "engine.execute", "command"   run {"command": id, "params": …}
//   "engine.commands"             the command listing
//   "ui.parity"                   the feature-parity report
//   "ui.render", "render.page"    one page as a PNG picture
//   "ui.…" (anything else)        refused: it needs the desktop app
//   anything else                 run as a command id with the params
//
// An MCP client can name any path, and the server runs with the user's
// rights, so every command that opens or writes a file by a path it was
// given is confined to the folder tree the server was started in: the
// session's file access (engine/io/file_access.h) opens such paths beneath
// that folder's descriptor, and refuses any that lead out.

#include "engine/session.h"
#include "mcp/backend.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace brivel::mcp {

/// The largest page picture a render call makes, in pixels.
inline constexpr uint64_t MAX_PAGE_PIXELS = 100'000'000;

/// The pixel size of a rendered page: ceil(width × scale) by
/// ceil(min(height, 1,000,000) × scale), products in single precision, each
/// side clamped to 1 … 16000. Fails when the picture would have more than
/// MAX_PAGE_PIXELS pixels.
struct PageImageSize {
  uint32_t width;
  uint32_t height;

  friend bool operator==(const PageImageSize&, const PageImageSize&) = default;
};
[[nodiscard]] Result<PageImageSize> page_image_size(float width_pt, float height_pt, float scale);

/// The page a render call asks for: a non-negative integer "page" (0 counts
/// as 1); any other value, or none, gives 1.
uint64_t render_page_number(const json::Value& params);
/// The scale a render call asks for: a number "scale", else 1, clamped to
/// 0.1 … 4 and held in single precision.
float render_scale(const json::Value& params);

class Headless final : public Backend {
 public:
  /// A blank document; file commands confined to the current folder.
  static Headless make_default();
  /// A back end around `session`, file commands confined to `root` (made a
  /// real path here; a root that does not resolve confines to nothing, so
  /// every file command naming a path is refused).
  Headless(engine::Session session, const std::filesystem::path& root);

  [[nodiscard]] Result<json::Value> call(std::string_view method, json::Value params) override;
  bool has_ui() const override { return false; }
  std::string describe() const override { return "headless session (no window)"; }

  engine::Session& session() { return m_session; }
  /// The real path of the folder the file commands are confined to (empty
  /// when it did not resolve).
  const std::string& root() const { return m_session.files.folder(); }

 private:
  [[nodiscard]] Result<json::Value> run(std::string_view id, const json::Value& params);
  [[nodiscard]] Result<json::Value> execute(const json::Value& params);
  [[nodiscard]] Result<json::Value> render(const json::Value& params);

  engine::Session m_session;
};

}  // namespace brivel::mcp
