#include "doc/text/link.h"

#include <gtest/gtest.h>

#include <string>

using brivel::doc::link::is_safe_href;

namespace {

struct Case {
  std::string target;
  bool safe;
};

TEST(IsSafeHref, Table) {
  const Case cases[] = {
      // Allowed schemes, any case, whatever follows the colon.
      {"http://example.com/", true},
      {"HTTP://EXAMPLE.COM", true},
      {"https://x", true},
      {"HtTpS:", true},
      {"mailto:a@b.c", true},
      {"MailTo:?subject=x", true},
      {"http:javascript:alert(1)", true},
      // Every other scheme is refused.
      {"ftp://example.com", false},
      {"data:text/html;base64,PHNjcmlwdD4=", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"JaVaScRiPt:alert(1)", false},
      {"vbscript:x", false},
      {"a+b.c-d:x", false},
      {"x1:y", false},
      // Control characters, spaces and DEL don't hide a scheme.
      {"java\tscript:alert(1)", false},
      {"java\nscript:alert(1)", false},
      {"java script:alert(1)", false},
      {" javascript:alert(1)", false},
      {std::string("\0javascript:x", 13), false},
      {"\x01\x1Fjavascript:x", false},
      {"java\x7Fscript:x", false},
      {"javascript\t:x", false},
      {" http:x", true},
      {"ht\ttp://x", true},
      // Relative targets: no colon, a colon first, or a candidate that is no scheme.
      {"page.html", true},
      {"#anchor", true},
      {"folder/name:part", true},
      {"?q=a:b", true},
      {"1http:x", true},
      {":x", true},
      {"  :x", true},
      {"\xE6\x96\x87:x", true},           // a non-ASCII candidate is no scheme
      {"javascript\xC2\xA0:x", true},     // NBSP is kept in the cleaned copy, so no scheme
      // Emptiness is judged on the target trimmed of White_Space only.
      {"", false},
      {"   ", false},
      {"\t\n\r", false},
      {"\xC2\xA0\xE3\x80\x80", false},    // NBSP and ideographic space
      {"\x01", true},                     // a control that is not white space
      {"\xE2\x80\x8B", true},             // zero-width space is not White_Space
  };
  for (const Case& c : cases) EXPECT_EQ(is_safe_href(c.target), c.safe) << ::testing::PrintToString(c.target);
}

}  // namespace
