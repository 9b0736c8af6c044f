// Bytes from a hostile Zotero: read as frames, parsed as calls and answered
// by the bridge on a small document with the headless host.
#include "base/net.h"
#include "engine/session.h"
#include "zotero/bridge.h"
#include "zotero/wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
  const net::Socket reader(ends[0]);
  {
    const net::Socket writer(ends[1]);
    // What the socket buffer holds without a second thread.
    (void)net::write_all(writer, std::string_view(reinterpret_cast<const char*>(data), size < 65536 ? size : 65536));
  }
  engine::Session session(doc::Document::from_text("Alpha beta\ngamma"));
  zotero::bridge::Bridge bridge;
  zotero::bridge::Headless host;
  for (;;) {
    auto frame = zotero::wire::read_frame(reader);
    if (!frame || !*frame) break;
    if (auto call = zotero::wire::Call::parse((*frame)->payload)) (void)bridge.handle(session, host, *call);
  }
  (void)bridge.finish(session);
  return 0;
}
