// File information, document properties, the user name and the layout
// summary.

#include "engine/cmd/file/file.h"

#include "doc/core/document.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"

#include <fmt/core.h>

namespace brivel::engine::cmd::file {
namespace {

constexpr size_t MAX_CUSTOM_NAME_CHARS = 255;
constexpr size_t MAX_CUSTOM_VALUE_BYTES = 1048576;
constexpr size_t MAX_USER_NAME_CHARS = 255;

// Text that is not valid UTF-8 has each bad sequence replaced by U+FFFD.
std::string valid_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size();
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; ok && k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok) {
      // Overlong forms, surrogates and values past U+10FFFF are not text.
      ok = !(len == 2 && cp < 0x80) && !(len == 3 && cp < 0x800) && !(len == 4 && cp < 0x10000) &&
           !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
    }
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      i += 1;
    }
  }
  return out;
}

// Decodes one UTF-8 character at s[i] (already valid text); returns its
// length.
size_t char_at(std::string_view s, size_t i, uint32_t& cp) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
  if (i + len > s.size()) len = s.size() - i;
  cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return len;
}

bool is_space(uint32_t cp) {
  return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

std::string_view trim_end(std::string_view s) {
  while (!s.empty()) {
    // Step back to the start of the last character.
    size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    uint32_t cp = 0;
    char_at(s, start, cp);
    if (!is_space(cp)) break;
    s = s.substr(0, start);
  }
  return s;
}

std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    uint32_t cp = 0;
    size_t len = char_at(s, 0, cp);
    if (!is_space(cp)) break;
    s.remove_prefix(len);
  }
  return trim_end(s);
}

size_t char_count(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

/// Trims, drops control characters, keeps the first 255 characters and
/// trims the end again.
std::string clean_user_name(std::string_view raw) {
  const std::string text = valid_text(raw);
  std::string_view s = trim(text);
  std::string out;
  size_t kept = 0;
  for (size_t i = 0; i < s.size() && kept < MAX_USER_NAME_CHARS;) {
    uint32_t cp = 0;
    size_t len = char_at(s, i, cp);
    if (!(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))) {
      out.append(s.substr(i, len));
      ++kept;
    }
    i += len;
  }
  return std::string(trim_end(out));
}

CmdResult<json::Value> info(Session& session, const json::Value&) {
  json::Value result = json::Value::object();
  result.set("path", session.path ? json::Value(valid_text(*session.path)) : json::Value());
  result.set("dirty", json::Value(session.dirty));
  // Pages and the layout time come from page layout, which this build
  // does not have; null says so rather than a made-up number.
  result.set("pages", json::Value());
  result.set("layoutMs", json::Value());
  result.set("words", json::Value(session.doc.word_count()));
  result.set("paragraphs", json::Value(static_cast<uint64_t>(session.doc.para_paths(doc::StoryRef::body()).size())));
  result.set("properties", json::to_value(session.doc.core));
  result.set("trackChanges", json::Value(session.doc.settings.track_changes));
  result.set("comments", json::Value(static_cast<uint64_t>(session.doc.comments.size())));
  result.set("sections", json::Value(static_cast<uint64_t>(session.doc.sections().size())));
  result.set("encrypted", json::Value(session.password.has_value()));
  return result;
}

CmdResult<json::Value> properties(Session& session, const json::Value& params) {
  struct Field {
    std::string_view param;
    std::string doc::CoreProps::*field;
  };
  static constexpr Field FIELDS[] = {
      {"title", &doc::CoreProps::title},       {"subject", &doc::CoreProps::subject},
      {"author", &doc::CoreProps::creator},    {"keywords", &doc::CoreProps::keywords},
      {"comments", &doc::CoreProps::description}, {"category", &doc::CoreProps::category},
  };
  for (const Field& f : FIELDS) {
    if (auto v = p::str(params, f.param)) session.doc.core.*f.field = std::string(*v);
  }
  // Session::run rolls the whole command back on a failure below, the
  // core fields above included.
  if (const json::Value* custom = params.is_object() ? params.get("custom") : nullptr) {
    const json::Object* entries = custom->as_object();
    if (!entries) return std::unexpected(CmdError::bad_params("`custom` must be an object of name → string or null"));
    for (const auto& [name, value] : *entries) {
      if (trim(name).empty() || char_count(name) > MAX_CUSTOM_NAME_CHARS) {
        return std::unexpected(
            CmdError::bad_params(fmt::format("custom property names are 1–{} characters", MAX_CUSTOM_NAME_CHARS)));
      }
      if (value.is_null()) {
        session.doc.remove_custom_prop(name);
      } else if (value.is_string() && value.string_value().size() <= MAX_CUSTOM_VALUE_BYTES) {
        session.doc.set_custom_prop(name, value.string_value());
      } else {
        return std::unexpected(CmdError::bad_params(fmt::format(
            "custom property `{}` must be a string (≤ {} bytes) or null", name, MAX_CUSTOM_VALUE_BYTES)));
      }
    }
  }
  json::Value result = json::to_value(session.doc.core);
  json::Value list = json::Value::array();
  for (const doc::CustomProp& prop : session.doc.custom_props) {
    list.push(json::Value::object(
        {{"name", json::Value(prop.name)}, {"kind", json::Value(prop.kind)}, {"value", json::Value(prop.value)}}));
  }
  result.set("custom", std::move(list));
  return result;
}

CmdResult<json::Value> set_author(Session& session, const json::Value& params) {
  auto name = p::req_str(params, "name");
  if (!name) return std::unexpected(name.error());
  std::string cleaned = clean_user_name(*name);
  if (cleaned.empty()) return std::unexpected(CmdError::bad_params("`name` must not be blank"));
  session.user_name = cleaned;
  json::Value result = sel_result(session);
  result.set("name", json::Value(std::move(cleaned)));
  return result;
}

CmdResult<json::Value> layout_summary(Session&, const json::Value&) {
  return std::unexpected(CmdError::not_available(std::string(NO_LAYOUT)));
}

}  // namespace brivel::engine::cmd::file
