#include "app/run/checked_circuit.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <list>
#include <streambuf>

#include "app/circuit_checks.h"
#include "app/run/batched_log.h"
#include "app/run/import_hint.h"
#include "app/run/located_errors.h"
#include "app/run/staged_file.h"
#include "automaton/b_automaton.h"
#include "blif/read_blif.h"
#include "util/Stringpp.h"
#include "util/fatal.h"

namespace {

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The trace log's text is the window program's; only its writing is
// batched, and a stop writes it out. Without --trace nobody reads it:
// there is none (null), and the reader formats no trace lines at all.
batched_ofstream* open_trace_log(const run_options& options) {
  if (options.trace_file.empty()) return nullptr;
  const std::string& name = options.trace_file;
  auto* log = new batched_ofstream();
  const output_target target = find_output_target(name);
  bool open = false;
  if (target.kind == output_target::in_place) {
    const int fd = open_in_place(target.file);
    if (fd >= 0) log->adopt(fd);
    open = fd >= 0;
  } else {
    open = log->open(name);
  }
  if (!open) run_failure("cannot create " + name + ": " + std::strerror(errno));
  log->write_on_stop();
  return log;
}

// Where the scanner's echo goes when there is no trace log: nowhere. (A
// stream without a buffer would not do: the scanner puts the standard
// output's buffer in its place.)
class discarding_buffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The checks after reading, in the window program's order: constant
// outputs, the loop (fatal), the undefined signals; each report followed by
// the lines that locate it in the file.
void check_circuit(const std::string& file, const blif_circuit& read) {
  b_automaton* automaton = read.automaton;
  print_constant_outputs(automaton);
  const std::list<long> loop = automaton->sort();
  if (!loop.empty()) {
    write_loop_report(std::cerr, automaton->wood_associee(), loop);
    std::cerr << located_loop(file, automaton, read.lines, loop) << std::flush;
    fatal_exit(1);
  }
  const std::list<std::string> undefined = automaton->identify_undef_variables();
  if (!undefined.empty())
    std::cerr << undefined_signals_text(undefined)
              << located_undefined(file, automaton, read.lines, undefined) << std::flush;
}

}  // namespace

void run_failure(const std::string& message) {
  std::cerr << "quillet-run: " << message << std::endl;
  fatal_exit(1);
}

std::string circuit_file_name(const run_options& options) {
  return supress_filename_extension(options.circuit) + ".blif";
}

checked_circuit read_checked_circuit(const run_options& options) {
  batched_ofstream* trace_log = open_trace_log(options);
  discarding_buffer nothing;
  std::ostream discarded(&nothing);
  const std::string file_name = circuit_file_name(options);
  auto* blif_stream = new std::ifstream(file_name);
  if (!*blif_stream) {
    std::cerr << "file " << file_name << " not found!" << std::endl;
    fatal_exit(1);
  }
  std::ostream& trace = trace_log != nullptr ? *trace_log : discarded;
  blif_read_result read = read_blif(file_name, *blif_stream, trace, trace_log != nullptr ? 1 : 0,
                                    print_located_refusals(file_name), options.quiet ? nullptr : &std::cerr);
  if (read.status != 0) {
    std::cerr << read.failure << located_refusal(file_name, read.refusal) << import_hint(file_name, read.refusal)
              << std::flush;
    fatal_exit(1);
  }
  check_circuit(file_name, read.circuit);
  if (trace_log != nullptr && !trace_log->close())
    run_failure("cannot write " + options.trace_file + ": " + std::strerror(trace_log->error()));

  checked_circuit circuit;
  circuit.automaton = read.circuit.automaton;
  circuit.model = read.circuit.model.empty() ? base_name(supress_filename_extension(options.circuit))
                                             : read.circuit.model;
  circuit.file = file_name;
  circuit.lines = std::move(read.circuit.lines);
  return circuit;
}
