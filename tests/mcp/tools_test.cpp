/*
 * Checks how each MCP tool turns its arguments into back end calls and the replies into a tool
 * result. Most tests describe a case as a Call and hand it to check, which runs call_tool against
 * a RecordingBackend and compares both the result and the full log of calls. Without a script the
 * back end answers {"ok": true}; tests of failures, filtering and pictures give it a script of
 * their own. The last test pins the published tool list, where order, annotations and some
 * descriptions matter.
 */
#include "mcp/tools.h"

#include "recording_backend.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace brivel::mcp {
namespace {

using test::j;
using test::RecordingBackend;

// The "tools/call" result of a successful call whose reply was {"ok": true}.
const std::string OK_RESULT = R"({"content":[{"text":"{\n  \"ok\": true\n}","type":"text"}],"isError":false})";

// Built with the same ToolResult::error that the tools can use, so cases written with it check the
// message and that it is an error, not the JSON layout of an error result.
std::string error_result(std::string_view text) {
  return ToolResult::error(std::string(text)).to_value().to_compact();
}

// One tool call together with everything it should cause.
struct Call {
  std::string tool;
  // The "arguments" member as JSON text; empty for a call without one.
  std::string arguments;
  // Expected log, in order: the method, a space and the params as compact JSON with sorted
  // members. Empty means that the back end must not be called.
  std::vector<std::string> calls;
  // The whole tool result as compact JSON, including isError.
  std::string result;
};

// Compares the complete log, so the back end passed in must not have been used before. The caller
// supplies it in order to choose its script.
void check(const Call& c, RecordingBackend& backend) {
  SCOPED_TRACE(c.tool + " " + c.arguments);
  // No arguments becomes a null value, not {}. For most tools the two read alike, but click passes
  // its arguments on as they are and so logs "ui.click null".
  const json::Value arguments = c.arguments.empty() ? json::Value() : j(c.arguments);
  EXPECT_EQ(call_tool(backend, c.tool, arguments).to_value().to_compact(), c.result);
  EXPECT_EQ(backend.calls, c.calls);
}

// A missing or mistyped argument mostly falls back to a default, as template 7 becomes "blank",
// while an empty string is kept. Only execute without a string command is refused before any call.
// save_document picks file.exportPng or file.save from the path, and the cases fit a look at what
// follows the last dot, in any letter case: "Shot.PNG" gives "PNG" and a bare "png" counts whole,
// but "a.png/b" gives "png/b" and is saved.
TEST(McpTools, EachToolSendsItsCallsWithTheirDefaults) {
  // With paragraphs true, type_text splits at \n, sends a paragraph break before every line but
  // the first and an insertion only for lines with text. "a\n\nb" is "a", "" and "b", hence
  // insert, break, break, insert. Empty text makes no call, so its result is null. The string
  // "true" does not switch the splitting on.
  const Call cases[] = {
      {"execute", R"({"command":"format.bold"})", {R"(engine.execute {"command":"format.bold","params":{}})"}, OK_RESULT},
      {"execute", R"({"command":"x.y","params":[1,"a"]})", {R"(engine.execute {"command":"x.y","params":[1,"a"]})"},
       OK_RESULT},
      {"execute", R"({"command":"x.y","params":null})", {R"(engine.execute {"command":"x.y","params":null})"},
       OK_RESULT},
      {"execute", R"({"command":5})", {}, error_result("missing `command`")},
      {"execute", "", {}, error_result("missing `command`")},
      // Arguments that are not an object read as an empty object.
      {"execute", R"(["format.bold"])", {}, error_result("missing `command`")},
      {"new_document", "", {R"(engine.execute {"command":"file.new","params":{"template":"blank"}})"}, OK_RESULT},
      {"new_document", R"({"template":""})", {R"(engine.execute {"command":"file.new","params":{"template":""}})"},
       OK_RESULT},
      {"new_document", R"({"template":7})", {R"(engine.execute {"command":"file.new","params":{"template":"blank"}})"},
       OK_RESULT},
      {"open_document", "{}", {R"(engine.execute {"command":"file.open","params":{"path":""}})"}, OK_RESULT},
      {"open_document", R"({"path":"a.docx"})", {R"(engine.execute {"command":"file.open","params":{"path":"a.docx"}})"},
       OK_RESULT},
      {"save_document", R"({"path":"Shot.PNG"})",
       {R"(engine.execute {"command":"file.exportPng","params":{"path":"Shot.PNG"}})"}, OK_RESULT},
      {"save_document", R"({"path":"png"})", {R"(engine.execute {"command":"file.exportPng","params":{"path":"png"}})"},
       OK_RESULT},
      {"save_document", R"({"path":"out.docx"})", {R"(engine.execute {"command":"file.save","params":{"path":"out.docx"}})"},
       OK_RESULT},
      {"save_document", R"({"path":"pics.png/out.pdf"})",
       {R"(engine.execute {"command":"file.save","params":{"path":"pics.png/out.pdf"}})"}, OK_RESULT},
      {"save_document", R"({"path":"a.png/b"})", {R"(engine.execute {"command":"file.save","params":{"path":"a.png/b"}})"},
       OK_RESULT},
      {"save_document", "", {R"(engine.execute {"command":"file.save","params":{}})"}, OK_RESULT},
      {"save_document", R"({"path":3})", {R"(engine.execute {"command":"file.save","params":{}})"}, OK_RESULT},
      {"type_text", R"({"text":"a\nb"})", {R"(engine.execute {"command":"text.insert","params":{"raw":true,"text":"a\nb"}})"},
       OK_RESULT},
      {"type_text", R"({"text":"a","paragraphs":"true"})",
       {R"(engine.execute {"command":"text.insert","params":{"raw":true,"text":"a"}})"}, OK_RESULT},
      {"type_text", "{}", {R"(engine.execute {"command":"text.insert","params":{"raw":true,"text":""}})"}, OK_RESULT},
      {"type_text",
       R"({"text":"a\n\nb","paragraphs":true})",
       {R"(engine.execute {"command":"text.insert","params":{"raw":true,"text":"a"}})",
        R"(engine.execute {"command":"text.newParagraph","params":{}})",
        R"(engine.execute {"command":"text.newParagraph","params":{}})",
        R"(engine.execute {"command":"text.insert","params":{"raw":true,"text":"b"}})"},
       OK_RESULT},
      // Carriage returns stay in the lines.
      {"type_text", R"({"text":"a\r\n","paragraphs":true})",
       {R"(engine.execute {"command":"text.insert","params":{"raw":true,"text":"a\r"}})",
        R"(engine.execute {"command":"text.newParagraph","params":{}})"},
       OK_RESULT},
      {"type_text", R"({"text":"","paragraphs":true})", {},
       R"({"content":[{"text":"null","type":"text"}],"isError":false})"},
      {"select_text", "", {R"(engine.execute {"command":"select.text","params":{"occurrence":1,"text":""}})"}, OK_RESULT},
      {"select_text", R"({"text":"x","occurrence":"2"})",
       {R"(engine.execute {"command":"select.text","params":{"occurrence":"2","text":"x"}})"}, OK_RESULT},
      {"get_text", R"({"ignored":1})", {R"(engine.execute {"command":"document.text","params":{}})"}, OK_RESULT},
      {"inspect_document", "", {"document.inspect {}"}, OK_RESULT},
      {"parity", "", {"ui.parity {}"}, OK_RESULT},
      {"ui_inspect", "", {"ui.inspect {}"}, OK_RESULT},
      // Only click and key pass their arguments on unchanged, whatever they are.
      {"click", R"({"x":1,"y":2,"extra":[true]})", {R"(ui.click {"extra":[true],"x":1,"y":2})"}, OK_RESULT},
      {"click", "", {"ui.click null"}, OK_RESULT},
      {"key", R"("B")", {R"(ui.key "B")"}, OK_RESULT},
      {"Execute", R"({"command":"format.bold"})", {}, error_result("unknown tool `Execute`")},
      {"", "", {}, error_result("unknown tool ``")},
  };
  for (const Call& c : cases) {
    // The log grows with each call, so every case needs a back end of its own.
    RecordingBackend backend;
    check(c, backend);
  }
}

// Covers the tools that use methods other than engine.execute. The message starts with the method
// name, which differs from tool to tool, so only its end is checked.
TEST(McpTools, BackEndFailuresAreToolErrors) {
  RecordingBackend backend([](std::string_view method, const json::Value&) -> Result<json::Value> {
    return std::unexpected(Error::message(std::string(method) + " refused"));
  });
  for (std::string_view tool : {"inspect_document", "parity", "render_page", "screenshot", "list_commands"}) {
    const json::Value result = call_tool(backend, tool, json::Value()).to_value();
    EXPECT_EQ(result.get("isError")->bool_value(), true) << tool;
    // The quote after "refused" shows that the message ends the text, with nothing added behind
    // it.
    EXPECT_TRUE(result.to_compact().find(" refused\"") != std::string::npos) << result.to_compact();
  }
}

TEST(McpTools, TypingParagraphsStopsAfterTheLineThatFailed) {
  // A failed paragraph break is replaced by the line's own insertion; an
  // empty line leaves the failure standing and ends the typing.
  const auto script = [](std::string_view, const json::Value& params) -> Result<json::Value> {
    // Has to come first: a paragraph break has empty params, so there is no text for the next line
    // to look up.
    if (params.get("command")->string_value() == "text.newParagraph") return std::unexpected(Error::message("no break"));
    // Different replies for "a" and "b" show which call the final result came from.
    return params.get("params")->get("text")->string_value() == "b" ? j(R"("b typed")") : j("1");
  };
  {
    // "a" is inserted, the break fails, and "b" is still inserted. Its success replaces the
    // failure, so the result is the reply to "b" and not an error.
    RecordingBackend backend(script);
    check({"type_text",
           R"({"text":"a\nb","paragraphs":true})",
           {R"(engine.execute {"command":"text.insert","params":{"raw":true,"text":"a"}})",
            R"(engine.execute {"command":"text.newParagraph","params":{}})",
            R"(engine.execute {"command":"text.insert","params":{"raw":true,"text":"b"}})"},
           R"({"content":[{"text":"\"b typed\"","type":"text"}],"isError":false})"},
          backend);
  }
  {
    // The second line is empty and so has no insertion to make up for its failed break. Typing
    // ends there: neither the second break nor "b" is sent.
    RecordingBackend backend(script);
    check({"type_text",
           R"({"text":"a\n\nb","paragraphs":true})",
           {R"(engine.execute {"command":"text.insert","params":{"raw":true,"text":"a"}})",
            R"(engine.execute {"command":"text.newParagraph","params":{}})"},
           error_result("no break")},
          backend);
  }
}

// Each command that ran adds an entry with its name and ok, plus either its error or its result.
// Commands after the stop have no entry, so a caller can tell from the length of the list how far
// the batch got.
TEST(McpTools, BatchStopsAtTheFirstErrorUnlessKeepGoing) {
  const auto script = [](std::string_view, const json::Value& params) -> Result<json::Value> {
    if (params.get("command")->string_value() == "bad") return std::unexpected(Error::message("unknown command `bad`"));
    return j("{}");
  };
  // The failing command comes first, so whether format.bold is called at all shows if the batch
  // went on. Its params are an array, which is passed on unchanged.
  const std::string commands = R"([{"command":"bad"},{"command":"format.bold","params":[2]}])";
  {
    // Without keepGoing the result is an error whose text is the list so far, here the single
    // entry for "bad".
    RecordingBackend backend(script);
    check({"batch", R"({"commands":)" + commands + "}",
           {R"(engine.execute {"command":"bad","params":{}})"},
           error_result(R"([{"command":"bad","error":"unknown command `bad`","ok":false}])")},
          backend);
  }
  {
    // Only the boolean true keeps going.
    RecordingBackend backend(script);
    check({"batch", R"({"keepGoing":"true","commands":)" + commands + "}",
           {R"(engine.execute {"command":"bad","params":{}})"},
           error_result(R"([{"command":"bad","error":"unknown command `bad`","ok":false}])")},
          backend);
  }
  {
    RecordingBackend backend(script);
    // With keepGoing the list comes back through ToolResult::json although one command failed. The
    // failure shows only in that entry's ok, so a caller has to look at the entries.
    const json::Value list = j(R"([{"command":"bad","error":"unknown command `bad`","ok":false},
                                  {"command":"format.bold","ok":true,"result":{}}])");
    check({"batch", R"({"keepGoing":true,"commands":)" + commands + "}",
           {R"(engine.execute {"command":"bad","params":{}})",
            R"(engine.execute {"command":"format.bold","params":[2]})"},
           ToolResult::json(list).to_value().to_compact()},
          backend);
  }
  {
    // Elements that are not objects run the empty command with {}.
    RecordingBackend backend;
    const json::Value list = j(R"([{"command":"","ok":true,"result":{"ok":true}}])");
    check({"batch", R"({"commands":[7]})", {R"(engine.execute {"command":"","params":{}})"},
           ToolResult::json(list).to_value().to_compact()},
          backend);
  }
  // Missing commands, commands that are not an array and an empty array all run nothing and give
  // an empty list, not an error.
  for (std::string_view args : {"{}", R"({"commands":{"command":"x"}})", R"({"commands":[]})"}) {
    RecordingBackend backend;
    check({"batch", std::string(args), {}, R"({"content":[{"text":"[]","type":"text"}],"isError":false})"}, backend);
  }
}

// The query is looked for in id, label and location but not in the shortcut: "mod+b" finds nothing
// although format.bold has "Mod+B". Case folding goes beyond ASCII, as "été" finds "ÉTÉ". The bare
// 5 and the entry with a numeric id and a null label are there to show that odd entries neither
// break the filter nor match by accident.
TEST(McpTools, ListCommandsFiltersInAnyLetterCase) {
  const json::Value listing = j(R"([
    {"id":"format.bold","label":"Bold","location":"Home › Font","shortcut":"Mod+B"},
    {"id":"para.style","label":"Styles","location":"Home › Styles"},
    5,
    {"id":"x.ete","label":"ÉTÉ","location":"Straße"},
    {"id":1,"label":null}
  ])");
  // Shared by all the cases, since only the first logged call is compared, at the end.
  RecordingBackend backend([&](std::string_view, const json::Value&) -> Result<json::Value> { return listing; });
  struct Case {
    std::string arguments;
    // Left empty for the cases with count 5, where the whole listing is compared instead.
    std::set<std::string> ids;
    // Checked besides the ids, because a set would hide an entry returned twice.
    size_t count;
  } cases[] = {
      {"{}", {}, 5},
      {R"({"query":""})", {}, 5},
      {R"({"query":7})", {}, 5},
      {R"({"query":"BOLD"})", {"format.bold"}, 1},
      {R"({"query":"bold"})", {"format.bold"}, 1},
      {R"({"query":"home"})", {"format.bold", "para.style"}, 2},
      {R"({"query":"été"})", {"x.ete"}, 1},
      {R"({"query":"ÉTÉ"})", {"x.ete"}, 1},
      // ß is its own lower case: "STRAßE" finds "Straße".
      {R"({"query":"STRAßE"})", {"x.ete"}, 1},
      {R"({"query":"mod+b"})", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolResult result = call_tool(backend, "list_commands", j(c.arguments));
    ASSERT_FALSE(result.is_error);
    // The tool returns the list as text, so it is parsed again before it is compared.
    const json::Value kept = j(result.content[0].get("text")->string_value());
    ASSERT_EQ(kept.as_array()->size(), c.count);
    // A count of 5 means that nothing was filtered out: the query was absent, empty or not a
    // string. These cases must skip the loop below, which reads a string id from every entry,
    // while the full listing holds a number and an entry whose id is a number.
    if (c.count == 5) {
      EXPECT_EQ(kept, listing);
      continue;
    }
    std::set<std::string> ids;
    for (const json::Value& e : *kept.as_array()) ids.insert(e.get("id")->string_value());
    EXPECT_EQ(ids, c.ids);
  }
  EXPECT_EQ(backend.calls.front(), "engine.commands {}");

  // A reply that is not a list comes back as it is.
  RecordingBackend other([](std::string_view, const json::Value&) -> Result<json::Value> { return j(R"({"a":1})"); });
  // Nothing in the reply matches "zzz", so the unchanged object shows that the filter was not
  // applied to it.
  EXPECT_EQ(call_tool(other, "list_commands", j(R"({"query":"zzz"})")).to_value().to_compact(),
            R"({"content":[{"text":"{\n  \"a\": 1\n}","type":"text"}],"isError":false})");
}

// A picture result has two parts: the image, then its facts as compact JSON text. render_page
// reports height, pages and width, with null for those the reply lacks; screenshot reports height
// and width and drops pages even when the reply has it. A png that is empty, not a string or
// absent gives an error in place of an image.
TEST(McpTools, PicturesCarryTheirFacts) {
  struct Case {
    std::string tool;
    std::string arguments;
    std::string reply;
    // The single call expected. render_page fills in page 1 and scale 1.0 but passes given values
    // on unchecked, such as the string "2" and the scale -1.
    std::string call;
    std::string result;
  } cases[] = {
      {"render_page", "", R"({"png":"iVBO","width":612,"height":792,"pages":3})",
       R"(ui.render {"page":1,"scale":1.0})",
       R"({"content":[{"data":"iVBO","mimeType":"image/png","type":"image"},)"
       R"({"text":"{\"height\":792,\"pages\":3,\"width\":612}","type":"text"}],"isError":false})"},
      {"render_page", R"({"page":"2","scale":-1})", R"({"png":"iVBO","width":1})",
       R"(ui.render {"page":"2","scale":-1})",
       R"({"content":[{"data":"iVBO","mimeType":"image/png","type":"image"},)"
       R"({"text":"{\"height\":null,\"pages\":null,\"width\":1}","type":"text"}],"isError":false})"},
      {"screenshot", "", R"({"png":"iVBO","width":800,"height":600,"pages":9})", "ui.screenshot {}",
       R"({"content":[{"data":"iVBO","mimeType":"image/png","type":"image"},)"
       R"({"text":"{\"height\":600,\"width\":800}","type":"text"}],"isError":false})"},
      {"render_page", "", R"({"png":"","width":1})", R"(ui.render {"page":1,"scale":1.0})",
       error_result("the reply carried no picture")},
      {"screenshot", "", R"({"png":5})", "ui.screenshot {}", error_result("the reply carried no picture")},
      {"screenshot", "", R"(["png"])", "ui.screenshot {}", error_result("the reply carried no picture")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.reply);
    // Captured by reference in the script below, so it has to outlive the back end.
    const json::Value reply = j(c.reply);
    RecordingBackend backend([&](std::string_view, const json::Value&) -> Result<json::Value> { return reply; });
    check({c.tool, c.arguments, {c.call}, c.result}, backend);
  }
}

// Clients see this list as it is, and the tests at the end pick tools by index, so a tool added or
// moved means changing names and those indexes together.
TEST(McpTools, TheListHoldsSixteenToolsInOrder) {
  const json::Array& tools = *tool_definitions().as_array();
  const std::vector<std::string> names = {
      "list_commands", "execute",     "batch",       "new_document", "open_document", "save_document",
      "type_text",     "select_text", "get_text",    "inspect_document", "render_page", "parity",
      "screenshot",    "click",       "key",         "ui_inspect"};
  // The nine tools not named here must say readOnlyHint false, select_text among them, although it
  // changes only the selection.
  const std::set<std::string> read_only = {"list_commands", "get_text",   "inspect_document", "render_page",
                                           "parity",        "screenshot", "ui_inspect"};
  // Has to stop the test on a mismatch, because the loop uses the same index for both lists and
  // could run past the end of names.
  ASSERT_EQ(tools.size(), names.size());
  for (size_t i = 0; i < tools.size(); ++i) {
    const json::Value& t = tools[i];
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(t.get("name")->string_value(), names[i]);
    const json::Value* annotations = t.get("annotations");
    // The title is given twice, on the tool and in its annotations. Both pointers are dereferenced
    // so that the values are compared, not the addresses.
    EXPECT_EQ(*annotations->get("title"), *t.get("title"));
    EXPECT_EQ(annotations->get("readOnlyHint")->bool_value(), read_only.contains(names[i]));
    EXPECT_EQ(annotations->get("openWorldHint")->bool_value(), false);
    // The five are name, title, description, inputSchema and annotations; an extra member fails
    // here even if the rest is right.
    EXPECT_EQ(t.as_object()->size(), 5u);
    EXPECT_EQ(t.get("inputSchema")->get("type")->string_value(), "object");
  }
  // Two whole descriptions, byte for byte.
  EXPECT_EQ(tools[2].to_compact(),
            R"({"annotations":{"openWorldHint":false,"readOnlyHint":false,"title":"Run several commands"},)"
            R"("description":"Run commands in order; stops at the first error unless keepGoing.",)"
            R"("inputSchema":{"properties":{"commands":{"items":{"properties":{"command":{"type":"string"},)"
            R"("params":{"type":"object"}},"required":["command"],"type":"object"},"type":"array"},)"
            R"("keepGoing":{"type":"boolean"}},"required":["commands"],"type":"object"},)"
            R"("name":"batch","title":"Run several commands"})");
  // Index 13 is click, counted from 0 in names.
  EXPECT_EQ(tools[13].to_compact(),
            R"({"annotations":{"openWorldHint":false,"readOnlyHint":false,"title":"Click"},)"
            R"("description":"Click at window coordinates (desktop app only).",)"
            R"("inputSchema":{"properties":{"cmd":{"type":"boolean"},"count":{"description":"1-3 clicks",)"
            R"("type":"number"},"shift":{"type":"boolean"},"x":{"description":"x","type":"number"},)"
            R"("y":{"description":"y","type":"number"}},"required":["x","y"],"type":"object"},)"
            R"("name":"click","title":"Click"})");
  // get_text takes no arguments, yet its schema still spells out empty properties and required
  // members.
  EXPECT_EQ(tools[8].get("inputSchema")->to_compact(), R"({"properties":{},"required":[],"type":"object"})");
  // The doubled backslash stands for a literal backslash and n in the description, not for a line
  // break.
  EXPECT_EQ(tools[6].get("description")->string_value(),
            "Type at the caret (replacing the selection). Use \\n... for line breaks inside text; use execute "
            "text.newParagraph for new paragraphs, or `paragraphs: true` to split lines into paragraphs.");
  EXPECT_EQ(tools[1].get("description")->string_value(),
            "Run one command by id with params, e.g. {command:\"format.bold\"} or {command:\"insert.table\", "
            "params:{rows:3, cols:4}}.");
}

}  // namespace
}  // namespace brivel::mcp
