#include "layout/page/caret.h"

#include "layout/para/queries.h"

namespace brivel::layout::page {

// The page and line piece that hold the position: the preferred page
// first (a paragraph split over pages repeats nothing, but the caret keeps
// its page where a position could stand on two), then every page in order.
std::optional<Caret> caret_on(const DocLayout& layout, const doc::Pos& pos, uint64_t preferred_page) {
  const auto on_page = [&](size_t page) -> std::optional<Caret> {
    for (const Placed& item : layout.pages[page].items) {
      const auto* lines = std::get_if<Lines>(&item.item);
      if (lines == nullptr || !lines->layout || lines->story != pos.story || lines->path != pos.path) continue;
      const para::ParaLayout& para = *lines->layout;
      if (para.lines.empty()) return Caret{page, lines->origin.x, lines->origin.y, 0};
      const uint64_t line = para::line_of(para, pos.off);
      if (line < lines->first_line || line >= lines->end_line) continue;
      const para::Line& l = para.lines[line];
      const float top = para.lines[lines->first_line].top;
      const float x = para::x_of(para, line, pos.off).value_or(0);
      return Caret{page, lines->origin.x + x, lines->origin.y + (l.top - top), l.height};
    }
    return std::nullopt;
  };
  const size_t count = layout.pages.size();
  if (preferred_page < count)
    if (auto place = on_page(preferred_page)) return place;
  for (size_t page = 0; page < count; ++page) {
    if (page == preferred_page) continue;
    if (auto place = on_page(page)) return place;
  }
  return std::nullopt;
}

}  // namespace brivel::layout::page
