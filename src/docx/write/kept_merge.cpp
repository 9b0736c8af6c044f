#include "docx/write/kept_merge.h"

#include "base/ascii.h"
#include "docx/xml/element.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivel::docx::write {

namespace {

using Names = std::initializer_list<std::string_view>;

constexpr std::string_view DECORATIVE_URI = "{C183D7F6-B498-43B3-948B-1728B52AA6E4}";

// The frame's children that say where it stands and how text flows round it.
constexpr std::array<std::string_view, 8> PLACEMENT = {
    "wp:simplePos",  "wp:positionH",  "wp:positionV",   "wp:wrapNone",
    "wp:wrapSquare", "wp:wrapTight",  "wp:wrapThrough", "wp:wrapTopAndBottom",
};
// Frame attributes the model writes without holding them: the stacking
// height and the locks, which the file's frame keeps when it stays anchored.
constexpr std::array<std::string_view, 4> NOT_HELD = {"relativeHeight", "locked", "layoutInCell", "allowOverlap"};

bool in(std::string_view name, std::span<const std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}
bool in(std::string_view name, Names names) { return std::find(names.begin(), names.end(), name) != names.end(); }

El* child_mut(El& el, std::string_view name) {
  for (Node& n : el.nodes)
    if (El* c = n.el(); c && c->name == name) return c;
  return nullptr;
}

El* path_mut(El* el, Names names) {
  for (const std::string_view name : names) {
    if (!el) return nullptr;
    el = child_mut(*el, name);
  }
  return el;
}

const El* path(const El* el, Names names) {
  for (const std::string_view name : names) {
    if (!el) return nullptr;
    el = el->child(name);
  }
  return el;
}

El* frame_mut(El& drawing) {
  if (El* f = child_mut(drawing, "wp:inline")) return f;
  return child_mut(drawing, "wp:anchor");
}

const El* frame_of(const El& drawing) {
  if (const El* f = drawing.child("wp:inline")) return f;
  return drawing.child("wp:anchor");
}

// Takes out every child named in `names` and puts `with` (when given) where
// the first of them stood, or else before the first child named in `before`,
// or else last.
void replace_children(El& parent, Names names, const El* with, Names before) {
  std::optional<size_t> first;
  for (size_t k = 0; k < parent.nodes.size();) {
    const El* c = parent.nodes[k].el();
    if (c && in(c->name, names)) {
      parent.nodes.erase(parent.nodes.begin() + static_cast<std::ptrdiff_t>(k));
      if (!first) first = k;
      continue;
    }
    ++k;
  }
  if (!with) return;
  size_t index = parent.nodes.size();
  if (first) {
    index = *first;
  } else {
    for (size_t k = 0; k < parent.nodes.size(); ++k)
      if (const El* c = parent.nodes[k].el(); c && in(c->name, before)) {
        index = k;
        break;
      }
  }
  parent.nodes.insert(parent.nodes.begin() + static_cast<std::ptrdiff_t>(index), Node(*with));
}

void set_or_remove(El& el, std::string_view name, std::optional<std::string_view> value) {
  std::erase_if(el.attrs, [&](const Attr& a) { return a.name == name; });
  if (value) el.attrs.push_back({std::string(name), std::string(*value)});
}

bool is_decorative_ext(const El& ext) {
  return ext.name == "a:ext" && ascii::iequals(ext.attr("uri").value_or(""), DECORATIVE_URI);
}

// Description, title and the decorative extension of one non-visual
// property element as the model has them; its other content (links,
// hidden flag, other extensions) stays.
void merge_nv(El& kept, const El& model) {
  set_or_remove(kept, "descr", model.attr("descr"));
  set_or_remove(kept, "title", model.attr("title"));
  const El* model_ext = nullptr;
  if (const El* list = model.child("a:extLst"))
    for (const El& ext : list->els())
      if (is_decorative_ext(ext)) model_ext = &ext;
  El* list = child_mut(kept, "a:extLst");
  if (list) std::erase_if(list->nodes, [](const Node& n) { return n.el() && is_decorative_ext(*n.el()); });
  if (model_ext) {
    if (!list) {
      kept.nodes.emplace_back(El("a:extLst"));
      list = kept.nodes.back().el();
    }
    list->nodes.emplace_back(*model_ext);
  }
  if (list && list->els().empty()) replace_children(kept, {"a:extLst"}, nullptr, {});
}

// The model's frame (inline or anchored, its distances, positions and
// wrap) holding the kept frame's other content.
El merged_frame(const El& kept, const El& model) {
  const bool anchored = model.name == "wp:anchor";
  El out(model.name);
  for (const Attr& a : model.attrs) {
    const auto own = kept.name == model.name && in(a.name, NOT_HELD) ? kept.attr(a.name) : std::nullopt;
    out.attrs.push_back({a.name, own ? std::string(*own) : a.value});
  }
  // Attributes the model never writes (hidden, extension ids) stay where
  // the new frame takes them: an inline frame takes only extension ones.
  for (const Attr& a : kept.attrs) {
    const bool known = std::any_of(out.attrs.begin(), out.attrs.end(), [&](const Attr& o) { return o.name == a.name; });
    if (!known && (anchored || a.name.find(':') != std::string::npos)) out.attrs.push_back(a);
  }
  for (const El& c : model.els()) {
    const El* own = in(c.name, PLACEMENT) ? nullptr : kept.child(c.name);
    out.nodes.emplace_back(own ? *own : c);
  }
  // What only the file's frame had (relative sizes and other extensions)
  // follows, while the frame stays anchored.
  if (anchored)
    for (const El& c : kept.els())
      if (!in(c.name, PLACEMENT) && !model.child(c.name)) out.nodes.emplace_back(c);
  return out;
}

}  // namespace

void merge_model_parts(El& kept, const El& model, const PictureParts& changed) {
  const auto is = [&](PicturePart part) { return changed[static_cast<size_t>(part)]; };
  const El* model_frame = frame_of(model);
  El* kept_frame = frame_mut(kept);
  if (!model_frame || !kept_frame) return;
  if (is(PicturePart::Placement)) {
    El frame = merged_frame(*kept_frame, *model_frame);
    *kept_frame = std::move(frame);
  }
  if (is(PicturePart::AltText)) {
    if (El* doc_pr = child_mut(*kept_frame, "wp:docPr"))
      if (const El* m = model_frame->child("wp:docPr")) merge_nv(*doc_pr, *m);
  }
  El* pic = path_mut(kept_frame, {"a:graphic", "a:graphicData", "pic:pic"});
  const El* model_pic = path(model_frame, {"a:graphic", "a:graphicData", "pic:pic"});
  if (!pic || !model_pic) return;
  if (is(PicturePart::AltText))
    if (El* nv = path_mut(pic, {"pic:nvPicPr", "pic:cNvPr"}))
      if (const El* m = path(model_pic, {"pic:nvPicPr", "pic:cNvPr"})) merge_nv(*nv, *m);
  if (is(PicturePart::Grey))
    if (El* blip = path_mut(pic, {"pic:blipFill", "a:blip"})) {
      const El* model_blip = path(model_pic, {"pic:blipFill", "a:blip"});
      replace_children(*blip, {"a:grayscl"}, model_blip ? model_blip->child("a:grayscl") : nullptr, {"a:extLst"});
    }
  El* sp_pr = child_mut(*pic, "pic:spPr");
  const El* model_sp_pr = model_pic->child("pic:spPr");
  if (!sp_pr || !model_sp_pr) return;
  if (is(PicturePart::Geometry))
    replace_children(*sp_pr, {"a:prstGeom", "a:custGeom"}, model_sp_pr->child("a:prstGeom"),
                     {"a:noFill", "a:solidFill", "a:gradFill", "a:blipFill", "a:pattFill", "a:grpFill", "a:ln",
                      "a:effectLst", "a:effectDag", "a:scene3d", "a:sp3d", "a:extLst"});
  if (is(PicturePart::Outline))
    replace_children(*sp_pr, {"a:ln"}, model_sp_pr->child("a:ln"),
                     {"a:effectLst", "a:effectDag", "a:scene3d", "a:sp3d", "a:extLst"});
  if (is(PicturePart::Effects))
    replace_children(*sp_pr, {"a:effectLst", "a:effectDag"}, model_sp_pr->child("a:effectLst"),
                     {"a:scene3d", "a:sp3d", "a:extLst"});
}

}  // namespace brivel::docx::write
