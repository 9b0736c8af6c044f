#include "doc/math_props.h"

#include <array>
#include <string_view>

#include "base/try.h"
#include "json/codec.h"

namespace {

constexpr std::array<std::string_view, 4> MATH_PROPS_KEYS = {"brkBin", "brkBinSub", "wrapIndent", "wrapRight"};

}  // namespace

void brivel::json::Codec<brivel::doc::MathProps>::write(Writer& w, const doc::MathProps& v) { write_content(w, v.raw); }

brivel::json::Value brivel::json::Codec<brivel::doc::MathProps>::to_value(const doc::MathProps& v) {
  return content_to_value(v.raw);
}

// Checks the outer shape only, so that what is kept is what the math model
// will read: an object naming each setting at most once, or an array of at
// most the four settings.
brivel::json::Result<void> brivel::json::Codec<brivel::doc::MathProps>::read(De& de, doc::MathProps& out) {
  Form form = TRY(de.begin_struct("struct MathProps"));
  if (form == Form::Map) {
    ContentMap members;
    std::array<bool, MATH_PROPS_KEYS.size()> met{};
    for (;;) {
      auto key = TRY(de.next_key());
      if (!key) break;
      for (size_t k = 0; k < MATH_PROPS_KEYS.size(); ++k) {
        if (*key != MATH_PROPS_KEYS[k]) continue;
        if (met[k]) return std::unexpected(Error::duplicate_field(MATH_PROPS_KEYS[k]));
        met[k] = true;
      }
      std::string name(*key);
      Content value = TRY(de.capture());
      members.emplace_back(std::move(name), std::move(value));
    }
    TRY(de.end(Form::Map, 0));
    out.raw = Content(std::move(members));
    return {};
  }
  ContentSeq items;
  while (items.size() < MATH_PROPS_KEYS.size()) {
    bool more = TRY(de.next_element());
    if (!more) break;
    items.push_back(TRY(de.capture()));
  }
  TRY(de.end(Form::Seq, MATH_PROPS_KEYS.size()));
  out.raw = Content(std::move(items));
  return {};
}
