#pragma once
// Forward declarations of the JSON layer, for headers that declare the JSON
// codec of their types without pulling the codec in.

#include <expected>

namespace brivel::json {

class Error;
class Value;
class Content;
class Writer;
class De;
template <typename T>
using Result = std::expected<T, Error>;
template <typename T, typename Enable = void>
struct Codec;

}  // namespace brivel::json

/// Declares the codec of a record or enum; define it in the source file
/// with BRIVEL_JSON_RECORD_IMPL or BRIVEL_JSON_ENUM_IMPL (json/codec.h).
#define BRIVEL_JSON_DECLARE(Type)                                                                \
  template <>                                                                                    \
  struct brivel::json::Codec<Type> {                                                             \
    static void write(::brivel::json::Writer& w, const Type& v);                                 \
    static ::brivel::json::Value to_value(const Type& v);                                        \
    [[nodiscard]] static ::brivel::json::Result<void> read(::brivel::json::De& de, Type& out);   \
  };
