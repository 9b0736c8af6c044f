#pragma once
// The record codec: one field table per record drives the pretty and compact
// writers, the value-tree builder and the readers of all three sources.
//
// How it works
// ------------
// Codec<T> knows how to write and read one type:
//     static void write(Writer&, const T&);
//     static Value to_value(const T&);
//     static Result<void> read(De&, T&);        // reads the next value into T
// The scalars, strings, optionals, lists, Box and Arc have codecs here.
// A record declares a table of FieldDesc built with field<&T::member>(key, flags)
// and gets its codec from BRIVEL_JSON_RECORD (header) and
// BRIVEL_JSON_RECORD_IMPL (source file). Reading a record:
//   - an object (members in any order) or an array of the field values in
//     table order;
//   - keys compared exactly; unknown keys skipped with their value; a key
//     met twice fails with "duplicate field `{}`" (also when its first value
//     was null);
//   - a missing required field fails with "missing field `{}`"; an optional
//     field is unset; an array that ends early fails with
//     "invalid length {n}, expected struct {Name} with {N} elements" unless
//     the missing fields are defaulted;
//   - what is left over in an array fails as the source says (see de.h).
// Writing puts the fields in table order; optional fields are left out when
// unset unless the table asks for null.
//
// The same table is the record's one field list for everything else that
// visits its fields: the debug text (append_record_debug) and, for property
// records, overlay, subtraction and the empty test (overlay_fields,
// subtract_fields, fields_unset). A field added to the table is therefore
// in all of them.

#include "json/build_budget.h"
#include "json/content.h"
#include "json/de.h"
#include "json/error.h"
#include "json/fwd.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

#include "base/arc.h"
#include "base/box.h"
#include "base/opt_box.h"

#include <array>
#include <concepts>
#include <limits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace brivel::json {

// ----------------------------------------------------------------- scalars

template <>
struct Codec<bool> {
  static void write(Writer& w, bool v) { w.boolean(v); }
  static Value to_value(bool v) { return Value(v); }
  [[nodiscard]] static Result<void> read(De& de, bool& out);
};

/// Reads an integer of the given range; names the type in messages ("u32").
[[nodiscard]] Result<uint64_t> read_unsigned(De& de, uint64_t max, std::string_view name);
[[nodiscard]] Result<int64_t> read_signed(De& de, int64_t min, int64_t max, std::string_view name);

#define BRIVEL_JSON_UNSIGNED(T, NAME)                                                                   \
  template <>                                                                                           \
  struct Codec<T> {                                                                                     \
    static void write(Writer& w, T v) { w.u64(v); }                                                     \
    static Value to_value(T v) { return Value(static_cast<uint64_t>(v)); }                              \
    [[nodiscard]] static Result<void> read(De& de, T& out) {                                            \
      auto v = read_unsigned(de, std::numeric_limits<T>::max(), NAME);                                  \
      if (!v) return std::unexpected(std::move(v).error());                                             \
      out = static_cast<T>(*v);                                                                         \
      return {};                                                                                        \
    }                                                                                                   \
  };
#define BRIVEL_JSON_SIGNED(T, NAME)                                                                        \
  template <>                                                                                              \
  struct Codec<T> {                                                                                        \
    static void write(Writer& w, T v) { w.i64(v); }                                                        \
    static Value to_value(T v) { return Value(static_cast<int64_t>(v)); }                                  \
    [[nodiscard]] static Result<void> read(De& de, T& out) {                                               \
      auto v = read_signed(de, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), NAME);        \
      if (!v) return std::unexpected(std::move(v).error());                                                \
      out = static_cast<T>(*v);                                                                            \
      return {};                                                                                           \
    }                                                                                                      \
  };
BRIVEL_JSON_UNSIGNED(uint8_t, "u8")
BRIVEL_JSON_UNSIGNED(uint16_t, "u16")
BRIVEL_JSON_UNSIGNED(uint32_t, "u32")
BRIVEL_JSON_UNSIGNED(uint64_t, "u64")
BRIVEL_JSON_SIGNED(int8_t, "i8")
BRIVEL_JSON_SIGNED(int16_t, "i16")
BRIVEL_JSON_SIGNED(int32_t, "i32")
BRIVEL_JSON_SIGNED(int64_t, "i64")
#undef BRIVEL_JSON_UNSIGNED
#undef BRIVEL_JSON_SIGNED

/// 32-bit floats: any number, rounded to nearest; beyond the range gives
/// infinity. Written in the shortest float text; in a value tree as the
/// exactly equal double; non-finite as null.
template <>
struct Codec<float> {
  static void write(Writer& w, float v) { w.f32(v); }
  static Value to_value(float v) { return std::isfinite(v) ? Value(static_cast<double>(v)) : Value(); }
  [[nodiscard]] static Result<void> read(De& de, float& out);
};

template <>
struct Codec<double> {
  static void write(Writer& w, double v) { w.f64(v); }
  static Value to_value(double v) { return std::isfinite(v) ? Value(v) : Value(); }
  [[nodiscard]] static Result<void> read(De& de, double& out);
};

template <>
struct Codec<std::string> {
  static void write(Writer& w, const std::string& v) { w.string(v); }
  static Value to_value(const std::string& v) { return Value(v); }
  [[nodiscard]] static Result<void> read(De& de, std::string& out);
};

/// Buffered content as a value: kept exactly as read and written back
/// unchanged (stand-ins for records of later parts of the model).
template <>
struct Codec<Content> {
  static void write(Writer& w, const Content& v) { write_content(w, v); }
  static Value to_value(const Content& v) { return content_to_value(v); }
  [[nodiscard]] static Result<void> read(De& de, Content& out);
};

template <>
struct Codec<Value> {
  static void write(Writer& w, const Value& v) { w.value(v); }
  static Value to_value(const Value& v) { return v; }
  [[nodiscard]] static Result<void> read(De& de, Value& out);
};

// ----------------------------------------------------------------- wrappers

/// null reads as unset; anything else as the value. Unset writes null
/// (records usually leave the member out instead; see FieldFlags). Shared
/// by std::optional and OptBox, which hold their value the same way.
template <typename Opt, typename T>
struct OptionalCodec {
  static void write(Writer& w, const Opt& v) {
    if (v) Codec<T>::write(w, *v);
    else w.null();
  }
  static Value to_value(const Opt& v) { return v ? Codec<T>::to_value(*v) : Value(); }
  [[nodiscard]] static Result<void> read(De& de, Opt& out) {
    auto is_null = de.take_null();
    if (!is_null) return std::unexpected(std::move(is_null).error());
    if (*is_null) {
      out.reset();
      return {};
    }
    T value{};
    auto r = Codec<T>::read(de, value);
    if (!r) return r;
    out = std::move(value);
    return {};
  }
};

template <typename T>
struct Codec<std::optional<T>> : OptionalCodec<std::optional<T>, T> {};
template <typename T>
struct Codec<OptBox<T>> : OptionalCodec<OptBox<T>, T> {};

template <typename T>
struct Codec<Box<T>> {
  static void write(Writer& w, const Box<T>& v) { Codec<T>::write(w, *v); }
  static Value to_value(const Box<T>& v) { return Codec<T>::to_value(*v); }
  [[nodiscard]] static Result<void> read(De& de, Box<T>& out) {
    out = Box<T>();
    return Codec<T>::read(de, *out);
  }
};

template <typename T>
struct Codec<Arc<T>> {
  static void write(Writer& w, const Arc<T>& v) { Codec<T>::write(w, *v); }
  static Value to_value(const Arc<T>& v) { return Codec<T>::to_value(*v); }
  [[nodiscard]] static Result<void> read(De& de, Arc<T>& out) {
    // Read into a new node in place: large records are not moved into it.
    Arc<T> fresh;
    auto r = Codec<T>::read(de, fresh.make_mut());
    if (!r) return r;
    out = std::move(fresh);
    return {};
  }
};

/// "an array of length N"
std::string array_expecting(size_t n);

/// Reads a sequence of exactly n elements with read(k, de); a short one
/// fails with "invalid length {k}, expected {expecting}".
template <typename F>
[[nodiscard]] Result<void> read_fixed_seq(De& de, size_t n, std::string_view expecting, F&& read) {
  if (auto r = de.begin_seq(expecting); !r) return r;
  for (size_t k = 0; k < n; ++k) {
    auto more = de.next_element();
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) return std::unexpected(Error::invalid_length(k, expecting));
    if (auto r = read(k, de); !r) {
      r.error().enter_index(k);
      return r;
    }
  }
  return de.end(Form::Seq, n);
}

/// Codecs may read into a value just default-made without first resetting
/// it (`read_fresh`); others read it as any value.
template <typename T>
[[nodiscard]] Result<void> read_fresh(De& de, T& out) {
  if constexpr (requires { Codec<T>::read_fresh(de, out); }) return Codec<T>::read_fresh(de, out);
  else return Codec<T>::read(de, out);
}

template <typename T>
struct Codec<std::vector<T>> {
  static void write(Writer& w, const std::vector<T>& v) {
    w.begin_array();
    for (const auto& item : v) Codec<T>::write(w, item);
    w.end_array();
  }
  static Value to_value(const std::vector<T>& v) {
    Array items;
    items.reserve(v.size());
    for (const auto& item : v) items.push_back(Codec<T>::to_value(item));
    return Value(std::move(items));
  }
  [[nodiscard]] static Result<void> read(De& de, std::vector<T>& out) {
    out.clear();
    if (auto r = de.begin_seq("a sequence"); !r) return r;
    if constexpr (sizeof(T) >= LARGE_ELEMENT && std::is_nothrow_move_constructible_v<T>) {
      // Large records (runs, rows, cells) are read into a list kept from
      // one read to the next and then moved into one of the exact size.
      // Growing the result itself would allocate and free a list of large
      // blocks at each doubling; on a long document those freed blocks
      // pile up in the allocator's bins, and every later large request
      // (each block of the story) then spends its time sorting them.
      Scratch scratch;
      std::vector<T>& items = scratch.items;
      Result<bool> ended = read_elements(de, items, LONG_LIST);
      if (ended && !*ended) {
        // A long list: its elements are counted (and paid for) first, and
        // it is read straight into a list of its size. Growing a copy by
        // doubling and then moving it would hold up to three times the list.
        const size_t left = de.count_elements_left().value_or(0);
        if (auto r = charge_build(uint64_t{sizeof(T)} * (items.size() + left)); !r) return r;
        out.reserve(items.size() + left);
        for (T& item : items) out.push_back(std::move(item));
        if (auto r = read_fresh<T>(de, out.emplace_back()); !r) {
          r.error().enter_index(out.size() - 1);
          return r;
        }
        ended = read_elements(de, out, SIZE_MAX);
        if (!ended) return std::unexpected(std::move(ended).error());
        return de.end(Form::Seq, out.size());
      }
      // A short list is paid for once read: it holds at most LONG_LIST.
      if (ended) {
        if (auto r = charge_build(uint64_t{sizeof(T)} * items.size()); !r) return r;
      }
      out.reserve(items.size());
      for (T& item : items) out.push_back(std::move(item));
      if (!ended) return std::unexpected(std::move(ended).error());
    } else {
      // Small elements cost a few times their text at most. The list grows
      // by doubling, so what it holds is its capacity, not its length.
      if (auto r = read_elements(de, out, SIZE_MAX); !r) return std::unexpected(std::move(r).error());
      if (auto r = charge_build(uint64_t{sizeof(T)} * out.capacity()); !r) return r;
    }
    return de.end(Form::Seq, out.size());
  }

 private:
  static constexpr size_t LARGE_ELEMENT = 128;
  // Elements kept past one read beyond this many are given back.
  static constexpr size_t KEEP_CAPACITY = 64;
  // Lists of large records longer than this are counted before they are read.
  static constexpr size_t LONG_LIST = 1024;

  // Reads elements until the list ends (true), or until it holds `limit`
  // with another one to come (false; next_element has given that one).
  [[nodiscard]] static Result<bool> read_elements(De& de, std::vector<T>& items, size_t limit) {
    for (size_t k = items.size();; ++k) {
      auto more = de.next_element();
      if (!more) return std::unexpected(std::move(more).error());
      if (!*more) return true;
      if (k == limit) return false;
      // Read in place: elements can be large records.
      if (auto r = read_fresh<T>(de, items.emplace_back()); !r) {
        r.error().enter_index(k);
        return std::unexpected(std::move(r).error());
      }
    }
  }

  // One reused list per nesting level of this element type (a cell's
  // table reads its rows while the outer table's rows are being read).
  struct Scratch {
    static std::vector<std::unique_ptr<std::vector<T>>>& levels() {
      thread_local std::vector<std::unique_ptr<std::vector<T>>> lists;
      return lists;
    }
    static size_t& depth() {
      thread_local size_t used = 0;
      return used;
    }
    Scratch() : items(take()) {}
    ~Scratch() {
      if (items.capacity() > KEEP_CAPACITY) std::vector<T>().swap(items);
      else items.clear();
      --depth();
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    static std::vector<T>& take() {
      auto& lists = levels();
      size_t& used = depth();
      if (used == lists.size()) lists.push_back(std::make_unique<std::vector<T>>());
      return *lists[used++];
    }
    std::vector<T>& items;
  };
};

/// Fixed-length arrays: a sequence of exactly N elements ("an array of length N").
template <typename T, size_t N>
struct Codec<std::array<T, N>> {
  static void write(Writer& w, const std::array<T, N>& v) {
    w.begin_array();
    for (const auto& item : v) Codec<T>::write(w, item);
    w.end_array();
  }
  static Value to_value(const std::array<T, N>& v) {
    Array items;
    for (const auto& item : v) items.push_back(Codec<T>::to_value(item));
    return Value(std::move(items));
  }
  [[nodiscard]] static Result<void> read(De& de, std::array<T, N>& out) {
    return read_fixed_seq(de, N, array_expecting(N), [&](size_t k, De& d) { return Codec<T>::read(d, out[k]); });
  }
};

// ----------------------------------------------------------------- records

enum FieldFlags : uint32_t {
  /// Absent in an object or missing at the end of an array: the default.
  FIELD_DEFAULT = 1u << 0,
  /// Required: absent fails with "missing field". (Plain non-optional
  /// fields without FIELD_DEFAULT are required.)
  /// An unset optional field is written as null instead of left out.
  FIELD_NULL_WHEN_UNSET = 1u << 1,
  /// An optional field that is absent from an array fails (absent from an
  /// object it is unset). Without this flag optional fields are defaulted.
  FIELD_OPTIONAL_STRICT_SEQ = 1u << 2,
  /// overlay_fields leaves the field as it is (the record handles it, or it
  /// never travels through an overlay).
  FIELD_NOT_OVERLAID = 1u << 3,
  /// subtract_fields keeps the field even when it equals the other's.
  FIELD_NOT_SUBTRACTED = 1u << 4,
};

/// One row of a record's field table, type-erased over the record. Besides
/// the codec, the row carries what the record's field visitors need: its
/// debug text, whether it is set, and the overlay and subtraction of
/// property records. Rows made by hand may leave those out: the debug text
/// then shows the field's compact JSON, and the visitors skip it.
struct FieldDesc {
  std::string_view key;
  uint32_t flags = 0;
  bool required = false;
  bool (*omit)(const void* rec) = nullptr;  // leave out of the written form
  void (*write)(Writer&, const void* rec) = nullptr;
  Value (*to_value)(const void* rec) = nullptr;
  Result<void> (*read)(De&, void* rec) = nullptr;
  /// Appends the field's value in debug text.
  void (*debug)(std::string& out, const void* rec) = nullptr;
  /// True when an optional field holds a value (a nested record: when it
  /// sets anything); none for other fields.
  bool (*is_set)(const void* rec) = nullptr;
  /// Lays the other record's field over this one's: a set optional value
  /// replaces it, a nested record overlays its own fields.
  void (*overlay)(void* rec, const void* other) = nullptr;
  /// Unsets an optional field that equals the other record's.
  void (*subtract)(void* rec, const void* other) = nullptr;
};

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};
template <typename T>
struct is_optional<OptBox<T>> : std::true_type {};

/// The nearest finite float: infinities clamp to the largest magnitude, NaN is 0.
constexpr float finite_f32(float v) {
  if (v != v) return 0.0f;
  if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
  if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::max();
  return v;
}

template <typename T>
void append_debug_text(std::string& out, const T& v);

template <typename M>
struct member_traits;
template <typename R, typename M>
struct member_traits<M R::*> {
  using record = R;
  using type = M;
};

/// A field row for a data member. Optional members are left out when unset
/// and read as unset when absent; other members are required unless flagged
/// FIELD_DEFAULT. `omit` overrides when the member is left out of the
/// written form (e.g. "only when not the default").
template <auto Member>
constexpr FieldDesc field(std::string_view key, uint32_t flags = 0, bool (*omit)(const void*) = nullptr) {
  using R = typename member_traits<decltype(Member)>::record;
  using M = typename member_traits<decltype(Member)>::type;
  FieldDesc d;
  d.key = key;
  d.flags = flags;
  d.required = !is_optional<M>::value && !(flags & FIELD_DEFAULT);
  d.omit = omit;
  if constexpr (is_optional<M>::value) {
    if (!omit && !(flags & FIELD_NULL_WHEN_UNSET))
      d.omit = [](const void* rec) { return !(static_cast<const R*>(rec)->*Member).has_value(); };
  }
  d.write = [](Writer& w, const void* rec) { Codec<M>::write(w, static_cast<const R*>(rec)->*Member); };
  d.to_value = [](const void* rec) { return Codec<M>::to_value(static_cast<const R*>(rec)->*Member); };
  d.read = [](De& de, void* rec) { return Codec<M>::read(de, static_cast<R*>(rec)->*Member); };
  d.debug = [](std::string& out, const void* rec) { append_debug_text(out, static_cast<const R*>(rec)->*Member); };
  if constexpr (is_optional<M>::value) {
    d.is_set = [](const void* rec) { return (static_cast<const R*>(rec)->*Member).has_value(); };
    if (!(flags & FIELD_NOT_OVERLAID)) {
      d.overlay = [](void* rec, const void* other) {
        const M& over = static_cast<const R*>(other)->*Member;
        if (over) static_cast<R*>(rec)->*Member = over;
      };
    }
    if constexpr (std::equality_comparable<M>) {
      if (!(flags & FIELD_NOT_SUBTRACTED)) {
        d.subtract = [](void* rec, const void* other) {
        M& value = static_cast<R*>(rec)->*Member;
        if (value == static_cast<const R*>(other)->*Member) value.reset();
        };
      }
    }
  } else if constexpr (requires(M& a, const M& b) {
                         a.overlay(b);
                         { b.is_empty() } -> std::same_as<bool>;
                       }) {
    // A nested property record: set when it sets anything, overlaid field
    // by field.
    d.is_set = [](const void* rec) { return !(static_cast<const R*>(rec)->*Member).is_empty(); };
    if (!(flags & FIELD_NOT_OVERLAID)) {
      d.overlay = [](void* rec, const void* other) {
        (static_cast<R*>(rec)->*Member).overlay(static_cast<const R*>(other)->*Member);
      };
    }
  }
  return d;
}

/// A row whose overlay is `Merge(this_value, other_value)` instead of the
/// plain one (e.g. border sets merged side by side).
template <auto Member, auto Merge>
constexpr FieldDesc merged_field(std::string_view key, uint32_t flags = 0, bool (*omit)(const void*) = nullptr) {
  using R = typename member_traits<decltype(Member)>::record;
  FieldDesc d = field<Member>(key, flags, omit);
  d.overlay = [](void* rec, const void* other) {
    Merge(static_cast<R*>(rec)->*Member, static_cast<const R*>(other)->*Member);
  };
  return d;
}

/// A 32-bit float member that is always written: a non-finite value has
/// no JSON number and null would not read back, so it is written as the
/// nearest finite value (NaN as 0).
template <auto Member>
constexpr FieldDesc finite_f32_field(std::string_view key, uint32_t flags = FIELD_DEFAULT,
                                     bool (*omit)(const void*) = nullptr) {
  using R = typename member_traits<decltype(Member)>::record;
  FieldDesc d = field<Member>(key, flags, omit);
  d.write = [](Writer& w, const void* rec) { w.f32(finite_f32(static_cast<const R*>(rec)->*Member)); };
  d.to_value = [](const void* rec) { return Value(static_cast<double>(finite_f32(static_cast<const R*>(rec)->*Member))); };
  return d;
}

/// A record's name in messages ("struct CharProps") and its fields.
struct RecordDesc {
  std::string_view expecting;      // "struct CharProps"
  std::string_view seq_expecting;  // "struct CharProps with 40 elements"
  std::span<const FieldDesc> fields;
};

/// Writes the members into an object the caller has opened.
void write_fields(Writer& w, const void* rec, const RecordDesc& desc);
void write_record(Writer& w, const void* rec, const RecordDesc& desc);
/// Adds the members to an object value (replacing equal keys).
void fields_to_value(Value& obj, const void* rec, const RecordDesc& desc);
Value record_to_value(const void* rec, const RecordDesc& desc);
/// Reads a record in object or array form into `rec` (which holds the defaults).
[[nodiscard]] Result<void> read_record(De& de, void* rec, const RecordDesc& desc);

/// "Name { key: value, ... }": every field of the table, unset ones
/// included, under its JSON key; the name is the record's (`expecting`
/// without "struct " and "variant ").
void append_record_debug(std::string& out, const void* rec, const RecordDesc& desc);
/// Every field that `other` sets replaces this record's, nested records
/// overlaid field by field; fields flagged FIELD_NOT_OVERLAID stay.
void overlay_fields(void* rec, const void* other, const RecordDesc& desc);
/// Unsets every optional field that equals `other`'s, except those flagged
/// FIELD_NOT_SUBTRACTED.
void subtract_fields(void* rec, const void* other, const RecordDesc& desc);
/// True when no field is set; a field the table cannot tell about (neither
/// optional nor a nested property record) counts as set.
bool fields_unset(const void* rec, const RecordDesc& desc);

#define BRIVEL_JSON_RECORD(Type) BRIVEL_JSON_DECLARE(Type)

/// A record's field table, for code that visits records generically (the
/// tests of the tables). BRIVEL_JSON_RECORD_IMPL defines it; a record whose
/// codec is written by hand around its table defines it beside the codec.
/// Users declare the specialization first with BRIVEL_JSON_RECORD_DESC.
template <typename T>
const RecordDesc& record_desc();

#define BRIVEL_JSON_RECORD_DESC(Type) \
  template <>                         \
  const ::brivel::json::RecordDesc& brivel::json::record_desc<Type>();

/// Defines the codec of a record from a RecordDesc expression.
#define BRIVEL_JSON_RECORD_IMPL(Type, DESC)                                                         \
  void brivel::json::Codec<Type>::write(::brivel::json::Writer& w, const Type& v) {                 \
    ::brivel::json::write_record(w, &v, DESC);                                                      \
  }                                                                                                 \
  ::brivel::json::Value brivel::json::Codec<Type>::to_value(const Type& v) {                        \
    return ::brivel::json::record_to_value(&v, DESC);                                               \
  }                                                                                                 \
  ::brivel::json::Result<void> brivel::json::Codec<Type>::read(::brivel::json::De& de, Type& out) { \
    out = Type{};                                                                                  \
    return ::brivel::json::read_record(de, &out, DESC);                                            \
  }                                                                                                \
  template <>                                                                                      \
  [[maybe_unused]] const ::brivel::json::RecordDesc& brivel::json::record_desc<Type>() {           \
    return DESC;                                                                                   \
  }

// ----------------------------------------------------------------- enums

/// Reads a variant by name (or, from buffered content, by index) among `names`.
[[nodiscard]] Result<size_t> variant_index(const Identifier& id, std::span<const std::string_view> names);

/// Plain enumerations: written as the variant's name; read from the name as
/// a string, or from an object whose only member is the name with null.
[[nodiscard]] Result<size_t> read_unit_enum(De& de, std::span<const std::string_view> names, std::string_view expecting);

/// Defines the codec of an enum (declared with BRIVEL_JSON_DECLARE) from a
/// constexpr table of its names in declaration order.
#define BRIVEL_JSON_ENUM_IMPL(Type, NAMES, EXPECTING)                                               \
  void brivel::json::Codec<Type>::write(::brivel::json::Writer& w, const Type& v) {                 \
    w.string(NAMES[static_cast<size_t>(v)]);                                                        \
  }                                                                                                 \
  ::brivel::json::Value brivel::json::Codec<Type>::to_value(const Type& v) {                        \
    return ::brivel::json::Value(NAMES[static_cast<size_t>(v)]);                                    \
  }                                                                                                 \
  ::brivel::json::Result<void> brivel::json::Codec<Type>::read(::brivel::json::De& de, Type& out) { \
    auto k = ::brivel::json::read_unit_enum(de, NAMES, EXPECTING);                                  \
    if (!k) return std::unexpected(std::move(k).error());                                           \
    out = static_cast<Type>(*k);                                                                    \
    return {};                                                                                      \
  }

/// Declares and defines an enum's codec in one place (tests, local enums).
#define BRIVEL_JSON_ENUM(Type, NAMES, EXPECTING) \
  BRIVEL_JSON_DECLARE(Type)                      \
  BRIVEL_JSON_ENUM_IMPL(Type, NAMES, EXPECTING)

// ----------------------------------------------------------------- tagged unions

/// Reads the variant's body of an internally tagged union: `read_body` gets
/// the variant index and a De over the other members (object form) or the
/// remaining elements (array form), buffered. The tag may stand anywhere.
/// Errors met in the body get the outer reader's place.
template <typename F>
[[nodiscard]] Result<void> read_internally_tagged(De& de, std::string_view tag, std::span<const std::string_view> names,
                                    std::string_view expecting, F&& read_body);

/// Buffers a tagged record: returns the variant index and the rest.
[[nodiscard]] Result<std::pair<size_t, Content>> read_tagged_content(De& de, std::string_view tag,
                                                       std::span<const std::string_view> names,
                                                       std::string_view expecting);

/// Text whose next value is an object that begins with the tag member:
/// the tag's variant, with the text read up to the end of that member.
/// Anything else gives nothing and leaves the text as it was.
std::optional<size_t> read_tag_first(TextDe& text, std::string_view tag, std::span<const std::string_view> names,
                                     std::string_view expecting);

template <typename F>
[[nodiscard]] Result<void> read_internally_tagged(De& de, std::string_view tag, std::span<const std::string_view> names,
                                    std::string_view expecting, F&& read_body) {
  // The text a writer gives puts the tag first: the body is then read in
  // place, without buffering. Any fault sends the object back to the
  // buffered reading below, which therefore alone decides what fails and
  // with which message and place.
  if (TextDe* text = de.as_text()) {
    const TextDe::Mark start = text->mark();
    if (std::optional<size_t> variant = read_tag_first(*text, tag, names, expecting)) {
      // What the body builds is counted once, however often it is read.
      BuildBudget* budget = BuildBudget::current();
      const uint64_t budget_left = budget ? budget->left() : 0;
      AfterTagDe body(*text, tag);
      Result<void> r = read_body(*variant, static_cast<De&>(body));
      if (r && body.closed()) return {};
      if (budget && budget->spent() && !r) return r;
      text->reset(start);
      if (budget) budget->restore(budget_left);
    }
  }
  auto tagged = read_tagged_content(de, tag, names, expecting);
  if (!tagged) return std::unexpected(std::move(tagged).error());
  ContentDe body(std::move(tagged->second));
  Result<void> r = read_body(tagged->first, static_cast<De&>(body));
  if (!r) return std::unexpected(de.fix(std::move(r).error()));
  return {};
}

/// Externally tagged unions: a unit variant as its name, any variant as
/// {"name": value}. `read_variant(index, de, has_value)` reads the value
/// (when has_value) or accepts the bare name.
template <typename F>
[[nodiscard]] Result<void> read_externally_tagged(De& de, std::span<const std::string_view> names, std::string_view expecting,
                                    F&& read_variant) {
  auto opened = de.begin_enum(expecting);
  if (!opened) return std::unexpected(std::move(opened).error());
  auto index = variant_index(opened->first, names);
  if (!index) return std::unexpected(de.fix(std::move(index).error()));
  Result<void> r = read_variant(*index, de, opened->second);
  if (!r) return r;
  if (opened->second) return de.end_enum();
  return {};
}

/// For a unit variant met in map form: its value must be null (or, in
/// buffered content, an empty object).
[[nodiscard]] Result<void> read_unit_value(De& de);
/// For a newtype or struct variant met as a bare name.
Error unit_variant_where(std::string_view what);

/// Adjacently tagged unions: {"tag": name, "content": value}, members in
/// any order; a unit variant may leave the content out.
[[nodiscard]] Result<std::pair<size_t, std::optional<Content>>> read_adjacent_content(De& de, std::string_view tag,
                                                                        std::string_view content_key,
                                                                        std::span<const std::string_view> names,
                                                                        std::string_view expecting);

// ----------------------------------------------------------------- debug text

// Debug text of values: the type name and every field by name with its
// value, unset fields included. Caches key on these texts, so a rendering
// must be a function of the value alone, and values that differ anywhere,
// at any depth, must render differently: strings are quoted and escaped,
// floats keep every bit (shortest round-trip digits, NaNs with their bit
// pattern), unset shows as `unset`.
//
// A record gets its text from its field table (append_record_debug). A type
// with a text of its own (enumerations by their names, colours, unions)
// declares `append_debug(std::string&, const T&)` beside it, found by
// argument lookup; any other type shows its compact JSON.

void append_debug_f32(std::string& out, float value);
void append_debug_f64(std::string& out, double value);
void append_debug_bool(std::string& out, bool value);
void append_debug_u64(std::string& out, uint64_t value);
void append_debug_i64(std::string& out, int64_t value);
void append_debug_string(std::string& out, std::string_view value);

template <typename T>
struct is_debug_list : std::false_type {};
template <typename T>
struct is_debug_list<std::vector<T>> : std::true_type {};
template <typename T, size_t N>
struct is_debug_list<std::array<T, N>> : std::true_type {};

template <typename T>
struct is_debug_box : std::false_type {};
template <typename T>
struct is_debug_box<Box<T>> : std::true_type {};
template <typename T>
struct is_debug_box<Arc<T>> : std::true_type {};

template <typename T>
void append_debug_text(std::string& out, const T& v) {
  if constexpr (is_optional<T>::value) {
    if (v) append_debug_text(out, *v);
    else out += "unset";
  } else if constexpr (is_debug_box<T>::value) {
    append_debug_text(out, *v);
  } else if constexpr (is_debug_list<T>::value) {
    out += '[';
    bool first = true;
    for (const auto& item : v) {
      if (!first) out += ", ";
      first = false;
      append_debug_text(out, item);
    }
    out += ']';
  } else if constexpr (std::is_same_v<T, bool>) {
    append_debug_bool(out, v);
  } else if constexpr (std::is_same_v<T, float>) {
    append_debug_f32(out, v);
  } else if constexpr (std::is_same_v<T, double>) {
    append_debug_f64(out, v);
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    append_debug_u64(out, v);
  } else if constexpr (std::is_integral_v<T>) {
    append_debug_i64(out, v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    append_debug_string(out, v);
  } else if constexpr (requires { append_debug(out, v); }) {
    append_debug(out, v);
  } else if constexpr (requires { Codec<T>::desc(); }) {
    append_record_debug(out, &v, Codec<T>::desc());
  } else {
    Writer w(out, Writer::Style::Compact);
    Codec<T>::write(w, v);
  }
}

/// The debug text of any value.
template <typename T>
std::string debug_text(const T& value) {
  std::string out;
  append_debug_text(out, value);
  return out;
}

// ----------------------------------------------------------------- entry points

/// Appends the pretty text of v to out (a reused buffer keeps its capacity).
template <typename T>
void append_pretty(std::string& out, const T& v) {
  Writer w(out, Writer::Style::Pretty);
  Codec<T>::write(w, v);
}

template <typename T>
std::string to_pretty(const T& v) {
  std::string out;
  Writer w(out, Writer::Style::Pretty);
  Codec<T>::write(w, v);
  return out;
}

template <typename T>
std::string to_compact(const T& v) {
  std::string out;
  Writer w(out, Writer::Style::Compact);
  Codec<T>::write(w, v);
  return out;
}

template <typename T>
Value to_value(const T& v) {
  return Codec<T>::to_value(v);
}

/// Reads a whole JSON text; only white space may follow the value. Every
/// error carries its place.
template <typename T>
[[nodiscard]] Result<T> from_text(std::string_view text) {
  Reader r(text);
  TextDe de(r);
  T out{};
  if (auto res = Codec<T>::read(de, out); !res) return std::unexpected(r.fix(std::move(res).error()));
  if (auto res = r.finish(); !res) return std::unexpected(std::move(res).error());
  return out;
}

template <typename T>
[[nodiscard]] Result<T> from_value(const Value& v) {
  ValueDe de(v);
  T out{};
  if (auto res = Codec<T>::read(de, out); !res) return std::unexpected(std::move(res).error());
  return out;
}

template <typename T>
[[nodiscard]] Result<T> from_content(const Content& c) {
  ContentDe de(c);
  T out{};
  if (auto res = Codec<T>::read(de, out); !res) return std::unexpected(std::move(res).error());
  return out;
}

}  // namespace brivel::json
