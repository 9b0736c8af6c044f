/*
 * Reads the system clock as whole seconds and turns such counts into UTC timestamps by integer
 * arithmetic alone, so the text doesn't depend on a local time zone.
 */
#include "engine/cmd/clock.h"

#include <chrono>
#include <fmt/format.h>

namespace brivel::engine::cmd {

int64_t now_unix() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds < 0 ? 0 : seconds;
}

std::string now_iso() { return iso_time(now_unix()); }

std::string iso_time(int64_t unix_seconds) {
  if (unix_seconds < 0) unix_seconds = 0;
  const int64_t days = unix_seconds / 86400;
  const int64_t secs = unix_seconds % 86400;
  // Days since 1970-01-01 to a civil date, in 400-year eras of 146097 days
  // counted from 0000-03-01 (so that the leap day ends a year).
  const int64_t z = days + 719468;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so January and February are 10 and 11 and belong to the next
  // civil year. For days = 0, doe is 135080, yoe 369 and doy 306, so mp is 10 and the date
  // 1970-01-01.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, secs / 3600, secs % 3600 / 60,
                     secs % 60);
}

}  // namespace brivel::engine::cmd
