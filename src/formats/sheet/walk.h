#pragma once
// The XML event walk every spreadsheet part is read through.
//
// `walk` runs the shared pull parser over a part and hands a handler three
// kinds of events: element starts (with their attributes, read on demand
// through `attr`), element ends (with the local name) and pieces of text.
// Elements nested deeper than 256 levels, and their text, are not handed
// on, so no handler needs its own depth guard. Text and references arrive
// as separate pieces ("a &amp; b" is "a ", "&", " b"), so handlers append
// the pieces they keep. Malformed XML ends the walk silently: what was
// handed on before the fault stands. The walk's result says what it
// passed over, for the caller to report.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivel::formats::sheet {

/// The deepest element level handed on.
inline constexpr uint64_t MAX_DEPTH = 256;
/// Attributes of one element looked at, counting only well-formed ones.
inline constexpr size_t MAX_ATTRIBUTES = 64;

/// One event of the walk. The views live only during the handler call.
struct Ev {
  enum class Kind : uint8_t { Start, End, Text };
  Kind kind = Kind::Text;
  /// Start: the qualified name as written. End: the local name.
  std::string_view name;
  /// Text: the decoded piece. Start: the raw attribute text, for `attr`.
  std::string_view text;
};

/// A borrowed callable taking one `Ev`; the callable must outlive the call.
class EvHandler {
 public:
  template <typename F>
  EvHandler(F& f) : m_object(&f), m_call([](void* object, const Ev& ev) { (*static_cast<F*>(object))(ev); }) {}
  void operator()(const Ev& ev) const { m_call(m_object, ev); }

 private:
  void* m_object;
  void (*m_call)(void*, const Ev&);
};

/// The part of a qualified name after its first ":", or the whole name.
std::string_view local_name(std::string_view qualified);

/// How a walk went: what it passed over.
struct WalkEnd {
  /// Elements not handed on for their depth (their content goes with them).
  uint64_t deep_elements = 0;
  /// The part broke off at malformed XML; what follows was not read.
  bool broken = false;
};

/// Walks `xml`, calling `handler` for every event it hands on. Never fails.
WalkEnd walk(std::string_view xml, EvHandler handler);

/// The value of the first attribute of a start event whose local name is
/// `name`, normalised as XML attribute values are (the raw text with
/// invalid UTF-8 replaced when normalising fails); nothing when absent.
std::optional<std::string> attr(const Ev& start, std::string_view name);
/// `attr` for several names in one pass over the attributes: `values[i]`
/// gets the value for `names[i]` (the spans have the same length).
void attrs(const Ev& start, std::span<const std::string_view> names, std::span<std::optional<std::string>> values);

}  // namespace brivel::formats::sheet
