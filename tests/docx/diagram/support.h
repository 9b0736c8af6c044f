#pragma once
// Helpers of the diagram drawing tests: drawing parts from shape snippets.

#include "doc/document/settings.h"
#include "docx/read/diagram/diagram.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx::test {

/// A drawing part whose shape tree holds `shapes`.
inline El drawing(std::string_view shapes) {
  const std::string text = std::string("<dsp:drawing xmlns:dsp=\"") + std::string(uri::NS_DSP) + "\" xmlns:a=\"" +
                           std::string(uri::NS_A) + "\" xmlns:r=\"" + std::string(uri::NS_R) +
                           "\"><dsp:spTree>" + std::string(shapes) + "</dsp:spTree></dsp:drawing>";
  auto root = xml::parse(text);
  EXPECT_TRUE(root) << shapes;
  return root ? std::move(*root) : El{};
}

/// The EMU of a length in points, as attribute text.
inline std::string emu(double points) { return std::to_string(static_cast<long long>(points * 12'700)); }

/// A shape at (x, y) of w × h points with extra spPr children, spPr
/// attributes of a:xfrm and a body.
inline std::string sp(double x, double y, double w, double h, std::string_view pr = "", std::string_view xfrm_attrs = "",
                      std::string_view rest = "") {
  return "<dsp:sp><dsp:spPr><a:xfrm" + std::string(xfrm_attrs) + "><a:off x=\"" + emu(x) + "\" y=\"" + emu(y) +
         "\"/><a:ext cx=\"" + emu(w) + "\" cy=\"" + emu(h) + "\"/></a:xfrm>" + std::string(pr) + "</dsp:spPr>" +
         std::string(rest) + "</dsp:sp>";
}

/// A text body of paragraphs, each one run.
inline std::string body(const std::vector<std::string>& paras, std::string_view body_pr = "<a:bodyPr/>",
                        std::string_view rpr = "") {
  std::string s = "<dsp:txBody>" + std::string(body_pr);
  for (const auto& p : paras) s += "<a:p><a:r>" + std::string(rpr) + "<a:t>" + p + "</a:t></a:r></a:p>";
  return s + "</dsp:txBody>";
}

/// The items of a drawing part with the default theme.
inline std::vector<doc::GraphicItem> items(const El& root, float w = 0, float h = 0,
                                           const read::diagram::ImageResolver& resolve = {}) {
  static const std::vector<doc::Rgb> theme = doc::default_theme_colors();
  return read::diagram::diagram_items(root, theme, w, h, resolve);
}

}  // namespace brivel::docx::test
