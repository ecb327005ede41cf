// quillet-import: a BLIF file as synthesis tools write it (yosys, ABC, SIS,
// by hand), or Verilog through yosys, turned into the BLIF that quillet,
// quillet-run and quillet-peer read. Standard input and output when no file
// is named.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "app/import/import_progress.h"
#include "app/import/yosys_front.h"
#include "blif/import/few_names.h"
#include "blif/import/import_blif.h"
#include "blif/import/import_error.h"
#include "blif/import/name_map.h"
#include "util/command_line.h"
#include "util/file_identity.h"
#include "util/option_table.h"
#include "util/program_text.h"
#include "util/replaced_file.h"
#include "util/stop_registry.h"
#include "util/standard_descriptors.h"

namespace {

const char* const usage_opening =
    "usage: quillet-import [IN.blif] [-o OUT.blif] [--map MAP|--no-map] [--init 0|1|x] [--top NAME]\n"
    "       quillet-import DESIGN.v [MORE.v|.sv ...] [--top NAME] [--define NAME[=VALUE]]\n"
    "                      [--param NAME=VALUE] [--timed] [--yosys-script FILE] [--keep-netlist FILE]\n"
    "                      [--yosys-memory MB] [--timing] [-o ...] [--] [FILE ...]\n"
    "  Writes the circuit of IN.blif (standard input when absent or -), or of the\n"
    "  Verilog files through yosys, in the BLIF that quillet reads, to OUT.blif\n"
    "  (standard output when absent or -).\n"
    "  No output may be an input or another output, however it is spelled\n"
    "  (standard output and a MAP of - are one): refused before anything is\n"
    "  written. A file replaced keeps its mode, owner and group. Each Verilog\n"
    "  file must be a regular file, and is read under the name given, whatever\n"
    "  it holds. After --, every argument is a file.\n";

enum option_code {
  map_option = 256,
  no_map_option,
  init_option,
  top_option,
  define_option,
  param_option,
  script_option,
  timed_option,
  keep_option,
  memory_option,
  timing_option,
  help_option,
  version_option
};

// The options as the usage lists them; getopt_long's table comes from it.
const described_option import_option_table[] = {
    {nullptr, no_argument, 'o', "-o OUT.blif", "the file written"},
    {"map", required_argument, map_option, "--map MAP",
     "the name map (default with -o: OUT.map beside OUT.blif)"},
    {"no-map", no_argument, no_map_option, "--no-map", "writes no name map"},
    {"init", required_argument, init_option, "--init 0|1|x",
     "the initial value of registers that have none (default 0;\nx: 0 in the circuit, and quillet-run --init "
     "x "
     "starts them\nunknown, as the map marks them in any case)"},
    {"top", required_argument, top_option, "--top NAME",
     "the model or module to import (default: the first model;\nfor Verilog, the module no other "
     "instantiates, or of\n"
     "several, the one with the most instances below it)"},
    {"define", required_argument, define_option, "--define NAME[=VALUE]", "a Verilog macro (yosys -D)"},
    {"param", required_argument, param_option, "--param NAME=VALUE",
     "a parameter of the top module; a VALUE that does not\nstart with a digit, a sign or ' is a Verilog "
     "string\n(--param memfile=fw.hex)"},
    {"yosys-script", required_argument, script_option, "--yosys-script FILE",
     "a yosys script run on the Verilog instead of ours"},
    {"timed", no_argument, timed_option, "--timed",
     "keeps every clock, both edges, latches and asynchronous\ncontrols as they are: a reaction is one "
     "step of time,\nthe clocks are inputs (quillet-run drives them)"},
    {"keep-netlist", required_argument, keep_option, "--keep-netlist FILE", "keeps the BLIF yosys wrote"},
    {"yosys-memory", required_argument, memory_option, "--yosys-memory MB",
     "the memory yosys may take, as address space\n(default 8192; 0: no bound)"},
    {"timing", no_argument, timing_option, "--timing",
     "says how long each stage took (always on a terminal)"},
    {"help", no_argument, help_option, "--help", "shows this text"},
    {"version", no_argument, version_option, "--version", "shows the program's name and version"},
};

std::string usage_text() { return usage_opening + options_help(import_option_table, 24); }

struct import_command {
  std::string in = "-";
  std::string out = "-";
  bool out_given = false;
  std::string map;
  bool no_map = false;
  import_options options;
  yosys_request verilog;  // files empty: in is BLIF
  std::string keep_netlist;
  bool memory_given = false;
  bool timing = false;
  bool help = false;
  bool version = false;
};

// OUT.blif's map: OUT.map.
std::string map_beside(const std::string& out) {
  const auto slash = out.find_last_of('/');
  const auto dot = out.find_last_of('.');
  const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (extension ? out.substr(0, dot) : out) + ".map";
}

// Whether the map is written beside OUT unasked: beside a regular file or
// a name that does not exist yet, never beside standard output, a device
// or a FIFO (no /dev/null.map, no /dev/stdout.map).
bool map_goes_beside(const std::string& out) {
  if (out == "-" || named_descriptor(out) >= 0) return false;
  struct stat st {};
  if (stat(out.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  return errno == ENOENT;
}

// "" or why an option's value is refused; the option taken into command.
std::string take_option(int code, const std::string& value, import_command& command) {
  switch (code) {
    case map_option:
      if (value.empty()) return "option --map needs a value";
      command.map = value;
      return "";
    case no_map_option:
      command.no_map = true;
      return "";
    case define_option:
      command.verilog.defines.push_back(value);
      return "";
    case param_option: {
      const auto eq = value.find('=');
      if (eq == std::string::npos) return "--param takes NAME=VALUE, not " + value;
      command.verilog.params.emplace_back(value.substr(0, eq), value.substr(eq + 1));
      return "";
    }
    case script_option:
      if (value.empty()) return "option --yosys-script needs a value";
      command.verilog.script = value;
      return "";
    case timed_option:
      command.verilog.timed = true;
      return "";
    case keep_option:
      if (value.empty()) return "option --keep-netlist needs a value";
      command.keep_netlist = value;
      return "";
    case memory_option: {
      char* end = nullptr;
      errno = 0;
      const unsigned long long mb = std::strtoull(value.c_str(), &end, 10);
      // Below 64 MB yosys cannot even start; above 2^40 MB the bound
      // overflows a byte count.
      if (value.empty() || value[0] < '0' || value[0] > '9' || *end != '\0' || errno != 0 ||
          (mb != 0 && mb < 64) || mb > (1ULL << 40))
        return "--yosys-memory takes a number of megabytes, 0 (no bound) or 64 and more, not " + value;
      command.verilog.memory_mb = mb;
      command.memory_given = true;
      return "";
    }
    case timing_option:
      command.timing = true;
      return "";
    case init_option:
      if (value != "0" && value != "1" && value != "x") return "--init takes 0, 1 or x, not " + value;
      command.options.init = value[0];
      return "";
    case top_option:
      command.options.top = value;
      return "";
    case help_option:
      command.help = true;
      return "";
    case version_option:
      command.version = true;
      return "";
  }
  return "";
}

// "" or why the command line is refused.
std::string read_command(int argc, char** argv, import_command& command) {
  static const std::vector<option> long_options = getopt_table(import_option_table);
  command_line line(argc, argv, "o", long_options.data(), true);
  std::vector<std::string> ins;
  bool output_next = false;  // "-o": the next operand is the output
  auto operand = [&](const std::string& text) {
    if (output_next) {
      command.out = text;
      command.out_given = true;
      output_next = false;
    } else {
      ins.push_back(text);
    }
  };
  for (command_line::item item = line.next(); item.what != command_line::item::end; item = line.next()) {
    const std::string text = item.text;
    if (item.what == command_line::item::unknown && text == "--") {
      // The end of the options: what follows is operands, whatever its
      // first character (-o's value among them when -o came last).
      for (int k = optind; k < argc; ++k) operand(argv[k]);
      break;
    }
    if (output_next && item.what != command_line::item::operand) return "option -o needs a value";
    switch (item.what) {
      case command_line::item::operand:
        operand(text);
        continue;
      case command_line::item::unknown:
        return "unknown option " + text;
      case command_line::item::missing_value:
        return "option " + text + " needs a value";
      default:
        break;
    }
    if (item.code == 'o') {
      output_next = true;
      continue;
    }
    if (std::string refused = take_option(item.code, item.value != nullptr ? item.value : "", command);
        !refused.empty())
      return refused;
  }
  if (output_next) return "option -o needs a value";
  if (!command.map.empty() && command.no_map) return "--map and --no-map together";
  if (command.map.empty() && !command.no_map && map_goes_beside(command.out))
    command.map = map_beside(command.out);

  std::size_t verilog = 0;
  for (const std::string& in : ins) verilog += is_verilog_file(in) ? 1 : 0;
  if (verilog == 0) {
    if (ins.size() > 1) return "more than one circuit given: " + ins[0] + " and " + ins[1];
    if (!ins.empty()) command.in = ins[0];
    const bool yosys_only = !command.verilog.defines.empty() || !command.verilog.params.empty() ||
                            !command.verilog.script.empty() || !command.keep_netlist.empty() ||
                            command.verilog.timed || command.memory_given;
    if (yosys_only)
      return "--define, --param, --timed, --yosys-script, --keep-netlist and --yosys-memory are for Verilog "
             "files (.v, .sv)";
    return "";
  }
  if (verilog != ins.size())
    return "Verilog files (.v, .sv) and a BLIF file given together: give one BLIF file or Verilog files";
  command.verilog.files = ins;
  command.verilog.top = command.options.top;
  command.in = ins[0];
  return check_yosys_request(command.verilog);
}

// Writes text to path ("-": standard output); "" or why it could not.
std::string put(const std::string& path, const std::string& text) {
  if (path != "-") return replace_file(path, text);
  std::cout << text << std::flush;
  return std::cout.good() ? "" : "cannot write standard output: what it holds is incomplete";
}

// The circuit and its map: what goes to standard output first, then the
// files, replaced together or not at all, so that a map never stands
// beside a circuit it was not made with. "" or why not.
std::string write_outputs(const import_command& command, const subset_text& result) {
  std::vector<file_text> files;
  if (!command.map.empty()) files.push_back({command.map, name_map_text(result)});
  files.push_back({command.out, result.text});
  for (const file_text& f : files) {
    if (f.path != "-") continue;
    std::string failed = put(f.path, f.text);
    if (!failed.empty()) return failed;
  }
  std::erase_if(files, [](const file_text& f) { return f.path == "-"; });
  return replace_files(files);
}

// "" or "ROLE NAME and ROLE NAME are the same file" when an output would
// destroy the input or the other output.
std::string find_clash(const import_command& command) {
  std::vector<file_role> inputs;
  if (!command.verilog.files.empty()) {
    for (const std::string& f : command.verilog.files) inputs.push_back({"the design", f, identify_file(f)});
    if (!command.verilog.script.empty())
      inputs.push_back({"--yosys-script", command.verilog.script, identify_file(command.verilog.script)});
  } else if (command.in == "-") {
    inputs.push_back({"standard input", "", identify_descriptor(STDIN_FILENO)});
  } else {
    inputs.push_back({"the circuit", command.in, identify_file(command.in)});
  }
  std::vector<file_role> outputs = {{"standard error", "", identify_descriptor(STDERR_FILENO)}};
  if (command.out_given)
    outputs.push_back({"-o", command.out, identify_output(command.out)});
  else
    outputs.push_back({"standard output", "", identify_descriptor(STDOUT_FILENO)});
  if (!command.map.empty()) outputs.push_back({"--map", command.map, identify_output(command.map)});
  if (!command.keep_netlist.empty())
    outputs.push_back({"--keep-netlist", command.keep_netlist, identify_output(command.keep_netlist)});
  return find_file_clash(inputs, outputs);
}

// "" or why a Verilog file cannot be read: only a regular file is (a FIFO
// would hang yosys, a device like /dev/zero never ends, a folder is none).
std::string check_verilog_file(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "cannot read " + path + ": " + std::strerror(errno);
  if (S_ISREG(st.st_mode)) {
    if (access(path.c_str(), R_OK) != 0) return "cannot read " + path + ": " + std::strerror(errno);
    return "";
  }
  const char* what = S_ISDIR(st.st_mode)    ? "a folder"
                     : S_ISFIFO(st.st_mode) ? "a FIFO"
                     : S_ISCHR(st.st_mode)  ? "a character device"
                     : S_ISBLK(st.st_mode)  ? "a block device"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "no regular file";
  return path + " is " + what + ": a Verilog file must be a regular file";
}

// An import error on yosys's netlist, placed in the Verilog: the first
// signal of the netlist's line whose wire has a source attribute names the
// file and line ("design.v:12: register q is a level-sensitive latch").
// "" when none has.
std::string placed_in_verilog(const import_error& e, const yosys_netlist& netlist, const std::string& name) {
  std::istringstream lines(netlist.blif);
  std::string line;
  for (long k = 0; k < e.line && std::getline(lines, line);) ++k;
  if (e.line <= 0) return "";
  std::istringstream split(line);
  std::vector<std::string> words;
  for (std::string word; split >> word;) words.push_back(word.substr(word.find('=') + 1));  // .subckt's f=a
  // A register is placed by its output first, and before all a signal the
  // message names ("the clock clk is also an output" on an .outputs line).
  if (words.size() > 2 && words[0] == ".latch") std::swap(words[1], words[2]);
  auto named = [&e](const std::string& word) {
    for (std::size_t at = 0; (at = e.reason.find(word, at)) != std::string::npos; ++at) {
      const std::size_t end = at + word.size();
      if ((at == 0 || e.reason[at - 1] == ' ') &&
          (end == e.reason.size() || std::strchr(" ,:;", e.reason[end])))
        return true;
    }
    return false;
  };
  std::stable_partition(words.begin(), words.end(), named);
  for (const std::string& word : words) {
    // q[3] is a bit of the wire q; q_reg[3] the register of q (renamed).
    std::string wire = word.substr(0, word.find('['));
    auto at = netlist.sources.find(wire);
    if (at == netlist.sources.end() && wire.size() > 4 && wire.compare(wire.size() - 4, 4, "_reg") == 0)
      at = netlist.sources.find(wire.substr(0, wire.size() - 4));
    if (at != netlist.sources.end())
      return at->second + ": " + e.reason + " (" + name + ":" + std::to_string(e.line) + ")";
  }
  return "";
}

// The Verilog files through yosys, then imported; false when it failed,
// having said why.
bool import_verilog(const import_command& command, subset_text& result, import_progress& progress) {
  for (const std::string& f : command.verilog.files)
    if (const std::string refusal = check_verilog_file(f); !refusal.empty()) {
      std::cerr << "quillet-import: " << refusal << std::endl;
      return false;
    }
  yosys_netlist netlist;
  try {
    netlist = run_yosys(command.verilog, progress);
  } catch (const yosys_error& e) {
    progress.erase();
    std::cerr << "quillet-import: " << e.what() << std::endl;
    return false;
  }
  progress.stage("import");
  if (!netlist.top_note.empty()) progress.message("quillet-import: " + netlist.top_note);
  // Kept before it is imported: a refusal names its lines.
  if (!command.keep_netlist.empty())
    if (const std::string failed = put(command.keep_netlist, netlist.blif); !failed.empty()) {
      progress.erase();
      std::cerr << "quillet-import: " << failed << std::endl;
      return false;
    }
  const std::string name = command.keep_netlist.empty() ? "the netlist of yosys" : command.keep_netlist;
  std::istringstream in(netlist.blif);
  try {
    result = import_blif(in, name, command.options);
  } catch (const import_error& e) {
    progress.erase();
    const std::string placed = placed_in_verilog(e, netlist, name);
    std::cerr << "quillet-import: " << (placed.empty() ? e.what() : placed) << std::endl;
    if (dynamic_cast<const clocking_error*>(&e) != nullptr && !command.verilog.timed)
      std::cerr << "(quillet-import --timed takes the design as it is: a reaction is then one step of time, "
                   "and every clock an input)"
                << std::endl;
    if (command.keep_netlist.empty())
      std::cerr << "(--keep-netlist FILE keeps the netlist yosys wrote, to read its lines)" << std::endl;
    return false;
  } catch (const std::bad_alloc&) {
    progress.erase();
    std::cerr << "quillet-import: out of memory while reading " << name << std::endl;
    return false;
  }
  result.ascending = netlist.ascending;
  for (const std::string& clock : netlist.clocks) {
    const auto renamed = std::find_if(result.renamed.begin(), result.renamed.end(),
                                      [&clock](const auto& pair) { return pair.second == clock; });
    result.clocks.push_back(renamed == result.renamed.end() ? clock : renamed->first);
  }
  result.design = std::move(netlist.design);
  if (const std::vector<std::string> lost = design_bits_without_signal(result); !lost.empty())
    result.warnings.push_back(std::to_string(lost.size()) + (lost.size() == 1 ? " bit" : " bits") +
                              " of the design's vectors carried by no signal of the circuit (dropped as "
                              "reaching no output, narrowed away by yosys, or left undefined), shown as "
                              "unknown: " +
                              few_names(lost));
  const std::vector<std::string>& changed = netlist.made_synchronous;
  if (!changed.empty())
    result.warnings.insert(result.warnings.begin(),
                           std::to_string(changed.size()) +
                               (changed.size() == 1 ? " register" : " registers") +
                               " with an asynchronous reset or set made synchronous (yosys's async2sync): a "
                               "reset given in a reaction shows at once in that reaction's values, as in the "
                               "Verilog, and is stored in the register at the reaction's clock edge: " +
                               few_names(changed) + " (quillet-import --timed keeps them asynchronous)");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  open_closed_standard_descriptors();
  import_command command;
  const std::string error = read_command(argc, argv, command);
  if (command.help || command.version)
    return answer_requested_text(
        std::cout, command.help ? usage_text() : std::string("quillet-import ") + quillet_version + "\n",
        "quillet-import: cannot write standard output");
  if (!error.empty()) {
    std::cerr << "quillet-import: " << error << "\n(quillet-import --help shows the usage)" << std::endl;
    return 1;
  }
  if (const std::string clash = find_clash(command); !clash.empty()) {
    std::cerr << "quillet-import: " << clash << std::endl;
    return 1;
  }
  stop_registry::install_handlers();

  // On a terminal, the stage under way; after a Verilog import there (or
  // with --timing), how long each took.
  const bool terminal = isatty(STDERR_FILENO) == 1;
  const bool timed = command.timing || (terminal && !command.verilog.files.empty());
  import_progress progress(terminal, timed);
  subset_text result;
  if (!command.verilog.files.empty()) {
    if (!import_verilog(command, result, progress)) return 1;
  } else {
    progress.stage("import");
    std::ifstream file;
    const bool from_stdin = command.in == "-";
    if (!from_stdin) {
      file.open(command.in, std::ios::binary);
      if (!file) {
        std::cerr << "quillet-import: cannot read " << command.in << ": " << std::strerror(errno)
                  << std::endl;
        return 1;
      }
    }
    const std::string name = from_stdin ? "standard input" : command.in;
    try {
      result = import_blif(from_stdin ? std::cin : file, name, command.options);
    } catch (const import_error& e) {
      std::cerr << "quillet-import: " << e.what() << std::endl;
      return 1;
    } catch (const std::bad_alloc&) {
      // Reading and flattening hold the whole circuit: either may run out.
      std::cerr << "quillet-import: out of memory while reading " << name << std::endl;
      return 1;
    }
  }
  progress.erase();
  for (const std::string& w : result.warnings) std::cerr << "quillet-import: warning: " << w << std::endl;

  if (const std::string failed = write_outputs(command, result); !failed.empty()) {
    std::cerr << "quillet-import: " << failed << std::endl;
    return 1;
  }
  if (timed) std::cerr << "quillet-import: time: " << progress.summary() << std::endl;
  return 0;
}
