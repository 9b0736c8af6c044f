/*
 * Turns formatting records into shared handles, and handles to and from JSON. A record read by the
 * codec is charged to the build budget and then passed to share(), which interns it into the pool
 * that the innermost Scope made active on this thread, or gives it a handle without a pool when
 * there is none. Interning tries the shared empty record first, then an equal recent one, and only
 * then keeps a new one.
 */
#include "doc/props/props_ref.h"

#include "json/build_budget.h"
#include "json/codec.h"

namespace brivel::doc {
namespace {

// Never freed: handles may outlive every other static at exit.
template <typename T>
const Arc<T>& shared_empty() {
  static const Arc<T>* const EMPTY = new Arc<T>();
  return *EMPTY;
}

// One pointer per thread and per record type, null outside any Scope.
template <typename T>
thread_local PropsPool<T>* t_active_pool = nullptr;

}  // namespace

template <typename T>
PropsRef<T>::PropsRef() : Arc<T>(shared_empty<T>()) {}

template <typename T>
PropsRef<T>::PropsRef(const T& props) : Arc<T>(props.is_empty() ? shared_empty<T>() : Arc<T>(props)) {}

// The condition is evaluated before either branch, so is_empty() still sees the record before it
// is moved from.
template <typename T>
PropsRef<T>::PropsRef(T&& props) : Arc<T>(props.is_empty() ? shared_empty<T>() : Arc<T>(std::move(props))) {}

template <typename T>
bool PropsRef<T>::is_shared_empty() const noexcept {
  return Arc<T>::ptr_eq(*this, shared_empty<T>());
}

void append_debug(std::string& out, const CharPropsRef& props) { append_debug(out, *props); }

// The result points into the ring, where a later remember() may overwrite the slot, so callers
// copy the handle at once.
template <typename T>
const PropsRef<T>* PropsPool<T>::find(const T& props) const {
  // Newest first: runs of one format tend to come together.
  for (size_t k = 0; k < m_used; ++k) {
    // Adding SIZE first keeps the unsigned subtraction from wrapping. With m_next at 2, k = 0
    // gives (2 + 8 - 1) % 8 = 1, the newest slot, and k = 2 gives 7.
    const PropsRef<T>& seen = m_recent[(m_next + SIZE - 1 - k) % SIZE];
    if (*seen == props) return &seen;
  }
  return nullptr;
}

template <typename T>
void PropsPool<T>::remember(const PropsRef<T>& props) {
  // Once the ring is full this drops the oldest entry; handles already given out keep their record
  // alive.
  m_recent[m_next] = props;
  m_next = (m_next + 1) % SIZE;
  if (m_used < SIZE) ++m_used;
}

template <typename T>
PropsRef<T> PropsPool<T>::intern(T&& props) {
  // Empty formatting is turned away first, so it never takes up a slot.
  if (props.is_empty()) return PropsRef<T>();
  if (const PropsRef<T>* seen = find(props)) return *seen;
  PropsRef<T> fresh(std::move(props));
  remember(fresh);
  return fresh;
}

template <typename T>
PropsRef<T> PropsPool<T>::intern(const T& props) {
  if (props.is_empty()) return PropsRef<T>();
  if (const PropsRef<T>* seen = find(props)) return *seen;
  PropsRef<T> fresh(props);
  remember(fresh);
  return fresh;
}

template <typename T>
PropsRef<T> PropsPool<T>::intern(PropsRef<T> props) {
  if (props.is_shared_empty()) return props;
  // Catches an empty record that is not the shared one, such as one emptied through make_mut().
  if (props->is_empty()) return PropsRef<T>();
  if (const PropsRef<T>* seen = find(*props)) return *seen;
  remember(props);
  return props;
}

template <typename T>
PropsPool<T>::Scope::Scope(PropsPool& pool) noexcept : m_previous(t_active_pool<T>) {
  // The pool is held by address and must outlive the scope; scopes have to end in reverse order
  // for the restore to be right.
  t_active_pool<T> = &pool;
}
template <typename T>
PropsPool<T>::Scope::~Scope() {
  t_active_pool<T> = m_previous;
}
template <typename T>
PropsPool<T>* PropsPool<T>::active() noexcept {
  return t_active_pool<T>;
}
template <typename T>
PropsRef<T> PropsPool<T>::share(const T& props) {
  if (PropsPool* pool = t_active_pool<T>) return pool->intern(props);
  return PropsRef<T>(props);
}
template <typename T>
PropsRef<T> PropsPool<T>::share(T&& props) {
  if (PropsPool* pool = t_active_pool<T>) return pool->intern(std::move(props));
  return PropsRef<T>(std::move(props));
}

// The member bodies are visible only here, so another record type needs its own lines here.
template class PropsRef<CharProps>;
template class PropsRef<ParaProps>;
template class PropsPool<CharProps>;
template class PropsPool<ParaProps>;

}  // namespace brivel::doc

namespace {

// Writes and reads a handle as its record. A record read is paid for as one
// of its own even when shared: a file's bound on what it builds must not
// hang on how alike its formats are. With a pool active it is then shared
// with an equal one read before.
template <typename T>
struct RefCodec {
  static void write(brivel::json::Writer& w, const brivel::doc::PropsRef<T>& v) {
    brivel::json::Codec<T>::write(w, *v);
  }
  static brivel::json::Value to_value(const brivel::doc::PropsRef<T>& v) {
    return brivel::json::Codec<T>::to_value(*v);
  }
  static brivel::json::Result<void> read(brivel::json::De& de, brivel::doc::PropsRef<T>& out) {
    T props;
    if (auto r = brivel::json::Codec<T>::read(de, props); !r) return r;
    if (!props.is_empty()) {
      if (auto r = brivel::json::charge_build(sizeof(T)); !r) return r;
    }
    // Assigned last, so a failed read or charge leaves the caller's handle untouched.
    out = brivel::doc::PropsPool<T>::share(std::move(props));
    return {};
  }
};

}  // namespace

void brivel::json::Codec<brivel::doc::CharPropsRef>::write(Writer& w, const doc::CharPropsRef& v) {
  RefCodec<doc::CharProps>::write(w, v);
}
brivel::json::Value brivel::json::Codec<brivel::doc::CharPropsRef>::to_value(const doc::CharPropsRef& v) {
  return RefCodec<doc::CharProps>::to_value(v);
}
brivel::json::Result<void> brivel::json::Codec<brivel::doc::CharPropsRef>::read(De& de, doc::CharPropsRef& out) {
  return RefCodec<doc::CharProps>::read(de, out);
}
void brivel::json::Codec<brivel::doc::ParaPropsRef>::write(Writer& w, const doc::ParaPropsRef& v) {
  RefCodec<doc::ParaProps>::write(w, v);
}
brivel::json::Value brivel::json::Codec<brivel::doc::ParaPropsRef>::to_value(const doc::ParaPropsRef& v) {
  return RefCodec<doc::ParaProps>::to_value(v);
}
brivel::json::Result<void> brivel::json::Codec<brivel::doc::ParaPropsRef>::read(De& de, doc::ParaPropsRef& out) {
  return RefCodec<doc::ParaProps>::read(de, out);
}
