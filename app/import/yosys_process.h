// One run of yosys as a child process, kept away from the terminal and
// bounded: its standard input is /dev/null and its messages come through a
// pipe that we read and pass on line by line, so that at a terminal (even
// one with `stty tostop`) it is never stopped for reading or writing; it
// leads a process group of its own, registered with the stop registry, so
// that a signal that ends us ends it and the programs it starts (ABC); and
// its address space is bounded, so that a design that grows without end
// (an `include of /dev/zero) ends in a report instead of filling the
// machine.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct yosys_process_options {
  std::vector<std::string> argv;     // argv[0] "yosys", found on the PATH
  std::string tmpdir;                // its TMPDIR
  unsigned long long memory_mb = 0;  // its address-space bound; 0: none
  // Each line yosys writes on its standard output or error, without the
  // line end.
  std::function<void(const std::string& line)> message;
  // Each header of its log ("2.6. Executing OPT pass (...)."); when set,
  // yosys is asked for its log ("-L" on a descriptor of ours), read on the
  // side.
  std::function<void(const std::string& header)> pass;
  // Called a few times a second while yosys runs.
  std::function<void()> tick;
};

struct yosys_process_end {
  int status = 0;  // its exit status, when not ended by a signal
  int signal = 0;  // the signal that ended it, 0 when none
};

// Runs yosys to its end. Throws yosys_error when it cannot be started
// (missing from the PATH included).
yosys_process_end run_yosys_process(const yosys_process_options& options);
