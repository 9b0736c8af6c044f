#pragma once
// Proofing marks of a paragraph: the language and no-proof flag of each
// run, a copy of the text with what must not be checked masked (object
// anchors, tracked deletions) so that every offset still names the same
// byte of the paragraph, the call of the proofing service and the filtering
// of its findings, and their form in a laid-out paragraph.

#include "layout/para/para_layout.h"

#include "doc/fwd.h"
#include "proof/proof.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::layout::para {

/// Paragraphs longer than this many bytes are never checked.
inline constexpr size_t MAX_PROOF_BYTES = 100000;

/// One run's proofing record.
struct ProofRun {
  uint64_t start = 0;
  uint64_t end = 0;
  /// None without a language tag (English by default); a tag of a language
  /// without a checker is Other, which gets no findings.
  std::optional<proof::ProofLang> lang;
  /// Hidden, marked no-proof or a link: findings touching it are dropped.
  bool no_proof = false;

  static ProofRun of(uint64_t start, uint64_t end, const doc::ResolvedChar& format);
  friend bool operator==(const ProofRun&, const ProofRun&) = default;
};

/// The proof runs of a paragraph, its runs' formats resolved through the
/// style sheet with the paragraph's style (and `extra` when given).
std::vector<ProofRun> proof_runs(const doc::StyleSheet& sheet, const doc::Paragraph& para,
                                 const doc::CharProps* extra = nullptr);
/// The text with U+FFFC and tracked deletions as 0x01 bytes, as long as
/// the paragraph's text.
std::string proof_text(const doc::Paragraph& para);
/// The language ranges the proofing service reads: one per run with a
/// language tag (untagged text is English by default).
std::vector<proof::LangRange> lang_ranges(std::span<const ProofRun> runs);
/// The findings that touch no no-proof run, in the service's order; none
/// for a blank paragraph or one over 100,000 bytes.
std::vector<proof::Issue> paragraph_issues(const doc::Paragraph& para, std::span<const ProofRun> runs,
                                           const ProofOptions& options);
/// The marks of a laid-out paragraph.
std::vector<ProofMark> proof_issues(std::span<const proof::Issue> issues);

}  // namespace brivel::layout::para
