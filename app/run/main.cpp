// quillet-run: runs a BLIF circuit without a window, from input vectors or
// random inputs, writing one line of outputs per reaction on standard
// output and, on request, a waveform and the reaction log.
#include <iostream>
#include <string>
#include <vector>

#include "app/run/headless_run.h"
#include "app/run/run_options.h"
#include "app/run/staged_file.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  run_options options;
  const std::string error = parse_run_options(args, options);
  if (options.help) {
    std::cout << run_help_text();
    return 0;
  }
  if (!error.empty()) {
    std::cerr << "quillet-run: " << error << "\n(quillet-run --help shows the usage)" << std::endl;
    return 1;
  }
  remove_staged_files_on_signals();
  return run_headless(options);
}
