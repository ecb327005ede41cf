// Token sequences and echo of the BLIF scanner, as a table of small inputs.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <streambuf>
#include <string>

#include "blif/blifFlexLexer.h"
#include "blif/name_characters.h"
#include "parse_blif.hh"

namespace {

std::string token_name(int token, const char* text) {
  switch (token) {
    case TOKEN_NL:
      return "NL";
    case TOKEN_model:
      return "model";
    case TOKEN_inputs:
      return "inputs";
    case TOKEN_outputs:
      return "outputs";
    case TOKEN_latch:
      return "latch";
    case TOKEN_names:
      return "names";
    case TOKEN_end:
      return "end";
    case TOKEN_ZERO:
      return "0";
    case TOKEN_ONE:
      return "1";
    case TOKEN_indif:
      return "-";
    case TOKEN_ident:
      return std::string("id:") + text;
    default:
      return "?" + std::to_string(token);
  }
}

struct scan_result {
  std::string tokens;  // token names separated by blanks, end of input excluded
  std::string echo;    // what the scanner copied to its output stream
};

scan_result scan_stream(std::istream& in);

scan_result scan(const std::string& text) {
  std::istringstream in(text);
  return scan_stream(in);
}

scan_result scan_stream(std::istream& in) {
  std::ostringstream out;
  auto* lexer = new blifFlexLexer(&in, &out);
  lexer->yyrestart(&in);
  scan_result r;
  for (int i = 0; i < 100000; ++i) {
    int token = lexer->yylex();
    if (token == 0) break;
    if (!r.tokens.empty()) r.tokens += ' ';
    r.tokens += token_name(token, lexer->YYText());
  }
  delete lexer;
  r.echo = out.str();
  return r;
}

struct scanner_case {
  const char* what;
  std::string input;
  const char* tokens;
  std::string echo;
};

TEST(BlifScanner, TokenSequences) {
  const scanner_case cases[] = {
      {"cover block", ".names a b y\n11 1\n.end", "names id:a id:b id:y NL 1 1 1 NL end", ""},
      {"continued header lines", ".inputs a b\\\nc d\\\n.outputs y",
       "inputs id:a id:b id:c id:d outputs id:y", ""},
      {"one continuation missing", ".inputs a b\\\nc d\n.outputs y",
       "inputs id:a id:b id:c id:d NL outputs id:y", ""},
      {"continued .names line", ".names a\\\nb y\n", "names id:a id:b id:y NL", ""},
      {"blank-only line splits runs", ".names a y\n1 1\n   \n0 1\n", "names id:a id:y NL 1 1 NL NL 0 1 NL",
       ""},
      {"empty lines are one run", ".names a y\n1 1\n\n\n0 1\n", "names id:a id:y NL 1 1 NL 0 1 NL", ""},
      {"comment hides the line end", ".names a y # note\n1 1\n", "names id:a id:y 1 1 NL", ""},
      {"comment, empty line, .model", "# c\n\n.model m\n", "model id:m", ""},
      {"empty, comment, empty, .model", "\n# c\n\n.model m", "NL model id:m", ""},
      {".end and one line end", ".end\n", "end", ""},
      {".end, comment line, empty line", ".end\n# c\n\n", "end NL", ""},
      {"comment ignores backslash, keywords and #", "# .names \\ # x\n.end", "end", ""},
      {"end of file inside a comment", ".end # x", "end", ""},
      {"brackets are echoed", "x[0]", "id:x 0", "[]"},
      {"keywords need no delimiter", ".models .ends", "model id:s end id:s", ""},
      {"upper-case keyword", ".MODEL", "id:MODEL", "."},
      {"unknown directive", ".subckt", "id:subckt", "."},
      {"carriage returns echoed", ".names a y\r\n1 1\r\n", "names id:a id:y NL 1 1 NL", "\r\r"},
      {"empty CRLF line is a second run", ".names a y\r\n\r\n1 1\r\n", "names id:a id:y NL NL 1 1 NL",
       "\r\r\r"},
      {"digits outside identifiers", "x2 2x 10", "id:x2 id:x 1 0", "2"},
      {"latch value 2 is echoed", ".latch n r 2\n", "latch id:n id:r", "2"},
      {"identifier characters", "@a_1 _ @", "id:@a_1 id:_ id:@", ""},
      {"form feed, vertical tab, high and NUL bytes", std::string("a\f\v\xff\0b", 6), "id:a id:b",
       std::string("\f\v\xff\0", 4)},
      {"dash is a token, not a name start", "-a", "- id:a", ""},
      {"tabs and blanks", "\t.names \t a\ty\n", "names id:a id:y NL", ""},
  };
  for (const scanner_case& c : cases) {
    SCOPED_TRACE(c.what);
    scan_result r = scan(c.input);
    EXPECT_EQ(r.tokens, c.tokens);
    EXPECT_EQ(r.echo, c.echo);
  }
}

// A stream buffer that holds no characters ahead: every character reaches
// the scanner through LexerInput, one at a time.
class unbuffered_text : public std::streambuf {
 public:
  explicit unbuffered_text(std::string text) : text_(std::move(text)) {}

 protected:
  int_type underflow() override {
    return pos_ < text_.size() ? traits_type::to_int_type(text_[pos_]) : traits_type::eof();
  }
  int_type uflow() override {
    return pos_ < text_.size() ? traits_type::to_int_type(text_[pos_++]) : traits_type::eof();
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

// Characters taken from the stream's buffer in blocks give the same tokens,
// texts and echo as one character at a time, across the scanner's own
// buffer ends too.
TEST(BlifScanner, BlockReadingMatchesOneCharacterReading) {
  const char* pieces[] = {".model", ".names", ".latch", ".end", ".inputs", " ",  "\t",
                          "\n",     "\r\n",   "\\",     "#",    "# c\n",   "a",  "x_1",
                          "0",      "1",      "-",      "[",    "\xff",    ".Z", "\n\n"};
  std::mt19937 random(11);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const std::size_t length = round % 50 == 0 ? 40000 : random() % 200;
    while (text.size() < length) text += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(text.substr(0, 200));
    std::istringstream buffered(text);
    unbuffered_text one_by_one_buffer(text);
    std::istream one_by_one(&one_by_one_buffer);
    const scan_result expected = scan_stream(one_by_one);
    const scan_result actual = scan_stream(buffered);
    ASSERT_EQ(actual.tokens, expected.tokens);
    ASSERT_EQ(actual.echo, expected.echo);
  }
}

TEST(BlifScanner, NewlineModeStartsAtZeroForEachScanner) {
  // A scanner that ended with its mode at 1 does not pass it to the next one.
  EXPECT_EQ(scan(".names y\n").tokens, "names id:y NL");
  EXPECT_EQ(scan("\n.model m").tokens, "model id:m");
}

TEST(BlifScanner, RestartReadsFromTheStart) {
  std::istringstream in(".model m\n.end\n");
  std::ostringstream out;
  blifFlexLexer lexer(&in, &out);
  lexer.yyrestart(&in);
  EXPECT_EQ(lexer.yylex(), TOKEN_model);
  in.clear();
  in.seekg(0);
  lexer.yyrestart(&in);
  EXPECT_EQ(lexer.yylex(), TOKEN_model);
  EXPECT_EQ(lexer.yylex(), TOKEN_ident);
  EXPECT_EQ(lexer.yylex(), TOKEN_end);
  EXPECT_EQ(lexer.yylex(), 0);
}

// LexerError is protected in the scanner class.
struct exposed_lexer : blifFlexLexer {
  using blifFlexLexer::blifFlexLexer;
  using blifFlexLexer::LexerError;
};

TEST(BlifScannerDeathTest, LexerErrorEndsWithStatusTwo) {
  std::istringstream in("");
  std::ostringstream out;
  exposed_lexer lexer(&in, &out);
  EXPECT_EXIT(lexer.LexerError("scanner trouble"), ::testing::ExitedWithCode(2), "^scanner trouble\n$");
}

// A stream buffer whose reading fails: the stream goes bad.
class failing_buffer : public std::streambuf {
 protected:
  int_type underflow() override { throw std::ios_base::failure("read error"); }
};

TEST(BlifScannerDeathTest, BadInputStreamEndsWithStatusTwo) {
  failing_buffer buffer;
  std::istream in(&buffer);
  std::ostringstream out;
  blifFlexLexer lexer(&in, &out);
  lexer.yyrestart(&in);
  EXPECT_EXIT(lexer.yylex(), ::testing::ExitedWithCode(2), "input in flex scanner failed");
}

// The scanner's identifier rule and the character classes the preparse and
// the importer use (name_characters.h) agree on every byte: a byte starts a
// name alone, and continues one after a letter, exactly when they say so.
TEST(BlifScanner, IdentifierRuleAgreesWithNameCharacters) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char c = static_cast<char>(b);
    EXPECT_EQ(scan(std::string(1, c)).tokens == std::string("id:") + c,
              starts_name(static_cast<unsigned char>(b)));
    EXPECT_EQ(scan(std::string("a") + c).tokens == std::string("id:a") + c,
              in_name(static_cast<unsigned char>(b)));
  }
}

}  // namespace
