/*
 * Builds the JSON object that reports the formatting at the selection. The resolved entries are
 * gathered once, and the character keys are all reduced from that one list: values go through
 * common, flags through every. The paragraph style is read separately, from the paragraph holding
 * the focus. The session is only read.
 */
#include "engine/cmd/format/state.h"

#include "engine/cmd/format/format.h"

#include "doc/document/document.h"
#include "doc/style/resolved.h"
#include "engine/session.h"

#include <cmath>
#include <functional>

namespace brivel::engine::cmd::format {
namespace {

// A colour without an RGB value becomes the text "auto", never null, so null under "color" can
// only mean that the entries differ.
json::Value color_value(const doc::TextColor& c) {
  if (auto rgb = c.rgb()) return json::Value(rgb->hex());
  return json::Value("auto");
}

// No colour gives null, which is also what common gives for a mix.
json::Value opt_rgb(const std::optional<doc::Rgb>& c) { return c ? json::Value(c->hex()) : json::Value(); }

json::Value opt_text(const std::optional<std::string>& s) { return s ? json::Value(*s) : json::Value(); }

// The first entry's value when every entry has the same, else null.
json::Value common(const std::vector<doc::ResolvedChar>& entries,
                   const std::function<json::Value(const doc::ResolvedChar&)>& get) {
  // front() needs at least one entry, which resolved() guarantees by falling back to the typing
  // properties.
  json::Value first = get(entries.front());
  for (size_t i = 1; i < entries.size(); ++i) {
    if (!(get(entries[i]) == first)) return json::Value();
  }
  return first;
}

// Entries bold, bold, plain give false, and a toggle called without a value would then turn bold
// on, since it looks for a lacking entry in the same walk.
bool every(const std::vector<doc::ResolvedChar>& entries, const std::function<bool(const doc::ResolvedChar&)>& has) {
  for (const doc::ResolvedChar& e : entries) {
    if (!has(e)) return false;
  }
  return true;
}

}  // namespace

json::Value state(const Session& session) {
  // The list stops growing past its limit, so for a very long selection the answers describe its
  // beginning.
  const std::vector<doc::ResolvedChar> entries = resolved(session);
  json::Value out = json::Value::object();
  using R = doc::ResolvedChar;
  out.set("color", common(entries, [](const R& e) { return color_value(e.color); }));
  out.set("font", common(entries, [](const R& e) { return json::Value(e.font); }));
  out.set("fontEastAsia", common(entries, [](const R& e) { return opt_text(e.font_ea); }));
  out.set("highlight", common(entries, [](const R& e) { return opt_rgb(e.highlight); }));
  out.set("lang", common(entries, [](const R& e) { return opt_text(e.lang); }));
  out.set("size", common(entries, [](const R& e) { return f32_value(e.size); }));
  out.set("spacing", common(entries, [](const R& e) { return f32_value(e.spacing); }));
  out.set("bold", json::Value(every(entries, [](const R& e) { return e.bold; })));
  out.set("border", json::Value(every(entries, [](const R& e) { return e.border.has_value(); })));
  out.set("caps", json::Value(every(entries, [](const R& e) { return e.caps; })));
  out.set("hidden", json::Value(every(entries, [](const R& e) { return e.hidden; })));
  out.set("italic", json::Value(every(entries, [](const R& e) { return e.italic; })));
  out.set("noProof", json::Value(every(entries, [](const R& e) { return e.no_proof; })));
  out.set("smallCaps", json::Value(every(entries, [](const R& e) { return e.small_caps; })));
  out.set("strike", json::Value(every(entries, [](const R& e) { return e.strike; })));
  out.set("subscript", json::Value(every(entries, [](const R& e) { return e.vert_align == doc::VertAlign::Subscript; })));
  out.set("superscript",
          json::Value(every(entries, [](const R& e) { return e.vert_align == doc::VertAlign::Superscript; })));
  out.set("underline", json::Value(every(entries, [](const R& e) { return e.underline != doc::Underline::None; })));

  // Stands when the focus paragraph is not found or names no style.
  std::string style = "Normal";
  const doc::Paragraph* para = session.doc.para(session.sel.focus.story, session.sel.focus.path);
  if (para && para->props->style) style = *para->props->style;
  std::string name = style;
  // The id doubles as the display name when the style sheet has no such style.
  if (const doc::Style* s = session.doc.styles->get(style)) name = s->name;
  out.set("style", json::Value(style));
  out.set("styleName", json::Value(name));
  return out;
}

}  // namespace brivel::engine::cmd::format
