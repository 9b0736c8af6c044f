/*
 * Prepares a paragraph for the proofing service and filters what comes back. Runs are first
 * resolved into byte ranges with a language and a skip flag; paragraph_issues then masks a copy of
 * the text, passes it on with the language ranges and drops findings that overlap a skipped run.
 * Because masking keeps the text's length, ranges and returned offsets need no translation. The
 * runs passed in must therefore describe the same paragraph as the text.
 */
#include "layout/para/proofing.h"

#include "doc/style/resolved.h"
#include "doc/style/style_sheet.h"
#include "doc/text/paragraph.h"

#include <algorithm>

namespace brivel::layout::para {

namespace {

constexpr char MASK = 0x01;

// A continuation byte counts as one, so a walk over malformed text still moves forward.
size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; });
}

}  // namespace

ProofRun ProofRun::of(uint64_t start, uint64_t end, const doc::ResolvedChar& format) {
  ProofRun out{start, end, std::nullopt, format.hidden || format.no_proof || format.link.has_value()};
  // A language without a checker stays Other: checked as English it would
  // be covered in false marks.
  if (format.lang) out.lang = proof::ProofLang::from_tag(*format.lang);
  return out;
}

std::vector<ProofRun> proof_runs(const doc::StyleSheet& sheet, const doc::Paragraph& para, const doc::CharProps* extra) {
  std::vector<ProofRun> out;
  const std::optional<std::string_view> style =
      para.props->style ? std::optional<std::string_view>(*para.props->style) : std::nullopt;
  for (const doc::RunRange& rr : para.run_ranges())
    out.push_back(ProofRun::of(rr.range.start, rr.range.end, sheet.resolve_char_in(style, extra, *rr.props)));
  return out;
}

std::string proof_text(const doc::Paragraph& para) {
  std::string out = para.text;
  // Deleted runs: every byte masked (characters keep their byte count).
  uint64_t start = 0;
  for (const doc::Run& run : para.runs) {
    // Clamped so that run lengths adding up to more than the text cannot write past the buffer:
    // runs of 4 and 6 bytes over 8 bytes of text cover [0, 4) and [4, 8).
    const uint64_t end = std::min<uint64_t>(start + run.len, out.size());
    if (run.props->del && start < end) std::fill(out.begin() + start, out.begin() + end, MASK);
    start = end;
  }
  // Bytes after the last run belong to no run, so the paragraph mark decides for them.
  if (para.mark->del && start < out.size()) std::fill(out.begin() + start, out.end(), MASK);
  for (size_t at = 0; at < para.text.size();) {
    const size_t len = std::min(utf8_length(uint8_t(para.text[at])), para.text.size() - at);
    // The comparison reads the original text; the three bytes of an anchor become three mask
    // bytes.
    if (std::string_view(para.text).substr(at, len) == doc::OBJECT_ANCHOR)
      std::fill(out.begin() + at, out.begin() + at + len, MASK);
    at += len;
  }
  return out;
}

std::vector<proof::LangRange> lang_ranges(std::span<const ProofRun> runs) {
  std::vector<proof::LangRange> out;
  for (const ProofRun& r : runs)
    if (r.lang) out.push_back({r.start, r.end, *r.lang});
  return out;
}

std::vector<proof::Issue> paragraph_issues(const doc::Paragraph& para, std::span<const ProofRun> runs,
                                           const ProofOptions& options) {
  if (para.text.size() > MAX_PROOF_BYTES || blank(para.text)) return {};
  const std::string text = proof_text(para);
  const proof::ProofOptions spelling{options.options[0] != 0, options.options[1] != 0, options.options[2] != 0};
  std::vector<proof::Issue> found = proof::check_text_with(text, lang_ranges(runs), spelling, options.flag != 0);
  std::erase_if(found, [&](const proof::Issue& issue) {
    return std::ranges::any_of(runs, [&](const ProofRun& r) {
      // Both ranges are half-open: a skipped run [5, 9) drops a finding at [4, 6) but keeps one at
      // [2, 5).
      return r.no_proof && r.start < issue.end && issue.start < r.end;
    });
  });
  return found;
}

std::vector<ProofMark> proof_issues(std::span<const proof::Issue> issues) {
  std::vector<ProofMark> out;
  out.reserve(issues.size());
  for (const proof::Issue& issue : issues)
    out.push_back({uint32_t(issue.start), uint32_t(issue.end), issue.kind == proof::IssueKind::Grammar});
  return out;
}

}  // namespace brivel::layout::para
