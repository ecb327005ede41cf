// The command line of quillet-run: what to read, where the input vectors
// come from, and which files to write. Parsing never ends the program; the
// caller reports the error text and chooses the exit status.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/run/buses.h"
#include "app/run/clock_waves.h"

// An input given its value on the command line: --set NAME=VALUE for the
// whole run (reactions -1), --hold NAME=VALUE:N for the first N reactions.
struct input_setting {
  std::string name;
  std::string value;  // as written; read once the input's width is known
  std::int64_t reactions = -1;
};

struct run_options {
  std::string circuit;  // as given; ".blif" is put in place of its extension
  bool help = false;
  bool version = false;
  bool list_signals = false;
  std::string list_pattern;  // --list-signals PATTERN: only the names matching it
  bool list_all = false;     // --all: names a tool invented listed too
  bool interactive = false;
  // What each reaction prints: the outputs, or the signals matching these
  // comma-separated patterns; --header names the columns first.
  std::string show;
  bool header = false;
  // How a bus is printed, and whether bits are grouped into buses at all.
  radix bus_radix = radix::hex;
  bool buses = true;
  bool quiet = false;  // leaves out the reader's progress lines
  // A refused circuit's full report (the window program's texts) after
  // its located lines.
  bool verbose = false;
  bool stop_at_first_mismatch = false;
  // A batch run's lines write unknown as 2, the form of earlier versions.
  bool unknown_as_2 = false;
  // Input vectors: a file, "-" or nothing for standard input, or --random.
  std::string vectors_file;
  bool random = false;
  std::int64_t random_reactions = 0;
  std::uint64_t seed = 1;
  std::vector<input_setting> settings;  // --set and --hold, in the order given
  std::vector<clock_setting> clocks;    // --clock, in the order given
  // --init: "x" (the registers the map marks, or every register without a
  // map, start unknown) or NAME=V (0, 1 or x), in the order given.
  std::vector<std::string> inits;
  // --unknowns carry: every reaction advances the registers, unknown or
  // not; keep (the default): a reaction with a needed unknown keeps them.
  bool carry_unknowns = false;
  // --reset-report[=N]: the registers still unknown at reaction N (default:
  // the first after the last --hold), with --reset-report-file FILE naming
  // all of them.
  bool reset_report = false;
  std::int64_t reset_report_at = 0;  // 0: after the holds
  std::string reset_report_file;
  std::string coverage_file;  // --coverage FILE: toggle coverage; empty: none
  std::string vcd_file;       // empty: no waveform
  // The comma-separated patterns of the signals a waveform records; empty:
  // the default (the design's named signals, or every signal).
  std::string vcd_signals;
  std::string chrono_file;  // empty: no reaction log
  std::string trace_file;   // empty: <circuit base>.log, as the window program does
};

// Parses the arguments after the program name. Returns an empty string on
// success, otherwise the reason (one line, without the program name).
std::string parse_run_options(const std::vector<std::string>& args, run_options& options);

// The text of --help.
std::string run_help_text();

// The text of --version.
std::string run_version_text();
