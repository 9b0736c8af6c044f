/*
 * Maps a language tag to one of three proofing languages by its primary subtag, and holds the
 * atomic counter that tells when the user's words changed.
 */
#include "proof/proof_lang.h"

#include "base/ascii.h"
#include "unicode/unicode.h"

namespace brivel::proof {

std::atomic<uint64_t> DICTIONARY_GENERATION{0};

uint64_t dictionary_generation() { return DICTIONARY_GENERATION.load(); }

ProofLang ProofLang::from_tag(std::optional<std::string_view> tag) {
  if (!tag) return English;
  const std::string_view trimmed = unicode::trim(*tag);
  if (trimmed.empty()) return English;
  // Without a separator the search gives npos, and substr then takes the whole tag.
  const std::string_view primary = trimmed.substr(0, trimmed.find_first_of("-_"));
  auto is = [&](std::string_view name) { return ascii::iequals(primary, name); };
  if (is("en") || is("eng")) return English;
  if (is("pl") || is("pol")) return Polish;
  return Other;
}

}  // namespace brivel::proof
