// The style lists and the Styles gallery: Manage Styles, the plain list,
// showing and hiding styles in the gallery and the lists, the Styles pane
// and the Apply Styles box.

#include "engine/cmd/para/para.h"

#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/para/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/table/table_style.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <fmt/format.h>
#include <memory_resource>
#include <span>
#include <unordered_map>

namespace brivel::engine::cmd::para {
namespace {

// A style without a priority sorts as this one.
constexpr uint32_t UNSET_PRIORITY = 99;

bool is_linked_pair(const doc::Style& paragraph, const doc::Style& character) {
  return paragraph.kind == doc::StyleKind::Paragraph && character.kind == doc::StyleKind::Character &&
         paragraph.linked == character.id && character.linked == paragraph.id;
}

// The first style of each id, so that a list of n styles looks its
// partners and parents up without n scans of the sheet. The index lives in
// one arena: a node per style from the general heap costs more than the
// lookups it saves.
class ById {
 public:
  explicit ById(const doc::StyleSheet& sheet) : m_index(&m_arena) {
    m_index.reserve(sheet.styles.size());
    for (const doc::Style& style : sheet.styles) m_index.try_emplace(style.id, &style);
  }
  const doc::Style* get(std::string_view id) const {
    auto it = m_index.find(id);
    return it == m_index.end() ? nullptr : it->second;
  }

 private:
  std::pmr::monotonic_buffer_resource m_arena;
  std::pmr::unordered_map<std::string_view, const doc::Style*> m_index;
};

// A character style listed under its paragraph partner.
bool is_linked_half(const ById& sheet, const doc::Style& style) {
  if (style.kind != doc::StyleKind::Character || !style.linked) return false;
  const doc::Style* partner = sheet.get(*style.linked);
  return partner && is_linked_pair(*partner, style);
}

std::string_view row_type(const ById& sheet, const doc::Style& style) {
  switch (style.kind) {
    case doc::StyleKind::Character: return "character";
    case doc::StyleKind::Table: return "table";
    default: break;
  }
  if (!style.linked) return "paragraph";
  const doc::Style* partner = sheet.get(*style.linked);
  return !partner || (partner->kind == doc::StyleKind::Character && partner->linked == style.id) ? "linked"
                                                                                                  : "paragraph";
}

bool in_gallery(const doc::Style& style) {
  return style.kind != doc::StyleKind::Table && style.quick && !style.hidden;
}

json::Value manage_row(const ById& sheet, const doc::Style& style) {
  const bool built_in =
      style.builtin || (style.kind == doc::StyleKind::Table && table_style::is_builtin_table_style(style));
  const doc::Style* base = style.based_on ? sheet.get(*style.based_on) : nullptr;
  // In key order, so that each member goes in at the end.
  return json::Value::object({
      {"basedOn", base ? json::Value(base->name) : json::Value()},
      {"builtIn", json::Value(built_in)},
      {"format", own_format(style)},
      {"hidden", json::Value(style.hidden)},
      {"id", json::Value(style.id)},
      {"inGallery", json::Value(in_gallery(style))},
      {"name", json::Value(style.name)},
      {"priority", style.priority ? json::Value(*style.priority) : json::Value()},
      {"type", json::Value(row_type(sheet, style))},
  });
}

}  // namespace

json::Value own_format(const doc::Style& style) {
  // Members are added in key order, so each one goes in at the end.
  json::Value out = json::Value::object();
  const doc::CharProps& c = style.chr;
  const doc::ParaProps& p = style.para;
  if (p.align) out.set("align", json::Value(doc::ALIGN_NAMES[static_cast<size_t>(*p.align)]));
  if (c.bold) out.set("bold", json::Value(*c.bold));
  if (c.caps) out.set("caps", json::Value(*c.caps));
  if (c.color) {
    if (const std::optional<doc::Rgb> rgb = c.color->rgb()) out.set("color", json::Value(rgb->hex()));
  }
  if (c.font) out.set("font", json::Value(std::string_view(*c.font)));
  if (p.indent_left) out.set("indentLeft", format::f32_value(*p.indent_left));
  if (c.italic) out.set("italic", json::Value(*c.italic));
  if (p.line_spacing && p.line_spacing->rule == doc::LineSpacing::Rule::Multiple) {
    out.set("lineSpacing", format::f32_value(p.line_spacing->value));
  }
  if (c.size) out.set("size", format::f32_value(*c.size));
  if (c.small_caps) out.set("smallCaps", json::Value(*c.small_caps));
  if (p.space_after) out.set("spaceAfter", format::f32_value(*p.space_after));
  if (p.space_before) out.set("spaceBefore", format::f32_value(*p.space_before));
  return out;
}

namespace {

// The lower-cased names of a list of styles, each made once, all in one
// buffer rather than a string per style.
class LowerNames {
 public:
  explicit LowerNames(std::span<const doc::Style* const> styles) {
    std::vector<size_t> ends;
    ends.reserve(styles.size());
    for (const doc::Style* style : styles) {
      const std::string_view name = style->name;
      if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char c : name) m_text.push_back(ascii::to_lower(c));
      } else {
        m_text += unicode::to_lower(name);
      }
      ends.push_back(m_text.size());
    }
    m_names.reserve(ends.size());
    size_t start = 0;
    for (size_t end : ends) {
      m_names.push_back(std::string_view(m_text).substr(start, end - start));
      start = end;
    }
  }
  std::string_view operator[](size_t k) const { return m_names[k]; }

 private:
  std::string m_text;
  std::vector<std::string_view> m_names;
};

// The styles stably sorted by `less`, which compares their places in the list.
template <typename Less>
std::vector<const doc::Style*> sorted_by(std::span<const doc::Style* const> styles, Less less) {
  std::vector<size_t> order(styles.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), less);
  std::vector<const doc::Style*> out;
  out.reserve(order.size());
  for (size_t k : order) out.push_back(styles[k]);
  return out;
}

}  // namespace

std::vector<const doc::Style*> sort_styles_by_name(std::span<const doc::Style* const> styles) {
  const LowerNames names(styles);
  return sorted_by(styles, [&](size_t a, size_t b) { return names[a] < names[b]; });
}

json::Value manage_list(const Session& session, bool alphabetical) {
  const ById sheet(*session.doc.styles);
  std::vector<const doc::Style*> listed;
  listed.reserve(session.doc.styles->styles.size());
  for (const doc::Style& style : session.doc.styles->styles) {
    if (style.kind == doc::StyleKind::Numbering || is_linked_half(sheet, style)) continue;
    listed.push_back(&style);
  }
  if (alphabetical) {
    listed = sort_styles_by_name(listed);
  } else {
    const LowerNames names(listed);
    std::vector<uint32_t> priorities;
    priorities.reserve(listed.size());
    for (const doc::Style* style : listed) priorities.push_back(style->priority.value_or(UNSET_PRIORITY));
    listed = sorted_by(listed, [&](size_t a, size_t b) {
      if (priorities[a] != priorities[b]) return priorities[a] < priorities[b];
      return names[a] < names[b];
    });
  }
  json::Array rows;
  rows.reserve(listed.size());
  for (const doc::Style* style : listed) rows.push_back(manage_row(sheet, *style));
  return json::Value(std::move(rows));
}

CmdResult<json::Value> manage_styles(Session& session, const json::Value& params) {
  bool alphabetical = false;
  if (const std::optional<std::string_view> sort = p::str(params, "sort")) {
    if (*sort == "alphabetical") {
      alphabetical = true;
    } else if (*sort != "recommended") {
      return std::unexpected(CmdError::bad_params(fmt::format("unknown sort `{}` (recommended|alphabetical)", *sort)));
    }
  }
  json::Value rows = manage_list(session, alphabetical);
  session.request_ui(json::Value::object({{"open", json::Value("manageStyles")}}));
  return rows;
}

CmdResult<json::Value> list_styles(Session& session, const json::Value&) {
  const std::vector<doc::Style>& styles = session.doc.styles->styles;
  json::Array rows;
  rows.reserve(styles.size());
  for (const doc::Style& style : styles) {
    // In key order, so that each member goes in at the end.
    rows.push_back(json::Value::object({
        {"basedOn", style.based_on ? json::Value(*style.based_on) : json::Value()},
        {"id", json::Value(style.id)},
        {"kind", json::Value(doc::STYLE_KIND_NAMES[static_cast<size_t>(style.kind)])},
        {"name", json::Value(style.name)},
        {"quick", json::Value(style.quick)},
    }));
  }
  return json::Value(std::move(rows));
}

CmdResult<json::Value> set_visibility(Session& session, const json::Value& params) {
  const std::string id = TRY(style_param(session, params));
  const std::optional<bool> gallery = p::boolean(params, "gallery");
  const std::optional<bool> hidden = p::boolean(params, "hidden");
  if (!gallery && !hidden) return std::unexpected(CmdError::bad_params("give `gallery` and/or `hidden`"));
  doc::Style& style = style_mut(session, id);
  if (hidden) style.hidden = *hidden;
  if (gallery) {
    style.quick = *gallery;
    // A style put in the gallery is shown, whatever "hidden" said.
    if (*gallery) style.hidden = false;
  }
  session.dirty = true;
  return json::Value::object(
      {{"style", json::Value(id)}, {"inGallery", json::Value(in_gallery(style))}, {"hidden", json::Value(style.hidden)}});
}

CmdResult<json::Value> add_to_gallery(Session& session, const json::Value& params) {
  const std::string id = TRY(style_param(session, params));
  style_mut(session, id).quick = p::boolean(params, "value").value_or(true);
  return sel_result(session);
}

CmdResult<json::Value> styles_pane(Session& session, const json::Value&) {
  session.view.styles_pane = !session.view.styles_pane;
  return sel_result(session);
}

CmdResult<json::Value> apply_styles(Session& session, const json::Value& params) {
  if (const json::Value* given = p::get(params, "style")) {
    const std::string* text = given->as_string();
    if (!text) return std::unexpected(CmdError::bad_params("`style` must be a string (name or id)"));
    if (unicode::trim(*text).empty()) return std::unexpected(CmdError::bad_params("`style` must not be empty"));
    // The text goes on as given: a blank in front names no style.
    return session.run("para.style", json::Value::object({{"style", json::Value(*text)}}));
  }
  session.view.styles_pane = true;
  return json::Value::object({{"pane", json::Value(true)}});
}

}  // namespace brivel::engine::cmd::para
