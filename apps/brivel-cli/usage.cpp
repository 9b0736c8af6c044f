/*
 * Holds the command line's help text and version line, and cuts the help of a single subcommand
 * out of the full text. There is no separate table of subcommands: the cut finds its place by the
 * layout of the text alone. A subcommand's line must therefore start with exactly two spaces and
 * the program name, and its continuation lines must be indented differently, or the pieces come
 * out wrong.
 */
#include "cli.h"

namespace brivel::cli {

// One constant text; the tests hold it to its exact bytes.
const std::string_view USAGE =
    "brivel-cli — Brivel from the command line\n"
    "\n"
    "USAGE:\n"
    "  brivel-cli convert <in> <out> [--markup]\n"
    "                                              convert between formats (docx, doc [read], pdf, odt, rtf, html, md, tex, txt, json, png);\n"
    "                                              --markup (Print Markup): comments beside each page and\n"
    "                                              tracked changes in pdf/png, a comment list in html/md/txt\n"
    "  brivel-cli info <file>                   pages, words, paragraphs, properties (JSON)\n"
    "  brivel-cli text <file>                   plain text\n"
    "  brivel-cli inspect <file>                document structure (JSON)\n"
    "  brivel-cli render <file> <out.png> [--page N] [--scale S] [--markup]\n"
    "  brivel-cli run [--file F | --template T] --cmd 'id={json}' [--cmd …] [--save OUT] [--print]\n"
    "                    [--author NAME]           run commands headlessly, then save (--author names\n"
    "                                              who tracked changes and comments are by)\n"
    "                    [--password-file P]       the password of an encrypted --file, read from file P\n"
    "                                              (- for standard input), never from the command line\n"
    "                    [--new-password-file P]   the password that file.encrypt (given none) and --save\n"
    "                                              protect the saved document with, read from file P;\n"
    "                                              an encrypted --file still opens with --password-file\n"
    "  brivel-cli commands [--json]             list every command\n"
    "  brivel-cli parity [--markdown]           feature-catalog parity\n"
    "  brivel-cli mcp [--connect HOST:PORT | --author NAME]\n"
    "                                              MCP server on stdio (headless, or bridged to the app)\n"
    "  brivel-cli zotero <command> <file> [--cmd 'id={json}' …] [--save OUT] [--trace] [--port P]\n"
    "                                              run a Zotero command on a document (Zotero must be\n"
    "                                              running): addEditCitation, addEditBibliography,\n"
    "                                              addNote, refresh, removeCodes, setDocPrefs\n"
    "                                              (--cmd runs first, e.g. --cmd caret.docEnd)\n"
    "  brivel-cli --version\n";

// Ends in its own newline, as the usage text does; printing it with another would leave an empty
// line.
const std::string_view VERSION_LINE = "brivel-cli 0.5.0\n";

// Matches whole names, case-sensitively. An unknown or empty name gets the full usage text, so the
// result is never empty.
std::string usage_of(std::string_view subcommand) {
  // The subcommand's lines of the usage text: its own line and the
  // indented lines under it, up to the next subcommand's line.
  constexpr std::string_view LINE_START = "\n  brivel-cli ";
  std::string_view rest = USAGE;
  // The search resumes at `at + 1`, past the newline just matched, so the same line isn't found
  // again.
  for (size_t at = rest.find(LINE_START); at != std::string_view::npos; at = rest.find(LINE_START, at + 1)) {
    const std::string_view line = rest.substr(at + LINE_START.size());
    if (!line.starts_with(subcommand)) continue;
    // The size check keeps the index inside the view; a name that reaches the end of the text
    // counts as ending its line.
    const char after = line.size() > subcommand.size() ? line[subcommand.size()] : '\n';
    // Rejects mere prefixes: "co" starts the "convert" line, but the next character is "n", so the
    // search goes on.
    if (after != ' ' && after != '\n') continue;
    const size_t next = rest.find(LINE_START, at + 1);
    // Leaves out the newline before the line and keeps the one that ends the section: with `at` 10
    // and `next` 50 it takes 40 characters, 11 to 50. The last subcommand has no `next` and runs
    // to the end of the text.
    const std::string_view lines = next == std::string_view::npos ? rest.substr(at + 1) : rest.substr(at + 1, next - at);
    return "USAGE:\n" + std::string(lines);
  }
  return std::string(USAGE);
}

}  // namespace brivel::cli
