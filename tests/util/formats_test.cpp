// The small formats kept in util: the reaction log's blocks, byte for byte,
// the BLIF name lists that quillet-peer --from reads, a refused byte in a
// message, a long word quoted by its beginning, a typed list, and the option lines of a help.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "util/blif_name_lists.h"
#include "util/option_table.h"
#include "util/reaction_log.h"
#include "util/shown_byte.h"
#include "util/shown_word.h"
#include "util/split_list.h"

namespace {

// Each input and output is written as "name= value" in its own "- Input:" or "- Output:" line. A
// result block given no names still writes its header and the closing dashes.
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
  // Lists are sets, so order and repeats in the file do not matter. A "#" starts a comment even
  // mid-line, and a trailing backslash carries a list onto the next line. "\r" is not kept in a
  // name. Nothing after .end is read, and ".inputsx" and ".Inputs" are not directives.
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
    // Every case here expects the empty answer from the reader as well as the two lists.
    EXPECT_EQ(read_blif_name_lists(in, "t.blif", lists), "");
    EXPECT_EQ(lists.inputs, c.inputs);
    EXPECT_EQ(lists.outputs, c.outputs);
  }
}

// quoted_or_number quotes only visible characters other than space, and otherwise prints the
// unsigned byte value. quoted_escape always quotes, doubling a backslash and writing other
// non-printing bytes as two-digit hex.
TEST(ShownByte, BothNotations) {
  struct byte_case {
    char byte;
    const char* quoted_or_number;
    const char* quoted_escape;
  };
  const byte_case cases[] = {
      {'a', "'a'", "'a'"},
      {'~', "'~'", "'~'"},
      {' ', "byte 32", "' '"},
      {'\\', "'\\'", "'\\\\'"},
      {'\x01', "byte 1", "'\\x01'"},
      {'\x7f', "byte 127", "'\\x7f'"},
      {'\xc3', "byte 195", "'\\xc3'"},
  };
  for (const byte_case& c : cases) {
    // Going through unsigned char makes the trace show 195 rather than a negative number for bytes
    // above 127.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.byte)));
    EXPECT_EQ(shown_byte(c.byte, byte_notation::quoted_or_number), c.quoted_or_number);
    EXPECT_EQ(shown_byte(c.byte, byte_notation::quoted_escape), c.quoted_escape);
  }
}

// Words up to 64 bytes are shown whole. A longer word keeps its first 48 bytes and adds its full
// length, so 65 'a's become 48 'a's followed by "...(65 bytes)".
TEST(ShownWord, LongWordsAreCutToTheirBeginning) {
  const std::string nines(40000, '9');
  struct word_case {
    std::string word, shown;
  };
  // In the last case a two-byte character sits at bytes 47 and 48, across the 48-byte cut, so only
  // 47 bytes are kept. The length still counts all 47+2+40 = 89 bytes.
  const std::vector<word_case> cases = {
      {"", ""},
      {std::string(64, 'a'), std::string(64, 'a')},
      {std::string(65, 'a'), std::string(48, 'a') + "...(65 bytes)"},
      {nines, std::string(48, '9') + "...(40000 bytes)"},
      // A two-byte character across the cut is left out whole.
      {std::string(47, 'a') + "\xc3\xa9" + std::string(40, 'b'), std::string(47, 'a') + "...(89 bytes)"},
  };
  for (const word_case& c : cases) {
    SCOPED_TRACE(c.word.size());
    EXPECT_EQ(shown_word(c.word), c.shown);
  }
}

// With kept, n separators give n+1 items, so "," gives two empty items, but empty text gives no
// items at all. dropped removes every empty item.
TEST(SplitList, EmptyItemsKeptOrDropped) {
  using items = std::vector<std::string>;
  struct list_case {
    const char* text;
    items kept, dropped;
  };
  const list_case cases[] = {
      {"", {}, {}},
      {"a", {"a"}, {"a"}},
      {"a,b,c", {"a", "b", "c"}, {"a", "b", "c"}},
      {"a,,b", {"a", "", "b"}, {"a", "b"}},
      {",a,", {"", "a", ""}, {"a"}},
      {",", {"", ""}, {}},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(split_list(c.text, ',', empty_items::kept), c.kept);
    EXPECT_EQ(split_list(c.text, ',', empty_items::dropped), c.dropped);
  }
}

TEST(OptionTable, HelpLinesAndGetoptEntriesComeFromOneTable) {
  const described_option table[] = {
      {"fit", required_argument, 300, "--fit N", "short label\nsecond line"},
      {"much-longer-name", no_argument, 301, "--much-longer-name", "on the next line"},
      {"silent", no_argument, 302, "--silent", nullptr},
      {nullptr, no_argument, 'o', "-o", "a short option"},
  };
  // The width of 12 counts the two-space indent, so "  --fit N" is padded to column 12. A label
  // too long for that stands alone, with its text on the next line. Later lines of a text also
  // start at column 12. An option with no text, such as --silent, gets no help line.
  EXPECT_EQ(options_help(table, 12),
            "  --fit N   short label\n"
            "            second line\n"
            "  --much-longer-name\n"
            "            on the next line\n"
            "  -o        a short option\n");
  // The getopt entries skip the row with no long name. The three named rows come back in order,
  // followed by a terminating entry whose name is null, for four entries in all.
  const std::vector<option> entries = getopt_table(table);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_STREQ(entries[1].name, "much-longer-name");
  EXPECT_EQ(entries[0].has_arg, required_argument);
  EXPECT_EQ(entries[2].val, 302);
  EXPECT_EQ(entries[3].name, nullptr);
}

}  // namespace
