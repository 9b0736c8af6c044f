#pragma once
// CharPropsRef: a run's formatting as a shared, copy-on-write handle.
//
// Most runs of a document carry one of a handful of formats, and a record of
// every field is far larger than the run itself. So a run holds a handle to an
// immutable record: copying a run (undo steps, split runs, clipboard) copies a
// pointer, and runs read from a file with equal formatting share one record
// (see CharPropsPool). Every handle to empty formatting shares one
// process-wide record, so plain runs cost no allocation at all.
//
// Read through -> and *; change through make_mut() at the point of change,
// which copies the record first when anyone else holds it. Never keep the
// reference make_mut() returns across a copy of the handle.
//
// Equality compares the records' values (pointers first, as a shortcut).

#include "base/arc.h"
#include "doc/props/char_props.h"
#include "json/fwd.h"

#include <array>
#include <cstddef>
#include <string>

namespace brivel::doc {

class CharPropsRef : public Arc<CharProps> {
 public:
  /// Empty formatting: the shared empty record.
  CharPropsRef();
  /// A record of `props`; empty formatting shares the empty record.
  CharPropsRef(const CharProps& props);  // NOLINT: a value is a handle to it
  CharPropsRef(CharProps&& props);       // NOLINT

  /// True when this is the one shared empty record.
  bool is_shared_empty() const noexcept;

  friend bool operator==(const CharPropsRef& a, const CharPropsRef& b) {
    return ptr_eq(a, b) || *a == *b;
  }
  friend bool operator==(const CharPropsRef& a, const CharProps& b) { return *a == b; }

 private:
  explicit CharPropsRef(const Arc<CharProps>& arc) noexcept : Arc<CharProps>(arc) {}
};

/// Shows the record itself in debug texts.
void append_debug(std::string& out, const CharPropsRef& props);

/// Shares one record between equal formats met while reading a file: each
/// format is compared with the few distinct ones seen last, so a document
/// whose runs use a handful of formats holds a handful of records. One pool
/// per read; a pool only ever shares values, so a stale one is harmless.
class CharPropsPool {
 public:
  CharPropsRef intern(CharProps&& props);
  CharPropsRef intern(const CharProps& props);
  CharPropsRef intern(CharPropsRef props);

  /// Makes `pool` the one the JSON reader of this thread interns into, for
  /// the scope's life.
  class Scope {
   public:
    explicit Scope(CharPropsPool& pool) noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    CharPropsPool* m_previous;
  };
  /// The pool of the innermost scope on this thread, if any.
  static CharPropsPool* active() noexcept;
  /// `props` interned into the active pool, or a record of its own.
  static CharPropsRef share(const CharProps& props);

 private:
  static constexpr size_t SIZE = 8;
  const CharPropsRef* find(const CharProps& props) const;
  void remember(const CharPropsRef& props);

  std::array<CharPropsRef, SIZE> m_recent;
  size_t m_used = 0;
  size_t m_next = 0;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::CharPropsRef)
