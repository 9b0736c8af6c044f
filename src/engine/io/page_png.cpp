#include "engine/io/page_png.h"

#include "engine/io/io_ext.h"

#include "layout/display/draw.h"
#include "layout/page/layout_pass.h"
#include "render/render.h"

#include "doc/document/document.h"

#include <fmt/format.h>

namespace brivel::engine::io {

std::expected<SavedBytes, std::string> page_png(const doc::Document& document, size_t index, float scale,
                                                bool markup) {
  // FIXME: render from the session's layout once it keeps one.
  layout::page::LayoutCache cache;
  layout::page::LayoutOptions options;
  options.balloons = markup;
  const layout::page::DocLayout laid = layout::page::layout(document, cache, options);
  if (index >= laid.pages.size())
    return std::unexpected(fmt::format("page {} does not exist (the document has {} pages)", index + 1,
                                       laid.pages.size()));
  render::RenderOptions render_options;
  render_options.display.markup = markup;
  const render::Rendered rendered = render::render_page(document, laid.pages[index], scale, render_options);
  auto png = io_ext::checked_png(rendered.to_png());
  if (!png) return std::unexpected(std::move(png).error());
  SavedBytes saved{std::move(*png), {}};
  if (rendered.missing_glyphs > 0)
    saved.warnings.push_back(layout::display::missing_glyphs_warning(rendered.missing_glyphs));
  return saved;
}

}  // namespace brivel::engine::io
