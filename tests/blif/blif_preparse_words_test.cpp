// The preparse's word loop: how the words of a file are sorted into classes.
#include <gtest/gtest.h>

#include <list>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "blif/class_blif_parser.h"

namespace {

using names_set = std::set<std::string>;
using ordered_names = std::vector<std::string>;  // in increasing byte order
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
  EXPECT_EQ(n.locals, (ordered_names{"t"}));  // inputs, outputs and row words are not locals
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
  blif_names n = words(".model m\n.inputs a # in\n.outputs y\n.names a \\\n b\\ y\n# adder\n1- 1\n.end\n");
  // Comments are not known to the preparse; a lone backslash is skipped, a
  // glued one is part of its word; "#" is an input here, so no local.
  EXPECT_EQ(n.inputs, (names_set{"#", "a", "in"}));
  EXPECT_EQ(n.locals, (ordered_names{"adder", "b\\"}));
}

TEST(BlifPreparseWords, DirectivesAreWholeWords) {
  blif_names n = words(".model m\n.names a .names2 .Names y\n1 1\n.end\n");
  EXPECT_EQ(n.locals, (ordered_names{".Names", ".names2", "a", "y"}));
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
      {".model m\n.end\n", 1},       // the last word is dispatched once more
      {".model m\n.end", 0},         // end of file right after the word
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

// The word loop as plain string extraction and ordered sets: the reference
// the block reading and the hash table of classes must agree with.
int plain_preparse_words(std::istream& in, blif_names& names) {
  enum { BEFORE_MODEL, IN_MODEL, IN_INPUTS, IN_OUTPUTS, IN_NAMES, IN_LATCH, AFTER_END } state = BEFORE_MODEL;
  auto extract = [&in](std::string& w) {
    in >> w;
    return !in.bad();
  };
  auto in_set = [](const names_set& s, const std::string& w) { return s.count(w) != 0; };
  names_set locals;
  std::string word;
  while (!in.eof()) {
    if (!extract(word)) return 0;
    if (word == "\\" && !extract(word)) return 0;
    const bool end = word == ".end", latch = word == ".latch", nm = word == ".names";
    switch (state) {
      case BEFORE_MODEL:
        if (word == ".model") state = IN_MODEL;
        break;
      case IN_MODEL:
        if (word == ".inputs")
          state = IN_INPUTS;
        else if (word == ".outputs")
          state = IN_OUTPUTS;
        else if (nm)
          state = IN_NAMES;
        else if (latch)
          state = IN_LATCH;
        else if (end)
          state = AFTER_END;
        break;
      case IN_INPUTS:
        if (word == ".outputs")
          state = IN_OUTPUTS;
        else if (nm)
          state = IN_NAMES;
        else if (latch)
          state = IN_LATCH;
        else if (end)
          state = AFTER_END;
        else
          names.inputs.insert(word);
        break;
      case IN_OUTPUTS:
        if (nm)
          state = IN_NAMES;
        else if (latch)
          state = IN_LATCH;
        else if (end)
          state = AFTER_END;
        else
          names.outputs.insert(word);
        break;
      case IN_NAMES:
        if (end)
          state = AFTER_END;
        else if (latch)
          state = IN_LATCH;
        else if (nm || (!word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-'))) {
        } else if (!in_set(names.inputs, word) && !in_set(names.outputs, word) &&
                   !in_set(names.registers, word))
          locals.insert(word);
        break;
      case IN_LATCH:
        if (end) {
          state = AFTER_END;
        } else if (nm) {
          state = IN_NAMES;
        } else {
          names.next_states.insert(word);
          names.next_state_list.push_back(word);
          if (!extract(word)) return 0;
          names.registers.insert(word);
          names.register_list.push_back(word);
          if (!extract(word)) return 0;
          state = IN_NAMES;
        }
        break;
      case AFTER_END:
        std::cerr << "preparsing file ..." << std::endl;
        break;
    }
  }
  locals = priv(priv(locals, names.registers), names.next_states);
  names.locals.assign(locals.begin(), locals.end());
  return 1;
}

void compare_with_plain(const std::string& text) {
  SCOPED_TRACE(text.substr(0, 200));
  blif_names expected, actual;
  std::istringstream plain_in(text), in(text);
  testing::internal::CaptureStderr();
  const int expected_result = plain_preparse_words(plain_in, expected);
  const std::string expected_err = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  const int result = blif_preparse_words(in, actual);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(result, expected_result);
  ASSERT_EQ(err, expected_err);
  EXPECT_EQ(actual.inputs, expected.inputs);
  EXPECT_EQ(actual.outputs, expected.outputs);
  EXPECT_EQ(actual.registers, expected.registers);
  EXPECT_EQ(actual.next_states, expected.next_states);
  EXPECT_EQ(actual.locals, expected.locals);
  EXPECT_EQ(actual.register_list, expected.register_list);
  EXPECT_EQ(actual.next_state_list, expected.next_state_list);
}

// Random texts over the directive words, rows, a few names (some of them in
// several classes), backslashes and every blank, with or without a blank at
// the end: the same classes, lists and messages as the plain loop.
TEST(BlifPreparseWords, SameResultsAsPlainExtraction) {
  const char* vocabulary[] = {".model", ".inputs", ".outputs", ".names", ".latch", ".end", "a",
                              "b",      "c",       "r",        "s",      "n",      "y",    "11",
                              "0-1",    "-",       "1",        "\\",     "x\\",    "#",    "\xc3\xa9"};
  const char* blanks[] = {" ", "\t", "\n", "\v", "\f", "\r", "  \n", "\r\n"};
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text = round % 3 == 0 ? "" : ".model m\n";
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      text += vocabulary[random() % std::size(vocabulary)];
      if (i + 1 < count || random() % 2 == 0) text += blanks[random() % std::size(blanks)];
    }
    compare_with_plain(text);
  }
  // Texts longer than a read block, words across block ends.
  std::string big = ".model m\n.inputs a\n";
  for (int i = 0; big.size() < 300000; ++i) big += ".names a w" + std::to_string(i) + "\n1 1\n";
  compare_with_plain(big + std::string(70000, 'z') + " .latch n r 0\n.end\n");
}

}  // namespace
