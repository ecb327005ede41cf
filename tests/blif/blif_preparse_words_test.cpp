// The preparse's word loop: how the words of a file are sorted into classes.
#include <gtest/gtest.h>

#include <list>
#include <set>
#include <sstream>
#include <string>

#include "blif/class_blif_parser.h"

namespace {

using names_set = std::set<std::string>;
using names_list = std::list<std::string>;

blif_names words(const std::string& text) {
  std::istringstream in(text);
  blif_names names;
  EXPECT_EQ(blif_preparse_words(in, names), 1);
  return names;
}

TEST(BlifPreparseWords, SortsNamesIntoClasses) {
  blif_names n = words(
      ".model m\n.inputs b a\n.outputs z\n.names a t\n1 1\n.names t b z\n11 1\n-1 1\n0-1 1\n"
      ".end\n");
  EXPECT_EQ(n.inputs, (names_set{"a", "b"}));
  EXPECT_EQ(n.outputs, (names_set{"z"}));
  EXPECT_EQ(n.locals, (names_set{"t"}));  // inputs, outputs and row words are not locals
  EXPECT_TRUE(n.registers.empty());
  EXPECT_TRUE(n.next_states.empty());
}

TEST(BlifPreparseWords, LatchesKeepFileOrderAndPurgeLocals) {
  blif_names n = words(
      ".model m\n.inputs a\n.names a r2 n2\n11 1\n.names r1 n1\n1 1\n"
      ".latch n2 r2 0\n.latch n1 r1 1\n.latch n3 r3 0\n.names a n3\n1 1\n.end\n");
  EXPECT_EQ(n.register_list, (names_list{"r2", "r1", "r3"}));
  EXPECT_EQ(n.next_state_list, (names_list{"n2", "n1", "n3"}));
  EXPECT_EQ(n.registers, (names_set{"r1", "r2", "r3"}));
  // r2, r1 met before their .latch line; n1, n2, n3 are next-state names.
  EXPECT_TRUE(n.locals.empty());
}

TEST(BlifPreparseWords, WordsOfCommentsAndBackslashes) {
  blif_names n = words(
      ".model m\n.inputs a # in\n.outputs y\n.names a \\\n b\\ y\n# adder\n1- 1\n.end\n");
  // Comments are not known to the preparse; a lone backslash is skipped, a
  // glued one is part of its word; "#" is an input here, so no local.
  EXPECT_EQ(n.inputs, (names_set{"#", "a", "in"}));
  EXPECT_EQ(n.locals, (names_set{"adder", "b\\"}));
}

TEST(BlifPreparseWords, DirectivesAreWholeWords) {
  blif_names n = words(".model m\n.names a .names2 .Names y\n1 1\n.end\n");
  EXPECT_EQ(n.locals, (names_set{".Names", ".names2", "a", "y"}));
}

TEST(BlifPreparseWords, WordsBeforeModelAreIgnored) {
  blif_names n = words("a b .inputs c\n.model m\n.inputs d\n.end\n");
  EXPECT_EQ(n.inputs, (names_set{"d"}));
}

TEST(BlifPreparseWords, LatchAtEndOfFileReusesTheLastWord) {
  // No further word: the buffer keeps the previous one.
  blif_names n = words(".model m\n.latch n");
  EXPECT_EQ(n.next_state_list, (names_list{"n"}));
  EXPECT_EQ(n.register_list, (names_list{"n"}));
}

TEST(BlifPreparseWords, WordsAfterEndAreCounted) {
  struct after_end_case {
    const char* text;
    int lines;
  };
  const after_end_case cases[] = {
      {".model m\n.end\n", 1},      // the last word is dispatched once more
      {".model m\n.end", 0},        // end of file right after the word
      {".model m\n.end\nx y\n", 3},  // x, y, then y once more
      {".model m\n.end\nx y", 2},
  };
  for (const after_end_case& c : cases) {
    SCOPED_TRACE(c.text);
    testing::internal::CaptureStderr();
    words(c.text);
    std::string err = testing::internal::GetCapturedStderr();
    std::string expected;
    for (int i = 0; i < c.lines; ++i) expected += "preparsing file ...\n";
    EXPECT_EQ(err, expected);
  }
}

// A stream buffer whose reading fails after a first good word.
class failing_buffer : public std::streambuf {
 public:
  failing_buffer() { setg(text, text, text + 9); }

 protected:
  int_type underflow() override { throw std::ios_base::failure("read error"); }

 private:
  char text[10] = ".model m ";
};

TEST(BlifPreparseWords, ReadErrorIsReported) {
  failing_buffer buffer;
  std::istream in(&buffer);
  blif_names names;
  EXPECT_EQ(blif_preparse_words(in, names), 0);
}

}  // namespace
