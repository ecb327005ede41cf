#include "app/circuit_loading.h"

#include <iostream>
#include <list>
#include <utility>

#include <FL/forms.H>

#include "app/checked_load.h"
#include "app/circuit_checks.h"
#include "app/reaction_loop.h"
#include "automaton/b_automaton.h"
#include "blif/read_blif.h"
#include "ui/display.h"
#include "ui/formspp.h"
#include "util/fatal.h"

namespace {

// The window program's answers: message boxes, the loop report alone.
class message_box_reporter : public load_reporter {
 public:
  explicit message_box_reporter(circuit_session& s) : s_(s) {}
  void refused(const blif_read_result& read) override { fl_show_Smessages(read.failure); }
  // Without a display the checks still run and report (their windows'
  // texts go to standard error); only the simulator itself cannot.
  void dated() override {
    windows = display_available();
    if (windows) fl_initialize(&s_.argc, s_.argv, nullptr, nullptr, 0);
  }
  void loop_reported(const blif_circuit&, const std::list<long>&) override {}
  void undefined(const blif_circuit&, const std::string& text, const std::list<std::string>&) override {
    fl_show_Sbigmessages(text, 80);
  }

  bool windows = false;

 private:
  circuit_session& s_;
};

}  // namespace

void load_circuit_and_run(circuit_session s) {
  message_box_reporter reporter(s);
  // The circuit lives until the program ends.
  checked_load load = load_checked_circuit({s.blif_file_name, *s.blif_stream, *s.trace_log}, reporter);
  if (!reporter.windows) {
    std::cerr << no_display_text << std::endl;
    fatal_exit(1);
  }
  run_reaction_loop(reaction_loop_args{load.circuit.automaton, s.reaction_log_flag, s.reaction_log,
                                       s.reaction_log_name, s.client, s.trace_log, new std::list<long>(),
                                       new std::list<std::string>(std::move(load.undefined))});
}
