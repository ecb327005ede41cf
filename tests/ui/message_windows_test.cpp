// The message box and the scrolling message window, driven in-process:
// timeouts run inside the windows' own polling and act as the user.
#include "ui/message_windows.h"

#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "tests/ui/gui_helpers.h"

namespace {

// The widgets of a window and of its groups, depth first.
void collect(Fl_Widget* widget, std::vector<Fl_Widget*>& out) {
  out.push_back(widget);
  if (Fl_Group* group = widget->as_group())
    for (int i = 0; i < group->children(); ++i) collect(group->child(i), out);
}

Fl_Widget* find_labelled(Fl_Window* window, const std::string& label) {
  std::vector<Fl_Widget*> all;
  collect(window, all);
  for (Fl_Widget* w : all)
    if (w->label() != nullptr && label == w->label()) return w;
  return nullptr;
}

// Steps run one after the other from a timeout, each on the modal window
// shown at the time; a step answers true when it is done.
struct Script {
  using Step = std::function<bool(Fl_Window*)>;
  std::vector<Step> steps;
  std::size_t next = 0;
  int ticks = 0;

  static void tick(void* data) {
    auto* script = static_cast<Script*>(data);
    Fl_Window* modal = Fl::modal();
    if (modal != nullptr && modal->shown() && script->steps[script->next](modal)) ++script->next;
    if (script->next < script->steps.size() && ++script->ticks < 2000)
      Fl::repeat_timeout(0.005, tick, data);
    else if (script->next < script->steps.size() && modal != nullptr)
      modal->hide();  // out of time: let the call return so the test fails
  }
  void start() {
    gui::init_forms();
    Fl::add_timeout(0.005, tick, this);
  }
  bool finished() const { return next == steps.size(); }
};

bool titled(Fl_Window* window, const char* title) {
  return window->label() != nullptr && std::string(window->label()) == title;
}

bool press(Fl_Window* window, const char* label) {
  Fl_Widget* button = find_labelled(window, label);
  if (button == nullptr) return false;
  button->do_callback();
  return true;
}

TEST(MessageBox, ShowsTheTextLiterally) {
  for (const std::string text : {"100%s done", "%d%%\n%n"}) {
    Script script;
    bool found = false;
    script.steps.push_back([&](Fl_Window* box) {
      found = find_labelled(box, text) != nullptr;
      box->hide();
      return true;
    });
    script.start();
    fl_show_Smessages(text);
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(found) << text;
  }
}

TEST(BigMessages, ListsOneLinePerEntryAndReturnsOnQuit) {
  Script script;
  std::vector<std::string> lines;
  std::vector<int> geometry;
  script.steps.push_back([&](Fl_Window* window) {
    if (!titled(window, "Messages")) return false;
    auto* list = static_cast<Fl_Browser*>(window->child(0));
    for (int i = 1; i <= list->size(); ++i) lines.emplace_back(list->text(i));
    geometry = {window->w(), window->h(), list->x(), list->y(), list->w(), list->h()};
    for (const char* label : {"Quit", "save"}) {
      Fl_Widget* b = find_labelled(window, label);
      if (b == nullptr) return false;
      geometry.insert(geometry.end(), {b->x(), b->y(), b->w(), b->h()});
    }
    geometry.push_back(window->modal() ? 1 : 0);
    return press(window, "Quit");
  });
  script.start();
  fl_show_Sbigmessages("a\n\nb\n@bold\n", 80);
  EXPECT_TRUE(script.finished());
  // "@." keeps the list from reading the line's '@' as a format code.
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b", "@.@bold"}));
  EXPECT_EQ(geometry, (std::vector<int>{490, 570, 5, 10, 480, 500, 250, 530, 50, 30, 80, 530, 50, 30, 1}));
}

TEST(BigMessages, ClosingTheWindowEndsTheCallAsQuitDoes) {
  Script script;
  script.steps.push_back([](Fl_Window* window) {
    if (!titled(window, "Messages")) return false;
    gui::send_close(window);
    return true;
  });
  script.start();
  fl_show_Sbigmessages("closed by the window manager", 40);
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(Fl::modal(), nullptr);
}

TEST(BigMessages, OtherClicksDoNotEndTheCall) {
  Script script;
  script.steps.push_back([](Fl_Window* window) {
    if (!titled(window, "Messages")) return false;
    window->child(0)->do_callback();  // the list queues itself on clicks
    return true;
  });
  int polls_after = 0;
  script.steps.push_back([&](Fl_Window* window) { return ++polls_after == 5 && press(window, "Quit"); });
  script.start();
  fl_show_Sbigmessages("x", 80);
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(polls_after, 5);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fills the chooser's file name field and closes the chooser, which then
// answers that name.
Script::Step choose(const std::string& path) {
  return [path](Fl_Window* chooser) {
    if (!titled(chooser, "save message")) return false;
    std::vector<Fl_Widget*> all;
    collect(chooser, all);
    for (Fl_Widget* w : all) {
      if (auto* field = dynamic_cast<Fl_Input*>(w)) {
        field->value(path.c_str());
        chooser->hide();
        return true;
      }
    }
    return false;
  };
}

// Runs in a fresh directory that the file chooser opens in, so that the
// names typed stay in the directory it shows.
struct InScratchDirectory {
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ui_save_" + std::to_string(getpid()));
  InScratchDirectory() {
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~InScratchDirectory() {
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
  }
};

TEST(BigMessages, SaveWritesTheTextByteForByte) {
  InScratchDirectory scratch;
  {
    std::ofstream old("report.txt");
    old << std::string(500, 'z');  // emptied by the save
  }
  const std::string text = std::string("first %s\r\n\n\tthird \xc3\xa9\n\0after nul\n", 32);
  ASSERT_EQ(text.size(), 32u);  // a NUL inside, a newline at the end

  const auto on_messages = [](const char* button) {
    return [button](Fl_Window* window) { return titled(window, "Messages") && press(window, button); };
  };
  Script script;
  script.steps = {on_messages("save"), choose("report.txt"), on_messages("Quit")};
  script.start();
  fl_show_Sbigmessages(text, 80);
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(read_file((scratch.dir / "report.txt").string()), text);
}

}  // namespace
