// The plain message box and the scrolling message window with its save
// button. The scrolling window is driven by polling the toolkit, like every
// wait of the program: no callbacks, buttons come out of Fl::readqueue.
#include "ui/message_windows.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/forms.H>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "ui/browser_line.h"
#include "ui/display.h"
#include "util/Stringpp.h"
#include "util/g_time.h"

namespace {

// Where no window can be shown, the text goes to standard error whole,
// ending with one newline.
void write_to_error_stream(const std::string& text) {
  std::cerr << text;
  if (text.empty() || text.back() != '\n') std::cerr << '\n';
  std::cerr.flush();
}

}  // namespace

void fl_show_Smessages(const std::string& text) {
  if (!display_available()) {
    write_to_error_stream(text);
    return;
  }
  char* message = Stoa(text);
  fl_message("%s", message);
  delete[] message;
}

void show_link_failure(const char* problem, const char* advice) {
  if (display_available()) fl_show_message(problem, "", advice);
}

std::vector<std::string> bigmessage_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string rest;
  lines.push_back(next_record(text, '\n', rest));
  while (!rest.empty()) lines.push_back(next_record(rest, '\n', rest));
  return lines;
}

namespace {

// Asks for a file name and writes text to it byte for byte. A cancel does
// nothing; a file that cannot be written keeps the window open for another
// try, and the failure with its reason goes to standard error so that a
// short file is never taken for a saved one.
void save_message(const std::string& text) {
  const char* path = fl_show_file_selector("save message", "", "*.txt", "");
  if (path == nullptr || path[0] == '\0') return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (out) out.close();
  if (!out) {
    const int cause = errno;
    std::cerr << "cannot save the message to " << path << ": "
              << (cause != 0 ? std::strerror(cause) : "write error") << std::endl;
  }
}

}  // namespace

void fl_show_Sbigmessages(const std::string& text, int width) {
  if (!display_available()) {
    write_to_error_stream(text);
    return;
  }
  Fl_Window* window = new Fl_Window(6 * width + 10, 570, "Messages");
  Fl_Multi_Browser* list = new Fl_Multi_Browser(5, 10, 6 * width, 500);
  Fl_Button* quit = new Fl_Button(250, 530, 50, 30, "Quit");
  Fl_Button* save = new Fl_Button(80, 530, 50, 30, "save");
  window->end();
  window->set_modal();

  for (const std::string& line : bigmessage_lines(text)) list->add(browser_line(line).c_str());
  window->show();

  for (;;) {
    Fl::check();
    Fl_Widget* taken = Fl::readqueue();
    if (taken == save) save_message(text);
    g_time::usleep(1000);
    // A close through the window manager hides the window and queues it.
    if (taken == quit || taken == window) break;
  }
  delete window;
}
