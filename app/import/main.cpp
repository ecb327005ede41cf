// quillet-import: a BLIF file as synthesis tools write it (yosys, ABC, SIS,
// by hand) turned into the BLIF that quillet, quillet-run and quillet-peer
// read. Standard input and output when no file is named.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "blif/import/import_blif.h"
#include "blif/import/import_error.h"
#include "util/command_line.h"
#include "util/replaced_file.h"
#include "util/stop_registry.h"

namespace {

const char* const usage =
    "usage: quillet-import [IN.blif] [-o OUT.blif] [--map MAP] [--init 0|1] [--top NAME]\n"
    "  Writes the circuit of IN.blif (standard input when absent or -) in the BLIF\n"
    "  that quillet reads, to OUT.blif (standard output when absent or -).\n"
    "  -o OUT.blif   the file written\n"
    "  --map MAP     writes one line \"new old\" per rewritten name\n"
    "  --init 0|1    the initial value of registers that have none (default 0)\n"
    "  --top NAME    the model to import (default: the first of the file)\n"
    "  --help        shows this text\n";

enum option_code { map_option = 256, init_option, top_option, help_option };

const option long_options[] = {
    {"map", required_argument, nullptr, map_option},   {"init", required_argument, nullptr, init_option},
    {"top", required_argument, nullptr, top_option},   {"help", no_argument, nullptr, help_option},
    {nullptr, 0, nullptr, 0},
};

struct import_command {
  std::string in = "-";
  std::string out = "-";
  std::string map;
  import_options options;
  bool help = false;
};

// "" or why the command line is refused.
std::string read_command(int argc, char** argv, import_command& command) {
  command_line line(argc, argv, "o", long_options, true);
  bool in_given = false;
  bool output_next = false;  // "-o": the next operand is the output
  for (command_line::item item = line.next(); item.what != command_line::item::end; item = line.next()) {
    const std::string text = item.text;
    if (output_next && item.what != command_line::item::operand) return "option -o needs a value";
    switch (item.what) {
      case command_line::item::operand:
        if (output_next) {
          command.out = text;
          output_next = false;
        } else if (in_given) {
          return "more than one circuit given: " + command.in + " and " + text;
        } else {
          command.in = text;
          in_given = true;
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
      case init_option:
        if (value != "0" && value != "1") return "--init takes 0 or 1, not " + value;
        command.options.init = value[0];
        break;
      case top_option:
        command.options.top = value;
        break;
      case help_option:
        command.help = true;
        break;
    }
  }
  if (output_next) return "option -o needs a value";
  return "";
}

// Writes text to path ("-": standard output); "" or why it could not.
std::string put(const std::string& path, const std::string& text) {
  if (path != "-") return replace_file(path, text);
  std::cout << text << std::flush;
  return std::cout.good() ? "" : "cannot write standard output: what it holds is incomplete";
}

}  // namespace

int main(int argc, char** argv) {
  import_command command;
  const std::string error = read_command(argc, argv, command);
  if (command.help) {
    std::cout << usage;
    return 0;
  }
  if (!error.empty()) {
    std::cerr << "quillet-import: " << error << "\n(quillet-import --help shows the usage)" << std::endl;
    return 1;
  }
  stop_registry::install_handlers();

  std::ifstream file;
  const bool from_stdin = command.in == "-";
  if (!from_stdin) {
    file.open(command.in, std::ios::binary);
    if (!file) {
      std::cerr << "quillet-import: cannot read " << command.in << ": " << std::strerror(errno) << std::endl;
      return 1;
    }
  }
  const std::string name = from_stdin ? "standard input" : command.in;
  subset_text result;
  try {
    result = import_blif(from_stdin ? std::cin : file, name, command.options);
  } catch (const import_error& e) {
    std::cerr << "quillet-import: " << e.what() << std::endl;
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "quillet-import: out of memory while reading " << name << std::endl;
    return 1;
  }
  for (const std::string& w : result.warnings) std::cerr << "quillet-import: warning: " << w << std::endl;

  if (!command.map.empty()) {
    std::string lines;
    for (const auto& [now, before] : result.renamed) lines += now + " " + before + "\n";
    if (const std::string failed = put(command.map, lines); !failed.empty()) {
      std::cerr << "quillet-import: " << failed << std::endl;
      return 1;
    }
  }
  if (const std::string failed = put(command.out, result.text); !failed.empty()) {
    std::cerr << "quillet-import: " << failed << std::endl;
    return 1;
  }
  return 0;
}
