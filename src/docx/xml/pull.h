#pragma once
// PullParser: the XML tokenizer under the element tree and the Flat OPC reader.
//
// It walks the input once and reports events with views into it. It is
// lenient where Word files need it (end tags are not matched against start
// tags, white space may follow the name in an end tag, a malformed attribute
// is skipped) and strict where the text would otherwise be misread: an end
// tag with nothing open, a "&" that begins no reference, or input that ends
// inside markup is an error. No entity declared in a document type is ever
// expanded, so input size bounds output size.

#include "docx/error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace brivel::docx::xml {

enum class EventKind : uint8_t {
  Start,    // <name ...>
  Empty,    // <name .../>
  End,      // </name>
  Text,     // character data up to the next markup or reference
  CData,    // <![CDATA[...]]>
  Comment,  // <!--...-->
  Decl,     // <?xml ...?>
  PI,       // <?target ...?>
  DocType,  // <!DOCTYPE ...>
  Ref,      // &name; or &#...;
  Eof,
};

struct Event {
  EventKind kind = EventKind::Eof;
  /// Start, Empty, End: the raw qualified name. Ref: what stands between "&" and ";".
  std::string_view name;
  /// Start, Empty: the raw attribute text after the name. Text, CData,
  /// Comment, Decl, PI, DocType: the content inside the delimiters.
  std::string_view content;
};

/// One attribute as written: the raw name and the value between its quotes.
struct RawAttr {
  std::string_view name;
  std::string_view value;
};

/// Reads the attributes of a tag's attribute text, skipping malformed ones
/// (a name without "=", an unquoted or unterminated value).
class AttrReader {
 public:
  explicit AttrReader(std::string_view text) : m_text(text) {}
  /// The next well-formed attribute; false at the end.
  bool next(RawAttr& out);

 private:
  std::string_view m_text;
  size_t m_pos = 0;
};

class PullParser {
 public:
  explicit PullParser(std::string_view input) : m_in(input) {}

  /// The next event; Eof at the end (and again after it). Errors are
  /// DocxError::Xml with the parser's description.
  [[nodiscard]] std::expected<Event, DocxError> next();
  /// The next event when it is one of the common ones (a start, empty or
  /// end tag, text up to the next markup or reference): true and `ev` set,
  /// as `next` would give it. False, nothing read, for anything else (the
  /// end, a reference, a declaration, comment, CDATA section or document
  /// type, a malformed tag): `next` reads or reports that. Defined inline
  /// in pull_common.h, for the loops that read a whole part.
  [[nodiscard]] bool next_common(Event& ev);
  /// The input offset just after the last event.
  size_t position() const { return m_pos; }
  /// Elements opened and not yet closed.
  size_t open_count() const { return m_open; }
  /// After `next` failed: where the input ends inside markup or a
  /// reference (a tag, comment or reference that nothing closes), the
  /// offset where that markup starts; nothing for any other fault. A
  /// reader that takes a part cut short for what it holds reads this as
  /// the end of the input.
  std::optional<size_t> cut_at() const { return m_cut_at; }

 private:
  [[nodiscard]] std::expected<Event, DocxError> markup();
  [[nodiscard]] std::expected<Event, DocxError> reference();
  [[nodiscard]] DocxError fail(std::string_view what, size_t at) const;

  std::string_view m_in;
  size_t m_pos = 0;
  size_t m_open = 0;
  std::optional<size_t> m_cut_at;
  // Where the next "<" at or after the text being read is (the input's end
  // when there is none); stale once m_pos has reached it.
  size_t m_next_lt = 0;
};

/// Resolves a reference body (the text between "&" and ";"): appends the
/// character it stands for to `out`. A character reference to a character
/// XML cannot hold, a malformed one, or a name other than the five
/// predefined ones appends nothing and gives false.
bool resolve_reference(std::string_view body, std::string& out);

/// Attribute-value normalisation for CDATA attributes: tab, line feed,
/// carriage return and CR LF become one space; references are replaced.
/// False (and `out` unspecified) on an unknown entity, a malformed or
/// unresolvable reference, or ill-formed UTF-8. With `unknown_entities`,
/// references are read as in text instead: one to an entity XML does not
/// define stands for nothing and is counted there, and a character
/// reference that resolves to no character stands for nothing.
bool normalize_attr_value(std::string_view raw, std::string& out, size_t* unknown_entities = nullptr);

}  // namespace brivel::docx::xml
