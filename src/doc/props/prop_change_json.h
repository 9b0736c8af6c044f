#pragma once
// The JSON codec of PropChange<T> for every kind of formatting record:
// {"rev": n, "old": {...}} or [rev, old]; both members required. Include
// it only in source files: it pulls in the whole codec.

#include "doc/props/prop_change.h"
#include "json/codec.h"

template <typename T>
struct brivel::json::Codec<brivel::doc::PropChange<T>> {
  using Change = brivel::doc::PropChange<T>;

  static void write(Writer& w, const Change& c) { write_record(w, &c, desc()); }
  static Value to_value(const Change& c) { return record_to_value(&c, desc()); }
  [[nodiscard]] static Result<void> read(De& de, Change& out) {
    out = Change{};
    return read_record(de, &out, desc());
  }

  /// The field table; it also gives the debug text.
  static const RecordDesc& desc() {
    static const FieldDesc fields[] = {
        field<&Change::rev>("rev"),
        field<&Change::old>("old"),
    };
    static const RecordDesc d{"struct PropChange", "struct PropChange with 2 elements", fields};
    return d;
  }
};
