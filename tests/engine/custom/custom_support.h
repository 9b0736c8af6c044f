#pragma once
// What the customisation, Quick Parts and file-tool tests share: sessions
// over the whole command table, results as compact JSON, and the requests
// a command left for a user interface.

#include "cmd_support.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace brivel::engine::custom_test {

using namespace cmd_test;

inline void run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

/// The session's pending requests for a user interface, as compact JSON
/// joined by spaces.
inline std::string ui_requests(const Session& s) {
  std::string out;
  for (const json::Value& request : s.ui_requests) {
    if (!out.empty()) out += ' ';
    out += request.to_compact();
  }
  return out;
}

/// The body's paragraph texts joined by "|" (a table as "[table]").
inline std::string body_text(const Session& s) {
  std::string out;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    if (k > 0) out += '|';
    if (const doc::Paragraph* p = s.doc.body[k]->para()) {
      out += p->text;
    } else {
      out += "[table]";
    }
  }
  return out;
}

}  // namespace brivel::engine::custom_test
