/*
 * Moves records, enums and tagged unions between C++ values and JSON. Record functions walk a
 * field table and call the function pointers in its rows, which cast the void record pointer back
 * unchecked, so the record must be of the type the table was made for. Readers pull from a De in a
 * fixed order: begin, then keys or elements, then end; TRY passes a failure back to the caller.
 * Enums and unions turn a name or index into a position through variant_index, and the buffering
 * union readers return that position with the content still to be read.
 */
#include "json/codec.h"

#include "base/try.h"
#include "json/number_text.h"

#include <fmt/core.h>

#include <bit>
#include <cmath>
#include <limits>

namespace brivel::json {

// ----------------------------------------------------------------- scalars

Result<void> Codec<bool>::read(De& de, bool& out) {
  out = TRY(de.read_bool());
  return {};
}

// The kind of number decides the error: with a max of 255, 300 and -1 fail as an invalid value,
// while 1.5 fails as an invalid type.
Result<uint64_t> read_unsigned(De& de, uint64_t max, std::string_view name) {
  Number n = TRY(de.read_number(name));
  switch (n.kind) {
    case Number::Kind::Unsigned:
      if (n.u > max) return std::unexpected(Error::invalid_value(n.unexpected(), name));
      return n.u;
    case Number::Kind::Signed:
      return std::unexpected(Error::invalid_value(n.unexpected(), name));
    case Number::Kind::Float:
      return std::unexpected(Error::invalid_type(n.unexpected(), name));
  }
  return 0;
}

Result<int64_t> read_signed(De& de, int64_t min, int64_t max, std::string_view name) {
  Number n = TRY(de.read_number(name));
  switch (n.kind) {
    case Number::Kind::Unsigned:
      // Compared as unsigned, before the cast: a number above the int64_t range would otherwise
      // turn negative and pass the check. This needs max to be zero or more.
      if (n.u > static_cast<uint64_t>(max)) return std::unexpected(Error::invalid_value(n.unexpected(), name));
      return static_cast<int64_t>(n.u);
    case Number::Kind::Signed:
      if (n.i < min || n.i > max) return std::unexpected(Error::invalid_value(n.unexpected(), name));
      return n.i;
    case Number::Kind::Float:
      return std::unexpected(Error::invalid_type(n.unexpected(), name));
  }
  return 0;
}

// Integers are cast straight to float and so rounded once; going through a double first could
// round a large one twice.
Result<void> Codec<float>::read(De& de, float& out) {
  Number n = TRY(de.read_number("f32"));
  switch (n.kind) {
    case Number::Kind::Unsigned: out = static_cast<float>(n.u); break;
    case Number::Kind::Signed: out = static_cast<float>(n.i); break;
    case Number::Kind::Float: out = static_cast<float>(n.f); break;
  }
  return {};
}

Result<void> Codec<double>::read(De& de, double& out) {
  Number n = TRY(de.read_number("f64"));
  out = n.as_f64();
  return {};
}

Result<void> Codec<std::string>::read(De& de, std::string& out) {
  out = TRY(de.read_string());
  return {};
}

Result<void> Codec<Content>::read(De& de, Content& out) {
  out = TRY(de.capture());
  return {};
}

Result<void> Codec<Value>::read(De& de, Value& out) {
  out = TRY(de.capture_value());
  return {};
}

std::string array_expecting(size_t n) { return fmt::format("an array of length {}", n); }

// ----------------------------------------------------------------- records

void write_fields(Writer& w, const void* rec, const RecordDesc& desc) {
  for (const FieldDesc& f : desc.fields) {
    // Asked before the key is written, so that an omitted field leaves no key without a value.
    if (f.omit && f.omit(rec)) continue;
    w.key(f.key);
    f.write(w, rec);
  }
}

void write_record(Writer& w, const void* rec, const RecordDesc& desc) {
  w.begin_object();
  write_fields(w, rec, desc);
  w.end_object();
}

void fields_to_value(Value& obj, const void* rec, const RecordDesc& desc) {
  for (const FieldDesc& f : desc.fields) {
    if (f.omit && f.omit(rec)) continue;
    obj.set(f.key, f.to_value(rec));
  }
}

Value record_to_value(const void* rec, const RecordDesc& desc) {
  // Starting from an empty object means that a record with every field omitted still gives an
  // object, not null.
  Value obj{Object{}};
  fields_to_value(obj, rec, desc);
  return obj;
}

namespace {

// Which fields an object has given so far; records have at most a few
// dozen fields, so a fixed bitset avoids an allocation per record.
class MetSet {
 public:
  // Up to 256 fields use the fixed words and leave m_big empty; test and set choose the storage by
  // that emptiness, so m_big must not be resized later.
  explicit MetSet(size_t n) {
    if (n > CAPACITY) m_big.resize(n);
  }
  bool test(size_t k) const { return m_big.empty() ? (m_bits[k / 64] >> (k % 64)) & 1 : m_big[k]; }
  void set(size_t k) {
    // Field 70, for example, is bit 6 of word 1.
    if (m_big.empty()) m_bits[k / 64] |= uint64_t{1} << (k % 64);
    else m_big[k] = true;
  }

 private:
  static constexpr size_t CAPACITY = 256;
  uint64_t m_bits[CAPACITY / 64] = {};
  std::vector<bool> m_big;
};

}  // namespace

// Fields are stored into rec as they are read, so after a failure it holds the values read up to
// then. Fields that are absent keep what rec held before the call.
Result<void> read_record(De& de, void* rec, const RecordDesc& desc) {
  const auto fields = desc.fields;
  Form form = TRY(de.begin_struct(desc.expecting));
  De& value_de = de.value_de();
  if (form == Form::Map) {
    MetSet met(fields.size());
    // Writers put the members in table order, leaving some out: the field
    // after the last one met is tried first, then the table from the start.
    size_t next = 0;
    for (;;) {
      auto key = TRY(de.next_key());
      if (!key) break;
      // With fields a, b, c, d and keys a, c, d, b, the search starts at 0, 1, 3 and 4. Only b,
      // which stands out of order, runs off the end and needs the second scan.
      size_t k = next;
      while (k < fields.size() && fields[k].key != *key) ++k;
      if (k == fields.size()) {
        k = 0;
        while (k < next && fields[k].key != *key) ++k;
        // The second scan stops at next because the first one covered the rest. Ending there means
        // no match, and k must become fields.size(), or the unknown key would be taken for the
        // field at next.
        if (k == next) k = fields.size();
      }
      if (k == fields.size()) {
        // The value has to be consumed before the next key can be read. Since next stays as it
        // was, an unknown member does not disturb the search for the one after it.
        TRY(de.skip());
        continue;
      }
      next = k + 1;
      // Tested before the value is read, so a repeated key never overwrites the first value.
      if (met.test(k)) return std::unexpected(Error::duplicate_field(fields[k].key));
      met.set(k);
      if (auto read = fields[k].read(value_de, rec); !read) [[unlikely]] {
        read.error().enter_key(fields[k].key);
        return read;
      }
    }
    // Members may come in any order, so a missing one is known only once the object has ended. The
    // first in table order is reported.
    for (size_t k = 0; k < fields.size(); ++k) {
      if (fields[k].required && !met.test(k)) return std::unexpected(Error::missing_field(fields[k].key));
    }
    return de.end(Form::Map, 0);
  }
  for (size_t k = 0; k < fields.size(); ++k) {
    bool more = TRY(de.next_element());
    if (more) {
      // A failed read notes the element's index on its way out, as the object form notes the key,
      // so that the error can tell where it happened.
      if (auto read = fields[k].read(de, rec); !read) [[unlikely]] {
        read.error().enter_index(k);
        return read;
      }
      continue;
    }
    // The loop does not stop where the array ends: each remaining field is still checked here. One
    // that may be absent is passed over and keeps its value in rec.
    if (fields[k].required || (fields[k].flags & FIELD_OPTIONAL_STRICT_SEQ))
      return std::unexpected(Error::invalid_length(k, desc.seq_expecting));
  }
  return de.end(Form::Seq, fields.size());
}

void append_record_debug(std::string& out, const void* rec, const RecordDesc& desc) {
  std::string_view name = desc.expecting;
  for (std::string_view prefix : {std::string_view("struct "), std::string_view("variant ")}) {
    if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
  }
  out += name;
  // The closing text depends on whether a field was met: no fields give "Name {}", one gives "Name
  // { a: 1 }". Here omit is not consulted, so unset fields appear too.
  out += " {";
  bool first = true;
  for (const FieldDesc& f : desc.fields) {
    out += first ? " " : ", ";
    first = false;
    out += f.key;
    out += ": ";
    if (f.debug) {
      f.debug(out, rec);
    } else {
      Writer w(out, Writer::Style::Compact);
      f.write(w, rec);
    }
  }
  out += first ? "}" : " }";
}

void overlay_fields(void* rec, const void* other, const RecordDesc& desc) {
  for (const FieldDesc& f : desc.fields) {
    if (f.overlay) f.overlay(rec, other);
  }
}

void subtract_fields(void* rec, const void* other, const RecordDesc& desc) {
  for (const FieldDesc& f : desc.fields) {
    if (f.subtract) f.subtract(rec, other);
  }
}

// One row without is_set is enough for false, whatever the field holds. An empty table gives true.
bool fields_unset(const void* rec, const RecordDesc& desc) {
  for (const FieldDesc& f : desc.fields) {
    if (!f.is_set || f.is_set(rec)) return false;
  }
  return true;
}

// ----------------------------------------------------------------- debug text

void append_debug_f32(std::string& out, float value) {
  // NaN and the infinities are handled here, so append_f32 gets finite values only. The usual
  // quiet NaN shows as NaN(0x7FC00000).
  if (std::isnan(value)) {
    // NaNs differ by payload; keep the bits so that different values never
    // share a text.
    out += fmt::format("NaN(0x{:08X})", std::bit_cast<uint32_t>(value));
  } else if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
  } else {
    append_f32(out, value);
  }
}

// Same order of tests as for floats, but with 16 hex digits, since the pattern has 64 bits.
void append_debug_f64(std::string& out, double value) {
  if (std::isnan(value)) {
    out += fmt::format("NaN(0x{:016X})", std::bit_cast<uint64_t>(value));
  } else if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
  } else {
    append_f64(out, value);
  }
}

void append_debug_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

void append_debug_u64(std::string& out, uint64_t value) { append_u64(out, value); }

void append_debug_i64(std::string& out, int64_t value) { append_i64(out, value); }

void append_debug_string(std::string& out, std::string_view value) { append_escaped(out, value); }

// ----------------------------------------------------------------- enums

Result<size_t> variant_index(const Identifier& id, std::span<const std::string_view> names) {
  // With three names, index 2 is accepted and 3 fails with "variant index 0 <= i < 3". Names are
  // compared exactly, and the position returned is what enum codecs cast to the enum, so the order
  // of names must match its declaration.
  if (id.is_index) {
    if (id.index < names.size()) return static_cast<size_t>(id.index);
    return std::unexpected(
        Error::invalid_value(Unexpected::unsigned_(id.index), fmt::format("variant index 0 <= i < {}", names.size())));
  }
  for (size_t k = 0; k < names.size(); ++k) {
    if (names[k] == id.name) return k;
  }
  return std::unexpected(Error::unknown_variant(id.name, names.data(), names.size()));
}

Result<void> read_unit_value(De& de) {
  bool is_null = TRY(de.take_unit());
  if (!is_null) return std::unexpected(de.invalid_type("unit"));
  return {};
}

Error unit_variant_where(std::string_view what) { return Error::invalid_type(Unexpected::other("unit variant"), what); }

Result<size_t> read_unit_enum(De& de, std::span<const std::string_view> names, std::string_view expecting) {
  auto [id, has_value] = TRY(de.begin_enum(expecting));
  size_t index = TRY(variant_index(id, names));
  // A bare name is complete once begin_enum returns. In the object form, such as {"Left": null},
  // the value must still be read and the object closed with end_enum.
  if (has_value) {
    TRY(read_unit_value(de));
    TRY(de.end_enum());
  }
  return index;
}

// ----------------------------------------------------------------- tagged unions

namespace {

// The tag member's value: a variant name (or index, from buffered content).
[[nodiscard]] Result<size_t> read_tag(De& de, std::span<const std::string_view> names) {
  Identifier id = TRY(de.read_identifier("variant identifier"));
  return variant_index(id, names);
}

}  // namespace

std::optional<size_t> read_tag_first(TextDe& text, std::string_view tag, std::span<const std::string_view> names,
                                     std::string_view expecting) {
  // Marked before anything is read, so that every path that finds no variant can go back to the
  // same place.
  const TextDe::Mark start = text.mark();
  auto form = text.begin_struct(expecting);
  if (form && *form == Form::Map) {
    auto key = text.next_key();
    // Three tests in order: the key was read without error, the object has not ended, and the key
    // is the tag. Errors are dropped here because the caller reads the same text again in another
    // way.
    if (key && *key && **key == tag) {
      if (auto id = text.read_identifier("variant identifier")) {
        if (auto variant = variant_index(*id, names)) return *variant;
      }
    }
  }
  text.reset(start);
  return std::nullopt;
}

Result<std::pair<size_t, Content>> read_tagged_content(De& de, std::string_view tag,
                                                       std::span<const std::string_view> names,
                                                       std::string_view expecting) {
  Form form = TRY(de.begin_struct(expecting));
  if (form == Form::Map) {
    std::optional<size_t> variant;
    ContentMap rest;
    rest.reserve(8);
    for (;;) {
      auto key = TRY(de.next_key());
      if (!key) break;
      if (*key == tag) {
        if (variant) return std::unexpected(Error::duplicate_field(tag));
        variant = TRY(read_tag(de, names));
        continue;
      }
      // The name is copied before capture moves the reader on, so it does not depend on the key's
      // text lasting beyond that call. Repeated names other than the tag are all kept, which
      // leaves duplicates to whoever reads the body.
      std::string name(*key);
      Content value = TRY(de.capture());
      rest.emplace_back(std::move(name), std::move(value));
    }
    if (!variant) return std::unexpected(Error::missing_field(tag));
    TRY(de.end(Form::Map, 0));
    return std::pair{*variant, Content(std::move(rest))};
  }
  bool more = TRY(de.next_element());
  if (!more) return std::unexpected(Error::missing_field(tag));
  size_t variant = TRY(read_tag(de, names));
  ContentSeq rest;
  // Counts the tag, which is already read: for ["circle", 4, 5] it ends at 3 while rest holds two
  // elements. The end call gets the full count.
  size_t read = 1;
  for (;;) {
    bool next = TRY(de.next_element());
    if (!next) break;
    rest.push_back(TRY(de.capture()));
    ++read;
  }
  TRY(de.end(Form::Seq, read));
  return std::pair{variant, Content(std::move(rest))};
}

Result<std::pair<size_t, std::optional<Content>>> read_adjacent_content(De& de, std::string_view tag,
                                                                        std::string_view content_key,
                                                                        std::span<const std::string_view> names,
                                                                        std::string_view expecting) {
  Form form = TRY(de.begin_struct(expecting));
  std::optional<size_t> variant;
  std::optional<Content> content;
  if (form == Form::Map) {
    bool content_met = false;
    for (;;) {
      auto key = TRY(de.next_key());
      if (!key) break;
      if (*key == tag) {
        if (variant) return std::unexpected(Error::duplicate_field(tag));
        variant = TRY(read_tag(de, names));
      } else if (*key == content_key) {
        if (content_met) return std::unexpected(Error::duplicate_field(content_key));
        content_met = true;
        content = TRY(de.capture());
      } else {
        // Members other than the tag and the content are dropped here, whereas read_tagged_content
        // keeps them as part of the body.
        TRY(de.skip());
      }
    }
    if (!variant) return std::unexpected(Error::missing_field(tag));
    TRY(de.end(Form::Map, 0));
    // The content is nothing only when its key was absent; an explicit null is captured and
    // returned as content.
    return std::pair{*variant, std::move(content)};
  }
  bool more = TRY(de.next_element());
  if (!more) return std::unexpected(Error::invalid_length(0, expecting));
  variant = TRY(read_tag(de, names));
  more = TRY(de.next_element());
  // The array form needs both elements: ["name"] fails with length 1, although an object may leave
  // the content out.
  if (!more) return std::unexpected(Error::invalid_length(1, expecting));
  content = TRY(de.capture());
  TRY(de.end(Form::Seq, 2));
  return std::pair{*variant, std::move(content)};
}

}  // namespace brivel::json
