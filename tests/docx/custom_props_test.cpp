// Reading the custom-properties part: simple values as text with their
// type, anything else as its markup.

#include "docx/custom/custom.h"
#include "docx/write/custom_props.h"

#include "docx/xml/parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::docx {
namespace {

// Feeds small property snippets through the XML parser into custom::read and compares the
// resulting list of names, kinds and values. OPEN supplies the root's start tag and read_part adds
// the end tag, so a case holds only the elements between them. The last test starts from the other
// end: it writes a list, parses that text and expects the same list back.
const std::string OPEN = R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/custom-properties" )"
                         R"(xmlns:t="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)";

std::vector<doc::CustomProp> read_part(const std::string& inner) {
  const auto root = xml::parse(OPEN + inner + "</Properties>");
  EXPECT_TRUE(root);
  // EXPECT_TRUE does not stop the test, so a failed parse needs this empty list instead of a
  // dereference.
  return root ? custom::read(*root) : std::vector<doc::CustomProp>{};
}

TEST(CustomProps, ReadKindsAndValues) {
  struct Case {
    std::string label;
    std::string xml;
    std::vector<doc::CustomProp> props;
  };
  // The sources bind the value types to t, but the expected markup says vt: raw values do not
  // repeat the source's prefix.
  const std::vector<Case> cases = {
      {"text with an ampersand", R"(<property name="A"><t:lpwstr>x &amp; y</t:lpwstr></property>)",
       {{"A", "lpwstr", "x & y"}}},
      {"bool, any prefix", R"(<property pid="9" name="B"> <t:bool>1</t:bool></property>)", {{"B", "bool", "1"}}},
      {"vector kept as markup",
       R"(<property name="V"><t:vector size="2" baseType="lpwstr"><t:lpwstr>a&lt;</t:lpwstr><t:lpwstr>b</t:lpwstr></t:vector></property>)",
       {{"V", "raw", R"(<vt:vector size="2" baseType="lpwstr"><vt:lpwstr>a&lt;</vt:lpwstr><vt:lpwstr>b</vt:lpwstr></vt:vector>)"}}},
      {"only the first value", R"(<property name="F"><t:i4>1</t:i4><t:i4>2</t:i4></property>)", {{"F", "i4", "1"}}},
      {"no name, empty name, no value",
       R"(<property><t:i4>1</t:i4></property><property name=""><t:i4>1</t:i4></property><property name="N">text</property>)",
       {}},
      {"other elements passed over", R"(<other name="O"><t:i4>1</t:i4></other>)", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_part(c.xml), c.props) << c.label;
}

TEST(CustomProps, AtMostTenThousand) {
  std::string many;
  // The bound is inclusive, so the part holds one property too many: p10000 is dropped and p9999
  // stays last.
  for (size_t k = 0; k <= custom::MAX_PROPERTIES; ++k)
    many += "<property name=\"p" + std::to_string(k) + "\"><t:i4>1</t:i4></property>";
  const auto props = read_part(many);
  ASSERT_EQ(props.size(), custom::MAX_PROPERTIES);
  EXPECT_EQ(props.back().name, "p9999");
}

TEST(CustomProps, RawValuesComeBackAsWritten) {
  // The raw value must be written unescaped; as mere text it would leave its property without a
  // value element.
  const std::vector<doc::CustomProp> props = {
      {"V", "raw", R"(<vt:vector size="1" baseType="i4"><vt:i4>7</vt:i4></vt:vector>)"},
      {"D", "filetime", "2026-03-01T00:00:00Z"},
  };
  const auto root = xml::parse(custom::write(props));
  ASSERT_TRUE(root);
  EXPECT_EQ(custom::read(*root), props);
}

}  // namespace
}  // namespace brivel::docx
