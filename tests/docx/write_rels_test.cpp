/*
 * Checks the relationship table of a package part: how ids are handed out, what is stored, and the
 * XML the table turns into. Each test starts from its own empty table, so the ids it expects
 * depend only on the calls made inside that test and on their order.
 */
#include "docx/write/rels.h"
#include "write_support.h"

#include <gtest/gtest.h>

namespace brivel::docx {
namespace {

using write::PartRels;

TEST(WriteRels, IdsFollowFirstRequestAndRepeatsCostNothing) {
  PartRels rels;
  EXPECT_EQ(rels.add("t/styles", "styles.xml", false), "rId1");
  EXPECT_EQ(rels.add("t/styles", "styles.xml", false), "rId1");
  EXPECT_EQ(rels.entries().size(), 1u);
  // The same text internal and external, or under another type, is another relationship.
  EXPECT_EQ(rels.add("t/link", "styles.xml", true), "rId2");
  EXPECT_EQ(rels.add("t/other", "styles.xml", false), "rId3");
  // Seven additions take rId4 to rId10, so the next new entry is the eleventh.
  for (int i = 4; i <= 10; ++i) rels.add("t/image", "media/" + std::to_string(i), false);
  EXPECT_EQ(rels.add("t/image", "media/eleven", false), "rId11");
  EXPECT_EQ(rels.add("t/link", "styles.xml", true), "rId2");
}

TEST(WriteRels, AddWithIdKeepsTheFirstAndCountsTowardsNewIds) {
  PartRels rels;
  rels.add_with_id("rId7", "t/a", "a.xml", false);
  rels.add_with_id("rId7", "t/b", "b.xml", true);
  ASSERT_EQ(rels.entries().size(), 1u);
  EXPECT_EQ(rels.entries()[0].target, "a.xml");
  // The new id comes from the number of entries, not from the highest id in use: one entry is
  // stored, so the result is rId2 although rId7 exists.
  EXPECT_EQ(rels.add("t/c", "c.xml", false), "rId2");
}

TEST(WriteRels, XmlIsCompactWithTargetModeOnlyOnExternalEntries) {
  PartRels rels;
  rels.add("t/styles", "styles.xml", false);
  rels.add("t/hyperlink", "http://x.test/?a=1&b=\"2\"", true);
  EXPECT_EQ(rels.xml(),
            test::DECL +
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"t/styles\" Target=\"styles.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"t/hyperlink\" Target=\"http://x.test/?a=1&amp;b=&quot;2&quot;\" "
                "TargetMode=\"External\"/>"
                "</Relationships>");
}

}  // namespace
}  // namespace brivel::docx
