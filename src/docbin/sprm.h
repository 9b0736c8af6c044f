#pragma once
// Property modifiers (sprms): the one way a list of them is walked.
//
// A modifier is a 16-bit opcode followed by its operand, whose size the
// opcode's top three bits give (one size is variable: the first operand
// byte counts the bytes after it). A list that ends inside a modifier ends
// the walk there: the complete modifiers before it apply, nothing after.

#include <cstddef>
#include <cstdint>
#include <span>

namespace brivel::docbin {

/// The groups a modifier belongs to (bits 10 to 12 of its opcode).
enum class SprmGroup : uint8_t { Paragraph = 1, Character = 2, Picture = 3, Section = 4, Table = 5 };

struct Sprm {
  uint16_t op = 0;
  std::span<const uint8_t> operand;

  SprmGroup group() const { return static_cast<SprmGroup>((op >> 10) & 7); }
};

/// The table definition modifier, whose size is a 16-bit count.
inline constexpr uint16_t SPRM_TDEF_TABLE = 0xD608;

class SprmCursor {
 public:
  explicit SprmCursor(std::span<const uint8_t> grpprl) : m_bytes(grpprl) {}

  /// The next complete modifier; false at the end of the list or at a
  /// modifier cut short.
  bool next(Sprm& out) {
    if (m_bytes.size() - m_pos < 2) return false;
    const uint16_t op = static_cast<uint16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
    size_t at = m_pos + 2;
    const size_t left = m_bytes.size() - at;
    size_t size = 0;
    switch (op >> 13) {
      case 0:
      case 1: size = 1; break;
      case 2:
      case 4:
      case 5: size = 2; break;
      case 3: size = 4; break;
      case 7: size = 3; break;
      default:
        if (op == SPRM_TDEF_TABLE) {
          if (left < 2) return stop();
          size = size_t{static_cast<uint16_t>(m_bytes[at] | (m_bytes[at + 1] << 8))} + 1;
        } else {
          if (left < 1) return stop();
          size = size_t{m_bytes[at]} + 1;
        }
    }
    if (left < size) return stop();
    out.op = op;
    out.operand = m_bytes.subspan(at, size);
    m_pos = at + size;
    return true;
  }

 private:
  bool stop() {
    m_pos = m_bytes.size();
    return false;
  }

  std::span<const uint8_t> m_bytes;
  size_t m_pos = 0;
};

}  // namespace brivel::docbin
