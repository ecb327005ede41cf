#include "app/run/run_options.h"

#include <limits>

#include "app/run/session_commands.h"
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
  enum code {
    list_signals = 256,
    vectors,
    random,
    seed,
    vcd,
    chrono,
    trace,
    show,
    header,
    quiet,
    stop_at_first_mismatch,
    interactive
  };
  static const option long_options[] = {
      {"list-signals", optional_argument, nullptr, list_signals},
      {"show", required_argument, nullptr, show},
      {"header", no_argument, nullptr, header},
      {"quiet", no_argument, nullptr, quiet},
      {"stop-at-first-mismatch", no_argument, nullptr, stop_at_first_mismatch},
      {"interactive", no_argument, nullptr, interactive},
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
  // "--list-signals PATTERN": the operand right after the option is its
  // pattern when the circuit is given as well.
  std::vector<std::string> operands;
  int pattern_operand = -1;
  bool after_list_signals = false;
  command_line arguments(static_cast<int>(words.size()), argv.data(), "", long_options, true);
  for (command_line::item item = arguments.next(); item.what != command_line::item::end;
       item = arguments.next()) {
    const std::string arg = item.text;
    const bool follows_list_signals = after_list_signals;
    after_list_signals = false;
    if (item.what == command_line::item::operand) {
      if (follows_list_signals) pattern_operand = static_cast<int>(operands.size());
      operands.push_back(arg);
      continue;
    }
    if (item.what == command_line::item::unknown) return "unknown option " + arg;
    if (item.what == command_line::item::missing_value) return "option " + arg + " needs a value";
    const int c = item.code;
    if (c == list_signals) {
      options.list_signals = true;
      if (item.value != nullptr) {
        options.list_pattern = item.value;
      } else {
        after_list_signals = true;
      }
      continue;
    }
    bool* flag = c == header                   ? &options.header
                 : c == quiet                  ? &options.quiet
                 : c == interactive            ? &options.interactive
                 : c == stop_at_first_mismatch ? &options.stop_at_first_mismatch
                                               : nullptr;
    if (flag != nullptr) {
      *flag = true;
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
      case show:
        options.show = value;
        break;
      default:
        options.trace_file = value;
        break;
    }
  }
  if (operands.size() == 2 && pattern_operand >= 0) {
    options.list_pattern = operands[static_cast<std::size_t>(pattern_operand)];
    operands.erase(operands.begin() + pattern_operand);
  }
  if (operands.size() > 1) return "more than one circuit given: " + operands[0] + " and " + operands[1];
  if (operands.empty()) return "no circuit given";
  options.circuit = operands[0];
  if (options.show.find_first_not_of(',') == std::string::npos && !options.show.empty())
    return "--show needs at least one pattern";
  if (options.interactive && (vectors_given || options.random || options.list_signals))
    return "--interactive excludes --vectors, --random and --list-signals";
  if (options.interactive && (!options.chrono_file.empty() || options.header))
    return "--interactive excludes --chrono and --header";
  if (vectors_given && options.random) return "--vectors and --random exclude each other";
  if (seed_given && !options.random) return "--seed goes with --random";
  return "";
}

std::string run_help_text() {
  return R"(quillet-run: runs a BLIF circuit without a window, one synchronous reaction
per input vector, from the circuit's initial registers.

usage:
  quillet-run CIRCUIT [--vectors FILE | --random N [--seed S]]
              [--show PATTERNS] [--header] [--stop-at-first-mismatch]
              [--vcd FILE] [--chrono FILE] [--trace FILE] [--quiet]
  quillet-run CIRCUIT --interactive [--show PATTERNS] [--vcd FILE]
              [--stop-at-first-mismatch] [--trace FILE] [--quiet]
  quillet-run CIRCUIT --list-signals [PATTERN]
  quillet-run --help

The circuit is read exactly as quillet reads it: CIRCUIT's extension is
replaced by .blif, and the reader's trace goes to the same name with .log
unless --trace names another file. Its warnings and errors go to standard
error with the same exit statuses (1, or 2 for a scanner failure); a
combinational loop is reported there and ends the run with status 1, and
the signals that nothing defines are listed there.

options:
  --vectors FILE  input vectors, one reaction per line (- or no option at
                  all: standard input), in quillet-peer's format: one value,
                  0 or 1, per circuit input, in the circuit's input order
                  (the inputs sorted by name, byte by byte, as --list-signals
                  prints them); blanks are ignored, '#' starts a comment,
                  lines without values are skipped, and for a circuit
                  without inputs a line holding "-" requests a reaction.
                  A line may end with the values it expects after a '|':
                  "0110 | 1-0", one per printed column (0, 1, x for
                  unknown, - for any value); see "expected values" below.
                  The whole file is checked before the first reaction; a
                  bad line is reported with the file name and line number,
                  and nothing is run.
  --random N      N reactions with pseudo-random inputs, the same for the
                  same seed on every machine.
  --seed S        the seed of --random (an unsigned number; default 1).
  --show PATTERNS prints the signals whose names match any of the
                  comma-separated shell patterns ('*', '?', '[...]'), of
                  any class, in index order (registers, next-state names,
                  inputs, outputs, locals), in place of the outputs. A
                  pattern that matches nothing is an error.
  --header        prints first a comment line, "# NAME NAME ...", naming
                  the printed columns.
  --stop-at-first-mismatch
                  ends the run after the first reaction that differs from
                  its expected values.
  --vcd FILE      writes a Value Change Dump: one scope named after the
                  circuit's .model, one wire per input, output, register
                  and local; time t is reaction t (from 0), showing its
                  inputs, the registers it started from, and the outputs
                  and locals it computed (x where unknown); a last time
                  step shows the final registers.
  --chrono FILE   writes the reaction log, in the format of quillet
                  -chrono: a RESULT block per successful reaction.
  --trace FILE    the reader's trace log, in place of CIRCUIT-base.log.
  --quiet         leaves out the reader's progress lines ("preparsing
                  file ...", "parsing terminated ...") on standard error;
                  warnings and errors are still written.
  --list-signals [PATTERN]
                  prints the signals, one "input|output|register|local NAME"
                  line each (inputs, outputs, registers, locals), only those
                  matching PATTERN when one is given, and ends.
  --interactive   a session of commands read from standard input, one per
                  line (see "session" below); --show chooses the signals
                  watched at the start (the outputs otherwise), --vcd
                  records from the start, --stop-at-first-mismatch ends
                  each "run FILE" at its first mismatch.
  --help, -h      this text.

standard output: one line per reaction with the output values in output
order (the outputs sorted by name), separated by blanks, as quillet-peer
prints them: 0, 1, or 2 for unknown. With --show, the values of the
signals shown: every value as the window shows it after the reaction
(registers advanced to the state the next reaction starts from). A
reaction that cannot be computed (some value stays unknown) leaves the
state as it was, as in the window, and its line ends with
" # unknown: state kept".

expected values: every reaction whose line carries expected values is
compared with what it printed; each one that differs is reported on
standard error as "FILE:LINE: reaction N: NAME is V, expected W" (every
differing signal of the reaction, V and W being 0, 1 or x), the run goes
on, and at the end one line says how many reactions were checked and how
many differed.

progress: when standard error is a terminal (and standard output is not
the same terminal), a run that takes more than about a second shows one
line with the reactions done, the rate and the time left, erased at the
end.

session (--interactive): one command per line, answered on standard
output, the error messages of a command included. Without a terminal there
is no prompt and each answer ends with a line "." so that a program can
wait for it; on a terminal there is a prompt with the number of the next
reaction, line editing, history and completion of commands and signal
names. Values are written 0, 1 or x. A step prints "reaction N: NAME=V ..."
for the watched signals; a reaction that cannot be computed keeps the state
and its line ends with " # unknown: state kept". A bad command, name or
value is answered with a line "error: ..." and changes nothing.
)" + session_commands_text() +
         R"(
files: no output may be an input or another output, however it is
spelled (refused before anything is written). The VCD and the reaction
log are written under a temporary name and renamed over the file when
the run is complete (over the file a symlink names); a device, FIFO or
socket (--vcd /dev/null) is written in place. A run stopped by a signal
or an error removes the temporaries and leaves the trace log holding
whole lines. A write that fails (full disk) is reported with its reason.

exit status: 0 when every reaction ran (computed or not) and agreed with
its expected values, 1 on an error, 2 for a scanner failure, 3 when the
run went through but some reaction differed from its expected values (in
a session: some reaction of a "run FILE").
)";
}
