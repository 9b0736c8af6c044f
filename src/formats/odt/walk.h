#pragma once
// The event walk every ODT part is read through, and the small helpers the
// style and body readers share.
//
// `walk` runs the shared pull parser over a part and hands the handler
// element starts (qualified name as written, attributes decoded), element
// ends and pieces of text. References arrive as pieces of their own ("a
// &amp; b" is "a ", "&", " b"); an unknown one is an empty piece. The
// first parse error ends the walk: what the handler built before it stays,
// and the caller may ask for the parser's description of the fault.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::formats::odt {

/// The attributes of one element start looked at, at most.
inline constexpr size_t MAX_ATTRIBUTES = 128;

/// (qualified name, normalised value) pairs in document order. The walk
/// fills one list again and again, so its texts keep their room.
class Attrs {
 public:
  using Pair = std::pair<std::string, std::string>;
  const Pair* begin() const { return m_items.data(); }
  const Pair* end() const { return m_items.data() + m_count; }
  size_t size() const { return m_count; }
  void clear() { m_count = 0; }
  /// A pair at the end, its texts empty but keeping their room.
  Pair& next() {
    if (m_count == m_items.size()) m_items.emplace_back();
    Pair& pair = m_items[m_count++];
    pair.first.clear();
    pair.second.clear();
    return pair;
  }

 private:
  std::vector<Pair> m_items;
  size_t m_count = 0;
};

/// One event. The views and the attribute list live only during the
/// handler call.
struct Ev {
  enum class Kind : uint8_t { Start, End, Text };
  Kind kind = Kind::Text;
  /// Start and End: the qualified name. Text: the piece.
  std::string_view text;
  /// Start only.
  const Attrs* attrs = nullptr;
};

/// A borrowed callable taking one `Ev` and answering whether to go on.
class EvHandler {
 public:
  template <typename F>
  EvHandler(F& f) : m_object(&f), m_call([](void* object, const Ev& ev) { return (*static_cast<F*>(object))(ev); }) {}
  bool operator()(const Ev& ev) const { return m_call(m_object, ev); }

 private:
  void* m_object;
  bool (*m_call)(void*, const Ev&);
};

/// Walks `xml` until its end, its first error or the handler's false.
/// Returns false when a parse error ended it; `fault`, when given, then
/// holds the parser's description ("unclosed tag at line 3, column 7").
bool walk(std::string_view xml, EvHandler handler, std::string* fault = nullptr);

/// The value of the first attribute named exactly `name` (prefix included).
const std::string* get(const Attrs& attrs, std::string_view name);
/// The part of a qualified name after its last ":", or the whole name.
std::string_view local(std::string_view qualified);
/// The well-formed attributes of a tag's attribute text, at most 128
/// (malformed ones are skipped and not counted), into `out`.
void attrs_of(std::string_view raw, Attrs& out);

/// An ODF length in points: a number with "pt", "in", "cm", "mm", "pc",
/// "px" or no unit; nothing for another unit ("%", "em") or a number that
/// is not finite.
std::optional<float> length(std::string_view text);

/// ASCII white space (space, tab, CR, LF) trimmed from both ends.
std::string_view trim(std::string_view text);
/// An unsigned decimal with an optional leading "+", nothing else.
std::optional<uint64_t> parse_unsigned(std::string_view text);

}  // namespace brivel::formats::odt
