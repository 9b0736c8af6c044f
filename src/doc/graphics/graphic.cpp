/*
 * Defines equality and the JSON form of a graphic, a box holding a chart or a diagram. Its
 * optional parts are held through shared pointers, so equality looks through them at the content
 * and not just at the pointers. The JSON table carries the kind, items, size, SmartArt and chart.
 */
#include "doc/graphics/graphic.h"

#include "doc/json/f32_json.h"
#include "doc/object/object_json.h"
#include "json/codec.h"

namespace brivel::doc {

// Every kind other than a chart is shown as a diagram.
std::string_view display_name(GraphicKind kind) { return kind == GraphicKind::Chart ? "Chart" : "Diagram"; }

Graphic::Graphic() = default;
Graphic::Graphic(const Graphic&) = default;
Graphic::Graphic(Graphic&&) noexcept = default;
Graphic& Graphic::operator=(const Graphic&) = default;
Graphic& Graphic::operator=(Graphic&&) noexcept = default;
Graphic::~Graphic() = default;

// The plain members are compared first, and a NaN size already makes a graphic unequal to itself.
// For each optional part, presence has to agree before either side is dereferenced.
bool operator==(const Graphic& a, const Graphic& b) {
  if (!(a.w == b.w && a.h == b.h && a.kind == b.kind && a.items == b.items)) return false;
  if (a.embedded.has_value() != b.embedded.has_value()) return false;
  if (a.embedded && **a.embedded != **b.embedded) return false;
  if (a.smart_art.has_value() != b.smart_art.has_value()) return false;
  // A SmartArt record holds no numbers, so one shared record equals itself.
  if (a.smart_art && !Arc<SmartArtSpec>::ptr_eq(*a.smart_art, *b.smart_art) && **a.smart_art != **b.smart_art)
    return false;
  // Charts always by content: a NaN value makes a graphic unequal to itself.
  if (a.chart.has_value() != b.chart.has_value()) return false;
  // Presence is equal at this point, so two absent charts compare equal.
  return !a.chart || **a.chart == **b.chart;
}

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::GraphicKind, brivel::doc::GRAPHIC_KIND_NAMES, "variant identifier")

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;

// There is no row for `embedded`, so a graphic that had one compares unequal to its copy read back
// from JSON.
const json::FieldDesc GRAPHIC_FIELDS[] = {
    json::field<&Graphic::kind>("kind"),
    json::field<&Graphic::items>("items", FIELD_DEFAULT),
    defaulted_f32_field<&Graphic::w>("w"),
    defaulted_f32_field<&Graphic::h>("h"),
    json::field<&Graphic::smart_art>("smartArt"),
    json::field<&Graphic::chart>("chart"),
};

}  // namespace

const json::RecordDesc GRAPHIC_RECORD_DESC{"struct Graphic", "struct Graphic with 6 elements", GRAPHIC_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::Graphic, brivel::doc::GRAPHIC_RECORD_DESC)
