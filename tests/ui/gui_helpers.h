// Helpers for the in-process window tests: the Forms set-up, polling the
// toolkit with a deadline, reading real pixels and real X input.
#pragma once
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/forms.H>
#include <FL/x.H>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace gui {

// Forms calls are made in window coordinates, y downwards, as after
// fl_initialize in the program.
inline void init_forms() {
  static bool done = false;
  if (done) return;
  done = true;
  static char name[] = "ui_gui_tests";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  fl_initialize(&argc, argv, "quillet", nullptr, 0);
  fl_open_display();
}

// Polls the toolkit until done() holds or the deadline passes.
inline bool pump_until(const std::function<bool()>& done, double seconds = 10.0) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  for (;;) {
    Fl::check();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    Fl::wait(0.005);
  }
}

// Shows the window and waits until it has been drawn once.
inline void show_drawn(Fl_Window* window) {
  window->show();
  window->wait_for_expose();
  Fl::check();
}

// The colour of one pixel of the window, as (r, g, b).
inline std::array<int, 3> pixel(Fl_Window* window, int x, int y) {
  Fl::flush();
  window->make_current();
  uchar rgb[3] = {0, 0, 0};
  fl_read_image(rgb, x, y, 1, 1);
  return {rgb[0], rgb[1], rgb[2]};
}

inline std::array<int, 3> rgb_of(Fl_Color colour) {
  uchar r, g, b;
  Fl::get_color(colour, r, g, b);
  return {r, g, b};
}

// Waits until the pixel shows the colour.
inline bool pixel_becomes(Fl_Window* window, int x, int y, Fl_Color colour) {
  return pump_until([&] { return pixel(window, x, y) == rgb_of(colour); });
}

// A real click of the first button at window position (x, y), from outside.
inline int click(Fl_Window* window, int x, int y) {
  Fl::flush();
  XSync(fl_display, False);
  const std::string command = "xdotool mousemove --window " + std::to_string(fl_xid(window)) + " " +
                              std::to_string(x) + " " + std::to_string(y) + " click 1";
  return std::system(command.c_str());
}

// Asks the window to close, as a window manager's close button does.
inline void send_close(Fl_Window* window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = fl_xid(window);
  event.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(fl_display, fl_xid(window), False, NoEventMask, &event);
  XFlush(fl_display);
}

// Empties the toolkit's queue of triggered widgets.
inline void drain_queue() {
  while (Fl::readqueue() != nullptr) {
  }
}

}  // namespace gui
