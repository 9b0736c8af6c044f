/*
 * Describes the tools to the client and carries out calls to them through the back end. call_tool
 * picks a branch by name; tools that stand for a document command go through exec, which packs the
 * command id and its parameters into "engine.execute", while the others call a back-end method of
 * their own. The outcomes are turned by wrap or picture into a ToolResult, so a back-end failure
 * reaches the client as text flagged isError. The definitions and the branches of call_tool are
 * tied only by the tool's name, so a new tool needs both.
 */
#include "mcp/tools.h"

#include "base/ascii.h"
#include "unicode/properties.h"

#include <utility>

#include <fmt/core.h>

namespace brivel::mcp {

// The message is ordinary text content; only the flag tells the client that the call failed.
ToolResult ToolResult::error(std::string text) {
  ToolResult r;
  r.content.push_back(json::Value::object({{"type", json::Value("text")}, {"text", json::Value(std::move(text))}}));
  r.is_error = true;
  return r;
}

// The value is sent as indented JSON inside a text item, not as a nested JSON structure. is_error
// keeps its default.
ToolResult ToolResult::json(const json::Value& value) {
  ToolResult r;
  r.content.push_back(json::Value::object({{"type", json::Value("text")}, {"text", json::Value(value.to_pretty())}}));
  return r;
}

// Yields two content items, the picture first and then its facts as compact JSON text.
// `png_base64` has to be encoded already, as it is placed in the item unchanged.
ToolResult ToolResult::image(std::string png_base64, const json::Value& facts) {
  ToolResult r;
  r.content.push_back(json::Value::object({{"type", json::Value("image")},
                                           {"data", json::Value(std::move(png_base64))},
                                           {"mimeType", json::Value("image/png")}}));
  r.content.push_back(json::Value::object({{"type", json::Value("text")}, {"text", json::Value(facts.to_compact())}}));
  return r;
}

// Copies the content, so the result stays usable afterwards. isError is written even when it is
// false.
json::Value ToolResult::to_value() const {
  return json::Value::object({{"content", json::Value(json::Array(content))}, {"isError", json::Value(is_error)}});
}

namespace {

// --- the schema builders ------------------------------------------------------

using Members = std::initializer_list<json::Member>;

// A string property for a tool's input schema. The schemas only inform the client: call_tool does
// not check arguments against them, and each handler tests the members it reads.
json::Value s(std::string_view description) {
  return json::Value::object({{"type", json::Value("string")}, {"description", json::Value(description)}});
}

// Uses the JSON Schema type "number", which admits fractions, so one helper serves both a page
// number and a scale such as 1.5.
json::Value n(std::string_view description) {
  return json::Value::object({{"type", json::Value("number")}, {"description", json::Value(description)}});
}

json::Value boolean() { return json::Value::object({{"type", json::Value("boolean")}}); }

json::Value object_property(std::string_view description) {
  return json::Value::object({{"type", json::Value("object")}, {"description", json::Value(description)}});
}

// Builds a tool's whole input schema. `required` is written even when it is empty, and its names
// should repeat keys of `properties`; nothing here compares the two.
json::Value obj(Members properties, std::initializer_list<std::string_view> required) {
  json::Value names = json::Value::array();
  for (std::string_view name : required) names.push(json::Value(name));
  return json::Value::object(
      {{"type", json::Value("object")}, {"properties", json::Value::object(properties)}, {"required", names}});
}

// A named type rather than a plain bool, so that each entry in the tool table says in words
// whether it changes anything.
enum class Access : bool { Changes, ReadOnly };

// `access` ends up only as a hint to the client. It has no effect on how call_tool runs the tool,
// so it must be kept in step with what the handler does.
json::Value tool(std::string_view name, std::string_view title, std::string_view description, json::Value schema,
                 Access access) {
  json::Value annotations = json::Value::object({{"title", json::Value(title)},
                                                 {"readOnlyHint", json::Value(access == Access::ReadOnly)},
                                                 {"openWorldHint", json::Value(false)}});
  return json::Value::object({{"name", json::Value(name)},
                              {"title", json::Value(title)},
                              {"description", json::Value(description)},
                              {"inputSchema", std::move(schema)},
                              {"annotations", std::move(annotations)}});
}

// Called once, by tool_definitions. The schema for the batch tool's array is put together first
// because the builders above cover only flat properties.
json::Value build_definitions() {
  // One element of the batch tool's `commands`: the same command and params pair that the execute
  // tool takes, with only the command required.
  const json::Value batch_items = json::Value::object(
      {{"type", json::Value("object")},
       {"properties", json::Value::object({{"command", json::Value::object({{"type", json::Value("string")}})},
                                           {"params", json::Value::object({{"type", json::Value("object")}})}})},
       {"required", json::Value::array({json::Value("command")})}});
  const json::Value commands = json::Value::object({{"type", json::Value("array")}, {"items", batch_items}});
  using enum Access;
  // Each first argument must equal the name tested in call_tool, and the property keys must equal
  // those its handler reads; a mismatch would advertise something that is not acted on.
  return json::Value::array({
      tool("list_commands", "List commands",
           "Every Brivel command: id, label, ribbon location, shortcut and params. Filter with `query`.",
           obj({{"query", s("Case-insensitive filter on id/label/location")}}, {}), ReadOnly),
      tool("execute", "Run a command",
           R"(Run one command by id with params, e.g. {command:"format.bold"} or {command:"insert.table", params:{rows:3, cols:4}}.)",
           obj({{"command", s("Command id")}, {"params", object_property("Command parameters")}}, {"command"}),
           Changes),
      tool("batch", "Run several commands", "Run commands in order; stops at the first error unless keepGoing.",
           obj({{"commands", commands}, {"keepGoing", boolean()}}, {"commands"}), Changes),
      tool("new_document", "New document", "Start a document: blank, sample, letter, resume or report.",
           obj({{"template", s("blank|sample|letter|resume|report")}}, {}), Changes),
      tool("open_document", "Open",
           "Open a .docx, .doc, .odt, .rtf, .md, .tex, .html, .txt or .json file, or any other text file (.m3u, "
           ".log, .ini…) as plain text.",
           obj({{"path", s("File path")}}, {"path"}), Changes),
      tool("save_document", "Save", "Save (format from the extension: docx, pdf, odt, rtf, html, md, tex, txt, png).",
           obj({{"path", s("File path; omit to save in place")}}, {}), Changes),
      tool("type_text", "Type text",
           "Type at the caret (replacing the selection). Use \\n... for line breaks inside text; use execute "
           "text.newParagraph for new paragraphs, or `paragraphs: true` to split lines into paragraphs.",
           obj({{"text", s("Text")}, {"paragraphs", boolean()}}, {"text"}), Changes),
      tool("select_text", "Select text", "Select the n-th occurrence of some text.",
           obj({{"text", s("Text to find")}, {"occurrence", n("1-based")}}, {"text"}), Changes),
      tool("get_text", "Document text", "Plain text of the document body.", obj({}, {}), ReadOnly),
      tool("inspect_document", "Inspect document",
           "Structure: blocks with text, styles, formatting runs, lists, tables, sections, parts, selection, pages.",
           obj({}, {}), ReadOnly),
      tool("render_page", "Render page", "Render a page to PNG to look at the result.",
           obj({{"page", n("1-based page")}, {"scale", n("Pixels per point (default 1)")}}, {}), ReadOnly),
      tool("parity", "Feature parity", "Brivel's command coverage of the word-processor feature catalog.", obj({}, {}),
           ReadOnly),
      tool("screenshot", "Screenshot app", "Screenshot of the whole Brivel window (desktop app only).", obj({}, {}),
           ReadOnly),
      tool("click", "Click", "Click at window coordinates (desktop app only).",
           obj({{"x", n("x")}, {"y", n("y")}, {"count", n("1-3 clicks")}, {"shift", boolean()}, {"cmd", boolean()}},
               {"x", "y"}),
           Changes),
      tool("key", "Press key", R"(Press a key with modifiers (desktop app only), e.g. {key:"B", cmd:true}.)",
           obj({{"key", s("Key name")}, {"shift", boolean()}, {"alt", boolean()}, {"cmd", boolean()}}, {"key"}),
           Changes),
      tool("ui_inspect", "Inspect UI", "UI state: tab, panes, dialog, page rectangles on screen, caret (desktop app only).",
           obj({}, {}), ReadOnly),
  });
}

// --- calling -----------------------------------------------------------------

const json::Value* member(const json::Value& args, std::string_view key) { return args.get(key); }

// The member when it is a string, else `fallback`.
json::Value string_or(const json::Value& args, std::string_view key, std::string_view fallback) {
  // A member of another type is replaced without an error: {"template": 5} gives the same result
  // as leaving the template out.
  const json::Value* v = member(args, key);
  return v && v->is_string() ? *v : json::Value(fallback);
}

// The member of whatever type, else `fallback`.
json::Value member_or(const json::Value& args, std::string_view key, json::Value fallback) {
  // The type is not checked here, so a value of an unexpected type goes on to the back end as the
  // client sent it.
  const json::Value* v = member(args, key);
  return v ? *v : std::move(fallback);
}

// The single route for document commands such as "file.save" or "text.insert". Methods like
// "document.inspect" or "ui.render" are not commands and are called on the back end directly.
[[nodiscard]] Result<json::Value> exec(Backend& backend, std::string_view id, json::Value params) {
  return backend.call("engine.execute",
                      json::Value::object({{"command", json::Value(id)}, {"params", std::move(params)}}));
}

// Turns a back-end outcome into a tool result; an error keeps only its text, and its code is
// dropped.
ToolResult wrap(const Result<json::Value>& outcome) {
  if (!outcome) return ToolResult::error(outcome.error().text);
  return ToolResult::json(*outcome);
}

// The picture is expected as a non-empty string in the member "png". A reply that succeeded but
// lacks one becomes a tool error, so the client is not sent an empty image.
ToolResult png_result(const json::Value& reply, const json::Value& facts) {
  const json::Value* png = reply.get("png");
  if (png && png->is_string() && !png->string_value().empty()) return ToolResult::image(png->string_value(), facts);
  return ToolResult::error("the reply carried no picture");
}

ToolResult picture(const Result<json::Value>& reply, std::initializer_list<std::string_view> fact_names) {
  if (!reply) return ToolResult::error(reply.error().text);
  json::Value facts = json::Value::object();
  // A fact that the reply lacks is stored as null, so the text beside the picture has the same
  // keys each time. render_page, for example, lists width, height and pages.
  for (std::string_view name : fact_names) facts.set(name, member_or(*reply, name, json::Value()));
  return png_result(*reply, facts);
}

// Lower-cased with the full Unicode mapping, so "É" finds "é" and "SS"
// the lower-cased "ss".
bool matches(const json::Value& entry, std::string_view query) {
  // `query` must be lower-cased already, since only the entry's side is converted here. Members
  // that are missing or not strings are passed over.
  for (std::string_view key : {"id", "label", "location"}) {
    const json::Value* v = entry.get(key);
    if (v && v->is_string() && unicode::to_lower(v->string_value()).find(query) != std::string::npos) return true;
  }
  return false;
}

ToolResult list_commands(Backend& backend, const json::Value& args) {
  const json::Value* query_value = member(args, "query");
  // Lower-cased once, before the loop. Without a string `query` this stays empty and the filter
  // below keeps each entry.
  const std::string query =
      query_value && query_value->is_string() ? unicode::to_lower(query_value->string_value()) : std::string();
  Result<json::Value> reply = backend.call("engine.commands", json::Value::object());
  if (!reply) return ToolResult::error(reply.error().text);
  const json::Array* list = reply->as_array();
  // A reply that is not an array cannot be filtered, so it is passed on whole.
  if (!list) return ToolResult::json(*reply);
  json::Value kept = json::Value::array();
  for (const json::Value& entry : *list) {
    // Entries that are not objects have nothing to search: they appear in the unfiltered list but
    // are left out once a query is given.
    if (query.empty() || (entry.is_object() && matches(entry, query))) kept.push(entry);
  }
  return ToolResult::json(kept);
}

// Runs the commands one after another and records an entry for each one tried. If the second of
// three fails, the result is an error holding two entries; with keepGoing it is a normal result
// holding three, the second with "ok" false.
ToolResult batch(Backend& backend, const json::Value& args) {
  const json::Value* keep_going_value = member(args, "keepGoing");
  const bool keep_going = keep_going_value && keep_going_value->as_bool() == true;
  const json::Value* commands = member(args, "commands");
  json::Value results = json::Value::array();
  // Commands that are missing or not an array skip the loop and give an empty list of results.
  if (const json::Array* list = commands ? commands->as_array() : nullptr) {
    for (const json::Value& element : *list) {
      const json::Value* command_value = element.get("command");
      // An element without a string command is still sent and recorded, not skipped, so the n-th
      // result belongs to the n-th command.
      const std::string command =
          command_value && command_value->is_string() ? command_value->string_value() : std::string();
      Result<json::Value> outcome = exec(backend, command, member_or(element, "params", json::Value::object()));
      if (outcome) {
        results.push(json::Value::object(
            {{"command", json::Value(command)}, {"ok", json::Value(true)}, {"result", std::move(*outcome)}}));
        continue;
      }
      results.push(json::Value::object({{"command", json::Value(command)},
                                        {"ok", json::Value(false)},
                                        {"error", json::Value(outcome.error().text)}}));
      if (!keep_going) {
        // The error text is the list of results so far as JSON, which lets the client see what had
        // already taken effect before the failure. Earlier commands are not undone.
        ToolResult stopped = ToolResult::error(results.to_compact());
        return stopped;
      }
    }
  }
  return ToolResult::json(results);
}

[[nodiscard]] Result<json::Value> save_document(Backend& backend, const json::Value& args) {
  const json::Value* path = member(args, "path");
  // Without a string path the command gets no parameters at all, which is how the tool asks to
  // save in place.
  if (!path || !path->is_string()) return exec(backend, "file.save", json::Value::object());
  const std::string& text = path->string_value();
  const size_t dot = text.rfind('.');
  // Takes what follows the last dot, so "a.b.png" gives "png". A path with no dot is compared as a
  // whole.
  const std::string_view extension = dot == std::string::npos ? std::string_view(text) : std::string_view(text).substr(dot + 1);
  // PNG is the one format with a command of its own, and the comparison ignores ASCII case:
  // "out.PNG" goes to file.exportPng. For other extensions file.save receives just the path.
  if (ascii::to_lower(extension) == "png") {
    return exec(backend, "file.exportPng", json::Value::object({{"path", *path}}));
  }
  return exec(backend, "file.save", json::Value::object({{"path", *path}}));
}

// Without `paragraphs` the text goes to the back end in one insert, line feeds included. With it,
// the text is cut at line feeds and a new paragraph is started between the pieces.
[[nodiscard]] Result<json::Value> type_text(Backend& backend, const json::Value& args) {
  const json::Value* text_value = member(args, "text");
  const std::string text = text_value && text_value->is_string() ? text_value->string_value() : std::string();
  const json::Value* paragraphs = member(args, "paragraphs");
  const auto insert = [&](std::string_view line) {
    return exec(backend, "text.insert", json::Value::object({{"text", json::Value(line)}, {"raw", json::Value(true)}}));
  };
  if (!(paragraphs && paragraphs->as_bool() == true)) return insert(text);

  // Begins as a success, so an empty text with `paragraphs` set runs no command and still succeeds
  // with a null result.
  Result<json::Value> outcome = json::Value();
  size_t start = 0;
  // For "a", two line feeds and "b", the commands are: insert "a", new paragraph, new paragraph,
  // insert "b". The empty middle line adds a paragraph but no insert.
  for (bool first = true;; first = false) {
    const size_t end = text.find('\n', start);
    // On the last line `end` is npos, which as a count means the rest of the text. After a
    // trailing line feed `start` equals the text's size, which substr allows, and the line is
    // empty.
    const std::string_view line = std::string_view(text).substr(start, end == std::string::npos ? end : end - start);
    if (!first) outcome = exec(backend, "text.newParagraph", json::Value::object());
    // A failed paragraph break does not stop the line's own text; the line's
    // last outcome decides whether to go on.
    if (!line.empty()) outcome = insert(line);
    // A failed line ends the loop and its error is returned; the lines typed before it stay in the
    // document.
    if (!outcome || end == std::string::npos) break;
    start = end + 1;
  }
  // Only the last command's outcome is returned, not one for each line.
  return outcome;
}

}  // namespace

const json::Value& tool_definitions() {
  // Built on the first call and shared from then on. Initialisation of a local static is
  // thread-safe, and the reference stays valid until the program ends.
  static const json::Value definitions = build_definitions();
  return definitions;
}

// Runs one tool and reports each failure inside the ToolResult, so dispatch needs no error path
// for it. Names are compared exactly, including case.
ToolResult call_tool(Backend& backend, std::string_view name, const json::Value& arguments) {
  // Arguments that are not an object read as an empty one.
  static const json::Value EMPTY = json::Value::object();
  const json::Value& args = arguments.is_object() ? arguments : EMPTY;

  if (name == "list_commands") return list_commands(backend, args);
  if (name == "execute") {
    const json::Value* command = member(args, "command");
    // Tested here so that the client is told which argument is missing, before anything reaches
    // the back end.
    if (!command || !command->is_string()) return ToolResult::error("missing `command`");
    return wrap(exec(backend, command->string_value(), member_or(args, "params", json::Value::object())));
  }
  if (name == "batch") return batch(backend, args);
  if (name == "new_document") {
    return wrap(exec(backend, "file.new", json::Value::object({{"template", string_or(args, "template", "blank")}})));
  }
  if (name == "open_document") {
    return wrap(exec(backend, "file.open", json::Value::object({{"path", string_or(args, "path", "")}})));
  }
  if (name == "save_document") return wrap(save_document(backend, args));
  if (name == "type_text") return wrap(type_text(backend, args));
  if (name == "select_text") {
    // `occurrence` counts from 1, so leaving it out selects the first match.
    return wrap(exec(backend, "select.text",
                     json::Value::object({{"text", string_or(args, "text", "")},
                                          {"occurrence", member_or(args, "occurrence", json::Value(1))}})));
  }
  // The text comes from a document command, whereas the structure in the next branch comes from a
  // back-end method of its own; hence exec here and a direct call there.
  if (name == "get_text") return wrap(exec(backend, "document.text", json::Value::object()));
  if (name == "inspect_document") return wrap(backend.call("document.inspect", json::Value::object()));
  if (name == "render_page") {
    // The defaults are the first page at one pixel per point, and they must stay in line with the
    // property descriptions in build_definitions.
    json::Value params = json::Value::object({{"page", member_or(args, "page", json::Value(1))},
                                              {"scale", member_or(args, "scale", json::Value(1.0))}});
    return picture(backend.call("ui.render", std::move(params)), {"width", "height", "pages"});
  }
  if (name == "parity") return wrap(backend.call("ui.parity", json::Value::object()));
  // Shares picture with render_page but asks for no page count, as the picture shows the window
  // rather than a page.
  if (name == "screenshot") return picture(backend.call("ui.screenshot", json::Value::object()), {"width", "height"});
  if (name == "click") return wrap(backend.call("ui.click", arguments));
  if (name == "key") return wrap(backend.call("ui.key", arguments));
  if (name == "ui_inspect") return wrap(backend.call("ui.inspect", json::Value::object()));
  // An unknown tool is a failed result, not a JSON-RPC error; only an unknown method gets "method
  // not found" from dispatch.
  return ToolResult::error(fmt::format("unknown tool `{}`", name));
}

}  // namespace brivel::mcp
