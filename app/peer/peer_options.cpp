#include "app/peer/peer_options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>

#include "ioshare/IOshare_block.h"
#include "util/blif_name_lists.h"
#include "util/command_line.h"
#include "util/fatal.h"
#include "util/option_table.h"
#include "util/program_text.h"
#include "util/split_list.h"

namespace {

const char* const help_opening =
    "usage: quillet-peer [OPTIONS] --inputs a,b,c --outputs y,z [VECTOR-FILE]\n"
    "       quillet-peer [OPTIONS] --from circuit.blif [VECTOR-FILE]\n"
    "       quillet-peer --help | --version\n"
    "\n"
    "Drives a simulator started with 'quillet circuit -automemlink N' through the\n"
    "shared block /Global_IOshare (4521 bytes, readable and writable by its owner\n"
    "only). Start quillet-peer first: it creates the block and writes \"ready\" on\n"
    "standard error; then start the simulator.\n"
    "\n"
    "Names: --inputs and --outputs take comma-separated lists; --from takes them\n"
    "from the .inputs and .outputs lines of a BLIF file, sorted by name byte by\n"
    "byte, as the simulator orders them (the vector files of quillet-run fit).\n"
    "At most 41 inputs and 41 outputs; a name holds 1 to 49 bytes.\n"
    "\n"
    "Vectors: one line per reaction, read from VECTOR-FILE or standard input, with\n"
    "one value 0 or 1 per input in the declared order (\"101\" or \"1 0 1\").\n"
    "Blanks are ignored, '#' starts a comment, empty lines are skipped; with no\n"
    "inputs, a line holding \"-\" requests a reaction. For every vector the peer\n"
    "writes the inputs, advances the input clock, waits until the output clock has\n"
    "moved twice (the simulator publishes at the top of each iteration, so the\n"
    "second move carries the outputs of that reaction) and prints one line on\n"
    "standard output: the output values in the declared order, separated by\n"
    "blanks (0, 1, or 2 for unknown).\n"
    "\n"
    "At the end of its input, on an error, and on Ctrl-C (SIGINT, SIGTERM, SIGHUP)\n"
    "the peer sets the input clock to -1 (the simulator goes back to its own\n"
    "input panel) and removes the block.\n"
    "\n"
    "While it runs, the peer holds an advisory lock on bytes 8 to 11 of the\n"
    "block, and the simulator one on bytes 4 to 7: a second peer is told that\n"
    "the block is served, and a second simulator is refused.\n"
    "\n"
    "Options:\n";

const char* const help_closing =
    "\n"
    "Exit status: 0 when every vector was answered; 1 on an error (bad vector\n"
    "line, unreadable file, block already present or cut, no answer in time);\n"
    "2 on a bad command line or bad names; 128+N on signal N. Every error is\n"
    "reported on standard error, and no block is left behind.\n";

enum option_code {
  inputs_code = 256,
  outputs_code,
  from_code,
  timeout_code,
  connect_timeout_code,
  block_code,
  help_code,
  version_code
};

// --inputs, --outputs and --from are described in the text above the
// option lines (help nullptr): the help shows how they go together.
const described_option peer_option_table[] = {
    {"inputs", required_argument, inputs_code, "--inputs a,b,c", nullptr},
    {"outputs", required_argument, outputs_code, "--outputs y,z", nullptr},
    {"from", required_argument, from_code, "--from circuit.blif", nullptr},
    {"timeout", required_argument, timeout_code, "--timeout SECONDS",
     "longest wait for an answer (default 10)"},
    {"connect-timeout", required_argument, connect_timeout_code, "--connect-timeout SECONDS",
     "longest wait for the first answer, while the\nsimulator starts (default 60)"},
    {"block", required_argument, block_code, "--block NAME",
     "use the shared-memory object NAME (one leading\n'/', no other) instead of /Global_IOshare; the\n"
     "simulator itself always uses /Global_IOshare"},
    {"help", no_argument, help_code, "--help", "this text"},
    {"version", no_argument, version_code, "--version", "the program's name and version"},
};

[[noreturn]] void usage_error(const std::string& message) {
  std::cerr << "quillet-peer: " << message << "\n(see quillet-peer --help)\n";
  fatal_exit(2);
}

// The names of the .inputs and .outputs lines of a BLIF file, each once, in
// ascending byte order: the simulator's own order of its inputs and outputs,
// as its panels and quillet-run list them. A folder, a file that cannot be
// read and a file that declares no name at all are refused: a block without
// names would drive nothing.
void read_blif_names(const std::string& path, std::vector<std::string>& inputs,
                     std::vector<std::string>& outputs) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    usage_error("--from needs a BLIF file, and " + path + " is a folder");
  std::ifstream in(path);
  if (!in) usage_error("cannot read " + path + ": " + std::strerror(errno));
  blif_name_lists names;
  if (const std::string failed = read_blif_name_lists(in, path, names); !failed.empty()) {
    std::cerr << "quillet-peer: " << failed << '\n';
    fatal_exit(1);
  }
  if (names.inputs.empty() && names.outputs.empty())
    usage_error(path + " declares no name on .inputs or .outputs lines: is it a BLIF circuit?");
  inputs.assign(names.inputs.begin(), names.inputs.end());
  outputs.assign(names.outputs.begin(), names.outputs.end());
}

void check_names(const std::vector<std::string>& names, const char* what) {
  if (names.size() > static_cast<std::size_t>(ioshare::name_slots))
    usage_error(std::to_string(names.size()) + " " + what + " declared; the block holds at most " +
                std::to_string(ioshare::name_slots));
  std::set<std::string> seen;
  for (const std::string& n : names) {
    if (n.empty()) usage_error(std::string("an empty name in the ") + what);
    if (n.size() > ioshare::max_name_length)
      usage_error(std::string(what) + " name '" + n + "' has " + std::to_string(n.size()) +
                  " bytes; a name holds at most " + std::to_string(ioshare::max_name_length));
    // The simulator answers a name from its last slot only: a second slot
    // would shift every later value of the vector lines.
    if (!seen.insert(n).second) usage_error(std::string(what) + " name '" + n + "' is given twice");
  }
}

double parse_seconds(const std::string& text, const char* option) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0 || value > 86400)
    usage_error(std::string(option) + " needs a number of seconds above 0, got '" + text + "'");
  return value;
}

// A shared-memory object name as POSIX wants it: one leading '/', no other.
std::string checked_block_name(const std::string& name) {
  if (name.size() < 2 || name[0] != '/' || name.find('/', 1) != std::string::npos || name.size() > 200)
    usage_error("--block needs a name of one leading '/' and no other, got '" + name + "'");
  return name;
}

// The command line as typed, before the names are settled.
struct typed_options {
  peer_options o;
  bool have_inputs = false, have_outputs = false, have_vector_file = false;
  std::string from;  // empty: the names come from --inputs and --outputs
};

// Takes one known option and its value.
void take_option(int code, const std::string& value, typed_options& t) {
  switch (code) {
    case 'h':
    case help_code:
      t.o.help = true;
      break;
    case version_code:
      t.o.version = true;
      break;
    case inputs_code:
      t.o.inputs = split_list(value, ',', empty_items::kept);
      t.have_inputs = true;
      break;
    case outputs_code:
      t.o.outputs = split_list(value, ',', empty_items::kept);
      t.have_outputs = true;
      break;
    case from_code:
      t.from = value;
      break;
    case timeout_code:
      t.o.timeout = parse_seconds(value, "--timeout");
      break;
    case connect_timeout_code:
      t.o.connect_timeout = parse_seconds(value, "--connect-timeout");
      break;
    default:
      t.o.block_name = checked_block_name(value);
      break;
  }
}

// Reads the options by their full names, each value in the argument after
// it. --help and --version end the reading: what follows them is not read.
typed_options read_command_line(int argc, char** argv) {
  typed_options t;
  t.o.block_name = ioshare::block_name;
  static const std::vector<option> long_options = getopt_table(peer_option_table);
  command_line arguments(argc, argv, "h", long_options.data(), false);
  for (command_line::item item = arguments.next(); item.what != command_line::item::end;
       item = arguments.next()) {
    const std::string arg = item.text;
    if (item.what == command_line::item::operand) {
      if (t.have_vector_file)
        usage_error("only one vector file, got '" + t.o.vector_file + "' and '" + arg + "'");
      t.o.vector_file = arg;
      t.have_vector_file = true;
      continue;
    }
    if (item.what == command_line::item::unknown) usage_error("unknown option " + arg);
    if (item.what == command_line::item::missing_value) usage_error(arg + " needs a value");
    take_option(item.code, item.value != nullptr ? item.value : "", t);
    if (t.o.help || t.o.version) break;
  }
  return t;
}

}  // namespace

peer_options read_peer_options(int argc, char** argv) {
  typed_options t = read_command_line(argc, argv);
  if (t.o.help || t.o.version) return t.o;
  // The names come from --inputs and --outputs or from a BLIF file (--from),
  // never both; either way they must fit the block.
  if (!t.from.empty() && (t.have_inputs || t.have_outputs))
    usage_error("--from cannot be combined with --inputs or --outputs");
  if (t.from.empty() && !t.have_inputs && !t.have_outputs)
    usage_error("give the names with --inputs and --outputs, or with --from");
  if (!t.from.empty()) read_blif_names(t.from, t.o.inputs, t.o.outputs);
  check_names(t.o.inputs, "inputs");
  check_names(t.o.outputs, "outputs");
  return t.o;
}

std::string peer_help_text() { return help_opening + options_help(peer_option_table, 29) + help_closing; }

std::string peer_version_text() { return std::string("quillet-peer ") + quillet_version + "\n"; }
