// The tokenizer: text, tags, attributes, comments and declarations.
#include "formats/html/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace html = brivel::formats::html;

namespace lexer_test {

// Tokens as "T(text)", "S(name attr=value … /)" and "E(name)", joined by
// spaces.
std::string tokens(std::string_view text) {
  html::Lexer lexer(text);
  std::string out;
  // The loop ends at the first empty token. The text is written even when it is empty, so "T()"
  // stays visible in the expectations.
  while (auto token = lexer.next()) {
    if (!out.empty()) out += ' ';
    if (const auto* t = std::get_if<html::Token::Text>(&token->value)) {
      out += "T(" + t->text + ")";
    } else if (const auto* s = std::get_if<html::Token::Start>(&token->value)) {
      out += "S(" + s->name;
      for (const html::Attr& a : s->attrs) out += " " + a.name + "=" + a.value;
      if (s->self_closing) out += " /";
      out += ")";
    } else {
      // `std::get` throws for any other kind, so a new token type would fail the tests here and
      // not pass as an end tag.
      out += "E(" + std::get<html::Token::End>(token->value).name + ")";
    }
  }
  return out;
}

// No input is an error: a "<" that opens no tag becomes text, and a tag cut off by the end of the
// input is still delivered.
TEST(HtmlLexer, Tokens) {
  // Comments and declarations come out as an empty text token. An unquoted value takes in a
  // following slash, so "<a href=x/>" is not self-closing, while the slash after a quoted value is
  // seen. In "<br / >" the space after the slash makes it an ordinary tag. References are decoded
  // after the split into tokens, so "a&lt;b&gt;" stays one text. An attribute without a value is
  // written like one with an empty value.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"a<b", "T(a) S(b)"},
      {"a < b", "T(a ) T(<) T( b)"},
      {"x<", "T(x) T(<)"},
      {"</>", "T(</) T(>)"},
      {"</ p>", "T(</) T( p>)"},
      {"</P foo>x", "E(p) T(x)"},
      {"</p", "E(p)"},
      {"<!---->x", "T() T(x)"},
      {"<!-->x-->y", "T() T(y)"},
      {"<!--->x-->y", "T() T(y)"},
      {"<!-- open", "T()"},
      {"<!DOCTYPE html>x", "T() T(x)"},
      {"<?xml version='1.0'?>x", "T() T(x)"},
      {"<!x", "T()"},
      {"<P CLASS=x Id='a b'>", "S(p class=x id=a b)"},
      {"<input disabled>", "S(input disabled=)"},
      {"<a href=x&amp;y>", "S(a href=x&y)"},
      {"<a href=x/>", "S(a href=x/)"},
      {"<br/>", "S(br /)"},
      {"<img src='x'/>", "S(img src=x /)"},
      {"<br / >", "S(br)"},
      {"<a b = \"c d\" e>", "S(a b=c d e=)"},
      {"<a \"q'=1 <x=2>", "S(a \"q'=1 <x=2)"},
      {"<a =b c>", "S(a b= c=)"},
      {"<a b='unclosed>text", "S(a b=unclosed>text)"},
      {"<a b=c", "S(a b=c)"},
      {"<h1:x-y>", "S(h1:x-y)"},
      {"<1>", "T(<) T(1>)"},
      {"a&lt;b&gt;", "T(a<b>)"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(tokens(in), want) << in;
}

TEST(HtmlLexer, AttributesPastTheLimitAreDropped) {
  std::string tag = "<p";
  // The names run from a0 to a64, one more than the limit, so that a63 is the last one kept.
  for (int k = 0; k < 65; ++k) tag += " a" + std::to_string(k) + "=" + std::to_string(k);
  tag += ">x";
  html::Lexer lexer(tag);
  const auto start = lexer.next();
  ASSERT_TRUE(start);
  // This refers into `start`, which has to stay alive as long as `s` is used.
  const auto& s = std::get<html::Token::Start>(start->value);
  ASSERT_EQ(s.attrs.size(), html::MAX_ATTRS);
  EXPECT_EQ(s.attrs.back().name, "a63");
  // The 65th is read past, not left as text.
  const auto text = lexer.next();
  ASSERT_TRUE(text);
  EXPECT_EQ(std::get<html::Token::Text>(text->value).text, "x");
}

// The lexer is given what follows the opening tag, as it would stand after reading one. The end
// tag is found in any letter case, and markup before it, such as "<b>" in a textarea, yields no
// tokens. If the end tag is missing or cut off, the rest of the input is consumed.
TEST(HtmlLexer, RawTextSkipsToItsEndTag) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"script", "if (a<b) {}</SCRIPT>text", "T(text)"},
      {"script", "x</scripts>after", "T(after)"},
      {"style", "p{}</style >after", "T(after)"},
      {"script", "never closed", ""},
      {"script", "x</script", ""},
      {"textarea", "<b>x</b></textarea>y", "T(y)"},
  };
  for (const auto& [name, rest, want] : cases) {
    html::Lexer lexer(rest);
    lexer.skip_raw(name);
    std::string out;
    while (auto token = lexer.next()) {
      if (!out.empty()) out += ' ';
      // Only text is expected after the skip. Any other token makes `std::get` throw and fails the
      // test.
      out += "T(" + std::get<html::Token::Text>(token->value).text + ")";
    }
    EXPECT_EQ(out, want) << rest;
  }
}

// Tokens as `tokens` writes them, read through one set of reused slots.
std::string tokens_in_slots(std::string_view text) {
  html::Lexer lexer(text);
  // Declared outside the loop on purpose: each call writes into the same slots, so leftovers of an
  // earlier token would show up in the result.
  html::TokenSlots slots;
  std::string out;
  // The returned kind tells which slot holds the current token. The others may still hold older
  // content and must not be read.
  for (html::TokenKind kind; (kind = lexer.next_into(slots)) != html::TokenKind::None;) {
    if (!out.empty()) out += ' ';
    if (kind == html::TokenKind::Text) {
      out += "T(" + slots.text.text + ")";
    } else if (kind == html::TokenKind::Start) {
      out += "S(" + slots.start.name;
      for (const html::Attr& a : slots.start.attrs) out += " " + a.name + "=" + a.value;
      if (slots.start.self_closing) out += " /";
      out += ")";
    } else {
      out += "E(" + slots.end.name + ")";
    }
  }
  return out;
}

// The expected text comes from `tokens`, which builds a fresh token each time, so this test shows
// only that both ways agree. The exact results are checked in the tests above.
TEST(HtmlLexer, ReusedSlotsGiveWhatFreshTokensGive) {
  // Tags of many attributes before tags of fewer or none, self-closing tags
  // before open ones, long values before short ones and references: nothing
  // of one token may show in the next.
  std::string many = "<p";
  // Seventy attributes exceed the limit, so the reused list is filled to its end before the short
  // tags follow.
  for (int k = 0; k < 70; ++k) many += " a" + std::to_string(k) + "='" + std::string(20, 'v') + "'";
  many += ">";
  const std::vector<std::string> pages = {
      "<a href='https://example.org/a/long/path' title=t>x</a><b>y</b><i class=c/><i>z",
      "<br/><p>a &amp; b</p><img src=x alt='a long alternative text'/><img src=y>",
      many + "<p>" + many + "<span style='color:red'>t</span></P><div a=1 b=2 c=3><div d=4>",
      "text &lt;one&gt;<!-- c --><b>two</b>&amp;three</x><?pi?>four<<5",
  };
  for (const std::string& page : pages) EXPECT_EQ(tokens_in_slots(page), tokens(page)) << page;
}

// The comparison is case-sensitive, which suits the lower-case names that the lexer delivers. An
// attribute that is present but empty gives "", and only a missing one gives `nullopt`.
TEST(HtmlLexer, AttrTakesTheFirstExactName) {
  const html::Attrs attrs = {{"a", "1"}, {"b", ""}, {"a", "2"}};
  EXPECT_EQ(html::attr(attrs, "a"), "1");
  EXPECT_EQ(html::attr(attrs, "b"), "");
  EXPECT_EQ(html::attr(attrs, "A"), std::nullopt);
}

}  // namespace lexer_test
