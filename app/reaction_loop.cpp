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

// The simulator window: the input panel and the Registers / Locals /
// Outputs panels, each listing its signals' names.
struct simulator_window {
  Fl_Window* window;
  OFD_simulator_input* input_panel;
  OFD_simulator_output* registers;
  OFD_simulator_output* outputs;
  OFD_simulator_output* locals;
};

simulator_window show_simulator_window(const b_automaton& automaton, const state_layout& layout) {
  const int nI = layout.inputs().count;
  const int nO = layout.outputs().count;
  const int nS = layout.registers().count;
  const int nL = layout.locals().count;
  const int H = window_height(std::max({nI, nO, nS, nL}));
  simulator_window w{};
  w.window = new Fl_Window(1120, H);
  w.window->box(FL_NO_BOX);
  auto* background = new Fl_Box(FL_FLAT_BOX, 0, 0, 1120, H, "");
  (void)background;
  w.registers = new OFD_simulator_output(w.window, 400, H, "Registers");
  w.outputs = new OFD_simulator_output(w.window, 880, H, "Outputs");
  w.locals = new OFD_simulator_output(w.window, 640, H, "Locals");
  w.input_panel = new OFD_simulator_input(w.window, 0, H);
  fl_end_form();
  fl_show_form(w.window, FL_PLACE_MOUSE, FL_TRANSIENT, "blif simulator");

  for (int i = 0; i < nI; ++i) w.input_panel->add(automaton.nom_input(i));
  for (int i = 0; i < nS; ++i) w.registers->add(automaton.nom_state_var(i));
  for (int i = 0; i < nO; ++i) w.outputs->add(automaton.nom_output(i));
  for (int i = 0; i < nL; ++i) w.locals->add(automaton.nom_local(i));
  return w;
}

// The window's loop: each turn shows the state the next reaction starts
// from, takes the next inputs (from the linked peer, else from the panel's
// GO / INIT / QUIT) and runs the reaction, writing the reaction log.
class window_loop {
 public:
  explicit window_loop(reaction_loop_args args)
      : args_(std::move(args)),
        automaton_(*args_.automaton),
        layout_(automaton_.layout()),
        driver_(automaton_),
        w_(show_simulator_window(automaton_, layout_)),
        client_(args_.client),
        log_(*args_.reaction_log),
        log_watch_(log_, args_.reaction_log_name) {
    for (int i = 0; i < layout_.inputs().count; ++i) input_names_.push_back(automaton_.nom_input(i));
    for (int i = 0; i < layout_.outputs().count; ++i) output_names_.push_back(automaton_.nom_output(i));
  }
  window_loop(const window_loop&) = delete;
  window_loop& operator=(const window_loop&) = delete;

  [[noreturn]] void run() {
    while (true) {
      show_state();
      const bool inputs_given = client_ != nullptr ? exchange_with_peer() : take_panel_inputs();
      if (inputs_given || init_ != 0 || quit_ != 0) react();
      if (quit_ != 0) break;
    }
    shut_down();
  }

 private:
  reaction_loop_args args_;
  b_automaton& automaton_;
  const state_layout layout_;
  reaction_driver driver_;
  simulator_window w_;
  IOsharemem_client* client_;  // null once the peer ended the sharing
  std::ofstream& log_;
  reaction_log_watch log_watch_;
  std::vector<std::string> input_names_, output_names_;
  int init_ = 0;
  int quit_ = 0;

  // The window shows the state the next reaction starts from.
  void show_state() {
    const int* shown = driver_.state();
    w_.outputs->eval(shown + layout_.outputs().first);
    w_.locals->eval(shown + layout_.locals().first);
    w_.registers->eval(shown);
  }

  // Gives the peer the outputs and takes its request, if one came; true
  // when it gave the inputs of a reaction.
  bool exchange_with_peer() {
    const int* shown = driver_.state();
    const int OUT = layout_.outputs().first;
    for (int i = 0; i < layout_.outputs().count; ++i)
      client_->setreset_output(automaton_.nom_output(i), shown[OUT + i]);
    client_->outputs_refresh();
    const int received = client_->receive();
    if (received == -1) {
      // The peer ended the sharing, or the block's name went away.
      client_ = nullptr;
      return false;
    }
    if (received == 1) {
      take_peer_request();
      return true;
    }
    // Between requests the window is otherwise left alone; a close
    // through the window manager must still end the program promptly.
    Fl::check();
    if (!w_.window->visible()) quit_ = 1;
    return false;
  }

  // Every read of the block comes before the request's lines: a block cut
  // under the simulator ends the program there, and the reaction log then
  // ends with a whole reaction.
  void take_peer_request() {
    const int IN = layout_.inputs().first;
    for (int i = 0; i < layout_.inputs().count; ++i)
      driver_.set_input(i, client_->input_is_set(automaton_.nom_input(i)));
    if (args_.reaction_log_flag) {
      write_request_block(log_, input_names_, driver_.state() + IN);
      log_watch_.check();
    }
    w_.input_panel->eval(&quit_, driver_.state() + IN);
    init_ = 0;
  }

  // Waits for GO, INIT or QUIT on the panel, which writes the inputs in place.
  bool take_panel_inputs() {
    w_.input_panel->check(&init_, &quit_, driver_.inputs_for_writing());
    if (init_ == 1) driver_.init();
    return true;
  }

  void react() {
    if (driver_.react() && args_.reaction_log_flag) {
      write_result_block(log_, output_names_, driver_.state() + layout_.outputs().first);
      log_watch_.check();
    }
  }

  [[noreturn]] void shut_down() {
    delete w_.input_panel;
    delete w_.locals;
    delete w_.outputs;
    delete w_.registers;
    delete args_.loop_list;
    delete args_.undefined_names;
    args_.trace_log->close();
    if (args_.reaction_log_flag) {
      args_.reaction_log->close();
      log_watch_.check();
    }
    std::exit(log_watch_.failed() ? 1 : 0);
  }
};

}  // namespace

void run_reaction_loop(reaction_loop_args args) {
  window_loop loop(std::move(args));
  loop.run();
}
