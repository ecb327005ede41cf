// quillet-import: a BLIF file as synthesis tools write it (yosys, ABC, SIS,
// by hand), or Verilog through yosys, turned into the BLIF that quillet,
// quillet-run and quillet-peer read. Standard input and output when no file
// is named.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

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
    "                      [-o ...]\n"
    "  Writes the circuit of IN.blif (standard input when absent or -), or of the\n"
    "  Verilog files through yosys, in the BLIF that quillet reads, to OUT.blif\n"
    "  (standard output when absent or -).\n"
    "  No output may be an input or another output, however it is spelled\n"
    "  (standard output and a MAP of - are one): refused before anything is\n"
    "  written. A file replaced keeps its mode, owner and group.\n";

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
     "the initial value of registers that have none (default 0;\nx: 0 in the circuit, and quillet-run --init x "
     "starts them\nunknown, as the map marks them in any case)"},
    {"top", required_argument, top_option, "--top NAME",
     "the model or module to import (default: the first model;\nfor Verilog, the module no other "
     "instantiates, or of\n"
     "several, the one with the most instances below it)"},
    {"define", required_argument, define_option, "--define NAME[=VALUE]", "a Verilog macro (yosys -D)"},
    {"param", required_argument, param_option, "--param NAME=VALUE", "a parameter of the top module"},
    {"yosys-script", required_argument, script_option, "--yosys-script FILE",
     "a yosys script run on the Verilog instead of ours"},
    {"timed", no_argument, timed_option, "--timed",
     "keeps every clock, both edges, latches and asynchronous\ncontrols as they are: a reaction is one "
     "step of time,\nthe clocks are inputs (quillet-run drives them)"},
    {"keep-netlist", required_argument, keep_option, "--keep-netlist FILE", "keeps the BLIF yosys wrote"},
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

// "" or why the command line is refused.
std::string read_command(int argc, char** argv, import_command& command) {
  static const std::vector<option> long_options = getopt_table(import_option_table);
  command_line line(argc, argv, "o", long_options.data(), true);
  std::vector<std::string> ins;
  bool output_next = false;  // "-o": the next operand is the output
  for (command_line::item item = line.next(); item.what != command_line::item::end; item = line.next()) {
    const std::string text = item.text;
    if (output_next && item.what != command_line::item::operand) return "option -o needs a value";
    switch (item.what) {
      case command_line::item::operand:
        if (output_next) {
          command.out = text;
          command.out_given = true;
          output_next = false;
        } else {
          ins.push_back(text);
        }
        continue;
      case command_line::item::unknown:
        return "unknown option " + text;
      case command_line::item::missing_value:
        return "option " + text + " needs a value";
      default:
        break;
    }
    const std::string value = item.value != nullptr ? item.value : "";
    switch (item.code) {
      case 'o':
        output_next = true;
        break;
      case map_option:
        if (value.empty()) return "option --map needs a value";
        command.map = value;
        break;
      case no_map_option:
        command.no_map = true;
        break;
      case define_option:
        command.verilog.defines.push_back(value);
        break;
      case param_option: {
        const auto eq = value.find('=');
        if (eq == std::string::npos) return "--param takes NAME=VALUE, not " + value;
        command.verilog.params.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        break;
      }
      case script_option:
        if (value.empty()) return "option --yosys-script needs a value";
        command.verilog.script = value;
        break;
      case timed_option:
        command.verilog.timed = true;
        break;
      case keep_option:
        if (value.empty()) return "option --keep-netlist needs a value";
        command.keep_netlist = value;
        break;
      case init_option:
        if (value != "0" && value != "1" && value != "x") return "--init takes 0, 1 or x, not " + value;
        command.options.init = value[0];
        break;
      case top_option:
        command.options.top = value;
        break;
      case help_option:
        command.help = true;
        break;
      case version_option:
        command.version = true;
        break;
    }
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
                            command.verilog.timed;
    if (yosys_only)
      return "--define, --param, --timed, --yosys-script and --keep-netlist are for Verilog files (.v, .sv)";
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

// The Verilog files through yosys, then imported; false when it failed,
// having said why.
bool import_verilog(const import_command& command, subset_text& result) {
  for (const std::string& f : command.verilog.files)
    if (std::ifstream probe(f); !probe) {
      std::cerr << "quillet-import: cannot read " << f << ": " << std::strerror(errno) << std::endl;
      return false;
    }
  yosys_netlist netlist;
  try {
    netlist = run_yosys(command.verilog);
  } catch (const yosys_error& e) {
    std::cerr << "quillet-import: " << e.what() << std::endl;
    return false;
  }
  if (!netlist.top_note.empty()) std::cerr << "quillet-import: " << netlist.top_note << std::endl;
  // Kept before it is imported: a refusal names its lines.
  if (!command.keep_netlist.empty())
    if (const std::string failed = put(command.keep_netlist, netlist.blif); !failed.empty()) {
      std::cerr << "quillet-import: " << failed << std::endl;
      return false;
    }
  const std::string name = command.keep_netlist.empty() ? "the netlist of yosys" : command.keep_netlist;
  std::istringstream in(netlist.blif);
  try {
    result = import_blif(in, name, command.options);
  } catch (const import_error& e) {
    std::cerr << "quillet-import: " << e.what() << std::endl;
    if (dynamic_cast<const clocking_error*>(&e) != nullptr && !command.verilog.timed)
      std::cerr << "(quillet-import --timed takes the design as it is: a reaction is then one step of time, "
                   "and every clock an input)"
                << std::endl;
    if (command.keep_netlist.empty())
      std::cerr << "(--keep-netlist FILE keeps the netlist yosys wrote, to read its lines)" << std::endl;
    return false;
  } catch (const std::bad_alloc&) {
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
                               "reset given in a reaction is stored at its clock edge and acts from the next "
                               "reaction on: " +
                               few_names(changed));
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

  subset_text result;
  if (!command.verilog.files.empty()) {
    if (!import_verilog(command, result)) return 1;
  } else {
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
  for (const std::string& w : result.warnings) std::cerr << "quillet-import: warning: " << w << std::endl;

  if (const std::string failed = write_outputs(command, result); !failed.empty()) {
    std::cerr << "quillet-import: " << failed << std::endl;
    return 1;
  }
  return 0;
}
