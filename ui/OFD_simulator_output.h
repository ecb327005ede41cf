// An output panel of the simulator window: one group of signals (registers,
// outputs or locals) listed by name, a page at a time, each visible name with
// a square coloured after its value (FL_BLUE 1, FL_YELLOW 0, FL_RED anything
// else), and "-" / "+" buttons that page backwards and forwards.
// The panel lives in a window its caller owns; its widgets are children of
// that window and go with it.
#pragma once
#include <string>
#include <vector>

class Fl_Window;
class Fl_Widget;
class Fl_Browser;

class OFD_simulator_output {
 public:
  // Creates the widgets at left edge x for a window of height h, showing
  // (h - 85) / 16 rows per page, and at least one: a panel too low for a
  // row still takes its names and values and pages one name at a time.
  // The window must be the toolkit's current group; the caller closes it.
  OFD_simulator_output(Fl_Window* window, int x, int h, const char* title);
  // Hides the window; the widgets stay with it.
  ~OFD_simulator_output();
  OFD_simulator_output(const OFD_simulator_output&) = delete;
  OFD_simulator_output& operator=(const OFD_simulator_output&) = delete;

  // Appends a signal, unknown (red) until the next eval; the panel then
  // shows the page that holds it. Amortised constant time.
  void add(const std::string& name);
  // Takes one value per name, in name order, and recolours the squares on
  // screen whose colour changes.
  void eval(const int* values);
  void next_page();
  void previous_page();
  // Recolours the square of one row of the current page, redrawing it only
  // when its colour changes.
  void internal_colorise(int row);

  // The number of names.
  int n() const { return static_cast<int>(names.size()); }

  Fl_Window* window;  // not owned
  int x;
  std::vector<std::string> names;       // in the order added
  int page;                             // shown page, from 0
  int R;                                // rows per page
  std::vector<Fl_Widget*> row_squares;  // R squares, row i at y = 34 + 16 i
  Fl_Browser* browser;
  Fl_Widget* plus_button;
  Fl_Widget* minus_button;
  std::vector<int> values;  // last shown value of each name

 private:
  void show_page();
};

// Callbacks of the "+" and "-" buttons; the panel is their user data.
void OFD_simulator_output_callback_plus(Fl_Widget* button, void* panel);
void OFD_simulator_output_callback_moins(Fl_Widget* button, void* panel);
