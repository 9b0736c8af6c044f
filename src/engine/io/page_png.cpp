/*
 * Lays out a whole document afresh, draws one of its pages and encodes it as PNG. The markup flag
 * steers both the layout and the drawing, and the scale may be lowered to fit the page. Failures
 * come back as messages, while lesser losses become warnings beside the bytes.
 */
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
  // Without markup deleted text is not drawn, so it takes no room either:
  // the page shows the text the PDF export shows.
  options.hide_deleted = !markup;
  const layout::page::DocLayout laid = layout::page::layout(document, cache, options);
  // The index counts from 0 but the message from 1: index 3 in a three-page document reports that
  // page 4 does not exist.
  if (index >= laid.pages.size())
    return std::unexpected(fmt::format("page {} does not exist (the document has {} pages)", index + 1,
                                       laid.pages.size()));
  render::RenderOptions render_options;
  // Must follow the same flag as the layout options above, or balloons and deleted text would be
  // drawn without the room laid out for them.
  render_options.display.markup = markup;
  const layout::page::Page& page = laid.pages[index];
  const float fit = render::whole_page_scale(page, scale);
  const render::Rendered rendered = render::render_page(document, page, fit, render_options);
  auto png = io_ext::checked_png(rendered.to_png());
  if (!png) return std::unexpected(std::move(png).error());
  SavedBytes saved{std::move(*png), {}};
  // Warns only when the scale was really lowered: asked for 2 and given 1.5, the user hears both
  // numbers.
  if (fit < scale) {
    saved.warnings.push_back(fmt::format("page {} rendered at scale {:.4g}, not {:.4g}: at most {} pixels a side hold "
                                         "the whole page",
                                         index + 1, fit, scale, render::MAX_PIXELS));
  }
  if (!rendered.stand_ins.empty()) saved.warnings.push_back(layout::display::stand_in_warning(rendered.stand_ins));
  if (rendered.missing_glyphs > 0)
    saved.warnings.push_back(layout::display::missing_glyphs_warning(rendered.missing_glyphs));
  return saved;
}

}  // namespace brivel::engine::io
