// sheet_rows FILE [--name NAME | --index N]: a workbook's sheet names, the
// rows of one sheet (the first by default) and the merge field names of its
// first row, as one JSON object, and on standard error one warning line
// for each thing the reader left out; the reader's message and exit status
// 1 on failure. The way to check the spreadsheet reader from outside.

#include "formats/sheet/sheet.h"
#include "json/writer.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace sheet = brivel::formats::sheet;

namespace {

int usage() {
  std::fputs("usage: sheet_rows FILE [--name NAME | --index N]\n", stderr);
  return 2;
}

bool read_file(const char* path, std::vector<uint8_t>& out) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  uint8_t buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.insert(out.end(), buffer, buffer + got);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

void append_list(std::string& out, const std::vector<std::string>& texts) {
  out.push_back('[');
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out.append(", ");
    brivel::json::append_escaped(out, texts[i]);
  }
  out.push_back(']');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) return usage();
  sheet::SheetChoice choice = sheet::SheetChoice::by_index(0);
  if (argc == 4) {
    const std::string_view option = argv[2];
    const std::string_view value = argv[3];
    if (option == "--name") {
      choice = sheet::SheetChoice::by_name(std::string(value));
    } else if (option == "--index") {
      size_t index = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), index);
      if (ec != std::errc() || end != value.data() + value.size()) return usage();
      choice = sheet::SheetChoice::by_index(index);
    } else {
      return usage();
    }
  }
  std::vector<uint8_t> bytes;
  if (!read_file(argv[1], bytes)) {
    std::fprintf(stderr, "%s: cannot read the file\n", argv[1]);
    return 1;
  }
  const auto result = sheet::read_rows(bytes, choice);
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().text.c_str());
    return 1;
  }
  std::string out = "{\"sheets\": ";
  append_list(out, result->names);
  out.append(", \"rows\": [");
  for (size_t i = 0; i < result->rows.size(); ++i) {
    if (i > 0) out.append(", ");
    append_list(out, result->rows[i]);
  }
  out.append("], \"fields\": ");
  append_list(out, result->rows.empty() ? std::vector<std::string>() : sheet::field_names(result->rows[0]));
  out.append("}\n");
  std::fwrite(out.data(), 1, out.size(), stdout);
  // What the reader left out, in the form brivel-cli gives a reader's notes.
  for (const std::string& note : result->notes) std::fprintf(stderr, "warning: %s: %s\n", argv[1], note.c_str());
  return 0;
}
