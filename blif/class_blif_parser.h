// The BLIF reader: a word-level first pass (preparse) that sorts every
// signal name into its class and creates the declarations, then a second
// pass (scanner + grammar) that converts the covers into equations and
// builds the automaton. One reader per run; `pblif_parser` designates the
// active one, through which the grammar actions and the scanner glue reach it.
// The destructor releases nothing: read_blif (read_blif.h) runs the passes
// in order and says who owns what afterwards.
#pragma once
#include <iostream>

#include <algorithm>
#include <iosfwd>
#include <iterator>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "blif/blifFlexLexer.h"
#include "blif/signal_lines.h"
#include "blif/source_location.h"

class b_autom_dec;
class b_automaton;
class blif_text_copy;
struct blif_names;

class class_blif_parser {
 public:
  int preparse_ok;
  int trace_mode;
  // Where the progress lines ("preparsing file ...", "parsing terminated
  // ...") go; null leaves them out.
  std::ostream* progress = &std::cerr;
  std::ostream* log_stream;
  blifFlexLexer* lexer;
  b_autom_dec* declarations;
  b_automaton* automaton;
  int* initial_values;
  // The word after .model, kept by the grammar for the caller.
  std::string model;
  // Where the signals are written, filled by the grammar for the caller.
  blif_signal_lines lines;

  // The refusals met, in the order of the reader's own messages. A syntax
  // error goes back to the caller with the grammar's status; the others
  // end the program through give_up, which tells them to on_refusal first.
  std::vector<blif_refusal> refusals;
  blif_refusal_handler on_refusal;
  [[noreturn]] void give_up();

  // Where the grammar is in the text, for the refusals and the lines: the
  // last token read, the last .names word read, and the parts of the
  // .names block or .latch line in hand.
  struct grammar_places {
    source_location token;
    int names_line = 0;
    int block_line = 0;
    std::vector<source_location> names;  // of the name list in hand
    std::vector<source_location> rows;   // the first value of each row
    source_location latch_next;
    source_location latch_register;
  } places;

  // Makes this reader the active one (pblif_parser).
  class_blif_parser();
  // No reader is active afterwards.
  ~class_blif_parser();
  class_blif_parser(const class_blif_parser&) = delete;
  class_blif_parser& operator=(const class_blif_parser&) = delete;

  // First pass over the named file; always returns 1, the outcome is
  // preparse_ok (1 when the declarations were created).
  int preparse(const char* file_name);

  // The same first pass over a circuit that cannot be read twice (a pipe,
  // a device): `source` is read once into memory, at most
  // input_max_copy_bytes of it, and the scanner is to read that copy from
  // second_pass() (yyrestart) instead of the source.
  int preparse_once(std::istream& source, const char* file_name);
  std::istream* second_pass();
  // The copy made by preparse_once; null otherwise.
  blif_text_copy* text_copy;

  // Second pass, from the scanner in `lexer`: 0 when the file was accepted,
  // 1 after a syntax error, 2 when the parser ran out of stack.
  int parse(std::ostream* log, int trace_mode);

 private:
  // The checks and the declarations after the word loop; copy is the
  // in-memory copy the words were read through, if any.
  void declare(const char* file_name, int words, blif_names& names, const blif_text_copy* copy);
  // A refusal for each name found in a clash of that kind (blif_names::clash).
  void refuse_names(const blif_names& names, int clash, const std::set<std::string>& found, const char* what);
};

extern class_blif_parser* pblif_parser;

// Whether word is an element of set. Part of the reader's named helpers;
// nothing in the programs calls it.
template <class T>
bool item_in(const std::set<T>& set, const T& word) {
  return set.find(word) != set.end();
}

// The elements of a that are not in b. Part of the reader's named helpers;
// only the tests call it.
template <class T>
std::set<T> priv(const std::set<T>& a, const std::set<T>& b) {
  std::set<T> result;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(result, result.end()));
  return result;
}

// The names collected by the preparse's word loop, before its final step.
struct blif_names {
  std::set<std::string> inputs;
  std::set<std::string> outputs;
  std::set<std::string> registers;
  std::set<std::string> next_states;
  // In a set's order (increasing bytes), each once: a circuit's names are
  // mostly locals, and a vector holds them in a fraction of a set's room.
  std::vector<std::string> locals;
  std::list<std::string> register_list;
  std::list<std::string> next_state_list;
  // Why the file cannot be read, starting with its line ("line 3: ..."):
  // a word, a line or a run of blanks past the limits of util/input_limits.h,
  // or a declared name that the scanner would cut differently. Empty when
  // the words can be used.
  std::string refusal;
  // The same without its line, and the place it names.
  std::string refusal_reason;
  source_location refusal_at;
  // Where a name first took a class it may not share with the one it had:
  // an input that is an output, a register of a second .latch line, a
  // register that is an input. The later checks refuse them.
  enum clash { input_and_output, repeated_latch, register_input, clash_kinds };
  std::map<std::string, source_location> clash_at[clash_kinds];
};

// The preparse's word loop over a whole stream, then the removal of
// registers and next-state names from the locals. Returns 0 when the stream
// failed before its end (a read error), 2 when a limit stopped the reading
// (refusal says which), 1 otherwise (refusal may still name a declared name
// that the scanner cuts differently).
int blif_preparse_words(std::istream& in, blif_names& names);

// The grammar's trace writer: with mode 1, one line "a[,b] --> msg" on os,
// flushed (",b" only when b is not 1). Nothing otherwise. Kept with the
// reader's named helpers; nothing calls it (the grammar writes its trace
// itself).
void blif_debuger_law(int a, int b, const char* msg, int mode, std::ostream* os);

// The same line without the flush: what the grammar writes during parse,
// which flushes the log when it returns or when the program ends under it.
void blif_trace_line(int a, int b, const char* msg, std::ostream* os);
