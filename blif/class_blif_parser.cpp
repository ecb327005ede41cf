/*
 * Runs the reader's first pass and writes the grammar's trace lines. preparse or preparse_once
 * feeds the word loop from a file or from an in-memory copy, then declare checks the collected
 * names. When every check passes, declare creates the declarations, the signal lines and zeroed
 * initial values, and sets preparse_ok. Each refusal is printed on std::cerr and also appended to
 * refusals; give_up later hands them to on_refusal and exits. parse sets the log and mode, and
 * keeps a flush of the log registered with the stop registry while blifparse runs.
 */
#include "blif/class_blif_parser.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <utility>

#include "automaton/b_autom_dec.h"
#include "bdd/bddpp.h"
#include "blif/blif_text_copy.h"
#include "util/input_limits.h"
#include "parse_blif.hh"
#include "util/fatal.h"
#include "util/stop_registry.h"

// declare writes its results through this pointer, so they go to the reader constructed last.
class_blif_parser* pblif_parser = nullptr;

class_blif_parser::class_blif_parser()
    : preparse_ok(0),
      trace_mode(0),
      log_stream(nullptr),
      lexer(nullptr),
      declarations(nullptr),
      automaton(nullptr),
      initial_values(nullptr),
      text_copy(nullptr) {
  pblif_parser = this;
}

class_blif_parser::~class_blif_parser() {
  // A newer reader made before this one is destroyed stays active.
  if (pblif_parser == this) pblif_parser = nullptr;
}

namespace {

// The two-line report of names found in two classes that must be apart,
// followed by an empty line.
void report_names(const char* what, const std::set<std::string>& found) {
  std::cerr << "PARSING ERROR: " << what << " !" << std::endl;
  std::cerr << " --> Found Signal(s): {";
  // The separator is empty before the first name and a comma after it, so {a, b} prints as
  // "{a,b}".
  const char* separator = "";
  for (const std::string& name : found) {
    std::cerr << separator << name;
    separator = ",";
  }
  std::cerr << "}" << std::endl << std::endl;
}

}  // namespace

void class_blif_parser::refuse_names(const blif_names& names, int clash, const std::set<std::string>& found,
                                     const char* what) {
  // Each name takes the place of its clash recorded by the word loop, or an empty source_location
  // when none was recorded.
  for (const std::string& name : found) {
    const auto found_at = names.clash_at[clash].find(name);
    refusals.push_back(
        {found_at != names.clash_at[clash].end() ? found_at->second : source_location{}, name + " " + what});
  }
}

void class_blif_parser::give_up() {
  // Every refusal goes to the handler in the order it was met, then the program ends with status
  // 1.
  if (on_refusal)
    for (const blif_refusal& r : refusals) on_refusal(r);
  fatal_exit(1);
}

int class_blif_parser::preparse(const char* file_name) {
  preparse_ok = 0;
  blif_names names;
  // A null name or an unopenable file gives 0 words, which declare reports as an unreadable file.
  std::ifstream in(file_name != nullptr ? file_name : "");
  const int words = in.is_open() ? blif_preparse_words(in, names) : 0;
  declare(file_name, words, names, nullptr);
  return 1;
}

int class_blif_parser::preparse_once(std::istream& source, const char* file_name) {
  preparse_ok = 0;
  blif_names names;
  // The copy stays owned through text_copy so that second_pass can hand its kept bytes to the
  // scanner.
  text_copy = new blif_text_copy(source, input_max_copy_bytes);
  const int words = blif_preparse_words(text_copy->first_pass(), names);
  declare(file_name, words, names, text_copy);
  return 1;
}

std::istream* class_blif_parser::second_pass() {
  // Null when the first pass read a named file instead.
  return text_copy != nullptr ? &text_copy->second_pass() : nullptr;
}

void class_blif_parser::declare(const char* file_name, int words, blif_names& names,
                                const blif_text_copy* copy) {
  const std::string file = file_name != nullptr ? file_name : "";
  // The checks run in a fixed order, and the first that holds ends the step with preparse_ok still
  // 0. A copy cut at the limit holds only a prefix of the circuit, so its words are not judged.
  if (copy != nullptr && copy->out_of_memory()) throw std::bad_alloc();
  if (copy != nullptr && copy->over_limit()) {
    std::cerr << "PARSING ERROR: " << file << " is not a regular file and holds more than "
              << input_max_copy_bytes << " bytes !" << std::endl;
    refusals.push_back({{},
                        "not a regular file, and longer than the " + std::to_string(input_max_copy_bytes) +
                            " bytes read of one"});
    return;
  }
  if (!names.refusal.empty()) {
    std::cerr << "PARSING ERROR: " << file << ", " << names.refusal << " !" << std::endl;
    refusals.push_back({names.refusal_at, names.refusal_reason});
    return;
  }
  if (words == 0) {
    std::cerr << "PARSING ERROR: cannot read file " << file << " !" << std::endl;
    refusals.push_back({{}, "cannot read the file"});
    return;
  }

  std::set<std::string> in_and_out;
  // Both are std::set and so sorted, as set_intersection requires.
  std::set_intersection(names.inputs.begin(), names.inputs.end(), names.outputs.begin(), names.outputs.end(),
                        std::inserter(in_and_out, in_and_out.end()));
  if (!in_and_out.empty()) {
    report_names("sets of inputs and outputs are not exclusive", in_and_out);
    refuse_names(names, blif_names::input_and_output, in_and_out, "is both an input and an output");
    return;
  }

  // A register needs one place in the state and one initial value: refuse
  // one given by two .latch lines, and one that is also an input.
  std::map<std::string, int> latch_lines;
  // register_list keeps duplicates. For example, .latch lines for a, b, a give counts {a: 2, b:
  // 1}, so repeated is {a}.
  for (const std::string& r : names.register_list) ++latch_lines[r];
  std::set<std::string> repeated;
  for (const auto& [name, count] : latch_lines)
    if (count > 1) repeated.insert(name);
  std::set<std::string> register_inputs;
  std::set_intersection(names.registers.begin(), names.registers.end(), names.inputs.begin(),
                        names.inputs.end(), std::inserter(register_inputs, register_inputs.end()));
  if (!repeated.empty()) report_names("registers given by more than one .latch line", repeated);
  if (!register_inputs.empty()) report_names("registers that are also inputs", register_inputs);
  // Both register faults are reported and refused before returning, so one run names all of them.
  refuse_names(names, blif_names::repeated_latch, repeated, "is the register of more than one .latch line");
  refuse_names(names, blif_names::register_input, register_inputs, "is both a register and an input");
  if (!repeated.empty() || !register_inputs.empty()) return;

  pblif_parser->declarations = new b_autom_dec(names.register_list, names.next_state_list, names.inputs,
                                               names.outputs, std::move(names.locals));
  // One line slot per variable of the declarations' manager.
  lines = blif_signal_lines(pblif_parser->declarations->manager_associe()->variables_number);
  // The () zeroes one initial value per distinct register. preparse_ok is set only after every
  // allocation.
  pblif_parser->initial_values = new int[names.registers.size()]();
  pblif_parser->preparse_ok = 1;
}

namespace {

// The trace log of the parse in progress. Its lines are flushed when the
// program stops during the parse (the stop registry) and once when the
// parse returns, so the log holds the same bytes at every point where anyone
// can look at it as with a flush after each line, without a system call per
// line.
void flush_trace_log(void* log) { static_cast<std::ostream*>(log)->flush(); }

struct trace_log_guard {
  explicit trace_log_guard(std::ostream* log) : log_(log) {
    // A null log registers nothing, and its destructor then does nothing.
    if (log_ != nullptr) stop_registry::add_call(flush_trace_log, log_);
  }
  ~trace_log_guard() {
    if (log_ == nullptr) return;
    // The flush is unregistered before the final flush, so the stop registry never holds a log
    // past this guard.
    stop_registry::remove_call(flush_trace_log, log_);
    log_->flush();
  }
  std::ostream* log_;
};

}  // namespace

int class_blif_parser::parse(std::ostream* log, int mode) {
  log_stream = log;
  trace_mode = mode;
  // The guard lives until blifparse returns, so the log is flushed once at the end of the parse.
  trace_log_guard guard(log);
  return blifparse();
}

void blif_trace_line(int a, int b, const char* msg, std::ostream* os) {
  if (os == nullptr) return;
  // The grammar writes one line per reduction: the line goes to the stream
  // in one write, its number prefix built once per pair of numbers.
  static std::string prefixes[20][4];
  static std::string line;
  std::string other;
  // Pairs outside 20 by 4 are not cached: their prefix is rebuilt in other at every call.
  const bool kept = a >= 0 && a < 20 && b >= 0 && b < 4;
  std::string* prefix = kept ? &prefixes[a][b] : &other;
  if (prefix->empty()) {
    *prefix = std::to_string(a);
    // For example, (3, 1) gives "3 --> " and (3, 2) gives "3,2 --> ".
    if (b != 1) *prefix += ',' + std::to_string(b);
    *prefix += " --> ";
  }
  // line is static and keeps its capacity, so most calls allocate nothing.
  line.assign(*prefix);
  line += msg;
  line += '\n';
  os->write(line.data(), static_cast<std::streamsize>(line.size()));
}

void blif_debuger_law(int a, int b, const char* msg, int mode, std::ostream* os) {
  // Only mode 1 writes, and each line is flushed at once.
  if (mode != 1 || os == nullptr) return;
  blif_trace_line(a, b, msg, os);
  os->flush();
}
