// Input vectors: the line format, the errors naming source and line, and
// the reproducible random source.
#include "app/run/vector_reader.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

TEST(VectorLine, AcceptsValuesBlanksCommentsAndTheDash) {
  // One case: the line, the circuit's input count, whether the line is a vector, and the values it
  // must append.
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
    // out starts with a sentinel 9 so the test sees that values are appended and nothing is
    // replaced; is_vector starts opposite to the expected answer so the call must write it.
    std::vector<unsigned char> out = {9};
    bool is_vector = !c.is_vector;
    EXPECT_EQ(parse_vector_line(c.line, c.width, out, is_vector), "") << c.line;
    EXPECT_EQ(is_vector, c.is_vector) << c.line;
    std::vector<unsigned char> expected = {9};
    expected.insert(expected.end(), c.values.begin(), c.values.end());
    EXPECT_EQ(out, expected) << c.line;
  }
}

// Columns count every character from 1, blanks included, so the '2' in "0 1 2" is at column 5; a
// byte that is not printable is named by its number, and the counts agree in number ("1 input", "2
// values").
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
    // The sentinel 7 must come back alone, since a refused line appends nothing.
    std::vector<unsigned char> out = {7};
    bool is_vector = true;
    EXPECT_EQ(parse_vector_line(c.line, c.width, out, is_vector), c.reason) << c.line;
    EXPECT_EQ(out, std::vector<unsigned char>{7}) << "a refused line adds nothing: " << c.line;
  }
}

TEST(InputVectors, ReadsEveryVectorLineAsOneReaction) {
  // The comment line and the blank line are skipped, "\r\n" is accepted, and the last line is read
  // without a line end, giving three reactions.
  std::istringstream in("# header\n01\n\n1 1\r\n00");  // the last line has no line end
  input_vectors v;
  ASSERT_EQ(v.read(in, "v.txt", 2), "");
  ASSERT_EQ(v.count(), 3);
  EXPECT_EQ(v.reaction(0)[0], 0);
  EXPECT_EQ(v.reaction(0)[1], 1);
  EXPECT_EQ(v.reaction(1)[0], 1);
  EXPECT_EQ(v.reaction(2)[1], 0);

  // Reading again starts afresh: the three reactions of the first read are gone.
  std::istringstream empty("");
  EXPECT_EQ(v.read(empty, "e", 3), "");
  EXPECT_EQ(v.count(), 0);

  std::istringstream no_inputs("-\n\n-\n");  // a circuit without inputs: two reactions
  EXPECT_EQ(v.read(no_inputs, "n", 0), "");
  EXPECT_EQ(v.count(), 2);
}

TEST(InputVectors, NamesSourceAndLineOfTheFirstBadLine) {
  std::istringstream in("010\n011\n\n01\n");
  input_vectors v;
  EXPECT_EQ(v.read(in, "dir/vectors.txt", 3), "dir/vectors.txt:4: 2 values where the circuit has 3 inputs");
  EXPECT_EQ(v.count(), 0);

  std::istringstream in2("010\n011\n0a1\n");
  EXPECT_EQ(v.read(in2, "standard input", 3), "standard input:3: 'a' at column 2 is not a value 0 or 1");
}

TEST(RandomInputs, SameSeedSameBitsAndBothValuesAppear) {
  // a and b share a seed and must match in every round; c differs by one, and in 20 rounds its
  // bits must differ at least once.
  random_inputs a(42), b(42), c(43);
  std::vector<unsigned char> va(150), vb(150), vc(150);
  std::multiset<int> seen;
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
  // Every bit is 0 or 1, and of the 3000 drawn more than 1200 are of each value.
  EXPECT_EQ(seen.count(0) + seen.count(1), seen.size());
  EXPECT_GT(seen.count(0), 1200U);  // about half of 3000
  EXPECT_GT(seen.count(1), 1200U);

  // The generator is fixed: these are its first bits for seed 1, on every machine.
  random_inputs one(1);
  std::vector<unsigned char> first(16);
  one.next(first.data(), 16);
  std::string bits;
  for (auto x : first) bits += static_cast<char>('0' + x);
  // The expected string pins the generator itself, so any change to how bits are drawn fails here.
  EXPECT_EQ(bits, "1000001100111010");  // low bits of 0x910a2dec89025cc1
}

}  // namespace
