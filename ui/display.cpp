#include "ui/display.h"

#include <FL/Fl.H>
#include <FL/x.H>

const char* const no_display_text =
    "no display: the simulator window cannot be opened; quillet-run runs circuits without one";

bool display_available() {
  // The toolkit opens the display the same way but treats a failure as
  // fatal; opening it here and handing it over keeps one connection.
  static const bool available = [] {
    if (fl_display != nullptr) return true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    fl_open_display(display);
    return true;
  }();
  return available;
}
