// The remote back end against fake apps on 127.0.0.1: the request line,
// where the key goes and where it does not, sending each request at most
// once, keeping the stream in step, and the reply table.
#include "fake_app.h"

#include "base/net.h"
#include "json/reader.h"
#include "mcp/remote.h"
#include "mcp/server.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>

namespace brivel::mcp {
namespace {

using test::FakeApp;
using Act = FakeApp::Act;

// `FakeKeys` hands this key out and `request()` writes it into the expected lines, so both sides
// agree by construction. It holds nothing JSON would escape, because `request()` pastes it in as
// it is.
constexpr std::string_view KEY = "k-1";

// Options with a fixed key, a peer check that answers `owner`, and a read
// time-out that only a silent app outlasts: the stand-in app answers at
// once, but a loaded machine may hold its thread back for seconds.
struct FakeKeys {
  // The owner the peer check answers for each connection in turn; the last
  // one stays.
  std::vector<PeerOwner> owners{PeerOwner::Same};
  // Peer checks made so far, which is also the index into `owners` for the next one.
  size_t checks = 0;
  // Copied when `options()` runs, so a test that wants a shorter wait has to set it before it
  // connects.
  std::chrono::milliseconds read_timeout{60'000};
  // Counts runs of the finder installed by `options()`. A test that puts its own `find_key` in the
  // options leaves this at 0.
  int key_lookups = 0;

  // Starts from the standard options and replaces the key finder, the peer check and the read
  // time-out, so the resolver stays the standard one. The callbacks hold `this`: the `FakeKeys`
  // must stay in place and outlive every `Remote` made from these options.
  RemoteOptions options() {
    RemoteOptions o = RemoteOptions::standard();
    o.find_key = [this](std::string_view) -> Result<control_key::SecretText> {
      ++key_lookups;
      return control_key::SecretText(KEY);
    };
    o.check_peer = [this](const net::SocketAddress&, const net::SocketAddress&) {
      // Clamped to the last entry, so `owners` needs at least one. With {Same, Unknown} the first
      // check reads index 0, the second index 1, and a third still index min(2, 1) = 1.
      return owners[std::min(checks++, owners.size() - 1)];
    };
    o.read_timeout = read_timeout;
    return o;
  }
};

// For tests that use the options unchanged; the others call `Remote::connect` themselves. The
// returned `Remote` keeps callbacks into `setup`, so declare `setup` before it.
Remote connected(FakeApp& app, FakeKeys& setup) {
  auto remote = Remote::connect(app.address(), setup.options());
  EXPECT_TRUE(remote) << remote.error().text;
  return std::move(*remote);
}

json::Value parse(std::string_view text) { return json::parse(text).value(); }

// Builds the exact line the app should receive, newline included. `params` goes in verbatim, so it
// has to be written as the client would write it: compact, with members in sorted order. With
// `key` false the whole member is absent: id 2, method "m" and params "{}" give
// {"id":2,"method":"m","params":{}}.
std::string request(uint64_t id, std::string_view method, std::string_view params, bool key = true) {
  std::string line = "{\"id\":" + std::to_string(id);
  if (key) line += ",\"key\":\"" + std::string(KEY) + "\"";
  return line + ",\"method\":\"" + std::string(method) + "\",\"params\":" + std::string(params) + "}\n";
}

TEST(RemoteAddress, LoopbackByTheAddressText) {
  const struct {
    std::string_view address;
    bool loopback;
  } cases[] = {
      {"127.0.0.1:7981", true},
      {"127.255.0.9:7981", true},
      {"localhost:7981", true},
      {"LocalHost:7981", true},
      {"[::1]:7981", true},
      {"[::ffff:127.0.0.1]:7981", true},
      {"[::ffff:127.9.9.9]:1", true},
      {"::1:7981", true},  // the part before the last ":" is ::1
      {"127.0.0.1", true},
      {"[localhost]:7981", true},
      {"192.168.1.5:7981", false},
      {"[::ffff:10.0.0.1]:7981", false},
      {"[::2]:7981", false},
      {"127.1:7981", false},  // reaches 127.0.0.1, but is no IP text
      {"localhost.example:7981", false},
      {"localhost", false},
      {"example.org:7981", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(address_is_loopback(c.address), c.loopback) << c.address;
}

TEST(RemoteRequests, LineByteForByteAndTheIdGrowsPerCall) {
  FakeApp app({FakeApp::answer(R"({"ok":true,"result":[1]})"), FakeApp::answer(R"({"ok":true,"result":2})")});
  FakeKeys setup;
  Remote remote = connected(app, setup);
  EXPECT_TRUE(remote.loopback());
  EXPECT_TRUE(remote.has_ui());
  EXPECT_EQ(remote.describe(), "connected to the Brivel app at " + app.address());
  EXPECT_EQ(remote.key_warning(), std::nullopt);

  // Comparing the call's result directly with a value also demands that the call succeeded.
  EXPECT_EQ(remote.call("engine.commands", json::Value::object()), parse("[1]"));
  // The members are given out of order on purpose. The expected line has "command" before "params"
  // and "a" before "b", the accented letter as two raw UTF-8 bytes and the line break as an
  // escape, which keeps the request on one line.
  EXPECT_EQ(remote.call("engine.execute", parse(R"({"params":{"b":1,"a":"\u00e9\n"},"command":"x.y"})")),
            json::Value(2));
  EXPECT_EQ(app.lines(),
            (std::vector<std::string>{
                request(1, "engine.commands", "{}"),
                request(2, "engine.execute", "{\"command\":\"x.y\",\"params\":{\"a\":\"\xC3\xA9\\n\",\"b\":1}}"),
            }));
  // Both calls share one connection, and the key found for the first request serves the second
  // too.
  EXPECT_EQ(app.connections(), 1u);
  EXPECT_EQ(setup.key_lookups, 1);
}

TEST(RemoteRequests, KeysThatNeedEscaping) {
  FakeApp app({FakeApp::answer(R"({"ok":true})")});
  FakeKeys setup;
  RemoteOptions options = setup.options();
  options.find_key = [](std::string_view) -> Result<control_key::SecretText> {
    return control_key::SecretText("a\"b\\c\x01\xC3\xA9");
  };
  auto remote = Remote::connect(app.address(), std::move(options));
  ASSERT_TRUE(remote);
  // Null params are sent as "params":null rather than left out.
  ASSERT_TRUE(remote->call("m", json::Value()));
  EXPECT_EQ(app.lines(), std::vector<std::string>{
                             "{\"id\":1,\"key\":\"a\\\"b\\\\c\\u0001\xC3\xA9\",\"method\":\"m\",\"params\":null}\n"});
}

TEST(RemoteKey, UnauthorizedByPeerOwner) {
  const std::string refused =
      "unauthorized: the Brivel app at {} refused the control key (from BRIVEL_CONTROL_KEY or "
      "the app's key file)";
  // `lines` counts the requests that reach the app and `key_lookups` the times the finder runs. In
  // the first case the owner is Same, so the key is looked up and request 1 sent; after
  // "unauthorized" the client reconnects, looks the key up again and resends request 1, giving 2
  // and 2.
  const struct {
    const char* name;
    std::vector<PeerOwner> owners;
    std::vector<std::string> replies;
    std::string error;  // "{}" stands for the address
    size_t lines;
    size_t key_lookups;
  } cases[] = {
      // The user's own app: one reconnection, the same id again, the key
      // looked up again.
      {"own app, then accepted",
       {PeerOwner::Same},
       {R"({"error":"unauthorized"})", R"({"ok":true,"result":"in"})"},
       "",
       2,
       2},
      {"own app, refused twice",
       {PeerOwner::Same},
       {R"({"error":"unauthorized"})", R"({"error":"unauthorized"})"},
       refused,
       2,
       2},
      // An app whose owner could not be told is sent the key only once.
      {"unchecked app", {PeerOwner::Unknown}, {R"({"error":"unauthorized"})"}, refused, 1, 1},
      // The app at the address after the reconnection cannot be checked.
      {"own app, then an unchecked one",
       {PeerOwner::Same, PeerOwner::Unknown},
       {R"({"error":"unauthorized"})"},
       refused,
       1,
       1},
      // Another user's app is sent nothing at all.
      {"another user's app",
       {PeerOwner::Other},
       {},
       "the Brivel app at {} runs as another user; the control key is not sent to it",
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeApp app;
    for (const std::string& reply : c.replies) app.add(FakeApp::answer(reply));
    // Sets only `owners`; the counters and the time-out keep their defaults, so each case counts
    // from zero.
    FakeKeys setup{c.owners};
    Remote remote = connected(app, setup);
    auto result = remote.call("engine.commands", json::Value::object());
    if (c.error.empty()) {
      EXPECT_EQ(result, json::Value("in"));
    } else {
      // Both kinds of refusal, by the app or by the owner check, end with the connection dropped.
      ASSERT_FALSE(result);
      std::string expected = c.error;
      expected.replace(expected.find("{}"), 2, app.address());
      EXPECT_EQ(result.error().text, expected);
      EXPECT_FALSE(remote.connected());
    }
    const std::vector<std::string> lines = app.lines_when(c.lines);
    // Expects `c.lines` copies of one line, so a resend must repeat id 1. For another user's app
    // the expected list is empty.
    EXPECT_EQ(lines, std::vector<std::string>(c.lines, request(1, "engine.commands", "{}")));
    // Zero lookups for another user's app shows that the owner is checked before the key is even
    // fetched.
    EXPECT_EQ(setup.key_lookups, c.key_lookups);
  }
}

TEST(RemoteKey, NothingToAnAppOfAnotherUser) {
  // The real check of the peer's owner, against a listener that really
  // belongs to someone else.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can start a listener as another user";
  test::OtherUserApp app;
  FakeKeys keys;
  RemoteOptions options = keys.options();
  // Swaps in the real owner check but keeps the counting key finder, so the test can also show
  // that no key was looked up.
  options.check_peer = &check_peer_owner;
  {
    auto remote = Remote::connect(app.address(), std::move(options));
    ASSERT_TRUE(remote) << remote.error().text;
    auto result = remote->call("engine.commands", json::Value::object());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text,
              "the Brivel app at " + app.address() + " runs as another user; the control key is not sent to it");
  }
  // The `Remote` went out of scope with the block above, so nothing more can be sent while this
  // count is read.
  EXPECT_EQ(app.received(), 0u);
  EXPECT_EQ(keys.key_lookups, 0);
}

TEST(RemoteKey, FinderFailureSendsNothing) {
  FakeApp app;
  FakeKeys setup;
  RemoteOptions options = setup.options();
  options.find_key = [](std::string_view) -> Result<control_key::SecretText> {
    return std::unexpected(
        Error::message("no control key: set BRIVEL_CONTROL_KEY (no settings folder or port to "
                       "find the key file)"));
  };
  auto remote = Remote::connect(app.address(), std::move(options));
  // Connecting succeeds although the finder would fail: the key is looked up when a call needs it,
  // and the finder's error then comes back from that call unchanged.
  ASSERT_TRUE(remote);
  auto result = remote->call("engine.commands", json::Value::object());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text,
            "no control key: set BRIVEL_CONTROL_KEY (no settings folder or port to find the key file)");
  EXPECT_TRUE(app.lines().empty());
}

TEST(RemoteKey, NoKeyToAnAddressTextThatIsNotLoopback) {
  FakeApp app({FakeApp::answer(R"({"ok":true})"), FakeApp::answer(R"({"error":"unauthorized"})")});
  FakeKeys setup;
  const std::string address = "127.1:" + std::to_string(app.port());
  // Has to exist before `connect`, which is what logs the warning.
  test::LogCapture log;
  auto remote = Remote::connect(address, setup.options());
  ASSERT_TRUE(remote) << remote.error().text;
  const std::string warning = address +
                              " is not a loopback address, so the control key is not sent (it only goes to "
                              "127.0.0.0/8, ::1 and localhost) and the app refuses requests; reach the app through "
                              "127.0.0.1, for example with an SSH tunnel";
  EXPECT_EQ(remote->key_warning(), warning);
  EXPECT_EQ(log.messages(log::Level::Warn, "brivel_mcp::remote"), std::vector<std::string>{warning});
  // The request still goes out, without a key, and an app that accepts it gets its answer through.
  // A reply with no "result" yields null.
  EXPECT_EQ(remote->call("engine.commands", json::Value::object()), json::Value());
  // With no key to look up again there is no second attempt: the refusal is reported at once, with
  // the warning as its explanation.
  auto refused = remote->call("engine.commands", json::Value::object());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "unauthorized: " + warning);
  EXPECT_EQ(app.lines_when(2), (std::vector<std::string>{request(1, "engine.commands", "{}", false),
                                                         request(2, "engine.commands", "{}", false)}));
  EXPECT_EQ(setup.key_lookups, 0);
}

// Once a request has gone out, the app may have carried it out even if no usable reply came back.
// Sending it again could run a command twice, so the call fails instead and leaves the choice to
// the caller.
TEST(RemoteDelivery, EachRequestIsSentAtMostOnce) {
  const struct {
    const char* name;
    FakeApp::Step step;
    std::string error_start;
  } cases[] = {
      {"closed after reading", {Act::CloseAfterRead, ""}, "is not reachable: control channel closed"},
      {"silent past the read time-out", {Act::Silent, ""}, "is not reachable: "},
      {"answers after the read time-out",
       {Act::AnswerLate, R"({"ok":true})"},
       "is not reachable: "},
      {"a reply that is not UTF-8", FakeApp::answer("{\"error\":\"\xFF\"}"),
       "is not reachable: the reply is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeApp app({c.step, FakeApp::answer(R"({"ok":true,"result":"next"})")});
    FakeKeys setup;
    // Outlasted by the silent and the late app; the next call's answer
    // comes well within it.
    setup.read_timeout = std::chrono::seconds(5);
    // Made after the time-out is set, since the options copy it here.
    Remote remote = connected(app, setup);
    auto result = remote.call("engine.execute", json::Value::object());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().text.starts_with("Brivel app at " + app.address() + " " + c.error_start))
        << result.error().text;
    // The list holds request 1 a single time: the failure did not cause a resend.
    EXPECT_EQ(app.lines(), std::vector<std::string>{request(1, "engine.execute", "{}")});
    // The late answer arrives only now that the call has given up; it must
    // not pass for the next call's.
    app.release_late();
    // The next call starts afresh, with the next id.
    EXPECT_EQ(remote.call("engine.execute", json::Value::object()), json::Value("next"));
    // A failed call uses up its id, so the next one is 2. This differs from the retry after
    // "unauthorized", which repeats the same id.
    EXPECT_EQ(app.lines_when(2).back(), request(2, "engine.execute", "{}"));
    // The first connection was given up along with its call, which keeps a late answer away from
    // the next one.
    EXPECT_EQ(app.connections(), 2u);
  }
}

TEST(RemoteDelivery, AppRestartedBetweenTwoCalls) {
  auto first = std::make_unique<FakeApp>(std::vector<FakeApp::Step>{FakeApp::answer(R"({"ok":true,"result":1})")});
  const uint16_t port = first->port();
  FakeKeys setup;
  RemoteOptions options = setup.options();
  // Both apps listen at the same address text; the resolver names
  // whichever is running.
  auto current = std::make_shared<uint16_t>(port);
  // Holds a shared pointer, so the test can change the port after the options have been moved into
  // the `Remote`. The new port takes effect because reconnecting resolves the address again.
  options.resolver = [current](std::string_view) -> net::Result<std::vector<net::SocketAddress>> {
    return std::vector{net::SocketAddress::v4({127, 0, 0, 1}, *current)};
  };
  // Nothing needs to listen on 7981: the text settles the loopback question, and the resolver
  // picks the real port.
  auto remote = Remote::connect("127.0.0.1:7981", std::move(options));
  ASSERT_TRUE(remote) << remote.error().text;
  EXPECT_EQ(remote->call("engine.commands", json::Value::object()), json::Value(1));
  first->stop();
  FakeApp second({FakeApp::answer(R"({"ok":true,"result":2})")});
  *current = second.port();
  // The connection was lost between calls, with no request waiting for a reply, so this call
  // reconnects and succeeds instead of reporting an error.
  EXPECT_EQ(remote->call("engine.commands", json::Value::object()), json::Value(2));
  EXPECT_EQ(first->lines(), std::vector<std::string>{request(1, "engine.commands", "{}")});
  // The id keeps counting across the reconnection; the new app's first request is number 2.
  EXPECT_EQ(second.lines(), std::vector<std::string>{request(2, "engine.commands", "{}")});
}

TEST(RemoteDelivery, AppGoneForGood) {
  auto app = std::make_unique<FakeApp>(std::vector<FakeApp::Step>{{Act::AnswerAndClose, R"({"ok":true})"}});
  FakeKeys setup;
  auto remote = Remote::connect(app->address(), setup.options());
  ASSERT_TRUE(remote);
  const std::string address = app->address();
  EXPECT_TRUE(remote->call("a", json::Value()));
  // The app had already closed the connection after its answer; stopping it makes the reconnection
  // fail as well.
  app->stop();
  auto result = remote->call("b", json::Value());
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text.starts_with("Brivel app at " + address + " is not reachable: "))
      << result.error().text;
  // The prefix check alone would pass with nothing after the colon; this demands an actual reason.
  EXPECT_GT(result.error().text.size(), ("Brivel app at " + address + " is not reachable: ").size());
}

TEST(RemoteReplies, ReplyTable) {
  // An empty `result` means the call must fail with exactly `error`. A well-formed reply keeps the
  // connection even when it reports an error, since one line answered one request. Text that does
  // not parse, or a number for another request, means the stream may be out of step, so the
  // connection is dropped. An id that is not a number is ignored, and "ok" must be the boolean
  // true.
  const struct {
    std::string reply;
    std::optional<std::string> result;  // compact JSON
    std::string error;
    bool keeps_connection;
  } cases[] = {
      {R"({"ok":true,"result":{"a":1}})", R"({"a":1})", "", true},
      {R"({"ok": true})", "null", "", true},
      {"  {\"ok\":true,\"result\":5}\r", "5", "", true},
      {R"({"id":1,"ok":true,"result":"same id"})", "\"same id\"", "", true},
      {R"({"id":"x","ok":true})", "null", "", true},
      {R"({"ok":false})", std::nullopt, "unknown error", true},
      {R"({"ok":"true"})", std::nullopt, "unknown error", true},
      {R"([1, 2])", std::nullopt, "unknown error", true},
      {R"({})", std::nullopt, "unknown error", true},
      {R"({"error":""})", std::nullopt, "", true},
      {R"({"error":"no such command","ok":false})", std::nullopt, "no such command", true},
      {R"({"error":5})", std::nullopt, "unknown error", true},
      {"not json", std::nullopt, "bad reply from app: expected ident at line 1 column 2", false},
      {R"({"ok":true} x)", std::nullopt, "bad reply from app: trailing characters at line 1 column 13", false},
      {R"({"id":7,"ok":true})", std::nullopt, "bad reply from app: reply to request 7 while waiting for 1", false},
      {R"({"id":-1,"ok":true})", std::nullopt, "bad reply from app: reply to request -1 while waiting for 1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    FakeApp app({FakeApp::answer(c.reply), FakeApp::answer(R"({"ok":true,"result":"after"})")});
    FakeKeys setup;
    Remote remote = connected(app, setup);
    auto result = remote.call("engine.commands", json::Value::object());
    if (c.result) {
      ASSERT_TRUE(result) << result.error().text;
      EXPECT_EQ(result->to_compact(), *c.result);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().text, c.error);
    }
    EXPECT_EQ(remote.connected(), c.keeps_connection);
    // The next call has to work in either case; the connection count then tells whether it reused
    // the old connection or opened a new one.
    EXPECT_EQ(remote.call("engine.commands", json::Value::object()), json::Value("after"));
    EXPECT_EQ(app.connections(), c.keeps_connection ? 1u : 2u);
  }
}

TEST(RemoteReplies, ReplyLongerThanTheLineLimit) {
  // An app that answers with a line that never ends: the call fails once
  // the server's own line limit is passed, having read no more than that,
  // and the next call gets a fresh connection.
  FakeApp app({{Act::Flood, std::string(65536, '7')}, FakeApp::answer(R"({"ok":true,"result":"after"})")});
  FakeKeys setup;
  Remote remote = connected(app, setup);
  auto result = remote.call("engine.commands", json::Value::object());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text,
            "bad reply from app: the line is longer than " + std::to_string(MAX_LINE_BYTES) + " bytes");
  EXPECT_FALSE(remote.connected());
  EXPECT_EQ(remote.call("engine.commands", json::Value::object()), json::Value("after"));
  EXPECT_EQ(app.connections(), 2u);
  // Stopped first, so the flood count is final before the two checks read it.
  app.stop();
  // The limit plus what the connection's buffers held when it was dropped.
  EXPECT_GT(app.flooded(), MAX_LINE_BYTES);
  // Allows 33,554,432 bytes beyond the limit for data already in transit, yet still fails if the
  // client went on reading without end.
  EXPECT_LT(app.flooded(), MAX_LINE_BYTES + (size_t{32} << 20));
}

TEST(RemoteReplies, StrayLinesNeverAnswerALaterCall) {
  // The app answers the first request twice; the second line must not be
  // taken as the answer to the next call.
  FakeApp app({FakeApp::answer("{\"ok\":true,\"result\":1}\n{\"ok\":true,\"result\":\"stale\"}"),
               FakeApp::answer(R"({"ok":true,"result":2})")});
  FakeKeys setup;
  Remote remote = connected(app, setup);
  EXPECT_EQ(remote.call("a", json::Value()), json::Value(1));
  // Neither line carries an id, so an id check could not tell "stale" from the right answer. Data
  // left over after the first reply has to cost the connection instead.
  EXPECT_EQ(remote.call("b", json::Value()), json::Value(2));
  // The second connection is the proof that the first was dropped together with its unread line.
  EXPECT_EQ(app.connections(), 2u);
}

TEST(RemoteConnect, Failures) {
  FakeKeys setup;
  RemoteOptions nothing = setup.options();
  // Succeeds with an empty list, as opposed to failing, so `connect` has to supply the error text
  // itself.
  nothing.resolver = [](std::string_view) -> net::Result<std::vector<net::SocketAddress>> { return {}; };
  auto unresolved = Remote::connect("app.invalid:7981", std::move(nothing));
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error().text, "cannot resolve app.invalid:7981");

  RemoteOptions failing = setup.options();
  failing.resolver = [](std::string_view) -> net::Result<std::vector<net::SocketAddress>> {
    return std::unexpected(net::Error{"Name or service not known", 0});
  };
  auto lookup = Remote::connect("app.invalid:7981", std::move(failing));
  ASSERT_FALSE(lookup);
  // A resolver's own error is passed on without a prefix.
  EXPECT_EQ(lookup.error().text, "Name or service not known");

  // The system resolver refuses a port it cannot read without looking
  // anything up.
  for (std::string_view address : {"127.0.0.1:99999", "127.0.0.1:x", "localhost", "127.0.0.1:-1"}) {
    auto bad = Remote::connect(std::string(address), setup.options());
    ASSERT_FALSE(bad) << address;
    // Only the presence of a message is checked, not its wording.
    EXPECT_FALSE(bad.error().text.empty());
  }

  // Used twice: alone, to get a refused connection, and below as the first of two addresses, to
  // show that one refusal does not end the attempt.
  const uint16_t port = test::closed_port();
  auto refused = Remote::connect("127.0.0.1:" + std::to_string(port), setup.options());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, std::strerror(ECONNREFUSED));

  // Every address is tried in order; the first that answers is used.
  FakeApp app({FakeApp::answer(R"({"ok":true})")});
  RemoteOptions two = setup.options();
  // Captures `port` and `app` by reference; both live until the end of the test, longer than the
  // `Remote` that holds this resolver.
  two.resolver = [&](std::string_view) -> net::Result<std::vector<net::SocketAddress>> {
    return std::vector{net::SocketAddress::v4({127, 0, 0, 1}, port),
                       net::SocketAddress::v4({127, 0, 0, 1}, app.port())};
  };
  auto second = Remote::connect("localhost:7981", std::move(two));
  ASSERT_TRUE(second) << second.error().text;
  // A call that succeeds shows that the connection in use is the one to the running app, not
  // merely that `connect` returned.
  EXPECT_TRUE(second->call("m", json::Value()));
}

TEST(RemoteServer, HandshakeNamesTheApp) {
  FakeApp app;
  FakeKeys setup;
  auto remote = Remote::connect(app.address(), setup.options());
  ASSERT_TRUE(remote);
  // The server takes ownership of the back end, whose callbacks still point into `setup`; `setup`
  // is declared earlier and so is destroyed later.
  Server server(std::make_unique<Remote>(std::move(*remote)));
  const auto reply = server.handle_line(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
  ASSERT_TRUE(reply);
  // The app has no scripted answers, so this text comes from the back end's `describe()`, with the
  // label and the full stop added by the server.
  EXPECT_NE(reply->find("Backend: connected to the Brivel app at " + app.address() + "."), std::string::npos) << *reply;
}

}  // namespace
}  // namespace brivel::mcp
