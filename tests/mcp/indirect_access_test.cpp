// Files that a command reaches on behalf of another, through the MCP
// server's "execute" tool and its in-process back end: a macro's steps, recorded or defined, and a comparison's revised and
// original documents all keep to the folder the server was started in, with
// the same refusal as a file command sent alone, and nothing is written
// outside.

#include "mcp/headless.h"
#include "mcp/tools.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "json/reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace brivel::mcp {
namespace {

namespace fs = std::filesystem;
using brivel::test::TempDir;

void write_file(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

struct Call {
  std::string command;
  std::string params;
};

struct Case {
  std::string name;
  std::vector<Call> calls;
  /// The path the last call's refusal names; empty when it succeeds.
  std::string refused;
};

class McpIndirectAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(inside);
    fs::create_directories(outside);
    write_file(inside / "a.txt", "alpha\nbeta\n");
    write_file(outside / "b.txt", "secret\n");
    fs::create_symlink(outside / "b.txt", inside / "link.txt");
  }

  // The "execute" tool's answer: its text, "error: " before it for a tool
  // error.
  std::string run(Headless& backend, const Call& call) {
    json::Value params = MUST(json::parse(call.params));
    const json::Value result =
        call_tool(backend, "execute",
                  json::Value::object({{"command", json::Value(call.command)}, {"params", std::move(params)}}))
            .to_value();
    const std::string& text = result.get("content")->at(0)->get("text")->string_value();
    return result.get("isError")->bool_value() ? "error: " + text : text;
  }
  std::string refusal(const std::string& path) const {
    return "error: `" + path + "` is outside the folder this server was started in (" + inside.string() +
           "); it reads and writes files only there";
  }

  TempDir dir;
  const fs::path inside = dir.path() / "inside";
  const fs::path outside = dir.path() / "outside";
};

TEST_F(McpIndirectAccess, CommandsRunByOthersKeepToTheFolder) {
  const std::string out_docx = (outside / "x.docx").string();
  const std::string out_txt = (outside / "b.txt").string();
  const std::string in_docx = (inside / "x.docx").string();
  const auto macro = [](std::string_view name, std::string_view command, std::string_view params) {
    return Call{"tools.macros", R"({"define": {"name": ")" + std::string(name) + R"(", "steps": [{"command": ")" +
                                    std::string(command) + R"(", "params": )" + std::string(params) + "}]}}"};
  };
  const std::vector<Case> cases = {
      {"a defined step saving outside",
       {macro("Save", "file.saveAs", R"({"path": ")" + out_docx + R"("})"), {"tools.macros", R"({"run": "Save"})"}},
       out_docx},
      {"a defined step saving through \"..\"",
       {macro("Up", "file.saveAs", R"({"path": "../outside/x.docx"})"), {"tools.macros", R"({"run": "Up"})"}},
       "../outside/x.docx"},
      {"a defined step saving inside",
       {macro("In", "file.saveAs", R"({"path": ")" + in_docx + R"("})"), {"tools.macros", R"({"run": "In"})"}},
       ""},
      {"a defined step reading outside",
       {macro("Read", "insert.textFromFile", R"({"path": "../outside/b.txt"})"),
        {"tools.macros", R"({"run": "Read"})"}},
       "../outside/b.txt"},
      {"a recorded step reading outside",
       {{"tools.recordMacro", R"({"name": "Rec"})"},
        {"insert.textFromFile", R"({"path": ")" + out_txt + R"("})"},
        {"tools.recordMacro", "{}"},
        {"tools.macros", R"({"run": "Rec"})"}},
       out_txt},
      {"a revised document outside", {{"review.compare", R"({"path": ")" + out_txt + R"("})"}}, out_txt},
      {"a revised document through a link", {{"review.combine", R"({"path": "link.txt"})"}}, "link.txt"},
      {"an original document outside",
       {{"review.compare", R"({"text": "x", "original": "../outside/b.txt"})"}},
       "../outside/b.txt"},
      {"a revised document inside", {{"review.compare", R"({"path": "a.txt"})"}}, ""},
      {"a comparison inside a macro",
       {macro("Cmp", "review.compare", R"({"path": "../outside/b.txt"})"), {"tools.macros", R"({"run": "Cmp"})"}},
       "../outside/b.txt"},
  };
  for (const Case& c : cases) {
    Headless backend(engine::Session(doc::Document()), inside);
    std::string last;
    for (const Call& call : c.calls) last = run(backend, call);
    if (c.refused.empty()) {
      EXPECT_FALSE(last.starts_with("error: ")) << c.name << ": " << last;
    } else {
      // A tool error carrying the refusal.
      EXPECT_EQ(last, refusal(c.refused)) << c.name;
      // Nothing of the file outside reached the document.
      EXPECT_EQ(run(backend, {"document.text", "{}"}).find("secret"), std::string::npos) << c.name;
    }
  }
  EXPECT_FALSE(fs::exists(outside / "x.docx"));
  EXPECT_TRUE(fs::exists(inside / "x.docx"));
  std::ifstream in(outside / "b.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "secret\n");
}

}  // namespace
}  // namespace brivel::mcp
