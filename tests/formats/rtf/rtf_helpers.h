#pragma once
// What the RTF tests share: reading a text, and the flow's paragraphs,
// runs and tables in a form that reads well in an expectation.
#include "formats/model/flow.h"
#include "formats/rtf/rtf_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace rtf_test {

namespace model = brivel::formats::model;
namespace rtf = brivel::formats::rtf;

/// The flow of an RTF text that must parse.
inline model::Flow read(std::string_view text) {
  auto flow = rtf::parse(text);
  EXPECT_TRUE(flow) << text;
  return flow ? std::move(*flow) : model::Flow{};
}

/// The flow of a document whose header group holds `body`.
inline model::Flow body(std::string_view body) { return read("{\\rtf1 " + std::string(body) + "}"); }

/// The text of every top-level block joined with "|"; a table is
/// "[a;b/c;d]" (cells with ";", rows with "/", a cell's blocks with "+"),
/// a table in a cell the same within it.
inline std::string texts(const std::vector<model::FBlock>& blocks, std::string_view between = "|") {
  std::string out;
  for (size_t k = 0; k < blocks.size(); ++k) {
    if (k) out += between;
    if (const model::Para* p = blocks[k].para()) {
      out += p->text();
      continue;
    }
    out += '[';
    const auto& rows = blocks[k].table()->rows;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (r) out += '/';
      for (size_t c = 0; c < rows[r].size(); ++c) {
        if (c) out += ';';
        out += texts(rows[r][c].blocks, "+");
      }
    }
    out += ']';
  }
  return out;
}
inline std::string texts(const model::Flow& flow) { return texts(flow.blocks); }

/// The first paragraph of the flow (an empty one when there is none).
inline const model::Para& first(const model::Flow& flow) {
  static const model::Para none;
  return !flow.blocks.empty() && flow.blocks[0].para() ? *flow.blocks[0].para() : none;
}

/// The text runs of a paragraph.
inline std::vector<model::Inline::Text> runs(const model::Para& para) {
  std::vector<model::Inline::Text> out;
  for (const model::Inline& item : para.inlines) {
    if (const auto* run = item.as<model::Inline::Text>()) out.push_back(*run);
  }
  return out;
}

/// The format of the run holding `text` in the first paragraph.
inline model::Fmt fmt_of(const model::Flow& flow, std::string_view text) {
  for (const auto& run : runs(first(flow))) {
    if (run.text.find(text) != std::string::npos) return run.fmt;
  }
  ADD_FAILURE() << "no run holds " << text;
  return {};
}

}  // namespace rtf_test
