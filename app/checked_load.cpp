/*
 * Runs the read and the checks in one fixed order and hands each outcome to the reporter. A
 * refused file or a combinational loop ends the program with status 1 before the later steps run.
 * Constant outputs only warn on standard error, and undefined signals are reported and returned to
 * the caller.
 */
#include "app/checked_load.h"

#include <utility>

#include "app/circuit_checks.h"
#include "automaton/b_automaton.h"
#include "util/fatal.h"

checked_load load_checked_circuit(const circuit_source& source, load_reporter& reporter) {
  blif_read_result read = read_blif(source.file_name, source.stream, source.trace_log, source.trace_mode,
                                    source.on_refusal, source.progress);
  if (read.status != 0) {
    reporter.refused(read);
    fatal_exit(1);
  }
  reporter.read();
  checked_load load;
  load.circuit = std::move(read.circuit);
  b_automaton* automaton = load.circuit.automaton;
  print_constant_outputs(automaton);
  const std::list<long> loop = automaton->sort();
  // dated is called before the loop test, so the reporter sees it whether or not a loop follows.
  reporter.dated();
  if (!loop.empty()) {
    write_loop_report(std::cerr, automaton->wood_associee(), loop);
    reporter.loop_reported(load.circuit, loop);
    fatal_exit(1);
  }
  load.undefined = automaton->identify_undef_variables();
  if (!load.undefined.empty())
    reporter.undefined(load.circuit, undefined_signals_text(load.undefined), load.undefined);
  return load;
}
