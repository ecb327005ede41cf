#include "app/run/checked_circuit.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <list>
#include <streambuf>

#include "app/checked_load.h"
#include "app/run/batched_log.h"
#include "app/run/import_hint.h"
#include "app/run/located_errors.h"
#include "app/run/name_map_file.h"
#include "app/run/staged_file.h"
#include "automaton/b_automaton.h"
#include "blif/read_blif.h"
#include "util/Stringpp.h"
#include "util/fatal.h"

namespace {

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The trace log's text is the window program's; only its writing is
// batched, and a stop writes it out. Without --trace nobody reads it:
// there is none (null), and the reader formats no trace lines at all.
batched_ofstream* open_trace_log(const run_options& options) {
  if (options.trace_file.empty()) return nullptr;
  const std::string& name = options.trace_file;
  auto* log = new batched_ofstream();
  const output_target target = find_output_target(name);
  bool open = false;
  if (target.kind == output_target::in_place) {
    const int fd = open_in_place(target.file);
    if (fd >= 0) log->adopt(fd);
    open = fd >= 0;
  } else {
    open = log->open(name);
  }
  if (!open) run_failure("cannot create " + name + ": " + std::strerror(errno));
  log->write_on_stop();
  return log;
}

// Where the scanner's echo goes when there is no trace log: nowhere. (A
// stream without a buffer would not do: the scanner puts the standard
// output's buffer in its place.)
class discarding_buffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The window program's texts on standard error, each report followed by
// the lines that locate it in the file.
class located_reporter : public load_reporter {
 public:
  explicit located_reporter(const std::string& file) : file_(file) {}
  void refused(const blif_read_result& read) override {
    std::cerr << read.failure << located_refusal(file_, read.refusal) << import_hint(file_, read.refusal)
              << std::flush;
  }
  void loop_reported(const blif_circuit& circuit, const std::list<long>& loop) override {
    std::cerr << located_loop(file_, circuit.automaton, circuit.lines, loop) << std::flush;
  }
  void undefined(const blif_circuit& circuit, const std::string& text,
                 const std::list<std::string>& names) override {
    std::cerr << text << located_undefined(file_, circuit.automaton, circuit.lines, names) << std::flush;
  }

 private:
  const std::string& file_;
};

}  // namespace

void run_failure(const std::string& message) {
  std::cerr << "quillet-run: " << message << std::endl;
  fatal_exit(1);
}

std::string circuit_file_name(const run_options& options) {
  return supress_filename_extension(options.circuit) + ".blif";
}

std::vector<file_role> circuit_input_files(const run_options& options) {
  const std::string circuit = circuit_file_name(options);
  std::vector<file_role> files = {{"the circuit", circuit, identify_file(circuit)}};
  const std::string map = map_path_of(circuit);
  struct stat st {};
  if (lstat(map.c_str(), &st) == 0) files.push_back({"the name map", map, identify_file(map)});
  return files;
}

checked_circuit read_checked_circuit(const run_options& options) {
  batched_ofstream* trace_log = open_trace_log(options);
  discarding_buffer nothing;
  std::ostream discarded(&nothing);
  const std::string file_name = circuit_file_name(options);
  auto* blif_stream = new std::ifstream(file_name);
  if (!*blif_stream) {
    std::cerr << "file " << file_name << " not found!" << std::endl;
    fatal_exit(1);
  }
  std::ostream& trace = trace_log != nullptr ? *trace_log : discarded;
  located_reporter reporter(file_name);
  checked_load load =
      load_checked_circuit({file_name, *blif_stream, trace, trace_log != nullptr ? 1 : 0,
                            print_located_refusals(file_name), options.quiet ? nullptr : &std::cerr},
                           reporter);
  blif_circuit& read = load.circuit;
  if (trace_log != nullptr && !trace_log->close())
    run_failure("cannot write " + options.trace_file + ": " + std::strerror(trace_log->error()));

  checked_circuit circuit;
  circuit.automaton = read.automaton;
  circuit.model = read.model.empty() ? base_name(supress_filename_extension(options.circuit)) : read.model;
  circuit.file = file_name;
  circuit.lines = std::move(read.lines);
  return circuit;
}
