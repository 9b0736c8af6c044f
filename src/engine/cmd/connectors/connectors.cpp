// Gluing connectors to shapes, and routing glued connectors again after
// the commands that can move shapes.

#include "engine/cmd/connectors/connectors.h"

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/page_layout.h"
#include "engine/session.h"
#include "json/codec.h"
#include "layout/page/placed.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <unordered_map>
#include <vector>

namespace brivel::engine::cmd::connectors {
namespace {

using Shape = doc::InlineObject::Shape;
using Group = doc::InlineObject::Group;

// A dragged end glues to a site at most this far away, points.
constexpr float GLUE_REACH = 12;
// A routed box this close to the laid-out one counts as in place, points.
constexpr float IN_PLACE = 0.01F;
// The limit works in both directions and on each axis: place() turns an offset of 5200 into 4000
// and one of -5200 into -4000.
constexpr float OFFSET_LIMIT = 4000;
// The lower bound in place() is 0 rather than some smallest size, because a connector that runs
// straight across or straight down has a flat box.
constexpr float SIDE_LIMIT = 4000;
// Path entries read from an end's "path", at most.
constexpr size_t MAX_PATH = 64;
// Tables nested deeper than this are not looked into (as paragraph walks
// of the model go).
constexpr int MAX_TABLE_DEPTH = 16;

// Shared by commit_glue() and the "path" branch of connect(), so both refusals read the same.
constexpr std::string_view GLUE_TARGETS = "connectors glue to shapes and text boxes";

// connect() tells the forms of an end apart in this order: null, an object with "path", then a
// point. An end whose key is absent keeps its glue and starts from its laid-out corner.
const std::array<CommandSpec, 1> SPECS = {{
    {"shape.connect", "Connect Shapes", "Shape Format › Insert Shapes", "",
     R"~({"start"?: end, "end"?: end}  end: {"path": [..], "off": n, "site"?: n} (glue to that body shape's connection site; nearest one when omitted) | {"x": pt, "y": pt, "page"?: n} (drag the end there: it glues to a shape's site within 12 pt, else stays free there) | null (unglue))~",
     has_connector, connect, true, outside(Untracked::Objects)},
}};

// Null when the path leads to no paragraph, when no object sits at the offset, or when the object
// there is something other than a shape, such as a group.
const Shape* shape_at(const doc::Document& document, const doc::Pos& pos) {
  const doc::Paragraph* para = document.para(pos.story, pos.path);
  auto hit = para ? para->object_at(pos.off) : std::nullopt;
  return hit ? std::get_if<Shape>(&hit->first->value) : nullptr;
}

// A shape that ends can glue to: any kind but a connector.
const Shape* target_at(const doc::Document& document, const doc::Pos& pos) {
  const Shape* shape = shape_at(document, pos);
  return shape && !doc::connector::is_connector(shape->kind) ? shape : nullptr;
}

// The connector's start and end on its page box, as its flips lay them.
std::pair<geom::Point, geom::Point> ends_of(const geom::Rect& box, const doc::Float& f) {
  // Without flips the start is the top left corner and the end the bottom right. For a box at (10,
  // 20) sized 100 by 50 with flip_h set, the start is (110, 20) and the end (10, 70).
  const geom::Point start{f.flip_h ? box.x + box.w : box.x, f.flip_v ? box.y + box.h : box.y};
  const geom::Point end{f.flip_h ? box.x : box.x + box.w, f.flip_v ? box.y : box.y + box.h};
  return {start, end};
}

// Needed ahead of std::clamp, which passes NaN through unchanged, and ahead of routing, where one
// bad coordinate would spoil the box.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0F; }

// Makes sure the shape at `pos` has an id and returns the end that refers to it. The connector
// itself is not touched here; connect() stores the returned end once both ends are settled.
[[nodiscard]] CmdResult<doc::ConnEnd> commit_glue(Session& session, const doc::Pos& pos, uint32_t site) {
  // Asked for before the paragraph is opened for writing, so a failure here leaves the document's
  // content as it was. The number goes unused when the shape already has an id.
  auto fresh = session.doc.next_shape_id();
  if (!fresh) return std::unexpected(CmdError::from(fresh.error()));
  auto para = session.doc.para_mut(pos.story, pos.path);
  if (!para) return std::unexpected(CmdError::from(para.error()));
  auto hit = (*para)->object_at_mut(pos.off);
  Shape* shape = hit ? std::get_if<Shape>(&hit->first->value) : nullptr;
  if (!shape || doc::connector::is_connector(shape->kind))
    return std::unexpected(CmdError::bad_params(std::string(GLUE_TARGETS)));
  // Id 0 means the shape has none yet. An existing id must stay, since other connectors may
  // already refer to it, and in that case the paragraph keeps its revision too.
  if (shape->extra.id == 0) {
    shape->extra.id = *fresh;
    (*para)->rev = doc::para::next_rev();
  }
  return doc::ConnEnd{shape->extra.id, site};
}

// Groups count as well as shapes, because reroute() also looks for glued connectors among a
// group's children.
bool holds_drawing(const doc::Paragraph& para) {
  return std::any_of(para.objects.begin(), para.objects.end(), [](const doc::InlineObject& o) {
    return std::holds_alternative<Shape>(o.value) || std::holds_alternative<Group>(o.value);
  });
}

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// Follows the CommandSpec convention seen here: nothing means available, and a text is the reason
// it is not.
std::optional<std::string_view> has_connector(const Session& session) {
  auto first = objects::selected(session);
  const auto* shape = first ? std::get_if<Shape>(&first->second.value) : nullptr;
  if (shape && doc::connector::is_connector(shape->kind)) return std::nullopt;
  return "select a connector first";
}

bool reroutes_after(std::string_view id) {
  // The trailing dots make these tests match whole families of ids, while "insert.shape" must
  // match in full. "shape.connect" itself matches "shape.".
  return id.starts_with("arrange.") || id.starts_with("shape.") || id.starts_with("picture.") ||
         id.starts_with("draw.") || id == "insert.shape";
}

std::optional<doc::Pos> body_pos(const json::Value& end) {
  const json::Value* path = end.get("path");
  // The array form is tried first. If it yields no usable position, control falls through to
  // parse_pos() below.
  if (path && path->is_array()) {
    std::vector<uint32_t> kept;
    const json::Array& items = *path->as_array();
    for (size_t k = 0; k < items.size() && k < MAX_PATH; ++k) {
      auto n = items[k].as_u64();
      // The range check comes before the narrowing cast, which would otherwise wrap 4294967296
      // round to 0 and name a different block.
      if (n && *n <= std::numeric_limits<uint32_t>::max()) kept.push_back(static_cast<uint32_t>(*n));
    }
    auto off = p::u64(end, "off");
    if (off && !kept.empty()) return doc::Pos{doc::StoryRef::body(), doc::Path(std::move(kept)), *off};
  }
  auto pos = parse_pos(end);
  // parse_pos() may read a position in another story, but gluing and rerouting work on the body
  // alone.
  if (pos && pos->story.is_body()) return pos;
  return std::nullopt;
}

// Works in three stages: settle what each named end is glued to and where it lies, write the glue
// and a box through those points, then let reroute() pull the glued ends onto their sites.
[[nodiscard]] CmdResult<json::Value> connect(Session& session, const json::Value& params) {
  auto first = objects::selected(session);
  const auto* connector = first ? std::get_if<Shape>(&first->second.value) : nullptr;
  if (!connector || !doc::connector::is_connector(connector->kind))
    return std::unexpected(CmdError::not_available("select a connector first"));
  const doc::Pos pos = first->first;
  // The same limits hold in reroute(), which walks the body and passes over inline connectors, so
  // glue accepted outside them would not be followed.
  if (!pos.story.is_body() || connector->float_.wrap == doc::Wrap::Inline)
    return std::unexpected(CmdError::not_available("only floating connectors in the body text can be glued"));
  const auto laid = session.layout();
  const layout::page::DocLayout* pages = laid ? laid->doc_layout() : nullptr;
  std::optional<layout::page::ObjectHit> own;
  if (pages) own = pages->object(pos, session.caret_page);
  if (!own) return std::unexpected(CmdError::failed("the connector isn't laid out"));
  // Both ends begin at their present corners, so an end that the parameters leave out stays put
  // while the other one moves.
  auto [start, end] = ends_of(own->rect, connector->float_);

  // The outer optional tells whether the parameters named this end, the inner one what it becomes.
  // An empty outer value leaves the stored glue alone; an outer value holding an empty inner one
  // removes it.
  std::optional<std::optional<doc::ConnEnd>> start_glue;
  std::optional<std::optional<doc::ConnEnd>> end_glue;
  const json::Object* given = params.as_object();
  if (given && !given->empty()) {
    for (const std::string_view key : {std::string_view("start"), std::string_view("end")}) {
      const json::Value* value = params.get(key);
      if (!value) continue;
      // References, so the code below writes straight into the chosen end's variables.
      geom::Point& point = key == "start" ? start : end;
      auto& glue = key == "start" ? start_glue : end_glue;
      // Ungluing drops only the link: the point is not changed, and the end stays where it was
      // laid out.
      if (value->is_null()) {
        glue = std::optional<doc::ConnEnd>();
        continue;
      }
      if (value->is_object() && value->get("path")) {
        auto target = body_pos(*value);
        if (!target) return std::unexpected(CmdError::bad_params(fmt::format("`{}`: no shape there", key)));
        auto hit = pages->object(*target, own->page);
        // Points are measured on a single page, so a shape on another page gives no usable site
        // for this connector.
        if (!hit || hit->page != own->page)
          return std::unexpected(CmdError::bad_params(fmt::format("`{}`: no shape there on this page", key)));
        const Shape* shape = target_at(session.doc, *target);
        if (!shape) return std::unexpected(CmdError::bad_params(fmt::format("`{}`: {}", key, GLUE_TARGETS)));
        uint32_t site = 0;
        // An explicit site is checked by asking for its point on the laid-out shape; no point
        // means the shape has no such site.
        if (auto n = p::u64(*value, "site")) {
          if (*n > std::numeric_limits<uint32_t>::max() ||
              !doc::connector::site_point(shape->kind, hit->rect, hit->spin, static_cast<uint32_t>(*n)))
            return std::unexpected(CmdError::bad_params(fmt::format("`{}`: no such connection site", key)));
          site = static_cast<uint32_t>(*n);
        } else if (auto near = doc::connector::nearest_site(shape->kind, hit->rect, hit->spin, point.x, point.y)) {
          // Nearest to where this end lies now. If no nearest site is found, site 0 stands.
          site = near->site;
        }
        // `point` still holds the old corner here. The first box is routed through it, and
        // reroute() at the end of connect() moves the end onto the site.
        glue = TRY(commit_glue(session, *target, site));
        continue;
      }
      const std::optional<float> x = value->is_object() ? p::f32(*value, "x") : std::nullopt;
      if (!x) return std::unexpected(CmdError::bad_params(fmt::format("`{}`: a shape or a point", key)));
      // With no "y" the end keeps its height: {"x": 300} on an end at (120, 80) drags it to (300,
      // 80).
      const float y = p::f32(*value, "y").value_or(point.y);
      if (auto page = p::u64(*value, "page"); page && *page != own->page)
        return std::unexpected(CmdError::bad_params("a connector's ends stay on its page"));
      // The nearest site within reach among the page's top-level shapes;
      // the earlier item keeps a tie.
      std::optional<std::pair<doc::Pos, uint32_t>> best;
      float best_distance = 0;
      for (const layout::page::Placed& item : pages->pages[own->page].items) {
        const auto* object = layout::page::item_as<layout::page::Object>(item);
        if (!object || !object->story.is_body()) continue;
        const doc::Pos at{object->story, object->path, object->offset};
        if (at == pos) continue;
        const Shape* shape = target_at(session.doc, at);
        if (!shape) continue;
        auto near = doc::connector::nearest_site(shape->kind, object->rect, object->spin, *x, y);
        // The reach is inclusive: a site exactly 12 points away still glues, one at 12.5 does not.
        if (!near || near->distance > GLUE_REACH) continue;
        if (!best || near->distance < best_distance) {
          best = std::pair{at, near->site};
          best_distance = near->distance;
        }
      }
      if (best) {
        glue = TRY(commit_glue(session, best->first, best->second));
      } else {
        // Dropped out of reach of every site, the end loses any earlier glue and stays at the
        // given point.
        glue = std::optional<doc::ConnEnd>();
        point = geom::Point{*x, y};
      }
    }
  }

  // Fetched only after both ends are settled, since commit_glue() may have written to this same
  // paragraph when the target shape is anchored in it.
  auto para = session.doc.para_mut(pos.story, pos.path);
  if (!para) return std::unexpected(CmdError::from(para.error()));
  if (auto hit = (*para)->object_at_mut(pos.off)) {
    if (auto* shape = std::get_if<Shape>(&hit->first->value)) {
      if (start_glue) shape->extra.start = *start_glue;
      if (end_glue) shape->extra.end = *end_glue;
      (*para)->rev = doc::para::next_rev();
    }
  }
  const doc::connector::Frame frame = doc::connector::route(start.x, start.y, end.x, end.y);
  place(session, pos, frame, own->rect.x, own->rect.y, own->anchor);
  // Done whatever place() answered, because the glue can change while the box stays as it was.
  ++session.changes;
  session.dirty = true;
  reroute(session);

  // Looked up again so that the answer shows the connector as reroute() left it, not as it was
  // selected.
  const doc::Paragraph* now = session.doc.para(pos.story, pos.path);
  auto back = now ? now->object_at(pos.off) : std::nullopt;
  return json::Value::object({{"object", back ? json::to_value(*back->first) : json::Value()}});
}

bool place(Session& session, const doc::Pos& pos, const doc::connector::Frame& frame, float laid_x, float laid_y,
           geom::Point origin) {
  auto para = session.doc.para_mut(pos.story, pos.path);
  if (!para) return false;
  auto hit = (*para)->object_at_mut(pos.off);
  Shape* shape = hit ? std::get_if<Shape>(&hit->first->value) : nullptr;
  if (!shape) return false;
  doc::Float& f = shape->float_;
  // Position is compared with the layout, size and flips with the model. A single mismatch, even
  // just a leftover turn, causes a rewrite; otherwise the revision stays untouched.
  if (std::fabs(frame.x - laid_x) < IN_PLACE && std::fabs(frame.y - laid_y) < IN_PLACE &&
      std::fabs(frame.w - shape->w) < IN_PLACE && std::fabs(frame.h - shape->h) < IN_PLACE &&
      f.flip_h == frame.flip_h && f.flip_v == frame.flip_v && f.rot == 0)
    return false;
  auto settle = [](float v) { return std::clamp(finite_or_zero(v), -OFFSET_LIMIT, OFFSET_LIMIT); };
  if (!f.h_align) {
    // Moving by the difference keeps whatever the offset is measured from. With f.x 30, a laid-out
    // x of 130 and a routed x of 150, the new offset is 50.
    f.x = settle(f.x + (frame.x - laid_x));
  } else {
    // An aligned axis has no offset to shift, so the alignment is dropped and the offset measured
    // afresh: a routed x of 150 with the origin at 72 gives 78.
    f.h_align.reset();
    f.h_rel = doc::Anchor::Column;
    f.x = settle(frame.x - origin.x);
  }
  // Handled apart from the horizontal axis, as a connector can be aligned on one and offset on the
  // other.
  if (!f.v_align) {
    f.y = settle(f.y + (frame.y - laid_y));
  } else {
    f.v_align.reset();
    f.v_rel = doc::Anchor::Paragraph;
    f.y = settle(frame.y - origin.y);
  }
  shape->w = std::clamp(frame.w, 0.0F, SIDE_LIMIT);
  shape->h = std::clamp(frame.h, 0.0F, SIDE_LIMIT);
  // The ends are read as corners of the unturned box, so a remaining turn would carry them off
  // their sites.
  f.rot = 0;
  f.flip_h = frame.flip_h;
  f.flip_v = frame.flip_v;
  (*para)->rev = doc::para::next_rev();
  return true;
}

bool reroute(Session& session) {
  const doc::StoryRef body = doc::StoryRef::body();
  std::unordered_map<uint32_t, doc::Pos> shapes;
  std::vector<doc::Pos> connectors;
  std::vector<doc::Pos> groups;
  auto glued = [](const Shape& s) { return s.extra.start.has_value() || s.extra.end.has_value(); };
  // Paragraphs without shapes or groups (most hold none, or only field and
  // bookmark markers) are passed over without looking at their text: this
  // walk runs after most object commands on the whole body.
  std::function<void(const doc::BlockList&, doc::Path&, int)> walk = [&](const doc::BlockList& blocks,
                                                                         doc::Path& path, int depth) {
    // Each push is matched by a pop, and a table adds a row and a cell entry: path [4, 1, 2, 0] is
    // block 0 in cell 2 of row 1 of the table at block 4.
    for (size_t k = 0; k < blocks.size(); ++k) {
      path.push(static_cast<uint32_t>(k));
      const doc::Block& block = *blocks[k];
      if (const doc::Table* table = block.table()) {
        // Body blocks are at depth 0, so sixteen levels of tables are entered and a table inside
        // the sixteenth is skipped.
        if (depth < MAX_TABLE_DEPTH) {
          for (size_t r = 0; r < table->rows.size(); ++r) {
            path.push(static_cast<uint32_t>(r));
            for (size_t c = 0; c < table->rows[r].cells.size(); ++c) {
              path.push(static_cast<uint32_t>(c));
              walk(table->rows[r].cells[c].blocks, path, depth + 1);
              path.pop();
            }
            path.pop();
          }
        }
      } else if (const doc::Paragraph* para = block.para(); para && holds_drawing(*para)) {
        for (uint64_t off : para->object_offsets()) {
          auto hit = para->object_at(off);
          if (!hit) continue;
          const doc::InlineObject& object = *hit->first;
          if (const auto* shape = std::get_if<Shape>(&object.value)) {
            // try_emplace keeps the first entry, so if two shapes carry the same id, connectors
            // follow the one that comes first in the body.
            if (shape->extra.id != 0) shapes.try_emplace(shape->extra.id, doc::Pos{body, path, off});
            if (doc::connector::is_connector(shape->kind) && shape->float_.wrap != doc::Wrap::Inline &&
                glued(*shape))
              connectors.push_back(doc::Pos{body, path, off});
          } else if (const auto* group = std::get_if<Group>(&object.value)) {
            const bool any =
                std::any_of(group->children.begin(), group->children.end(), [&](const doc::GroupChild& child) {
                  const auto* member = std::get_if<Shape>(&child.obj->value);
                  return member && doc::connector::is_connector(member->kind) && glued(*member);
                });
            if (any) groups.push_back(doc::Pos{body, path, off});
          }
        }
      }
      path.pop();
    }
  };
  doc::Path path;
  // The walk only reads and collects positions. Writing happens afterwards through para_mut(),
  // never while the block lists are being iterated.
  walk(std::as_const(session.doc).body, path, 0);

  bool changed = false;
  // Groups come first because reroute_group() works from the children alone and needs no page
  // layout.
  for (const doc::Pos& pos : groups) {
    auto para = session.doc.para_mut(pos.story, pos.path);
    if (!para) continue;
    auto hit = (*para)->object_at_mut(pos.off);
    auto* group = hit ? std::get_if<Group>(&hit->first->value) : nullptr;
    if (group && doc::connector::reroute_group(group->children)) {
      (*para)->rev = doc::para::next_rev();
      changed = true;
    }
  }
  // Leaves before the layout is requested, the costly step, when no connector outside a group
  // could follow anything.
  if (connectors.empty() || shapes.empty()) return changed;
  if (changed) {
    ++session.changes;
    session.dirty = true;
  }
  const auto laid = session.layout();
  const layout::page::DocLayout* pages = laid ? laid->doc_layout() : nullptr;
  if (!pages) return changed;

  struct Route {
    doc::Pos pos;
    doc::connector::Frame frame;
    geom::Rect laid;
    geom::Point origin;
  };
  std::vector<Route> routes;
  for (const doc::Pos& pos : connectors) {
    auto own = pages->object(pos, session.caret_page);
    const Shape* connector = own ? shape_at(session.doc, pos) : nullptr;
    if (!connector) continue;
    auto [start, end] = ends_of(own->rect, connector->float_);
    // Moves `point` onto its site if everything needed is found. With no glue, an unknown id, a
    // shape on another page or a missing site, the point stays, so that end keeps its place while
    // the other may still move.
    auto follow = [&](const std::optional<doc::ConnEnd>& glue, geom::Point& point) {
      if (!glue) return;
      auto it = shapes.find(glue->id);
      if (it == shapes.end()) return;
      auto target = pages->object(it->second, own->page);
      if (!target || target->page != own->page) return;
      const Shape* shape = shape_at(session.doc, it->second);
      if (!shape) return;
      if (auto site = doc::connector::site_point(shape->kind, target->rect, target->spin, glue->site)) point = *site;
    };
    follow(connector->extra.start, start);
    follow(connector->extra.end, end);
    routes.push_back(Route{pos,
                           doc::connector::route(finite_or_zero(start.x), finite_or_zero(start.y),
                                                 finite_or_zero(end.x), finite_or_zero(end.y)),
                           own->rect, own->anchor});
  }
  // Every route was taken from the one layout before anything is written.
  for (const Route& r : routes) {
    // place() answers false for a connector already on its sites, so a pass over settled
    // connectors reports no change.
    if (place(session, r.pos, r.frame, r.laid.x, r.laid.y, r.origin)) changed = true;
  }
  return changed;
}

}  // namespace brivel::engine::cmd::connectors
