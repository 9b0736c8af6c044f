// The JSON form of the list definitions.
//
// Numbering, AbstractNum, Num and Level are objects whose keys are written
// in the order of their tables below; every key may be missing (it takes
// the value of a new record, for a level the default level), so {} reads as
// a new record. Written always: every key but a num's "levelOverrides"
// (left out when it has none) and a level's "restartAfter" and "tab" (left
// out when unset); a missing name or style is written as null. Overrides
// are two-element arrays: [level, start] and [level, level object].
//
// Floats are written as the level holds them (-0 as -0.0). A level's
// indents are written as finite numbers, the nearest ones to a value that is
// not finite: null would not read back into them, and the whole document
// file could then not be opened again. A tab stop that is not finite is
// written as null and reads back unset.

#include "doc/style/numbering.h"

#include "base/try.h"
#include "json/codec.h"

namespace brivel::doc {

namespace {

using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;

constexpr std::string_view PAIR_EXPECTING = "a tuple of size 2";

// A list of (level number, value) pairs, each a two-element array.
template <typename V>
struct PairList {
  using List = std::vector<std::pair<uint8_t, V>>;

  static void write(json::Writer& w, const List& list) {
    w.begin_array();
    for (const auto& [level, value] : list) {
      w.begin_array();
      w.u64(level);
      json::Codec<V>::write(w, value);
      w.end_array();
    }
    w.end_array();
  }

  static json::Value to_value(const List& list) {
    json::Value out = json::Value::array();
    for (const auto& [level, value] : list)
      out.push(json::Value::array({json::Value(static_cast<uint64_t>(level)), json::Codec<V>::to_value(value)}));
    return out;
  }

  static json::Result<void> read(json::De& de, List& out) {
    out.clear();
    TRY(de.begin_seq("a sequence"));
    for (;;) {
      const bool more = TRY(de.next_element());
      if (!more) break;
      auto& pair = out.emplace_back();
      TRY(json::read_fixed_seq(de, 2, PAIR_EXPECTING, [&](size_t k, json::De& d) {
        return k == 0 ? json::Codec<uint8_t>::read(d, pair.first) : json::Codec<V>::read(d, pair.second);
      }));
    }
    return de.end(json::Form::Seq, out.size());
  }
};

template <auto Member>
json::FieldDesc pair_list_field(std::string_view key, bool (*omit)(const void*) = nullptr) {
  using R = typename json::member_traits<decltype(Member)>::record;
  using M = typename json::member_traits<decltype(Member)>::type;
  using V = typename M::value_type::second_type;
  json::FieldDesc d;
  d.key = key;
  d.flags = FIELD_DEFAULT;
  d.omit = omit;
  d.write = [](json::Writer& w, const void* rec) { PairList<V>::write(w, static_cast<const R*>(rec)->*Member); };
  d.to_value = [](const void* rec) { return PairList<V>::to_value(static_cast<const R*>(rec)->*Member); };
  d.read = [](json::De& de, void* rec) { return PairList<V>::read(de, static_cast<R*>(rec)->*Member); };
  return d;
}

const json::FieldDesc LEVEL_FIELDS[] = {
    json::field<&Level::start>("start", FIELD_DEFAULT),
    json::field<&Level::format>("format", FIELD_DEFAULT),
    json::field<&Level::text>("text", FIELD_DEFAULT),
    json::field<&Level::align>("align", FIELD_DEFAULT),
    json::finite_f32_field<&Level::indent>("indent"),
    json::finite_f32_field<&Level::hanging>("hanging"),
    json::field<&Level::suffix>("suffix", FIELD_DEFAULT),
    json::field<&Level::chr>("chr", FIELD_DEFAULT),
    json::field<&Level::restart>("restart", FIELD_DEFAULT),
    json::field<&Level::restart_after>("restartAfter"),
    json::field<&Level::tab>("tab"),
    json::field<&Level::legal>("legal", FIELD_DEFAULT),
    json::field<&Level::style>("style", FIELD_NULL_WHEN_UNSET),
};

const json::FieldDesc ABSTRACT_NUM_FIELDS[] = {
    json::field<&AbstractNum::id>("id", FIELD_DEFAULT),
    json::field<&AbstractNum::name>("name", FIELD_NULL_WHEN_UNSET),
    json::field<&AbstractNum::levels>("levels", FIELD_DEFAULT),
};

bool no_level_overrides(const void* rec) { return static_cast<const Num*>(rec)->level_overrides.empty(); }

const json::FieldDesc NUM_FIELDS[] = {
    json::field<&Num::id>("id", FIELD_DEFAULT),
    json::field<&Num::abstract_id>("abstractId", FIELD_DEFAULT),
    pair_list_field<&Num::start_overrides>("startOverrides"),
    pair_list_field<&Num::level_overrides>("levelOverrides", no_level_overrides),
};

const json::FieldDesc NUMBERING_FIELDS[] = {
    json::field<&Numbering::abstracts>("abstracts", FIELD_DEFAULT),
    json::field<&Numbering::nums>("nums", FIELD_DEFAULT),
};

}  // namespace

const json::RecordDesc LEVEL_DESC{"struct Level", "struct Level with 13 elements", LEVEL_FIELDS};
const json::RecordDesc ABSTRACT_NUM_DESC{"struct AbstractNum", "struct AbstractNum with 3 elements",
                                         ABSTRACT_NUM_FIELDS};
const json::RecordDesc NUM_DESC{"struct Num", "struct Num with 4 elements", NUM_FIELDS};
const json::RecordDesc NUMBERING_DESC{"struct Numbering", "struct Numbering with 2 elements", NUMBERING_FIELDS};

void append_compact_json(std::string& out, const Numbering& numbering) {
  json::Writer w(out, json::Writer::Style::Compact);
  json::Codec<Numbering>::write(w, numbering);
}

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::LevelSuffix, brivel::doc::LEVEL_SUFFIX_NAMES, "enum LevelSuffix")
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Level, brivel::doc::LEVEL_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::AbstractNum, brivel::doc::ABSTRACT_NUM_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Num, brivel::doc::NUM_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Numbering, brivel::doc::NUMBERING_DESC)
