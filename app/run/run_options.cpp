#include "app/run/run_options.h"

#include <limits>

#include "util/command_line.h"

namespace {

// Strict unsigned decimal: digits only, no sign, no overflow.
bool read_unsigned(const std::string& text, std::uint64_t max, std::uint64_t& value) {
  if (text.empty()) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  value = v;
  return true;
}

}  // namespace

std::string parse_run_options(const std::vector<std::string>& args, run_options& options) {
  options = run_options{};
  // Help wins wherever it stands, even as another option's value.
  for (const auto& arg : args) {
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return "";
    }
  }
  enum code { list_signals = 256, vectors, random, seed, vcd, chrono, trace };
  static const option long_options[] = {
      {"list-signals", no_argument, nullptr, list_signals},
      {"vectors", required_argument, nullptr, vectors},
      {"random", required_argument, nullptr, random},
      {"seed", required_argument, nullptr, seed},
      {"vcd", required_argument, nullptr, vcd},
      {"chrono", required_argument, nullptr, chrono},
      {"trace", required_argument, nullptr, trace},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long wants writable strings and a program name first.
  std::vector<std::string> words = {"quillet-run"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  bool seed_given = false;
  bool vectors_given = false;
  command_line arguments(static_cast<int>(words.size()), argv.data(), "", long_options, true);
  for (command_line::item item = arguments.next(); item.what != command_line::item::end;
       item = arguments.next()) {
    const std::string arg = item.text;
    if (item.what == command_line::item::operand) {
      if (!options.circuit.empty()) return "more than one circuit given: " + options.circuit + " and " + arg;
      options.circuit = arg;
      continue;
    }
    if (item.what == command_line::item::unknown) return "unknown option " + arg;
    if (item.what == command_line::item::missing_value) return "option " + arg + " needs a value";
    const int c = item.code;
    if (c == list_signals) {
      options.list_signals = true;
      continue;
    }
    const std::string value = item.value;
    if (value.empty() && c != vectors) return "option " + arg.substr(0, arg.find('=')) + " needs a value";
    switch (c) {
      case vectors:
        options.vectors_file = value.empty() ? "-" : value;
        vectors_given = true;
        break;
      case random: {
        std::uint64_t n = 0;
        if (!read_unsigned(value, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()), n))
          return "--random needs a number of reactions (0 or more), not " + value;
        options.random = true;
        options.random_reactions = static_cast<std::int64_t>(n);
        break;
      }
      case seed:
        if (!read_unsigned(value, std::numeric_limits<std::uint64_t>::max(), options.seed))
          return "--seed needs an unsigned decimal number, not " + value;
        seed_given = true;
        break;
      case vcd:
        options.vcd_file = value;
        break;
      case chrono:
        options.chrono_file = value;
        break;
      default:
        options.trace_file = value;
        break;
    }
  }
  if (options.circuit.empty()) return "no circuit given";
  if (vectors_given && options.random) return "--vectors and --random exclude each other";
  if (seed_given && !options.random) return "--seed goes with --random";
  return "";
}

std::string run_help_text() {
  return R"(quillet-run: runs a BLIF circuit without a window, one synchronous reaction
per input vector, from the circuit's initial registers.

usage:
  quillet-run CIRCUIT [--vectors FILE | --random N [--seed S]]
              [--vcd FILE] [--chrono FILE] [--trace FILE]
  quillet-run CIRCUIT --list-signals
  quillet-run --help

The circuit is read exactly as quillet reads it: CIRCUIT's extension is
replaced by .blif, and the reader's trace goes to the same name with .log
unless --trace names another file. Its warnings and errors go to standard
error with the same exit statuses (1, or 2 for a scanner failure); a
combinational loop is reported there and ends the run with status 1, and
the signals that nothing defines are listed there. After those messages,
each fault gets one more line in the form editors read, naming CIRCUIT as
it was opened: "FILE:LINE:COLUMN: error: ..." for the reader's refusals,
"FILE:LINE: error: ..." for each .names block on a loop, and
"FILE:LINE: warning: ..." at the first use of a signal nothing defines.

options:
  --vectors FILE  input vectors, one reaction per line (- or no option at
                  all: standard input), in quillet-peer's format: one value,
                  0 or 1, per circuit input, in the circuit's input order
                  (the inputs sorted by name, byte by byte, as --list-signals
                  prints them); blanks are ignored, '#' starts a comment,
                  lines without values are skipped, and for a circuit
                  without inputs a line holding "-" requests a reaction.
                  The whole file is checked before the first reaction; a
                  bad line is reported with the file name and line number,
                  and nothing is run.
  --random N      N reactions with pseudo-random inputs, the same for the
                  same seed on every machine.
  --seed S        the seed of --random (an unsigned number; default 1).
  --vcd FILE      writes a Value Change Dump: one scope named after the
                  circuit's .model, one wire per input, output, register
                  and local; time t is reaction t (from 0), showing its
                  inputs, the registers it started from, and the outputs
                  and locals it computed (x where unknown); a last time
                  step shows the final registers.
  --chrono FILE   writes the reaction log, in the format of quillet
                  -chrono: a RESULT block per successful reaction.
  --trace FILE    the reader's trace log, in place of CIRCUIT-base.log.
  --list-signals  prints the signals, one "input|output|register|local NAME"
                  line each, in index order, and ends.
  --help, -h      this text.

standard output: one line per reaction with the output values in output
order (the outputs sorted by name), separated by blanks, as quillet-peer
prints them: 0, 1, or 2 for unknown. A reaction that cannot be computed
(some value stays unknown) leaves the state as it was, as in the window,
and its line ends with " # unknown: state kept".
files: no output may be an input or another output, however it is
spelled (refused before anything is written). The VCD and the reaction
log are written under a temporary name and renamed over the file when
the run is complete (over the file a symlink names); a device, FIFO or
socket (--vcd /dev/null) is written in place. A run stopped by a signal
or an error removes the temporaries and leaves the trace log holding
whole lines. A write that fails (full disk) is reported with its reason.
exit status: 0 when every reaction ran (computed or not), 1 on an error.
)";
}
