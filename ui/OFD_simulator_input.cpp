// Input panel: check-box columns and the three controls, polled through the
// toolkit's queue of triggered widgets.
#include "ui/OFD_simulator_input.h"

#include <FL/Fl.H>
#include <FL/Fl_Check_Browser.H>
#include <FL/Fl_Window.H>
#include <FL/forms.H>

#include "util/g_time.h"

namespace {

// A 60 by 20 button labelled in Times at size 12; like every widget made here, it joins the
// toolkit's current group.
Fl_Widget* add_control(int x, int y, const char* label) {
  Fl_Button* button = fl_add_button(FL_NORMAL_BUTTON, x, y, 60, 20, label);
  button->labelfont(FL_TIMES);
  button->labelsize(12);
  return button;
}

Fl_Check_Browser* add_column(int x, int h) {
  // The column starts at y 30 and is 70 pixels shorter than the window: for h = 400 it ends at
  // 360, above the buttons at 370.
  auto* column = new Fl_Check_Browser(x, 30, 180, h - 70);
  column->type(FL_MULTI_BROWSER);
  return column;
}

void add_heading(int x, const char* label) {
  auto* heading = new Fl_FormsText(FL_NO_BOX, x, 10, 40, 20, label);
  heading->align(FL_ALIGN_LEFT);
}

}  // namespace

OFD_simulator_input::OFD_simulator_input(Fl_Window* w, int x, int h) : window(w), count(0) {
  add_heading(x + 80, "Signal");
  add_heading(x + 280, "Sticky");
  signal_column = add_column(x + 10, h);
  sticky_column = add_column(x + 210, h);
  go_button = add_control(x + 180, h - 30, "GO");
  init_button = add_control(x + 10, h - 30, "INIT");
  quit_button = add_control(x + 330, h - 30, "QUIT");
}

OFD_simulator_input::~OFD_simulator_input() { window->hide(); }

// Line k of both columns, counted from 1, is input k - 1, the index that check and eval use for
// values.
void OFD_simulator_input::add(const std::string& name) {
  names.push_back(name);
  ++count;
  signal_column->add(name.c_str(), 0);
  sticky_column->add(name.c_str(), 0);
}

bool OFD_simulator_input::is_quit(const Fl_Widget* taken) const {
  // A close through the window manager queues the (now hidden) window.
  return taken != nullptr && (taken == quit_button || taken == window);
}

void OFD_simulator_input::check(int* init, int* quit, int* values) {
  // Each pass flushes pending events and takes at most one queued widget; a pass that takes none
  // still writes *quit = 0 and *init = 0.
  for (;;) {
    Fl::check();
    Fl_Widget* taken = Fl::readqueue();
    if (is_quit(taken)) {
      *quit = 1;
    } else {
      *quit = 0;
      if (taken == init_button) {
        for (int k = 1; k <= count; ++k) signal_column->checked(k, 0);
        *init = 1;
      } else {
        *init = 0;
        if (taken == go_button) {
          for (int k = 1; k <= count; ++k) {
            // The value is read before the Signal check is cleared, so a checked input whose
            // Sticky box is empty returns 1 and starts the next GO unchecked.
            values[k - 1] = signal_column->checked(k) != 0 ? 1 : 0;
            if (sticky_column->checked(k) == 0) signal_column->checked(k, 0);
          }
        }
      }
    }
    g_time::usleep(1000);
    // Any other widget, or none, polls again after the 1 ms pause.
    if (is_quit(taken) || (taken != nullptr && (taken == go_button || taken == init_button))) return;
  }
}

void OFD_simulator_input::eval(int* quit, const int* values) {
  Fl::check();
  Fl_Widget* taken = Fl::readqueue();
  if (is_quit(taken)) {
    *quit = 1;
    return;
  }
  *quit = 0;
  // Only a value of exactly 1 checks its line; 0, 2 or any other value clears it.
  for (int k = 1; k <= count; ++k) signal_column->checked(k, values[k - 1] == 1 ? 1 : 0);
  g_time::usleep(1000);
}
