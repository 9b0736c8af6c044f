#pragma once
// json::BuildBudget: how many bytes of records a read may build.
//
// A few bytes of text can ask for a large record ("[0]" for a run of a
// paragraph costs a whole run in memory), so a reader of large files
// bounds what the text may build in proportion to its size. It opens a
// BuildBudget::Scope around the read; while it is open, the list codecs
// and the readers of other large records take the size of every record
// they build from the budget (charge_build), and the read fails with the
// budget's message once it is spent. Without an open scope nothing is
// counted.

#include "json/error.h"

#include <cstdint>
#include <expected>
#include <string>

namespace brivel::json {

class BuildBudget;

namespace detail {
// The budget of the read under way on this thread.
inline constinit thread_local BuildBudget* t_build_budget = nullptr;
}  // namespace detail

class BuildBudget {
 public:
  /// `bytes` to build; `message` is the error's text once they are spent.
  BuildBudget(uint64_t bytes, std::string message) : m_left(bytes), m_message(std::move(message)) {}
  BuildBudget(const BuildBudget&) = delete;
  BuildBudget& operator=(const BuildBudget&) = delete;

  /// The budget of the read under way on this thread, or null.
  static BuildBudget* current() { return detail::t_build_budget; }

  /// Takes `bytes`; false (and nothing taken) when fewer are left.
  bool take(uint64_t bytes) {
    if (bytes > m_left) {
      m_spent = true;
      return false;
    }
    m_left -= bytes;
    return true;
  }
  /// Whether a take has failed: the read is over, and is not done again
  /// another way (that would build as much again).
  bool spent() const { return m_spent; }
  uint64_t left() const { return m_left; }
  /// Gives back what a read that is being done again had taken.
  void restore(uint64_t left) { m_left = left; }
  const std::string& message() const { return m_message; }

  /// Makes a budget the current one of this thread while it lives.
  class Scope {
   public:
    explicit Scope(BuildBudget& budget) : m_previous(detail::t_build_budget) { detail::t_build_budget = &budget; }
    ~Scope() { detail::t_build_budget = m_previous; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    BuildBudget* m_previous;
  };

 private:
  uint64_t m_left;
  std::string m_message;
  bool m_spent = false;
};

namespace detail {
/// The current budget's error.
[[gnu::cold]] Error spent_build_budget();
}  // namespace detail

/// Takes the size of a record about to be built from the current budget;
/// fails with the budget's message once it is spent. Always inline: it
/// stands in the loops of every reader of lists.
[[gnu::always_inline]] inline std::expected<void, Error> charge_build(uint64_t bytes) {
  BuildBudget* budget = detail::t_build_budget;
  if (budget && !budget->take(bytes)) [[unlikely]]
    return std::unexpected(detail::spent_build_budget());
  return {};
}

/// What a node of a std::map holding a `value_bytes` entry costs in memory:
/// the entry, the tree's links and the allocator's bookkeeping.
constexpr uint64_t map_node_cost(uint64_t value_bytes) { return value_bytes + 48; }

}  // namespace brivel::json
