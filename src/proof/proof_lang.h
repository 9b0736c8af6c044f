#pragma once
// brivel::proof: the proofing language and the generation counter of the
// user's word list, the vocabulary that line layout shares with the
// proofing service (proof.h checks text, hyphen.h hyphenates words).

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brivel::proof {

/// The proofing language of a stretch of text.
class ProofLang {
 public:
  /// The stored codes; the order matters to callers that sort by language.
  enum Value : uint8_t { English = 0, Polish = 1, Other = 2 };

  constexpr ProofLang(Value value) : m_value(value) {}

  /// The language of a language tag: by its primary subtag (the text before
  /// the first "-" or "_", surrounding white space trimmed), compared ASCII
  /// case-insensitively: "en"/"eng" English, "pl"/"pol" Polish, any other
  /// subtag Other. No tag, or an empty one, is English.
  static ProofLang from_tag(std::optional<std::string_view> tag);

  constexpr Value value() const { return m_value; }
  friend constexpr bool operator==(ProofLang, ProofLang) = default;

 private:
  Value m_value;
};

/// Changes whenever the user's word list changes (it starts at 0); layout
/// reads it to know when laid-out proofing marks are stale.
extern std::atomic<uint64_t> DICTIONARY_GENERATION;

/// The current value of `DICTIONARY_GENERATION`.
uint64_t dictionary_generation();

}  // namespace brivel::proof
