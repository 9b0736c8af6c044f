#include "engine/cmd/tools/language.h"

#include "doc/document/document.h"
#include "engine/cmd/format/format.h"
#include "engine/p.h"
#include "engine/session.h"
#include "proof/proof.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <optional>

namespace brivel::engine::cmd::tools {

CmdResult<json::Value> language(Session& session, const json::Value& params) {
  const std::optional<std::string_view> given = p::str(params, "lang");
  const std::optional<bool> no_proof = p::boolean(params, "noProof");
  const std::optional<bool> detect = p::boolean(params, "detect");
  const bool make_default = p::boolean(params, "default").value_or(false);

  std::optional<std::string> lang;
  if (given) {
    lang = proof::lang::normalize_tag(*given);
    if (!lang) {
      return std::unexpected(CmdError::bad_params(
          fmt::format("`lang` must be a language tag such as pl-PL or en-US, not {}", unicode::debug_quoted(*given))));
    }
  }
  // The preference is the session's, not the document's: it stays set even
  // when the rest of the command fails and is rolled back.
  if (detect) session.detect_language = *detect;
  if (make_default) {
    if (!lang) return std::unexpected(CmdError::bad_params("`default` needs `lang`"));
    doc::StyleSheet& sheet = session.doc.styles.make_mut();
    sheet.default_chr.lang = *lang;
    // A Normal style without a language of its own keeps inheriting the
    // default.
    for (doc::Style& style : sheet.styles) {
      if (style.id != doc::DEFAULT_PARA_STYLE) continue;
      if (style.chr.lang) style.chr.lang = *lang;
      break;
    }
  }
  if (!lang && !no_proof) {
    if (detect) return json::Value::object({{"detect", json::Value(session.detect_language)}});
    lang = "en-US";
  }
  return format::apply(session, [&lang, no_proof](doc::CharProps& props) {
    if (lang) props.lang = *lang;
    if (no_proof) props.no_proof = *no_proof;
  });
}

}  // namespace brivel::engine::cmd::tools
