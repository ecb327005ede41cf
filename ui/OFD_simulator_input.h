// The input panel of the simulator window: the circuit's inputs in two
// columns of check boxes, "Signal" (the values for the next GO) and "Sticky"
// (which Signal checks survive a GO), and the GO, INIT and QUIT buttons.
// The panel lives in a window its caller owns; its widgets are children of
// that window and go with it. The buttons have no callbacks: presses are
// taken from the toolkit's queue of triggered widgets by check and eval.
#pragma once
#include <string>
#include <vector>

class Fl_Window;
class Fl_Widget;
class Fl_Check_Browser;

class OFD_simulator_input {
 public:
  // Creates the widgets at left edge x for a window of height h. The window
  // must be the toolkit's current group; the caller closes it (fl_end_form).
  OFD_simulator_input(Fl_Window* window, int x, int h);
  // Hides the window; the widgets stay with it.
  ~OFD_simulator_input();
  OFD_simulator_input(const OFD_simulator_input&) = delete;
  OFD_simulator_input& operator=(const OFD_simulator_input&) = delete;

  // Appends an input as an unchecked line of both columns.
  void add(const std::string& name);

  // Polls the toolkit (about every 2 ms) until GO, INIT or QUIT.
  // GO: *init = *quit = 0, values[k] = the Signal check of input k, and the
  //     Signal checks whose Sticky box is not checked are cleared.
  // INIT: *init = 1, *quit = 0, every Signal check cleared, values untouched.
  // QUIT: *quit = 1, *init unchanged.
  // Closing the window through the window manager (the toolkit then hides
  // the window and queues it) counts as QUIT, so the caller performs its
  // last reaction and shuts down instead of waiting behind a hidden window.
  void check(int* init, int* quit, int* values);

  // One poll: *quit = 1 for a pending QUIT or a window closed through the
  // window manager; otherwise *quit = 0 and the Signal column shows values
  // (checked where the value is 1). A GO or INIT taken here is dropped.
  void eval(int* quit, const int* values);

  Fl_Window* window;  // not owned
  Fl_Widget* quit_button;
  Fl_Widget* go_button;
  Fl_Widget* init_button;
  Fl_Check_Browser* signal_column;
  Fl_Check_Browser* sticky_column;
  std::vector<std::string> names;  // line k + 1 of both columns is names[k]
  int count;

 private:
  bool is_quit(const Fl_Widget* taken) const;
};
