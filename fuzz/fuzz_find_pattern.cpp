// The find patterns over any bytes: the first byte holds the options, then
// the Find what and Replace with texts split at the first NUL. Compiling,
// searching a small document and expanding must stay within the limits
// and never fail other than with a message.
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"

#include <cstdint>
#include <memory>
#include <string_view>

using namespace brivel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t bits = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t nul = rest.find('\0');
  doc::Document d;
  d.body.clear();
  for (std::string_view text : {"Alpha beta, gamma.", "Second\tpara 12", "", "sun sea"})
    d.body.push_back(doc::para_block(doc::Paragraph::with_text(text, {})));
  engine::Session s(std::move(d), std::make_shared<const engine::Registry>(engine::cmd::registry()));
  auto& o = s.find.options;
  o = {bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16), bool(bits & 32),
       bool(bits & 64), bool(bits & 128) && !(bits & 1), !(bits & 128) || bool(bits & 1)};
  s.find.text = std::string(rest.substr(0, nul));
  s.find.with = nul == std::string_view::npos ? std::string() : std::string(rest.substr(nul + 1));
  auto found = engine::cmd::edit::search_full(s, doc::StoryRef::body(), true);
  if (found && found->size() > engine::cmd::edit::MATCH_LIMIT) __builtin_trap();
  (void)s.run("edit.replaceAll", json::Value::object());
  return 0;
}
