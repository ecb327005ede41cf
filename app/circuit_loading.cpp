#include "app/circuit_loading.h"

#include <iostream>

#include <FL/forms.H>

#include "app/circuit_checks.h"
#include "app/reaction_loop.h"
#include "automaton/b_automaton.h"
#include "blif/class_blif_parser.h"
#include "ui/display.h"
#include "ui/formspp.h"
#include "util/fatal.h"

void load_circuit_and_run(circuit_session s) {
  std::string failure;
  class_blif_parser* reader = read_circuit(s.blif_file_name, s.blif_stream, s.trace_log, failure);
  if (reader == nullptr) {
    fl_show_Smessages(failure);
    fatal_exit(1);
  }
  b_automaton* automaton = reader->automaton;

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

  run_reaction_loop(reaction_loop_args{automaton, s.reaction_log_flag, s.reaction_log, s.reaction_log_name, s.client,
                                       s.trace_log, reader, loop_list, undefined});
}
