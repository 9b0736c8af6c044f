/*
 * Works out where floating objects stand and produces the items that draw them. `anchor_floats`
 * sizes a paragraph's floating objects, computes their rectangles, adds their wrap areas to the
 * builder and then lays the paragraph out around these. `place_objects` walks laid-out lines,
 * reuses rectangles handed to it by object index, and returns items for behind and in front of the
 * text. `float_items` draws a single object and calls itself for group members, handing down the
 * group's flips and turn. Non-finite stored numbers are replaced on the way, so that rectangles
 * stay finite.
 */
#include "layout/page/floats.h"

#include "layout/page/contour.h"
#include "layout/page/textbox.h"

#include "layout/display/item_draws.h"
#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/section/section_props.h"
#include "doc/style/style_sheet.h"
#include "doc/style/table_style.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brivel::layout::page {

namespace {

float fin(float v) { return std::isfinite(v) ? v : 0.0f; }
// The lower bound of 1 gives a placed float some extent even when its stored size is zero,
// negative or not finite.
float side(float v) { return std::isfinite(v) ? std::clamp(v, 1.0f, MAX_OBJECT_SIDE) : 1.0f; }
float offset(float v) { return std::isfinite(v) ? std::clamp(v, -MAX_FLOAT_OFFSET, MAX_FLOAT_OFFSET) : 0.0f; }

// The object's own frame size, points, as stored.
std::pair<float, float> size_of(const doc::InlineObject& object) {
  using IO = doc::InlineObject;
  if (const auto* v = object.as<IO::Image>()) return {v->w, v->h};
  if (const auto* v = object.as<IO::Graphic>()) return {v->w, v->h};
  if (const auto* v = object.as<IO::Shape>()) return {v->w, v->h};
  if (const auto* v = object.as<IO::Group>()) return {v->w, v->h};
  return {0, 0};
}

// Having placement data is not enough: an inline picture has it too, with its wrap set to Inline.
bool floats(const doc::InlineObject& object) {
  const doc::Float* f = float_of(object);
  return f != nullptr && f->wrap != doc::Wrap::Inline;
}

ObjectWrap object_wrap(doc::Wrap wrap) {
  switch (wrap) {
    case doc::Wrap::Inline: return ObjectWrap::Inline;
    case doc::Wrap::Square: return ObjectWrap::Square;
    case doc::Wrap::Tight: return ObjectWrap::Tight;
    case doc::Wrap::Through: return ObjectWrap::Through;
    case doc::Wrap::TopAndBottom: return ObjectWrap::TopAndBottom;
    case doc::Wrap::BehindText: return ObjectWrap::Behind;
    case doc::Wrap::InFrontOfText: return ObjectWrap::InFront;
  }
  // Reached only by a value outside the listed enumerators; such an object is treated as inline.
  return ObjectWrap::Inline;
}

// The spin of a child inside a parent with spin `parent`: its turn runs the
// other way under exactly one mirror.
geom::Spin combined(const geom::Spin& parent, const geom::Spin& own) {
  // A mirror reverses the sense of a turn, and two mirrors cancel out. A parent at 30 degrees with
  // one flip and a child at 20 give 30 - 20 = 10; with both flips or none they give 50.
  const bool one_flip = parent.flip_h != parent.flip_v;
  const float deg = fin(parent.degrees) + (one_flip ? -fin(own.degrees) : fin(own.degrees));
  return geom::Spin{fin(geom::normalize_degrees(deg)), parent.flip_h != own.flip_h, parent.flip_v != own.flip_v};
}

// `rect` with its centre mirrored and turned about `pivot` by `parent`.
geom::Rect moved(const geom::Rect& rect, const geom::Spin& parent, geom::Point pivot) {
  // Only the centre moves; width and height stay as they are, because the item's own spin turns
  // the box when it is drawn. A 10 by 10 box centred at (80, 50), turned by 90 degrees about (50,
  // 50), gets its centre at (50, 80). The flips must come before the turn, as in `combined`.
  float dx = rect.x + rect.w / 2 - pivot.x;
  float dy = rect.y + rect.h / 2 - pivot.y;
  if (parent.flip_h) dx = -dx;
  if (parent.flip_v) dy = -dy;
  const float a = parent.degrees * std::numbers::pi_v<float> / 180.0f;
  const float cx = pivot.x + std::cos(a) * dx - std::sin(a) * dy;
  const float cy = pivot.y + std::sin(a) * dx + std::cos(a) * dy;
  const float w = std::isfinite(rect.w) ? std::max(rect.w, 0.0f) : 0.0f;
  const float h = std::isfinite(rect.h) ? std::max(rect.h, 0.0f) : 0.0f;
  return {fin(cx - w / 2), fin(cy - h / 2), w, h};
}

// The boxes of a group's first members in the group's frame `rect`
// (pictures, graphics and shapes only).
std::vector<std::pair<geom::Rect, const doc::InlineObject*>> member_boxes(const doc::obj::Group& group,
                                                                          const geom::Rect& rect) {
  const float rw = std::isfinite(rect.w) ? rect.w : 0.0f;
  const float rh = std::isfinite(rect.h) ? rect.h : 0.0f;
  // Scales from the group's child units to its frame: a child space 200 wide in a frame 100 wide
  // gives 0.5, so a child at x = 40 with width 60 sits 20 from the left and is 30 wide. A child
  // extent that is zero, negative or not finite gives the scale 1.
  const float sx = std::isfinite(group.ch_w) && group.ch_w > 0 ? rw / group.ch_w : 1.0f;
  const float sy = std::isfinite(group.ch_h) && group.ch_h > 0 ? rh / group.ch_h : 1.0f;
  std::vector<std::pair<geom::Rect, const doc::InlineObject*>> out;
  // The limit applies to the stored children, so a child of a skipped kind, such as a nested
  // group, uses up a place too.
  const size_t n = std::min(group.children.size(), MAX_GROUP_CHILDREN);
  for (size_t i = 0; i < n; ++i) {
    const doc::InlineObject& child = *group.children[i].obj;
    if (!(child.is<doc::obj::Image>() || child.is<doc::obj::Graphic>() || child.is<doc::obj::Shape>())) continue;
    const auto [cw, ch] = size_of(child);
    // The inner `fin` guards the stored value, the outer one a product or sum that overflows.
    const geom::Rect box{fin(rect.x + fin(group.children[i].x) * sx), fin(rect.y + fin(group.children[i].y) * sy),
                         std::min(MAX_OBJECT_SIDE, std::max(0.0f, fin(fin(cw) * sx))),
                         std::min(MAX_OBJECT_SIDE, std::max(0.0f, fin(fin(ch) * sy)))};
    // The result points into `group`, which must outlive it. The boxes are not yet turned; callers
    // do that with `moved` or through a spin.
    out.emplace_back(box, &child);
  }
  return out;
}

// A story id that is missing, unknown or of another part kind means the shape is drawn without
// text-box content.
bool is_text_box(const doc::Document& document, std::optional<uint32_t> story) {
  if (!story) return false;
  const auto part = document.parts.find(*story);
  return part != document.parts.end() && part->second.kind == doc::PartKind::TextBox;
}

// The text boxes an object shows, with their boxes on the page: a text-box
// shape's in its own rectangle; a group's text-box members' in their boxes
// mapped into the group's frame and turned with the group about its centre.
std::vector<std::pair<uint32_t, geom::Rect>> text_boxes_of(const doc::Document& document,
                                                           const doc::InlineObject& object, const geom::Rect& rect) {
  std::vector<std::pair<uint32_t, geom::Rect>> out;
  if (const auto* sh = object.as<doc::obj::Shape>()) {
    if (is_text_box(document, sh->story)) out.emplace_back(*sh->story, rect);
  } else if (const auto* group = object.as<doc::obj::Group>()) {
    const geom::Spin spin = spin_of(group->float_);
    const geom::Point centre{rect.x + rect.w / 2, rect.y + rect.h / 2};
    for (const auto& [box, member] : member_boxes(*group, rect)) {
      const auto* shape = member->as<doc::obj::Shape>();
      if (shape != nullptr && is_text_box(document, shape->story))
        out.emplace_back(*shape->story, moved(box, spin, centre));
    }
  }
  return out;
}

}  // namespace

// The pointer refers into `object` and lives no longer than it. Null means a kind of object
// without placement data, such as a footnote reference; a non-null result may still be inline.
const doc::Float* float_of(const doc::InlineObject& object) {
  using IO = doc::InlineObject;
  if (const auto* v = object.as<IO::Image>()) return &v->float_;
  if (const auto* v = object.as<IO::Graphic>()) return &v->float_;
  if (const auto* v = object.as<IO::Shape>()) return &v->float_;
  if (const auto* v = object.as<IO::Group>()) return &v->float_;
  return nullptr;
}

// Also true for inline pictures, shapes, graphics and groups, so it is a quick filter and not a
// test for floating.
bool has_float(const doc::Paragraph& para) {
  return std::any_of(para.objects.begin(), para.objects.end(),
                     [](const doc::InlineObject& object) { return float_of(object) != nullptr; });
}

geom::Spin spin_of(const doc::Float& placement) {
  return geom::Spin{fin(geom::normalize_degrees(fin(placement.rot))), placement.flip_h, placement.flip_v};
}

geom::Rect float_rect(const FloatEnv& env, float w_in, float h_in, const doc::Float& f) {
  const float w = side(w_in), h = side(h_in);
  // These defaults hold without a section and for anchors not listed below: the column across and
  // the paragraph's y down. The vertical extent `v` is then 0, so centring puts the middle of the
  // object on `env.y`.
  float x0 = env.x, e = env.width, y0 = env.y, v = 0;
  if (const doc::SectionProps* s = env.section) {
    // Section measures count from the page corner; subtracting `ox` and `oy` turns them into the
    // caller's frame.
    const float W = s->page_w, H = s->page_h, L = s->margin_left, R = s->margin_right, T = s->margin_top,
                B = s->margin_bottom, G = s->gutter;
    switch (f.h_rel) {
      // On a page 612 wide with margins of 72 and no gutter this gives the origin 72 and the
      // extent 468. The floor of 18 keeps a usable width when the margins take up the page.
      case doc::Anchor::Margin: x0 = L + G - env.ox, e = std::max(W - L - R - G, 18.0f); break;
      case doc::Anchor::Page: x0 = -env.ox, e = W; break;
      case doc::Anchor::LeftMargin:
      // Inside and outside are taken as left and right here whatever the page number; the gutter
      // belongs to the left side.
      case doc::Anchor::InsideMargin: x0 = -env.ox, e = L + G; break;
      case doc::Anchor::RightMargin:
      case doc::Anchor::OutsideMargin: x0 = W - R - env.ox, e = R; break;
      default: break;
    }
    switch (f.v_rel) {
      case doc::Anchor::Margin: y0 = T - env.oy, v = H - T - B; break;
      case doc::Anchor::Page: y0 = -env.oy, v = H; break;
      case doc::Anchor::TopMargin:
      case doc::Anchor::InsideMargin: y0 = -env.oy, v = T; break;
      case doc::Anchor::BottomMargin:
      case doc::Anchor::OutsideMargin: y0 = H - B - env.oy, v = B; break;
      default: break;
    }
  }
  auto place = [](float origin, float extent, float size, float off, std::optional<doc::FloatAlign> align) {
    // An alignment replaces the stored offset altogether. Centring an object 100 wide in an origin
    // of 72 and an extent of 468 gives 72 + 184 = 256.
    if (!align) return origin + offset(off);
    switch (*align) {
      case doc::FloatAlign::Start:
      case doc::FloatAlign::Inside: return origin;
      case doc::FloatAlign::Center: return origin + (extent - size) / 2;
      case doc::FloatAlign::End:
      case doc::FloatAlign::Outside: return origin + extent - size;
    }
    return origin;
  };
  const float x = place(x0, e, w, f.x, f.h_align);
  const float y = place(y0, v, h, f.y, f.v_align);
  return {fin(x), fin(y), std::max(fin(w), 0.0f), std::max(fin(h), 0.0f)};
}

// Returns the items in drawing order, later ones on top. `rect` is in the parent's unturned frame,
// and `parent` and `pivot` say how that frame is flipped and turned. For an object without a
// parent, pass an identity spin and a pivot of (0, 0).
std::vector<Placed> float_items(const doc::InlineObject& object, const geom::Rect& rect, const geom::Spin& parent,
                                geom::Point pivot, const doc::StoryRef& story, const doc::Path& path,
                                uint64_t offset_in_text) {
  const doc::Float* f = float_of(object);
  const geom::Spin own = f != nullptr ? spin_of(*f) : geom::Spin{};
  const geom::Spin spin = combined(parent, own);
  // This combination stands for no parent, and `rect` is then used as it is, without passing
  // through the rounding in `moved`.
  const bool top_level = parent.is_identity() && pivot.x == 0 && pivot.y == 0;
  const geom::Rect r = top_level ? rect : moved(rect, parent, pivot);
  std::vector<Placed> out;
  using IO = doc::InlineObject;
  if (const auto* img = object.as<IO::Image>()) {
    out.push_back(Placed{Picture{img->media, path, story, spin, r, img->crop, offset_in_text, img->grayscale,
                                 img->border, img->border_width, img->effects, img->geometry, img->geometry_adj}});
  } else if (const auto* gr = object.as<IO::Graphic>()) {
    out.push_back(Placed{Graphic{path, story, spin, r, offset_in_text, gr->graphic}});
  } else if (const auto* sh = object.as<IO::Shape>()) {
    Shape item;
    item.spin = spin;
    item.rect = r;
    item.fill = sh->fill;
    item.stroke = sh->stroke;
    item.stroke_width = sh->stroke_width;
    item.kind = sh->kind;
    item.effects = sh->effects;
    item.freeform = sh->freeform;
    if (!sh->extra.is_empty()) item.arrows = std::pair{sh->extra.arrow_start, sh->extra.arrow_end};
    if (sh->current_look()) item.look = sh->look;
    out.push_back(Placed{std::move(item)});
  } else if (const auto* group = object.as<IO::Group>()) {
    // The group's frame has been moved but not turned, so member boxes are worked out upright and
    // turned in one of the two ways below.
    const auto members = member_boxes(*group, r);
    if (group->canvas) {
      // The canvas background goes first so that the members are drawn over it.
      Shape back;
      back.spin = spin;
      back.rect = r;
      back.fill = group->canvas->fill;
      back.stroke = group->canvas->stroke;
      back.stroke_width = group->canvas->stroke_width;
      back.kind = doc::ShapeKind::Rectangle;
      out.push_back(Placed{std::move(back)});
      Group drawn;
      drawn.spin = spin;
      drawn.rect = r;
      // Members of a canvas are placed without a parent spin, because the enclosing `Group` item
      // carries it; passing it here too would turn them twice.
      for (const auto& [box, child] : members)
        for (Placed& p : float_items(*child, box, geom::Spin{}, {0, 0}, story, path, offset_in_text))
          drawn.children.push_back(std::move(p));
      out.push_back(Placed{std::move(drawn)});
    } else {
      // Without a canvas no enclosing item exists, so each member takes the group's spin itself
      // and is moved about the group's centre.
      const geom::Point centre{r.x + r.w / 2, r.y + r.h / 2};
      for (const auto& [box, child] : members)
        for (Placed& p : float_items(*child, box, spin, centre, story, path, offset_in_text))
          out.push_back(std::move(p));
    }
  }
  return out;
}

// Gives one flag for each object anchor in the text, in order, so flag n belongs to object n. An
// empty result means that nothing is left out, which is why callers compare the index with the
// size first.
std::vector<bool> left_out_objects(const doc::Document& document, const doc::Paragraph& para,
                                   const doc::TableStyleProps* table_style, bool show_hidden, bool hide_deleted) {
  // With hidden text shown and deleted text kept, no object can be left out, so the scan of the
  // text is skipped.
  if ((show_hidden && !hide_deleted) || para.objects.empty()) return {};
  const std::optional<std::string_view> style =
      para.props->style ? std::optional<std::string_view>(*para.props->style) : std::nullopt;
  const doc::CharProps* extra = table_style != nullptr ? &table_style->chr : nullptr;
  const auto runs = para.run_ranges();
  std::vector<bool> out;
  size_t run = 0;
  std::optional<size_t> resolved_run;
  bool left_out = false;
  for (size_t at = para.text.find(doc::OBJECT_ANCHOR); at != std::string::npos;
       at = para.text.find(doc::OBJECT_ANCHOR, at + 1)) {
    while (run < runs.size() && runs[run].range.end <= at) ++run;
    // Resolving styles is the costly step, so the answer is kept while the anchors stay in one
    // run. Anchors and runs both move forward, so `run` need not go back.
    if (!resolved_run || *resolved_run != run) {
      // An anchor past the last run takes the properties of the paragraph mark.
      const doc::CharProps& props = run < runs.size() ? *runs[run].props : *para.mark;
      const doc::ResolvedChar r = document.styles->resolve_char_in(style, extra, props);
      left_out = (r.hidden && !show_hidden) || (r.del.has_value() && hide_deleted);
      resolved_run = run;
    }
    out.push_back(left_out);
  }
  return out;
}

std::pair<float, float> object_size(const doc::InlineObject& object) { return size_of(object); }

std::pair<float, float> fitted_size(Ctx& ctx, const doc::InlineObject& object, uint64_t depth) {
  auto [w, h] = size_of(object);
  // A text box may have a height that depends on its content, so it is asked for here; the width
  // stays as stored. Other objects keep their stored size.
  if (const auto* sh = object.as<doc::obj::Shape>(); sh != nullptr && is_text_box(*ctx.document, sh->story))
    h = textbox::fitted_height(ctx, *sh->story, w, h, depth);
  return {w, h};
}

// Moves page areas into the frame of a paragraph whose top left is (x, y). With y = 200 an area
// from 150 to 260 becomes -50..60 and is kept, while one that ends at 200 gets the bottom 0 and is
// dropped, as it cannot touch a line. The contour is passed on unchanged, since its points are
// relative to the area's rectangle.
std::vector<para::Exclusion> rel_exclusions(const std::vector<WrapArea>& areas, float x, float y) {
  std::vector<para::Exclusion> out;
  for (const WrapArea& a : areas) {
    para::Exclusion e;
    e.top = a.rect.y - y;
    e.bottom = a.rect.y + a.rect.h - y;
    e.left = a.rect.x - x;
    e.right = a.rect.x + a.rect.w - x;
    e.top_bottom = a.top_bottom;
    e.contour = a.contour;
    e.side = a.side;
    if (e.bottom > 0) out.push_back(std::move(e));
  }
  return out;
}

// Can be called again for the same paragraph, for example at another `anchor_y`, provided `keep`
// is the number of wraps from before it. The returned rectangles are keyed by object index, the
// form `place_objects` expects.
std::pair<FloatRects, std::shared_ptr<const para::ParaLayout>> anchor_floats(
    Ctx& ctx, PageBuilder& builder, const doc::Paragraph& para, float anchor_y, size_t keep,
    const std::optional<std::pair<std::string, doc::Level>>& label, bool own) {
  // Removes wrap areas added by an earlier attempt; otherwise the text would also avoid the places
  // where the floats no longer are.
  if (builder.wraps.size() > keep) builder.wraps.resize(keep);
  // Set before the layout below, which may need the current page number for fields.
  ctx.fields.page = builder.page_counter;
  const doc::SectionProps& s = *builder.section;
  float col_x = s.margin_left + s.gutter;
  float col_w = std::max(s.page_w - s.margin_left - s.margin_right - s.gutter, 18.0f);
  if (builder.column < builder.columns.size()) {
    col_x += builder.columns[builder.column].x;
    col_w = std::max(builder.columns[builder.column].width, 0.0f);
  }
  FloatRects rects;
  // When this is skipped the paragraph is still laid out around the areas already in the builder,
  // but adds none.
  if (own && !builder.endless && has_float(para)) {
    const std::vector<bool> left_out = left_out_objects(*ctx.document, para, nullptr, ctx.options->show_hidden,
                                                        ctx.deleted_hidden);
    // The frame origin is (0, 0), so the rectangles are in page coordinates, like the wrap areas.
    const FloatEnv env{&s, 0, 0, col_x, col_w, anchor_y, nullptr};
    for (size_t n = 0; n < para.objects.size(); ++n) {
      const doc::InlineObject& object = para.objects[n];
      // Hidden or deleted objects must not push text aside, so they get neither a rectangle nor a
      // wrap area.
      if (!floats(object) || (n < left_out.size() && left_out[n])) continue;
      const doc::Float& f = *float_of(object);
      const auto [w, h] = fitted_size(ctx, object, 0);
      const geom::Rect rect = float_rect(env, w, h, f);
      rects.emplace(n, rect);
      // Without a cache no outline is looked up, and a tight wrap uses the turned bounding box.
      const auto outline = ctx.cache ? wrap_outline(object, *ctx.document, *ctx.cache) : std::nullopt;
      if (auto area = wrap_area(rect, f, outline))
        builder.wraps.push_back(std::move(*area));
    }
  }
  // Comes after the loop so that the paragraph also flows around its own floats. The areas are
  // made relative to the column's left edge and the paragraph's top.
  auto laid = ctx.para_labelled(para, col_w, nullptr, rel_exclusions(builder.wraps, col_x, anchor_y), label);
  return {std::move(rects), std::move(laid)};
}

// Handles the objects anchored on lines first..end; (dx, dy) is where the top left of line `first`
// goes. The first list is to be drawn under the text and the second over it.
std::pair<std::vector<Placed>, std::vector<Placed>> place_objects(
    Ctx& ctx, const doc::StoryRef& story, const doc::Path& path, const doc::Paragraph& para,
    const para::ParaLayout& layout, uint64_t first, uint64_t end, float dx, float dy, const FloatEnv& env,
    const FloatRects& rects, unsigned depth, ObjectsOf which) {
  std::vector<Placed> behind, front;
  if (first >= layout.lines.size()) return {};
  // Only objects that can float are placed here: footnote references and
  // fields, the usual objects, are not.
  if (!has_float(para)) return {};
  const doc::Document& document = *ctx.document;
  // Which objects are left out, and the anchor offsets (so that an object's
  // item records where it stands): both read the whole text, so they are
  // found only once the lines placed here are seen to hold an object. A
  // long paragraph is placed a page at a time, and reading all its text
  // for each page would grow with the square of its length.
  std::vector<bool> left_out;
  std::vector<uint64_t> anchors;
  bool scanned = false;
  const float first_top = layout.lines[first].top;
  for (uint64_t li = first; li < std::min<uint64_t>(end, layout.lines.size()); ++li) {
    const para::Line& line = layout.lines[li];
    for (uint64_t k = line.cl_start; k < line.cl_end && k < layout.clusters.size(); ++k) {
      const para::Cluster& cl = layout.clusters[k];
      if (cl.kind != para::ClusterKind::Object) continue;
      if (!scanned) {
        scanned = true;
        left_out = left_out_objects(document, para, env.table_style, ctx.options->show_hidden, ctx.deleted_hidden);
        for (size_t at = para.text.find(doc::OBJECT_ANCHOR); at != std::string::npos;
             at = para.text.find(doc::OBJECT_ANCHOR, at + 1))
          anchors.push_back(at);
      }
      const para::ClusterExtent ext = layout.extent(k);
      const uint64_t n = ext.object;
      // Uses the same test as `anchor_floats`, so an object left out of the wrapping is not drawn
      // either.
      if (n >= para.objects.size() || (n < left_out.size() && left_out[n])) continue;
      const doc::InlineObject& object = para.objects[n];
      const doc::Float* f = float_of(object);
      if (f == nullptr) continue;
      const bool floating = f->wrap != doc::Wrap::Inline;
      if ((which == ObjectsOf::Floating && !floating) || (which == ObjectsOf::InLine && floating)) continue;
      // If the text has fewer anchors than there are objects, the start of the cluster stands in
      // for the offset.
      const uint64_t at = n < anchors.size() ? anchors[n] : cl.start;
      const bool behind_text = f->wrap == doc::Wrap::BehindText;
      geom::Rect rect;
      if (f->wrap != doc::Wrap::Inline) {
        // A rectangle found earlier is used again so that the object is drawn where the text made
        // room for it. Without one it is computed from `env`.
        if (const auto it = rects.find(n); it != rects.end()) {
          rect = it->second;
        } else {
          const auto [w, h] = fitted_size(ctx, object, depth);
          rect = float_rect(env, w, h, *f);
        }
        for (Placed& p : float_items(object, rect, geom::Spin{}, {0, 0}, story, path, at))
          (behind_text ? behind : front).push_back(std::move(p));
      } else {
        const size_t i = k - line.cl_start;
        float x = 0;
        const std::vector<para::VisCl>& vis = line.sides().vis;
        const para::LineXs xs = layout.xs(line);
        // The visual position wins over the x list, so the rectangle follows the order in which
        // the clusters are shown.
        if (!vis.empty() && i < vis.size()) x = vis[i].x;
        else if (i < xs.size()) x = xs[i];
        // Baselines count from the start of the whole layout; taking off `first_top` makes them
        // relative to the first placed line, which stands at `dy`.
        rect = display::inline_rect(&object, x + dx, line.baseline - first_top + dy, cl.width, ext.ascent);
      }
      // Inline objects get this record and any text-box content, but no drawing items from here.
      Object item;
      item.path = path;
      item.story = story;
      item.offset = at;
      item.rect = rect;
      item.spin = spin_of(*f);
      item.anchor = {env.x, env.y};
      item.wrap = object_wrap(f->wrap);
      if (const auto* sh = object.as<doc::obj::Shape>(); sh != nullptr && is_text_box(document, sh->story)) {
        item.text_box = true;
        item.text_box_story = textbox::shown_story(ctx, *sh->story);
      }
      // The record goes to the front list even for an object behind the text; only its drawing and
      // text-box content go to `behind`.
      front.push_back(Placed{std::move(item)});
      // Added after the object's own drawing, so the text lies on top of the shape's fill. For a
      // group each text-box member contributes its content in its turned place.
      for (const auto& [story, box] : text_boxes_of(document, object, rect))
        for (Placed& p : textbox::box_items(ctx, story, box, depth))
          (behind_text ? behind : front).push_back(std::move(p));
    }
  }
  return {std::move(behind), std::move(front)};
}

}  // namespace brivel::layout::page
