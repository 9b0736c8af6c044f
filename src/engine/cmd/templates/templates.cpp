// The templates module's rows and handlers.
#include "engine/cmd/templates/templates.h"

#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "engine/p.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <array>
#include <fmt/format.h>

namespace brivel::engine::cmd::templates {
namespace {

// {"linkStyles", "template"}: the attached path or null.
json::Value state(const Session& session) {
  const doc::Settings& settings = session.doc.settings;
  return json::Value::object(
      {{"linkStyles", json::Value(settings.link_styles)},
       {"template", settings.attached_template ? json::Value(*settings.attached_template) : json::Value(nullptr)}});
}

[[nodiscard]] CmdResult<json::Value> templates_state(Session& session, const json::Value&) { return state(session); }

// The template is loaded in full before the document is touched, so a path that can't be opened or
// bad base64 returns its error here with the styles unchanged.
[[nodiscard]] CmdResult<CopyReport> update_from(Session& session, std::string_view path,
                                                std::optional<std::string_view> data) {
  const doc::Document templ = TRY(load_other(session, path, data));
  return apply_template_styles(session.doc, templ);
}

// A given `path` wins over the attached template and is used for this one update only; the
// attachment in the settings stays as it was.
[[nodiscard]] CmdResult<json::Value> update_styles(Session& session, const json::Value& params) {
  std::string path;
  if (std::optional<std::string_view> given = p::str(params, "path")) {
    path = std::string(*given);
  } else if (session.doc.settings.attached_template) {
    path = *session.doc.settings.attached_template;
  } else {
    return std::unexpected(CmdError::bad_params("no template is attached; give `path`"));
  }
  const CopyReport report = TRY(update_from(session, path, p::str(params, "data")));
  return report.to_json();
}

[[nodiscard]] CmdResult<json::Value> attach(Session& session, const json::Value& params) {
  // Trimming comes before both checks, so a path of blanks alone counts as empty and surrounding
  // blanks don't add to the length.
  const std::string_view given = TRY(p::req_str(params, "path"));
  const std::string_view path = unicode::trim(given);
  if (path.empty()) return std::unexpected(CmdError::bad_params("`path` is empty"));
  if (path.size() > MAX_PATH_TEXT) return std::unexpected(CmdError::bad_params("`path` is too long"));
  // The text is stored as given, not as a resolved path: `load_other` resolves a relative one
  // against the session's own path at each load. Without "update" the file is never opened here,
  // so a path that names no file can still be attached.
  session.doc.settings.attached_template = std::string(path);
  // Without "linkStyles" the flag keeps its earlier value.
  if (std::optional<bool> link = p::boolean(params, "linkStyles")) session.doc.settings.link_styles = *link;
  // Taken before the update, which is fine because updating changes styles and list definitions
  // but neither of the two settings reported here.
  json::Value result = state(session);
  // Compares an optional with true, so a missing "update" and an explicit false both skip the
  // update.
  if (p::boolean(params, "update") == true) {
    // A failing update fails the command, which takes the attachment back.
    const CopyReport report = TRY(update_from(session, path, p::str(params, "data")));
    result.set("updated", report.to_json());
  }
  return result;
}

[[nodiscard]] CmdResult<json::Value> detach(Session& session, const json::Value&) {
  session.doc.settings.attached_template.reset();
  // The flag is cleared along with the path, so a template attached later starts unlinked unless
  // "linkStyles" is given with it.
  session.doc.settings.link_styles = false;
  return state(session);
}

[[nodiscard]] CmdResult<json::Value> link_styles(Session& session, const json::Value& params) {
  // A reference into the settings, so both branches below write to the document directly and
  // `state` then reports the new value.
  bool& flag = session.doc.settings.link_styles;
  if (std::optional<bool> value = p::boolean(params, "value")) {
    flag = *value;
  } else {
    flag = !flag;
  }
  return state(session);
}

[[nodiscard]] CmdResult<json::Value> organizer(Session& session, const json::Value& params) {
  // The document's own list is always returned; "file" is added only when a path is given, and a
  // file that fails to load fails the whole command.
  json::Value result = json::Value::object({{"document", style_list(*session.doc.styles)}});
  if (std::optional<std::string_view> path = p::str(params, "path")) {
    const doc::Document other = TRY(load_other(session, *path, p::str(params, "data")));
    result.set("file", json::Value::object({{"path", json::Value(*path)}, {"styles", style_list(*other.styles)}}));
  }
  return result;
}

// The "styles" parameter: one name, or the string items of a list.
[[nodiscard]] CmdResult<std::vector<std::string>> requested_names(const json::Value& params) {
  const json::Value* styles = p::get(params, "styles");
  std::vector<std::string> out;
  if (styles && styles->is_string()) {
    out.push_back(styles->string_value());
    return out;
  }
  if (!styles || !styles->is_array()) {
    return std::unexpected(CmdError::bad_params("`styles` (list of style names) is required"));
  }
  for (const json::Value& item : *styles->as_array()) {
    // Only string items count towards the limit, and items after it are dropped without an error.
    if (out.size() == MAX_COPIED_STYLES) break;
    if (item.is_string()) out.push_back(item.string_value());
  }
  // Reached by an empty list and by one holding no strings, such as [1, null].
  if (out.empty()) return std::unexpected(CmdError::bad_params("`styles` is empty"));
  return out;
}

// Every name is resolved to an id before anything is copied, so one unknown name fails the command
// with the document unchanged. Two entries that name the same style do no harm, as the copier
// handles each id once.
[[nodiscard]] CmdResult<json::Value> copy_from(Session& session, const json::Value& params) {
  const std::string_view path = TRY(p::req_str(params, "path"));
  const std::vector<std::string> wanted = TRY(requested_names(params));
  const doc::Document other = TRY(load_other(session, path, p::str(params, "data")));
  std::vector<std::string> ids;
  ids.reserve(wanted.size());
  for (const std::string& name : wanted) {
    const doc::Style* style = other.styles->find(name);
    if (!style) return std::unexpected(CmdError::bad_params(fmt::format("`{}` has no style `{}`", path, name)));
    ids.push_back(style->id);
  }
  // The report can name more styles than were asked for, since the copier also brings mutually
  // linked partners and base styles whose names the document lacks.
  return copy_styles(session.doc, other, ids).to_json();
}

[[nodiscard]] CmdResult<json::Value> rename(Session& session, const json::Value& params) {
  const std::string_view wanted = TRY(p::req_str(params, "style"));
  const std::string_view given = TRY(p::req_str(params, "name"));
  const std::string_view name = unicode::trim(given);
  // Measured in characters, not bytes, and after trimming: "  Body  " has length 4.
  const size_t length = unicode::count_chars(name);
  if (length < 1 || length > MAX_STYLE_NAME) {
    return std::unexpected(CmdError::bad_params(fmt::format("a style name has 1 to {} characters", MAX_STYLE_NAME)));
  }
  const doc::Style* style = session.doc.styles->find(wanted);
  if (!style) return std::unexpected(CmdError::bad_params(fmt::format("no style `{}`", wanted)));
  if (style->builtin) {
    return std::unexpected(CmdError::failed(fmt::format("`{}` is a built-in style and can't be renamed", style->name)));
  }
  // Copied out because `style` points into the sheet as it was before `make_mut` below; from here
  // on the style is found again by its id.
  const std::string id = style->id;
  for (const doc::Style& other : session.doc.styles->styles) {
    // The style itself is left out of the comparison, so changing only the case of its name,
    // "body" to "Body", is allowed. Case is folded for ASCII letters only.
    if (other.id != id && ascii::iequals(other.name, name)) {
      return std::unexpected(CmdError::failed(fmt::format("a style named `{}` already exists", name)));
    }
  }
  doc::StyleSheet& sheet = session.doc.styles.make_mut();
  // Only the name changes. The id stays, so based-on, next and linked references from other
  // styles, which hold ids, still resolve.
  for (doc::Style& s : sheet.styles) {
    if (s.id == id) {
      s.name = std::string(name);
      break;
    }
  }
  return json::Value::object({{"id", json::Value(id)}, {"name", json::Value(name)}});
}

constexpr std::string_view TEMPLATES = "View › Templates › Templates and Add-ins";
constexpr std::string_view ORGANIZER = "View › Templates › Organizer";

// The flag after each handler is false for the two commands that only read, "tools.templates" and
// "styles.organizer", and true for those that change the document. The array size must grow with
// the rows, or the code won't compile.
const std::array<CommandSpec, 8> SPECS = {{
    {"tools.templates", "Templates and Add-ins", "View › Templates", "",
     R"~({} → {"template": path|null, "linkStyles": bool} (from the ribbon, the app shows the dialog))~", always,
     templates_state, false},
    {"tools.attachTemplate", "Attach Template", TEMPLATES, "",
     R"~({"path": string, "linkStyles"?: bool, "update"?: bool (update the styles from it now), "data"?: base64 (the template's bytes, for "update")})~",
     always, attach, true, outside(Untracked::Definitions)},
    {"tools.detachTemplate", "Detach Template", TEMPLATES, "", "{}", always, detach, true, outside(Untracked::Definitions)},
    {"tools.linkStyles", "Automatically Update Document Styles", TEMPLATES, "",
     R"~({"value"?: bool (default: toggle)})~", always, link_styles, true, outside(Untracked::Definitions)},
    {"tools.updateStyles", "Update Styles from Template", TEMPLATES, "",
     R"~({"path"?: string (default: the attached template), "data"?: base64 (the file's bytes; `path` then only names it)} → {"added", "replaced"})~",
     always, update_styles, true, outside(Untracked::Definitions)},
    {"styles.organizer", "Organizer", ORGANIZER, "",
     R"~({"path"?: string, "data"?: base64} → {"document": [style], "file"?: {"path", "styles": [style]}})~", always,
     organizer, false},
    {"styles.copyFrom", "Copy Styles", ORGANIZER, "",
     R"~({"path": string, "data"?: base64, "styles": [name or id]} → {"added", "replaced", "skipped"})~", always,
     copy_from, true, outside(Untracked::Definitions)},
    {"styles.rename", "Rename Style", ORGANIZER, "",
     R"~({"style": string (name or id; custom styles only), "name": string})~", always, rename, true, outside(Untracked::Definitions)},
}};

}  // namespace

// Styles whose names match the template's are replaced and the others added; document styles the
// template lacks are kept. `copy_styles` caps how many are taken at MAX_COPIED_STYLES.
CopyReport apply_template_styles(doc::Document& document, const doc::Document& templ) {
  doc::StyleSheet& sheet = document.styles.make_mut();
  // The defaults are set here because `copy_styles` carries over only styles and the list
  // definitions they use.
  sheet.default_chr = templ.styles->default_chr;
  sheet.default_para = templ.styles->default_para;
  std::vector<std::string> ids;
  ids.reserve(templ.styles->styles.size());
  for (const doc::Style& style : templ.styles->styles) ids.push_back(style.id);
  return copy_styles(document, templ, ids);
}

// The span refers to a constant array with static storage, so callers may keep it.
std::span<const CommandSpec> specs() { return SPECS; }

}  // namespace brivel::engine::cmd::templates
