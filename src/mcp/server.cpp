/*
 * Turns lines of JSON-RPC text into back-end work and lines of reply. serve reads a line while it
 * holds the input lock, handle_line checks and parses it, handle tells requests from notifications
 * and responses, and dispatch runs the method asked for. A failing method returns an RpcError
 * without knowing the request's id; handle adds the id when it builds the error object. The order
 * inside handle_line matters: the bytes are checked as UTF-8 before they are trimmed, because trim
 * decodes code points from both ends.
 */
#include "mcp/server.h"

#include "mcp/tools.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"
#include "json/reader.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/core.h>

namespace brivel::mcp {

namespace server {

// Callers pass a null `id` where the message's own cannot be used: an unparsable line, a message
// that is not an object, or an id of the wrong type.
json::Value error(json::Value id, int64_t code, std::string_view message) {
  return json::Value::object(
      {{"jsonrpc", json::Value("2.0")},
       {"id", std::move(id)},
       {"error", json::Value::object({{"code", json::Value(code)}, {"message", json::Value(message)}})}});
}

namespace {

// Versions that handshake agrees to when the client names one of them exactly. PROTOCOL_VERSION is
// the answer to any other request, so it belongs in this list too.
constexpr std::array<std::string_view, 3> KNOWN_VERSIONS = {"2025-06-18", "2025-03-26", "2024-11-05"};

constexpr std::string_view DOCS_URL = "https://brivel.org/docs";
constexpr std::string_view CONTACT_URL = "https://brivel.org/contact";
constexpr std::string_view HOME_URL = "https://brivel.org";

// Opens the instructions that handshake sends. It names tools such as list_commands and
// render_page, so renaming one in tools.cpp means changing this text as well.
constexpr std::string_view GUIDE =
    "Brivel is a word processor. "
    "Every action is a command: find ids and parameters with list_commands and run them with execute (or several "
    "with batch). "
    R"(Positions are {story:"body", path:[block,(row,cell,block)...], off:byteOffset}. )"
    R"(Typical flow: new_document → type_text "Hello" → execute text.newParagraph → execute para.style )"
    R"({style:"Heading 1"} → select_text {text:"Hello"} → execute format.bold → inspect_document to verify → )"
    R"(render_page to look at the result → save {path:"out.docx"}.)";

}  // namespace

// Picks the version by exact match: a client asking for "2024-11-05" gets "2024-11-05", while one
// asking for "2023-01-01", or sending no string at all, gets PROTOCOL_VERSION.
json::Value handshake(const json::Value& params, std::string_view backend_description) {
  std::string_view version = PROTOCOL_VERSION;
  const json::Value* asked = params.get("protocolVersion");
  if (asked && asked->is_string()) {
    for (std::string_view known : KNOWN_VERSIONS) {
      // Takes the constant from the table rather than the client's string, so the view does not
      // depend on how long `params` lives.
      if (asked->string_value() == known) version = known;
    }
  }
  std::string instructions = fmt::format("{} Backend: {}. Community: {} · {} · {}", GUIDE, backend_description,
                                         CONTACT_URL, DOCS_URL, HOME_URL);
  return json::Value::object({
      {"protocolVersion", json::Value(version)},
      {"capabilities", json::Value::object({{"tools", json::Value::object()}, {"resources", json::Value::object()}})},
      {"serverInfo", json::Value::object({{"name", json::Value("brivel")},
                                          {"title", json::Value("Brivel")},
                                          {"version", json::Value("0.5.0")},
                                          {"websiteUrl", json::Value(DOCS_URL)}})},
      {"instructions", json::Value(std::move(instructions))},
  });
}

}  // namespace server

namespace {

// A method's failure as a JSON-RPC error.
struct RpcError {
  // Copied unchanged into the reply's error object by handle.
  int64_t code;
  std::string message;
};

using Reply = std::expected<json::Value, RpcError>;

constexpr int64_t PARSE_ERROR = -32700;
constexpr int64_t INVALID_REQUEST = -32600;
constexpr int64_t METHOD_NOT_FOUND = -32601;
constexpr int64_t INVALID_PARAMS = -32602;
constexpr int64_t INTERNAL_ERROR = -32603;
// Used for a well-formed `uri` that names no resource here; a missing or non-string one is
// INVALID_PARAMS instead.
constexpr int64_t RESOURCE_NOT_FOUND = -32002;

// The two URIs are both advertised by resource_list and compared byte for byte in read_resource,
// so a new resource needs an entry in each.
constexpr std::string_view DOCUMENT_URI = "brivel://document";
constexpr std::string_view COMMANDS_URI = "brivel://commands";

json::Value resource_list() {
  const auto resource = [](std::string_view uri, std::string_view name, std::string_view title,
                           std::string_view description) {
    // The MIME type has to agree with the one read_resource puts on the content it returns.
    return json::Value::object({{"uri", json::Value(uri)},
                                {"name", json::Value(name)},
                                {"title", json::Value(title)},
                                {"description", json::Value(description)},
                                {"mimeType", json::Value("application/json")}});
  };
  return json::Value::object(
      {{"resources",
        json::Value::array(
            {resource(DOCUMENT_URI, "document", "Active document",
                      "Blocks, text, formatting, sections, parts and selection of the document (document.inspect)"),
             resource(COMMANDS_URI, "commands", "Commands",
                      "Every command: id, label, ribbon location, shortcut, params, enabled (engine.commands)")})}});
}

// Maps the URI to a back-end method that takes no parameters, then returns that method's JSON as
// text inside a one-element "contents" array.
[[nodiscard]] Reply read_resource(Backend& backend, const json::Value& params) {
  const json::Value* uri_value = params.get("uri");
  if (!uri_value || !uri_value->is_string()) return std::unexpected(RpcError{INVALID_PARAMS, "missing `uri`"});
  const std::string& uri = uri_value->string_value();
  std::string_view method;
  if (uri == DOCUMENT_URI) {
    method = "document.inspect";
  } else if (uri == COMMANDS_URI) {
    method = "engine.commands";
  } else {
    return std::unexpected(RpcError{RESOURCE_NOT_FOUND, fmt::format("resource not found: {}", uri)});
  }
  Result<json::Value> reply = backend.call(method, json::Value::object());
  // Unlike a failing tool, a back-end failure here becomes a JSON-RPC error, since a resource
  // result has no isError flag to carry it.
  if (!reply) return std::unexpected(RpcError{INTERNAL_ERROR, reply.error().text});
  json::Value content = json::Value::object({{"uri", json::Value(uri)},
                                             {"mimeType", json::Value("application/json")},
                                             {"text", json::Value(reply->to_pretty())}});
  return json::Value::object({{"contents", json::Value::array({std::move(content)})}});
}

// Runs one request and returns its bare result; handle wraps it in the envelope. `params` is a
// null value when the message had none, so each branch checks the members it needs.
[[nodiscard]] Reply dispatch(Backend& backend, std::string_view method, const json::Value& params) {
  if (method == "ping") return json::Value::object();
  if (method == "initialize") return server::handshake(params, backend.describe());
  if (method == "tools/list") return json::Value::object({{"tools", tool_definitions()}});
  if (method == "tools/call") {
    const json::Value* name = params.get("name");
    if (!name || !name->is_string()) return std::unexpected(RpcError{INVALID_PARAMS, "missing tool `name`"});
    const json::Value* arguments = params.get("arguments");
    // Whatever the tool does, this is a successful reply: a failure or an unknown tool name shows
    // up as isError inside the result. Missing arguments are passed as null, which call_tool reads
    // as an empty object.
    return call_tool(backend, name->string_value(), arguments ? *arguments : json::Value()).to_value();
  }
  if (method == "resources/list") return resource_list();
  if (method == "resources/read") return read_resource(backend, params);
  // There are no templates, but an empty list lets a client that asks get a result rather than
  // "method not found".
  if (method == "resources/templates/list") return json::Value::object({{"resourceTemplates", json::Value::array()}});
  return std::unexpected(RpcError{METHOD_NOT_FOUND, fmt::format("method not found: {}", method)});
}

// Sets `length` to the size of the decoded code point whatever the answer, so trim can drop
// exactly that many bytes when it is white space.
bool is_white_space_at(std::string_view text, size_t pos, size_t* length) {
  const unicode::Decoded d = unicode::decode_utf8(text, pos);
  *length = d.len;
  return unicode::is_white_space(d.cp);
}

// Trims Unicode white space at both ends; the line is valid UTF-8.
std::string_view trim(std::string_view line) {
  size_t length = 0;
  while (!line.empty() && is_white_space_at(line, 0, &length)) line.remove_prefix(length);
  // The back end of the line is decoded backwards, because a white space character may take
  // several bytes and cutting one byte at a time would split it.
  while (!line.empty()) {
    const unicode::Decoded d = unicode::decode_utf8_before(line, line.size());
    if (!unicode::is_white_space(d.cp)) break;
    line.remove_suffix(d.len);
  }
  return line;
}

// The decoder reports a malformed sequence as the replacement character. That character may also
// be in the text itself, so it counts as an error only when the bytes at `pos` are not its own
// encoding, EF BF BD.
bool valid_utf8(std::string_view text) {
  static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
  for (size_t pos = 0; pos < text.size();) {
    // ASCII bytes stand for themselves and skip the decoder, which matters for lines of many
    // megabytes.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const unicode::Decoded d = unicode::decode_utf8(text, pos);
    if (d.cp == unicode::REPLACEMENT_CHARACTER && text.substr(pos, 3) != REPLACEMENT) return false;
    pos += d.len;
  }
  return true;
}

// End means the input finished with no byte left to return. A last line that lacks its line feed
// still comes back as Line, or as TooLong.
enum class LineEnd : uint8_t { Line, TooLong, End, Failed };

// Reads one line into `line` without its line feed; the caller holds the
// stream's lock. A line longer than `limit` bytes is read to its end and
// dropped.
LineEnd read_line(std::FILE* in, std::string& line, size_t limit) {
  line.clear();
  bool any = false;
  bool too_long = false;
  for (;;) {
    // The unlocked read avoids taking the stream lock for each byte; it is correct only because
    // serve locks `in` beforehand.
    const int c = getc_unlocked(in);
    if (c == EOF) {
      // A read error wins over a partly read line: those bytes are not handed on as a message.
      if (ferror(in)) return LineEnd::Failed;
      if (!any) return LineEnd::End;
      break;
    }
    any = true;
    if (c == '\n') break;
    // The limit counts a carriage return but not the line feed. With a limit of 3, "abc" plus a
    // line feed passes, while "abc" plus carriage return and line feed is too long.
    if (line.size() >= limit) {
      too_long = true;
      line.clear();
      // Gives the large buffer back at once; the rest of the line is then read and thrown away,
      // which leaves the stream at the start of the next line.
      line.shrink_to_fit();
      continue;
    }
    if (!too_long) line.push_back(static_cast<char>(c));
  }
  if (too_long) return LineEnd::TooLong;
  // Accepts lines ended by carriage return and line feed; only one carriage return is removed.
  if (line.ends_with('\r')) line.pop_back();
  return LineEnd::Line;
}

// A code of 0 means the failed call left no reason behind, so it is reported as EIO rather than as
// a success code.
Error os_error(int code) { return Error{std::strerror(code ? code : EIO), code ? code : EIO}; }

[[nodiscard]] Result<void> write_reply(std::FILE* out, const std::string& reply) {
  // One lock covers the text, its line feed and the flush, so output from another thread using the
  // same stream cannot land inside a reply.
  flockfile(out);
  // Cleared first so that an old errno value is not mistaken for the cause of a failure below.
  errno = 0;
  const size_t written = fwrite(reply.data(), 1, reply.size(), out);
  // The flush is part of success: the client may be waiting for this reply before it sends its
  // next line.
  const bool ok = written == reply.size() && fputc('\n', out) != EOF && fflush(out) == 0;
  // Saved before the unlock and before any other library call can change errno.
  const int code = errno;
  funlockfile(out);
  if (!ok) return std::unexpected(os_error(code));
  return {};
}

}  // namespace

// Takes sole ownership of the back end, which must not be null because handle dereferences it.
Server::Server(std::unique_ptr<Backend> backend) : m_backend(std::move(backend)) {}

std::optional<json::Value> Server::handle(const json::Value& message) {
  if (!message.is_object()) return server::error(json::Value(), INVALID_REQUEST, "message must be an object");
  const json::Value* id = message.get("id");
  const json::Value* method = message.get("method");
  // A message without an id returns before dispatch, so its method is not run either: a
  // "tools/call" sent as a notification changes nothing.
  if (method && method->is_string()) {
    // A notification: never answered, whatever it names.
    if (!id) return std::nullopt;
    if (!id->is_number() && !id->is_string()) {
      return server::error(json::Value(), INVALID_REQUEST, "`id` must be a string or number");
    }
    const json::Value* params = message.get("params");
    Reply reply = dispatch(*m_backend, method->string_value(), params ? *params : json::Value());
    if (!reply) return server::error(*id, reply.error().code, reply.error().message);
    return json::Value::object({{"jsonrpc", json::Value("2.0")}, {"id", *id}, {"result", std::move(*reply)}});
  }
  // A response from the client needs no answer.
  if (message.get("result") || message.get("error")) return std::nullopt;
  return server::error(id ? *id : json::Value(), INVALID_REQUEST, "missing `method`");
}

std::optional<std::string> Server::handle_line(std::string_view line) {
  // Callers other than serve may pass any bytes: text that is not UTF-8 is
  // not JSON either.
  if (!valid_utf8(line)) {
    return server::error(json::Value(), PARSE_ERROR, "parse error: the line is not valid UTF-8").to_compact();
  }
  line = trim(line);
  if (line.empty()) return std::nullopt;
  auto parsed = json::parse(line);
  if (!parsed) {
    return server::error(json::Value(), PARSE_ERROR, fmt::format("parse error: {}", parsed.error().to_string()))
        .to_compact();
  }
  // Null for anything but an array, so a single value takes the short path and is answered without
  // surrounding brackets.
  const json::Array* batch = parsed->as_array();
  if (!batch) {
    std::optional<json::Value> reply = handle(*parsed);
    if (!reply) return std::nullopt;
    return reply->to_compact();
  }
  // An empty batch gets one plain error object, not an array of replies.
  if (batch->empty()) return server::error(json::Value(), INVALID_REQUEST, "empty batch").to_compact();
  json::Value replies = json::Value::array();
  // Replies keep the order of the batch. For a request, a notification and the number 5, the array
  // holds two entries: the request's reply and an error with a null id.
  for (const json::Value& element : *batch) {
    if (std::optional<json::Value> reply = handle(element)) replies.push(std::move(*reply));
  }
  // A batch made only of notifications or responses produces no output line, rather than an empty
  // array.
  if (replies.as_array()->empty()) return std::nullopt;
  return replies.to_compact();
}

Result<void> Server::serve(std::FILE* in, std::FILE* out) {
  // Held across the whole loop, as read_line uses unlocked reads.
  flockfile(in);
  // Kept outside the loop so that its storage can be reused from one line to the next.
  std::string line;
  Result<void> outcome;
  for (;;) {
    std::optional<std::string> reply;
    const LineEnd end = read_line(in, line, MAX_LINE_BYTES);
    if (end == LineEnd::End) break;
    if (end == LineEnd::Failed) {
      // errno is read straight after read_line returns, before another call can overwrite it.
      outcome = std::unexpected(os_error(errno));
      break;
    }
    if (end == LineEnd::TooLong) {
      reply = server::error(json::Value(), PARSE_ERROR,
                            fmt::format("parse error: the line is longer than {} bytes", MAX_LINE_BYTES))
                  .to_compact();
    } else {
      // A line that is not UTF-8 is answered like any malformed line
      // (handle_line gives the parse error): ending the server would lose
      // the open document.
      reply = handle_line(line);
    }
    if (reply) {
      // A failed write ends the loop with its error, since later replies would have no way to
      // reach the client.
      if (outcome = write_reply(out, *reply); !outcome) break;
    }
  }
  // The loop is left only by break, so success and failure both release the lock here.
  funlockfile(in);
  return outcome;
}

}  // namespace brivel::mcp
