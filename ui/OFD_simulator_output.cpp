// Output panel: a paged list of names with one coloured square per row.
#include "ui/OFD_simulator_output.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Window.H>
#include <FL/forms.H>

#include "ui/browser_line.h"

namespace {

Fl_Widget* add_pager(int x, int y, const char* label, Fl_Callback* callback, void* panel) {
  Fl_Button* button = fl_add_button(FL_NORMAL_BUTTON, x, y, 20, 20, label);
  button->labelfont(FL_TIMES);
  button->labelsize(12);
  button->callback(callback, panel);
  return button;
}

// The names' list, with rows of the squares' pitch (16 pixels) whatever
// the fonts, so that every square stays beside its name down the page.
class square_pitch_browser : public Fl_Browser {
 public:
  using Fl_Browser::Fl_Browser;

 protected:
  int item_height(void*) const override { return 16; }
};

Fl_Color colour_of(int value) {
  if (value == 1) return FL_BLUE;
  if (value == 0) return FL_YELLOW;
  return FL_RED;
}

}  // namespace

OFD_simulator_output::OFD_simulator_output(Fl_Window* w, int left, int h, const char* title)
    : window(w), x(left), page(0) {
  // Too low a panel (R = 0 for heights 70 to 100) still shows one row, so
  // that it pages one name at a time and never divides by zero.
  R = (h - 85) / 16;
  if (R < 1) R = 1;

  auto* heading = new Fl_FormsText(FL_NO_BOX, x + 80, 10, 40, 20);
  heading->copy_label(title);
  heading->align(FL_ALIGN_LEFT);
  plus_button = add_pager(x + 150, h - 30, "+", OFD_simulator_output_callback_plus, this);
  minus_button = add_pager(x + 70, h - 30, "-", OFD_simulator_output_callback_moins, this);
  browser = new square_pitch_browser(x + 20, 30, 198, h - 68);
  row_squares.reserve(static_cast<std::size_t>(R));
  for (int i = 0; i < R; ++i) {
    auto* square = new Fl_Box(FL_FLAT_BOX, x + 7, 34 + 16 * i, 10, 12, "");
    square->hide();
    row_squares.push_back(square);
  }
}

OFD_simulator_output::~OFD_simulator_output() { window->hide(); }

void OFD_simulator_output::show_page() {
  for (Fl_Widget* square : row_squares) square->hide();
  browser->clear();
  for (int i = 0; i < R; ++i) {
    const long k = static_cast<long>(R) * page + i;
    if (k >= n()) break;
    browser->add(browser_line(names[static_cast<std::size_t>(k)]).c_str());
    internal_colorise(i);
    row_squares[static_cast<std::size_t>(i)]->show();
  }
}

void OFD_simulator_output::add(const std::string& name) {
  names.push_back(name);
  values.push_back(2);
  const int k = n() - 1;
  if (k / R > page) {
    ++page;
    show_page();
    return;
  }
  // The new name lands on the page shown, after its other names: showing
  // the page again would rebuild the same rows, so only its row is added.
  const int row = k - R * page;
  browser->add(browser_line(name).c_str());
  internal_colorise(row);
  row_squares[static_cast<std::size_t>(row)]->show();
}

void OFD_simulator_output::eval(const int* v) {
  values.assign(v, v + n());
  for (int i = 0; i < R; ++i)
    if (row_squares[static_cast<std::size_t>(i)]->visible_r()) internal_colorise(i);
}

void OFD_simulator_output::next_page() {
  const int last = (n() - 1) / R;
  if (page < last) ++page;
  show_page();
}

void OFD_simulator_output::previous_page() {
  if (page > 0) --page;
  show_page();
}

void OFD_simulator_output::internal_colorise(int row) {
  const long k = static_cast<long>(R) * page + row;
  if (row < 0 || row >= R || k >= n()) return;
  const Fl_Color wanted = colour_of(values[static_cast<std::size_t>(k)]);
  Fl_Widget* square = row_squares[static_cast<std::size_t>(row)];
  if (square->color() == wanted) return;
  square->color(wanted);
  square->redraw();
}

void OFD_simulator_output_callback_plus(Fl_Widget*, void* panel) {
  static_cast<OFD_simulator_output*>(panel)->next_page();
}

void OFD_simulator_output_callback_moins(Fl_Widget*, void* panel) {
  static_cast<OFD_simulator_output*>(panel)->previous_page();
}
