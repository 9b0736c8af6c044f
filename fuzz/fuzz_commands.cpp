// Commands from hostile lines: each line is "id json-parameters" run on a
// small document through Session::run. After every successful command
// that changes the document, undo must give the earlier document back
// byte for byte and redo the later one; anything else aborts.
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/codec.h"
#include "json/reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace brivel;

// Lines past this many are not run, so that one input stays quick.
constexpr size_t MAX_LINES = 64;

doc::Document small_document() {
  doc::Document d;
  d.body.clear();
  for (std::string_view text : {"Alpha beta gamma.", "Second paragraph here.", "", "Last one."}) {
    d.body.push_back(doc::para_block(doc::Paragraph::with_text(text, {})));
  }
  return d;
}

void check(bool ok, std::string_view what, std::string_view id) {
  if (ok) return;
  std::fprintf(stderr, "%.*s after %.*s\n", static_cast<int>(what.size()), what.data(), static_cast<int>(id.size()),
               id.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto table = std::make_shared<const engine::Registry>(engine::cmd::registry());
  engine::Session session(small_document(), table);
  session.clock = [] { return int64_t{1709629622}; };
  // Reading aloud is run muted: a speech program for every input would be
  // all the fuzzer measures.
  engine::speech::Options muted;
  muted.muted = true;
  session.read_aloud = engine::speech::ReadAloud(std::move(muted));
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (size_t lines = 0; start < input.size() && lines < MAX_LINES; ++lines) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(start, end - start);
    start = end + 1;

    const size_t space = line.find(' ');
    const std::string_view id = line.substr(0, space);
    json::Value params = json::Value::object();
    if (space != std::string_view::npos) {
      auto parsed = json::parse(line.substr(space + 1));
      if (!parsed) continue;
      params = std::move(*parsed);
    }
    // Undo and redo are what this target checks; run directly they would
    // only move through the steps the checks below leave.
    if (id == "edit.undo" || id == "edit.redo") continue;
    const engine::CommandSpec* spec = table->get(id);
    const std::string before = json::to_compact(session.doc);
    const size_t steps = session.undo_stack.size();
    auto result = session.run(id, params);
    if (!result || !spec || !spec->mutates || session.undo_stack.size() == steps) continue;

    const std::string after = json::to_compact(session.doc);
    check(session.run("edit.undo", json::Value::object()).has_value(), "undo failed", id);
    check(json::to_compact(session.doc) == before, "undo did not give the earlier document back", id);
    check(session.run("edit.redo", json::Value::object()).has_value(), "redo failed", id);
    check(json::to_compact(session.doc) == after, "redo did not give the later document back", id);
  }
  return 0;
}
