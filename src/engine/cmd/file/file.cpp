// The file commands that create, open, save, encrypt, export and print the
// session's document, and the module's command table.

#include "engine/cmd/file/file.h"

#include "base/ascii.h"
#include "docx/crypt/check_password.h"
#include "engine/cmd/insert/base64.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/tools/sample.h"
#include "engine/io/io.h"
#include "engine/io/page_png.h"
#include "engine/p.h"
#include "engine/print/print_plan.h"
#include "engine/session.h"

#include <array>
#include <cmath>

#include <fmt/core.h>

namespace brivel::engine::cmd::file {
namespace {

const json::Value* member(const json::Value& params, std::string_view key) {
  return p::get(params, key);
}

// The formats that a save makes the current file; the others are copies.
bool keeps_as_current(std::string_view path) {
  // After a save to "notes.docx" the session belongs to that path and is no longer dirty; after
  // one to "notes.pdf" both stay as they were, so unsaved changes still count as unsaved. The
  // match is exact, so these entries must have the form that io::extension returns.
  static constexpr std::array<std::string_view, 8> KEPT = {"docx", "docm", "dotx", "dotm",
                                                           "json", "odt",  "rtf",  "xml"};
  const std::string ext = io::extension(path);
  for (std::string_view k : KEPT) {
    if (ext == k) return true;
  }
  return false;
}

// What a save left out, for the caller to tell the user.
void add_warnings(json::Value& result, const std::vector<std::string>& list) {
  // With nothing to report the key is absent, not an empty array, so a caller tests for the key
  // itself.
  if (list.empty()) return;
  json::Value warnings = json::Value::array();
  for (const std::string& w : list) warnings.push(json::Value(w));
  result.set("warnings", std::move(warnings));
}

// The call's own `markup` wins; the Print Markup preference is only the fallback and is not
// changed by an export that overrides it.
bool markup_of(const Session& session, const json::Value& params) {
  if (auto v = p::boolean(params, "markup")) return *v;
  return session.prefs.print_markup;
}

// Gives a view, not a copy, so it must be used before the session's password is wiped or replaced.
// No password gives nullopt, which is a different answer from an empty string.
std::optional<std::string_view> password_text(const Session& session) {
  if (!session.password) return std::nullopt;
  return session.password->text();
}

// --- handlers ---------------------------------------------------------------

[[nodiscard]] CmdResult<json::Value> new_document(Session& session, const json::Value& params) {
  doc::Document document;
  const json::Value* templ = member(params, "template");
  // A `template` that is missing, not a string or not one of the names below, "blank" among them,
  // gives the empty document and no error.
  const std::string* name = templ ? templ->as_string() : nullptr;
  if (name && *name == "sample") {
    document = sample::sample_document();
  } else if (name && *name == "letter") {
    document = sample::letter(session.clock());
  } else if (name && *name == "resume") {
    document = sample::resume();
  } else if (name && *name == "report") {
    document = sample::report();
  }
  session.set_document(std::move(document));
  // Without a path the next plain save asks for a name through the saveAs dialog and cannot write
  // over the file that was open before.
  session.path.reset();
  return sel_result(session);
}

CmdResult<json::Value> open(Session& session, const json::Value& params) {
  const json::Value* path_value = member(params, "path");
  // A call without a usable path is a request for the open dialog, not an error: the current
  // document stays and the answer is the usual selection result.
  if (!path_value || !path_value->is_string()) {
    session.request_ui(json::Value::object({{"open", json::Value("openFile")}}));
    return sel_result(session);
  }
  const std::string& path = path_value->string_value();
  std::optional<std::string_view> password = p::str(params, "password");

  std::expected<io::Opened, std::string> opened;
  const json::Value* data = member(params, "data");
  // With `data` the bytes come from the call and nothing is read from disk; `path` then names them
  // and still becomes the session's path. A `data` that is not a string is passed over and the
  // path is read.
  if (data && data->is_string()) {
    auto bytes = insert::base64_decode(data->string_value());
    if (!bytes) return std::unexpected(CmdError::bad_params("bad base64"));
    opened = io::open_bytes_with(path, *bytes, password);
  } else {
    opened = io::open_path_with(session.files, path, password);
  }
  // The session is untouched up to this point, so a file that cannot be read leaves the current
  // document open.
  if (!opened) return std::unexpected(CmdError::failed(opened.error()));

  // Only the `doc` member is moved from, which is why `encrypted` and `warnings` can still be read
  // below.
  session.set_document(std::move(opened->doc));
  session.path = path;
  session.read_warnings = opened->warnings;
  // A password given for a file that was not encrypted is not kept; keeping it would make later
  // saves encrypt a document that was plain. A kept one reaches those saves through password_text.
  if (opened->encrypted && password) session.password.emplace(*password);
  json::Value result = json::Value::object();
  result.set("path", json::Value(path));
  result.set("paragraphs", json::Value(static_cast<uint64_t>(session.doc.para_count(doc::StoryRef::body()))));
  result.set("words", json::Value(session.doc.word_count()));
  result.set("encrypted", json::Value(opened->encrypted));
  // What the reader passed over, only when it passed over something.
  if (!opened->warnings.empty()) {
    json::Value warnings = json::Value::array();
    for (const std::string& w : opened->warnings) warnings.push(json::Value(w));
    result.set("warnings", std::move(warnings));
  }
  return result;
}

// The target is the call's `path`, else the session's. With neither, the saveAs dialog is
// requested and the answer is `saved`: false, which is not an error, so a caller has to look at
// that value. save_as also ends here once it has a path.
[[nodiscard]] CmdResult<json::Value> save(Session& session, const json::Value& params) {
  std::string target;
  if (auto path = p::str(params, "path")) {
    target = std::string(*path);
  } else if (session.path) {
    target = *session.path;
  } else {
    session.request_ui(json::Value::object({{"open", json::Value("saveAs")}}));
    return json::Value::object({{"saved", json::Value(false)}});
  }

  // A new password is checked before anything changes; it and the stamp
  // are kept only when the file is written.
  std::optional<io::Password> new_password;
  // Missing and null both mean no new password, and the session's own is used. An empty string is
  // refused here, although encrypt takes it as a removal.
  if (const json::Value* pw = member(params, "password"); pw && !pw->is_null()) {
    const std::string* text = pw->as_string();
    if (!text || text->empty()) {
      return std::unexpected(
          CmdError::bad_params("`password` must be a non-empty string (file.encrypt removes a password)"));
    }
    // An error and not a silent skip, since a caller who gave a password would otherwise take the
    // plain copy for an encrypted one.
    if (!io::can_encrypt(target)) {
      return std::unexpected(
          CmdError::bad_params("only Word documents (.docx, .docm, .dotx, .dotm) can be saved with a password"));
    }
    if (auto ok = docx::crypt::check_password(*text); !ok) {
      return std::unexpected(CmdError::bad_params(ok.error().to_string()));
    }
    new_password.emplace(*text);
  }

  // The stamp has to be in the document before it is written, so the properties are copied first;
  // a copy taken after stamp_save could not undo it.
  const doc::CoreProps before = session.doc.core;
  session.stamp_save();
  // This view may point into `new_password`, so that object must stay in place until the write is
  // over and is moved into the session only afterwards.
  std::optional<std::string_view> password = new_password ? std::optional(new_password->text()) : password_text(session);
  auto saved = io::save_path_with(session.files, target, session.doc, password, markup_of(session, params));
  if (!saved) {
    // A failed save changes nothing: the document's properties and the
    // session's password stay as they were.
    session.doc.core = before;
    return std::unexpected(CmdError::failed(saved.error()));
  }
  if (new_password) session.password = std::move(new_password);

  // Having a password is not enough: with one set, a save to "a.docx" reports true and a save to
  // "a.pdf" reports false, because that format takes no password here.
  const bool encrypted = session.password && io::can_encrypt(target);
  if (keeps_as_current(target)) {
    session.path = target;
    session.dirty = false;
  }
  json::Value result = json::Value::object();
  result.set("saved", json::Value(true));
  result.set("path", json::Value(target));
  result.set("encrypted", json::Value(encrypted));
  add_warnings(result, saved->warnings);
  return result;
}

// Unlike save, this does not fall back on the session's path: without `path` the dialog is
// requested even when the document already has a file.
[[nodiscard]] CmdResult<json::Value> save_as(Session& session, const json::Value& params) {
  if (p::str(params, "path")) return save(session, params);
  session.request_ui(json::Value::object({{"open", json::Value("saveAs")}}));
  return json::Value::object({{"saved", json::Value(false)}});
}

// Changes only what later saves will use; no file is written here. A missing `password` is an
// error, so a removal has to be asked for with null or "".
[[nodiscard]] CmdResult<json::Value> encrypt(Session& session, const json::Value& params) {
  static constexpr std::string_view MESSAGE = "`password` must be a string, or null to remove the password";
  const json::Value* pw = member(params, "password");
  if (!pw || !(pw->is_null() || pw->is_string())) return std::unexpected(CmdError::bad_params(std::string(MESSAGE)));
  // Stays nullopt for null and for "", so both compare equal to a session that has no password.
  std::optional<std::string_view> wanted;
  if (pw->is_string() && !pw->string_value().empty()) {
    // The same check as in save, made before the session is touched, so a refused password leaves
    // the earlier one in force.
    if (auto ok = docx::crypt::check_password(pw->string_value()); !ok) {
      return std::unexpected(CmdError::bad_params(ok.error().to_string()));
    }
    wanted = pw->string_value();
  }
  const std::optional<std::string_view> current = password_text(session);
  // The optionals compare by content. Setting "a" over "a", or removing a password where there is
  // none, therefore changes nothing and does not make the document dirty.
  if (wanted != current) {
    // `current` is a view of this text and must not be read from here on.
    if (session.password) session.password->wipe();
    if (wanted) {
      session.password.emplace(*wanted);
    } else {
      session.password.reset();
    }
    // The file on disk keeps its old state until the next save, so the change counts as unsaved.
    session.dirty = true;
  }
  return json::Value::object({{"encrypted", json::Value(session.password.has_value())}});
}

[[nodiscard]] CmdResult<json::Value> export_pdf(Session& session, const json::Value& params) {
  auto path = p::req_str(params, "path");
  if (!path) return std::unexpected(path.error());
  std::string target(*path);
  // Lower case is used for the test only, and the name keeps its own. "Report.PDF" stays as it is,
  // "report" becomes "report.pdf" and "report.docx" becomes "report.docx.pdf".
  if (!ascii::to_lower(target).ends_with(".pdf")) target = fmt::format("{}.pdf", target);
  const bool markup = markup_of(session, params);
  // No password is passed, even when the session has one, and the document is not stamped as it is
  // in save.
  auto saved = io::save_path_with(session.files, target, session.doc, std::nullopt, markup);
  if (!saved) return std::unexpected(CmdError::failed(saved.error()));
  json::Value result = json::Value::object({{"path", json::Value(target)}, {"markup", json::Value(markup)}});
  add_warnings(result, saved->warnings);
  return result;
}

[[nodiscard]] CmdResult<json::Value> export_png(Session& session, const json::Value& params) {
  auto path = p::req_str(params, "path");
  if (!path) return std::unexpected(path.error());
  std::string target(*path);
  if (!ascii::to_lower(target).ends_with(".png")) target = fmt::format("{}.png", target);
  const uint64_t page = p::u64(params, "page").value_or(1);
  // Callers count pages from 1 and io::page_png is given an index from 0, so page 3 becomes 2.
  // Zero is refused first because page - 1 is unsigned and would wrap round to a huge index.
  if (page == 0) return std::unexpected(CmdError::bad_params("`page` counts from 1"));
  const float scale = p::f32(params, "scale").value_or(io::PNG_SAVE_SCALE);
  const bool markup = markup_of(session, params);
  // A path that may not be written is refused before the page is drawn.
  if (session.files.confined()) {
    // Only a test: the place found is dropped, and the write below is given the target again.
    if (auto place = session.files.place_for_write(target); !place)
      return std::unexpected(CmdError::failed(std::move(place).error().text));
  }
  auto png = io::page_png(session.doc, size_t(page - 1), scale, markup);
  if (!png) return std::unexpected(CmdError::failed(png.error()));
  // Through the safe writer: the target is replaced whole or left alone.
  if (auto wrote = session.files.write(target, png->bytes); !wrote)
    return std::unexpected(CmdError::failed(std::move(wrote).error()));
  json::Value result = json::Value::object({{"path", json::Value(target)},
                                            {"page", json::Value(page)},
                                            {"markup", json::Value(markup)},
                                            {"bytes", json::Value(static_cast<uint64_t>(png->bytes.size()))}});
  add_warnings(result, png->warnings);
  return result;
}

[[nodiscard]] CmdResult<json::Value> print_markup(Session& session, const json::Value& params) {
  // With `value` the preference is set, without it the preference flips, so two calls without it
  // cancel out. It lives in the session's preferences and not in the document, so dirty stays as
  // it is. markup_of reads it for later saves and exports.
  if (auto v = p::boolean(params, "value")) {
    session.prefs.print_markup = *v;
  } else {
    session.prefs.print_markup = !session.prefs.print_markup;
  }
  return json::Value::object({{"value", json::Value(session.prefs.print_markup)}});
}

// Only requests the dialog; no page is laid out or printed here.
[[nodiscard]] CmdResult<json::Value> print(Session& session, const json::Value&) {
  session.request_ui(json::Value::object({{"open", json::Value("print")}}));
  return sel_result(session);
}

// Only requests the close. The document, its path and the dirty flag stay, so unsaved changes are
// still there when the request is handled.
[[nodiscard]] CmdResult<json::Value> close(Session& session, const json::Value&) {
  session.request_ui(json::Value::object({{"close", json::Value(true)}}));
  return sel_result(session);
}

constexpr std::string_view AGENTS = "Agents";

// The size is part of the type, so the number changes together with the rows, as does the count
// named in the header. The help text is what a caller learns about the parameters and must follow
// its handler. The two rows with `true` and a further entry, file.properties and document.setText,
// edit the document that is already open.
const std::array<CommandSpec, 20> SPECS = {{
    {"file.new", "New", "File", "Mod+N", R"~({"template"?: "blank|sample|letter|resume|report"})~", always,
     new_document, false},
    {"file.open", "Open", "File", "Mod+O / Mod+F12",
     R"~({"path": string, "data"?: base64 (the file's bytes; `path` then only names it), "password"?: string (for a password-protected Word document)})~",
     always, open, false},
    {"file.save", "Save", "File", "Mod+S / Shift+F12",
     R"~({"path"?: string, "password"?: string (encrypt this and later saves with it, as file.encrypt does), "markup"?: bool (Print Markup for a PDF, PNG, HTML, Markdown or text copy: comments shown; default file.printMarkup)})~",
     always, save, false},
    {"file.saveAs", "Save As", "File", "F12", R"~({"path": string, "password"?: string, "markup"?: bool (as file.save)})~",
     always, save_as, false},
    {"file.encrypt", "Encrypt with Password", "File › Info › Protect Document", "",
     R"~({"password": string (Word documents are saved encrypted with it) | null or "" (saved unencrypted)})~", always,
     encrypt, false},
    {"file.exportPdf", "Export PDF", "File › Export", "",
     R"~({"path": string, "markup"?: bool (Print Markup: tracked changes marked up and each page scaled down beside the comments in balloons; default file.printMarkup)})~",
     always, export_pdf, false},
    {"file.exportPng", "Export Page as PNG", "File › Export", "",
     R"~({"path": string, "page"?: n (1-based), "scale"?: px per pt, "markup"?: bool (the page with its comments in balloons beside it; default file.printMarkup)})~",
     always, export_png, false},
    {"file.printMarkup", "Print Markup", "File › Print", "",
     R"~({"value"?: bool (omit to toggle)} — PDFs, prints and copies show comments (balloons beside each page; a list at the end of HTML, Markdown and text) and tracked changes)~",
     always, print_markup, false},
    {"file.printPdf", "Print to PDF", "File › Print", "",
     R"~({"path": string, "range"?: "all" | "current" | "selection" (the pages the selection touches) | "custom", "pages"?: "1-3,5" (implies custom), "parity"?: "all" | "odd" | "even", "copies"?: 1-999, "collate"?: bool (default true)})~",
     always, print::print_pdf_to_file, false},
    {"file.print", "Print", "File", "Mod+P / Mod+Shift+F12 / Mod+F2", "{}", always, print, false},
    {"file.close", "Close", "File", "Mod+W / Mod+F4", "{}", always, close, false},
    {"file.properties", "Properties", "File › Info", "",
     R"~({"title"?, "subject"?, "author"?, "keywords"?, "comments"?, "category"?, "custom"?: {name: string | null (removes)}})~",
     always, properties, true, outside(Untracked::Settings)},
    {"file.info", "Info", "File", "", "{}", always, info, false},
    {"file.setAuthor", "User Name", "File › Options › General", "",
     R"~({"name": string (author of new tracked changes and comments)})~", always, set_author, false},
    {"document.inspect", "Inspect Document", AGENTS, "", R"~({"text"?: bool})~", always, inspect, false},
    {"document.text", "Document Text", AGENTS, "", R"~({"story"?: Story})~", always, document_text, false},
    {"document.paragraph", "Paragraph Details", AGENTS, "", R"~({"path": [n], "story"?: Story})~", always, paragraph,
     false},
    {"document.selection", "Selection", AGENTS, "", "{}", always, selection, false},
    {"document.layout", "Layout Summary", AGENTS, "", "{}", always, layout_summary, false},
    {"document.setText", "Replace Document Text", AGENTS, "", R"~({"text": string})~", always, set_text, true, refused("replacing the whole text")},
}};

}  // namespace

// The span points at a namespace-level array, so it stays valid for the whole run and callers need
// not copy the rows.
std::span<const CommandSpec> specs() { return SPECS; }

}  // namespace brivel::engine::cmd::file
