// A Hunspell .aff and .dic pair on hostile bytes (the input holds both,
// split at its first NUL byte): decoding, reading, then the lookups and
// the suggester over what was read.
#include "proof/hunspell.h"
#include "proof/pl.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel::proof;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view aff = input.substr(0, split);
  const std::string_view dic = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  const auto texts = hunspell::decode(aff, dic);
  if (!texts) return 0;
  const auto dict = affix::AffixDict::from_hunspell(texts->first, texts->second);
  if (!dict) return 0;
  for (size_t i = 0; i < dict->stem_count() && i < 8; ++i) {
    const std::string_view stem = *dict->word(i);
    for (const std::string& form : dict->forms(stem)) (void)dict->check(form);
    (void)pl::is_correct_with(*dict, affix::capitalize(stem) + "x");
    if (i < 2) (void)pl::suggest::suggest_in(*dict, std::string(stem) + "q", 3);
  }
  return 0;
}
