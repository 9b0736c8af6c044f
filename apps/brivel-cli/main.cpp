#include <csignal>
#include <string>
#include <vector>

#include "cli.h"

int main(int argc, char** argv) {
  // A reader that closes our output early must surface as EPIPE on write,
  // not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  // The process ends right after its one job: what it read need not be torn down.
  brivel::cli::skip_teardown_at_exit();
  std::vector<std::string> args(argv + 1, argv + argc);
  return brivel::cli::run_main(args, brivel::cli::Streams{});
}
