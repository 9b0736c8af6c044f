#pragma once
// What the command tests share: sessions over the whole command table.

#include "base/try.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/reader.h"
#include "test_registry.h"

#include <memory>
#include <string_view>

namespace brivel::engine::cmd_test {

inline json::Value params(std::string_view text) { return MUST(json::parse(text)); }

/// A session over one unformatted paragraph per text, with every command.
inline Session real_session(std::initializer_list<std::string_view> texts) {
  Session s(test::document(texts), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  return s;
}

/// The selection from (block, offset) to (block, offset) of the body.
inline void select(Session& s, uint32_t a_block, uint64_t a_off, uint32_t f_block, uint64_t f_off) {
  s.sel = Selection{doc::Pos::body(a_block, a_off), doc::Pos::body(f_block, f_off)};
}

/// The result as compact JSON, or the error's display text.
inline std::string outcome_of(Session& s, std::string_view id, const json::Value& p) {
  auto r = s.run(id, p);
  return r ? r->to_compact() : r.error().to_string();
}
inline std::string outcome(Session& s, std::string_view id, std::string_view p = "{}") {
  return outcome_of(s, id, params(p));
}

}  // namespace brivel::engine::cmd_test
