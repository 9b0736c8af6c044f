/*
 * Strips a marker's formatting to its look and hashes the compact JSON of that, so that two looks
 * compare as one 64-bit number.
 */
#include "docx/kept_control.h"

#include "base/siphash.h"
#include "json/codec.h"

#include <span>
#include <string>

namespace brivel::docx {

doc::CharProps marker_look(doc::CharProps props) {
  // `props` is a copy, so the caller's properties keep these fields.
  props.ins.reset();
  props.del.reset();
  props.link.reset();
  return props;
}

uint64_t look_print(const doc::CharProps& props) {
  const std::string text = json::to_compact(marker_look(props));
  SipHasher13 h;
  h.write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  return h.finish();
}

}  // namespace brivel::docx
