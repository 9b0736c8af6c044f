// What the tree builder knows of each tag name: its block kind, whether it
// ends an open paragraph, is an empty element passed over, holds raw text
// or goes into the head. Names are looked up as integers when short and as
// texts when long, so near misses of both kinds are here too.
#include "formats/html/builder.h"

#include <gtest/gtest.h>

#include <string>

namespace html = brivel::formats::html;
using html::ElKind;

namespace tags_test {

// A tag's facts as one line: "kind/param p void raw head", "-" for inline
// and for each flag not set.
std::string facts(std::string_view name) {
  const html::TagInfo info = html::tag_info(name);
  std::string out;
  if (!info.block) {
    out = "-";
  } else {
    static constexpr const char* KINDS[] = {"inline", "block", "heading", "quote", "pre", "list",
                                            "item",   "table", "row",     "cell",  "head"};
    out = std::string(KINDS[static_cast<size_t>(info.block->kind)]) + "/" + std::to_string(info.block->param);
  }
  out += info.closes_p ? " p" : " -";
  out += info.void_ignored ? " void" : " -";
  out += info.raw_text ? " raw" : " -";
  out += info.head ? " head" : " -";
  return out;
}

TEST(HtmlTags, WhatEachNameIs) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"p", "block/0 p - - -"},          {"div", "block/0 p - - -"},        {"nav", "block/0 p - - -"},
      {"main", "block/0 p - - -"},       {"form", "block/0 p - - -"},       {"dl", "block/0 p - - -"},
      {"dt", "block/0 p - - -"},         {"dd", "block/0 p - - -"},         {"aside", "block/0 p - - -"},
      {"header", "block/0 p - - -"},     {"footer", "block/0 p - - -"},     {"figure", "block/0 p - - -"},
      {"center", "block/0 p - - -"},     {"section", "block/0 p - - -"},    {"article", "block/0 p - - -"},
      {"address", "block/0 p - - -"},    {"fieldset", "block/0 p - - -"},   {"body", "block/0 - - - -"},
      {"thead", "block/0 - - - -"},      {"tbody", "block/0 - - - -"},      {"tfoot", "block/0 - - - -"},
      {"legend", "block/0 - - - -"},     {"hgroup", "block/0 - - - -"},     {"caption", "block/0 - - - -"},
      {"details", "block/0 - - - -"},    {"summary", "block/0 - - - -"},    {"figcaption", "block/0 - - - -"},
      {"html", "block/0 - - - head"},    {"head", "head/0 - - - head"},     {"blockquote", "quote/0 p - - -"},
      {"pre", "pre/0 p - - -"},          {"xmp", "pre/0 - - - -"},          {"listing", "pre/0 - - - -"},
      {"plaintext", "pre/0 - - - -"},    {"ul", "list/0 p - - -"},          {"ol", "list/1 p - - -"},
      {"dir", "list/0 - - - -"},         {"menu", "list/0 - - - -"},        {"li", "item/0 p - - -"},
      {"table", "table/0 p - - -"},      {"tr", "row/0 - - - -"},           {"td", "cell/0 - - - -"},
      {"th", "cell/0 - - - -"},          {"h1", "heading/1 p - - -"},       {"h6", "heading/6 p - - -"},
      {"hr", "- p - - -"},               {"area", "- - void - -"},          {"col", "- - void - -"},
      {"wbr", "- - void - -"},           {"embed", "- - void - -"},         {"input", "- - void - -"},
      {"param", "- - void - -"},         {"track", "- - void - -"},         {"frame", "- - void - -"},
      {"source", "- - void - -"},        {"base", "- - void - head"},       {"link", "- - void - head"},
      {"basefont", "- - void - head"},   {"script", "- - - raw -"},         {"style", "- - - raw -"},
      {"noscript", "- - - raw -"},       {"template", "- - - raw -"},       {"textarea", "- - - raw -"},
      {"meta", "- - - - head"},          {"bgsound", "- - - - head"},       {"title", "- - - - head"},
      {"noframes", "- - - - head"},      {"span", "- - - - -"},             {"b", "- - - - -"},
      // Near misses: other lengths, other letters, upper case (the lexer
      // lowers names before they get here), names of eight and more.
      {"h0", "- - - - -"},               {"h7", "- - - - -"},               {"h", "- - - - -"},
      {"tables", "- - - - -"},           {"TABLE", "- - - - -"},            {"pp", "- - - - -"},
      {"blockquotes", "- - - - -"},      {"fieldsets", "- - - - -"},        {"noscripts", "- - - - -"},
      {"basefon", "- - - - -"},          {"", "- - - - -"},                 {std::string("p\0", 2), "- - - - -"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(facts(name), want) << name;
  for (const auto& [name, want] : cases) {
    const auto kind = html::block_kind(name);
    EXPECT_EQ(kind.has_value(), want[0] != '-') << name;
  }
}

}  // namespace tags_test
