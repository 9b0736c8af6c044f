#include "cli.h"

#include <cerrno>
#include <cstring>

#include <fmt/core.h>

namespace brivel::cli {
namespace {

// Writes the text and flushes; a closed pipe ends the run quietly.
Result write_out(const Streams& streams, std::string_view text) {
  std::FILE* out = streams.out;
  flockfile(out);
  size_t written = fwrite(text.data(), 1, text.size(), out);
  int flushed = fflush(out);
  funlockfile(out);
  if (written != text.size() || flushed != 0) {
    if (errno == EPIPE) return std::unexpected(Failure::quiet());
    return std::unexpected(Failure::text(std::strerror(errno)));
  }
  return {};
}

}  // namespace

Result run(const std::vector<std::string>& args, const Streams& streams) {
  if (args.empty()) return write_out(streams, USAGE);
  const std::string& word = args[0];
  if (word == "help" || word == "-h" || word == "--help") return write_out(streams, USAGE);
  if (word == "--version" || word == "-V") return write_out(streams, VERSION_LINE);
  return std::unexpected(Failure::text(fmt::format("unknown command `{}`\n\n{}", word, USAGE)));
}

int run_main(const std::vector<std::string>& args, const Streams& streams) {
  Result result = run(args, streams);
  if (result) return 0;
  if (!result.error().message) return 0;
  std::string line = fmt::format("brivel-cli: {}\n", *result.error().message);
  fwrite(line.data(), 1, line.size(), streams.err);
  fflush(streams.err);
  return 1;
}

}  // namespace brivel::cli
