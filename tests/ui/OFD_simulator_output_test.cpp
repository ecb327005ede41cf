// Output panels in a real window: layout, paging, the colours of the row
// squares read back from the screen, redraws only on change, the panels too
// low for a row, and the fast filling checked against the plain algorithm.
#include "ui/OFD_simulator_output.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "tests/ui/gui_helpers.h"

namespace {

// Left edge of the output panel in every window here; the other x positions are offsets from it.
constexpr int kLeft = 400;

// A window 640 wide with one output panel titled "Locals" at kLeft; names are added after
// fl_end_form.
struct OutputPanel {
  std::unique_ptr<Fl_Window> window;
  std::unique_ptr<OFD_simulator_output> panel;

  explicit OutputPanel(int h, const std::vector<std::string>& names = {}) {
    gui::init_forms();
    window = std::make_unique<Fl_Window>(640, h);
    panel = std::make_unique<OFD_simulator_output>(window.get(), kLeft, h, "Locals");
    fl_end_form();
    for (const std::string& name : names) panel->add(name);
  }

  // The browser's lines, that is the names on the current page.
  std::vector<std::string> shown() const {
    std::vector<std::string> lines;
    for (int i = 1; i <= panel->browser->size(); ++i) lines.emplace_back(panel->browser->text(i));
    return lines;
  }

  // One visible square per used row of the current page.
  int visible_squares() const {
    int count = 0;
    for (Fl_Widget* square : panel->row_squares) count += square->visible() ? 1 : 0;
    return count;
  }

  void press_plus() { panel->plus_button->do_callback(); }
  void press_minus() { panel->minus_button->do_callback(); }

  // Centre of the square of row i, in window coordinates.
  static int square_x() { return kLeft + 7 + 5; }
  // Squares are 10 wide and 12 high with tops at 34 + 16 row, so the centre of row 0 is at y 40.
  static int square_y(int row) { return 34 + 16 * row + 6; }
};

std::vector<std::string> letters(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.emplace_back(1, static_cast<char>('a' + i));
  return names;
}

// 1 is blue, 0 yellow, and anything else red, such as 2 or 7.
Fl_Color colour_of(int value) { return value == 1 ? FL_BLUE : value == 0 ? FL_YELLOW : FL_RED; }

void expect_geometry(const Fl_Widget* w, int x, int y, int width, int height, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(w->x(), x);
  EXPECT_EQ(w->y(), y);
  EXPECT_EQ(w->w(), width);
  EXPECT_EQ(w->h(), height);
}

// Children come as title, plus, minus, browser, then one square per row; the browser is h - 68 =
// 172 high and the buttons sit at y h - 30.
TEST(OutputPanel, LayoutForAWindowOfHeight240) {
  OutputPanel p(240);
  Fl_Window* w = p.window.get();
  ASSERT_EQ(p.panel->R, 9);
  ASSERT_EQ(w->children(), 4 + 9);

  const Fl_Widget* title = w->child(0);
  expect_geometry(title, kLeft + 80, 10, 40, 20, "title");
  EXPECT_STREQ(title->label(), "Locals");
  EXPECT_EQ(title->box(), FL_NO_BOX);
  EXPECT_EQ(title->align(), FL_ALIGN_LEFT);

  expect_geometry(p.panel->plus_button, kLeft + 150, 210, 20, 20, "+");
  expect_geometry(p.panel->minus_button, kLeft + 70, 210, 20, 20, "-");
  EXPECT_EQ(w->child(1), p.panel->plus_button);
  EXPECT_EQ(w->child(2), p.panel->minus_button);
  for (const Fl_Widget* button : {p.panel->plus_button, p.panel->minus_button}) {
    EXPECT_EQ(button->labelfont(), FL_TIMES);
    EXPECT_EQ(button->labelsize(), 12);
  }
  EXPECT_STREQ(p.panel->plus_button->label(), "+");
  EXPECT_STREQ(p.panel->minus_button->label(), "-");

  expect_geometry(p.panel->browser, kLeft + 20, 30, 198, 172, "browser");
  EXPECT_EQ(w->child(3), p.panel->browser);
  for (int i = 0; i < 9; ++i) {
    const Fl_Widget* square = p.panel->row_squares[static_cast<std::size_t>(i)];
    expect_geometry(square, kLeft + 7, 34 + 16 * i, 10, 12, "square");
    EXPECT_EQ(square->box(), FL_FLAT_BOX);
    EXPECT_FALSE(square->visible());
    EXPECT_STREQ(square->label(), "");
  }
}

// Each pair gives a height and its rows a page; R and the number of squares must agree, and 16
// more pixels add a row, as from 101 to 117.
TEST(OutputPanel, RowsPerPageFollowTheHeight) {
  // 80 and 96 leave no room for a row: such panels show one row a page.
  const std::pair<int, int> cases[] = {{80, 1}, {96, 1}, {101, 1}, {117, 2}, {240, 9}, {592, 31}, {600, 32}};
  for (const auto& [h, rows] : cases) {
    OutputPanel p(h);
    EXPECT_EQ(p.panel->R, rows) << "h = " << h;
    EXPECT_EQ(static_cast<int>(p.panel->row_squares.size()), rows) << "h = " << h;
  }
}

TEST(OutputPanel, PagesWithMinusAndPlus) {
  // Five names at two a page make pages {a, b}, {c, d} and {e}; adding names moves to the last
  // name's page, so the panel starts on page 2.
  OutputPanel p(117, letters(5));  // two rows a page
  using L = std::vector<std::string>;
  EXPECT_EQ(p.shown(), (L{"e"}));
  EXPECT_EQ(p.panel->page, 2);
  EXPECT_EQ(p.visible_squares(), 1);

  const struct {
    char button;
    L lines;
  } steps[] = {{'-', {"c", "d"}}, {'-', {"a", "b"}}, {'-', {"a", "b"}},
               {'+', {"c", "d"}}, {'+', {"e"}},      {'+', {"e"}}};
  for (const auto& step : steps) {
    step.button == '+' ? p.press_plus() : p.press_minus();
    EXPECT_EQ(p.shown(), step.lines) << step.button;
    EXPECT_EQ(p.visible_squares(), static_cast<int>(step.lines.size()));
  }
}

// With 9 rows a page the tenth name moves the panel to page 1 on its own; nine names still fit on
// page 0.
TEST(OutputPanel, WindowSizedForTenShowsTheTenthAloneAfterFilling) {
  OutputPanel full(240, letters(10));
  EXPECT_EQ(full.shown(), std::vector<std::string>{"j"});
  full.press_minus();
  EXPECT_EQ(full.shown(), letters(9));

  OutputPanel nine(240, letters(9));
  EXPECT_EQ(nine.shown(), letters(9));
  EXPECT_EQ(nine.panel->page, 0);
}

// One row a page means one name a page; eval still stores every value, including names off the
// page, and an empty panel ignores the buttons and eval.
TEST(OutputPanel, PanelsTooLowForARowPageOneNameAtATime) {
  for (int h : {80, 96}) {
    SCOPED_TRACE(h);
    OutputPanel p(h, {"x", "y", "z"});
    using L = std::vector<std::string>;
    EXPECT_EQ(p.shown(), L{"z"});
    p.press_minus();
    EXPECT_EQ(p.shown(), L{"y"});
    p.press_minus();
    p.press_minus();
    EXPECT_EQ(p.shown(), L{"x"});
    p.press_plus();
    EXPECT_EQ(p.shown(), L{"y"});
    const int values[] = {1, 0, 2};
    p.panel->eval(values);
    EXPECT_EQ(p.panel->values, (std::vector<int>{1, 0, 2}));

    OutputPanel empty(h);
    empty.press_plus();
    empty.press_minus();
    empty.panel->eval(values);
    EXPECT_TRUE(empty.shown().empty());
    EXPECT_EQ(empty.visible_squares(), 0);
  }
}

// Without names eval reads nothing, so a null pointer is accepted.
TEST(OutputPanel, EvalWithoutNamesDoesNothing) {
  OutputPanel p(240);
  p.panel->eval(nullptr);
  EXPECT_TRUE(p.panel->values.empty());
  EXPECT_EQ(p.visible_squares(), 0);
}

// pixel_becomes waits until the screen shows the colour; fresh names are red, and 7 shows red too.
TEST(OutputPanel, SquaresShowTheValuesOnScreen) {
  OutputPanel p(240, {"a", "b", "c"});
  Fl_Window* w = p.window.get();
  gui::show_drawn(w);
  for (int row = 0; row < 3; ++row)
    EXPECT_TRUE(gui::pixel_becomes(w, OutputPanel::square_x(), OutputPanel::square_y(row), FL_RED))
        << "fresh name in row " << row;

  const int first[] = {1, 0, 2};
  p.panel->eval(first);
  EXPECT_TRUE(gui::pixel_becomes(w, OutputPanel::square_x(), OutputPanel::square_y(0), FL_BLUE));
  EXPECT_TRUE(gui::pixel_becomes(w, OutputPanel::square_x(), OutputPanel::square_y(1), FL_YELLOW));
  EXPECT_TRUE(gui::pixel_becomes(w, OutputPanel::square_x(), OutputPanel::square_y(2), FL_RED));

  const int second[] = {0, 7, 1};
  p.panel->eval(second);
  EXPECT_TRUE(gui::pixel_becomes(w, OutputPanel::square_x(), OutputPanel::square_y(0), FL_YELLOW));
  EXPECT_TRUE(gui::pixel_becomes(w, OutputPanel::square_x(), OutputPanel::square_y(1), FL_RED));
  EXPECT_TRUE(gui::pixel_becomes(w, OutputPanel::square_x(), OutputPanel::square_y(2), FL_BLUE));
  // The row below the last name has no square.
  EXPECT_NE(gui::pixel(w, OutputPanel::square_x(), OutputPanel::square_y(3)), gui::rgb_of(FL_RED));
}

// 31 rows of wide names fill a page, so a row height that drifted from the squares' 16 pixels
// would show by the last row.
TEST(OutputPanel, EveryNameSitsBesideItsSquare) {
  const int h = 592;  // 31 rows a page
  OutputPanel p(h, std::vector<std::string>(31, "WWW"));
  Fl_Window* w = p.window.get();
  gui::show_drawn(w);
  ASSERT_TRUE(gui::pixel_becomes(w, OutputPanel::square_x(), OutputPanel::square_y(30), FL_RED));

  // Dark text pixels per window row, just right of the list's left edge.
  const int left = kLeft + 24, width = 30;
  // fl_read_image gives 3 bytes per pixel, RGB, row after row.
  std::vector<uchar> strip(static_cast<std::size_t>(width * h * 3));
  w->make_current();
  fl_read_image(strip.data(), left, 0, width, h);
  const auto ink = [&](int y) {
    for (int x = 0; x < width; ++x) {
      const uchar* rgb = &strip[static_cast<std::size_t>((y * width + x) * 3)];
      // A pixel with all three channels below 100 counts as text ink.
      if (rgb[0] < 100 && rgb[1] < 100 && rgb[2] < 100) return true;
    }
    return false;
  };
  for (int row = 0; row < 31; ++row) {
    // The square spans 34 + 16 row .. + 12; its name's ink lies in the band
    // of that row and not on the rows' borders.
    const int top = 32 + 16 * row;
    // top + 8 is the middle of the row's band and top is the border between rows; row 0 starts at
    // y 32.
    EXPECT_TRUE(ink(top + 8)) << "row " << row;
    EXPECT_FALSE(ink(top)) << "row " << row;
  }
}

TEST(OutputPanel, RedrawsASquareOnlyWhenItsColourChanges) {
  OutputPanel p(117, letters(3));  // c alone on page 1
  Fl_Window* w = p.window.get();
  p.press_minus();  // a and b on screen
  gui::show_drawn(w);
  // Waits until all pending drawing is done, so any damage afterwards comes from eval.
  ASSERT_TRUE(gui::pump_until([&] { return w->damage() == 0; }));

  const auto damaged = [&] {
    std::vector<bool> rows;
    for (Fl_Widget* square : p.panel->row_squares) rows.push_back(square->damage() != 0);
    return rows;
  };
  // a and b stay at 2, as they were added; only c changes, and it is off the page, so nothing is
  // damaged.
  const int same[] = {2, 2, 0};  // only c, off screen, changes
  p.panel->eval(same);
  EXPECT_EQ(damaged(), (std::vector<bool>{false, false}));
  EXPECT_EQ(w->damage(), 0);

  // b goes from 2 to 1, so only the second square is damaged and turns blue.
  const int changed[] = {2, 1, 0};
  p.panel->eval(changed);
  EXPECT_EQ(damaged(), (std::vector<bool>{false, true}));
  EXPECT_EQ(p.panel->row_squares[1]->color(), FL_BLUE);

  // Turning the page shows c with the value it received off screen.
  p.press_plus();
  // Row 0 now shows c, whose 0 arrived while it was off the page.
  EXPECT_EQ(p.panel->row_squares[0]->color(), FL_YELLOW);
}

TEST(OutputPanel, RealClicksOnMinusAndPlusTurnThePages) {
  OutputPanel p(117, letters(5));
  Fl_Window* w = p.window.get();
  gui::show_drawn(w);
  using L = std::vector<std::string>;
  // Minus spans kLeft + 70 to + 90 and plus kLeft + 150 to + 170; y = h - 20 falls inside the
  // buttons, which start at h - 30.
  ASSERT_EQ(gui::click(w, kLeft + 80, 117 - 20), 0);
  EXPECT_TRUE(gui::pump_until([&] { return p.shown() == L{"c", "d"}; }));
  ASSERT_EQ(gui::click(w, kLeft + 160, 117 - 20), 0);
  EXPECT_TRUE(gui::pump_until([&] { return p.shown() == L{"e"}; }));
}

// The panel as the plain algorithm describes it: arrays grown by one for
// every name and the whole page shown again after every change.
struct PlainPanel {
  // Rows a page, copied from the panel under test.
  int R = 1;
  std::vector<std::string> names;
  std::vector<int> values;
  int page = 0;

  void add(const std::string& name) {
    names.push_back(name);
    // Fresh names start at 2, which shows red.
    values.push_back(2);
    // Moves to the new name's page when it lies past the current one: with R = 2 the third name
    // has index 2, and 2 / 2 = 1 > 0 gives page 1.
    if ((static_cast<int>(names.size()) - 1) / R > page) ++page;
  }
  void next_page() {
    // The last page is (n - 1) / R; with no names, -1 / R truncates to 0 or -1, so plus stays on
    // page 0.
    if (page < (static_cast<int>(names.size()) - 1) / R) ++page;
  }
  void previous_page() {
    if (page > 0) --page;
  }
};

// Rows holding a name of the current page must show their square in the value's colour and the
// rest none; the browser must list exactly those names and the stored values must match.
void expect_same_screen(const OutputPanel& p, const PlainPanel& plain) {
  ASSERT_EQ(p.panel->page, plain.page);
  std::vector<std::string> lines;
  for (int i = 0; i < plain.R; ++i) {
    const std::size_t k = static_cast<std::size_t>(plain.R * plain.page + i);
    const bool used = k < plain.names.size();
    const Fl_Widget* square = p.panel->row_squares[static_cast<std::size_t>(i)];
    ASSERT_EQ(square->visible() != 0, used) << "row " << i;
    if (!used) continue;
    lines.push_back(plain.names[k]);
    ASSERT_EQ(square->color(), colour_of(plain.values[k])) << "row " << i;
  }
  ASSERT_EQ(p.shown(), lines);
  ASSERT_EQ(p.panel->values, plain.values);
}

TEST(OutputPanel, FillingMatchesThePlainAlgorithm) {
  // The fixed seed repeats the same 300 steps on every run: about 60% adds, 20% evals and 10% each
  // of plus and minus, on heights including 96, which has one row a page.
  std::mt19937 random(7);
  for (int h : {96, 133, 240}) {
    SCOPED_TRACE(h);
    OutputPanel p(h);
    gui::show_drawn(p.window.get());  // eval recolours the squares on screen
    PlainPanel plain;
    plain.R = p.panel->R;
    for (int step = 0; step < 300; ++step) {
      const unsigned action = random() % 10;
      if (action < 6) {
        const std::string name = "s" + std::to_string(step);
        p.panel->add(name);
        plain.add(name);
      } else if (action < 8) {
        std::vector<int> v(plain.names.size());
        for (int& value : v) value = static_cast<int>(random() % 3);
        p.panel->eval(v.data());
        // eval replaces every value at once.
        plain.values = v;
      } else if (action == 8) {
        p.press_plus();
        plain.next_page();
      } else {
        p.press_minus();
        plain.previous_page();
      }
      ASSERT_NO_FATAL_FAILURE(expect_same_screen(p, plain)) << "step " << step;
    }
  }
}

// A leading '@' is a format code in the list, so "@b" is shown behind "@."; "a@b" has no leading
// '@' and is shown unchanged, and names keeps both as given.
TEST(OutputPanel, NamesAreShownAsTheyAre) {
  OutputPanel p(240, {"@b", "a@b"});
  ASSERT_EQ(p.panel->browser->size(), 2);
  // "@." makes the list print the rest of the line literally.
  EXPECT_STREQ(p.panel->browser->text(1), "@.@b");
  EXPECT_STREQ(p.panel->browser->text(2), "a@b");
  EXPECT_EQ(p.panel->names, (std::vector<std::string>{"@b", "a@b"}));
}

}  // namespace
