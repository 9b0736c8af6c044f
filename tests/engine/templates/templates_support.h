#pragma once
// What the template, checker and inspector tests share: sessions over the
// whole command table, template files written into a temporary folder, and
// styles made in a line.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "engine/io/io.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace brivel::engine::templates_test {

using namespace cmd_test;

inline Session session_over(doc::Document document) {
  Session s(std::move(document), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  return s;
}

inline json::Value run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  EXPECT_TRUE(r) << id << " " << p << ": " << (r ? "" : r.error().to_string());
  return r ? *r : json::Value();
}

/// A style in a line: kind, id, display name and the references.
inline doc::Style style(doc::StyleKind kind, std::string id, std::string name,
                        std::optional<std::string> based_on = std::nullopt,
                        std::optional<std::string> linked = std::nullopt) {
  doc::Style s;
  s.kind = kind;
  s.id = std::move(id);
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  s.linked = std::move(linked);
  return s;
}
inline doc::Style para_style(std::string id, std::string name, std::optional<std::string> based_on = std::nullopt,
                             std::optional<std::string> linked = std::nullopt) {
  return style(doc::StyleKind::Paragraph, std::move(id), std::move(name), std::move(based_on), std::move(linked));
}

/// A document whose sheet holds exactly these styles.
inline doc::Document with_styles(std::vector<doc::Style> styles) {
  doc::Document d;
  doc::StyleSheet& sheet = d.styles.make_mut();
  sheet = doc::StyleSheet::empty();
  sheet.styles = std::move(styles);
  return d;
}

/// Writes the document as a JSON document file; the path as text.
inline std::string save(const brivel::test::TempDir& dir, std::string_view name, const doc::Document& d) {
  const std::string path = (dir / name).string();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  auto saved = io::save_path(path, d);
  EXPECT_TRUE(saved) << path << ": " << (saved ? "" : saved.error());
  return path;
}

/// A JSON string literal of the text (for building parameters).
inline std::string json_text(std::string_view text) { return json::Value(text).to_compact(); }

/// The first style with the display name, or nullptr.
inline const doc::Style* named(const doc::Document& d, std::string_view name) {
  for (const doc::Style& s : d.styles->styles) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

}  // namespace brivel::engine::templates_test
