// The input panel in a real window: layout, what check does on GO, INIT and
// QUIT (queued as a press queues them, and clicked for real), eval in
// linked mode, and a window closed through the window manager.
#include "ui/OFD_simulator_input.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Browser.H>

#include <gtest/gtest.h>

#include <memory>

#include "tests/ui/gui_helpers.h"
#include "ui/OFD_simulator_output.h"

namespace {

// A window 400 wide holding one input panel with a line per name; window is declared before panel,
// so the panel is destroyed first, while its window still exists.
struct InputPanel {
  std::unique_ptr<Fl_Window> window;
  std::unique_ptr<OFD_simulator_input> panel;

  explicit InputPanel(const std::vector<std::string>& names, int h = 240) {
    gui::init_forms();
    gui::drain_queue();
    window = std::make_unique<Fl_Window>(400, h);
    panel = std::make_unique<OFD_simulator_input>(window.get(), 0, h);
    fl_end_form();
    for (const std::string& name : names) panel->add(name);
  }

  // Lines count from 1, as the browser's items do; signal and sticky are 0 or 1.
  void set(int line, int signal, int sticky) {
    panel->signal_column->checked(line, signal);
    panel->sticky_column->checked(line, sticky);
  }
  std::vector<int> signal_checks() const {
    std::vector<int> checks;
    for (int k = 1; k <= panel->count; ++k) checks.push_back(panel->signal_column->checked(k));
    return checks;
  }
  std::vector<int> sticky_checks() const {
    std::vector<int> checks;
    for (int k = 1; k <= panel->count; ++k) checks.push_back(panel->sticky_column->checked(k));
    return checks;
  }
};

using V = std::vector<int>;

// Children follow creation order: two titles, the two columns, GO, INIT and QUIT; the buttons sit
// at y = h - 30 = 210 and the columns are h - 70 = 170 high.
TEST(InputPanel, LayoutForAWindowOfHeight240) {
  InputPanel p({"a", "b"});
  Fl_Window* w = p.window.get();
  ASSERT_EQ(w->children(), 7);
  const struct {
    int x, y, w, h;
    const char* label;
  } expected[] = {{80, 10, 40, 20, "Signal"},   {280, 10, 40, 20, "Sticky"}, {10, 30, 180, 170, nullptr},
                  {210, 30, 180, 170, nullptr}, {180, 210, 60, 20, "GO"},    {10, 210, 60, 20, "INIT"},
                  {330, 210, 60, 20, "QUIT"}};
  for (int i = 0; i < 7; ++i) {
    const Fl_Widget* c = w->child(i);
    const auto& e = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(c->x(), e.x);
    EXPECT_EQ(c->y(), e.y);
    EXPECT_EQ(c->w(), e.w);
    EXPECT_EQ(c->h(), e.h);
    if (e.label == nullptr)
      EXPECT_EQ(c->label(), nullptr);
    else
      EXPECT_STREQ(c->label(), e.label);
  }
  EXPECT_EQ(w->child(0)->box(), FL_NO_BOX);
  EXPECT_EQ(w->child(0)->align(), FL_ALIGN_LEFT);
  EXPECT_EQ(w->child(2), p.panel->signal_column);
  EXPECT_EQ(w->child(3), p.panel->sticky_column);
  EXPECT_EQ(p.panel->signal_column->type(), FL_MULTI_BROWSER);
  EXPECT_EQ(p.panel->sticky_column->type(), FL_MULTI_BROWSER);
  EXPECT_EQ(w->child(4), p.panel->go_button);
  EXPECT_EQ(w->child(5), p.panel->init_button);
  EXPECT_EQ(w->child(6), p.panel->quit_button);
  for (const Fl_Widget* b : {p.panel->go_button, p.panel->init_button, p.panel->quit_button}) {
    EXPECT_EQ(b->labelfont(), FL_TIMES);
    EXPECT_EQ(b->labelsize(), 12);
  }
  EXPECT_EQ(p.panel->count, 2);
  EXPECT_EQ(p.panel->signal_column->nitems(), 2);
  EXPECT_STREQ(p.panel->sticky_column->text(2), "b");
  EXPECT_EQ(p.signal_checks(), (V{0, 0}));
}

// GO copies each Signal check into values, then clears the Signal checks except on Sticky lines
// and leaves the Sticky checks as they were; so the first GO gives {0, 1, 1, 0} and the second {0,
// 1, 0, 0}.
TEST(InputPanel, GoTakesTheSignalChecksAndKeepsOnlyTheStickyOnes) {
  // Inputs: nothing, Signal and Sticky, Signal only, Sticky only.
  InputPanel p({"none", "both", "signal", "sticky"});
  p.set(2, 1, 1);
  p.set(3, 1, 0);
  p.set(4, 0, 1);

  // 7 in init and quit shows that GO resets both to 0.
  int init = 7, quit = 7;
  V values(4, 9);
  // do_callback queues the button as a press would, and check returns after reading it from the
  // queue.
  p.panel->go_button->do_callback();
  p.panel->check(&init, &quit, values.data());
  EXPECT_EQ(init, 0);
  EXPECT_EQ(quit, 0);
  EXPECT_EQ(values, (V{0, 1, 1, 0}));
  EXPECT_EQ(p.signal_checks(), (V{0, 1, 0, 0}));
  EXPECT_EQ(p.sticky_checks(), (V{0, 1, 0, 1}));

  p.panel->go_button->do_callback();
  p.panel->check(&init, &quit, values.data());
  EXPECT_EQ(values, (V{0, 1, 0, 0}));
}

// INIT sets init, leaves values untouched and clears every Signal check, even on Sticky lines.
TEST(InputPanel, InitClearsTheSignalChecksOnly) {
  InputPanel p({"a", "b"});
  p.set(1, 1, 1);
  p.set(2, 1, 0);
  int init = 0, quit = 7;
  V values{5, 6};
  p.panel->init_button->do_callback();
  p.panel->check(&init, &quit, values.data());
  EXPECT_EQ(init, 1);
  EXPECT_EQ(quit, 0);
  EXPECT_EQ(values, (V{5, 6}));
  EXPECT_EQ(p.signal_checks(), (V{0, 0}));
  EXPECT_EQ(p.sticky_checks(), (V{1, 0}));
}

// QUIT sets quit and leaves init, values and the checks as they were; the loop tries both earlier
// values of init.
TEST(InputPanel, QuitLeavesInitAsItWas) {
  for (int before : {0, 1}) {
    InputPanel p({"a"});
    p.set(1, 1, 0);
    int init = before, quit = 0;
    V values{5};
    p.panel->quit_button->do_callback();
    p.panel->check(&init, &quit, values.data());
    EXPECT_EQ(quit, 1);
    EXPECT_EQ(init, before);
    EXPECT_EQ(values, V{5});
    EXPECT_EQ(p.signal_checks(), V{1});
  }
}

// The callbacks of the two columns and of a button outside the panel are read and passed over;
// only GO ends the wait, and the empty queue afterwards shows all four were taken.
TEST(InputPanel, OtherTriggeredWidgetsDoNotEndTheWait) {
  InputPanel p({"a"});
  p.window->begin();
  auto* stray = new Fl_Button(0, 0, 10, 10);
  p.window->end();
  p.set(1, 1, 0);
  p.panel->signal_column->do_callback();
  p.panel->sticky_column->do_callback();
  stray->do_callback();
  p.panel->go_button->do_callback();
  int init = 1, quit = 1;
  V values{9};
  p.panel->check(&init, &quit, values.data());
  EXPECT_EQ(values, V{1});  // returned on GO, after the three others
  EXPECT_EQ(init, 0);
  EXPECT_EQ(quit, 0);
  EXPECT_EQ(Fl::readqueue(), nullptr);
}

// With no inputs GO must not touch values, so a null pointer is allowed.
TEST(InputPanel, WithoutInputsTheButtonsWorkAndGoWritesNothing) {
  InputPanel p({});
  int init = 0, quit = 0;
  p.panel->go_button->do_callback();
  p.panel->check(&init, &quit, nullptr);
  EXPECT_EQ(init + quit, 0);
  p.panel->init_button->do_callback();
  p.panel->check(&init, &quit, nullptr);
  EXPECT_EQ(init, 1);
  p.panel->quit_button->do_callback();
  p.panel->check(&init, &quit, nullptr);
  EXPECT_EQ(quit, 1);
}

// Both panels share one 640-wide window with the output panel at x 400; its 10 names need two
// pages of 9, so it starts on page 1.
TEST(InputPanel, RealClicksCheckLinesPageOutputsAndPressGo) {
  gui::init_forms();
  gui::drain_queue();
  const int h = 240;
  Fl_Window window(640, h);
  OFD_simulator_output locals(&window, 400, h, "Locals");
  OFD_simulator_input input(&window, 0, h);
  fl_end_form();
  for (const char* name : {"a", "b"}) input.add(name);
  for (char c = 'a'; c <= 'j'; ++c) locals.add(std::string(1, c));
  ASSERT_EQ(locals.page, 1);
  gui::show_drawn(&window);

  // Rows are 16 pixels high from y = 32; the buttons sit at y = h - 30.
  ASSERT_EQ(gui::click(&window, 100, 40), 0);      // Signal a
  // Sticky a, so a keeps its Signal check after GO while b loses it.
  ASSERT_EQ(gui::click(&window, 300, 40), 0);      // Sticky a
  ASSERT_EQ(gui::click(&window, 100, 56), 0);      // Signal b
  // The output panel's minus spans x 470 to 490; check handles this click during its wait without
  // returning.
  ASSERT_EQ(gui::click(&window, 480, h - 20), 0);  // "-" of Locals
  ASSERT_EQ(gui::click(&window, 210, h - 20), 0);  // GO
  int init = 1, quit = 1;
  int values[2] = {9, 9};
  input.check(&init, &quit, values);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 1);
  EXPECT_EQ(init + quit, 0);
  EXPECT_EQ(locals.page, 0);  // paged during the wait
  EXPECT_EQ(input.signal_column->checked(1), 1);
  EXPECT_EQ(input.signal_column->checked(2), 0);

  // QUIT spans x 330 to 390.
  ASSERT_EQ(gui::click(&window, 360, h - 20), 0);  // QUIT
  input.check(&init, &quit, values);
  EXPECT_EQ(quit, 1);
}

// Closing the window ends the wait as QUIT and leaves the value untouched.
TEST(InputPanel, ClosingTheWindowEndsTheWaitAsQuit) {
  {  // The toolkit's handling of a close: hide the window and queue it.
    InputPanel p({"a"});
    gui::show_drawn(p.window.get());
    p.window->do_callback();
    int init = 0, quit = 0;
    int value = 9;
    p.panel->check(&init, &quit, &value);
    EXPECT_EQ(quit, 1);
    EXPECT_EQ(value, 9);
  }
  {  // A real close request arriving while check waits.
    InputPanel p({"a"});
    gui::show_drawn(p.window.get());
    // The timer fires while check waits and sends a close request through the window manager.
    Fl::add_timeout(
        0.05, [](void* w) { gui::send_close(static_cast<Fl_Window*>(w)); }, p.window.get());
    int init = 0, quit = 0;
    int value = 9;
    p.panel->check(&init, &quit, &value);
    EXPECT_EQ(quit, 1);
    EXPECT_FALSE(p.window->visible());
  }
}

// eval checks Signal only where the value is 1 (the 2 counts as unchecked, so two lines), leaves
// the Sticky checks alone and empties the queue, dropping the queued GO.
TEST(InputPanel, EvalShowsTheReceivedValues) {
  InputPanel p({"a", "b", "c", "d"});
  p.set(2, 1, 1);
  p.panel->go_button->do_callback();  // dropped by eval
  int quit = 7;
  const int values[] = {1, 0, 2, 1};
  p.panel->eval(&quit, values);
  EXPECT_EQ(quit, 0);
  EXPECT_EQ(p.signal_checks(), (V{1, 0, 0, 1}));
  EXPECT_EQ(p.panel->signal_column->nchecked(), 2);
  EXPECT_EQ(p.sticky_checks(), (V{0, 1, 0, 0}));
  EXPECT_EQ(Fl::readqueue(), nullptr);
}

// A queued QUIT makes eval report quit = 1 without showing the values.
TEST(InputPanel, EvalReportsQuitAndAClosedWindow) {
  const int values[] = {1};
  {
    InputPanel p({"a"});
    p.panel->quit_button->do_callback();
    int quit = 0;
    p.panel->eval(&quit, values);
    EXPECT_EQ(quit, 1);
    EXPECT_EQ(p.signal_checks(), V{0});  // nothing else is done
  }
  {
    InputPanel p({"a"});
    gui::show_drawn(p.window.get());
    gui::send_close(p.window.get());
    // XSync sends the close request to the X server before eval is polled; pump_until calls eval
    // until quit is set, for at most 5 seconds.
    XSync(fl_display, False);
    int quit = 0;
    ASSERT_TRUE(gui::pump_until(
        [&] {
          p.panel->eval(&quit, values);
          return quit == 1;
        },
        5.0));
    EXPECT_FALSE(p.window->visible());
  }
}

// Destroying the panel alone must hide the window it was built in.
TEST(InputPanel, DestructorHidesTheWindow) {
  InputPanel p({"a"});
  gui::show_drawn(p.window.get());
  ASSERT_TRUE(p.window->visible());
  p.panel.reset();
  EXPECT_FALSE(p.window->visible());
}

}  // namespace
