/*
 * Reads typed values from three kinds of source through one set of calls: JSON text, a text object
 * whose tag has already been read, and trees held in memory. A caller asks for a scalar or opens a
 * container, steps through it with next_key() or next_element(), reads or skips the value it was
 * given, and closes with end(). The text reader tracks its place with a stack of flags and a
 * pending colon; the tree reader does so with a pending node and a stack of frames. Failures
 * travel back as Result errors, and the begin and end calls must pair up for that shared state to
 * stay balanced.
 */
#include "json/de.h"

#include "json/build_budget.h"

#include "base/try.h"

#include <fmt/core.h>

namespace brivel::json {

// Dereferences t_build_budget, so a budget must be set when this is called.
Error detail::spent_build_budget() { return Error::custom(t_build_budget->message()); }

namespace {
constexpr std::string_view EOF_VALUE = "EOF while parsing a value";
constexpr std::string_view EOF_OBJECT = "EOF while parsing an object";
constexpr std::string_view EXPECTED_VALUE = "expected value";

template <typename T>
std::unexpected<Error> fail(Error e) {
  return std::unexpected(std::move(e));
}
}  // namespace

// ---------------------------------------------------------------- TextDe
//
// The colon before a member's value is taken lazily, when the value is
// read: a repeated key is reported with the place just after the key.

#define BRIVEL_TEXT_PRE()                                  \
  do {                                                     \
    if (m_need_colon) {                                    \
      m_need_colon = false;                                \
      TRY(m_r.parse_colon());                              \
    }                                                      \
  } while (0)

// False means the value is still unread, and the caller goes on with another read of it. A pending
// colon has been taken by then and its flag cleared, so that next read does not look for a second
// one. End of input also gives false, which leaves the error to the following read. Once an 'n' is
// seen there is no way back: "nul" is an error, not false.
Result<bool> TextDe::take_null() {
  BRIVEL_TEXT_PRE();
  auto c = m_r.peek_ws();
  if (c && *c == 'n') {
    m_r.eat();
    TRY(m_r.parse_ident("ull"));
    return true;
  }
  return false;
}

// The first byte decides the branch and is eaten; parse_ident() then has to match the rest, "rue"
// after 't' or "alse" after 'f'.
Result<bool> TextDe::read_bool() {
  BRIVEL_TEXT_PRE();
  auto c = m_r.peek_ws();
  if (!c) return std::unexpected(m_r.peek_error(EOF_VALUE));
  if (*c == 't') {
    m_r.eat();
    TRY(m_r.parse_ident("rue"));
    return true;
  }
  if (*c == 'f') {
    m_r.eat();
    TRY(m_r.parse_ident("alse"));
    return false;
  }
  return std::unexpected(m_r.peek_invalid_type("a boolean"));
}

Result<Number> TextDe::read_number(std::string_view expecting) {
  BRIVEL_TEXT_PRE();
  auto c = m_r.peek_ws();
  if (!c) return std::unexpected(m_r.peek_error(EOF_VALUE));
  // A minus sign or a digit is the only accepted start, so +1 and .5 end in the type error below
  // instead of reaching parse_number().
  if (*c == '-' || (*c >= '0' && *c <= '9')) return m_r.parse_number();
  return std::unexpected(m_r.peek_invalid_type(expecting));
}

Result<std::string> TextDe::read_string() {
  BRIVEL_TEXT_PRE();
  auto c = m_r.peek_ws();
  if (!c) return std::unexpected(m_r.peek_error(EOF_VALUE));
  if (*c == '"') return std::string(TRY(m_r.parse_string()));
  return std::unexpected(m_r.peek_invalid_type("a string"));
}

// Text gives identifiers by name only; a number here is a type error, unlike in buffered content,
// where an unsigned number can serve as an index.
Result<Identifier> TextDe::read_identifier(std::string_view expecting) {
  BRIVEL_TEXT_PRE();
  auto c = m_r.peek_ws();
  if (!c) return std::unexpected(m_r.peek_error(EOF_VALUE));
  if (*c == '"') {
    Identifier id;
    id.name = std::string(TRY(m_r.parse_string()));
    return id;
  }
  return std::unexpected(m_r.peek_invalid_type(expecting));
}

// Builds the error for a value the caller has looked at and refused. A colon still owed is taken
// first, so if it is missing, that error is returned in place of the type error.
Error TextDe::invalid_type(std::string_view expecting) {
  if (m_need_colon) {
    m_need_colon = false;
    if (auto r = m_r.parse_colon(); !r) return std::move(r).error();
  }
  m_r.peek_ws();
  return m_r.peek_invalid_type(expecting);
}

Result<void> TextDe::skip() {
  // While this count is above zero, a skipped value is parsed in full and dropped, so it must pass
  // the same checks as a captured one. capture() takes the pending colon itself, which is why the
  // macro comes only after this branch.
  if (m_whole_skips > 0) {
    TRY(capture());
    return {};
  }
  BRIVEL_TEXT_PRE();
  return m_r.skip_value();
}

Result<Content> TextDe::capture() {
  BRIVEL_TEXT_PRE();
  return m_r.parse_content();
}

Result<Value> TextDe::capture_value() {
  BRIVEL_TEXT_PRE();
  return m_r.parse_value();
}

// Opens an object (when maps are accepted) or an array (when sequences
// are); anything else fails with "invalid type" naming `expecting`.
Result<Form> TextDe::open(std::string_view expecting, bool maps, bool seqs) {
  // The colon must go before the peek, or the bracket test would see ':' instead of the value.
  BRIVEL_TEXT_PRE();
  auto c = m_r.peek_ws();
  if (!c) return std::unexpected(m_r.peek_error(EOF_VALUE));
  if ((maps && *c == '{') || (seqs && *c == '[')) {
    // Paired with leave() in end(). If it fails, the bracket is not eaten and m_first gets no
    // entry, so end() must not be called.
    TRY(m_r.enter());
    m_r.eat();
    // One flag for each open container: 1 while nothing has been read from it, which tells the
    // reader whether a comma is due before the next item.
    m_first.push_back(1);
    return *c == '{' ? Form::Map : Form::Seq;
  }
  return std::unexpected(m_r.peek_invalid_type(expecting));
}

// A struct may be written as an object or as an array. The returned form tells the caller how to
// read on, and the same form must be given to end().
Result<Form> TextDe::begin_struct(std::string_view expecting) { return open(expecting, true, true); }

Result<void> TextDe::begin_seq(std::string_view expecting) {
  (void)TRY(open(expecting, false, true));
  return {};
}

Result<void> TextDe::begin_map(std::string_view expecting) {
  (void)TRY(open(expecting, true, false));
  return {};
}

// The flag goes through a local bool and is stored back, since the reader updates it. The colon
// becomes due only when a key was found; at the end of the object or on an error it must stay
// unset, or the next read would look for one.
Result<std::optional<std::string_view>> TextDe::next_key() {
  bool first = m_first.back() != 0;
  auto key = m_r.map_next_key(first);
  m_first.back() = first ? 1 : 0;
  if (key && *key) m_need_colon = true;
  return key;
}

// Parses the number straight out of the quoted key, without building a string. For "42" the quote
// is eaten, 42 is parsed, and the closing quote must follow at once, so "42x" fails there. A key
// that starts with anything but a minus sign or a digit, the empty key included, is refused before
// parsing.
Result<std::optional<uint32_t>> TextDe::next_u32_key() {
  bool first = m_first.back() != 0;
  auto more = m_r.map_next_key_start(first);
  m_first.back() = first ? 1 : 0;
  if (!more) return std::unexpected(std::move(more).error());
  if (!*more) return std::optional<uint32_t>{};
  m_r.eat();  // the opening quote
  auto c = m_r.peek();
  if (!c || !(*c == '-' || (*c >= '0' && *c <= '9')))
    return std::unexpected(m_r.error("invalid value: expected key to be a number in quotes"));
  Number n = TRY(m_r.parse_number());
  uint32_t id = 0;
  switch (n.kind) {
    case Number::Kind::Unsigned:
      // 4294967295 still fits; 4294967296 is refused here, before the cast could cut it down to 0.
      if (n.u > UINT32_MAX) return std::unexpected(m_r.fix(Error::invalid_value(n.unexpected(), "u32")));
      id = static_cast<uint32_t>(n.u);
      break;
    case Number::Kind::Signed:
      return std::unexpected(m_r.fix(Error::invalid_value(n.unexpected(), "u32")));
    case Number::Kind::Float:
      return std::unexpected(m_r.fix(Error::invalid_type(n.unexpected(), "u32")));
  }
  c = m_r.peek();
  if (!c || *c != '"') return std::unexpected(m_r.peek_error("expected `\"`"));
  m_r.eat();
  m_need_colon = true;
  return std::optional<uint32_t>(id);
}

// After true, the element must be read or skipped before the next call, because the reader then
// looks for a separator.
Result<bool> TextDe::next_element() {
  bool first = m_first.back() != 0;
  auto more = m_r.seq_next(first);
  m_first.back() = first ? 1 : 0;
  return more;
}

// Undoes what open() did, one flag and one level of depth, then leaves the closing bracket to the
// reader. The count is not used: items left unread show up in the text itself.
Result<void> TextDe::end(Form form, size_t) {
  m_first.pop_back();
  m_r.leave();
  return form == Form::Seq ? m_r.end_seq() : m_r.end_map();
}

// Skips the elements without checking their depth or numbers, then goes
// back: a fault stops the count, and reading meets it again.
std::optional<size_t> TextDe::count_elements_left() {
  // Call this when next_element() has returned true and its element is still unread. The loop
  // skips that element first, so it is part of the count: standing on 7 in [7,8,9] gives 3. For
  // the same reason `first` starts as false. Both ways out reset to the mark, so reading goes on
  // from the same element.
  const Mark start = mark();
  size_t n = 0;
  bool first = false;
  for (;;) {
    if (!m_r.skip_value()) break;
    ++n;
    auto more = m_r.seq_next(first);
    if (!more) break;
    if (!*more) {
      reset(start);
      return n;
    }
  }
  reset(start);
  return std::nullopt;
}

// Accepts "A" or {"A": value}. The bool tells whether a value follows: with true, the caller reads
// that value and then calls end_enum(); with false, it must not, because no level was entered. No
// flag is pushed on m_first either, since the object has one member and next_key() is not used on
// it.
Result<std::pair<Identifier, bool>> TextDe::begin_enum(std::string_view expecting) {
  BRIVEL_TEXT_PRE();
  auto c = m_r.peek_ws();
  if (!c) return std::unexpected(m_r.peek_error(EOF_VALUE));
  if (*c == '"') {
    Identifier id;
    id.name = std::string(TRY(m_r.parse_string()));
    return std::pair{std::move(id), false};
  }
  if (*c != '{') return std::unexpected(m_r.peek_error(EXPECTED_VALUE));
  TRY(m_r.enter());
  m_r.eat();
  auto k = m_r.peek_ws();
  if (!k) return std::unexpected(m_r.peek_error(EOF_VALUE));
  // An empty object ends here too, as '}' stands where the key should be.
  if (*k != '"') return std::unexpected(m_r.peek_invalid_type(expecting));
  Identifier id;
  id.name = std::string(TRY(m_r.parse_string()));
  m_need_colon = true;  // taken when the variant's value is read
  return std::pair{std::move(id), true};
}

// Expects the variant's value to have been read. The next byte must close the object, so
// {"A":1,"B":2} fails at the comma.
Result<void> TextDe::end_enum() {
  m_r.leave();
  auto c = m_r.peek_ws();
  if (!c) return std::unexpected(m_r.error(EOF_OBJECT));
  if (*c != '}') return std::unexpected(m_r.error(EXPECTED_VALUE));
  m_r.eat();
  return {};
}

#undef BRIVEL_TEXT_PRE

// ---------------------------------------------------------------- AfterTagDe

Result<void> AfterTagDe::skip() {
  // Buffering would have read the value whole: its depth counts and its
  // numbers must convert, so it is read here too, and dropped.
  TRY(m_text.capture());
  return {};
}

// The tagged object is already open in m_text, so the first call only marks it as started and
// reports a map, consuming nothing. Later calls are for values inside it and open real containers,
// which m_open counts.
Result<Form> AfterTagDe::begin_struct(std::string_view expecting) {
  if (!m_started) {
    m_started = true;
    return Form::Map;
  }
  Form form = TRY(m_text.begin_struct(expecting));
  // Counted only once the container is open; a failed open must not be matched by an end().
  ++m_open;
  return form;
}

// Works like begin_struct(): the first call stands for the object already open, later ones go to
// the text.
Result<void> AfterTagDe::begin_map(std::string_view expecting) {
  if (!m_started) {
    m_started = true;
    return {};
  }
  TRY(m_text.begin_map(expecting));
  ++m_open;
  return {};
}

Result<void> AfterTagDe::begin_seq(std::string_view expecting) {
  // Before the start, the value at hand is the tagged object itself, so asking for a sequence is a
  // type error.
  if (!m_started) return std::unexpected(Error::invalid_type(Unexpected::map(), expecting));
  TRY(m_text.begin_seq(expecting));
  ++m_open;
  return {};
}

Result<std::optional<std::string_view>> AfterTagDe::next_key() {
  auto key = TRY(m_text.next_key());
  // Only the object's own members are checked, which is what m_open == 0 means. With the tag
  // "kind", a second "kind" beside the first is a duplicate, while one inside a nested object is
  // an ordinary key.
  if (m_open == 0 && key && *key == m_tag) return std::unexpected(Error::duplicate_field(m_tag));
  return key;
}

// Nested containers close first, counting m_open down. At zero the call closes the tagged object
// itself, which is allowed once, after a start and as a map. That last end() pops the flag and the
// depth level m_text got when the object was opened, before this reader took over.
Result<void> AfterTagDe::end(Form form, size_t read) {
  if (m_open > 0) {
    --m_open;
    return m_text.end(form, read);
  }
  if (!m_started || m_closed || form != Form::Map) return std::unexpected(Error::custom("unbalanced end of object"));
  m_closed = true;
  return m_text.end(Form::Map, 0);
}

// ---------------------------------------------------------------- trees

namespace detail {

namespace {

// Value and Content list their kinds in the same order.
static_assert(static_cast<int>(Value::Kind::Object) == static_cast<int>(Content::Kind::Map));

// Serves both node types by casting the kind to Value::Kind. This holds only while the two enums
// list their kinds in the same order, so a kind added or moved in one must be changed likewise in
// the other.
template <typename Node>
Unexpected unexpected_of(const Node& v) {
  switch (static_cast<Value::Kind>(v.kind())) {
    case Value::Kind::Null: return Unexpected::null();
    case Value::Kind::Bool: return Unexpected::boolean(v.bool_value());
    case Value::Kind::Unsigned: return Unexpected::unsigned_(v.u64_value());
    case Value::Kind::Signed: return Unexpected::signed_(v.i64_value());
    case Value::Kind::Float: return Unexpected::float_(v.f64_value());
    case Value::Kind::String: return Unexpected::str(v.string_value());
    case Value::Kind::Array: return Unexpected::seq();
    case Value::Kind::Object: return Unexpected::map();
  }
  return Unexpected::null();
}

// Keeps the stored kind and converts nothing, so range checks are left to the caller. A node that
// is not a number gives nullopt.
template <typename Node>
std::optional<Number> number_of(const Node& v) {
  Number n;
  switch (static_cast<Value::Kind>(v.kind())) {
    case Value::Kind::Unsigned: n.kind = Number::Kind::Unsigned; n.u = v.u64_value(); return n;
    case Value::Kind::Signed: n.kind = Number::Kind::Signed; n.i = v.i64_value(); return n;
    case Value::Kind::Float: n.kind = Number::Kind::Float; n.f = v.f64_value(); return n;
    default: return std::nullopt;
  }
}

// Uniform access to the two node types.
struct ValueOps {
  using Node = Value;
  // Selects the branches in TreeDe where the two node types differ: how members are stored,
  // whether nodes may be moved from, and whether a number can be an identifier.
  static constexpr bool IS_CONTENT = false;
  static bool is_null(const Value& v) { return v.is_null(); }
  static bool is_bool(const Value& v) { return v.is_bool(); }
  static bool is_string(const Value& v) { return v.is_string(); }
  static bool is_seq(const Value& v) { return v.is_array(); }
  static bool is_map(const Value& v) { return v.is_object(); }
  // The size and element accessors expect a node of the matching kind, and seq_at() does not check
  // the index; TreeDe tests both beforehand.
  static size_t seq_size(const Value& v) { return v.as_array()->size(); }
  static const Value& seq_at(const Value& v, size_t k) { return (*v.as_array())[k]; }
  static size_t map_size(const Value& v) { return v.as_object()->size(); }
  static Content to_content(const Value& v) { return value_to_content(v); }
  static Value to_value(const Value& v) { return v; }
  static std::optional<Number> number(const Value& v) { return number_of(v); }
};

struct ContentOps {
  using Node = Content;
  static constexpr bool IS_CONTENT = true;
  static bool is_null(const Content& v) { return v.is_null(); }
  static bool is_bool(const Content& v) { return v.kind() == Content::Kind::Bool; }
  static bool is_string(const Content& v) { return v.kind() == Content::Kind::String; }
  static bool is_seq(const Content& v) { return v.kind() == Content::Kind::Seq; }
  static bool is_map(const Content& v) { return v.kind() == Content::Kind::Map; }
  static size_t seq_size(const Content& v) { return v.seq().size(); }
  static const Content& seq_at(const Content& v, size_t k) { return v.seq()[k]; }
  static size_t map_size(const Content& v) { return v.map().size(); }
  static Content to_content(const Content& v) { return v; }
  // Builds a new tree, so repeated keys are merged at this point.
  static Value to_value(const Content& v) { return content_to_value(v); }
  static std::optional<Number> number(const Content& v) { return number_of(v); }
};

template <typename N>
struct OpsOf;
template <>
struct OpsOf<Value> {
  using type = ValueOps;
};
template <>
struct OpsOf<Content> {
  using type = ContentOps;
};

}  // namespace

// Walks a tree without copying it: m_pending points at the node to be read next, and the frames at
// the containers now open. The constructor, next_key(), next_element() and begin_enum() set
// m_pending; taking a value, opening a container or closing one clears it. Reads dereference it
// unchecked, so each must follow a call that set it. The root has to outlive the reader.
template <typename Node>
class TreeDe {
  using Ops = typename OpsOf<Node>::type;

 public:
  explicit TreeDe(const Node& root, bool consume = false) : m_pending(&root), m_consume(consume) {
    m_frames.reserve(8);
  }

  // Hands out the pending node and clears it, so a value is read once. Callers test the kind
  // first: after a mismatch the node is still pending, and invalid_type() can describe it.
  const Node& take() {
    const Node* n = m_pending;
    m_pending = nullptr;
    return *n;
  }

  // An empty map counts as a unit here, besides null; an empty sequence does not.
  Result<bool> take_unit() {
    if (Ops::is_map(*m_pending) && Ops::map_size(*m_pending) == 0) {
      m_pending = nullptr;
      return true;
    }
    return take_null();
  }
  Result<bool> take_null() {
    if (Ops::is_null(*m_pending)) {
      m_pending = nullptr;
      return true;
    }
    return false;
  }
  Result<bool> read_bool() {
    if (!Ops::is_bool(*m_pending)) return std::unexpected(invalid_type("a boolean"));
    return take().bool_value();
  }
  Result<Number> read_number(std::string_view expecting) {
    auto n = Ops::number(*m_pending);
    if (!n) return std::unexpected(invalid_type(expecting));
    take();
    return *n;
  }
  Result<std::string> read_string() {
    if (!Ops::is_string(*m_pending)) return std::unexpected(invalid_type("a string"));
    if constexpr (Ops::IS_CONTENT) {
      // Content given up by its owner may be moved from.
      if (m_consume) return std::move(const_cast<Content&>(take()).string_value());
    }
    return take().string_value();
  }
  Result<Identifier> read_identifier(std::string_view expecting) {
    Identifier id;
    if (Ops::is_string(*m_pending)) {
      id.name = take().string_value();
      return id;
    }
    // Buffered content may name a variant by position: an unsigned 2 gives index 2. In a value
    // tree the same number is a type error.
    if constexpr (Ops::IS_CONTENT) {
      if (m_pending->kind() == Content::Kind::Unsigned) {
        id.is_index = true;
        id.index = take().u64_value();
        return id;
      }
    }
    return std::unexpected(invalid_type(expecting));
  }
  Error invalid_type(std::string_view expecting) {
    return Error::invalid_type(unexpected_of(*m_pending), expecting);
  }
  Result<void> skip() {
    take();
    return {};
  }
  // With m_consume the whole subtree is moved out; otherwise it is copied or converted.
  Result<Content> capture() {
    if constexpr (Ops::IS_CONTENT) {
      if (m_consume) return std::move(const_cast<Content&>(take()));
    }
    return Ops::to_content(take());
  }
  Result<Value> capture_value() { return Ops::to_value(take()); }

  Result<Form> begin_struct(std::string_view expecting) {
    if (Ops::is_map(*m_pending)) {
      push(Form::Map);
      return Form::Map;
    }
    if (Ops::is_seq(*m_pending)) {
      push(Form::Seq);
      return Form::Seq;
    }
    return std::unexpected(invalid_type(expecting));
  }
  Result<void> begin_seq(std::string_view expecting) {
    if (!Ops::is_seq(*m_pending)) return std::unexpected(invalid_type(expecting));
    push(Form::Seq);
    return {};
  }
  Result<void> begin_map(std::string_view expecting) {
    if (!Ops::is_map(*m_pending)) return std::unexpected(invalid_type(expecting));
    push(Form::Map);
    return {};
  }

  // Returns the key and makes its value pending in one step. The view points into the tree's own
  // key string. Buffered content yields a repeated key each time it occurs.
  Result<std::optional<std::string_view>> next_key() {
    Frame& f = m_frames.back();
    if constexpr (Ops::IS_CONTENT) {
      const auto& map = f.node->map();
      if (f.index >= map.size()) return std::optional<std::string_view>{};
      const auto& entry = map[f.index++];
      m_pending = &entry.second;
      return std::optional<std::string_view>(entry.first);
    } else {
      if (f.it == f.node->as_object()->end()) return std::optional<std::string_view>{};
      auto it = f.it++;
      // The iterator alone does the walking; the index is kept beside it because end() compares it
      // with the size.
      ++f.index;
      m_pending = &it->second;
      return std::optional<std::string_view>(it->first);
    }
  }

  Result<std::optional<uint32_t>> next_u32_key() {
    auto key = TRY(next_key());
    if (!key) return std::optional<uint32_t>{};
    std::string_view k = *key;
    // Allows one to ten digits with no leading zero: "0" passes, "007" does not. Ten digits cannot
    // overflow the 64-bit sum. A longer key may wrap it, but `ok` is already false by then.
    bool ok = !k.empty() && k.size() <= 10 && !(k.size() > 1 && k[0] == '0');
    uint64_t v = 0;
    for (char c : k) {
      if (c < '0' || c > '9') {
        ok = false;
        break;
      }
      v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    // "4294967296" has ten digits and passes the first test, so the range needs its own.
    if (!ok || v > UINT32_MAX) return std::unexpected(Error::invalid_value(Unexpected::str(k), "u32"));
    return std::optional<uint32_t>(static_cast<uint32_t>(v));
  }

  Result<bool> next_element() {
    Frame& f = m_frames.back();
    size_t size = Ops::seq_size(*f.node);
    if (f.index >= size) return false;
    m_pending = &Ops::seq_at(*f.node, f.index++);
    return true;
  }

  // Checks that everything in the container was handed out. If 2 of 3 buffered elements were
  // taken, the error has length 3 and expects "2 elements in sequence". The frame has its own
  // count, so the second argument is not used.
  [[nodiscard]] Result<void> end(Form form, size_t) {
    // A copy, because the frame is still needed after pop_back() destroys the original.
    Frame f = m_frames.back();
    m_frames.pop_back();
    m_pending = nullptr;
    if (form == Form::Seq) {
      size_t size = Ops::seq_size(*f.node);
      if (f.index == size) return {};
      if constexpr (Ops::IS_CONTENT) {
        return std::unexpected(Error::invalid_length(
            size, f.index == 1 ? std::string("1 element in sequence") : fmt::format("{} elements in sequence", f.index)));
      } else {
        return std::unexpected(Error::invalid_length(size, "fewer elements in array"));
      }
    }
    size_t size = Ops::map_size(*f.node);
    if (f.index == size) return {};
    if constexpr (Ops::IS_CONTENT) {
      return std::unexpected(Error::invalid_length(
          size, f.index == 1 ? std::string("1 element in map") : fmt::format("{} elements in map", f.index)));
    } else {
      return std::unexpected(Error::invalid_length(size, "fewer elements in map"));
    }
  }

  std::optional<size_t> count_elements_left() const {
    const Frame& f = m_frames.back();
    // next_element() has already moved the index past the pending element, and the 1 adds it back:
    // with 3 elements and the first one pending, 3 - 1 + 1 = 3, the same count as for text.
    return Ops::seq_size(*f.node) - f.index + 1;
  }

  // Takes the same two shapes as the text reader, but the map's size is known, so a second key is
  // refused here and not in end_enum(). No frame is pushed, and end_enum() has none to pop.
  Result<std::pair<Identifier, bool>> begin_enum(std::string_view) {
    if (Ops::is_string(*m_pending)) {
      Identifier id;
      id.name = take().string_value();
      return std::pair{std::move(id), false};
    }
    if (Ops::is_map(*m_pending)) {
      if (Ops::map_size(*m_pending) != 1)
        return std::unexpected(Error::invalid_value(Unexpected::map(), "map with a single key"));
      Identifier id;
      if constexpr (Ops::IS_CONTENT) {
        const auto& entry = m_pending->map()[0];
        id.name = entry.first;
        m_pending = &entry.second;
      } else {
        const auto& entry = *m_pending->as_object()->begin();
        id.name = entry.first;
        m_pending = &entry.second;
      }
      return std::pair{std::move(id), true};
    }
    return std::unexpected(invalid_type("string or map"));
  }
  Result<void> end_enum() {
    m_pending = nullptr;
    return {};
  }

 private:
  // The index is the number of items handed out so far, and so also the position of the next one.
  struct Frame {
    const Node* node;
    size_t index;
    Object::const_iterator it;  // value-tree objects only
  };
  // Opens the pending node, which must already have the kind given by `form`. Clearing m_pending
  // means a step into the container has to come before the next read.
  void push(Form form) {
    Frame f{m_pending, 0, {}};
    if constexpr (!Ops::IS_CONTENT) {
      if (form == Form::Map) f.it = m_pending->as_object()->begin();
    }
    m_frames.push_back(f);
    m_pending = nullptr;
  }

  const Node* m_pending;
  bool m_consume;
  std::vector<Frame> m_frames;
};

// The member definitions live in this source file, so both versions are instantiated here.
template class TreeDe<Value>;
template class TreeDe<Content>;

}  // namespace detail

// Defines the public classes as thin shells over TreeDe. The constructor borrows its root, which
// must stay alive. The destructor is defaulted here because destroying m_impl needs the complete
// TreeDe type.
#define BRIVEL_FORWARD_TREE(Class, Node)                                                                       \
  Class::Class(const Node& root) : m_impl(std::make_unique<detail::TreeDe<Node>>(root)) {}                    \
  Class::~Class() = default;                                                                                   \
  Result<bool> Class::take_null() { return m_impl->take_null(); }                                              \
  Result<bool> Class::read_bool() { return m_impl->read_bool(); }                                              \
  Result<Number> Class::read_number(std::string_view e) { return m_impl->read_number(e); }                     \
  Result<std::string> Class::read_string() { return m_impl->read_string(); }                                   \
  Result<Identifier> Class::read_identifier(std::string_view e) { return m_impl->read_identifier(e); }         \
  Error Class::invalid_type(std::string_view e) { return m_impl->invalid_type(e); }                            \
  Result<void> Class::skip() { return m_impl->skip(); }                                                        \
  Result<Content> Class::capture() { return m_impl->capture(); }                                               \
  Result<Value> Class::capture_value() { return m_impl->capture_value(); }                                     \
  Result<Form> Class::begin_struct(std::string_view e) { return m_impl->begin_struct(e); }                     \
  Result<void> Class::begin_seq(std::string_view e) { return m_impl->begin_seq(e); }                           \
  Result<void> Class::begin_map(std::string_view e) { return m_impl->begin_map(e); }                           \
  Result<std::optional<std::string_view>> Class::next_key() { return m_impl->next_key(); }                     \
  Result<std::optional<uint32_t>> Class::next_u32_key() { return m_impl->next_u32_key(); }                     \
  Result<bool> Class::next_element() { return m_impl->next_element(); }                                        \
  Result<void> Class::end(Form f, size_t n) { return m_impl->end(f, n); }                                      \
  std::optional<size_t> Class::count_elements_left() { return m_impl->count_elements_left(); }                \
  Result<std::pair<Identifier, bool>> Class::begin_enum(std::string_view e) { return m_impl->begin_enum(e); } \
  Result<void> Class::end_enum() { return m_impl->end_enum(); }

BRIVEL_FORWARD_TREE(ContentDe, Content)
Result<bool> ContentDe::take_unit() { return m_impl->take_unit(); }
// Takes the content over and reads it in consuming mode. Its place on the heap keeps the address
// stable for the pointers in TreeDe. m_owned has to be initialised before m_impl, whose
// initialiser dereferences it, so their order in the class matters.
ContentDe::ContentDe(Content&& root)
    : m_owned(std::make_unique<Content>(std::move(root))),
      m_impl(std::make_unique<detail::TreeDe<Content>>(*m_owned, true)) {}
BRIVEL_FORWARD_TREE(ValueDe, Value)

#undef BRIVEL_FORWARD_TREE

}  // namespace brivel::json
