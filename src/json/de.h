#pragma once
// json::De: one reading interface over the three sources of JSON data.
//
// Record readers are written once against De; each source keeps its own
// rules, which callers can observe in messages:
//   - TextDe reads JSON text as it is parsed: keys in written order, a key
//     given twice is seen twice, errors carry the place in the text, and an
//     array with elements left over fails with "trailing characters".
//   - ContentDe reads buffered content (what a tagged record was collected
//     into): keys in written order, duplicates kept, no place; left-over
//     elements fail with "invalid length {n}, expected {k} elements in sequence".
//   - ValueDe reads a value tree (command parameters): keys in ascending
//     byte order, each once; left-over elements fail with
//     "invalid length {n}, expected fewer elements in array".
//
// A De reads one value after another from where it stands; containers are
// opened with begin_struct / begin_seq / begin_map and closed with the
// matching end call, which checks for what is left over.

#include "json/content.h"
#include "json/error.h"
#include "json/reader.h"
#include "json/value.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::json {

enum class Form : uint8_t { Map, Seq };

/// A variant named by a string, or (buffered content only) by its index.
struct Identifier {
  bool is_index = false;
  uint64_t index = 0;
  std::string name;
};

class De {
 public:
  virtual ~De() = default;

  // --- scalars (the next value)
  /// Consumes a null and returns true, or returns false and leaves the value.
  [[nodiscard]] virtual Result<bool> take_null() = 0;
  /// The value of a unit variant in map form: null, and in buffered
  /// content also an empty object. True when taken.
  [[nodiscard]] virtual Result<bool> take_unit() { return take_null(); }
  [[nodiscard]] virtual Result<bool> read_bool() = 0;
  /// Any number; other values fail with "invalid type: {}, expected {expecting}".
  [[nodiscard]] virtual Result<Number> read_number(std::string_view expecting) = 0;
  [[nodiscard]] virtual Result<std::string> read_string() = 0;
  /// A variant name (or an index, from buffered content).
  [[nodiscard]] virtual Result<Identifier> read_identifier(std::string_view expecting) = 0;
  /// Fails with "invalid type" describing the next value (which may be read).
  virtual Error invalid_type(std::string_view expecting) = 0;
  /// Skips the next value.
  [[nodiscard]] virtual Result<void> skip() = 0;
  /// Takes the next value as buffered content.
  [[nodiscard]] virtual Result<Content> capture() = 0;
  /// Takes the next value as a value tree.
  [[nodiscard]] virtual Result<Value> capture_value() = 0;

  // --- containers
  /// A struct: a map or a sequence; anything else fails with expecting.
  [[nodiscard]] virtual Result<Form> begin_struct(std::string_view expecting) = 0;
  /// A sequence only ("a sequence").
  [[nodiscard]] virtual Result<void> begin_seq(std::string_view expecting) = 0;
  /// A map only ("a map").
  [[nodiscard]] virtual Result<void> begin_map(std::string_view expecting) = 0;
  /// Map form: the next key, or nothing at the end. The view lives until
  /// the next call on this De. The key's value is read next (or skipped).
  [[nodiscard]] virtual Result<std::optional<std::string_view>> next_key() = 0;
  /// Map form with unsigned 32-bit keys written as decimal strings.
  [[nodiscard]] virtual Result<std::optional<uint32_t>> next_u32_key() = 0;
  /// Sequence form: true when another element follows.
  [[nodiscard]] virtual Result<bool> next_element() = 0;
  /// Closes the container opened last. `read` is the number of elements
  /// taken (sequence form), used in the messages about left-over elements.
  [[nodiscard]] virtual Result<void> end(Form form, size_t read) = 0;
  /// Sequence form, once next_element has given true: the elements left,
  /// that one included, counted without reading them or moving on; nothing
  /// when they cannot be counted (a fault, which reading them will meet).
  virtual std::optional<size_t> count_elements_left() { return std::nullopt; }

  // --- externally tagged enums
  /// A unit variant as a string, or any variant as a single-member map.
  /// Returns the identifier and whether a value follows (map form).
  [[nodiscard]] virtual Result<std::pair<Identifier, bool>> begin_enum(std::string_view expecting) = 0;
  /// Closes the single-member map form.
  [[nodiscard]] virtual Result<void> end_enum() = 0;

  /// Gives an error without a place the current place (text only).
  virtual Error fix(Error e) { return e; }

  /// The text reader this De is, for readers that can take a shortcut on
  /// text; null for the other sources.
  virtual class TextDe* as_text() { return nullptr; }

  /// What reads the value of a member whose key this De has just given:
  /// itself, or the reader it wraps when the wrapper only matters at its
  /// own level (a record read after its tag). Reading through it directly
  /// saves a second dispatch on every call below.
  virtual De& value_de() { return *this; }
};

/// Reads JSON text as it is parsed.
class TextDe final : public De {
 public:
  explicit TextDe(Reader& reader) : m_r(reader) {}
  Reader& reader() { return m_r; }

  [[nodiscard]] Result<bool> take_null() override;
  [[nodiscard]] Result<bool> read_bool() override;
  [[nodiscard]] Result<Number> read_number(std::string_view expecting) override;
  [[nodiscard]] Result<std::string> read_string() override;
  [[nodiscard]] Result<Identifier> read_identifier(std::string_view expecting) override;
  Error invalid_type(std::string_view expecting) override;
  [[nodiscard]] Result<void> skip() override;
  [[nodiscard]] Result<Content> capture() override;
  [[nodiscard]] Result<Value> capture_value() override;
  [[nodiscard]] Result<Form> begin_struct(std::string_view expecting) override;
  [[nodiscard]] Result<void> begin_seq(std::string_view expecting) override;
  [[nodiscard]] Result<void> begin_map(std::string_view expecting) override;
  [[nodiscard]] Result<std::optional<std::string_view>> next_key() override;
  [[nodiscard]] Result<std::optional<uint32_t>> next_u32_key() override;
  [[nodiscard]] Result<bool> next_element() override;
  [[nodiscard]] Result<void> end(Form form, size_t read) override;
  std::optional<size_t> count_elements_left() override;
  [[nodiscard]] Result<std::pair<Identifier, bool>> begin_enum(std::string_view expecting) override;
  [[nodiscard]] Result<void> end_enum() override;
  Error fix(Error e) override { return m_r.fix(std::move(e)); }
  TextDe* as_text() override { return this; }

  /// Where reading stands, to read the same text again from there.
  struct Mark {
    Reader::Mark reader;
    size_t open;
    bool need_colon;
  };
  Mark mark() const { return Mark{m_r.mark(), m_first.size(), m_need_colon}; }

  /// While above zero, a skipped value is read whole (as buffering would
  /// read it) instead of only checked. Kept by the tagged-record reader.
  void add_whole_skips(int delta) { m_whole_skips += delta; }
  void reset(const Mark& m) {
    m_r.reset(m.reader);
    m_first.resize(m.open);
    m_need_colon = m.need_colon;
  }

 private:
  Reader& m_r;
  // Per open container: no element read yet. Bytes, not a bit vector:
  // this is read and written for every member of every record.
  std::vector<uint8_t> m_first;
  int m_whole_skips = 0;
  bool m_need_colon = false;

  [[nodiscard]] Result<Form> open(std::string_view expecting, bool maps, bool seqs);
};

/// Reads the members that follow an object's tag member in the text as an
/// object of their own: the first begin_struct or begin_map opens nothing
/// (the object is open already), and the matching end closes the real
/// object. Everything else goes to the text reader, with two differences
/// that keep it true to reading the same members from buffered content:
/// a skipped value is read whole (checked and counted against the depth
/// budget, as buffering would), and a second tag member fails.
class AfterTagDe final : public De {
 public:
  AfterTagDe(TextDe& text, std::string_view tag) : m_text(text), m_tag(tag) { m_text.add_whole_skips(1); }
  ~AfterTagDe() override { m_text.add_whole_skips(-1); }
  AfterTagDe(const AfterTagDe&) = delete;
  AfterTagDe& operator=(const AfterTagDe&) = delete;
  /// True once the object has been closed.
  bool closed() const { return m_closed; }

  [[nodiscard]] Result<bool> take_null() override { return m_text.take_null(); }
  [[nodiscard]] Result<bool> read_bool() override { return m_text.read_bool(); }
  [[nodiscard]] Result<Number> read_number(std::string_view e) override { return m_text.read_number(e); }
  [[nodiscard]] Result<std::string> read_string() override { return m_text.read_string(); }
  [[nodiscard]] Result<Identifier> read_identifier(std::string_view e) override { return m_text.read_identifier(e); }
  Error invalid_type(std::string_view e) override { return m_text.invalid_type(e); }
  [[nodiscard]] Result<void> skip() override;
  [[nodiscard]] Result<Content> capture() override { return m_text.capture(); }
  [[nodiscard]] Result<Value> capture_value() override { return m_text.capture_value(); }
  [[nodiscard]] Result<Form> begin_struct(std::string_view expecting) override;
  [[nodiscard]] Result<void> begin_seq(std::string_view expecting) override;
  [[nodiscard]] Result<void> begin_map(std::string_view expecting) override;
  [[nodiscard]] Result<std::optional<std::string_view>> next_key() override;
  [[nodiscard]] Result<std::optional<uint32_t>> next_u32_key() override { return m_text.next_u32_key(); }
  [[nodiscard]] Result<bool> next_element() override { return m_text.next_element(); }
  [[nodiscard]] Result<void> end(Form form, size_t read) override;
  std::optional<size_t> count_elements_left() override { return m_text.count_elements_left(); }
  [[nodiscard]] Result<std::pair<Identifier, bool>> begin_enum(std::string_view e) override { return m_text.begin_enum(e); }
  [[nodiscard]] Result<void> end_enum() override { return m_text.end_enum(); }
  Error fix(Error e) override { return m_text.fix(std::move(e)); }
  TextDe* as_text() override { return &m_text; }
  // A member's value is read by the text reader itself: containers inside
  // it never reach this object's level, and skips inside it are read whole
  // while this object lives.
  De& value_de() override { return m_text; }

 private:
  TextDe& m_text;
  std::string_view m_tag;
  size_t m_open = 0;  // containers opened inside the object
  bool m_started = false;
  bool m_closed = false;
};

namespace detail {
template <typename Node>
class TreeDe;
}

/// Reads buffered content.
class ContentDe final : public De {
 public:
  explicit ContentDe(const Content& root);
  /// Reads content that the caller gives up: strings and captured values
  /// are moved out of it instead of copied.
  explicit ContentDe(Content&& root);
  ~ContentDe() override;
#define BRIVEL_JSON_DE_OVERRIDES                                                      \
  [[nodiscard]] Result<bool> take_null() override;                                                  \
  [[nodiscard]] Result<bool> read_bool() override;                                                  \
  [[nodiscard]] Result<Number> read_number(std::string_view expecting) override;                    \
  [[nodiscard]] Result<std::string> read_string() override;                                         \
  [[nodiscard]] Result<Identifier> read_identifier(std::string_view expecting) override;            \
  Error invalid_type(std::string_view expecting) override;                            \
  [[nodiscard]] Result<void> skip() override;                                                       \
  [[nodiscard]] Result<Content> capture() override;                                                 \
  [[nodiscard]] Result<Value> capture_value() override;                                             \
  [[nodiscard]] Result<Form> begin_struct(std::string_view expecting) override;                     \
  [[nodiscard]] Result<void> begin_seq(std::string_view expecting) override;                        \
  [[nodiscard]] Result<void> begin_map(std::string_view expecting) override;                        \
  [[nodiscard]] Result<std::optional<std::string_view>> next_key() override;                        \
  [[nodiscard]] Result<std::optional<uint32_t>> next_u32_key() override;                            \
  [[nodiscard]] Result<bool> next_element() override;                                               \
  [[nodiscard]] Result<void> end(Form form, size_t read) override;                                  \
  std::optional<size_t> count_elements_left() override;                               \
  [[nodiscard]] Result<std::pair<Identifier, bool>> begin_enum(std::string_view expecting) override; \
  [[nodiscard]] Result<void> end_enum() override;
  BRIVEL_JSON_DE_OVERRIDES
  Result<bool> take_unit() override;

 private:
  std::unique_ptr<Content> m_owned;  // content given up by the caller
  std::unique_ptr<detail::TreeDe<Content>> m_impl;
};

/// Reads a value tree.
class ValueDe final : public De {
 public:
  explicit ValueDe(const Value& root);
  ~ValueDe() override;
  BRIVEL_JSON_DE_OVERRIDES

 private:
  std::unique_ptr<detail::TreeDe<Value>> m_impl;
};
#undef BRIVEL_JSON_DE_OVERRIDES

}  // namespace brivel::json
