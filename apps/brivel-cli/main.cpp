#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/allocator.h"
#include "cli.h"

int main(int argc, char** argv) {
  // Before anything allocates, for every mode alike (run, convert, the
  // servers).
  brivel::tune_allocator();
  // A reader that closes our output early must surface as EPIPE on write,
  // not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  // The process ends right after its one job: what it read need not be torn down.
  brivel::cli::skip_teardown_at_exit();
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    return brivel::cli::run_main(args, brivel::cli::Streams{});
  } catch (const std::bad_alloc&) {
    // A file too big for the memory the process may use ends with one
    // line, not an abort; nothing here allocates.
    std::fputs("brivel-cli: out of memory\n", stderr);
    return 1;
  }
}
