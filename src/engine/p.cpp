/*
 * Looks up members of a command's JSON parameters and turns them into typed values or BadParams
 * errors. Lookups meet in get(), which notes the key in the thread's current KeyLog before
 * searching. The optional readers check type and range on what get() found; the required ones call
 * them and turn an empty result into an error. Nested pairs a borrowed object with its path, so
 * the same readers work further down while errors keep the full key.
 */
#include "engine/p.h"

#include "json/error.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace brivel::engine::p {
namespace {

// Integers above 2^53 may lose their low bits here: 9007199254740993 becomes 9007199254740992.
std::optional<double> number_as_f64(const json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::Unsigned: return static_cast<double>(v.u64_value());
    case json::Value::Kind::Signed: return static_cast<double>(v.i64_value());
    case json::Value::Kind::Float: return v.f64_value();
    default: return std::nullopt;
  }
}

thread_local KeyLog* t_key_log = nullptr;

}  // namespace

// Logs form a stack through m_outer, and only the innermost one receives keys, even when it
// watches another object. They must therefore end in reverse order of creation, on the thread that
// made them, as scoped locals do.
KeyLog::KeyLog(const json::Value& watched) : m_watched(&watched), m_outer(t_key_log) { t_key_log = this; }
KeyLog::~KeyLog() { t_key_log = m_outer; }

void KeyLog::add(const json::Value& params, std::string_view key) {
  if (&params != m_watched) return;
  if (std::find(m_keys.begin(), m_keys.end(), key) == m_keys.end()) m_keys.emplace_back(key);
}

const json::Value* get(const json::Value& params, std::string_view key) {
  // Noted before the search, so a key the parameters lack is logged too.
  if (t_key_log) [[unlikely]] t_key_log->add(params, key);
  return params.get(key);
}

std::optional<float> f32(const json::Value& params, std::string_view key) {
  const json::Value* v = get(params, key);
  if (!v) return std::nullopt;
  const std::optional<double> d = number_as_f64(*v);
  if (!d || std::isnan(*d)) return std::nullopt;
  // Conversion rounds to nearest; a double beyond the float range either
  // rounds down to the largest float or becomes infinite.
  const float f = static_cast<float>(*d);
  // 1e39 becomes infinite here and is refused, though it is a finite double.
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

std::optional<std::string_view> str(const json::Value& params, std::string_view key) {
  const json::Value* v = get(params, key);
  if (!v || !v->is_string()) return std::nullopt;
  return std::string_view(v->string_value());
}

std::optional<uint64_t> u64(const json::Value& params, std::string_view key) {
  const json::Value* v = get(params, key);
  if (!v) return std::nullopt;
  // Taken before the detour through double, which would round large integers.
  if (v->kind() == json::Value::Kind::Unsigned) return v->u64_value();
  const std::optional<double> d = number_as_f64(*v);
  // NaN fails both tests; -0.0 is not below zero.
  if (!d || !std::isfinite(*d) || *d < 0.0) return std::nullopt;
  constexpr double TWO_TO_64 = 18446744073709551616.0;
  // Casting a double of 2^64 or more to uint64_t is undefined, so this test must come before the
  // cast. Below it, 2.9 gives 2.
  if (*d >= TWO_TO_64) return UINT64_MAX;
  return static_cast<uint64_t>(*d);
}

std::optional<bool> boolean(const json::Value& params, std::string_view key) {
  const json::Value* v = get(params, key);
  if (!v) return std::nullopt;
  return v->as_bool();
}

namespace {

CmdError number_required(std::string_view key) {
  return CmdError::bad_params(fmt::format("`{}` (number) is required", key));
}

CmdError string_required(std::string_view key) {
  return CmdError::bad_params(fmt::format("`{}` (string) is required", key));
}

}  // namespace

CmdResult<float> req_f32(const json::Value& params, std::string_view key) {
  // Tests whether a value is present, not the value itself, so 0 is accepted.
  if (auto v = f32(params, key)) return *v;
  return std::unexpected(number_required(key));
}

CmdResult<std::string_view> req_str(const json::Value& params, std::string_view key) {
  if (auto v = str(params, key)) return *v;
  return std::unexpected(string_required(key));
}

std::string key_path(std::string_view path, std::string_view key) { return json::join_path(path, key); }

CmdError nested_error(std::string_view path, const json::Error& error) {
  return nested_error(path, error.path(), error.message());
}

CmdError nested_error(std::string_view path, std::string_view inner, std::string_view message) {
  return CmdError::bad_params(fmt::format("`{}`: {}", json::join_path(path, inner), message));
}

std::optional<Nested> Nested::object(std::string_view member) const {
  // A default-made Nested has a null value and yields nothing.
  const json::Value* found = value ? get(*value, member) : nullptr;
  if (!found || !found->is_object()) return std::nullopt;
  return Nested{found, key(member)};
}

std::optional<Nested> object(const json::Value& params, std::string_view key) {
  // Starts from an empty path, so the first key stands alone and later ones are joined to it.
  return Nested{&params, {}}.object(key);
}

CmdResult<std::string_view> req_str(const Nested& in, std::string_view key) {
  if (auto v = in.value ? str(*in.value, key) : std::nullopt) return *v;
  return std::unexpected(string_required(in.key(key)));
}

CmdResult<float> req_f32(const Nested& in, std::string_view key) {
  if (auto v = in.value ? f32(*in.value, key) : std::nullopt) return *v;
  return std::unexpected(number_required(in.key(key)));
}

}  // namespace brivel::engine::p
