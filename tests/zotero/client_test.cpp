// The wire and the client against a fake Zotero on loopback: every frame
// checked byte for byte.

#include "fake_peer.h"

#include "base/net.h"
#include "json/reader.h"
#include "zotero/client.h"
#include "zotero/wire.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

namespace brivel::zotero {
namespace {

using namespace std::chrono_literals;
using test::call;
using test::FakePeer;
using test::frame;
using test::raw;
using test::Step;

// Answers every call with its method name, or an error for "Fail".
wire::Reply echo(const wire::Call& c) {
  if (c.method == "Fail" || (c.method == "Document_complete" && !c.args.empty())) {
    return std::unexpected("failed: " + c.method);
  }
  return json::Value(c.method);
}

client::Settings settings_for(const FakePeer& peer) {
  client::Settings s;
  s.port = peer.port();
  // Only a silent peer outlasts it: the stand-in answers at once, but a
  // loaded machine may hold a thread back for seconds.
  s.read_timeout = 60s;
  return s;
}

TEST(ZoteroWire, CallsRepliesAndTheCommand) {
  struct Case {
    std::string payload;
    std::string method;  // empty: the error below
    std::string args;    // compact JSON of the arguments
    std::string error;
  };
  const std::vector<Case> cases = {
      {R"(["Field_getText", [1, 5]])", "Field_getText", "[1,5]", ""},
      {R"(["Field_getText", 1, 5])", "Field_getText", "[1,5]", ""},
      {R"(["X", 7])", "X", "[7]", ""},
      {R"(["X", [[1]]])", "X", "[[1]]", ""},
      {R"(["X"])", "X", "[]", ""},
      {R"(["Document_complete", [1]])", "Document_complete", "[1]", ""},
      {"{}", "", "", "a call must be a JSON array"},
      {"[]", "", "", "a call must start with the method name"},
      {"[5]", "", "", "a call must start with the method name"},
  };
  for (const Case& c : cases) {
    auto parsed = wire::Call::parse(c.payload);
    if (c.method.empty()) {
      ASSERT_FALSE(parsed) << c.payload;
      EXPECT_EQ(parsed.error(), c.error) << c.payload;
      continue;
    }
    ASSERT_TRUE(parsed) << c.payload << ": " << parsed.error();
    EXPECT_EQ(parsed->method, c.method);
    EXPECT_EQ(json::Value(parsed->args).to_compact(), c.args) << c.payload;
  }
  // The JSON reader's depth budget holds for what a peer sends.
  for (const std::string& bad : {std::string(), std::string(1'000'000, '['), std::string("[\"X\"")}) {
    auto parsed = wire::Call::parse(bad);
    ASSERT_FALSE(parsed);
    EXPECT_TRUE(parsed.error().starts_with("not JSON: ")) << parsed.error();
  }

  EXPECT_EQ(wire::encode_reply(json::Value()), "null");
  EXPECT_EQ(wire::encode_reply(std::unexpected(std::string("no \"such\" thing"))), "ERR:no \"such\" thing");
  EXPECT_EQ(wire::encode_reply(json::Value::array({json::Value(1), json::Value(2)})), "[1,2]");
  EXPECT_EQ(wire::command_payload("refresh"), R"({"command":"refresh","templateVersion":1})");
  const std::string add = wire::command_payload("addEditCitation");
  EXPECT_EQ(add.size(), 49u);
  EXPECT_EQ(wire::header(0, 49), std::string("\0\0\0\0\0\0\0\x31", 8));
  EXPECT_EQ(wire::header(0x01020304, 0xA0B0C0D0), "\x01\x02\x03\x04\xA0\xB0\xC0\xD0");
}

TEST(ZoteroWire, PrintableEscapesControls) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain é 😀", "plain é 😀"},
      {"a\x1b[31mred", "a\\u{1b}[31mred"},
      {"tab\tcr\rlf\n", "tab\\tcr\\rlf\\n"},
      {std::string("nul\0x", 5), "nul\\0x"},
      {"del\x7f", "del\\u{7f}"},
      {"c1\xc2\x9b" "2J", "c1\\u{9b}2J"},
      {"bad\xff", "bad\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(wire::printable(in), out) << in;
}

TEST(ZoteroClient, CommandNames) {
  EXPECT_EQ(client::from_name("ADDEDITCITATION"), client::Command::AddEditCitation);
  EXPECT_EQ(client::from_name("setdocprefs"), client::Command::SetDocPrefs);
  EXPECT_EQ(client::from_name("RemoveCodes"), client::Command::RemoveCodes);
  for (std::string_view bad : {"addCitation", "", " refresh", "refresh "}) {
    EXPECT_EQ(client::from_name(bad), std::nullopt) << bad;
  }
  for (auto c : {client::Command::AddEditCitation, client::Command::AddEditBibliography, client::Command::AddNote,
                 client::Command::Refresh, client::Command::RemoveCodes, client::Command::SetDocPrefs}) {
    EXPECT_EQ(client::from_name(client::wire_name(c)), c);
  }
}

using Reply = std::pair<uint32_t, std::string>;

// One transaction against a scripted peer: what ended it, the replies the
// peer read, and the outcome.
struct Played {
  Result<client::Outcome> outcome;
  std::string command;
  std::vector<Reply> replies;
};

Played play(std::vector<Step> steps, client::Handler handler = echo,
            std::chrono::microseconds read_timeout = 60s, bool hold = false) {
  FakePeer peer(std::move(steps), hold);
  client::Settings s = settings_for(peer);
  s.read_timeout = read_timeout;
  Played p{client::run_command(s, client::Command::AddEditCitation, handler), {}, {}};
  peer.release();
  peer.join();
  p.command = peer.command;
  p.replies = peer.replies;
  return p;
}

TEST(ZoteroClient, FramingFaultsAndEnds) {
  const std::string complete = frame(9, R"(["Document_complete",[]])");
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string error;  // empty: an outcome
    uint64_t calls = 0;
    bool completed = false;
  };
  std::string limit_header = test::be32(4) + test::be32(33'554'432);
  std::vector<Case> cases;
  cases.push_back({"closed after the command", {}, "", 0, false});
  cases.push_back({"three header bytes", {raw(std::string("\0\0\0", 3))},
                   "unexpected data from Zotero: connection closed inside a frame header"});
  cases.push_back({"one over the limit", {raw(test::be32(4) + test::be32(33'554'433))},
                   "unexpected data from Zotero: frame of 33554433 bytes is over the 33554432-byte limit"});
  cases.push_back({"closed inside a payload", {raw(test::be32(4) + test::be32(10) + "[\"X\"")},
                   "connection to Zotero failed: failed to fill whole buffer"});
  cases.push_back({"closed right after a frame", {call(4, R"(["Document_getFields",[1]])")}, "", 1, false});
  cases.push_back({"complete", {call(4, R"(["Document_getFields",[1]])"), call(5, R"(["Document_complete",[]])")},
                   "", 2, true});
  cases.push_back({"lower-case complete goes on",
                   {call(4, R"(["document_complete",[]])"), call(5, R"(["Document_complete",[]])")}, "", 2, true});
  cases.push_back({"id 0 is dropped",
                   {raw(frame(0, R"(["Document_getFields",[]])")), call(5, R"(["Document_complete",[]])")}, "", 1,
                   true});
  for (Case& c : cases) {
    Played p = play(std::move(c.steps));
    EXPECT_EQ(p.command, frame(0, R"({"command":"addEditCitation","templateVersion":1})")) << c.name;
    if (!c.error.empty()) {
      ASSERT_FALSE(p.outcome) << c.name;
      EXPECT_EQ(p.outcome.error().to_string(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(p.outcome) << c.name << ": " << p.outcome.error().to_string();
    EXPECT_EQ(p.outcome->calls, c.calls) << c.name;
    EXPECT_EQ(p.outcome->completed, c.completed) << c.name;
    EXPECT_TRUE(p.outcome->errors.empty()) << c.name;
  }
}

TEST(ZoteroClient, RepliesByteForByte) {
  Played p = play({call(7, R"(["Document_getFields",[1]])"), call(8, ""), call(9, R"(["Fail"])"),
                   call(10, std::string(1'000'000, '[')), call(11, R"(["Document_complete",[1]])")});
  ASSERT_TRUE(p.outcome);
  EXPECT_EQ(p.outcome->calls, 5u);
  EXPECT_TRUE(p.outcome->completed);  // even though its handler failed
  ASSERT_EQ(p.replies.size(), 5u);
  EXPECT_EQ(p.replies[0], Reply(7, "\"Document_getFields\""));
  EXPECT_EQ(p.replies[1].first, 8u);
  EXPECT_TRUE(p.replies[1].second.starts_with("ERR:not JSON: ")) << p.replies[1].second;
  EXPECT_EQ(p.replies[2], Reply(9, "ERR:failed: Fail"));
  EXPECT_EQ(p.replies[3].first, 10u);
  EXPECT_TRUE(p.replies[3].second.starts_with("ERR:not JSON: ")) << p.replies[3].second;
  EXPECT_EQ(p.replies[4], Reply(11, "ERR:failed: Document_complete"));
  ASSERT_EQ(p.outcome->errors.size(), 4u);
  EXPECT_EQ(p.outcome->errors[1], "failed: Fail");
}

TEST(ZoteroClient, LargestFrameAndTooLargeReply) {
  // A payload of exactly the limit is read whole (and is no JSON).
  std::string big = test::be32(3) + test::be32(33'554'432) + std::string(33'554'432, ' ');
  const auto huge = [](const wire::Call& c) -> wire::Reply {
    if (c.method == "Big") return json::Value(std::string(33'554'432, 'x'));
    return json::Value(c.method);
  };
  Played p = play({Step{big, true}, call(4, R"(["Big"])"), call(5, R"(["Document_complete"])")}, huge);
  ASSERT_TRUE(p.outcome) << p.outcome.error().to_string();
  EXPECT_TRUE(p.outcome->completed);
  ASSERT_EQ(p.replies.size(), 3u);
  EXPECT_TRUE(p.replies[0].second.starts_with("ERR:not JSON: "));
  // The result can't be sent: Zotero is told, and the transaction goes on.
  EXPECT_EQ(p.replies[1], Reply(4, "ERR:reply too large"));
  EXPECT_EQ(p.replies[2], Reply(5, "\"Document_complete\""));
  EXPECT_EQ(p.outcome->errors.back(), "reply too large");
}

TEST(ZoteroClient, SocketFailures) {
  // A peer that says nothing within the read time-out (it holds the
  // connection open and silent until the client has given up).
  Played silent = play({}, echo, 200ms, true);
  ASSERT_FALSE(silent.outcome);
  EXPECT_EQ(silent.outcome.error().to_string(), "connection to Zotero failed: Resource temporarily unavailable");

  // Nothing listening: a port that was just free.
  uint16_t port = 0;
  {
    FakePeer gone({});
    port = gone.port();
    // Connect once so that the peer finishes and closes its listener.
    client::Settings s;
    s.port = port;
    (void)client::run_command(s, client::Command::Refresh, echo);
  }
  client::Settings s;
  s.port = port;
  auto refused = client::run_command(s, client::Command::Refresh, echo);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "Zotero isn't running (start Zotero and try again): Connection refused");

  // A zero read time-out is refused by us, before anything is sent.
  FakePeer peer({});
  client::Settings zero = settings_for(peer);
  zero.read_timeout = 0s;
  auto refused_timeout = client::run_command(zero, client::Command::Refresh, echo);
  peer.join();
  ASSERT_FALSE(refused_timeout);
  EXPECT_EQ(refused_timeout.error().to_string(), "connection to Zotero failed: cannot set a 0 duration timeout");
  EXPECT_EQ(peer.command, "");
}

// Another user's program on the port is refused before the command goes
// out, so none of its calls reaches the handler; one whose owner is ours,
// or can't be told, is served.
TEST(ZoteroClient, AnotherUsersProgramIsRefused) {
  struct Case {
    std::optional<uint32_t> owner;  // none: can't be told; else added to our uid
    bool refused;
  };
  const Case cases[] = {{1, true}, {0, false}, {std::nullopt, false}};
  for (const Case& c : cases) {
    FakePeer peer({call(1, R"(["Document_complete", [1]])")});
    client::Settings settings = settings_for(peer);
    const std::optional<uint32_t> uid = c.owner ? std::optional<uint32_t>(::geteuid() + *c.owner) : std::nullopt;
    settings.peer_uid = [&](const net::SocketAddress& local, const net::SocketAddress& remote) {
      EXPECT_EQ(remote.port, peer.port());
      EXPECT_NE(local.port, 0);
      return uid;
    };
    size_t handled = 0;
    auto outcome = client::run_command(settings, client::Command::Refresh, [&](const wire::Call&) -> wire::Reply {
      ++handled;
      return json::Value();
    });
    peer.join();
    if (!c.refused) {
      ASSERT_TRUE(outcome) << outcome.error().to_string();
      EXPECT_TRUE(outcome->completed);
      EXPECT_EQ(handled, 1u);
      continue;
    }
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().to_string(),
              fmt::format("connection to Zotero failed: the program on port {} runs as another user (uid {}); its "
                          "calls are not answered",
                          peer.port(), *uid));
    EXPECT_EQ(handled, 0u);
    EXPECT_EQ(peer.command, "");
    EXPECT_TRUE(peer.replies.empty());
  }
}

// The same through the kernel's socket table, with a stand-in for Zotero
// run as the user "nobody" (needs root to switch user).
TEST(ZoteroClient, AProgramRunAsAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
  // The system's python3: a per-user one may be out of the other user's
  // reach.
  if (std::system("command -v setpriv >/dev/null 2>&1 && test -x /usr/bin/python3") != 0) {
    GTEST_SKIP() << "setpriv or /usr/bin/python3 is missing";
  }
  // Listens, says its port, sends one call as soon as someone connects and
  // reports what it got back.
  const std::string script =
      "import socket,struct,sys\n"
      "l=socket.socket();l.bind(('127.0.0.1',0));l.listen(1)\n"
      "print(l.getsockname()[1],flush=True)\n"
      "c,_=l.accept();c.settimeout(5)\n"
      "p=b'[\"Document_getDocumentData\",[1]]'\n"
      "c.sendall(struct.pack('>II',7,len(p))+p)\n"
      "got=b''\n"
      "try:\n"
      "  while True:\n"
      "    b=c.recv(4096)\n"
      "    if not b: break\n"
      "    got+=b\n"
      "except Exception: pass\n"
      "print(len(got),flush=True)\n";
  const std::string path = "/tmp/brivel-zotero-peer-" + std::to_string(::getpid()) + ".py";
  {
    FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs(script.c_str(), out);
    std::fclose(out);
  }
  FILE* pipe = ::popen(("setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 " + path).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  client::Settings settings;
  settings.port = static_cast<uint16_t>(std::stoi(line));
  settings.read_timeout = 60s;
  size_t handled = 0;
  auto outcome = client::run_command(settings, client::Command::Refresh, [&](const wire::Call&) -> wire::Reply {
    ++handled;
    return json::Value();
  });
  char received[64] = {};
  const bool reported = std::fgets(received, sizeof received, pipe) != nullptr;
  ::pclose(pipe);
  std::remove(path.c_str());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().to_string(),
            fmt::format("connection to Zotero failed: the program on port {} runs as another user (uid 65534); its "
                        "calls are not answered",
                        settings.port));
  EXPECT_EQ(handled, 0u);
  ASSERT_TRUE(reported);
  EXPECT_EQ(std::string(received), "0\n");
}

}  // namespace
}  // namespace brivel::zotero
