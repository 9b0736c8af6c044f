#pragma once
// Early return for std::expected results, so fallible call sites stay flat.
//
//   auto value = TRY(read_thing(cursor));   // returns the error to our caller
//   TRY(check(thing));                      // also for expected<void, E>
//
// The error is moved into a std::unexpected of the enclosing function's
// error type, so the enclosing function must return a std::expected whose
// error type is constructible from it.

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <utility>

#define TRY(expr)                                                              \
  __extension__({                                                              \
    auto&& try_result_ = (expr);                                               \
    if (!try_result_) [[unlikely]]                                             \
      return std::unexpected(std::move(try_result_).error());                  \
    *std::move(try_result_);                                                   \
  })

namespace brivel::detail {
[[noreturn]] inline void must_failed(const char* expr, const char* file, int line) {
  std::fprintf(stderr, "MUST failed: %s at %s:%d\n", expr, file, line);
  std::abort();
}
}  // namespace brivel::detail

/// Unwraps a result that cannot fail unless the program is wrong; aborts otherwise.
#define MUST(expr)                                                             \
  __extension__({                                                              \
    auto&& must_result_ = (expr);                                              \
    if (!must_result_) [[unlikely]]                                            \
      ::brivel::detail::must_failed(#expr, __FILE__, __LINE__);                \
    *std::move(must_result_);                                                  \
  })
