/*
 * Builds line decoration as placed items. `page_border_rules` works out one frame from the page
 * size, margins and border spaces and emits a rule for each side that is drawn. `sep_box` lays out
 * a separator story like any other box, then walks its pieces, lines and clusters to find
 * separator marks and appends a rule for each. Neither keeps state of its own.
 */
#include "layout/page/decor.h"

#include "layout/page/box.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/section/section_props.h"
#include "doc/text/paragraph.h"

#include <algorithm>

namespace brivel::layout::page {

namespace {

// The XML is compared as a whole, so a mark with run properties or other spacing is not
// recognised.
bool is_separator_mark(const doc::InlineObject& object) {
  const auto* op = object.as<doc::obj::Opaque>();
  return op != nullptr && op->format == "docx" &&
         (op->xml == "<w:r><w:separator/></w:r>" || op->xml == "<w:r><w:continuationSeparator/></w:r>");
}

bool drawn(const std::optional<doc::Border>& side) {
  return side && side->style != doc::BorderStyle::None && side->width > 0;
}

}  // namespace

std::vector<Placed> page_border_rules(const doc::SectionProps& s) {
  std::vector<Placed> out;
  if (!s.page_borders) return out;
  const doc::Borders& b = *s.page_borders;
  // A missing side still needs a distance, because it fixes where the rules of the other sides
  // end.
  const auto space = [](const std::optional<doc::Border>& side) {
    return side ? side->space : PAGE_BORDER_DEFAULT_SPACE;
  };
  const float st = space(b.top), sl = space(b.left), sb = space(b.bottom), sr = space(b.right);
  float top = st, left = sl, right = s.page_w - sr, bottom = s.page_h - sb;
  // Measured from the text, each side stands its space outside the text
  // area; drawn at the paper's edge it would say something the file does
  // not. Unset means from the text, as in the file format.
  if (s.page_border_offset.value_or(doc::PageBorderOffset::Text) == doc::PageBorderOffset::Text) {
    // With a left margin of 72, no gutter and a space of 4 the left rule stands at 68; on a page
    // 612 wide with the same right margin and space the right rule stands at 544.
    top = s.margin_top - st;
    left = s.margin_left + s.gutter - sl;
    right = s.page_w - s.margin_right + sr;
    bottom = s.page_h - s.margin_bottom + sb;
  }
  if (drawn(b.top)) out.push_back(Placed{Rule{*b.top, left, top, right, top}});
  if (drawn(b.bottom)) out.push_back(Placed{Rule{*b.bottom, left, bottom, right, bottom}});
  if (drawn(b.left)) out.push_back(Placed{Rule{*b.left, left, top, left, bottom}});
  if (drawn(b.right)) out.push_back(Placed{Rule{*b.right, right, top, right, bottom}});
  return out;
}

NoteSep sep_box(Ctx& ctx, const doc::BlockList& blocks, float width) {
  BoxLayout box = layout_box(ctx, doc::StoryRef::part(SEPARATOR_STORY), blocks, doc::Path{}, width);
  // Collected apart from `box.items`, since appending to that vector inside the loop over it would
  // invalidate the iteration.
  std::vector<Placed> rules;
  for (const Placed& item : box.items) {
    const auto* piece = std::get_if<Lines>(&item.item);
    // A path of one step names a top-level paragraph of `blocks`; turned, nested and unlaid pieces
    // get no rule.
    if (piece == nullptr || piece->turn != 0 || piece->path.size() != 1 || !piece->layout) continue;
    if (piece->path[0] >= blocks.size()) continue;
    const doc::Paragraph* para = blocks[piece->path[0]]->para();
    if (para == nullptr) continue;
    const para::ParaLayout& laid = *piece->layout;
    if (piece->first_line >= laid.lines.size()) continue;
    // Line tops count from the start of the paragraph's layout, but the piece may begin at a later
    // line. With origin 100, first top 20, line top 30 and height 12 the rule is at 116.
    const float first_top = laid.lines[piece->first_line].top;
    for (uint64_t li = piece->first_line; li < std::min<uint64_t>(piece->end_line, laid.lines.size()); ++li) {
      const para::Line& line = laid.lines[li];
      for (uint64_t k = line.cl_start; k < line.cl_end && k < laid.clusters.size(); ++k) {
        const para::Cluster& cl = laid.clusters[k];
        if (cl.kind != para::ClusterKind::Object) continue;
        const uint64_t object = laid.extent(k).object;
        if (object >= para->objects.size() || !is_separator_mark(para->objects[object])) continue;
        const size_t i = k - line.cl_start;
        float x0 = 0, x1 = cl.width;
        const std::vector<para::VisCl>& vis = line.sides().vis;
        const para::LineXs xs = laid.xs(line);
        // The visual position is preferred, then the line's x list, which needs a right neighbour;
        // otherwise the mark spans 0 to its cluster width.
        if (i < vis.size()) {
          x0 = vis[i].x;
          x1 = x0 + vis[i].w;
        } else if (i + 1 < xs.size()) {
          x0 = xs[i];
          x1 = xs[i + 1];
        }
        const float y = piece->origin.y + (line.top - first_top) + line.height / 2;
        doc::Border border;
        border.width = 0.5f;
        border.space = 0;
        border.style = doc::BorderStyle::Single;
        rules.push_back(Placed{Rule{border, piece->origin.x + std::min(x0, x1), y, piece->origin.x + std::max(x0, x1), y}});
      }
    }
  }
  for (Placed& r : rules) box.items.push_back(std::move(r));
  return NoteSep{std::move(box.items), box.height};
}

}  // namespace brivel::layout::page
