/*
 * Parses quillet-run's command line into run_options and builds the program's help and version
 * texts. parse_run_options first scans for --help and --version, which win wherever they stand,
 * then passes each item of command_line to run_option_reader. take stores one option or operand,
 * and finish, once every item is in, picks the circuit and refuses options that exclude or need
 * each other. run_option_table feeds both getopt_long, through getopt_table, and the help's option
 * lines, so an option's code, argument kind and description stay in one place.
 */
#include "app/run/run_options.h"

#include <limits>

#include "app/run/session_commands.h"
#include "util/command_line.h"
#include "util/option_table.h"
#include "util/program_text.h"
#include "util/shown_word.h"

namespace {

// Strict unsigned decimal: digits only, no sign, no overflow.
bool read_unsigned(const std::string& text, std::uint64_t max, std::uint64_t& value) {
  // An empty text is refused, so a value given as "" is no number.
  if (text.empty()) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checking before multiplying keeps v * 10 + digit within max. With max 255 and v = 25, digit
    // 6 gives (255 - 6) / 10 = 24, which is less than 25, so it is refused; digit 5 gives 25 and
    // is accepted as 255.
    if (v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  // value is written only on success, so a refused text leaves the caller's variable as it was.
  value = v;
  return true;
}

}  // namespace

namespace {

enum option_code {
  // The codes start at 256, above every byte value, so getopt_long's return for a long option can
  // never equal a short option's character.
  list_signals = 256,
  vectors,
  random,
  seed,
  vcd,
  vcd_signals,
  chrono,
  trace,
  show,
  header,
  quiet,
  verbose,
  stop_at_first_mismatch,
  interactive,
  unknown_as_2,
  radix_option,
  no_buses,
  set_option,
  hold_option,
  clock_option,
  init_option,
  unknowns_option,
  reset_report_option,
  reset_report_file_option,
  coverage_option,
  // The codes after list_signals follow on from 257, one apiece, and the cases of take and
  // take_value switch on them.
  all_option
};

// The options as the help lists them; getopt_long's table comes from it.
// --help, -h and --version are found before the others are read (they win
// wherever they stand), so they have no entry for getopt_long.
const described_option run_option_table[] = {
    {"vectors", required_argument, vectors, "--vectors FILE",
     "input vectors, one reaction per line (- or no option at\n"
     "all: standard input), in quillet-peer's format: one value,\n"
     "0 or 1, per circuit input, in the circuit's input order\n"
     "(the inputs sorted by name, byte by byte, as --list-signals\n"
     "prints them); blanks are ignored, '#' starts a comment,\n"
     "lines without values are skipped, and for a circuit\n"
     "without inputs a line holding \"-\" requests a reaction.\n"
     "A line may end with the values it expects after a '|':\n"
     "\"0110 | 1-0\", one per printed column (0, 1, x for\n"
     "unknown, - for any value); see \"expected values\" below.\n"
     "A file whose first line is \"@ NAME ...\" names its\n"
     "columns instead: see \"named vector files\" below.\n"
     "The whole file is checked before the first reaction; a\n"
     "bad line is reported with the file name and line number,\n"
     "and nothing is run."},
    {"random", required_argument, random, "--random N",
     "N reactions with pseudo-random inputs, the same for the\n"
     "same seed on every machine."},
    {"seed", required_argument, seed, "--seed S", "the seed of --random (an unsigned number; default 1)."},
    {"set", required_argument, set_option, "--set NAME=VALUE",
     "fixes an input, or a bus of inputs, for the whole run,\n"
     "over what the vectors give; with --random the others get\n"
     "the values they would get without it. VALUE is written\n"
     "as in named vector files (0, 1, x; for a bus 0x5a,\n"
     "0b01011010, 90, -90 or x). Repeatable, once per name; a\n"
     "bit given twice (d_4_ and its bus d) takes the value\n"
     "of the later option."},
    {"hold", required_argument, hold_option, "--hold NAME=VALUE:N",
     "the same for the first N reactions only, over --set;\n"
     "then the input goes back to --set, --random or the\n"
     "vectors (a reset held for 3 reactions, then released:\n"
     "--hold rst=1:3 --set rst=0)."},
    {"clock", required_argument, clock_option, "--clock NAME=PERIOD[:PHASE]",
     "drives a clock of a circuit imported with quillet-import\n"
     "--timed, where a reaction is one step of time: low for\n"
     "the first half of each PERIOD reactions (rounded up), high\n"
     "for the rest, the whole wave PHASE reactions late (default\n"
     "0). Every clock the name map names is driven so, with\n"
     "period 2 (one reaction low, one high: two reactions a\n"
     "clock cycle) unless this option says otherwise; a value\n"
     "the vectors, --set or --hold give the clock wins for its\n"
     "reactions. Repeatable, once per clock."},
    {"init", required_argument, init_option, "--init x|NAME=V",
     "initial values: x starts unknown the registers the name\n"
     "map marks as given none by the design (every register of\n"
     "a circuit without a map); NAME=V (V: 0, 1 or x) sets the\n"
     "registers or buses of registers NAME names (a pattern),\n"
     "after x. Repeatable; the session's init honours them."},
    {"unknowns", required_argument, unknowns_option, "--unknowns keep|carry",
     "keep (the default): a reaction that needs an unknown value\n"
     "keeps the whole state; carry: every reaction is computed,\n"
     "each register taking its next value, unknown or not (no\n"
     "reaction is then kept)."},
    {"reset-report", optional_argument, reset_report_option, "--reset-report[=N]",
     "ends the run with the registers still unknown at the end\n"
     "of the reset: after reaction N, by default the first\n"
     "reaction after the last --hold ends; how many were known,\n"
     "the unknown ones (buses as words) with the reaction at\n"
     "which each became known or never, and why each is\n"
     "unknown. Status 5 when some stay unknown."},
    {"reset-report-file", required_argument, reset_report_file_option, "--reset-report-file FILE",
     "writes every register still unknown at the end of the\n"
     "reset into FILE, one a line (with --reset-report)."},
    {"coverage", required_argument, coverage_option, "--coverage FILE",
     "toggle coverage: writes into FILE, for every signal (a bus\n"
     "as a word and bit by bit), whether it was seen 0, seen 1,\n"
     "rose and fell; the closing line gives the share of register\n"
     "and output bits that rose and fell."},
    {"show", required_argument, show, "--show PATTERNS",
     "prints the signals and buses whose names match the\n"
     "comma-separated shell patterns ('*', '?', '[...]'), of\n"
     "any class, in place of the outputs: the patterns in the\n"
     "order given, the matches of one pattern in index order\n"
     "(registers, next-state names, inputs, outputs, locals),\n"
     "each signal once. A pattern that matches nothing is an\n"
     "error. See \"buses\" below."},
    {"header", no_argument, header, "--header",
     "prints first a comment line, \"# NAME NAME ...\", naming\n"
     "the printed columns: a bus as q[7:0]; a name that an\n"
     "earlier class (inputs, outputs, registers, next-state\n"
     "names, locals) has too gets its class first: o:, r:,\n"
     "n: or l:; an output that a register of its name drives\n"
     "reads o:q0 beside r:q0 (the register after the clock\n"
     "edge, the output during the reaction)."},
    {"radix", required_argument, radix_option, "--radix hex|bin|dec|sdec",
     "how a bus is printed (default hex): hex one digit per\n"
     "four bits ('x' for a digit with any unknown bit), bin\n"
     "one character per bit, dec the unsigned number, sdec\n"
     "the two's-complement number (-1 for all ones), either\n"
     "'x' when any bit is unknown; in a session too, until\n"
     "its radix command."},
    {"no-buses", no_argument, no_buses, "--no-buses",
     "no grouping: every bit is a signal of its own (in a\n"
     "session too)."},
    {"stop-at-first-mismatch", no_argument, stop_at_first_mismatch, "--stop-at-first-mismatch",
     "ends the run after the first reaction that differs from\n"
     "its expected values."},
    {"vcd", required_argument, vcd, "--vcd FILE",
     "writes a Value Change Dump: one scope named after the\n"
     "circuit's .model, a clock wire, then one wire per input,\n"
     "output, register and local. Reaction N is at N ns\n"
     "(timescale 100ps: time 10N), showing its inputs, the\n"
     "registers it started from, and the outputs and locals\n"
     "it computed (x where unknown); the clock rises at N ns\n"
     "and falls at N ns + 500 ps, so the registers change on\n"
     "its rising edge. A last time step, with the clock's\n"
     "next rise, shows the final registers. The clock is\n"
     "named as the design's clock in the name map (its\n"
     "\".clock NAME\" line), else clk; when a signal recorded\n"
     "has that name, as many _ follow as make a new name.\n"
     "Each bus of those classes is one more wire, \"q [7:0]\",\n"
     "its bits kept too. A circuit with a name map (see\n"
     "\"buses\") is recorded in its design's names instead: only\n"
     "the signals the design named (not those synthesis\n"
     "invented, whose original names start with $), each bus\n"
     "as one wire in place of its bits, in nested scopes after\n"
     "the dots of hierarchical names (cpu.alu.y is y in scope\n"
     "alu in scope cpu, inside the .model's scope)."},
    {"vcd-signals", required_argument, vcd_signals, "--vcd-signals PATTERNS",
     "records only the signals and buses matching the comma-\n"
     "separated patterns, chosen as --show chooses them (a bus\n"
     "whole, in place of its bits), in the VCD of --vcd and in\n"
     "a session's \"vcd FILE\" that names no patterns. A pattern\n"
     "that matches nothing is an error."},
    {"chrono", required_argument, chrono, "--chrono FILE",
     "writes the reaction log, in the format of quillet\n"
     "-chrono: a RESULT block per successful reaction."},
    {"trace", required_argument, trace, "--trace FILE",
     "writes the reader's trace log, as quillet writes it\n"
     "beside the circuit (without --trace there is none)."},
    {"quiet", no_argument, quiet, "--quiet",
     "leaves out the reader's progress lines (\"preparsing\n"
     "file ...\", \"parsing terminated ...\") on standard error;\n"
     "warnings and errors are still written."},
    {"verbose", no_argument, verbose, "--verbose",
     "after the located lines of a refused circuit, the\n"
     "reader's full report: the texts quillet shows (the\n"
     "grammar's token names, the dump of the equations on a\n"
     "loop, the list of signals nothing defines)."},
    {"list-signals", optional_argument, list_signals, "--list-signals [PATTERN]",
     "prints the signals, one \"input|output|register|local NAME\"\n"
     "line each (inputs, outputs, registers, locals), only those\n"
     "matching PATTERN when one is given, then the design's\n"
     "names from the name map that match it (buses as\n"
     "q[7:0]), and ends. Names that yosys or ABC invented\n"
     "($abc$..., _abc_..._new_n...) are left out, unless --all."},
    {"all", no_argument, all_option, "--all", "with --list-signals: lists the invented names too."},
    {"interactive", no_argument, interactive, "--interactive",
     "a session of commands read from standard input, one per\n"
     "line (see \"session\" below); --show chooses the signals\n"
     "watched at the start (otherwise the outputs as declared,\n"
     "buses as words, 20 at most: see \"session\"), --vcd\n"
     "records from the start, --stop-at-first-mismatch ends\n"
     "each \"run FILE\" at its first mismatch."},
    {"unknown-as-2", no_argument, unknown_as_2, "--unknown-as-2",
     "writes unknown as 2 in the reaction lines, as earlier\n"
     "versions did and as quillet-peer does, for scripts\n"
     "written for that form (not with --interactive); a\n"
     "bus too in --radix bin, while hex, dec and sdec keep\n"
     "x, 2 being a digit there."},
    {nullptr, no_argument, 0, "--help, -h", "this text."},
    {nullptr, no_argument, 0, "--version", "the program's name and version."},
};

// The options as they come, then the checks that need all of them.
class run_option_reader {
 public:
  // The reader writes straight into the caller's options; its own fields hold only what finish
  // needs and the options cannot show.
  explicit run_option_reader(run_options& options) : options_(options) {}

  // One argument; "" or the reason the command line is refused.
  std::string take(const command_line::item& item) {
    // arg is the item's text as typed; the messages quote it.
    const std::string arg = item.text;
    // The pattern flag lasts for one item only: an operand counts as the pattern only when it
    // comes directly after a bare --list-signals.
    const bool follows_list_signals = after_list_signals_;
    after_list_signals_ = false;
    // Operands and getopt_long's errors are dealt with before any option code is looked at.
    switch (item.what) {
      case command_line::item::operand:
        // Only the operand's position is noted; finish decides whether it is the pattern or the
        // circuit.
        if (follows_list_signals) pattern_operand_ = static_cast<int>(operands_.size());
        operands_.push_back(arg);
        return "";
      case command_line::item::unknown:
        return "unknown option " + arg;
      case command_line::item::missing_value:
        return "option " + arg + " needs a value";
      // Recognised options fall through to the checks on their codes below.
      default:
        break;
    }
    if (item.code == list_signals) {
      options_.list_signals = true;
      // With an optional argument, getopt_long gives a value only when it is joined, as in
      // --list-signals=q*; otherwise the following operand may be the pattern.
      if (item.value != nullptr) options_.list_pattern = item.value;
      after_list_signals_ = item.value == nullptr;
      return "";
    }
    // --no-buses clears a field instead of setting one, so flag_of cannot serve it.
    if (item.code == no_buses) {
      options_.buses = false;
      return "";
    }
    // flag_of gives the field of an option that takes no value, or null for one that does.
    if (bool* flag = flag_of(item.code)) {
      *flag = true;
      return "";
    }
    // A bare --reset-report leaves reset_report_at at its default, the first reaction after the
    // last --hold ends.
    if (item.code == reset_report_option && item.value == nullptr) {
      options_.reset_report = true;
      return "";
    }
    // The codes left here all carry a value: the options without one, and the optional ones given
    // bare, returned above.
    const std::string value = item.value;
    // An empty value, as in "--vcd=", is refused except for --vectors, where it means standard
    // input. The text up to the '=' names the option: "--vcd=" gives "--vcd".
    if (value.empty() && item.code != vectors)
      return "option " + arg.substr(0, arg.find('=')) + " needs a value";
    return take_value(item.code, value);
  }

  // The circuit, and the options that exclude or need each other.
  std::string finish() {
    // "--list-signals PATTERN": the operand right after the option is its
    // pattern when the circuit is given as well.
    if (operands_.size() == 2 && pattern_operand_ >= 0) {
      options_.list_pattern = operands_[static_cast<std::size_t>(pattern_operand_)];
      operands_.erase(operands_.begin() + pattern_operand_);
    }
    // More than one operand left is refused, naming the first two of them.
    if (operands_.size() > 1) return "more than one circuit given: " + operands_[0] + " and " + operands_[1];
    if (operands_.empty()) return "no circuit given";
    options_.circuit = operands_[0];
    // A value made only of commas, such as ",,", holds no pattern at all.
    if (!options_.show.empty() && options_.show.find_first_not_of(',') == std::string::npos)
      return "--show needs at least one pattern";
    if (!options_.vcd_signals.empty() && options_.vcd_signals.find_first_not_of(',') == std::string::npos)
      return "--vcd-signals needs at least one pattern";
    // --vcd-signals also serves a session's "vcd FILE", so it needs --vcd only outside a session.
    if (!options_.vcd_signals.empty() && options_.vcd_file.empty() && !options_.interactive)
      return "--vcd-signals goes with --vcd";
    // The checks run in this order, so a command line that breaks several rules is refused for the
    // first one.
    if (options_.interactive && (vectors_given_ || options_.random || options_.list_signals))
      return "--interactive excludes --vectors, --random and --list-signals";
    if (options_.interactive && (!options_.chrono_file.empty() || options_.header))
      return "--interactive excludes --chrono and --header";
    if (vectors_given_ && options_.random) return "--vectors and --random exclude each other";
    // Without --random there is nothing for --seed to seed.
    if (seed_given_ && !options_.random) return "--seed goes with --random";
    if (options_.interactive && options_.unknown_as_2) return "--unknown-as-2 goes with a batch run";
    if (options_.list_all && !options_.list_signals) return "--all goes with --list-signals";
    // --set and --hold are refused with --interactive and with --list-signals, so they only reach
    // a batch run.
    if ((options_.interactive || options_.list_signals) && !options_.settings.empty())
      return "--set and --hold go with a batch run";
    // --clock is accepted in a session but not with --list-signals, which lists and ends without
    // running.
    if (options_.list_signals && !options_.clocks.empty()) return "--clock goes with a run";
    // --reset-report-file lists only what --reset-report computes, so it is refused on its own.
    if (!options_.reset_report_file.empty() && !options_.reset_report)
      return "--reset-report-file goes with --reset-report";
    if ((options_.interactive || options_.list_signals) &&
        (options_.reset_report || !options_.coverage_file.empty()))
      return "--reset-report and --coverage go with a batch run";
    return "";
  }

 private:
  // The options that do nothing but set a bool; returning the field lets take set any of them in
  // one place.
  bool* flag_of(int code) {
    switch (code) {
      case header:
        return &options_.header;
      case quiet:
        return &options_.quiet;
      case verbose:
        return &options_.verbose;
      case all_option:
        return &options_.list_all;
      case interactive:
        return &options_.interactive;
      case stop_at_first_mismatch:
        return &options_.stop_at_first_mismatch;
      case unknown_as_2:
        return &options_.unknown_as_2;
      default:
        return nullptr;
    }
  }

  std::string take_value(int code, const std::string& value) {
    switch (code) {
      case vectors:
        // The value "-" stands for standard input, and vectors_given_ notes that the option
        // appeared at all.
        options_.vectors_file = value.empty() ? "-" : value;
        vectors_given_ = true;
        break;
      case random: {
        std::uint64_t n = 0;
        // The cap is the largest int64_t, so the cast below keeps the number exactly; 0 reactions
        // is accepted.
        if (!read_unsigned(value, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()), n))
          return "--random needs a number of reactions (0 or more), not " + shown_word(value);
        options_.random = true;
        options_.random_reactions = static_cast<std::int64_t>(n);
        break;
      }
      case seed:
        // The seed takes the whole uint64_t range and is read straight into the options.
        if (!read_unsigned(value, std::numeric_limits<std::uint64_t>::max(), options_.seed))
          return "--seed needs an unsigned decimal number, not " + shown_word(value);
        seed_given_ = true;
        break;
      case vcd:
        options_.vcd_file = value;
        break;
      case vcd_signals:
        options_.vcd_signals = value;
        break;
      case chrono:
        options_.chrono_file = value;
        break;
      case show:
        options_.show = value;
        break;
      case set_option:
      case hold_option:
        // --set and --hold share take_setting and differ only in the count after the value.
        return take_setting(code == hold_option, value);
      case clock_option: {
        clock_setting setting;
        // parse_clock_setting returns "" or its reason; a second --clock of the same name is
        // refused after it.
        if (std::string refused = parse_clock_setting(value, setting); !refused.empty()) return refused;
        for (const clock_setting& earlier : options_.clocks)
          if (earlier.name == setting.name) return "--clock " + setting.name + " given twice";
        options_.clocks.push_back(setting);
        break;
      }
      case init_option: {
        // rfind takes the last '=', so a NAME holding '=' keeps it: "a=b=1" gives the name part
        // "a=b" and V "1".
        const std::size_t equals = value.rfind('=');
        const std::string v = equals == std::string::npos ? value : value.substr(equals + 1);
        // Refused: a text without '=' other than a plain x, an empty NAME such as "=1", and a V
        // other than 0, 1 or x.
        if ((equals == std::string::npos && value != "x") || equals == 0 ||
            (v != "0" && v != "1" && v != "x"))
          return "--init takes x or NAME=V (V: 0, 1 or x), not " + value;
        // The text is stored whole, as typed, in the order given; "x" and NAME=V entries stay
        // together in that order.
        options_.inits.push_back(value);
        break;
      }
      case unknowns_option:
        // Only keep and carry are accepted; carry_unknowns is true for carry alone.
        if (value != "keep" && value != "carry") return "--unknowns takes keep or carry, not " + value;
        options_.carry_unknowns = value == "carry";
        break;
      case reset_report_option: {
        options_.reset_report = true;
        if (value.empty()) break;
        std::uint64_t n = 0;
        // N must be 1 or more, since reaction numbers count from 1; the same int64_t cap as
        // --random keeps the cast exact.
        if (!read_unsigned(value, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()), n) ||
            n == 0)
          return "--reset-report=N needs a reaction number (1 or more), not " + value;
        options_.reset_report_at = static_cast<std::int64_t>(n);
        break;
      }
      case reset_report_file_option:
        options_.reset_report_file = value;
        break;
      case coverage_option:
        options_.coverage_file = value;
        break;
      case radix_option:
        // parse_radix fills bus_radix when it accepts the word, and the option is refused
        // otherwise.
        if (!parse_radix(value, options_.bus_radix))
          return "--radix needs hex, bin, dec or sdec, not " + shown_word(value);
        break;
      // The only code left here is trace: every other option either appears above or returned in
      // take.
      default:
        options_.trace_file = value;
        break;
    }
    return "";
  }

  // "NAME=VALUE", or for --hold "NAME=VALUE:N".
  std::string take_setting(bool hold, const std::string& text) {
    const char* option = hold ? "--hold" : "--set";
    // find takes the first '=', so NAME holds none, while for --hold rfind takes the last ':' as
    // the separator of the count.
    const std::size_t equals = text.find('=');
    const std::size_t colon = hold ? text.rfind(':') : std::string::npos;
    input_setting setting;
    // Refused: no '=', an empty NAME, and for --hold no ':' after the '='.
    if (equals == 0 || equals == std::string::npos ||
        (hold && (colon == std::string::npos || colon < equals)))
      return std::string(option) + " needs " + (hold ? "NAME=VALUE:N" : "NAME=VALUE") + ", not " +
             shown_word(text);
    setting.name = text.substr(0, equals);
    // For --hold the value is what lies between the '=' and the last ':': "rst=1:3" gives name
    // rst, value 1 and N 3.
    setting.value = text.substr(equals + 1, hold ? colon - equals - 1 : std::string::npos);
    if (setting.value.empty()) return std::string(option) + " " + shown_word(text) + ": no value given";
    if (hold) {
      std::uint64_t n = 0;
      // N may be 0; it becomes reactions, which the duplicate check below uses to tell a --hold
      // from a --set.
      if (!read_unsigned(text.substr(colon + 1),
                         static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()), n))
        return "--hold " + shown_word(text) + ": N must be a number of reactions (0 or more)";
      setting.reactions = static_cast<std::int64_t>(n);
    }
    // A --set and a --hold of one name are the usual reset: held, then set.
    for (const input_setting& earlier : options_.settings)
      if (earlier.name == setting.name && (earlier.reactions < 0) == (setting.reactions < 0))
        return setting.name + " is given to " + option + " twice";
    // Settings keep their command-line order, which decides which of two settings of one bit wins.
    options_.settings.push_back(setting);
    return "";
  }

  run_options& options_;
  // These note whether --seed and --vectors appeared, which finish needs and which the stored
  // values cannot show.
  bool seed_given_ = false;
  bool vectors_given_ = false;
  std::vector<std::string> operands_;
  // The index in operands_ of the operand right after a bare --list-signals, or -1 when there is
  // none.
  int pattern_operand_ = -1;
  bool after_list_signals_ = false;
};

}  // namespace

std::string parse_run_options(const std::vector<std::string>& args, run_options& options) {
  // options is reset first, so nothing from an earlier call survives, whether the line is accepted
  // or refused.
  options = run_options{};
  // Help wins wherever it stands, even as another option's value; then
  // the version.
  for (const auto& arg : args) {
    // Any argument that is exactly --help or -h asks for help, even as an operand or as the value
    // of --show.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return "";
    }
  }
  // Version is looked for only after help, so a line holding both shows the help.
  for (const auto& arg : args) {
    if (arg == "--version") {
      options.version = true;
      return "";
    }
  }
  // getopt_long wants writable strings and a program name first.
  std::vector<std::string> words = {"quillet-run"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // words must outlive argv, whose pointers point into its strings, and outlive the parsing that
  // reads them.
  for (auto& w : words) argv.push_back(w.data());
  // argv ends with a null pointer, as a main's argv does.
  argv.push_back(nullptr);

  run_option_reader reader(options);
  // As a static, the table is built from run_option_table once per process and reused by later
  // calls.
  static const std::vector<option> long_options = getopt_table(run_option_table);
  command_line arguments(static_cast<int>(words.size()), argv.data(), "", long_options.data(), true);
  for (command_line::item item = arguments.next(); item.what != command_line::item::end;
       item = arguments.next()) {
    // The first refused item ends the parsing, and its reason is returned without running finish.
    std::string error = reader.take(item);
    if (!error.empty()) return error;
  }
  return reader.finish();
}

// The version text is the program's name, quillet_version and a newline.
std::string run_version_text() { return std::string("quillet-run ") + quillet_version + "\n"; }

namespace {

// The help's text above and below the option lines; the session's
// commands come in the middle of the lower part.
const char* const run_help_opening =
    R"(quillet-run: runs a BLIF circuit without a window, one synchronous reaction
per input vector, from the circuit's initial registers.

usage:
  quillet-run CIRCUIT [--vectors FILE | --random N [--seed S]]
              [--set NAME=VALUE]... [--hold NAME=VALUE:N]...
              [--clock NAME=PERIOD[:PHASE]]... [--init x|NAME=V]...
              [--unknowns keep|carry] [--reset-report[=N] [--reset-report-file FILE]]
              [--coverage FILE]
              [--show PATTERNS] [--header] [--radix hex|bin|dec|sdec] [--no-buses]
              [--stop-at-first-mismatch]
              [--vcd FILE [--vcd-signals PATTERNS]] [--chrono FILE]
              [--trace FILE] [--quiet] [--verbose] [--unknown-as-2]
  quillet-run CIRCUIT --interactive [--show PATTERNS] [--vcd FILE]
              [--vcd-signals PATTERNS] [--clock NAME=PERIOD[:PHASE]]...
              [--init x|NAME=V]... [--unknowns keep|carry]
              [--radix hex|bin|dec|sdec] [--no-buses]
              [--stop-at-first-mismatch] [--trace FILE] [--quiet]
              [--verbose]
  quillet-run CIRCUIT --list-signals [PATTERN]
  quillet-run --help | --version

The circuit is the file CIRCUIT names; when there is none (or it is a
folder), CIRCUIT with its extension replaced by .blif, as quillet reads
it (counter reads counter.blif). Verilog and SystemVerilog (.v, .sv, .vh,
.svh, in any case) are not read, even when a BLIF file of the same name
exists (it may be older): quillet-run prints the command that imports the
file, "quillet-import X.v -o X.blif", and ends with status 1. An import
takes a while on a real design; then run X.blif, which stays for the
next runs. A circuit X.blif with X.v or X.sv beside it is named with that
command when it is missing, and read after a warning when it is older than
the Verilog. The circuit is read and checked as quillet does it, with the
same exit statuses (1, or 2 for a scanner failure); the reader's trace is
written only to the file --trace names.

Each fault of the circuit is reported on standard error in the form
editors read, naming CIRCUIT as it was opened: "FILE:LINE:COLUMN: error:
..." for the reader's refusals, "FILE:LINE: error: ..." for each .names
block on a combinational loop (the run ends with status 1), and
"FILE:LINE: warning: ..." at the first use of a signal nothing defines.
quillet's own report of the fault (the grammar's token names, the
equations of a loop, the list of signals nothing defines) follows only
with --verbose; a refusal's report also ends the trace log (--trace). A
refusal of what synthesis tools write (a name such as q[0], a .subckt
line) is followed by "FILE: note: ..." naming quillet-import, which
converts such files. The warnings about outputs (without equation,
always true or false) are quillet's.

When the vectors come from a terminal, one line on standard error says
so, and that Ctrl-D at the start of a line ends them.

options:
)";
const char* const run_help_closing = R"(
standard output: one line per reaction with the output values in output
order (the outputs sorted by name), separated by blanks: 0, 1, or x for
unknown (quillet-peer prints 2 there; see --unknown-as-2). With --show,
the values of the signals shown: every value as the window shows it
after the reaction (registers advanced to the state the next reaction
starts from). A reaction that cannot be computed (some value stays unknown) leaves the
state as it was, as in the window, and its line ends with
" # unknown: state kept".

buses: the signals that were the bits base[i] of one vector in the
original design, of one class, are also a bus named base, shown as one
value, most significant bit first. They come from the name map beside the
circuit (CIRCUIT.map, as quillet-import writes it: its ".bus base[hi:lo]
bit..." lines, "-" for a bit the circuit lacks, base[0:7] for a vector
declared so, its bit 0 the most significant), or, without a map, from
names base_i_ (i decimal, without leading zeros; two bits at least, from
the lowest index to the highest, unless the gaps outnumber the bits). A
missing bit (a "-" of the map, a gap in the indices) is always unknown. A
bus of the map is a bus even with one bit. A name may be a bit of one bus
and the base of another (a_0_ in a[1:0] and a_0_[1:0]), or a signal and
a base (q and q[1:0]): each stands on its own. A pattern matching a bus's
base (--show q or 'q*'), or its whole name (--show 'q[7:0]'), shows the
bus, and not its bits again; its bits
stay reachable by their own names (--show 'q_*'). The default columns
(no --show) of a batch run stay the outputs bit by bit. Expected values after '|' are
given bit by bit, a bus's bits high first, its missing bits left out.

named vector files: a vector file whose first line is "@ NAME NAME ..."
(after comment and blank lines, if any) names its columns: inputs or
buses of inputs (base or base[hi:lo]; a name that is an input is that
input), in any order, each input at most once.
Each following line gives one value per column, separated by blanks: 0, 1
or x (2 too) for an input; for a bus 0x5a, 0b01011010 (hex and binary
digits may be x, and _ separates digits), a decimal number (a negative
one in two's complement: -583 on 16 bits is 0xfdb9; a w-bit bus takes
-2^(w-1) to 2^w-1), or x for every bit unknown. A value narrower than its bus is widened with 0 (with x when
its leftmost digit is x, as Verilog does: 0xx is every bit unknown); a
wider one is refused. After a '|', one expected value per printed column in the same
notations, a bus as one value, or - for any value. Inputs the file does
not name are 0, unless --set or --hold gives them. '#' starts a comment and
blank lines are skipped. A refused line is reported as "FILE:LINE:COLUMN:
reason": an unknown name, a name given twice, a value too wide for its bus,
a bad notation, the wrong number of values. A reaction that differs is
reported column by column, a bus in the --radix: "FILE:LINE: reaction N:
q[7:0] is 5b, expected 5a". Example, with --show q,done:
  @ rst d
  1 0x00 | 0x00 0
  0 0x5a | 0x5a 1

state kept: the first reaction that keeps its state is explained once on
standard error, "quillet-run: reaction N kept its state: ...", naming the
first signal whose value stayed unknown and where that value comes from:
an input given as unknown, a register holding an unknown value, or a
signal no .names block defines, with the line that first uses it. A batch
run then ends with "quillet-run: reactions that kept their state: K of N"
(after the summary of expected values); a session explains once per
session, on standard error too.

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
names. Values are written 0, 1 or x (2 is refused). The inputs start at 0,
as the window's unchecked boxes do, until set. Buses are as in a batch run
(see "buses"): "show q" answers "output q[7:0]=5a" in the --radix,
"watch q" prints q[7:0]=5a after each step, "set d=0x5a" sets a bus of
inputs, and the bits keep their own names; the watched signals are printed
in the order they were asked for, headed as --header heads them (r:q0),
and "run FILE" takes named vector files as --vectors does. A waveform recorded with
"vcd FILE" keeps the reactions' times: one started before reaction N
starts at N ns (see --vcd). A step prints "reaction N: NAME=V ..."
for the watched signals; a reaction that cannot be computed keeps the state
and its line ends with " # unknown: state kept" (explained on standard
error the first time, see "state kept"). A bad command, name or
value is answered with a line "error: ..." and changes nothing.
Without --show, the session starts watching the outputs in the order of
the circuit's .outputs line, a bus as one word where its first bit is
declared, at most 20 columns and no more than the terminal's line holds;
when some are left out, a line on standard error says how many and how to
see them. "vcd FILE PATTERN ..." records only the signals and buses the
patterns match, as --vcd-signals does.
)";
const char* const run_help_after_session_commands = R"(
files: no output may be an input or another output, however it is
spelled (refused before anything is written); standard input, standard
output and standard error count when they are files, and a session's
"vcd FILE" and "run FILE" follow the same rules. A FILE of --vcd,
--chrono or --trace given as - is standard output: a batch run then
leaves out the reaction lines; two options given -, or - in a session or
with --list-signals, are refused. The VCD and the reaction log are
written under a temporary name and renamed over the file when the run is
complete (over the file a symlink names), keeping the file's mode; a
device, FIFO or socket (--vcd /dev/null) is written in place. A run stopped by a signal
or an error removes the temporaries and leaves the trace log (if any)
holding whole lines. A write that fails (full disk) is reported with its reason.
A standard input, output or error that is closed when the program starts
is /dev/null for it, so that no line meant for it lands in a file it opens.

exit status: 0 when every reaction ran (computed or not) and agreed with
its expected values, 1 on an error, 2 for a scanner failure, 3 when the
run went through but some reaction differed from its expected values (in
a session: some reaction of a "run FILE"), 4 when a batch run had
reactions and every one kept its state (whatever the expected values).
)";

}  // namespace

// The help's parts are joined in this order: the opening, the option lines built from the same
// table getopt_long uses, the closing text, the session's commands, then files and exit statuses.
std::string run_help_text() {
  return run_help_opening + options_help(run_option_table, 18) + run_help_closing + session_commands_text() +
         run_help_after_session_commands;
}
