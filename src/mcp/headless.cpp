#include "mcp/headless.h"

#include "doc/document/document.h"
#include "engine/catalog.h"
#include "engine/cmd/file/file.h"
#include "engine/cmd/insert/base64.h"
#include "engine/cmd_error.h"
#include "engine/page_layouter.h"
#include "layout/page/placed.h"
#include "render/render.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include <fmt/core.h>

namespace brivel::mcp {
namespace {

namespace fs = std::filesystem;

// Page pictures are never taller than this many points, and no side is
// more than MAX_SIDE pixels, whatever the page claims.
constexpr float MAX_PAGE_HEIGHT_PT = 1'000'000.0f;
constexpr float MAX_SIDE = 16000.0f;

uint32_t side_pixels(float points, float scale) {
  const float product = points * scale;
  float pixels = std::ceil(product);
  // NaN and negative sizes become the smallest picture.
  if (!(pixels >= 1.0f)) pixels = 1.0f;
  return static_cast<uint32_t>(std::min(pixels, MAX_SIDE));
}

Error command_error(const engine::CmdError& e) { return Error::message(e.to_string()); }

}  // namespace

Result<PageImageSize> page_image_size(float width_pt, float height_pt, float scale) {
  const PageImageSize size{side_pixels(width_pt, scale), side_pixels(std::min(height_pt, MAX_PAGE_HEIGHT_PT), scale)};
  const uint64_t pixels = uint64_t{size.width} * size.height;
  if (pixels > MAX_PAGE_PIXELS) {
    return std::unexpected(Error::message(fmt::format(
        "a page picture of {} by {} pixels is more than the {} pixels a render may make; use a smaller scale",
        size.width, size.height, MAX_PAGE_PIXELS)));
  }
  return size;
}

uint64_t render_page_number(const json::Value& params) {
  const json::Value* page = params.is_object() ? params.get("page") : nullptr;
  if (!page || !page->is_integer()) return 1;
  const std::optional<uint64_t> n = page->as_u64();
  if (!n) return 1;  // negative
  return std::max<uint64_t>(*n, 1);
}

float render_scale(const json::Value& params) {
  const json::Value* scale = params.is_object() ? params.get("scale") : nullptr;
  double value = 1.0;
  if (scale && scale->is_number()) value = *scale->as_f64();
  // NaN cannot come from JSON text; the clamp keeps it out all the same.
  if (!(value >= 0.1)) value = 0.1;
  return static_cast<float>(std::min(value, 4.0));
}

Headless Headless::make_default() {
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  engine::Session session{doc::Document()};
  // Caret moves by line and page, Go To a page, line selections, the
  // layout summary and page pictures all ask the laid-out pages.
  session.layouter = std::make_shared<engine::PageLayouter>();
  return Headless(std::move(session), ec ? fs::path() : here);
}

Headless::Headless(engine::Session session, const fs::path& root) : m_session(std::move(session)) {
  m_session.files = engine::io::FileAccess::beneath(root, "the folder this server was started in");
}

Result<json::Value> Headless::run(std::string_view id, const json::Value& params) {
  auto result = m_session.run(id, params);
  if (!result) return std::unexpected(command_error(result.error()));
  return std::move(*result);
}

Result<json::Value> Headless::execute(const json::Value& params) {
  const json::Value* command = params.is_object() ? params.get("command") : nullptr;
  if (!command || !command->is_string()) return std::unexpected(Error::message("missing `command`"));
  const json::Value* own = params.get("params");
  if (!own || own->is_null()) return run(command->string_value(), json::Value::object());
  return run(command->string_value(), *own);
}

Result<json::Value> Headless::render(const json::Value& params) {
  const uint64_t number = render_page_number(params);
  const float scale = render_scale(params);
  const std::shared_ptr<const engine::PageLayout> laid = m_session.layout();
  const layout::page::DocLayout* pages = laid ? laid->doc_layout() : nullptr;
  // Without a layouter there are no pages to draw: the engine's own refusal,
  // as its PNG export gives it.
  if (!pages) {
    return std::unexpected(
        command_error(engine::CmdError::not_available(std::string(engine::cmd::file::NO_LAYOUT))));
  }
  if (number > pages->pages.size()) return std::unexpected(Error::message(fmt::format("no page {}", number)));
  const layout::page::Page& page = pages->pages[number - 1];
  // The picture's size is checked before any pixel is made.
  if (auto size = page_image_size(page.w, page.h, scale); !size) return std::unexpected(std::move(size).error());
  // The options of the engine's own PNG export.
  const render::Rendered rendered = render::render_page(m_session.doc, page, scale, render::RenderOptions{});
  const std::vector<uint8_t> png = rendered.to_png();
  return json::Value::object({{"height", json::Value(uint64_t{rendered.height})},
                              {"pages", json::Value(static_cast<uint64_t>(pages->pages.size()))},
                              {"png", json::Value(engine::cmd::insert::base64_encode(png))},
                              {"width", json::Value(uint64_t{rendered.width})}});
}

Result<json::Value> Headless::call(std::string_view method, json::Value params) {
  if (method == "engine.execute" || method == "command") return execute(params);
  if (method == "engine.commands") return m_session.registry->describe();
  if (method == "ui.parity") return engine::catalog::parity(*m_session.registry);
  if (method == "ui.render" || method == "render.page") return render(params);
  if (method.starts_with("ui.")) {
    return std::unexpected(Error::message(
        fmt::format("`{}` needs the desktop app: start `brivel --control 7981` and run `brivel-cli mcp --connect "
                    "127.0.0.1:7981`",
                    method)));
  }
  return run(method, params);
}

}  // namespace brivel::mcp
