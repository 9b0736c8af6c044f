// Drives the proofing entry points from the command line, for the peer
// tests and for review:
//   proof_probe spell en|pl       one word per line in; the words with a
//                                 spelling finding out (all options off)
//   proof_probe check en|pl       one paragraph per line in (all of it in
//                                 that language, the three options on,
//                                 grammar on); one JSON line per finding
//   proof_probe suggest en|pl N   one word per line in; the word, a tab and
//                                 its suggestions joined by ", "
//   proof_probe hyphen en|pl      one word per line in; the word with "-"
//                                 at each hyphenation point (limits 5, 2,
//                                 2, capitalised words allowed)

#include "proof/hyphen.h"
#include "proof/proof.h"
#include "unicode/unicode.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace p = brivel::proof;

namespace {

int usage() {
  std::fputs("usage: proof_probe spell|check|hyphen en|pl, or proof_probe suggest en|pl N\n", stderr);
  return 2;
}

std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1], code = argv[2];
  if (code != "en" && code != "pl") return usage();
  const p::ProofLang lang = code == "en" ? p::ProofLang::English : p::ProofLang::Polish;
  std::string line;
  if (mode == "spell" && argc == 3) {
    while (std::getline(std::cin, line))
      if (p::spelling_issue(line, 0, line.size(), lang, {})) std::cout << line << '\n';
  } else if (mode == "check" && argc == 3) {
    const p::ProofOptions options{true, true, true};
    for (size_t number = 1; std::getline(std::cin, line); ++number) {
      const p::LangRange range{0, line.size(), lang};
      for (const p::Issue& issue : p::check_text_with(line, {&range, 1}, options, true)) {
        std::string suggestions = "[";
        for (const std::string& s : issue.suggestions) suggestions += (suggestions.size() > 1 ? "," : "") + json_string(s);
        std::cout << "{\"end\":" << issue.end << ",\"kind\":\""
                  << (issue.kind == p::IssueKind::Spelling ? "spelling" : "grammar") << "\",\"line\":" << number
                  << ",\"message\":" << json_string(issue.message) << ",\"start\":" << issue.start
                  << ",\"suggestions\":" << suggestions << "]}\n";
      }
    }
  } else if (mode == "hyphen" && argc == 3) {
    const p::HyphenLimits limits{5, 2, 2, true};
    while (std::getline(std::cin, line)) {
      std::string out;
      size_t index = 0, next = 0;
      const std::vector<uint64_t> points = p::hyphen::hyphen_points_in(line, limits, lang);
      for (auto [cp, off, len] : brivel::unicode::Utf8Chars(line)) {
        if (next < points.size() && points[next] == index) {
          out += '-';
          ++next;
        }
        out += line.substr(off, len);
        ++index;
      }
      std::cout << out << '\n';
    }
  } else if (mode == "suggest" && argc == 4) {
    const size_t limit = std::strtoul(argv[3], nullptr, 10);
    while (std::getline(std::cin, line)) {
      std::cout << line << '\t';
      const auto found = p::suggest_in(line, limit, lang);
      for (size_t i = 0; i < found.size(); ++i) std::cout << (i ? ", " : "") << found[i];
      std::cout << '\n';
    }
  } else {
    return usage();
  }
  return 0;
}
