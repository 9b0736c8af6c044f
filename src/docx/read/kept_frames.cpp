// What a drawing's frame says beyond the model: the drawing's name, and the
// fallback markup beside a DrawingML choice that older programs read in
// its place. Both ride on the object's placement record; the fallback is
// written back only while the object gives the print it was read with, so
// that a changed shape never travels with a stale picture of itself.

#include "docx/read/reader.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "docx/kept_frame.h"
#include "docx/xml/well_formed.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace brivel::docx::read {

namespace {

constexpr size_t MAX_NAME_BYTES = 1'024;
constexpr uint32_t MAX_SCAN_DEPTH = 256;

doc::Float* placement(doc::InlineObject& o) {
  using IO = doc::InlineObject;
  if (auto* p = o.as<IO::Image>()) return &p->float_;
  if (auto* p = o.as<IO::Shape>()) return &p->float_;
  if (auto* p = o.as<IO::Group>()) return &p->float_;
  if (auto* p = o.as<IO::Graphic>()) return &p->float_;
  return nullptr;
}

const doc::Float* placement(const doc::InlineObject& o) { return placement(const_cast<doc::InlineObject&>(o)); }

// Whether the markup names a relationship outside its text boxes: the
// writer puts fresh text-box content in and could not carry the rest.
bool names_parts(const El& el, uint32_t depth) {
  if (depth > MAX_SCAN_DEPTH) return true;
  if (el.name == "w:txbxContent") return false;
  for (const Attr& a : el.attrs)
    if (a.name.starts_with("r:") || a.name == "o:relid") return true;
  for (const El& c : el.els())
    if (names_parts(c, depth + 1)) return true;
  return false;
}

// The first element of the markup in no namespace: in a Word drawing's
// markup every element has one, so such an element lost its prefix, which
// the part never declared.
const El* unnamespaced(const El& el, uint32_t depth) {
  if (depth > MAX_SCAN_DEPTH) return nullptr;
  if (el.name.find(':') == std::string::npos) return &el;
  for (const El& c : el.els())
    if (const El* found = unnamespaced(c, depth + 1)) return found;
  return nullptr;
}

// The first element of the markup holding an attribute that the part
// holds with an undeclared prefix on an element of that name: (element,
// attribute).
std::optional<std::pair<std::string, std::string>> undeclared_attribute(const El& el,
                                                                        const std::vector<std::string>& undeclared,
                                                                        uint32_t depth) {
  if (depth > MAX_SCAN_DEPTH) return std::nullopt;
  for (const Attr& attr : el.attrs) {
    if (attr.name.find(':') != std::string::npos) continue;
    const std::string key = el.name + " " + attr.name;
    if (std::find(undeclared.begin(), undeclared.end(), key) != undeclared.end())
      return std::pair{el.name, attr.name};
  }
  for (const El& c : el.els())
    if (auto found = undeclared_attribute(c, undeclared, depth + 1)) return found;
  return std::nullopt;
}

doc::FrameKept& kept_of(doc::Float& fl) {
  if (!fl.kept) fl.kept = Arc<doc::FrameKept>::make();
  return fl.kept->make_mut();
}

}  // namespace

void Reader::keep_name(doc::InlineObject& object, std::string_view name) {
  doc::Float* fl = placement(object);
  if (!fl || name.empty() || name.size() > MAX_NAME_BYTES) return;
  kept_of(*fl).name = std::string(name);
}

void Reader::keep_fallback(doc::InlineObject& object, const El& fallback, std::string_view requires_) {
  doc::Float* fl = placement(object);
  if (!fl || names_parts(fallback, 0)) return;
  for (const El& c : fallback.els())
    if (!names_sound(c, "a drawing's VML fallback")) return;
  std::string xml;
  for (const El& c : fallback.els()) xml += c.to_xml();
  if (xml.empty() || xml.size() > doc::Embedded::MAX_XML) return;
  if (!markup_sound(xml, "a drawing's VML fallback")) return;
  doc::FrameKept& kept = kept_of(*fl);
  kept.fallback_xml = std::move(xml);
  kept.requires_ = std::string(requires_);
  fallbacks_seen = true;
}

void Reader::keep_vml_markup(doc::InlineObject& object, const El& pict) {
  doc::Float* fl = placement(object);
  if (!fl || object.as<doc::InlineObject::Shape>() == nullptr || names_parts(pict, 0)) return;
  if (!names_sound(pict, "a VML drawing")) return;
  std::string xml = pict.to_xml();
  if (xml.size() > doc::Embedded::MAX_XML) return;
  if (!markup_sound(xml, "a VML drawing")) return;
  doc::FrameKept& kept = kept_of(*fl);
  kept.fallback_xml = std::move(xml);
  kept.alone = true;
  fallbacks_seen = true;
}

bool Reader::markup_sound(std::string_view xml, std::string_view what) {
  const auto fault = xml::markup_error(xml);
  if (!fault) return true;
  warn_report("docx: the markup of " + std::string(what) + " is not well-formed XML (" + *fault +
              "); it is written from what was read of it");
  return false;
}

bool Reader::names_sound(const El& markup, std::string_view what) {
  const auto said = [&](const std::string& name) {
    warn_report("docx: the markup of " + std::string(what) + " is not well-formed XML (" + name +
                " has a prefix the part does not declare); it is written from what was read of it");
    return false;
  };
  if (const El* lost = unnamespaced(markup, 0)) return said("the element " + lost->name);
  if (undeclared_here && !undeclared_here->empty()) {
    if (const auto lost = undeclared_attribute(markup, *undeclared_here, 0))
      return said("the attribute " + lost->second + " of " + lost->first);
  }
  return true;
}

void Reader::seal_kept_frames() {
  if (!fallbacks_seen) return;
  const auto unsealed = [](const doc::InlineObject& o) {
    const doc::Float* fl = placement(o);
    return fl && fl->kept && !(*fl->kept)->fallback_xml.empty() && (*fl->kept)->print == 0;
  };
  doc.objects_mut(unsealed, [&](doc::InlineObject& o) {
    if (!unsealed(o)) return;
    const auto story = printed_story(o);
    const uint64_t print = frame_print(o, story ? doc.plain_text(doc::StoryRef::part(*story)) : std::string());
    placement(o)->kept->make_mut().print = print;
  });
}

}  // namespace brivel::docx::read
