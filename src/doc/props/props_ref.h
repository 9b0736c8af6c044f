#pragma once
// PropsRef<T>: formatting (CharProps, ParaProps) as a shared, copy-on-write
// handle.
//
// Most runs and paragraphs of a document carry one of a handful of formats,
// and a record of every field is far larger than the run or paragraph
// itself. So they hold a handle to an immutable record: copying one (undo
// steps, split runs and paragraphs, the clipboard) copies a pointer, and
// formats read from a file that are equal share one record (see PropsPool).
// Every handle to empty formatting shares one process-wide record, so plain
// runs and paragraphs cost no allocation at all.
//
// Read through -> and *; change through make_mut() at the point of change,
// which copies the record first when anyone else holds it. Never keep the
// reference make_mut() returns across a copy of the handle.
//
// Equality compares the records' values (pointers first, as a shortcut).

#include "base/arc.h"
#include "doc/props/char_props.h"
#include "doc/props/para_props.h"
#include "json/fwd.h"

#include <array>
#include <cstddef>
#include <string>

namespace brivel::doc {

template <typename T>
class PropsRef : public Arc<T> {
 public:
  /// Empty formatting: the shared empty record.
  PropsRef();
  /// A record of `props`; empty formatting shares the empty record.
  PropsRef(const T& props);  // NOLINT: a value is a handle to it
  PropsRef(T&& props);       // NOLINT

  /// True when this is the one shared empty record.
  bool is_shared_empty() const noexcept;

  /// The record, wherever formatting is read by reference.
  operator const T&() const noexcept { return **this; }  // NOLINT: reads see the value

  friend bool operator==(const PropsRef& a, const PropsRef& b) { return Arc<T>::ptr_eq(a, b) || *a == *b; }
  friend bool operator==(const PropsRef& a, const T& b) { return *a == b; }

 private:
  explicit PropsRef(const Arc<T>& arc) noexcept : Arc<T>(arc) {}
};

/// Shares one record between equal formats met while reading a file: each
/// format is compared with the few distinct ones seen last, so a document
/// whose runs use a handful of formats holds a handful of records. One pool
/// per read; a pool only ever shares values, so a stale one is harmless.
template <typename T>
class PropsPool {
 public:
  PropsRef<T> intern(T&& props);
  PropsRef<T> intern(const T& props);
  PropsRef<T> intern(PropsRef<T> props);

  /// Makes `pool` the one the readers of this thread intern into, for the
  /// scope's life.
  class Scope {
   public:
    explicit Scope(PropsPool& pool) noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    PropsPool* m_previous;
  };
  /// The pool of the innermost scope on this thread, if any.
  static PropsPool* active() noexcept;
  /// `props` interned into the active pool, or a record of its own.
  static PropsRef<T> share(const T& props);
  static PropsRef<T> share(T&& props);

 private:
  static constexpr size_t SIZE = 8;
  const PropsRef<T>* find(const T& props) const;
  void remember(const PropsRef<T>& props);

  std::array<PropsRef<T>, SIZE> m_recent;
  size_t m_used = 0;
  size_t m_next = 0;
};

extern template class PropsRef<CharProps>;
extern template class PropsRef<ParaProps>;
extern template class PropsPool<CharProps>;
extern template class PropsPool<ParaProps>;

using CharPropsRef = PropsRef<CharProps>;
using ParaPropsRef = PropsRef<ParaProps>;
using CharPropsPool = PropsPool<CharProps>;
using ParaPropsPool = PropsPool<ParaProps>;

/// Shows the record itself in debug texts.
void append_debug(std::string& out, const CharPropsRef& props);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::CharPropsRef)
BRIVEL_JSON_DECLARE(brivel::doc::ParaPropsRef)
