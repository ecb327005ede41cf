// quillet: the entry point. Reads the command line, derives the file names,
// opens the circuit and its logs, then hands over to circuit loading, which
// runs the simulator and never returns. Every refusal ends through
// fatal_exit, the one way the program stops on an error.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/forms.H>

#include "app/circuit_loading.h"
#include "app/texts.h"
#include "ioshare/IOshare.h"
#include "ui/display.h"
#include "ui/message_windows.h"
#include "util/Stringpp.h"
#include "util/fatal.h"
#include "util/file_identity.h"
#include "util/stop_registry.h"
#include "util/standard_descriptors.h"

namespace {

[[noreturn]] void parameter_error() {
  fl_show_Smessages("parameter error in quillet!\n" + usage_text());
  fatal_exit(1);
}

// Opening a log truncates it: one that is the circuit, however spelled (a
// symlink, a hard link), would empty it. Checked before each log is opened;
// reaction_log is empty when there is none.
void refuse_logs_that_are_the_circuit(const std::string& circuit, const std::string& trace_log,
                                      const std::string& reaction_log) {
  std::vector<file_role> logs = {{"the trace log", trace_log, identify_file(trace_log)}};
  if (!reaction_log.empty()) logs.push_back({"the reaction log", reaction_log, identify_file(reaction_log)});
  const std::string clash = find_file_clash({{"the circuit", circuit, identify_file(circuit)}}, logs);
  if (clash.empty()) return;
  std::cerr << clash << std::endl;
  if (display_available()) fl_show_Smessages(clash);
  fatal_exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  open_closed_standard_descriptors();
  // A log past the file size limit is a failed write, reported as such.
  stop_registry::ignore_file_size_signal();
  fl_message_title_default("blif simulator: message");
  set_ioshare_failure_handler(show_link_failure);

  std::string blif_file_name;
  std::string trace_log_name;
  std::string reaction_log_name;
  int reaction_log_flag = 0;
  auto* reaction_log = new std::ofstream();
  IOsharemem_client* client = nullptr;

  if (argc > 1) {
    const std::string first = argv[1];
    // The long spellings a user tries first mean the same; neither is ever
    // taken for a circuit's name.
    const bool help = first == "-h" || first == "--help";
    if (help || first == "-v" || first == "--version") {
      // Both go to the box and to standard error; without a display, once.
      const std::string text = help ? help_text() : version_text();
      if (display_available()) fl_show_Smessages(text);
      std::cerr << text << std::endl;
      return 0;
    }
    const std::string base = supress_filename_extension(first);
    blif_file_name = base + ".blif";
    trace_log_name = base + ".log";
    reaction_log_name = base + "_chrono.log";

    for (int i = 2; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "-chrono") {
        // Opened with the trace log, once the circuit is found.
        reaction_log_flag = 1;
      } else if (arg == "-automemlink" && i + 1 < argc) {
        client = new IOsharemem_client(Stol(argv[i + 1]));
        ++i;
      } else {
        // "-automemlink" without its identifier falls here too.
        parameter_error();
      }
    }
  } else {
    if (!display_available()) {
      std::cerr << no_display_text << std::endl;
      fatal_exit(1);
    }
    const char* chosen = fl_show_file_selector("load blif file", "", "*.blif", "");
    if (chosen == nullptr) {
      fl_show_Smessages("file not selected : abortion ...");
      fatal_exit(1);
    }
    blif_file_name = chosen;
    trace_log_name = blif_file_name + ".log";
  }

  refuse_logs_that_are_the_circuit(blif_file_name, trace_log_name,
                                   reaction_log_flag != 0 ? reaction_log_name : "");

  // The logs are created only for a circuit that opens: a name typed wrong,
  // or a refused command line, leaves no empty log behind.
  auto* blif_stream = new std::ifstream(blif_file_name);
  if (!*blif_stream) {
    fl_show_Smessages("file " + blif_file_name + " not found!\n");
    fatal_exit(1);
  }
  auto* trace_log = new std::ofstream(trace_log_name, std::ios::out | std::ios::trunc);
  if (reaction_log_flag != 0) reaction_log->open(reaction_log_name, std::ios::out | std::ios::trunc);

  load_circuit_and_run(circuit_session{argc, argv, blif_file_name, blif_stream, trace_log, reaction_log_flag,
                                       reaction_log, reaction_log_name, client});
}
