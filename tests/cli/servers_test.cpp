// The long-running subcommands, run in-process: `mcp` over an input given
// as text, and `zotero` up to the point where Zotero would be contacted.

#include "cli.h"

#include "json/reader.h"
#include "json/value.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace brivel::cli {
namespace {

namespace fs = std::filesystem;
using brivel::test::TempDir;

// Calls `run_main` in this process with streams of the test's own, so exit code, output and error
// text can be compared whole. `run_with_input` does this from a string; the closed-output test
// sets up its streams by hand. The MCP tests send one JSON message per line and match the replies
// by position and id. The Zotero tests follow a run up to the refused connection, then check the
// functions that word its trace and report. The working folder belongs to the whole process, so
// `InFolder` changes it only around a single run.
const std::string HANDBOOK = std::string(BRIVEL_EXAMPLES) + "/handbook.json";

// The program has left the stream at its end, so reading starts with a rewind; C also requires
// such a repositioning between writing to a stream and reading from it.
std::string read_all(std::FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

struct Ran {
  int code;
  std::string out;
  std::string err;
};

// Runs the program's arguments with `input` as standard input.
Ran run_with_input(const std::vector<std::string>& args, std::string input = {}) {
  // `fmemopen` may refuse a buffer of size zero, so empty input comes from /dev/null. The stream
  // reads straight out of `input`, which is why that is a copy of the function's own and outlives
  // the `fclose`.
  std::FILE* in = input.empty() ? std::fopen("/dev/null", "r") : fmemopen(input.data(), input.size(), "r");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int code = run_main(args, Streams{out, err, in});
  // Both texts must be read before the streams are closed, because a `tmpfile` is deleted on
  // closing.
  Ran r{code, read_all(out), read_all(err)};
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return r;
}

// Runs with the working folder changed for the call: the in-process back
// end confines file commands to the folder it starts in.
class InFolder {
 public:
  // The old folder is stored by the initializer, before the body moves to the new one; the
  // destructor goes back to it however the scope is left.
  explicit InFolder(const fs::path& folder) : m_before(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(m_before); }

 private:
  fs::path m_before;
};

// Cuts the output at its line feeds and parses each piece: two replies, each ended by a line feed,
// give two values, and empty output gives none.
std::vector<json::Value> reply_lines(const std::string& out) {
  std::vector<json::Value> replies;
  size_t start = 0;
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    replies.push_back(json::parse(out.substr(start, end - start)).value());
    start = end + 1;
  }
  return replies;
}

// The text of the first content item. For tools that answer with data this text is JSON itself, so
// the callers parse it a second time.
std::string tool_text(const json::Value& reply) {
  return reply.get("result")->get("content")->at(0)->get("text")->string_value();
}

// Seven messages go in and six replies come out: the notification has no id and is not answered.
// One line ends in a carriage return and line feed and another is followed by an empty line, and
// neither may add or spoil a reply.
TEST(CliMcp, ASessionOpensReadsAndSavesADocument) {
  TempDir dir;
  fs::copy_file(HANDBOOK, dir / "handbook.json");
  const std::string session =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{}}})"
      "\n"
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
      "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
      "\r\n"
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"open_document","arguments":{"path":"handbook.json"}}})"
      "\n\n"
      R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"get_text"}})"
      "\n"
      R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"save_document","arguments":{"path":"out.docx"}}})"
      "\n"
      R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"save_document","arguments":{"path":"../out.docx"}}})"
      "\n";
  Ran r;
  {
    // The inner block restores the folder before the checks run and before `dir` is destroyed.
    InFolder here(dir.path());
    r = run_with_input({"mcp"}, session);
  }
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<json::Value> replies = reply_lines(r.out);
  ASSERT_EQ(replies.size(), 6u) << r.out;
  // Replies come in the order of the requests, so the reply at index 0 has id 1, and the later
  // checks can go by index.
  for (size_t i = 0; i < replies.size(); ++i) EXPECT_EQ(*replies[i].get("id"), json::Value(i + 1));
  EXPECT_EQ(replies[0].get("result")->get("protocolVersion")->string_value(), "2025-03-26");
  // The exact number of tools offered: adding or removing one means changing it here.
  EXPECT_EQ(replies[1].get("result")->get("tools")->as_array()->size(), 16u);
  EXPECT_EQ(replies[2].get("result")->get("isError")->bool_value(), false) << tool_text(replies[2]);

  // The text the tool gives is the text the command line gives.
  const Ran text = run_with_input({"text", HANDBOOK});
  const json::Value got = json::parse(tool_text(replies[3])).value();
  // The command line ends its output with one line feed.
  EXPECT_EQ(got.get("text")->string_value() + "\n", text.out);

  EXPECT_EQ(replies[4].get("result")->get("isError")->bool_value(), false) << tool_text(replies[4]);
  ASSERT_TRUE(fs::exists(dir / "out.docx"));
  // Reading the saved DOCX back gives the same text as the JSON it was opened from, so the save is
  // checked for content and not only for existence.
  const Ran saved = run_with_input({"text", (dir / "out.docx").string()});
  EXPECT_EQ(saved.out, text.out);

  // Outside the folder the server was started in, nothing is written.
  EXPECT_EQ(replies[5].get("result")->get("isError")->bool_value(), true);
  EXPECT_TRUE(tool_text(replies[5]).starts_with("`../out.docx` is outside the folder this server was started in"))
      << tool_text(replies[5]);
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "out.docx"));
}

// Nothing is opened or initialized first: the save works on the document the server starts with.
// Had the name been applied later than the first request, that save could not have recorded it.
TEST(CliMcp, AuthorIsNamedBeforeTheFirstRequest) {
  TempDir dir;
  const std::string session =
      R"({"id":1,"method":"tools/call","params":{"name":"save_document","arguments":{"path":"a.json"}}})"
      "\n"
      R"({"id":2,"method":"tools/call","params":{"name":"execute","arguments":{"command":"file.info"}}})"
      "\n";
  Ran r;
  {
    InFolder here(dir.path());
    r = run_with_input({"mcp", "--author", "Ann Lee"}, session);
  }
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<json::Value> replies = reply_lines(r.out);
  ASSERT_EQ(replies.size(), 2u);
  const json::Value info = json::parse(tool_text(replies[1])).value();
  EXPECT_EQ(info.get("properties")->get("lastModifiedBy")->string_value(), "Ann Lee");
}

// Errors in the options end with code 1 and nothing on standard output, while a malformed input
// line is answered and the run still ends with 0. The ping in the `--connect` case has no line
// feed after it and is answered all the same.
TEST(CliMcp, OptionsAndEndsOfTheRun) {
  const std::string usage(USAGE);
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int code;
    std::string out;
    std::string err;
  } cases[] = {
      // End of input on the first read.
      {{"mcp"}, "", 0, "", ""},
      // "--connect" without a value names no address: the headless server.
      {{"mcp", "--connect"}, "{\"id\":1,\"method\":\"ping\"}", 0, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n", ""},
      {{"mcp", "--author", "A", "--connect", "127.0.0.1:7981"}, "", 1, "",
       "brivel-cli: mcp: --author applies to the headless server; with --connect, run file.setAuthor\n"},
      {{"mcp", "--author", " "}, "", 1, "", "brivel-cli: --author: bad parameters: `name` must not be blank\n"},
      {{"mcp", "--verbose"}, "", 1, "", "brivel-cli: mcp: unknown option --verbose\n"},
      // A line that is not UTF-8 is answered like any malformed line, and
      // the server goes on with the next.
      {{"mcp"}, "{\"id\":1,\"method\":\"ping\"}\n\xFF\n{\"id\":2,\"method\":\"ping\"}\n", 0,
       "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
       "{\"error\":{\"code\":-32700,\"message\":\"parse error: the line is not valid UTF-8\"},\"id\":null,"
       "\"jsonrpc\":\"2.0\"}\n"
       "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Ran r = run_with_input(c.args, c.input);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(CliMcp, ConnectWhereNothingListens) {
  // A port that was just bound and closed again on 127.0.0.1.
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Zeroed, so the port is 0, which asks the system for a free one; `getsockname` then tells which
  // it chose.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &length), 0);
  ::close(probe);
  // The port is stored high byte first: bytes 0x1F 0x2D mean 7981, but read directly on a
  // little-endian machine they would give 11551.
  const std::string address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));

  const Ran r = run_with_input({"mcp", "--connect", address}, "{\"id\":1,\"method\":\"ping\"}\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  // The system's own text for the refusal follows.
  const std::string start = "brivel-cli: can't reach the Brivel app at " + address + ": ";
  // The size must exceed the start by more than one, so a message with only its line feed after
  // the colon fails.
  EXPECT_TRUE(r.err.starts_with(start) && r.err.size() > start.size() + 1 && r.err.ends_with("\n")) << r.err;
}

TEST(CliMcp, ClosedOutputEndsQuietly) {
  // Writing to a pipe without a reader raises SIGPIPE, which by default would kill the whole test
  // program. Ignored, it leaves the write to fail with an error that the server can handle. The
  // setting stays in force for the rest of the process.
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  std::string input = "{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"ping\"}\n";
  std::FILE* in = fmemopen(input.data(), input.size(), "r");
  std::FILE* out = ::fdopen(fds[1], "w");
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(run_main({"mcp"}, Streams{out, err, in}), 0);
  EXPECT_EQ(read_all(err), "");
  std::fclose(in);
  // `fdopen` took over the write end of the pipe, so this closes the descriptor too.
  std::fclose(out);
  std::fclose(err);
}

// The cases fix the order of the steps by giving arguments with more than one thing to complain
// about or a visible side effect. An unknown command name is reported although its file is missing
// too, and a failing `--cmd` is reported ahead of port 70000. Ports 0 and +65535 are accepted and
// go on to the connection; 65536, -1, an empty value and one with a leading space are not. A last
// `--cmd` without a value is passed over.
TEST(CliZotero, StepsBeforeZoteroIsContacted) {
  TempDir dir;
  const std::string usage(USAGE);
  const std::string saved = (dir / "saved.json").string();
  const std::string by_cmd = (dir / "by_cmd.json").string();
  // Nothing listens on these ports here: every run that gets this far tries
  // to reach Zotero and is refused.
  const std::string not_running = "brivel-cli: Zotero isn't running (start Zotero and try again): Connection refused\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"zotero"}, "brivel-cli: missing argument\n\n" + usage + "\n"},
      {{"zotero", "refresh"}, "brivel-cli: missing argument\n\n" + usage + "\n"},
      {{"zotero", "--trace"}, "brivel-cli: missing argument\n\n" + usage + "\n"},
      {{"zotero", "cite", "missing.json"}, "brivel-cli: unknown Zotero command `cite`\n\n" + usage + "\n"},
      {{"zotero", "refresh", "x", "--bibliography"}, "brivel-cli: zotero: unknown option --bibliography\n"},
      {{"zotero", "refresh", HANDBOOK, "--cmd", "no.such"}, "brivel-cli: no.such: unknown command `no.such`\n"},
      {{"zotero", "refresh", HANDBOOK, "--cmd", "file.info={"},
       "brivel-cli: file.info: bad JSON params: EOF while parsing an object at line 1 column 1\n"},
      // The "--cmd" values run before the port is read.
      {{"zotero", "refresh", HANDBOOK, "--port", "70000", "--cmd", "no.such"},
       "brivel-cli: no.such: unknown command `no.such`\n"},
      {{"zotero", "refresh", HANDBOOK, "--port", "70000"}, "brivel-cli: bad port `70000`\n"},
      {{"zotero", "refresh", HANDBOOK, "--port", "-1"}, "brivel-cli: bad port `-1`\n"},
      {{"zotero", "refresh", HANDBOOK, "--port", " 80"}, "brivel-cli: bad port ` 80`\n"},
      {{"zotero", "refresh", HANDBOOK, "--port", ""}, "brivel-cli: bad port ``\n"},
      {{"zotero", "refresh", HANDBOOK, "--port", "65536"}, "brivel-cli: bad port `65536`\n"},
      {{"zotero", "refresh", HANDBOOK, "--cmd", "file.save={\"path\": \"" + by_cmd + "\"}", "--port", "x"},
       "brivel-cli: bad port `x`\n"},
      {{"zotero", "REFRESH", HANDBOOK, "--port", "+65535", "--trace"}, not_running},
      {{"zotero", "addEditCitation", HANDBOOK, "--save", saved, "--cmd"}, not_running},
      {{"zotero", "setdocprefs", HANDBOOK, "--port", "0"}, not_running},
  };
  for (const Case& c : cases) {
    // The bare `zotero` case has no second argument to name it by.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    const Ran r = run_with_input(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // A --cmd ran before the bad port ended the run; the save never came.
  EXPECT_TRUE(fs::exists(by_cmd));
  EXPECT_FALSE(fs::exists(saved));
  // Every name, in any letter case.
  for (std::string name : {"addeditcitation", "ADDEDITBIBLIOGRAPHY", "addNote", "Refresh", "removeCodes"}) {
    EXPECT_EQ(run_with_input({"zotero", name, HANDBOOK}).err, not_running) << name;
  }
  EXPECT_EQ(run_with_input({"zotero", "refresh", "missing-file.json"}).code, 1);
}

// The limit is 400 characters, not bytes: 400 emoji take 1600 bytes and stay whole, while 401
// two-byte letters lose one and gain the ellipsis. A text of exactly 400 gets no ellipsis.
TEST(CliZotero, ClipTraceAndReport) {
  const std::string a400(400, 'a');
  std::string e401;
  // Appended in a loop because the repeating constructor of `std::string` repeats a single byte,
  // and this letter takes two in UTF-8.
  for (int i = 0; i < 401; ++i) e401 += "é";
  std::string e400;
  for (int i = 0; i < 400; ++i) e400 += "é";
  std::string emoji400;
  for (int i = 0; i < 400; ++i) emoji400 += "😀";
  EXPECT_EQ(clip(""), "");
  EXPECT_EQ(clip(a400), a400);
  EXPECT_EQ(clip(a400 + "b"), a400 + "…");
  EXPECT_EQ(clip(e401), e400 + "…");
  EXPECT_EQ(clip(emoji400), emoji400);
  EXPECT_EQ(clip(emoji400 + "x"), emoji400 + "…");

  const json::Value arguments = json::parse(R"(["Document_insertField",1,{"a":"b"}])").value();
  EXPECT_EQ(zotero_trace("Document_insertField", arguments, "[\"ok\xFF\"]"),
            "← Document_insertField [\"Document_insertField\",1,{\"a\":\"b\"}]\n→ [\"ok\uFFFD\"]\n");
  // As JSON this is 504 characters: 500 letters, two brackets and two quotes. The cut counts the
  // opening bracket and quote, so 398 letters remain before the ellipsis.
  const json::Value long_arguments = json::Value::array({json::Value(std::string(500, 'x'))});
  EXPECT_EQ(zotero_trace("Field_setText", long_arguments, std::string(401, 'r')),
            "← Field_setText [\"" + std::string(398, 'x') + "…\n→ " + std::string(400, 'r') + "…\n");

  const std::vector<std::string> notes = {"Citation updated", "Check the bibliography"};
  EXPECT_EQ(zotero_report(notes, 12, true),
            "Zotero: Citation updated\nZotero: Check the bibliography\n12 calls, completed\n");
  // No notes give no `Zotero:` lines, but the closing line with the count is still there.
  EXPECT_EQ(zotero_report({}, 0, false), "0 calls, ended without completing (cancelled?)\n");
  // What Zotero sent can't drive the terminal.
  const std::vector<std::string> hostile = {"Red\x1b[31m\x07\xc2\x9b"};
  // Control characters are written out as visible escapes, including U+009B, which is two bytes in
  // UTF-8; the printable rest of the sequence stays as it is.
  EXPECT_EQ(zotero_report(hostile, 1, true), "Zotero: Red\\u{1b}[31m\\u{7}\\u{9b}\n1 calls, completed\n");
  // The name, the arguments and the reply are each escaped, while the line feeds that the trace
  // adds itself remain real ones.
  EXPECT_EQ(zotero_trace("X\x1b]0;t\x07", json::Value::array({json::Value("\xc2\x85")}), "ERR:\x1b[2J"),
            "← X\\u{1b}]0;t\\u{7} [\"\\u{85}\"]\n→ ERR:\\u{1b}[2J\n");
}

}  // namespace
}  // namespace brivel::cli
