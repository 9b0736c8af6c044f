/*
 * Turns anchor records into placed document objects. anchors cuts the table into positions and
 * records with plc, finds each record's shape by id and works out its box, wrapping and alignment.
 * A single shape goes straight to leaf; a group goes through members_into, which flattens nested
 * groups into one list by composing scales and offsets and calls leaf for each member it builds.
 * leaf makes an image when the shape refers to one and a drawn shape otherwise. The text-box
 * stories are read through the same plc helper, and leaf attaches them by shape id from the
 * context's map.
 */
#include "docbin/drawing.h"

#include "docbin/media.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace brivel::docbin::drawing {
namespace {

// Limits in points: at 72 to the inch, 3168 is 44 inches and 1584 is 22.
constexpr float MAX_OFFSET = 3168;
constexpr float MAX_SIDE = 1584;
constexpr float MAX_MEMBER = 1e7f;
constexpr float EMU_PER_POINT = 12700;
constexpr uint32_t SHAPE_TEXT_BOX = 202;

int32_t i32_at(std::span<const uint8_t> b, size_t at) {
  // The size is tested first because b.size() - 4 would wrap on a shorter span. A read outside the
  // data gives 0.
  if (b.size() < 4 || at > b.size() - 4) return 0;
  return static_cast<int32_t>(uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
                              uint32_t{b[at + 3]} << 24);
}
uint16_t u16_at(std::span<const uint8_t> b, size_t at) {
  if (b.size() < 2 || at > b.size() - 2) return 0;
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Entries (CP, data bytes) of a table of n + 1 CPs and n records of `size` bytes.
std::vector<std::pair<uint32_t, std::span<const uint8_t>>> plc(std::span<const uint8_t> bytes, size_t size) {
  std::vector<std::pair<uint32_t, std::span<const uint8_t>>> out;
  if (bytes.size() < 4) return out;
  // The positions and records together take 4 + n * (4 + size) bytes, so 64 bytes with 26-byte
  // records hold (64 - 4) / 30 = 2 entries.
  const size_t n = std::min((bytes.size() - 4) / (4 + size), MAX_ENTRIES);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t data = 4 * uint64_t{n + 1} + i * uint64_t{size};
    if (4 * i + 4 > bytes.size() || data + size > bytes.size()) continue;
    out.emplace_back(static_cast<uint32_t>(i32_at(bytes, 4 * i)), bytes.subspan(data, size));
  }
  return out;
}

// Not-a-number has to be replaced before clamping, since std::clamp would hand it through.
float finite(float v) { return std::isfinite(v) ? v : 0.0f; }
float member_clamp(float v) { return std::clamp(finite(v), -MAX_MEMBER, MAX_MEMBER); }

float wrap_distance(std::optional<int32_t> emu, float unset) {
  if (!emu) return unset;
  // The value is taken as unsigned: 114300 gives 9 points, while -1 becomes a huge distance and is
  // held to MAX_SIDE.
  return std::min(static_cast<float>(static_cast<uint32_t>(*emu)) / EMU_PER_POINT, MAX_SIDE);
}

doc::Anchor h_anchor(uint32_t v) {
  switch (v) {
    case 0: return doc::Anchor::Margin;
    case 1: return doc::Anchor::Page;
    case 3: return doc::Anchor::Character;
    default: return doc::Anchor::Column;
  }
}
doc::Anchor v_anchor(uint32_t v) {
  switch (v) {
    case 0: return doc::Anchor::Margin;
    case 1: return doc::Anchor::Page;
    case 3: return doc::Anchor::Line;
    default: return doc::Anchor::Paragraph;
  }
}
std::optional<doc::FloatAlign> align_of(std::optional<uint32_t> v) {
  if (!v || *v == 0 || *v > 5) return std::nullopt;
  // Codes 1 to 5 become enumerators 0 to 4, so the order of doc::FloatAlign must follow the stored
  // codes. 0 and larger codes mean no alignment.
  return static_cast<doc::FloatAlign>(*v - 1);
}

doc::Wrap wrap_of(uint32_t wr, bool below) {
  switch (wr) {
    case 1: return doc::Wrap::TopAndBottom;
    // below counts only for this code; the other wrap modes ignore it.
    case 3: return below ? doc::Wrap::BehindText : doc::Wrap::InFrontOfText;
    case 4: return doc::Wrap::Tight;
    case 5: return doc::Wrap::Through;
    default: return doc::Wrap::Square;
  }
}

float normal_rotation(float degrees) {
  // fmod keeps the sign, so -90 becomes 270 after the addition. A tiny negative angle can round up
  // to exactly 360 there, which the last test turns into 0.
  float r = std::fmod(finite(degrees), 360.0f);
  if (r < 0) r += 360.0f;
  return r >= 0 && r < 360 ? r : 0.0f;
}

// A coordinate v of the current group's space lands at sx * v + dx (sy and dy for vertical ones)
// in the outermost group's space.
void members_into(const std::vector<officeart::Node>& nodes, float dx, float dy, float sx, float sy, uint32_t depth,
                  const Context& context, media::Pictures& pictures, std::vector<doc::GroupChild>& out) {
  for (const officeart::Node& node : nodes) {
    // out is shared by the whole recursion, so the limit covers the flattened group and not each
    // nested one.
    if (out.size() >= MAX_MEMBERS) return;
    if (!node.shape.child_anchor) continue;
    const auto [left, top, right, bottom] = *node.shape.child_anchor;
    if (!node.group) {
      const float w = std::max(member_clamp(sx * (static_cast<float>(right) - static_cast<float>(left))), 0.0f);
      const float h = std::max(member_clamp(sy * (static_cast<float>(bottom) - static_cast<float>(top))), 0.0f);
      doc::Float placement;
      placement.rot = node.shape.props.rotation;
      placement.flip_h = (node.shape.flags & 0x40) != 0;
      placement.flip_v = (node.shape.flags & 0x80) != 0;
      auto object = leaf(node.shape, w, h, placement, context, pictures);
      if (!object) continue;
      out.emplace_back(member_clamp(sx * static_cast<float>(left) + dx), member_clamp(sy * static_cast<float>(top) + dy),
                       std::move(*object));
      continue;
    }
    // The outermost list has depth 0, so a nested group met at depth 7 is still opened; one met
    // inside it is skipped with its members.
    if (depth > MAX_MEMBER_DEPTH) continue;
    // Without a space of its own a group uses its anchor, which makes its scale 1 and leaves the
    // parent's mapping unchanged.
    const std::array<int32_t, 4> space = node.shape.group_rect.value_or(*node.shape.child_anchor);
    const float cw = static_cast<float>(space[2]) - static_cast<float>(space[0]);
    const float ch = static_cast<float>(space[3]) - static_cast<float>(space[1]);
    const float aw = static_cast<float>(right) - static_cast<float>(left);
    const float ah = static_cast<float>(bottom) - static_cast<float>(top);
    // An anchor from 100 to 300 over a space from 0 to 400 gives gx = 200 / 400 = 0.5 and, under
    // an identity parent, an offset of 100; a member at 200 then lands at 0.5 * 200 + 100 = 200.
    // If either side of the space is not positive, both axes fall back to 1.
    const float gx = cw > 0 && ch > 0 ? aw / cw : 1.0f;
    const float gy = cw > 0 && ch > 0 ? ah / ch : 1.0f;
    members_into(node.children, member_clamp((static_cast<float>(left) - static_cast<float>(space[0]) * gx) * sx + dx),
                 member_clamp((static_cast<float>(top) - static_cast<float>(space[1]) * gy) * sy + dy),
                 member_clamp(gx * sx), member_clamp(gy * sy), depth + 1, context, pictures, out);
  }
}

}  // namespace

std::optional<doc::InlineObject> leaf(const officeart::Shape& shape, float w, float h, const doc::Float& placement,
                                      const Context& context, media::Pictures& pictures) {
  const officeart::Props& props = shape.props;
  if (props.pib) {
    auto name = pictures.bse(*props.pib, context.bse, context.word);
    // A picture that cannot be fetched gives no object; it does not fall back to a drawn shape.
    if (!name) return std::nullopt;
    doc::obj::Image image;
    image.media = std::move(*name);
    image.w = w;
    image.h = h;
    image.alt = props.description;
    image.float_ = placement;
    image.crop = props.crop;
    return doc::InlineObject(std::move(image));
  }
  std::optional<uint32_t> story;
  if ((shape.type == SHAPE_TEXT_BOX || shape.has_text_box) && context.text_boxes) {
    // The shape keeps its kind and goes without text when no story is listed under its id.
    if (auto found = context.text_boxes->find(shape.id); found != context.text_boxes->end()) story = found->second;
  }
  doc::obj::Shape out;
  bool line = false;
  switch (shape.type) {
    case 0: return std::nullopt;
    case 2: out.kind = doc::ShapeKind::RoundedRectangle; break;
    case 3: out.kind = doc::ShapeKind::Ellipse; break;
    case 4: out.kind = doc::ShapeKind::Diamond; break;
    case 5:
    case 6: out.kind = doc::ShapeKind::Triangle; break;
    case 12:
    case 187: out.kind = doc::ShapeKind::Star; break;
    case 13:
    case 66:
    case 67:
    case 68:
    case 69: out.kind = doc::ShapeKind::Arrow; break;
    case 20:
    case 32:
      out.kind = doc::ShapeKind::Line;
      line = true;
      break;
    case 74: out.kind = doc::ShapeKind::Heart; break;
    case SHAPE_TEXT_BOX: out.kind = doc::ShapeKind::TextBox; break;
    // An unlisted type is drawn as a rectangle unless a story was found for it. The types listed
    // above keep their kind and may still carry a story.
    default: out.kind = story ? doc::ShapeKind::TextBox : doc::ShapeKind::Rectangle; break;
  }
  // Only an explicit false turns the fill or the outline off. A missing colour becomes white for
  // the fill and black for the outline, and lines are never filled.
  if (!line && props.filled != false) out.fill = props.fill.value_or(doc::Rgb{255, 255, 255});
  if (props.lined != false) out.stroke = props.line.value_or(doc::Rgb{0, 0, 0});
  out.stroke_width = props.line_width ? std::min(static_cast<float>(*props.line_width) / EMU_PER_POINT, 100.0f) : 0.75f;
  out.w = w;
  out.h = h;
  out.float_ = placement;
  out.story = story;
  return doc::InlineObject(std::move(out));
}

std::vector<Anchored> anchors(std::span<const uint8_t> table, uint32_t fc, uint32_t lcb, uint32_t base,
                              const std::map<uint32_t, officeart::Node>& shapes, const Context& context,
                              media::Pictures& pictures, std::vector<uint32_t>* dropped) {
  std::vector<Anchored> out;
  // The sum is taken in 64 bits because fc + lcb could wrap in 32 and pass the test.
  if (uint64_t{fc} + lcb > table.size() || shapes.empty()) return out;
  for (const auto& [cp, fspa] : plc(table.subspan(fc, lcb), 26)) {
    const auto found = shapes.find(static_cast<uint32_t>(i32_at(fspa, 0)));
    // An anchor that names no known shape is skipped without being counted as dropped.
    if (found == shapes.end()) continue;
    const officeart::Node& node = found->second;
    const officeart::Props& props = node.shape.props;
    // The edges are stored in twentieths of a point: 1440 is 72 points.
    const float left = static_cast<float>(i32_at(fspa, 4)) / 20.0f;
    const float top = static_cast<float>(i32_at(fspa, 8)) / 20.0f;
    const float right = static_cast<float>(i32_at(fspa, 12)) / 20.0f;
    const float bottom = static_cast<float>(i32_at(fspa, 16)) / 20.0f;
    const uint16_t flags = u16_at(fspa, 20);
    float x = std::clamp(left, -MAX_OFFSET, MAX_OFFSET);
    float y = std::clamp(top, -MAX_OFFSET, MAX_OFFSET);
    // A box whose right edge lies before its left gets width 0, and the height is treated
    // likewise.
    float w = std::clamp(std::clamp(right - left, -MAX_OFFSET, MAX_OFFSET), 0.0f, MAX_SIDE);
    float h = std::clamp(std::clamp(bottom - top, -MAX_OFFSET, MAX_OFFSET), 0.0f, MAX_SIDE);
    const float rot = normal_rotation(props.rotation);
    // A box turned by about a quarter is stored turned back: its frame is the
    // upright box of the same centre with the sides exchanged.
    if ((rot >= 45 && rot < 135) || (rot >= 225 && rot < 315)) {
      // Both shifts need the old sides, so the swap comes last. A 200 by 40 box at (100, 50) moves
      // to (180, -30) and becomes 40 by 200; its centre stays at (200, 70).
      x += (w - h) / 2;
      y += (h - w) / 2;
      std::swap(w, h);
    }
    doc::Float placement;
    placement.x = x;
    placement.y = y;
    // Bits 5 to 8 hold the wrap code and bit 14 the below-text flag: 0x4060 gives code 3 with the
    // flag set, so BehindText. The anchor codes in bits 1 to 4 are used only where the shape's own
    // properties give none.
    placement.wrap = wrap_of((flags >> 5) & 0xF, (flags & 0x4000) != 0);
    placement.h_rel = h_anchor(props.posrelh.value_or((flags >> 1) & 3));
    placement.v_rel = v_anchor(props.posrelv.value_or((flags >> 3) & 3));
    placement.h_align = align_of(props.posh);
    placement.v_align = align_of(props.posv);
    // The model has one distance for both sides, so the larger is kept; an unset side counts as 9
    // points.
    placement.dist = std::max(wrap_distance(props.wrap_distances[0], 9), wrap_distance(props.wrap_distances[2], 9));
    placement.dist_top = wrap_distance(props.wrap_distances[1], 0);
    placement.dist_bottom = wrap_distance(props.wrap_distances[3], 0);
    placement.rot = rot;
    placement.flip_h = (node.shape.flags & 0x40) != 0;
    placement.flip_v = (node.shape.flags & 0x80) != 0;
    std::optional<doc::InlineObject> object;
    if (!node.group) {
      object = leaf(node.shape, w, h, placement, context, pictures);
    } else {
      const auto rect = node.shape.group_rect;
      std::vector<doc::GroupChild> members;
      // Subtracting the space's origin makes member coordinates start at 0: with a space from 1000
      // to 3000, a member at 1200 lands at 200 and ch_w is 2000. The scale stays 1 because members
      // are kept in the group's own units.
      members_into(node.children, rect ? -static_cast<float>((*rect)[0]) : 0.0f,
                   rect ? -static_cast<float>((*rect)[1]) : 0.0f, 1, 1, 0, context, pictures, members);
      // A group left without members makes no object and is counted as dropped below.
      if (!members.empty()) {
        doc::obj::Group group;
        group.w = w;
        group.h = h;
        group.float_ = placement;
        const float cw = rect ? static_cast<float>((*rect)[2]) - static_cast<float>((*rect)[0]) : 0;
        const float ch = rect ? static_cast<float>((*rect)[3]) - static_cast<float>((*rect)[1]) : 0;
        // Without a usable space the group's own size serves, held to at least 1 so that the
        // extent is never zero.
        group.ch_w = cw > 0 && ch > 0 ? cw : std::max(w, 1.0f);
        group.ch_h = cw > 0 && ch > 0 ? ch : std::max(h, 1.0f);
        group.children = std::move(members);
        object = doc::InlineObject(std::move(group));
      }
    }
    const uint32_t at = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{base} + cp, 0xFFFFFFFFu));
    if (!object) {
      ++pictures.dropped;
      pictures.log(media::Pictures::Loss::Drawing, ::fmt::format("drawing at character {} could not be built; left out", at));
      if (dropped) dropped->push_back(at);
      continue;
    }
    out.emplace_back(at, std::move(*object));
  }
  // Stable, so anchors at the same position keep their table order.
  std::stable_sort(out.begin(), out.end(), [](const Anchored& a, const Anchored& b) { return a.first < b.first; });
  return out;
}

std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> textbox_stories(std::span<const uint8_t> table, uint32_t fc,
                                                                      uint32_t lcb) {
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> out;
  if (uint64_t{fc} + lcb > table.size()) return out;
  const std::span<const uint8_t> bytes = table.subspan(fc, lcb);
  const auto entries = plc(bytes, 22);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (4 * (i + 1) + 4 > bytes.size()) continue;
    const uint32_t start = entries[i].first;
    // A story ends where the next position starts. plc returns only the starts, so the end is read
    // from the raw bytes; the last entry uses the extra position after all the starts.
    const uint32_t end = static_cast<uint32_t>(i32_at(bytes, 4 * (i + 1)));
    const int32_t lid = i32_at(entries[i].second, 14);
    // Entries with shape id 0 or an empty or reversed range are left out.
    if (lid != 0 && start < end) out.emplace_back(static_cast<uint32_t>(lid), start, end);
  }
  return out;
}

}  // namespace brivel::docbin::drawing
