#include "ui/display.h"

#include <FL/Fl.H>
#include <FL/x.H>

const char* const no_display_text =
    "no display: the simulator window cannot be opened; quillet-run runs circuits without one";

bool display_available() {
  // The toolkit treats a display it cannot open as fatal, so a probe
  // connection asks first. The toolkit then opens its own: only its opening
  // without arguments installs its X error handlers and locale settings.
  static const bool available = [] {
    if (fl_display != nullptr) return true;
    Display* probe = XOpenDisplay(nullptr);
    if (probe == nullptr) return false;
    XCloseDisplay(probe);
    fl_open_display();
    return true;
  }();
  return available;
}
