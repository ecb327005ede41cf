// Byte-exact behaviour of the string helpers, as tables of cases.
#include "util/Stringpp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stoa hands back a new[] array that the caller must delete[]. The case with an embedded NUL
// checks that the copy goes by size, not by the first zero byte. Reading index s.size() checks the
// added terminator.
TEST(Stoa, CopiesBytesAndAddsNul) {
  const std::vector<std::string> cases = {"", "abc", std::string("a\0b", 3)};
  for (const auto& s : cases) {
    char* a = Stoa(s);
    EXPECT_EQ(std::string(a, s.size()), s);
    EXPECT_EQ(a[s.size()], '\0');
    delete[] a;
  }
}

// The expected values show each byte adding (byte - '0') to ten times the total, with only a
// leading '-' taken as a sign. So "12a" gives 100+20+49 = 169, "+5" gives -5*10+5 = -45, and " 1"
// gives -16*10+1 = -159. Past INT_MAX the total wraps modulo 2^32, so "2147483648" becomes INT_MIN
// and "4294967296" becomes 0.
TEST(Stol, ReadsWithoutValidation) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"", 0},
      {"-", 0},
      {"-12", -12},
      {"007", 7},
      {"12a", 169},
      {"+5", -45},
      {"7", 7},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},
      {"4294967296", 0},
      {" 1", -159},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Stol(in), want) << "input '" << in << "'";
}

// A position at or past the end gives an empty tail, as "abc" at 7 and "" at 1 show.
TEST(MyAfter, TailFromPosition) {
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"abc", 3, ""}, {"abc", 7, ""}, {"abc", 0, "abc"}, {"abc", 1, "bc"}, {"", 1, ""}};
  for (const auto& [s, pos, want] : cases) EXPECT_EQ(my_after(s, pos), want) << s << " " << pos;
}

// A length of zero or below gives an empty head, and a length past the end gives the whole string.
TEST(MyBefore, HeadOfLength) {
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"abc", 0, ""}, {"abc", -2, ""}, {"abc", 5, "abc"}, {"abc", 3, "abc"}, {"abc", 2, "ab"}, {"", 3, ""}};
  for (const auto& [s, n, want] : cases) EXPECT_EQ(my_before(s, n), want) << s << " " << n;
}

TEST(NextRecord, SplitsAtFirstSeparator) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"a,b,c", "a", "b,c"}, {",x", "", "x"}, {"x,", "x", ""},
      {"abc", "abc", ""},    {"", "", ""},    {",", "", ""}};
  for (const auto& [s, head, tail] : cases) {
    // rest starts as "junk" so that a case with no separator proves rest is overwritten with the
    // empty tail rather than left alone.
    std::string rest = "junk";
    EXPECT_EQ(next_record(s, ',', rest), head) << s;
    EXPECT_EQ(rest, tail) << s;
  }
}

TEST(NextRecord, SameObjectAsInputAndRest) {
  std::string text = "a,b,c";
  // With text passed as both input and rest, the head must still come back before text is replaced
  // by the tail. The loop stops once text is empty, so "a,b,c" yields exactly three records.
  std::vector<std::string> records{next_record(text, ',', text)};
  while (!text.empty()) records.push_back(next_record(text, ',', text));
  EXPECT_EQ(records, (std::vector<std::string>{"a", "b", "c"}));
}

// Only a dot after the last '/' starts an extension, so "dir.v2/circuit" and "a./b" stay
// unchanged. A backslash is not a separator, so "dir.d\\file" loses everything from its dot
// onwards.
TEST(SupressFilenameExtension, RemovesLastExtensionOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"circuit.blif", "circuit"},
      {"dir/circuit.blif", "dir/circuit"},
      {"dir.v2/circuit", "dir.v2/circuit"},
      {"circuit", "circuit"},
      {"dir/", "dir/"},
      {"", ""},
      {"a.b.c", "a.b"},
      {"a..b", "a..b"},
      {".blif", ""},
      {"x.", "x"},
      {".", ""},
      {"..", "."},
      {"..\\circuit", "..\\circuit"},
      {"file.tar.gz", "file.tar"},
      {"x/y.z", "x/y"},
      {"a/.b", "a/"},
      {"x.y/z", "x.y/z"},
      {"dir.d\\file", "dir"},
      {"a./b", "a./b"},
  };
  for (const auto& [in, want] : cases)
    EXPECT_EQ(supress_filename_extension(in), want) << "input '" << in << "'";
}

}  // namespace
