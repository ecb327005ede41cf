#include "app/reaction_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>
#include <FL/forms.H>

#include "automaton/b_automaton.h"
#include "automaton/reaction_driver.h"
#include "automaton/state_layout.h"
#include "ioshare/IOshare.h"
#include "ui/formspp.h"
#include "util/reaction_log.h"

int window_height(int m) { return 16 * m <= 520 ? 16 * m + 80 : 600; }

namespace {

// Watches the reaction log for writes that fail (a full disk, a file size
// limit). A log that could not be created at all stays silent; one that
// stops taking text is reported once with the system's reason, and the
// program then ends with status 1 instead of 0.
class reaction_log_watch {
 public:
  reaction_log_watch(const std::ofstream& log, std::string name)
      : log_(log), name_(std::move(name)), watched_(log.is_open() && log.good()) {}

  // Called right after each write, while errno still holds its cause.
  void check() {
    if (!watched_ || failed_ || log_.good()) return;
    const int cause = errno;
    failed_ = true;
    std::cerr << "cannot write the reaction log " << name_ << ": "
              << (cause != 0 ? std::strerror(cause) : "write error") << std::endl;
  }
  bool failed() const { return failed_; }

 private:
  const std::ofstream& log_;
  std::string name_;
  bool watched_;
  bool failed_ = false;
};

}  // namespace

// NOLINTNEXTLINE(readability-function-size): to be split when one driver owns the state arrays.
void run_reaction_loop(reaction_loop_args args) {
  b_automaton* automaton = args.automaton;
  const state_layout layout = automaton->layout();
  const int nI = layout.inputs().count;
  const int nO = layout.outputs().count;
  const int nS = layout.registers().count;
  const int nL = layout.locals().count;
  const int IN = layout.inputs().first;
  const int OUT = layout.outputs().first;
  const int LOC = layout.locals().first;
  reaction_driver driver(*automaton);

  const int H = window_height(std::max({nI, nO, nS, nL}));
  auto* window = new Fl_Window(1120, H);
  window->box(FL_NO_BOX);
  auto* background = new Fl_Box(FL_FLAT_BOX, 0, 0, 1120, H, "");
  (void)background;
  auto* registers = new OFD_simulator_output(window, 400, H, "Registers");
  auto* outputs = new OFD_simulator_output(window, 880, H, "Outputs");
  auto* locals = new OFD_simulator_output(window, 640, H, "Locals");
  auto* input_panel = new OFD_simulator_input(window, 0, H);
  fl_end_form();
  fl_show_form(window, FL_PLACE_MOUSE, FL_TRANSIENT, "blif simulator");

  for (int i = 0; i < nI; ++i) input_panel->add(automaton->nom_input(i));
  for (int i = 0; i < nS; ++i) registers->add(automaton->nom_state_var(i));
  for (int i = 0; i < nO; ++i) outputs->add(automaton->nom_output(i));
  for (int i = 0; i < nL; ++i) locals->add(automaton->nom_local(i));

  int init = 0;
  int quit = 0;
  IOsharemem_client* client = args.client;
  std::ofstream& log = *args.reaction_log;
  reaction_log_watch log_watch(log, args.reaction_log_name);
  std::vector<std::string> input_names, output_names;
  for (int i = 0; i < nI; ++i) input_names.push_back(automaton->nom_input(i));
  for (int i = 0; i < nO; ++i) output_names.push_back(automaton->nom_output(i));

  while (true) {
    // The window shows the state the next reaction starts from.
    const int* shown = driver.state();
    outputs->eval(shown + OUT);
    locals->eval(shown + LOC);
    registers->eval(shown);

    bool inputs_given = false;
    if (client != nullptr) {
      for (int i = 0; i < nO; ++i) client->setreset_output(automaton->nom_output(i), shown[OUT + i]);
      client->outputs_refresh();
      const int received = client->receive();
      if (received == -1) {
        // The peer ended the sharing, or the block's name went away.
        client = nullptr;
      } else if (received == 1) {
        // Every read of the block comes before the request's lines: a block
        // cut under the simulator ends the program there, and the reaction
        // log then ends with a whole reaction.
        for (int i = 0; i < nI; ++i) driver.set_input(i, client->input_is_set(automaton->nom_input(i)));
        if (args.reaction_log_flag) {
          write_request_block(log, input_names, driver.state() + IN);
          log_watch.check();
        }
        input_panel->eval(&quit, driver.state() + IN);
        init = 0;
        inputs_given = true;
      } else {
        // Between requests the window is otherwise left alone; a close
        // through the window manager must still end the program promptly.
        Fl::check();
        if (!window->visible()) quit = 1;
      }
    } else {
      input_panel->check(&init, &quit, driver.inputs_for_writing());
      if (init == 1) driver.init();
      inputs_given = true;
    }

    if (inputs_given || init != 0 || quit != 0) {
      if (driver.react() && args.reaction_log_flag) {
        write_result_block(log, output_names, driver.state() + OUT);
        log_watch.check();
      }
    }
    if (quit != 0) break;
  }

  delete input_panel;
  delete locals;
  delete outputs;
  delete registers;
  delete args.loop_list;
  delete args.undefined_names;
  args.trace_log->close();
  if (args.reaction_log_flag) {
    args.reaction_log->close();
    log_watch.check();
  }
  std::exit(log_watch.failed() ? 1 : 0);
}
