#include "doc/props/char_props_ref.h"

#include "json/build_budget.h"
#include "json/codec.h"

namespace brivel::doc {
namespace {

// Never freed: handles may outlive every other static at exit.
const Arc<CharProps>& shared_empty() {
  static const Arc<CharProps>* const EMPTY = new Arc<CharProps>();
  return *EMPTY;
}

thread_local CharPropsPool* t_active_pool = nullptr;

}  // namespace

CharPropsRef::CharPropsRef() : Arc<CharProps>(shared_empty()) {}

CharPropsRef::CharPropsRef(const CharProps& props)
    : Arc<CharProps>(props.is_empty() ? shared_empty() : Arc<CharProps>(props)) {}

CharPropsRef::CharPropsRef(CharProps&& props)
    : Arc<CharProps>(props.is_empty() ? shared_empty() : Arc<CharProps>(std::move(props))) {}

bool CharPropsRef::is_shared_empty() const noexcept { return ptr_eq(*this, shared_empty()); }

void append_debug(std::string& out, const CharPropsRef& props) { append_debug(out, *props); }

const CharPropsRef* CharPropsPool::find(const CharProps& props) const {
  // Newest first: runs of one format tend to come together.
  for (size_t k = 0; k < m_used; ++k) {
    const CharPropsRef& seen = m_recent[(m_next + SIZE - 1 - k) % SIZE];
    if (*seen == props) return &seen;
  }
  return nullptr;
}

void CharPropsPool::remember(const CharPropsRef& props) {
  m_recent[m_next] = props;
  m_next = (m_next + 1) % SIZE;
  if (m_used < SIZE) ++m_used;
}

CharPropsRef CharPropsPool::intern(CharProps&& props) {
  if (props.is_empty()) return CharPropsRef();
  if (const CharPropsRef* seen = find(props)) return *seen;
  CharPropsRef fresh(std::move(props));
  remember(fresh);
  return fresh;
}

CharPropsRef CharPropsPool::intern(const CharProps& props) {
  if (props.is_empty()) return CharPropsRef();
  if (const CharPropsRef* seen = find(props)) return *seen;
  CharPropsRef fresh(props);
  remember(fresh);
  return fresh;
}

CharPropsRef CharPropsPool::intern(CharPropsRef props) {
  if (props.is_shared_empty()) return props;
  if (props->is_empty()) return CharPropsRef();
  if (const CharPropsRef* seen = find(*props)) return *seen;
  remember(props);
  return props;
}

CharPropsPool::Scope::Scope(CharPropsPool& pool) noexcept : m_previous(t_active_pool) { t_active_pool = &pool; }
CharPropsPool::Scope::~Scope() { t_active_pool = m_previous; }
CharPropsPool* CharPropsPool::active() noexcept { return t_active_pool; }
CharPropsRef CharPropsPool::share(const CharProps& props) {
  if (CharPropsPool* pool = t_active_pool) return pool->intern(props);
  return CharPropsRef(props);
}

}  // namespace brivel::doc

void brivel::json::Codec<brivel::doc::CharPropsRef>::write(Writer& w, const doc::CharPropsRef& v) {
  Codec<doc::CharProps>::write(w, *v);
}
brivel::json::Value brivel::json::Codec<brivel::doc::CharPropsRef>::to_value(const doc::CharPropsRef& v) {
  return Codec<doc::CharProps>::to_value(*v);
}
// Read into a record of its own, then share it with an equal one read before
// when a pool is active.
brivel::json::Result<void> brivel::json::Codec<brivel::doc::CharPropsRef>::read(De& de, doc::CharPropsRef& out) {
  doc::CharProps props;
  if (auto r = Codec<doc::CharProps>::read(de, props); !r) return r;
  // Paid for as a record of its own even when shared: a file's bound on what
  // it builds must not hang on how alike its formats are.
  if (!props.is_empty()) {
    if (auto r = charge_build(sizeof(doc::CharProps)); !r) return r;
  }
  if (doc::CharPropsPool* pool = doc::CharPropsPool::active()) out = pool->intern(std::move(props));
  else out = doc::CharPropsRef(std::move(props));
  return {};
}
