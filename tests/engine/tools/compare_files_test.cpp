// Pairs of Word files compared both ways round, each a row: headings
// renamed, inserted and given another level; a bullet replaced and a
// numbered item added before a last plain paragraph; a table at the end
// replaced by a paragraph. Accepting every change gives the revised file
// and rejecting every change the original, in text, blocks, paragraph
// styles and list levels, with no change left; so does walking the
// changes one at a time, and resolving after the comparison was saved as
// Word and read back. The files are in data/review_cmp/.

#include "compare_resolve_support.h"

namespace brivel::engine {
namespace {

using namespace tools_test;

std::string file(std::string_view name) {
  return std::string(BRIVEL_TOOLS_DATA) + "/review_cmp/" + std::string(name) + ".docx";
}

TEST(CompareFiles, EachPairResolvesToEitherFileBothWaysRound) {
  const char* const pairs[] = {"headings", "lists", "table_end_removed"};
  for (const char* pair : pairs) {
    for (const bool forwards : {true, false}) {
      const std::string original = file(std::string(pair) + (forwards ? "-A" : "-B"));
      const std::string revised = file(std::string(pair) + (forwards ? "-B" : "-A"));
      Session s = real_session({"x"});
      auto r = s.run("review.compare", json::Value::object({{"original", json::Value(original)},
                                                             {"path", json::Value(revised)}}));
      ASSERT_TRUE(r) << r.error().to_string();
      const doc::Document word = through_word(s.doc);
      for (const bool accept : {true, false}) {
        SCOPED_TRACE(std::string(pair) + (forwards ? " A->B" : " B->A") + (accept ? " accepted" : " rejected"));
        const doc::Document want = MUST(io::open_path(accept ? revised : original));
        std::string left;
        EXPECT_EQ(shape_of(resolved_all(s.doc, accept, &left)), shape_of(want)) << marked_shape(s.doc.body);
        EXPECT_EQ(left, "[]");
        bool stuck = false;
        EXPECT_EQ(shape_of(resolved_walking(s.doc, accept, stuck)), shape_of(want));
        EXPECT_FALSE(stuck);
        EXPECT_EQ(shape_of(resolved_all(word, accept, &left)), shape_of(through_word(want))) << "after Word";
        EXPECT_EQ(left, "[]") << "after Word";
      }
    }
  }
}

// The styles and levels the rows turn on, spelled out once.
TEST(CompareFiles, StylesAndLevelsComeBackAsTheFilesHaveThem) {
  Session s = real_session({"x"});
  ASSERT_TRUE(s.run("review.compare", json::Value::object({{"original", json::Value(file("headings-A"))},
                                                           {"path", json::Value(file("headings-B"))}})));
  EXPECT_EQ(shape_of(resolved_all(s.doc, false)),
            "Heading1:Title heading | Normal:Body one. | Heading2:Section two | Normal:Body two. | "
            "Heading2:Section three | Normal:Body three.");
  EXPECT_EQ(shape_of(resolved_all(s.doc, true)),
            "Heading1:Title heading renamed | Normal:Body one. | Heading2:Section two | Heading2:Inserted section | "
            "Normal:Inserted body. | Normal:Body two. | Heading3:Section three | Normal:Body three.");
  Session l = real_session({"x"});
  ASSERT_TRUE(l.run("review.compare", json::Value::object({{"original", json::Value(file("lists-A"))},
                                                           {"path", json::Value(file("lists-B"))}})));
  EXPECT_EQ(shape_of(resolved_all(l.doc, false)),
            "Normal:Intro. | ListBullet:First bullet | ListBullet:Second bullet | ListBullet:Third bullet | "
            "ListNumber:One | ListNumber:Two | Normal:End.");
}

}  // namespace
}  // namespace brivel::engine
