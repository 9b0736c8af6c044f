/*
 * Feeds the MCP server literal input lines and compares its replies, mostly byte for byte, with
 * the expected JSON. The first tests hand one line at a time to handle_line through reply_of, with
 * a recording back end behind the server, so that both the reply and the calls it caused can be
 * checked. The tests after them run serve over C streams, where serve_text supplies the input and
 * collects the output, to check line splitting, bad bytes, overlong lines and write errors. Since
 * replies are compared as text, a change of member order, spacing or error wording shows up here.
 */
#include "mcp/server.h"

#include "recording_backend.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace brivel::mcp {
namespace {

using test::j;
using test::RecordingBackend;

// A server over a recording back end whose document.inspect and
// engine.commands answer, and which fails every method named "fail.…".
struct Fixture {
  // Borrowed pointer to the back end that server owns, kept so that a test can read the recorded
  // calls after the move. It is valid only while server lives.
  RecordingBackend* backend;
  // Must stay declared after backend: members are set up in declaration order, and b.get() has to
  // be read before b is moved from. With the two swapped, backend would be null.
  Server server;

  // Delegates so that the new back end has a name in the private constructor, where its raw
  // pointer can be taken before the server takes it over. Methods other than document.inspect,
  // engine.execute included, get the one-element list.
  Fixture() : Fixture(std::make_unique<RecordingBackend>([](std::string_view method, const json::Value&) -> Result<json::Value> {
                if (method.starts_with("fail.")) return std::unexpected(Error::message("the back end is down"));
                if (method == "document.inspect") return j(R"({"blocks":[],"empty":{}})");
                return j(R"([{"id":"a.b"}])");
              })) {}

 private:
  explicit Fixture(std::unique_ptr<RecordingBackend> b) : backend(b.get()), server(std::move(b)) {}
};

// Not valid JSON, so it cannot be mistaken for a reply.
constexpr std::string_view NO_REPLY = "(nothing)";

// Turns the optional reply into a plain string, so that silence can stand in the same tables as
// replies. An empty string from the server would still differ from no reply at all.
std::string reply_of(Server& server, std::string_view line) {
  std::optional<std::string> reply = server.handle_line(line);
  return reply ? *reply : std::string(NO_REPLY);
}

// The method is checked before the id: {"id":[3],"method":7} reports the missing method and echoes
// [3], while {"id":{"a":1},"method":"ping"} reports the id and answers with a null one. An
// explicit null id is an error, but an absent id makes a notification, which gets no reply even
// for ping. A message without a method that has a result or error member is taken as a response
// and ignored.
TEST(McpServer, LinesAndTheirReplies) {
  // In a batch, the entries are judged one by one and answered in input order. The four entries 1,
  // ping 7, [] and a response give three replies: the nested [] counts as "not an object", not as
  // an empty batch, and the response adds nothing. When no entry has a reply, the whole batch is
  // silent instead of answering [].
  struct Case {
    // Parse errors count columns from 1. In the line with two pings the first object takes 24
    // characters and the space is the 25th, so the trailing text starts at column 26. The cut-off
    // line is 17 characters long and fails at column 17.
    std::string line;
    // Compact JSON with the members in alphabetical order, without the newline that serve adds.
    std::string reply;
  } cases[] = {
      {"", std::string(NO_REPLY)},
      {" \t \r", std::string(NO_REPLY)},
      // U+00A0 and U+2028 are white space too.
      {"\xC2\xA0{\"id\":1,\"method\":\"ping\"}\xE2\x80\xA8", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
      {"[]", R"({"error":{"code":-32600,"message":"empty batch"},"id":null,"jsonrpc":"2.0"})"},
      {" [ ] ", R"({"error":{"code":-32600,"message":"empty batch"},"id":null,"jsonrpc":"2.0"})"},
      {R"([{"jsonrpc":"2.0","method":"notifications/initialized"},{"method":"notifications/cancelled"}])",
       std::string(NO_REPLY)},
      {R"([{"method":"notifications/initialized"},{"jsonrpc":"2.0","id":1,"method":"ping"}])",
       R"([{"id":1,"jsonrpc":"2.0","result":{}}])"},
      {R"([1,{"jsonrpc":"2.0","id":7,"method":"ping"},[],{"id":8,"result":{}}])",
       R"([{"error":{"code":-32600,"message":"message must be an object"},"id":null,"jsonrpc":"2.0"},)"
       R"({"id":7,"jsonrpc":"2.0","result":{}},)"
       R"({"error":{"code":-32600,"message":"message must be an object"},"id":null,"jsonrpc":"2.0"}])"},
      {"5", R"({"error":{"code":-32600,"message":"message must be an object"},"id":null,"jsonrpc":"2.0"})"},
      {R"("ping")", R"({"error":{"code":-32600,"message":"message must be an object"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":3})", R"({"error":{"code":-32600,"message":"missing `method`"},"id":3,"jsonrpc":"2.0"})"},
      {R"({"id":[3],"method":7})", R"({"error":{"code":-32600,"message":"missing `method`"},"id":[3],"jsonrpc":"2.0"})"},
      {"{}", R"({"error":{"code":-32600,"message":"missing `method`"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":3,"result":{}})", std::string(NO_REPLY)},
      {R"({"id":3,"error":{"code":1}})", std::string(NO_REPLY)},
      {R"({"result":null})", std::string(NO_REPLY)},
      {R"({"id":null,"method":"ping"})",
       R"({"error":{"code":-32600,"message":"`id` must be a string or number"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":true,"method":"ping"})",
       R"({"error":{"code":-32600,"message":"`id` must be a string or number"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":{"a":1},"method":"ping"})",
       R"({"error":{"code":-32600,"message":"`id` must be a string or number"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"method":"ping"})", std::string(NO_REPLY)},
      {R"({"method":"notifications/roots/list_changed","params":5})", std::string(NO_REPLY)},
      {R"({"id":"a","method":"ping"})", R"({"id":"a","jsonrpc":"2.0","result":{}})"},
      {R"({"id":1.5,"method":"ping","params":[1]})", R"({"id":1.5,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":-2,"method":"ping","jsonrpc":"1.0","extra":true})", R"({"id":-2,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":1,"method":"Ping"})", R"({"error":{"code":-32601,"message":"method not found: Ping"},"id":1,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"tools/call"})",
       R"({"error":{"code":-32602,"message":"missing tool `name`"},"id":1,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"tools/call","params":{"name":5}})",
       R"({"error":{"code":-32602,"message":"missing tool `name`"},"id":1,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"tools/call","params":{"name":"nope"}})",
       R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"unknown tool `nope`","type":"text"}],"isError":true}})"},
      {R"({"id":1,"method":"resources/read","params":{"uri":5}})",
       R"({"error":{"code":-32602,"message":"missing `uri`"},"id":1,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"resources/read"})",
       R"({"error":{"code":-32602,"message":"missing `uri`"},"id":1,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"resources/read","params":{"uri":"brivel://Document"}})",
       R"({"error":{"code":-32002,"message":"resource not found: brivel://Document"},"id":1,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"resources/templates/list"})", R"({"id":1,"jsonrpc":"2.0","result":{"resourceTemplates":[]}})"},
      {R"~({"id":2,"method":"resources/list"})~",
       R"~({"id":2,"jsonrpc":"2.0","result":{"resources":[{"description":"Blocks, text, formatting, sections, parts )~"
       R"~(and selection of the document (document.inspect)","mimeType":"application/json","name":"document",)~"
       R"~("title":"Active document","uri":"brivel://document"},{"description":"Every command: id, label, ribbon )~"
       R"~(location, shortcut, params, enabled (engine.commands)","mimeType":"application/json","name":"commands",)~"
       R"~("title":"Commands","uri":"brivel://commands"}]}})~"},
      {R"({"id":4,"method":"resources/read","params":{"uri":"brivel://document"}})",
       R"({"id":4,"jsonrpc":"2.0","result":{"contents":[{"mimeType":"application/json",)"
       R"("text":"{\n  \"blocks\": [],\n  \"empty\": {}\n}","uri":"brivel://document"}]}})"},
      {R"({"id":5,"method":"resources/read","params":{"uri":"brivel://commands"}})",
       R"({"id":5,"jsonrpc":"2.0","result":{"contents":[{"mimeType":"application/json",)"
       R"("text":"[\n  {\n    \"id\": \"a.b\"\n  }\n]","uri":"brivel://commands"}]}})"},
      {R"({"id":1,"method":"ping"} {"id":2,"method":"ping"})",
       R"({"error":{"code":-32700,"message":"parse error: trailing characters at line 1 column 26"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":)",
       R"({"error":{"code":-32700,"message":"parse error: EOF while parsing a value at line 1 column 17"},"id":null,"jsonrpc":"2.0"})"},
      {"{\"id\":1,\"method\":\"p\xFFng\"}",
       R"({"error":{"code":-32700,"message":"parse error: the line is not valid UTF-8"},"id":null,"jsonrpc":"2.0"})"},
  };
  // Each line gets a new server, so that no case can lean on what an earlier one left behind.
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_EQ(reply_of(f.server, c.line), c.reply) << c.line;
  }
}

TEST(McpServer, NotificationsAndResponsesNeverReachTheBackEnd) {
  Fixture f;
  // The first two would reach the back end if they had an id; the third has one, but its result
  // member and lack of a method make it a response.
  for (std::string_view line : {R"({"method":"tools/call","params":{"name":"execute","arguments":{"command":"x"}}})",
                                R"([{"method":"resources/read","params":{"uri":"brivel://document"}}])",
                                R"({"id":1,"result":{},"params":{"name":"get_text"}})"}) {
    EXPECT_EQ(reply_of(f.server, line), NO_REPLY) << line;
  }
  // Silence alone would not show this, as a tool could run and its reply be dropped. The empty log
  // shows that nothing ran.
  EXPECT_TRUE(f.backend->calls.empty());
}

// The back end's JSON is first printed with two-space indentation and then escaped as a string
// inside the compact reply, hence the \n and \" in the expected text.
TEST(McpServer, ToolCallsAndResourcesGoThroughTheBackEnd) {
  Fixture f;
  EXPECT_EQ(reply_of(f.server, R"({"id":9,"method":"tools/call","params":{"name":"execute","arguments":{"command":"a.b"}}})"),
            R"({"id":9,"jsonrpc":"2.0","result":{"content":[{"text":"[\n  {\n    \"id\": \"a.b\"\n  }\n]",)"
            R"("type":"text"}],"isError":false}})");
  // Tools run before the handshake, and a failing one is a normal result.
  EXPECT_EQ(reply_of(f.server, R"({"id":10,"method":"tools/call","params":{"name":"execute","arguments":{"command":"x"}}})"),
            R"({"id":10,"jsonrpc":"2.0","result":{"content":[{"text":"[\n  {\n    \"id\": \"a.b\"\n  }\n]",)"
            R"("type":"text"}],"isError":false}})");
  // The log keeps the calls in order, and both carry "params":{} although the requests left params
  // out.
  EXPECT_EQ(f.backend->calls, (std::vector<std::string>{R"(engine.execute {"command":"a.b","params":{}})",
                                                        R"(engine.execute {"command":"x","params":{}})"}));

  // Built without Fixture because here every method has to fail, engine.commands included.
  auto failing = std::make_unique<RecordingBackend>([](std::string_view, const json::Value&) -> Result<json::Value> {
    return std::unexpected(Error::message("the back end is down"));
  });
  Server down(std::move(failing));
  // One back end failure takes two forms: a resource read turns it into a JSON-RPC error with code
  // -32603, while a tool call below stays a normal result with isError true and the message as its
  // text.
  EXPECT_EQ(reply_of(down, R"({"id":"r","method":"resources/read","params":{"uri":"brivel://commands"}})"),
            R"({"error":{"code":-32603,"message":"the back end is down"},"id":"r","jsonrpc":"2.0"})");
  EXPECT_EQ(reply_of(down, R"({"id":"t","method":"tools/call","params":{"name":"get_text"}})"),
            R"({"id":"t","jsonrpc":"2.0","result":{"content":[{"text":"the back end is down","type":"text"}],"isError":true}})");
}

// A known version is sent back as asked. Anything else, be it an unknown date, a number, params
// that are an array or no params at all, gets 2025-06-18.
TEST(McpServer, TheHandshakeEchoesOnlyTheVersionsItKnows) {
  struct Case {
    std::string params;
    std::string version;
  } cases[] = {
      {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
      {R"({"protocolVersion":"2025-03-26","capabilities":{"x":1}})", "2025-03-26"},
      {R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
      {R"({"protocolVersion":"2099-01-01"})", "2025-06-18"},
      {R"({"protocolVersion":20241105})", "2025-06-18"},
      {R"(["2024-11-05"])", "2025-06-18"},
      {"", "2025-06-18"},
  };
  for (const Case& c : cases) {
    Fixture f;
    std::string line = R"({"id":0,"method":"initialize")";
    // An empty string leaves the params member out altogether, which is a different case from
    // params of the wrong type.
    if (!c.params.empty()) line += ",\"params\":" + c.params;
    line += "}";
    // Parsed instead of compared as text, since only the version matters here and the reply also
    // carries the long instructions.
    const json::Value reply = j(reply_of(f.server, line));
    EXPECT_EQ(reply.get("result")->get("protocolVersion")->string_value(), c.version) << c.params;
  }

  // Called directly with null params; the second argument reappears in the instructions after
  // "Backend: ".
  const json::Value result = server::handshake(json::Value(), "headless session (no window)");
  EXPECT_EQ(result.get("capabilities")->to_compact(), R"({"resources":{},"tools":{}})");
  const json::Value* info = result.get("serverInfo");
  EXPECT_EQ(info->get("name")->string_value(), "brivel");
  EXPECT_EQ(info->get("title")->string_value(), "Brivel");
  EXPECT_EQ(info->get("version")->string_value(), "0.5.0");
  EXPECT_TRUE(info->get("websiteUrl")->is_string());
  // The three members read here and protocolVersion make four; a new member has to be counted in.
  EXPECT_EQ(result.as_object()->size(), 4u);
  const std::string& instructions = result.get("instructions")->string_value();
  const std::string guide =
      "Brivel is a word processor. Every action is a command: find ids and parameters with list_commands and run "
      "them with execute (or several with batch). Positions are {story:\"body\", path:[block,(row,cell,block)...], "
      "off:byteOffset}. Typical flow: new_document \u2192 type_text \"Hello\" \u2192 execute text.newParagraph "
      "\u2192 execute para.style {style:\"Heading 1\"} \u2192 select_text {text:\"Hello\"} \u2192 execute "
      "format.bold \u2192 inspect_document to verify \u2192 render_page to look at the result \u2192 save "
      "{path:\"out.docx\"}. Backend: headless session (no window). Community: ";
  EXPECT_EQ(instructions.substr(0, guide.size()), guide);
  // Three addresses after the guide, joined by " · ".
  const std::string rest = instructions.substr(guide.size());
  // Three addresses need two separators with two spaces each, which gives 4. An address with a
  // space in it, or a fourth address, would change the count.
  EXPECT_EQ(std::count(rest.begin(), rest.end(), ' '), 4) << rest;
  EXPECT_NE(rest.find(" \u00B7 "), std::string::npos);
}

// --- the line loop -------------------------------------------------------------

struct Served {
  Result<void> outcome;
  std::string out;
};

// Takes the input by value because fmemopen wants a writable buffer, which must also outlive the
// stream reading from it.
Served serve_text(std::string input) {
  Fixture f;
  std::FILE* in = fmemopen(input.data(), input.size(), "r");
  // A zero-length buffer may be refused by fmemopen, so empty input comes from /dev/null, which is
  // at end of file from the start.
  if (input.empty()) in = std::fopen("/dev/null", "r");
  std::FILE* out = std::tmpfile();
  // serve has to leave both streams open: the output is read back and both are closed below.
  Served s{f.server.serve(in, out), {}};
  // The stream was just written to, and C requires a flush or a repositioning before it may be
  // read. rewind does that and goes back to the first byte.
  std::rewind(out);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) s.out.append(buf, n);
  std::fclose(in);
  std::fclose(out);
  return s;
}

// Seven lines give three replies. The empty line, the blank line, the notification and the batch
// of notifications are silent. A \r before the newline does no harm, replies end in a bare \n, and
// the last ping is answered although no newline follows it.
TEST(McpServer, ServeAnswersLineByLine) {
  const Served s = serve_text(
      "\n   \n[]\r\n{\"id\":1,\"method\":\"ping\"}\r\n{\"method\":\"ping\"}\n"
      "[{\"method\":\"a\"},{\"method\":\"b\"}]\n{\"id\":2,\"method\":\"ping\"}");
  ASSERT_TRUE(s.outcome.has_value());
  EXPECT_EQ(s.out,
            "{\"error\":{\"code\":-32600,\"message\":\"empty batch\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n"
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
            "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");

  // End of input before any line is a normal end, not an error.
  const Served empty = serve_text("");
  EXPECT_TRUE(empty.outcome.has_value());
  EXPECT_EQ(empty.out, "");
}

// In the second line \xC3 announces a two-byte character but \x28 does not continue it; \xFF and
// \xFE in the third do not occur in UTF-8 at all. Each bad line gets one error of its own, with a
// null id.
TEST(McpServer, ServeAnswersALineThatIsNotUtf8AndGoesOn) {
  // As any malformed line: a parse error, and the next line is served (the
  // open document is not lost with the server).
  const Served s = serve_text("{\"id\":1,\"method\":\"ping\"}\n\"\xC3\x28\"\n\xFF\xFE\n{\"id\":2,\"method\":\"ping\"}\n");
  ASSERT_TRUE(s.outcome.has_value()) << s.outcome.error().text;
  const std::string parse_error =
      "{\"error\":{\"code\":-32700,\"message\":\"parse error: the line is not valid UTF-8\"},\"id\":null,"
      "\"jsonrpc\":\"2.0\"}\n";
  EXPECT_EQ(s.out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n" + parse_error + parse_error +
                       "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

// The long line is all spaces, which within the limit would be a blank line without a reply. The
// error therefore comes from the length alone. The ping after it shows that the rest of the long
// line is dropped up to its newline and is not read as further lines.
TEST(McpServer, ServeSkipsALineOverTheLimitAndGoesOn) {
  std::string input(MAX_LINE_BYTES + 1, ' ');
  input += "\n{\"id\":1,\"method\":\"ping\"}\n";
  const Served s = serve_text(std::move(input));
  ASSERT_TRUE(s.outcome.has_value());
  EXPECT_EQ(s.out,
            "{\"error\":{\"code\":-32700,\"message\":\"parse error: the line is longer than 67108864 bytes\"},"
            "\"id\":null,\"jsonrpc\":\"2.0\"}\n"
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

// Writes to /dev/full fail with ENOSPC. A reply this short would normally wait in the stdio
// buffer, so serve has to flush it and check the result for the error to show in its outcome.
TEST(McpServer, ServeFailsWhenTheReplyCannotBeWritten) {
  Fixture f;
  std::string input = "{\"id\":1,\"method\":\"ping\"}\n";
  std::FILE* in = fmemopen(input.data(), input.size(), "r");
  std::FILE* full = std::fopen("/dev/full", "w");
  // Not every platform has this device, so the test is skipped where it cannot be opened.
  if (!full) GTEST_SKIP() << "/dev/full is missing";
  const Result<void> outcome = f.server.serve(in, full);
  std::fclose(in);
  std::fclose(full);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().os_error, ENOSPC);
}

}  // namespace
}  // namespace brivel::mcp
