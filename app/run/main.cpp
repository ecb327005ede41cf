// quillet-run: runs a BLIF circuit without a window, from input vectors or
// random inputs, writing one line of outputs per reaction on standard
// output and, on request, a waveform and the reaction log.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/run/headless_run.h"
#include "app/run/run_options.h"
#include "util/fatal.h"
#include "util/program_text.h"
#include "util/stop_registry.h"
#include "util/standard_descriptors.h"

int main(int argc, char** argv) {
  open_closed_standard_descriptors();
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  run_options options;
  const std::string error = parse_run_options(args, options);
  if (options.help || options.version)
    return answer_requested_text(std::cout, options.help ? run_help_text() : run_version_text(),
                                 "quillet-run: cannot write the standard output");
  if (!error.empty()) {
    std::cerr << "quillet-run: " << error << "\n(quillet-run --help shows the usage)" << std::endl;
    return 1;
  }
  stop_registry::install_handlers();
  try {
    return run_headless(options);
  } catch (const std::bad_alloc&) {
    // Nothing here allocates: the message is a literal and the stop writes
    // the trace log from the buffer it already has.
    std::cerr << "quillet-run: out of memory" << std::endl;
    fatal_exit(1);
  }
}
