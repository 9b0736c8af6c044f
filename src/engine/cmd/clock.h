#pragma once
// Times of the command layer: UTC, whole seconds, written
// YYYY-MM-DDTHH:MM:SSZ (revision dates, save stamps).

#include <cstdint>
#include <functional>
#include <string>

namespace brivel::engine::cmd {

/// Whole seconds since 1970-01-01 00:00:00 UTC by the system clock; a time
/// before 1970 counts as 0.
int64_t now_unix();
/// The system clock's current time as iso_time text.
std::string now_iso();
/// Seconds since 1970 as YYYY-MM-DDTHH:MM:SSZ (proleptic Gregorian, the
/// year padded to at least four digits); a negative value counts as 0.
std::string iso_time(int64_t unix_seconds);

/// A source of the current time in whole seconds since 1970; sessions
/// hold one so that tests can fix the time of stamps.
using Clock = std::function<int64_t()>;

}  // namespace brivel::engine::cmd
