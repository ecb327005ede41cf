#include "app/run/checked_circuit.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <list>
#include <streambuf>
#include <string_view>

#include "app/checked_load.h"
#include "app/run/batched_log.h"
#include "app/run/held_report.h"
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

// name as a shell reads it back: quoted unless it is plain, and never
// taken for an option.
std::string shell_word(const std::string& name) {
  std::string word = name.size() > 0 && name[0] == '-' ? "./" + name : name;
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_@%+=:,./-") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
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

// The located lines on standard error, first; the window program's texts
// held back as the report (app/run/held_report.h). Where a fault has no
// located line, the reader's own text is all there is: it is shown.
class located_reporter : public load_reporter {
 public:
  located_reporter(const std::string& file, held_report& report, std::ostream* trace_log)
      : file_(file), report_(report), trace_log_(trace_log) {}

  // What the reader tells of each refusal that ends it: its line, and
  // the importer's hint once, after the first refusal it follows.
  blif_refusal_handler refusal_handler() {
    return [this](const blif_refusal& refusal) { locate(refusal); };
  }
  void read() override { report_.pass(); }
  void refused(const blif_read_result& read) override {
    locate(read.refusal);
    std::cerr << read.failure << std::flush;
  }
  void dated() override { report_.hold(); }
  void loop_reported(const blif_circuit& circuit, const std::list<long>& loop) override {
    show_located(located_loop(file_, circuit.automaton, circuit.lines, loop));
  }
  void undefined(const blif_circuit& circuit, const std::string& text,
                 const std::list<std::string>& names) override {
    report_.standard_error() << located_undefined(file_, circuit.automaton, circuit.lines, names)
                             << std::flush;
    report_.note(text);
  }

 private:
  void locate(const blif_refusal& refusal) {
    std::string text = located_refusal(file_, refusal);
    if (!hinted_) {
      const std::string hint = import_hint(file_, refusal);
      text += hint;
      hinted_ = !hint.empty();
    }
    show_located(text);
  }
  // The lines of a refusal; the report follows on request.
  void show_located(const std::string& text) {
    if (text.empty()) return report_.pass();
    report_.standard_error() << text << std::flush;
    report_.refused(trace_log_);
  }

  const std::string& file_;
  held_report& report_;
  std::ostream* trace_log_;
  bool hinted_ = false;
};

// The command that imports verilog into blif, as a shell reads it.
std::string import_command(const std::string& verilog, const std::string& blif) {
  return "quillet-import " + shell_word(verilog) + " -o " + shell_word(blif);
}

// The Verilog file beside a circuit NAME.blif that it may have been
// imported from: NAME.v or NAME.sv (either in capitals), a regular file;
// "" when there is none.
std::string verilog_source(const std::string& blif) {
  constexpr std::string_view extension = ".blif";
  if (blif.size() <= extension.size() ||
      blif.compare(blif.size() - extension.size(), extension.size(), extension) != 0)
    return "";
  const std::string base = blif.substr(0, blif.size() - extension.size());
  for (const char* verilog : {".v", ".sv", ".V", ".SV"}) {
    struct stat about {};
    if (stat((base + verilog).c_str(), &about) == 0 && S_ISREG(about.st_mode)) return base + verilog;
  }
  return "";
}

// Whether source was modified after target (both exist).
bool modified_after(const std::string& source, const std::string& target) {
  struct stat s {};
  struct stat t {};
  if (stat(source.c_str(), &s) != 0 || stat(target.c_str(), &t) != 0) return false;
  if (s.st_mtim.tv_sec != t.st_mtim.tv_sec) return s.st_mtim.tv_sec > t.st_mtim.tv_sec;
  return s.st_mtim.tv_nsec > t.st_mtim.tv_nsec;
}

}  // namespace

void run_failure(const std::string& message) {
  std::cerr << "quillet-run: " << message << std::endl;
  fatal_exit(1);
}

std::string circuit_file_name(const run_options& options) {
  const std::string& given = options.circuit;
  struct stat about {};
  if (stat(given.c_str(), &about) == 0 && !S_ISDIR(about.st_mode)) return given;
  return supress_filename_extension(given) + ".blif";
}

bool is_verilog_name(const std::string& name) {
  const std::string base = base_name(name);
  const auto dot = base.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = base.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "v" || extension == "sv" || extension == "vh" || extension == "svh";
}

void refuse_verilog_circuit(const run_options& options) {
  if (!is_verilog_name(options.circuit)) return;
  const std::string blif = supress_filename_extension(options.circuit) + ".blif";
  run_failure(options.circuit + " is Verilog, which quillet-run does not read: import it with\n  " +
              import_command(options.circuit, blif) + "\nand run " + blif + " in its place");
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
  const std::string verilog = verilog_source(file_name);
  if (!*blif_stream) {
    std::cerr << "file " << file_name << " not found!" << std::endl;
    if (!verilog.empty())
      std::cerr << "quillet-run: " << verilog << " is there: import it with\n  "
                << import_command(verilog, file_name) << std::endl;
    fatal_exit(1);
  }
  if (!verilog.empty() && modified_after(verilog, file_name))
    std::cerr << "quillet-run: warning: " << verilog << " is newer than " << file_name
              << ", which may be out of date; import it again with\n  " << import_command(verilog, file_name)
              << std::endl;
  std::ostream& trace = trace_log != nullptr ? *trace_log : discarded;
  auto* report = new held_report(options.verbose);
  located_reporter reporter(file_name, *report, trace_log);
  checked_load load =
      load_checked_circuit({file_name, *blif_stream, trace, trace_log != nullptr ? 1 : 0,
                            reporter.refusal_handler(), options.quiet ? nullptr : &report->standard_error()},
                           reporter);
  report->restore();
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
