// The Zotero bridge over loopback, timed from Zotero's side: one trivial
// call, and a refresh of the 500-page benchmark document holding 2,000
// citation fields ("Document_getFields", then "Field_setCode" and
// "Field_setText" for each field).

#include "doc_generator.h"

#include "engine/session.h"
#include "json/reader.h"
#include "zotero/bridge.h"
#include "zotero/client.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

namespace {

using namespace brivel;

// 500 pages make 9,000 body paragraphs.
constexpr size_t PARAS_PER_PAGE = 18;

// Most significant byte first, as the frame header needs: 258 becomes 00 00 01 02.
std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>(v & 0xFF)};
}

// One recv may return less than was asked for, so this loops until `size` bytes are in. A closed
// connection (0) and an error (negative) both give false, with `out` perhaps partly filled. A size
// of 0 succeeds without touching the socket, which lets an empty payload through.
bool read_exact(int fd, char* out, size_t size) {
  size_t have = 0;
  while (have < size) {
    const ssize_t got = ::recv(fd, out + have, size - have, 0);
    if (got <= 0) return false;
    have += static_cast<size_t>(got);
  }
  return true;
}

// Zotero's end of the connection: a listener, then one accepted socket.
class Peer {
 public:
  // The port is left at 0, so the kernel picks a free one and getsockname reads it back. The
  // socket already listens when the constructor returns, so the bridge may connect before accept()
  // is called.
  Peer() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(m_listener, 1);
    socklen_t length = sizeof a;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &length);
    m_port = ntohs(a.sin_port);
  }
  ~Peer() {
    if (m_fd >= 0) ::close(m_fd);
    ::close(m_listener);
  }
  uint16_t port() const { return m_port; }
  // Blocks until the bridge connects, then reads and drops the command it sends first. Without
  // that read, the first call() would take the command for its reply.
  void accept() {
    m_fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    // Turns off Nagle's algorithm, which could hold back small frames and add its delay to the
    // measured round trips.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string command;
    (void)reply_into(command);
  }
  // Sends one call and reads its reply.
  std::string call(const std::string& payload) {
    // A frame is a 4-byte id, a 4-byte payload length and the payload, sent in one piece. Ids
    // start at 1.
    std::string frame = be32(++m_id) + be32(static_cast<uint32_t>(payload.size())) + payload;
    (void)::send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    std::string reply;
    (void)reply_into(reply);
    return reply;
  }

 private:
  bool reply_into(std::string& out) {
    unsigned char head[8];
    if (!read_exact(m_fd, reinterpret_cast<char*>(head), 8)) return false;
    // Bytes 4 to 7 hold the length; the id in bytes 0 to 3 is not checked, since only one call is
    // outstanding at a time.
    const uint32_t length = (uint32_t{head[4]} << 24) | (uint32_t{head[5]} << 16) | (uint32_t{head[6]} << 8) | head[7];
    out.assign(length, '\0');
    return read_exact(m_fd, out.data(), length);
  }
  int m_listener = -1;
  // Stays -1 until accept(), so the destructor knows whether there is a connection to close.
  int m_fd = -1;
  uint16_t m_port = 0;
  uint32_t m_id = 0;
};

// The bridge answering on its own thread, as brivel-cli does.
class Client {
 public:
  Client(engine::Session& session, Peer& peer) {
    // The thread must start before peer.accept(), which waits for its connection. It uses the
    // session by reference and this object's bridge and host, so the session has to outlive the
    // Client; the benchmarks declare it first for that reason.
    m_thread = std::thread([&session, port = peer.port(), this] {
      zotero::client::Settings s;
      s.port = port;
      (void)zotero::client::run_command(s, zotero::client::Command::Refresh, [&](const zotero::wire::Call& c) {
        return m_bridge.handle(session, m_host, c);
      });
    });
    peer.accept();
    m_peer = &peer;
  }
  ~Client() {
    (void)m_peer->call(R"(["Document_complete",[1]])");
    // The call above ends the command, so run_command can return. Joining here keeps the bridge
    // and host alive until the thread has finished with them.
    m_thread.join();
  }

 private:
  zotero::bridge::Bridge m_bridge;
  zotero::bridge::Headless m_host;
  Peer* m_peer = nullptr;
  std::thread m_thread;
};

void BM_ZoteroRoundTrip(benchmark::State& state) {
  engine::Session session(bench::build_document(10));
  Peer peer;
  Client client(session, peer);
  for (auto _ : state) benchmark::DoNotOptimize(peer.call(R"(["Document_canInsertField",[1]])"));
}
BENCHMARK(BM_ZoteroRoundTrip)->Unit(benchmark::kMicrosecond);

// The benchmark document of `pages` pages with `fields` Zotero citations
// spread over it.
doc::Document cited(size_t pages, size_t fields) {
  doc::Document d = bench::build_document(pages * PARAS_PER_PAGE);
  // 9,000 paragraphs and 29 tables over 2,000 fields give a step of 4. The lower bound of 1 keeps
  // the loop moving when there are more fields than blocks.
  const size_t every = std::max<size_t>(1, d.body.size() / fields);
  size_t placed = 0;
  for (size_t k = 0; k < d.body.size() && placed < fields; k += every) {
    doc::Paragraph* p = d.body[k].make_mut().para();
    // A table cannot take the field; it is passed over uncounted, and a later block takes its
    // place.
    if (!p) continue;
    // Start mark, visible text and end mark each go in at the paragraph's current end, so their
    // order here is their order in the text.
    const doc::CharPropsRef plain;
    (void)p->insert_object(p->text.size(), doc::obj::FieldStart{"ADDIN ZOTERO_ITEM CSL_CITATION {}", false}, plain);
    (void)p->insert_text(p->text.size(), "(Author, 2001)", plain);
    (void)p->insert_object(p->text.size(), doc::obj::FieldEnd{}, plain);
    ++placed;
  }
  return d;
}

// One iteration is 4,001 calls for 2,000 fields: the listing, then two for each field.
void BM_ZoteroRefresh(benchmark::State& state) {
  const size_t fields = static_cast<size_t>(state.range(0));
  engine::Session session(cited(500, fields));
  Peer peer;
  Client client(session, peer);
  (void)peer.call(R"(["Application_getActiveDocument",[3]])");
  for (auto _ : state) {
    const std::string listed = peer.call(R"(["Document_getFields",[1]])");
    const json::Value value = json::parse(listed).value();
    for (const json::Value& id : *value.at(0)->as_array()) {
      // The id goes into both calls and into the citationID, so each field gets its own code. The
      // last raw string needs the x delimiter because its text contains a parenthesis followed by
      // a quote, which would end a plain one.
      const std::string n = std::to_string(*id.as_u64());
      (void)peer.call(R"(["Field_setCode",[1,)" + n +
                      R"(,"ITEM CSL_CITATION {\"citationID\":\"x)" + n + R"(\",\"properties\":{}}"]])");
      (void)peer.call(R"(["Field_setText",[1,)" + n + R"x(,"(Author, 2001)",false]])x");
    }
  }
  // Counts fields, not calls.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * fields));
}
BENCHMARK(BM_ZoteroRefresh)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
