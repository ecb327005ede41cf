// The small file formats kept in util: the reaction log's blocks, byte for
// byte, and the BLIF name lists that quillet-peer --from reads.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "util/blif_name_lists.h"
#include "util/reaction_log.h"

namespace {

TEST(ReactionLog, BlocksAreWrittenByteForByte) {
  std::ostringstream log;
  const int inputs[] = {1, 0};
  const int outputs[] = {0, 2};
  write_request_block(log, {"a", "b"}, inputs);
  write_result_block(log, {"y", "z"}, outputs);
  write_result_block(log, {}, outputs);
  EXPECT_EQ(log.str(),
            "REQUEST REACTION WITH\n- Input: a= 1\n- Input: b= 0\n"
            "RESULT\n- Output: y= 0\n- Output: z= 2\n-----------------------------\n"
            "RESULT\n-----------------------------\n");
}

TEST(BlifNameLists, ReadsDeclarationsAcrossCommentsAndContinuations) {
  using names = std::set<std::string>;
  struct lists_case {
    const char* what;
    std::string text;
    names inputs, outputs;
  };
  const lists_case cases[] = {
      {"plain", ".model m\n.inputs b a\n.outputs z\n.names a b z\n11 1\n.end\n", {"a", "b"}, {"z"}},
      {"comments and continued lines",
       "# .inputs no\n.inputs b \\\n  a # c\n.outputs z\\\ny\r\n",
       {"a", "b"},
       {"y", "z"}},
      {"several lines, each name once", ".inputs a\n.inputs a c\n", {"a", "c"}, {}},
      {"nothing after .end", ".outputs y\n.end\n.inputs late\n", {}, {"y"}},
      {"directives are whole words", ".inputsx a\n.Inputs b\n", {}, {}},
  };
  for (const lists_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    blif_name_lists lists;
    EXPECT_EQ(read_blif_name_lists(in, "t.blif", lists), "");
    EXPECT_EQ(lists.inputs, c.inputs);
    EXPECT_EQ(lists.outputs, c.outputs);
  }
}

}  // namespace
