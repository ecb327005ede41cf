// The whole reader on small files: trace log, syntax errors, refusals of
// the preparse, latch values and the declared classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "blif/class_blif_parser.h"
#include "tests/blif/blif_reader_fixture.h"
#include "wood/Bddexpression.h"

namespace {

// A regular expression matching exactly the given text.
std::string literal(const std::string& text) {
  std::string re = "^";
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
    re += c;
  }
  return re + "$";
}

TEST(BlifReader, TraceOfTheSmallestCircuit) {
  blif_read r = read_blif_text(".model m\n.names y\n1\n.end\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.trace,
            "6 --> m\n"
            "19 --> nom circuit\n"
            "2 --> definition nom declaration\n"
            "3 --> definition liste inputs vide\n"
            "4 --> definition liste output vide\n"
            "7 --> equation booleenne gen seule\n"
            "6 --> y\n"
            "5 --> creation liste ident\n"
            "11 --> def declaration bool\n"
            "18,2 --> operateur ``1 logique''\n"
            "17 -->  liste de var a 1 element\n"
            "16 --> produit\n"
            "15 --> premier produit\n"
            "10 --> def equation bool\n"
            "8 --> equation boolenne\n"
            "7,2 --> ajout equation gen liste\n"
            "1 --> definition finale\n");
  EXPECT_EQ(r.err, "preparsing file ...\nparsing terminated ...\n");
  EXPECT_EQ(r.model, "m");
  ASSERT_NE(r.automaton, nullptr);
}

TEST(BlifReader, TraceWithoutTraceMode) {
  blif_read r = read_blif_text(".model m\n.names y\n1\n.end\n", 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.trace, "");
}

TEST(BlifReader, EchoedCharactersInterleaveWithTraceLines) {
  // The 2 is echoed while the scanner looks for the token after the row's 1.
  blif_read r =
      read_blif_text(".model m\r\n.inputs a\n.outputs y\n.latch y r 1\n.names a r y\n1- 1 2\n-1 1\n.end\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.trace,
            "6 --> m\n"
            "19 --> nom circuit\n"
            "2 --> definition nom declaration\n"
            "\r6 --> a\n"
            "5 --> creation liste ident\n"
            "3,2 --> definition liste inputs\n"
            "6 --> y\n"
            "5 --> creation liste ident\n"
            "4,2 --> definition liste output\n"
            "7 --> equation booleenne gen seule\n"
            "6 --> y\n"
            "12 --> def var suivante\n"
            "6 --> r\n"
            "13 --> def var actuelle\n"
            "14,2 --> valeur initiale 1\n"
            "9 --> def equation latch\n"
            "8 --> equation de latch\n"
            "7,2 --> ajout equation gen liste\n"
            "6 --> a\n"
            "5 --> creation liste ident\n"
            "6 --> r\n"
            "5,2 --> ajout ident liste\n"
            "6 --> y\n"
            "5,2 --> ajout ident liste\n"
            "11 --> def declaration bool\n"
            "18,2 --> operateur ``1 logique''\n"
            "17 -->  liste de var a 1 element\n"
            "18,3 --> indiferent detecte :\n"
            "17,2 -->  add var liste\n"
            "18,2 --> operateur ``1 logique''\n"
            "17,2 -->  add var liste\n"
            "216 --> produit\n"
            "15 --> premier produit\n"
            "18,3 --> indiferent detecte :\n"
            "17 -->  liste de var a 1 element\n"
            "18,2 --> operateur ``1 logique''\n"
            "17,2 -->  add var liste\n"
            "18,2 --> operateur ``1 logique''\n"
            "17,2 -->  add var liste\n"
            "16 --> produit\n"
            "15,2 --> OR produit\n"
            "10 --> def equation bool\n"
            "8 --> equation boolenne\n"
            "7,2 --> ajout equation gen liste\n"
            "1 --> definition finale\n");
}

struct syntax_case {
  const char* where;
  const char* text;
  const char* message;
};

TEST(BlifReader, SyntaxErrors) {
  const syntax_case cases[] = {
      {"start of file", ".inputs a\n.model m\n.end\n",
       "syntax error, unexpected TOKEN_inputs, expecting TOKEN_model"},
      {"after .model", ".model\n.end\n", "syntax error, unexpected TOKEN_end, expecting TOKEN_ident"},
      {"after .inputs", ".model m\n.inputs\n.outputs y\n.end\n",
       "syntax error, unexpected TOKEN_outputs, expecting TOKEN_ident"},
      {"after .outputs", ".model m\n.outputs\n.end\n",
       "syntax error, unexpected TOKEN_end, expecting TOKEN_ident"},
      {"after .names", ".model m\n.names\n1\n.end\n",
       "syntax error, unexpected TOKEN_NL, expecting TOKEN_ident"},
      {"after .latch", ".model m\n.latch\n.end\n",
       "syntax error, unexpected TOKEN_end, expecting TOKEN_ident"},
      {"after the next-state name", ".model m\n.latch n\n.end\n",
       "syntax error, unexpected TOKEN_end, expecting TOKEN_ident"},
      {"no .end", ".model m\n.names y\n1\n",
       "syntax error, unexpected $end, expecting TOKEN_latch or TOKEN_names or TOKEN_end"},
      {".outputs before .inputs", ".model m\n.outputs y\n.inputs a\n.end\n",
       "syntax error, unexpected TOKEN_inputs, expecting TOKEN_latch or TOKEN_names or TOKEN_end"},
      {"second line-end run after a directive", ".model m\n\n\n.inputs a\n  \n.end\n",
       "syntax error, unexpected TOKEN_NL, expecting TOKEN_latch or TOKEN_names or TOKEN_end"},
      {"blank-only line in a cover", ".model m\n.names y\n1\n   \n1\n.end\n",
       "syntax error, unexpected TOKEN_NL, expecting TOKEN_latch or TOKEN_names or TOKEN_end"},
      {"latch without initial value", ".model m\n.latch n r\n.names n\n1\n.end\n",
       "syntax error, unexpected TOKEN_names, expecting TOKEN_ZERO or TOKEN_ONE"},
      {"latch initial value 2", ".model m\n.latch n r 2\n.end\n",
       "syntax error, unexpected TOKEN_end, expecting TOKEN_ZERO or TOKEN_ONE"},
      {"comment hides the .names line end", ".model m\n.names a y # note\n1 1\n.end\n",
       "syntax error, unexpected TOKEN_ONE, expecting TOKEN_NL"},
      {"name inside a cover row", ".model m\n.names a y\n1 a\n.end\n",
       "syntax error, unexpected TOKEN_ident, expecting TOKEN_NL"},
      {"directive inside a cover row", ".model m\n.names a y\n1 1 .end\n",
       "syntax error, unexpected TOKEN_end, expecting TOKEN_NL"},
      {"token after .end", ".model m\n.end\n.end\n", "syntax error, unexpected TOKEN_end, expecting $end"},
      {"second run after .end", ".model m\n.end\n# c\n\n",
       "syntax error, unexpected TOKEN_NL, expecting $end"},
      {"unknown directive", ".model m\n.subckt x\n.end\n",
       "syntax error, unexpected TOKEN_ident, expecting TOKEN_latch or TOKEN_names or TOKEN_end"},
  };
  for (const syntax_case& c : cases) {
    SCOPED_TRACE(c.where);
    blif_read r = read_blif_text(c.text);
    EXPECT_EQ(r.status, 1);
    // Before the message only "preparsing file ..." lines; "parsing terminated ..." only when
    // .end was reduced.
    std::string err = r.err;
    std::string message = std::string(c.message) + "\n";
    ASSERT_GE(err.size(), message.size());
    EXPECT_EQ(err.substr(err.size() - message.size()), message);
  }
}

TEST(BlifReader, TokenAfterEndFailsAfterTheAutomatonWasBuilt) {
  blif_read r = read_blif_text(".model m\n.end\nx\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.automaton, nullptr);
  EXPECT_EQ(r.err,
            "preparsing file ...\npreparsing file ...\nparsing terminated ...\n"
            "syntax error, unexpected TOKEN_ident, expecting $end\n");
}

TEST(BlifReader, ModelAndEndOnly) {
  blif_read r = read_blif_text(".model m\n.end\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "preparsing file ...\nparsing terminated ...\n");
  b_automaton* a = r.automaton;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->nb_inputs(), 0);
  EXPECT_EQ(a->nb_outputs(), 0);
  EXPECT_EQ(a->nb_state_vars(), 0);
  EXPECT_EQ(a->nb_locals(), 0);
  EXPECT_EQ(a->wood_associee()->exp_number(), 0);
}

TEST(BlifReader, DeclaredClassesAndLatchValues) {
  blif_read r = read_blif_text(
      ".model m\n.inputs b a\n.outputs z\n"
      ".names a r2 t\n11 1\n"
      ".latch n2 r2 1\n.latch n1 r1 0\n.latch n3 r3 1\n"
      ".names t n2\n1 1\n.names r2 n1\n0 1\n.names r1 n3\n1 1\n.names t r3 b z\n1-1 1\n"
      ".end\n");
  ASSERT_EQ(r.status, 0);
  b_autom_dec* d = r.declarations;
  // Registers in .latch order, then next-state names, inputs, outputs, locals.
  const char* order[] = {"r2", "r1", "r3", "n2", "n1", "n3", "a", "b", "z", "t"};
  for (long i = 0; i < 10; ++i) EXPECT_EQ(d->ident_associe(order[i]), i) << order[i];
  b_automaton* a = r.automaton;
  EXPECT_EQ(a->nb_state_vars(), 3);
  EXPECT_EQ(a->nb_inputs(), 2);
  EXPECT_EQ(a->nb_outputs(), 1);
  EXPECT_EQ(a->nb_locals(), 1);
  EXPECT_EQ(a->initial_values[0], 1);
  EXPECT_EQ(a->initial_values[1], 0);
  EXPECT_EQ(a->initial_values[2], 1);
  EXPECT_EQ(truth_table(r.declarations, "z", {"t", "r3", "b"}), "00000101");
}

TEST(BlifReader, RegisterThatIsAlsoAnOutput) {
  // A register read as an output: its output slot follows the register.
  blif_read r =
      read_blif_text(".model m\n.inputs a\n.outputs q\n.latch d q 0\n.names a q d\n10 1\n01 1\n.end\n");
  ASSERT_EQ(r.status, 0);
  b_automaton* a = r.automaton;
  EXPECT_EQ(a->nb_state_vars(), 1);
  EXPECT_EQ(a->nb_outputs(), 1);
  EXPECT_EQ(a->nom_output(0), "q");
  EXPECT_EQ(truth_table(r.declarations, "d", {"a", "q"}), "0110");
}

TEST(BlifReader, NamesInTwoClassesAreSimulated) {
  // q1, q2: a shift register loading the input a, q2 also an output;
  // r1, r2: two registers loading one signal d.
  blif_read r = read_blif_text(
      ".model m\n.inputs a\n.outputs q2\n.latch a q1 0\n.latch q1 q2 0\n"
      ".latch d r1 0\n.latch d r2 1\n.names a d\n0 1\n.end\n",
      0);
  ASSERT_EQ(r.status, 0) << r.err;
  b_automaton* a = r.automaton;
  ASSERT_EQ(a->nb_state_vars(), 4);
  ASSERT_EQ(a->nb_inputs(), 1);
  ASSERT_EQ(a->nb_outputs(), 1);
  ASSERT_TRUE(a->sort().empty());
  const long v = a->wood_associee()->Nb_bdd_vars();
  std::vector<int> current(v), next(v);
  a->etat_init(current.data());
  const int input = 2 * 4, output = 2 * 4 + 1;
  std::string outputs, registers;
  for (int value : {1, 0, 1}) {
    current[input] = value;
    ASSERT_EQ(a->evaluation_etat_suivant(current.data(), 0, next.data()), 1);
    outputs += static_cast<char>('0' + next[output]);
    for (int i = 0; i < 4; ++i) registers += static_cast<char>('0' + next[i]);
    registers += ' ';
    current.swap(next);
  }
  EXPECT_EQ(outputs, "001");
  EXPECT_EQ(registers, "1000 0111 1000 ");
}

TEST(BlifReader, TwoBlocksForOneSignalKeepTheSecond) {
  blif_read r = read_blif_text(".model m\n.inputs a\n.outputs y\n.names a y\n1 1\n.names a y\n0 1\n.end\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(truth_table(r.declarations, "y", {"a"}), "10");
}

TEST(BlifReader, UndefinedNameGetsNoEquationAndNoMessage) {
  blif_read r = read_blif_text(".model m\n.inputs a\n.outputs y z\n.names a t y\n11 1\n.end\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "preparsing file ...\nparsing terminated ...\n");
  EXPECT_EQ(truth_table(r.declarations, "z", {}), "");
  EXPECT_EQ(truth_table(r.declarations, "t", {}), "");
}

// Fatal paths: run in a child process.

TEST(BlifReaderDeathTest, InputsAndOutputsMustBeApart) {
  EXPECT_EXIT(read_blif_text(".model m\n.inputs a b\n.outputs b c\n.end\n", 1, false),
              ::testing::ExitedWithCode(1),
              literal("preparsing file ...\n"
                      "PARSING ERROR: sets of inputs and outputs are not exclusive !\n"
                      " --> Found Signal(s): {b}\n\n"
                      "preparsing of blif file failed ! aborting ...\n"));
  EXPECT_EXIT(read_blif_text(".model m\n.inputs a b c\n.outputs b a\n.end\n", 1, false),
              ::testing::ExitedWithCode(1), "\n --> Found Signal\\(s\\): \\{a,b\\}\n\n");
}

TEST(BlifReaderDeathTest, RegisterGivenByTwoLatches) {
  EXPECT_EXIT(
      read_blif_text(".model m\n.latch n r 0\n.latch k r 1\n.names n\n1\n.names k\n0\n.end\n", 1, false),
      ::testing::ExitedWithCode(1),
      literal("preparsing file ...\n"
              "PARSING ERROR: registers given by more than one .latch line !\n"
              " --> Found Signal(s): {r}\n\n"
              "preparsing of blif file failed ! aborting ...\n"));
}

TEST(BlifReaderDeathTest, RegisterThatIsAlsoAnInput) {
  EXPECT_EXIT(read_blif_text(".model m\n.inputs a r\n.latch a r 0\n.end\n", 1, false),
              ::testing::ExitedWithCode(1),
              literal("preparsing file ...\n"
                      "PARSING ERROR: registers that are also inputs !\n"
                      " --> Found Signal(s): {r}\n\n"
                      "preparsing of blif file failed ! aborting ...\n"));
}

// The reader's passes one by one, as read_blif runs them for a regular
// file, so that the file can go away between the open and the preparse by
// name (read_blif would see it gone and read the stream once instead).
// Nothing is released (the program ends inside it in the tests below).
void read_from(const std::string& file_name, std::istream* in, std::ostream* trace) {
  auto* reader = new class_blif_parser();
  reader->lexer = new blifFlexLexer(in, trace);
  reader->preparse(file_name.c_str());
  reader->lexer->yyrestart(in);
  reader->parse(trace, 1);
}

std::string file_text(const std::string& name) {
  std::ifstream in(name);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(BlifReaderDeathTest, PreparseThatCannotOpenItsFile) {
  auto run = [] {
    std::string name = write_blif_file(".model m\n.end\n");
    auto* in = new std::ifstream(name);
    auto* trace = new std::ostringstream;
    std::remove(name.c_str());
    read_from(name, in, trace);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1),
              "^PARSING ERROR: cannot read file .*quillet_blif_.*\\.blif !\n"
              "preparsing of blif file failed ! aborting \\.\\.\\.\n$");
}

struct declared_name_case {
  const char* declarations;  // between .model and .end
  const char* refusal;       // after "PARSING ERROR: FILE, "; empty: accepted
};

// A declared name, or a name on a .names line, that the scanner would read
// as another name (or as two) would wire the circuit to other signals, or
// to none: refused by the preparse, with the name and the character. Words
// in comments and characters dropped outside names stay as they are; words
// the grammar refuses with a syntax error are left to it.
TEST(BlifReaderDeathTest, NamesTheScannerCutsDifferently) {
  const declared_name_case cases[] = {
      {".inputs a b a.b\n.outputs y\n.names a.b y\n1 1\n", "line 2: input a.b holds the character '.'"},
      {".inputs a a\xc3\xa9\n.outputs y\n.names a\xc3\xa9 y\n1 1\n",
       "line 2: input a\xc3\xa9 holds the character '\xc3\xa9'"},
      {".inputs a\n.outputs y[0]\n", "line 3: output y[0] holds the character '['"},
      {".inputs a\n.latch a r[0] 1\n", "line 3: register r[0] holds the character '['"},
      {".inputs a\n.latch a.b r 1\n", "line 3: next-state name a.b holds the character '.'"},
      {".inputs a b\\\n c\n", "line 2: input b\\ holds the character '\\'"},
      {".inputs a 2b\n", "line 2: input 2b holds the character '2'"},
      {".inputs a#b c\n", "line 2: input a#b holds the character '#'"},
      {".inputs a\x01z\n", "line 2: input a\\x01z holds the character '\\x01'"},
      {".inputs a\xff\n", "line 2: input a\xff holds the character '\\xff'"},
      // Locals, as synthesis tools name them: read as abc and n5, names of
      // no signal; or as two inputs.
      {".inputs a\n.outputs y\n.names a $abc$n5\n1 1\n.names $abc$n5 y\n1 1\n",
       "line 4: local $abc$n5 holds the character '$'"},
      {".inputs a b\n.outputs y\n.names a$b y\n1 1\n", "line 4: local a$b holds the character '$'"},
      {".inputs a\n.outputs y\n.names a \\\n\n t.1 y\n1 1\n", "line 6: local t.1 holds the character '.'"},
      // A comment hides the line end of a .names line: its names go on.
      {".inputs a\n.outputs y\n.names a # t\n$abc$n5\n1 1\n.names $abc$n5 y\n1 1\n",
       "line 5: local $abc$n5 holds the character '$'"},
      // Kept as they are: words in comments, carriage returns.
      {".inputs a # the inputs, a.b and r[0]\n.outputs y\n.names a y\n1 1\n", ""},
      {"# .inputs x.y\n.inputs a b\r\n.outputs y\r\n.names a b y\r\n11 1\r\n", ""},
      {".inputs _x @y z9\n.outputs w\n.names _x @y z9 w\n111 1\n", ""},
      {".inputs a\n.outputs y\n.names a # from $abc$n5\ny\n1 1\n", ""},
  };
  for (const declared_name_case& c : cases) {
    SCOPED_TRACE(c.declarations);
    const std::string text = std::string(".model m\n") + c.declarations + ".end\n";
    if (*c.refusal == '\0') {
      EXPECT_EQ(read_blif_text(text).status, 0);
      continue;
    }
    std::string expected =
        std::string(c.refusal) +
        ", but names may hold only letters, digits, @ and _ (and not begin with a digit) !\n"
        "preparsing of blif file failed ! aborting ...\n";
    for (std::size_t at = 0; (at = expected.find_first_of("\\[].()$", at)) != std::string::npos; at += 2)
      expected.insert(at, "\\");
    EXPECT_EXIT(read_blif_text(text, 1, false), ::testing::ExitedWithCode(1),
                "^preparsing file \\.\\.\\.\nPARSING ERROR: [^ ]*\\.blif, " + expected + "$");
  }
  // Left to the grammar: a cover value or a directive where a name stands.
  EXPECT_EQ(read_blif_text(".model m\n.inputs a 1b\n.end\n").status, 1);
  EXPECT_EQ(read_blif_text(".model m\n.latch n\n.end\n").status, 1);
  EXPECT_EQ(read_blif_text(".model m\n.inputs a\n.outputs y\n.names a y\n1 1\n$abc$n5\n.end\n").status, 1);
}

// A word the preparse passes over (the model's name, a word before .model)
// in which the scanner reads a directive: the scanner would open a block or
// a declaration the preparse never saw. Refused where the directive starts;
// a name the scanner merely cuts there stays as before (the grammar reads
// its last part or refuses it).
TEST(BlifReaderDeathTest, DirectivesHiddenInWordsThePreparsePassesOver) {
  struct hidden_case {
    const char* text;
    const char* error;  // the whole error stream, a regular expression
  };
  const hidden_case cases[] = {
      {".model utfz.names$% III y\n1 1\n.end\n",
       "^preparsing file \\.\\.\\.\nPARSING ERROR: [^ ]*\\.blif, line 1: model name utfz\\.names\\$% holds "
       "\"\\.names\", which is read as a directive !\npreparsing of blif file failed ! aborting "
       "\\.\\.\\.\n$"},
      {".model a.inputs b\n.outputs y\n.names b y\n1 1\n.end\n",
       "PARSING ERROR: [^ ]*\\.blif, line 1: model name a\\.inputs holds \"\\.inputs\", which is read as a "
       "directive !\n"},
      {"$.model m\n.inputs a\n.outputs y\n.names a y\n1 1\n.end\n",
       "PARSING ERROR: [^ ]*\\.blif, line 1: the word \\$\\.model before \\.model holds \"\\.model\", which "
       "is "
       "read as a directive !\n"},
      // Past the first line of a block, where the preparse reads rows, and
      // in a .latch line's initial value.
      {".model m\n.inputs a\n.outputs y\n.names a y\n1 1\n.names\x01 a z\n1 1\n.end\n",
       "PARSING ERROR: [^ ]*\\.blif, line 6: the word \\.names\\\\x01 in a \\.names block holds "
       "\"\\.names\", "
       "which is read as a directive !\n"},
      {".model m\n.inputs a\n.outputs y\n.names a y\n1.names a z\n.end\n",
       "line 5: the word 1\\.names in a \\.names block holds \"\\.names\""},
      {".model m\n.inputs a\n.outputs y\n.latch a r 0.names r y\n1 1\n.end\n",
       "line 4: the initial value 0\\.names of a \\.latch line holds \"\\.names\""},
  };
  for (const hidden_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EXIT(read_blif_text(c.text, 1, false), ::testing::ExitedWithCode(1), c.error);
  }
  EXPECT_EQ(read_blif_text(".model 74ls00\n.inputs a\n.outputs y\n.names a y\n1 1\n.end\n").status, 0);
  EXPECT_EQ(read_blif_text(".model m#x.names a y\n.inputs a\n.outputs y\n.names a y\n1 1\n.end\n").status, 0);
  EXPECT_EQ(read_blif_text(".model a.b\n.inputs a\n.outputs y\n.names a y\n1 1\n.end\n").status, 1);
}

// The register check of the grammar stays for a register that the
// scanner meets in another place than the preparse (here the preparse
// takes "#" as the register; the scanner skips the comment).
TEST(BlifReaderDeathTest, LatchOnANameTheScannerReadsElsewhere) {
  EXPECT_EXIT(read_blif_text(".model m\n.inputs a x\n.latch a # r\nx 0\n.end\n", 1, false),
              ::testing::ExitedWithCode(1),
              "error in blif definition about x latch: not a declared register\n$");
}

TEST(BlifReaderDeathTest, TraceLogIsCompleteWhenTheProgramEndsDuringTheParse) {
  const std::string log_name = write_blif_file("");
  auto run = [&log_name] {
    std::string name = write_blif_file(".model m\n.names y\n1\n.names a y\n1 1\n0 0\n.end\n");
    auto* in = new std::ifstream(name);
    auto* trace = new std::ofstream(log_name);  // never closed, as in the program
    read_from(name, in, trace);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "its cover mixes");
  EXPECT_EQ(file_text(log_name),
            "6 --> m\n19 --> nom circuit\n2 --> definition nom declaration\n"
            "3 --> definition liste inputs vide\n4 --> definition liste output vide\n"
            "7 --> equation booleenne gen seule\n6 --> y\n5 --> creation liste ident\n"
            "11 --> def declaration bool\n18,2 --> operateur ``1 logique''\n"
            "17 -->  liste de var a 1 element\n16 --> produit\n15 --> premier produit\n"
            "10 --> def equation bool\n8 --> equation boolenne\n7,2 --> ajout equation gen liste\n"
            "6 --> a\n5 --> creation liste ident\n6 --> y\n5,2 --> ajout ident liste\n"
            "11 --> def declaration bool\n18,2 --> operateur ``1 logique''\n"
            "17 -->  liste de var a 1 element\n18,2 --> operateur ``1 logique''\n"
            "17,2 -->  add var liste\n16 --> produit\n15 --> premier produit\n"
            "18 --> operateur ``0 logique''\n17 -->  liste de var a 1 element\n"
            "18 --> operateur ``0 logique''\n17,2 -->  add var liste\n16 --> produit\n"
            "15,2 --> OR produit\n10 --> def equation bool\n");
  std::remove(log_name.c_str());
}

// Serves a text, then fails: the stream goes bad under the scanner.
class failing_after_text : public std::streambuf {
 public:
  explicit failing_after_text(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  int_type underflow() override { throw std::ios_base::failure("read error"); }

 private:
  std::string text_;
};

TEST(BlifReaderDeathTest, TraceLogIsCompleteWhenTheScannerFails) {
  const std::string log_name = write_blif_file("");
  auto run = [&log_name] {
    const std::string text = ".model m\n.inputs a\n";
    std::string name = write_blif_file(text + ".end\n");
    auto* in = new std::istream(new failing_after_text(text));
    auto* trace = new std::ofstream(log_name);
    read_from(name, in, trace);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(2), "input in flex scanner failed");
  EXPECT_EQ(file_text(log_name),
            "6 --> m\n19 --> nom circuit\n2 --> definition nom declaration\n6 --> a\n"
            "5 --> creation liste ident\n");
  std::remove(log_name.c_str());
}

}  // namespace
