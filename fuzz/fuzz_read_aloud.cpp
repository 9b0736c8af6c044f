// Hostile text read aloud and typed as a page range: the sentences of a
// paragraph of any bytes (sentence ends, abbreviations, the long-sentence
// cut, tidying) and the page range parse over the first byte's page count.
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/print/print_plan.h"
#include "engine/speech/sentences.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel;
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  (void)engine::print::parse_page_range(text, data[0]);
  doc::Document d;
  d.body.clear();
  d.body.push_back(doc::para_block(doc::Paragraph::with_text(text, {})));
  const size_t length = d.body[0]->para()->text.size();
  for (const auto& u : engine::speech::sentences(d, doc::Pos::body(0, 0), std::nullopt, data[0] & 1)) {
    if (u.start.off >= u.end.off || u.end.off > length || u.text.empty()) __builtin_trap();
  }
  return 0;
}
