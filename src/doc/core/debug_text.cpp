/*
 * Appends values to a debug text, one overload per basic type, and lays out records as a name with
 * braced fields. For each field the caller calls begin_field and then appends the value; finish
 * comes last.
 */
#include "doc/core/debug_text.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>

#include "json/number_text.h"
#include "json/writer.h"

namespace brivel::doc {

void append_debug(std::string& out, float value) {
  if (std::isnan(value)) {
    // NaNs differ by payload; keep the bits so that different values never
    // share a text.
    out += fmt::format("NaN(0x{:08X})", std::bit_cast<uint32_t>(value));
  } else if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
  } else {
    json::append_f32(out, value);
  }
}

void append_debug(std::string& out, bool value) { out += value ? "true" : "false"; }

// Printed as a number, never as a character: 65 gives "65".
void append_debug(std::string& out, uint8_t value) { json::append_u64(out, value); }

void append_debug(std::string& out, uint32_t value) { json::append_u64(out, value); }

void append_debug(std::string& out, const std::string& value) { json::append_escaped(out, value); }

DebugStruct::DebugStruct(std::string& out, std::string_view name) : m_out(out) {
  m_out += name;
  m_out += " {";
}

void DebugStruct::begin_field(std::string_view name) {
  m_out += m_first ? " " : ", ";
  m_first = false;
  m_out += name;
  m_out += ": ";
}

// With fields the text reads "T { a: 1, b: 2 }"; without any it closes directly as "T {}".
void DebugStruct::finish() { m_out += m_first ? "}" : " }"; }

}  // namespace brivel::doc
