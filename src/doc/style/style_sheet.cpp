#include "doc/style/style_sheet.h"

#include "doc/json/raw_record.h"
#include "json/codec.h"

namespace brivel::doc {

namespace {

json::Content empty_list() { return json::Content(json::ContentSeq{}); }

}  // namespace

StyleSheet StyleSheet::builtin() {
  json::ContentMap members;
  members.emplace_back("defaultChr", raw::empty_object());
  members.emplace_back("defaultPara", raw::empty_object());
  members.emplace_back("defaultParaPresent", json::Content(false));
  members.emplace_back("styles", empty_list());
  return StyleSheet{json::Content(std::move(members))};
}

}  // namespace brivel::doc

#define BRIVEL_KEPT_RECORD_CODEC(Type, EXPECTING)                                                 \
  void brivel::json::Codec<Type>::write(Writer& w, const Type& v) { write_content(w, v.raw); }   \
  brivel::json::Value brivel::json::Codec<Type>::to_value(const Type& v) {                        \
    return content_to_value(v.raw);                                                               \
  }                                                                                               \
  brivel::json::Result<void> brivel::json::Codec<Type>::read(De& de, Type& out) {                 \
    auto raw = doc::raw::read_record(de, EXPECTING);                                              \
    if (!raw) return std::unexpected(std::move(raw).error());                                     \
    out.raw = std::move(*raw);                                                                    \
    return {};                                                                                    \
  }

BRIVEL_KEPT_RECORD_CODEC(brivel::doc::StyleSheet, "struct StyleSheet")
