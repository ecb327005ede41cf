#include "app/circuit_loading.h"

#include <iostream>

#include <FL/forms.H>

#include "app/circuit_checks.h"
#include "app/reaction_loop.h"
#include "automaton/b_automaton.h"
#include "blif/read_blif.h"
#include "ui/display.h"
#include "ui/formspp.h"
#include "util/fatal.h"

void load_circuit_and_run(circuit_session s) {
  // The circuit lives until the program ends.
  const blif_read_result circuit_read = read_blif(s.blif_file_name, *s.blif_stream, *s.trace_log);
  if (circuit_read.status != 0) {
    fl_show_Smessages(circuit_read.failure);
    fatal_exit(1);
  }
  b_automaton* automaton = circuit_read.circuit.automaton;

  print_constant_outputs(automaton);
  auto* loop_list = new std::list<long>(automaton->sort());
  // Without a display the checks still run and report (their windows' texts
  // go to standard error); only the simulator itself cannot.
  const bool windows = display_available();
  if (windows) fl_initialize(&s.argc, s.argv, nullptr, nullptr, 0);

  if (!loop_list->empty()) {
    write_loop_report(std::cerr, automaton->wood_associee(), *loop_list);
    fatal_exit(1);
  }

  auto* undefined = new std::list<std::string>(automaton->identify_undef_variables());
  if (!undefined->empty()) fl_show_Sbigmessages(undefined_signals_text(*undefined), 80);
  if (!windows) {
    std::cerr << no_display_text << std::endl;
    fatal_exit(1);
  }

  run_reaction_loop(reaction_loop_args{automaton, s.reaction_log_flag, s.reaction_log, s.reaction_log_name,
                                       s.client, s.trace_log, loop_list, undefined});
}
