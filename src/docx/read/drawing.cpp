// DrawingML drawings: a `w:drawing` frame (in line or anchored) read into one
// inline object: a picture whose bytes go to the picture store, a drawn
// shape with its text box, a group with its members lifted into one flat
// list, a drawing canvas, or a chart or diagram drawing. Also the two steps
// that run once all stories are read: linking chained text boxes, and
// dropping shape ids that no connector glues to.
//
// Nothing here fails. What cannot be read gives a smaller result; a drawing
// that gives no object at all, or a picture whose bytes are missing, is
// counted in `passed` so that the read says what it left out.

#include "docx/read/reader.h"

#include "docx/effect_extent.h"
#include "docx/read/chart/chart.h"
#include "docx/read/diagram/diagram.h"
#include "docx/chart_spec/chart_spec.h"
#include "docx/smart_art/smart_art.h"
#include "docx/kept_picture.h"

#include "docx/read/drawing_color.h"
#include "docx/read/floating.h"
#include "docx/read/shape_style.h"
#include "docx/units.h"
#include "docx/uris.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace brivel::docx::read {

namespace {

constexpr float EMU_PER_POINT = 12'700.0f;
constexpr float MAX_EXTENT = 14'400.0f;
constexpr float MAX_EFFECT = 1'584.0f;
// Text columns a box may have.
constexpr int64_t MAX_BOX_COLUMNS = 16;
constexpr std::string_view CANVAS_XFRM_URI = "urn:brivel:canvas-xfrm";

float emu_attr(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  if (!v) return 0.0f;
  return units::measure(*v, EMU_PER_POINT).value_or(0.0f);
}

float clamp_finite(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }

// A drawing id or connector end: greater than 0, capped at the largest u32.
std::optional<uint32_t> positive_id(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const auto v = units::int_of(*text);
  if (!v || *v <= 0) return std::nullopt;
  return static_cast<uint32_t>(std::min<int64_t>(*v, UINT32_MAX));
}

// A chain id or sequence: white space around, an optional "+", digits only,
// no overflow.
std::optional<uint32_t> chain_number(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view t = *text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\n' || t.front() == '\r'))
    t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r'))
    t.remove_suffix(1);
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  uint64_t v = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

void set_spin(doc::Float& f, const geom::Spin& s) {
  f.rot = s.degrees;
  f.flip_h = s.flip_h;
  f.flip_v = s.flip_v;
}

// A picture's bytes ("a:blip") anywhere in the drawing but inside the text
// of a text box: a picture in a box's text belongs to the box's story, and
// the drawing is the box.
bool blip_outside_text(const El& el, uint32_t depth) {
  if (depth > xml::MAX_OPEN_ELEMENTS) return false;
  for (const El& c : el.els()) {
    if (c.name == "a:blip") return true;
    if (c.name == "wps:txbx" || c.name == "w:txbxContent") continue;
    if (blip_outside_text(c, depth + 1)) return true;
  }
  return false;
}

doc::Float* float_of(doc::InlineObject& o) {
  using IO = doc::InlineObject;
  if (auto* p = o.as<IO::Image>()) return &p->float_;
  if (auto* p = o.as<IO::Shape>()) return &p->float_;
  if (auto* p = o.as<IO::Group>()) return &p->float_;
  if (auto* p = o.as<IO::Graphic>()) return &p->float_;
  return nullptr;
}

// The rotation allowance a turned frame carries in its effect extents in
// the file, taken off so that the model keeps only the effects' own room.
// The effects kept are those the writer writes back as the numbers read,
// so that a save gives the file's numbers again.
void take_off_spin_pad(doc::Float& f, float cx, float cy) {
  // The extents were read as points from whole EMU.
  std::array<int64_t, 4> emu{};
  for (size_t k = 0; k < 4; ++k)
    emu[k] = std::llround(static_cast<double>(f.effect[k]) * static_cast<double>(EMU_PER_POINT));
  f.effect = effects_from_extent(emu, f.rot, cx, cy);
}

std::optional<doc::Rgb> solid_rgb(const El* holder) {
  const El* fill = holder ? holder->child("a:solidFill") : nullptr;
  const El* rgb = fill ? fill->child("a:srgbClr") : nullptr;
  if (!rgb) return std::nullopt;
  return doc::Rgb::parse(rgb->attr("val").value_or(""));
}

bool ends_with(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }

// The extension that only says to use the picture's own resolution; it
// changes nothing the model shows.
constexpr std::string_view LOCAL_DPI_EXT = "{28A0092B-C50C-407E-A947-70E740481C1C}";

// Whether a picture's frame carries formatting the picture object does not
// hold: a colour change of the picture (grey, washout, duotone), an outline,
// effects, a geometry other than a plain rectangle, a click link, or an SVG
// (or other) form of the picture beside the one shown.
bool picture_beyond_model(const El& frame, const El& data) {
  if (const El* doc_pr = frame.child("wp:docPr"))
    if (doc_pr->child("a:hlinkClick") || doc_pr->child("a:hlinkHover")) return true;
  const El* pic = data.child("pic:pic");
  if (!pic) return false;
  if (const El* nv = pic->child("pic:nvPicPr"))
    if (const El* c_nv = nv->child("pic:cNvPr"); c_nv && (c_nv->child("a:hlinkClick") || c_nv->child("a:hlinkHover")))
      return true;
  if (const El* fill = pic->child("pic:blipFill")) {
    if (fill->child("a:tile")) return true;
    if (const El* blip = fill->child("a:blip"))
      for (const El& c : blip->els()) {
        if (c.name != "a:extLst") return true;
        for (const El& ext : c.els())
          if (ext.attr("uri").value_or("") != LOCAL_DPI_EXT) return true;
      }
  }
  if (const El* sp_pr = pic->child("pic:spPr"))
    for (const El& c : sp_pr->els()) {
      if (c.name == "a:xfrm" || c.name == "a:noFill") continue;
      if (c.name == "a:prstGeom") {
        const El* av = c.child("a:avLst");
        if (c.attr("prst").value_or("rect") == "rect" && (!av || av->els().empty())) continue;
        return true;
      }
      if (c.name == "a:ln" && c.child("a:noFill") && std::distance(c.els().begin(), c.els().end()) == 1) continue;
      return true;
    }
  return false;
}

}  // namespace

void Reader::chart_items_of(const El& graphic_data, const Rels& rels, float w, float h, doc::Graphic& g) {
  const El* ref = graphic_data.child("c:chart");
  const auto id = ref ? ref->attr("r:id") : std::nullopt;
  const Rel* rel = id ? rels.by_id(*id) : nullptr;
  if (!rel || rel->external || !package::rel_is(rel->rel_type, uri::REL_CHART)) return;
  const auto root = part_xml(rel->target, "the chart");
  if (!root) unreadable_part(rel->target, root.error(), "chart not shown");
  if (!root || !*root) return;
  g.items = chart::chart_items(**root, doc.settings.theme_colors, w, h);
  if (auto spec = chart_spec::spec_of(**root)) g.chart = Arc<doc::ChartSpec>::make(std::move(*spec));
}

// The relationship of a diagram's drawing part, which the data part names
// ("dsp:dataModelExt" "relId") rather than the frame's own markup.
std::optional<std::string> Reader::diagram_drawing_id(const El& graphic_data, const Rels& rels, doc::Graphic& g) {
  const El* ids = graphic_data.child("dgm:relIds");
  const auto dm = ids ? ids->attr("r:dm") : std::nullopt;
  const Rel* data_rel = dm ? rels.by_id(*dm) : nullptr;
  if (!data_rel || data_rel->external || !package::rel_is(data_rel->rel_type, uri::REL_DIAGRAM_DATA)) return std::nullopt;
  const auto root = part_xml(data_rel->target, "the diagram's data");
  if (!root) unreadable_part(data_rel->target, root.error(), "diagram not shown");
  if (!root || !*root) return std::nullopt;
  if (auto spec = smart_art::spec_of(**root)) g.smart_art = Arc<doc::SmartArtSpec>::make(std::move(*spec));
  const El* ext = (*root)->find("dsp:dataModelExt");
  const auto rel_id = ext ? ext->attr("relId") : std::nullopt;
  const Rel* drawing = rel_id ? rels.by_id(*rel_id) : nullptr;
  if (!drawing || drawing->external || !package::rel_is(drawing->rel_type, uri::REL_DIAGRAM_DRAWING)) return std::nullopt;
  return drawing->id;
}

// ------------------------------------------------------------- frames

std::optional<doc::InlineObject> Reader::read_drawing(uint32_t depth, const El& drawing, const Rels& rels) {
  const El* frame = drawing.child("wp:inline");
  const bool anchored = frame == nullptr;
  if (!frame) frame = drawing.child("wp:anchor");
  if (!frame) {
    ++passed.unrecognised;
    return std::nullopt;
  }
  float cx = 0, cy = 0;
  if (const El* ext = frame->child("wp:extent")) {
    cx = clamp_finite(emu_attr(*ext, "cx"), 0.0f, MAX_EXTENT);
    cy = clamp_finite(emu_attr(*ext, "cy"), 0.0f, MAX_EXTENT);
  }
  const El* doc_pr = frame->child("wp:docPr");
  auto [descr, alt] = story::nv_alt(doc_pr);
  doc::Float fl = anchored ? story::anchor_float(*frame) : doc::Float{};
  fl.alt = alt;
  if (const El* ee = frame->child("wp:effectExtent")) {
    const std::string_view names[4] = {"l", "t", "r", "b"};
    for (size_t k = 0; k < 4; ++k) fl.effect[k] = clamp_finite(emu_attr(*ee, names[k]), -MAX_EFFECT, MAX_EFFECT);
  }

  const El* graphic = frame->child("a:graphic");
  const El* data = graphic ? graphic->child("a:graphicData") : nullptr;
  if (!data) {
    ++passed.unrecognised;
    return std::nullopt;
  }
  const std::string_view uri = data->attr("uri").value_or("");

  // Charts and diagrams keep their markup with every part it reaches, for
  // the writer to put back; a diagram is drawn from its drawing part, a
  // chart from its chart part (one that does not read draws nothing). A
  // chart or data part that we would write again as it stands also gives
  // the graphic its data, for editing.
  const bool chart = ends_with(uri, "/chart");
  if (chart || ends_with(uri, "/diagram")) {
    doc::Graphic g;
    g.kind = chart ? doc::GraphicKind::Chart : doc::GraphicKind::Diagram;
    g.w = cx;
    g.h = cy;
    std::vector<std::string> extra;
    if (chart) chart_items_of(*data, rels, cx, cy, g);
    if (!chart)
      if (auto id = diagram_drawing_id(*data, rels, g)) {
        // A diagram is drawn from its drawing part; pictures come from that
        // part's own relationships (an external one is never fetched).
        const Rel* rel = rels.by_id(*id);
        const auto root = rel ? part_xml(rel->target, "the diagram's drawing")
                              : std::expected<std::optional<El>, DocxError>(std::nullopt);
        if (!root) unreadable_part(rel->target, root.error(), "diagram not shown");
        if (root && *root) {
          const Rels drawing_rels = rels_of(rel->target);
          const diagram::ImageResolver resolve = [&](std::string_view embed) {
            return media_for(drawing_rels, embed);
          };
          g.items = diagram::diagram_items(**root, doc.settings.theme_colors, cx, cy, resolve);
        }
        extra.push_back(std::move(*id));
      }
    g.embedded = keep_embedded(*graphic, rels, extra);
    for (float& e : fl.effect) e = std::max(e, 0.0f);
    doc::InlineObject object =
        doc::InlineObject::Graphic{cx, cy, std::move(descr), std::move(fl), Arc<doc::Graphic>::make(std::move(g))};
    keep_name(object, doc_pr ? doc_pr->attr("name").value_or("") : "");
    return object;
  }

  std::optional<doc::InlineObject> out;
  bool picture = false;
  if (const El* canvas = data->child("wpc:wpc")) {
    geom::Spin spin;
    if (const El* ext_lst = canvas->child("wpc:extLst"))
      for (const El& ext : ext_lst->children("a:ext"))
        if (ext.attr("uri").value_or("") == CANVAS_XFRM_URI) {
          spin = story::xfrm_spin(&ext);
          break;
        }
    set_spin(fl, spin);
    doc::CanvasStyle style;
    if (const El* whole = canvas->child("wpc:whole"))
      if (const El* ln = whole->child("a:ln")) {
        style.stroke = solid_rgb(ln);
        style.stroke_width = clamp_finite(emu_attr(*ln, "w"), 0.0f, 100.0f);
      }
    style.fill = solid_rgb(canvas->child("wpc:bg"));
    std::vector<doc::GroupChild> members;
    group_members(depth, *canvas, rels, {0, 0, 1, 1}, 0, members);
    doc::obj::Group g;
    g.w = cx;
    g.h = cy;
    g.float_ = fl;
    g.ch_w = std::max(cx, 1.0f);
    g.ch_h = std::max(cy, 1.0f);
    g.children = std::move(members);
    g.canvas = style;
    out = doc::InlineObject(std::move(g));
  } else if (const El* wgp = data->child("wpg:wgp")) {
    out = read_group(depth, *wgp, rels, cx, cy, fl);
  } else if (blip_outside_text(*data, 0)) {
    picture = true;
    out = read_pic(*data, rels, cx, cy, descr, fl);
    // What the picture object cannot hold stays in its markup, which the
    // writer puts back as long as the picture itself is not replaced.
    if (out && picture_beyond_model(*frame, *data))
      if (auto* image = out->as<doc::InlineObject::Image>()) image->embedded = keep_embedded(drawing, rels, {});
  } else if (const El* wsp = data->find("wps:wsp")) {
    out = read_wsp(depth, *wsp, rels, cx, cy, fl);
    auto& shape = *out->as<doc::InlineObject::Shape>();
    if (const El* sp_pr = wsp->child("wps:spPr"))
      if (auto free = freeform::cust_geom(*sp_pr, cx, cy)) {
        free->alpha = freeform::line_alpha(sp_pr->child("a:ln"));
        if (const auto name = doc_pr ? doc_pr->attr("name") : std::nullopt) {
          free->ink = freeform::ink_tool(*name);
          if (free->ink) free->order = freeform::ink_order(*name);
        }
        shape.freeform = Arc<doc::Freeform>::make(doc::Freeform::sanitized(std::move(*free)));
        // A shape drawn by its own outline has no preset.
        if (!sp_pr->child("a:prstGeom")) {
          shape.kind = doc::ShapeKind::Freeform;
          if (shape.look) shape.look->make_mut().kind = shape.kind;
        }
      }
  }
  if (!out) {
    // A picture without its bytes was counted where it was read.
    if (!picture) ++passed.unrecognised;
    return std::nullopt;
  }

  if (!descr.empty()) out->set_alt_text(descr);
  if (auto* shape = out->as<doc::InlineObject::Shape>())
    if (const auto id = positive_id(doc_pr ? doc_pr->attr("id") : std::nullopt)) {
      shape->extra.id = *id;
      shape_ids_seen = true;
    }
  take_off_spin_pad(*float_of(*out), cx, cy);
  keep_name(*out, doc_pr ? doc_pr->attr("name").value_or("") : "");
  // The picture as read: what a command changes later is written from the
  // model rather than from the kept markup.
  if (auto* image = out->as<doc::InlineObject::Image>(); image && image->embedded)
    image->embedded->make_mut().prints = picture_prints(*image);
  return out;
}

// ----------------------------------------------------------- pictures

bool Reader::picture_damaged(const Rels& rels, std::string_view id) const {
  const Rel* rel = rels.by_id(id);
  return rel && !rel->external && pkg().damage(rel->target).has_value();
}

std::optional<std::string> Reader::media_for(const Rels& rels, std::string_view id) {
  const Rel* rel = rels.by_id(id);
  if (!rel || rel->external) return std::nullopt;
  if (const auto it = media_names.find(rel->target); it != media_names.end()) return it->second;
  const package::PartBytes* bytes = pkg().find(rel->target);
  if (!bytes) {
    if (const auto damage = pkg().damage(rel->target)) unreadable_part(rel->target, *damage, "picture left out");
    return std::nullopt;
  }

  const size_t slash = rel->target.rfind('/');
  const std::string_view file =
      slash == std::string::npos ? std::string_view(rel->target) : std::string_view(rel->target).substr(slash + 1);
  std::string base;
  for (const char c : file)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_')
      base.push_back(c);
  if (base.empty() || base.starts_with('.')) base = "image" + base;

  std::string name = base;
  const size_t dot = base.rfind('.');
  for (uint64_t n = 2; doc.media.contains(name); ++n)
    name = dot == std::string::npos ? base + "_" + std::to_string(n)
                                    : base.substr(0, dot) + "_" + std::to_string(n) + base.substr(dot);
  // The picture keeps the part's own bytes, not a copy of them.
  doc.media.emplace(name, bytes->shared());
  media_names.emplace(rel->target, name);
  return name;
}

std::optional<doc::InlineObject> Reader::read_pic(const El& el, const Rels& rels, float w, float h, std::string alt,
                                                  doc::Float fl) {
  const El* blip = el.find("a:blip");
  if (!blip) return std::nullopt;
  set_spin(fl, story::xfrm_spin(el.find("pic:spPr")));
  const auto embed = blip->attr("r:embed");
  std::optional<std::string> media = embed ? media_for(rels, *embed) : std::nullopt;
  if (!media) {
    // A picture whose part is damaged was said as such by media_for.
    if (!embed || !picture_damaged(rels, *embed)) ++passed.missing_pictures;
    return std::nullopt;
  }
  std::array<float, 4> crop = {0, 0, 0, 0};
  if (const El* src = el.find("a:srcRect")) {
    const std::string_view names[4] = {"l", "t", "r", "b"};
    for (size_t k = 0; k < 4; ++k)
      if (const auto v = src->attr(names[k]).and_then(units::int_of))
        crop[k] = std::min(static_cast<float>(std::clamp<int64_t>(*v, 0, 100'000)) / 100'000.0f, 1.0f);
  }
  doc::obj::Image image;
  image.media = std::move(*media);
  image.w = w;
  image.h = h;
  image.alt = std::move(alt);
  image.float_ = std::move(fl);
  image.crop = crop;
  // What the picture's display shows of its formatting: grey shades and
  // its outline (the rest stays in the kept markup).
  image.grayscale = blip->child("a:grayscl") != nullptr;
  if (const El* sp_pr = el.find("pic:spPr")) {
    if (const El* ln = sp_pr->child("a:ln"); ln && !ln->child("a:noFill")) {
      image.border = drawing_color::fill_colour(*ln, doc.settings.theme_colors);
      if (image.border) image.border_width = clamp_finite(emu_attr(*ln, "w"), 0.0f, 100.0f);
      if (image.border && !ln->attr("w")) image.border_width = 0.75f;
    }
    // Its shadow and glow, and the outline it is cut to.
    if (const El* list = sp_pr->child("a:effectLst")) image.effects = story::effect_list(*list);
    if (const El* geom = sp_pr->child("a:prstGeom"))
      if (const std::string_view prst = geom->attr("prst").value_or("rect"); !prst.empty() && prst != "rect") {
        image.geometry = std::string(prst);
        if (const El* list = geom->child("a:avLst"))
          for (const El& gd : list->children("a:gd"))
            image.geometry_adj.push_back(
                {std::string(gd.attr("name").value_or("")), std::string(gd.attr("fmla").value_or(""))});
      }
  }
  return doc::InlineObject(std::move(image));
}

// ------------------------------------------------------------- shapes

doc::InlineObject Reader::read_wsp(uint32_t depth, const El& wsp, const Rels& rels, float w, float h, doc::Float fl) {
  using K = doc::ShapeKind;
  const El* sp_pr = wsp.child("wps:spPr");
  set_spin(fl, story::xfrm_spin(sp_pr));
  const El* prst = sp_pr ? sp_pr->child("a:prstGeom") : nullptr;
  K kind = shape_style::preset_kind(prst ? prst->attr("prst").value_or("rect") : "rect");
  const El* txbx = wsp.child("wps:txbx");
  const El* content = txbx ? txbx->child("w:txbxContent") : nullptr;
  const El* nv_sp = wsp.child("wps:cNvSpPr");
  const auto tx_box = nv_sp ? nv_sp->attr("txBox") : std::nullopt;
  // A shape that says it is no text box ("0" or "false") is a shape with
  // text, whatever its outline: only without the attribute does text in a
  // rectangle make it a text box.
  const bool said_not_box = tx_box && (*tx_box == "0" || *tx_box == "false");
  if ((tx_box && (*tx_box == "1" || *tx_box == "true")) || (content && kind == K::Rectangle && !said_not_box))
    kind = K::TextBox;

  doc::obj::Shape s;
  const auto paint = shape_style::shape_paint(sp_pr, wsp.child("wps:style"), doc.settings.theme_colors);
  s.fill = paint.fill;
  s.stroke = paint.stroke;
  s.stroke_width = paint.stroke_width;
  if (kind == K::Line || kind == K::StraightConnector || kind == K::ElbowConnector || kind == K::CurvedConnector)
    s.fill.reset();
  if (const El* list = sp_pr ? sp_pr->child("a:effectLst") : nullptr) s.effects = story::effect_list(*list);
  if (const El* ln = sp_pr ? sp_pr->child("a:ln") : nullptr) {
    const auto arrow = [&](std::string_view name) {
      const El* end = ln->child(name);
      const auto type = end ? end->attr("type") : std::nullopt;
      return type && *type != "none";
    };
    s.extra.arrow_start = arrow("a:headEnd");
    s.extra.arrow_end = arrow("a:tailEnd");
  }

  if (content) {
    if (depth < MAX_BOX_DEPTH) {
      s.story = read_textbox(depth, *content, rels);
      if (s.story)
        if (const auto chain = chain_number(txbx->attr("id"))) box_links.push_back({*chain, 0, *s.story});
    }
  } else if (const El* linked = wsp.child("wps:linkedTxbx")) {
    if (!said_not_box) kind = K::TextBox;
    const auto chain = chain_number(linked->attr("id"));
    const auto seq = chain_number(linked->attr("seq"));
    if (chain && seq && *seq > 0)
      if (const auto id = doc.add_part(doc::PartKind::TextBox, {}); id) {
        s.story = *id;
        box_links.push_back({*chain, *seq, *id});
      }
  }
  const El* body_pr = wsp.child("wps:bodyPr");
  if (s.story && body_pr) {
    doc::TextBody& body = doc.parts[*s.story].body;
    const std::string_view vert = body_pr->attr("vert").value_or("");
    body.vert = vert == "vert" || vert == "eaVert" || vert == "mongolianVert" ? doc::TextVert::Vert
                : vert == "vert270"                                           ? doc::TextVert::Vert270
                : vert == "wordArtVert" || vert == "wordArtVertRtl"           ? doc::TextVert::Stacked
                                                                              : doc::TextVert::Horz;
    const std::string_view anchor = body_pr->attr("anchor").value_or("");
    body.anchor = anchor == "ctr" || anchor == "dist" ? doc::VAlign::Center
                  : anchor == "b"                     ? doc::VAlign::Bottom
                                                      : doc::VAlign::Top;
    // The text's distances from the edges, in EMU; absent ones keep the
    // usual 7.2 and 3.6 points.
    const auto inset = [&](std::string_view name) -> std::optional<float> {
      if (!body_pr->attr(name)) return std::nullopt;
      return clamp_finite(emu_attr(*body_pr, name), 0.0f, MAX_EFFECT);
    };
    body.inset_left = inset("lIns");
    body.inset_top = inset("tIns");
    body.inset_right = inset("rIns");
    body.inset_bottom = inset("bIns");
    body.auto_fit = body_pr->child("a:spAutoFit") != nullptr;
    body.no_wrap = body_pr->attr("wrap").value_or("") == "none";
    if (const auto cols = units::int_of(body_pr->attr("numCol").value_or("")); cols && *cols > 1)
      body.columns = static_cast<uint32_t>(std::min<int64_t>(*cols, MAX_BOX_COLUMNS));
    if (body_pr->attr("spcCol")) body.column_gap = clamp_finite(emu_attr(*body_pr, "spcCol"), 0.0f, MAX_EFFECT);
  }
  if (const El* cn = wsp.child("wps:cNvCnPr")) {
    const auto end = [&](std::string_view name) -> std::optional<doc::ConnEnd> {
      const El* e = cn->child(name);
      const auto id = e ? positive_id(e->attr("id")) : std::nullopt;
      if (!id) return std::nullopt;
      const auto site = e->attr("idx").and_then(units::int_of).value_or(0);
      glued_ids.insert(*id);
      return doc::ConnEnd{*id, static_cast<uint32_t>(std::clamp<int64_t>(site, 0, 64))};
    };
    s.extra.start = end("a:stCxn");
    s.extra.end = end("a:endCxn");
  }
  if (const El* warp = body_pr ? body_pr->child("a:prstTxWarp") : nullptr) {
    s.extra.warp = story::text_warp(*warp);
    const auto from = body_pr->attr("fromWordArt");
    if (s.extra.warp && s.story && from && (*from == "1" || *from == "true"))
      doc.parts[*s.story].body.fit_text = true;
  }
  if (sp_pr) {
    doc::ShapeLook look = shape_style::shape_look(*sp_pr, doc.settings.theme_colors);
    look.kind = kind;
    look.fill = s.fill;
    look.stroke = s.stroke;
    look.stroke_width = s.stroke_width;
    look.arrow_start = s.extra.arrow_start;
    look.arrow_end = s.extra.arrow_end;
    s.look = Arc<doc::ShapeLook>::make(std::move(look));
  }
  s.kind = kind;
  s.w = w;
  s.h = h;
  s.float_ = std::move(fl);
  return doc::InlineObject(std::move(s));
}

std::optional<uint32_t> Reader::read_textbox(uint32_t depth, const El& content, const Rels& rels) {
  StoryCtx ctx;
  ctx.box_depth = depth + 1;
  doc::BlockList blocks;
  read_blocks(ctx, content, rels, blocks, 0);
  flush_pending(ctx, blocks);
  close_fields(ctx, blocks);
  const auto id = doc.add_part(doc::PartKind::TextBox, std::move(blocks));
  if (!id) return std::nullopt;
  return *id;
}

// ------------------------------------------------------------- groups

std::optional<doc::InlineObject> Reader::read_group(uint32_t depth, const El& wgp, const Rels& rels, float w, float h,
                                                    doc::Float fl) {
  const El* pr = wgp.child("wpg:grpSpPr");
  const story::GroupXfrm x = story::group_xfrm(pr);
  set_spin(fl, story::xfrm_spin(pr));
  const bool child_space = x.ch_ext && (*x.ch_ext)[0] > 0 && (*x.ch_ext)[1] > 0;
  doc::obj::Group g;
  g.ch_w = child_space ? (*x.ch_ext)[0] : std::max(w, 1.0f);
  g.ch_h = child_space ? (*x.ch_ext)[1] : std::max(h, 1.0f);
  const std::array<float, 2> off = x.ch_off.value_or(std::array<float, 2>{0, 0});
  group_members(depth, wgp, rels, {-off[0], -off[1], 1, 1}, 0, g.children);
  if (g.children.empty()) return std::nullopt;
  g.w = w;
  g.h = h;
  g.float_ = std::move(fl);
  return doc::InlineObject(std::move(g));
}

void Reader::group_members(uint32_t depth, const El& container, const Rels& rels, std::array<float, 4> t,
                           uint32_t level, std::vector<doc::GroupChild>& out) {
  const auto [ox, oy, sx, sy] = t;
  for (const El& child : container.els()) {
    if (out.size() >= MAX_GROUP_MEMBERS) return;
    const El* m = &child;
    if (m->name == "mc:AlternateContent") {
      const El* branch = story::children_of_choice(*m);
      m = branch ? branch->els().first() : nullptr;
      if (!m) continue;
    }
    const std::string_view n = m->name;
    const bool group = n == "wpg:wgp" || n == "wpg:grpSp";
    if (!group && n != "wps:wsp" && n != "pic:pic") continue;
    const El* pr = m->child(group ? "wpg:grpSpPr" : n == "wps:wsp" ? "wps:spPr" : "pic:spPr");
    const story::GroupXfrm x = story::group_xfrm(pr);
    if (group) {
      if (level + 1 >= MAX_GROUP_NESTING) continue;
      const bool own = x.ch_ext && (*x.ch_ext)[0] > 0 && (*x.ch_ext)[1] > 0;
      const float s_w = own ? (*x.ch_ext)[0] : std::max(x.cx, 1.0f);
      const float s_h = own ? (*x.ch_ext)[1] : std::max(x.cy, 1.0f);
      const float kx = x.cx / s_w, ky = x.cy / s_h;
      float nx = x.x, ny = x.y;
      if (x.ch_off) {
        nx -= (*x.ch_off)[0] * kx;
        ny -= (*x.ch_off)[1] * ky;
      }
      group_members(depth, *m, rels, {nx * sx + ox, ny * sy + oy, kx * sx, ky * sy}, level + 1, out);
      continue;
    }
    const float w = clamp_finite(x.cx * sx, 0.0f, MAX_EXTENT);
    const float h = clamp_finite(x.cy * sy, 0.0f, MAX_EXTENT);
    const float px = clamp_finite(x.x * sx + ox, -MAX_EXTENT, MAX_EXTENT);
    const float py = clamp_finite(x.y * sy + oy, -MAX_EXTENT, MAX_EXTENT);
    const El* nv = n == "wps:wsp" ? m->child("wps:cNvPr") : m->find("pic:cNvPr");
    auto [descr, alt] = story::nv_alt(nv);
    doc::Float fl;
    fl.alt = alt;
    std::optional<doc::InlineObject> obj;
    if (n == "wps:wsp") {
      obj = read_wsp(depth, *m, rels, w, h, fl);
      if (const auto id = positive_id(nv ? nv->attr("id") : std::nullopt)) {
        obj->as<doc::InlineObject::Shape>()->extra.id = *id;
        shape_ids_seen = true;
      }
    } else {
      obj = read_pic(*m, rels, w, h, descr, fl);
      if (!obj) continue;
    }
    obj->set_alt_text(descr);
    keep_name(*obj, nv ? nv->attr("name").value_or("") : "");
    out.emplace_back(px, py, std::move(*obj));
  }
}

// -------------------------------------------------------- final steps

void Reader::link_text_boxes() {
  std::stable_sort(box_links.begin(), box_links.end(), [](const BoxLink& a, const BoxLink& b) {
    return std::pair(a.chain, a.seq) < std::pair(b.chain, b.seq);
  });
  const auto dup = [](const BoxLink& a, const BoxLink& b) { return a.chain == b.chain && a.seq == b.seq; };
  box_links.erase(std::unique(box_links.begin(), box_links.end(), dup), box_links.end());
  for (size_t i = 0; i < box_links.size();) {
    size_t j = i;
    while (j < box_links.size() && box_links[j].chain == box_links[i].chain) ++j;
    if (box_links[i].seq == 0) {
      const size_t end = std::min(j, i + MAX_CHAIN);
      for (size_t k = i; k + 1 < end; ++k)
        if (doc.parts.contains(box_links[k].part)) doc.parts.mut().at(box_links[k].part).body.next = box_links[k + 1].part;
    }
    i = j;
  }
  box_links.clear();
}

void Reader::keep_glued_ids() {
  if (!shape_ids_seen) return;
  using IO = doc::InlineObject;
  const auto loose = [&](const IO& o) {
    const auto* s = o.as<IO::Shape>();
    return s && s->extra.id != 0 && !glued_ids.contains(s->extra.id);
  };
  doc.objects_mut(
      [&](const IO& o) {
        if (loose(o)) return true;
        if (const auto* g = o.as<IO::Group>())
          return std::any_of(g->children.begin(), g->children.end(),
                             [&](const doc::GroupChild& c) { return loose(*c.obj); });
        return false;
      },
      [&](IO& o) {
        if (auto* s = o.as<IO::Shape>(); s && loose(o)) s->extra.id = 0;
        if (auto* g = o.as<IO::Group>())
          for (doc::GroupChild& c : g->children)
            if (auto* s = c.obj->as<IO::Shape>(); s && !glued_ids.contains(s->extra.id)) s->extra.id = 0;
      });
}

}  // namespace brivel::docx::read
