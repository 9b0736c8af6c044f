#pragma once
// What the bridge tests share: a session over a small document, and a call
// of the bridge written as JSON text.

#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "engine/session.h"
#include "json/reader.h"
#include "zotero/bridge.h"

#include <memory>
#include <string>
#include <string_view>

namespace brivel::zotero::test {

/// A session over paragraphs of the given texts, the caret at the end of
/// the last one.
inline std::unique_ptr<engine::Session> session_with(std::initializer_list<std::string_view> texts,
                                                     const doc::CharProps& props = {}) {
  doc::Document d;
  d.body = doc::BlockList();
  for (std::string_view t : texts) d.body.push_back(doc::para_block(doc::Paragraph::with_text(t, props)));
  auto s = std::make_unique<engine::Session>(std::move(d));
  s->sel = engine::Selection::caret(s->doc.end_of(doc::StoryRef::body()));
  return s;
}

/// A bridge with its host and session, and calls given as JSON text.
struct Rig {
  std::unique_ptr<engine::Session> session;
  bridge::Bridge bridge;
  bridge::Headless host;

  explicit Rig(std::unique_ptr<engine::Session> s) : session(std::move(s)) {}

  /// The reply to ["method", args]; `args` is JSON array text.
  wire::Reply call(std::string_view method, std::string_view args = "[]") {
    wire::Call c;
    c.method = std::string(method);
    c.args = *json::parse(args).value().as_array();
    return bridge.handle(*session, host, c);
  }
  /// The compact JSON of a successful reply, or "ERR:" and the message.
  std::string text(std::string_view method, std::string_view args = "[]") {
    return wire::encode_reply(call(method, args));
  }
  /// Inserts a field (note type 0) at the caret and sets its code; its id.
  uint64_t cite(std::string_view code, int note_type = 0) {
    auto r = call("Document_insertField", "[1,\"Field\"," + std::to_string(note_type) + "]");
    const uint64_t id = *r.value().at(0)->as_u64();
    (void)call("Field_setCode", "[1," + std::to_string(id) + "," + json::Value(std::string(code)).to_compact() + "]");
    return id;
  }
};

}  // namespace brivel::zotero::test
