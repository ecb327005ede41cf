// Filling the simulator's panels with big circuits' names and showing a
// page: the fast output panel against the plain one that grows its arrays by
// one for every name and shows the whole page again each time.
// Needs a display (the text lists measure their fonts): run it under
// xvfb-run -a -s "-screen 0 1280x1024x24".
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Window.H>
#include <FL/forms.H>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/formspp.h"

namespace {

constexpr int kHeight = 600;  // the window height of circuits with more than 32 signals a group

std::vector<std::string> make_names(int count) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) names.push_back("local_signal_" + std::to_string(i));
  return names;
}

void draw(Fl_Window* window) {
  window->show();
  window->wait_for_expose();
  Fl::check();
}

// Locals and inputs filled as the reaction loop fills them, then one page
// turned back and forth and drawn.
void BM_FillPanels(benchmark::State& state) {
  fl_flip = 0;
  fl_open_display();
  const std::vector<std::string> names = make_names(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto window = std::make_unique<Fl_Window>(1120, kHeight);
    auto locals = std::make_unique<OFD_simulator_output>(window.get(), 640, kHeight, "Locals");
    auto inputs = std::make_unique<OFD_simulator_input>(window.get(), 0, kHeight);
    fl_end_form();
    for (const std::string& name : names) locals->add(name);
    for (const std::string& name : names) inputs->add(name);
    locals->previous_page();
    locals->next_page();
    draw(window.get());
    benchmark::DoNotOptimize(locals->browser->size());
    state.PauseTiming();
    inputs.reset();
    locals.reset();
    window.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillPanels)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The plain output panel: new arrays one entry longer for every name, and
// the whole page shown again after every name.
struct PlainOutput {
  int R = (kHeight - 85) / 16;
  std::string* names = nullptr;
  int* values = nullptr;
  int n = 0;
  int page = 0;
  Fl_Browser* browser;
  std::vector<Fl_Box*> squares;

  PlainOutput() {
    browser = new Fl_Browser(660, 30, 198, kHeight - 68);
    for (int i = 0; i < R; ++i) {
      squares.push_back(new Fl_Box(FL_FLAT_BOX, 647, 34 + 16 * i, 10, 12, ""));
      squares.back()->hide();
    }
  }
  ~PlainOutput() {
    delete[] names;
    delete[] values;
  }
  void add(const std::string& name) {
    auto* more_names = new std::string[static_cast<std::size_t>(n) + 1];
    auto* more_values = new int[static_cast<std::size_t>(n) + 1];
    for (int k = 0; k < n; ++k) {
      more_names[k] = names[k];
      more_values[k] = values[k];
    }
    delete[] names;
    delete[] values;
    names = more_names;
    values = more_values;
    names[n] = name;
    values[n] = 2;
    ++n;
    if ((n - 1) / R > page) ++page;
    for (Fl_Box* square : squares) square->hide();
    browser->clear();
    for (int i = 0; i < R && R * page + i < n; ++i) {
      browser->add(names[R * page + i].c_str());
      const int v = values[R * page + i];
      squares[static_cast<std::size_t>(i)]->color(v == 1 ? FL_BLUE : v == 0 ? FL_YELLOW : FL_RED);
      squares[static_cast<std::size_t>(i)]->show();
    }
  }
};

void BM_FillPlainOutput(benchmark::State& state) {
  fl_open_display();
  const std::vector<std::string> names = make_names(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto window = std::make_unique<Fl_Window>(1120, kHeight);
    auto plain = std::make_unique<PlainOutput>();
    window->end();
    for (const std::string& name : names) plain->add(name);
    benchmark::DoNotOptimize(plain->browser->size());
    state.PauseTiming();
    plain.reset();
    window.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillPlainOutput)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One iteration of the reaction loop's display on a filled Locals panel.
void BM_EvalLocals(benchmark::State& state) {
  fl_flip = 0;
  fl_open_display();
  const int count = static_cast<int>(state.range(0));
  auto window = std::make_unique<Fl_Window>(1120, kHeight);
  auto locals = std::make_unique<OFD_simulator_output>(window.get(), 640, kHeight, "Locals");
  fl_end_form();
  for (const std::string& name : make_names(count)) locals->add(name);
  draw(window.get());
  std::vector<int> values(static_cast<std::size_t>(count), 1);
  for (auto _ : state) {
    locals->eval(values.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EvalLocals)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
