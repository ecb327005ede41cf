// Input vectors: the line format, the errors naming source and line, and
// the reproducible random source.
#include "app/run/vector_reader.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

// parse_vector_line appends the line's values after what out already holds, so the leading 9 must
// survive. is_vector starts as the opposite of the wanted answer, which shows that each case
// writes it. Spaces, tabs and carriage returns are skipped anywhere, even between digits, and #
// ends the line. A line holding nothing else is no vector. With no inputs a lone - is a vector of
// no values, while an empty line is still no vector.
TEST(VectorLine, AcceptsValuesBlanksCommentsAndTheDash) {
  struct good {
    std::string line;
    int width;
    bool is_vector;
    std::vector<unsigned char> values;
  };
  const std::vector<good> cases = {
      {"0101", 4, true, {0, 1, 0, 1}},
      {"0 1\t0 1", 4, true, {0, 1, 0, 1}},
      {"  1  ", 1, true, {1}},
      {"110\r", 3, true, {1, 1, 0}},
      {"1\r1", 2, true, {1, 1}},
      {"01 # reset released", 2, true, {0, 1}},
      {"", 2, false, {}},
      {"  \t\r", 2, false, {}},
      {"# only a comment: 0101", 4, false, {}},
      {"-", 0, true, {}},
      {" - # tick", 0, true, {}},
      {"", 0, false, {}},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> out = {9};
    bool is_vector = !c.is_vector;
    EXPECT_EQ(parse_vector_line(c.line, c.width, out, is_vector), "") << c.line;
    EXPECT_EQ(is_vector, c.is_vector) << c.line;
    std::vector<unsigned char> expected = {9};
    expected.insert(expected.end(), c.values.begin(), c.values.end());
    EXPECT_EQ(out, expected) << c.line;
  }
}

// Columns count from 1 over every character, spaces included, so the 2 in "0 1 2" is at column 5.
// A byte that is not printable is named by its number. With no inputs, a second dash gets a hint
// that a lone - requests a reaction.
TEST(VectorLine, RefusesWrongWidthAndOtherCharacters) {
  struct bad {
    std::string line;
    int width;
    std::string reason;
  };
  const std::vector<bad> cases = {
      {"010", 4, "3 values where the circuit has 4 inputs"},
      {"01011", 4, "5 values where the circuit has 4 inputs"},
      {"1", 0, "1 value where the circuit has 0 inputs"},
      {"11", 1, "2 values where the circuit has 1 input"},
      {"01x1", 4, "'x' at column 3 is not a value 0 or 1"},
      {"0 1 2", 3, "'2' at column 5 is not a value 0 or 1"},
      {"01-", 3, "'-' at column 3 is not a value 0 or 1"},
      {"0,1", 2, "',' at column 2 is not a value 0 or 1"},
      {std::string("0\x01") + "1", 2, "byte 1 at column 2 is not a value 0 or 1"},
      {"--", 0,
       "'-' at column 2 is not a value 0 or 1 (the circuit has no inputs: \"-\" requests a reaction)"},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> out = {7};
    bool is_vector = true;
    EXPECT_EQ(parse_vector_line(c.line, c.width, out, is_vector), c.reason) << c.line;
    EXPECT_EQ(out, std::vector<unsigned char>{7}) << "a refused line adds nothing: " << c.line;
  }
}

// Reads every reaction of text: its values as "01" strings, a "|" and its
// expected values when it carries some; then the error, if any.
std::vector<std::string> reactions_of(const std::string& text, int width, int expected_width = 0) {
  std::istringstream in(text);
  vector_source v(in, "v.txt", width, expected_width);
  std::vector<std::string> seen;
  // next skips blank and comment lines and delivers one vector line per call. It returns false at
  // the end of input or at the first bad line, whose message is then held in error().
  while (v.next()) {
    std::string r;
    for (int i = 0; i < v.width(); ++i) r += static_cast<char>('0' + v.values()[i]);
    // checks is true only for a line with expected values after '|', and line counts from 1.
    // Expected values come back as 0 or 1, 2 for x and 3 for -, so "1 -" shows as 13 and "x0" as
    // 20.
    if (v.checks()) {
      r += "|" + std::to_string(v.line()) + ":";
      for (int i = 0; i < expected_width; ++i) r += static_cast<char>('0' + v.expected()[i]);
    }
    seen.push_back(r);
  }
  if (!v.error().empty()) seen.push_back(v.error());
  return seen;
}

TEST(VectorSource, ReadsEveryVectorLineAsOneReactionThenTheFirstBadLine) {
  struct source_case {
    const char* what;
    std::string text;
    int width, expected_width;
    std::vector<std::string> reactions;
  };
  // Good lines before a bad one are delivered first, and the error names the source and the line,
  // as v.txt:4. A line of exactly 16777216 bytes before its newline is read, while one byte more
  // is refused.
  const std::vector<source_case> cases = {
      {"lines, blanks, comments, no last line end", "# header\n01\n\n1 1\r\n00", 2, 0, {"01", "11", "00"}},
      {"nothing", "", 3, 0, {}},
      {"no inputs: the dash", "-\n\n-\n", 0, 0, {"", ""}},
      {"expected values, '-' for any, x for unknown",
       "1 | 1 -\n0\n1|x0 # c\n",
       1,
       2,
       {"1|1:13", "0", "1|3:20"}},
      {"a bad line after good ones: they come first",
       "010\n011\n\n01\n111\n",
       3,
       0,
       {"010", "011", "v.txt:4: 2 values where the circuit has 3 inputs"}},
      {"a bad value", "010\n0a1\n", 3, 0, {"010", "v.txt:2: 'a' at column 2 is not a value 0 or 1"}},
      {"expected values without a vector",
       "# a\n|1\n",
       1,
       1,
       {"v.txt:2: expected values after '|' without a vector"}},
      {"too few expected values", "1|1\n", 1, 2, {"v.txt:1: 1 expected value where 2 values are printed"}},
      {"a bad expected value",
       "1|y\n",
       1,
       1,
       {"v.txt:1: 'y' after '|' is not an expected value 0, 1, x or -"}},
      {"a line past the bound",
       "1\n" + std::string((1u << 24) + 1, ' ') + "\n1\n",
       1,
       0,
       {"1", "v.txt:2: a line longer than 16777216 bytes"}},
      {"a line at the bound", std::string((1u << 24) - 1, ' ') + "1\n", 1, 0, {"1"}},
  };
  for (const source_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(reactions_of(c.text, c.width, c.expected_width), c.reactions);
  }
}

// A named file over five inputs: a (input 4), the bus b[2:0] (inputs 0, 1,
// 2, high first), the one-bit bus c (input 3); printed: the bus p[3:0] with
// its bit 1 missing, then the single signal s.
TEST(VectorSource, NamedFilesEveryNotationAndEveryErrorWithItsColumn) {
  vector_names names;
  // find_input fills a column with the name's input numbers, high bit first, and whether it is a
  // bus, and returns false for an unknown name. Inputs that no named column covers read as 0.
  names.find_input = [](const std::string& name, named_column& column) {
    if (name == "a")
      column = {{4}, false};
    else if (name == "b" || name == "b[2:0]")
      column = {{0, 1, 2}, true};
    else if (name == "c")
      column = {{3}, true};
    else
      return false;
    return true;
  };
  // p covers 10, 11, a missing bit marked -1, then 12, and s covers 13. The four expected slots
  // are therefore p's three present bits and then s: "0xb 1" is p = 1011, bit 1 dropped to 101,
  // then 1, giving 1011.
  names.printed = {{{10, 11, -1, 12}, true}, {{13}, false}};
  auto read = [&](const std::string& text) {
    std::istringstream in(text);
    vector_source v(in, "n.txt", 5, 4, &names);
    std::vector<std::string> seen;
    while (v.next()) {
      std::string r;
      for (int i = 0; i < 5; ++i) r += static_cast<char>('0' + v.values()[i]);
      if (v.checks()) {
        r += "|" + std::to_string(v.line()) + ":";
        for (int i = 0; i < 4; ++i) r += static_cast<char>('0' + v.expected()[i]);
      }
      seen.push_back(r);
    }
    if (!v.error().empty()) seen.push_back(v.error());
    return seen;
  };
  struct named_case {
    const char* what;
    std::string text;
    std::vector<std::string> reactions;
  };
  // After "@ b a", the line "0x5 1" puts 101 in inputs 0 to 2 and 1 in input 4, with c left at 0,
  // giving 10101. A decimal 2 for the one-bit a reads as x, as " x\t2" shows with 22202.
  const std::vector<named_case> cases = {
      {"any order, every notation; inputs not named are 0",
       "@ b a  # names\n0x5 1\n0b011 0\n6 x\n x\t2\n\n# c\n",
       {"10101", "01100", "11002", "22202"}},
      {"a bus by its full name, a one-bit bus", "@ c b[2:0]\n1 0\n", {"00010"}},
      {"expected values: a bus with a missing bit left out, '-' for any",
       "@ a\n1 | 0xb 1\n0 | - x\n1 | 0b1x01 0 # c\n1|x -\n",
       {"00001|2:1011", "00000|3:3332", "00001|4:1210", "00001|5:2223"}},
      {"plain file: no '@' line", "01011\n", {"01011"}},
      {"an unknown name", "@ a zz\n", {"n.txt:1:5: no input or bus of inputs is named zz"}},
      {"a name given twice", "@ a b a\n", {"n.txt:1:7: a is named twice"}},
      {"the same bits by two names", "@ b b[2:0]\n", {"n.txt:1:5: b[2:0] is named twice"}},
      {"no names", "@ # none\n", {"n.txt:1:1: '@' names no input"}},
      {"too wide for its bus", "@ a b\n1 3\n1 8\n", {"01101", "n.txt:3:3: '8' is too wide for 3 bits"}},
      {"a bad bus notation",
       "@ a b\n0 0x\n",
       {"n.txt:2:3: '0x' is not a bus value (0x.., 0b.., a decimal number or x)"}},
      {"a bad bit", "@ b a\n1 y\n", {"n.txt:2:3: 'y' is not a value 0, 1 or x"}},
      {"too many values", "@ a\n1 0 # c\n", {"n.txt:2:3: 2 values where the first line names 1"}},
      {"too few values", "@ a b\n1 | 0 1\n", {"n.txt:2:3: 1 value where the first line names 2"}},
      {"too few expected values",
       "@ a\n1 | 0\n",
       {"n.txt:2:6: 1 value after '|' where 2 columns are printed"}},
      {"too many expected values",
       "@ a\n1 | 0 1 1\n",
       {"n.txt:2:9: 3 values after '|' where 2 columns are printed"}},
      {"a bad expected value", "@ a\n1 | 0x10 1\n", {"n.txt:2:5: '0x10' is too wide for 4 bits"}},
      {"comments and blank lines before the '@' line", "# reset, then a load\n\n  @ a\n1\n", {"00001"}},
      {"'@' after a vector",
       "01011\n @ a\n",
       {"01011", "n.txt:2:2: '@' names the columns once, before the first vector"}},
      {"'@' twice",
       "@ a\n1\n@ b\n",
       {"00001", "n.txt:3:1: '@' names the columns once, before the first vector"}},
  };
  // A column points at the offending word, or, when values are too few, at where the next one
  // would start. For "1 | 0" that is column 6, just past the line's five characters.
  for (const named_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(c.text), c.reactions);
  }
  // The check of a whole file reads it the same way.
  std::istringstream bad("@ a\n1\n1 1\n");
  std::int64_t count = -1;
  EXPECT_EQ(check_vector_lines(bad, "n.txt", 5, 4, count, &names),
            "n.txt:3:3: 2 values where the first line names 1");
}

TEST(VectorSource, ChecksAWholeStreamKeepingNothing) {
  std::istringstream good("1\n0\n# c\n1\n");
  std::int64_t count = -1;
  // count becomes the number of vector lines, 3 here, because the comment line is not one.
  EXPECT_EQ(check_vector_lines(good, "v", 1, 0, count), "");
  EXPECT_EQ(count, 3);
  std::istringstream bad("1\n0\n10\n");
  EXPECT_EQ(check_vector_lines(bad, "v", 1, 0, count), "v:3: 2 values where the circuit has 1 input");
}

TEST(RandomInputs, SameSeedSameBitsAndBothValuesAppear) {
  random_inputs a(42), b(42), c(43);
  std::vector<unsigned char> va(150), vb(150), vc(150);
  std::multiset<int> seen;
  // Two generators seeded with 42 must agree on each of 20 draws of 150 values, while one seeded
  // with 43 must differ somewhere. Every value must be 0 or 1.
  bool differs = false;
  for (int r = 0; r < 20; ++r) {
    a.next(va.data(), 150);
    b.next(vb.data(), 150);
    c.next(vc.data(), 150);
    EXPECT_EQ(va, vb);
    differs = differs || va != vc;
    for (auto x : va) seen.insert(x);
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(seen.count(0) + seen.count(1), seen.size());
  EXPECT_GT(seen.count(0), 1200U);  // about half of 3000
  EXPECT_GT(seen.count(1), 1200U);

  // The generator is fixed: these are its first bits for seed 1, on every machine.
  random_inputs one(1);
  std::vector<unsigned char> first(16);
  one.next(first.data(), 16);
  std::string bits;
  for (auto x : first) bits += static_cast<char>('0' + x);
  EXPECT_EQ(bits, "1000001100111010");  // low bits of 0x910a2dec89025cc1
}

}  // namespace
