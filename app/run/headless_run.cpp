#include "app/run/headless_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/run/checked_circuit.h"
#include "app/run/expected_values.h"
#include "app/run/initial_values.h"
#include "app/run/input_names.h"
#include "app/run/kept_states.h"
#include "app/run/progress_line.h"
#include "app/run/reset_report.h"
#include "app/run/run_options.h"
#include "app/run/session.h"
#include "app/run/shown_columns.h"
#include "app/run/signal_table.h"
#include "app/run/staged_file.h"
#include "app/run/toggle_coverage.h"
#include "app/run/vector_reader.h"
#include "app/run/waveform.h"
#include "automaton/b_automaton.h"
#include "automaton/reaction_driver.h"
#include "blif/import/invented_names.h"
#include "util/file_identity.h"
#include "util/program_text.h"
#include "util/reaction_log.h"
#include "util/shown_word.h"
#include "util/value_text.h"

namespace {

// Called as soon as a write to standard output fails, while errno still
// tells why.
[[noreturn]] void fail_standard_output() {
  const int reason = errno;
  run_failure(std::string("cannot write the standard output: ") +
              (reason != 0 ? std::strerror(reason) : "write error"));
}

bool vectors_from_file(const run_options& options) {
  return !options.random && !options.vectors_file.empty() && options.vectors_file != "-";
}

// Whether the vectors come from a terminal: standard input, or a file that
// names one (--vectors /dev/tty). Only a character device is opened to
// see: opening a FIFO could wait for a writer.
bool vectors_from_terminal(const run_options& options) {
  if (!vectors_from_file(options)) return isatty(STDIN_FILENO) == 1;
  struct stat about {};
  if (stat(options.vectors_file.c_str(), &about) != 0 || !S_ISCHR(about.st_mode)) return false;
  const int fd = ::open(options.vectors_file.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool terminal = isatty(fd) == 1;
  ::close(fd);
  return terminal;
}

// A batch run with an output sent to "-" gives standard output to it: the
// reaction lines are left out rather than mixed into the file.
bool lines_printed(const run_options& options) {
  if (options.list_signals || options.interactive) return true;
  for (const std::string* name : {&options.vcd_file, &options.chrono_file, &options.trace_file})
    if (*name == "-") return false;
  return true;
}

// Nothing is opened before every name is known to be safe to write: no
// output may be an input or another output, however it is spelled.
// Standard output, when the program prints on it (the reaction lines, the
// session's answers, the signal list), and standard error are outputs too.
void check_file_names(const run_options& options) {
  std::vector<file_role> inputs = circuit_input_files(options);
  if (vectors_from_file(options))
    inputs.push_back({"--vectors", options.vectors_file, identify_file(options.vectors_file)});
  else if (!options.random && !options.list_signals)
    inputs.push_back({"standard input", "", identify_descriptor(STDIN_FILENO)});
  std::vector<file_role> outputs;
  if (lines_printed(options)) outputs.push_back({"standard output", "", identify_descriptor(STDOUT_FILENO)});
  outputs.push_back({"standard error", "", identify_descriptor(STDERR_FILENO)});
  if (!options.trace_file.empty())
    outputs.push_back({"--trace", options.trace_file, identify_output(options.trace_file)});
  if (!options.vcd_file.empty())
    outputs.push_back({"--vcd", options.vcd_file, identify_output(options.vcd_file)});
  if (!options.chrono_file.empty())
    outputs.push_back({"--chrono", options.chrono_file, identify_output(options.chrono_file)});
  if (!options.reset_report_file.empty())
    outputs.push_back(
        {"--reset-report-file", options.reset_report_file, identify_output(options.reset_report_file)});
  if (!options.coverage_file.empty())
    outputs.push_back({"--coverage", options.coverage_file, identify_output(options.coverage_file)});
  const std::string clash = find_file_clash(inputs, outputs);
  if (!clash.empty()) run_failure(clash);
  for (const auto& name : {options.trace_file, options.vcd_file, options.chrono_file,
                           options.reset_report_file, options.coverage_file}) {
    if (name.empty()) continue;
    const output_target target = find_output_target(name);
    if (target.kind == output_target::refused) run_failure(target.error);
  }
}

// --list-signals: "CLASS NAME" lines, inputs, outputs, registers, locals,
// those whose names match the pattern when one is given, and then the
// design's names that match it (the map's buses and further names);
// invented names only with --all.
void list_signals(const signal_table& table, const run_options& options) {
  int only = -1;
  const std::string pattern = without_class(options.list_pattern, only);
  const auto in_class = [only](int group) { return only < 0 || group == only; };
  const state_layout& l = table.layout();
  std::vector<char> listed(static_cast<std::size_t>(table.size()), 1);
  if (!pattern.empty()) {
    listed.assign(static_cast<std::size_t>(table.size()), 0);
    for (int slot : table.match(pattern, options.list_all))
      listed[static_cast<std::size_t>(slot)] = in_class(static_cast<int>(table.class_of(slot))) ? 1 : 0;
  } else if (!options.list_all) {
    for (int slot = 0; slot < table.size(); ++slot)
      if (is_invented_name(table.name(slot))) listed[static_cast<std::size_t>(slot)] = 0;
  }
  std::string text;
  for (const slot_span span : {l.inputs(), l.outputs(), l.registers(), l.locals()}) {
    for (int slot = span.first; slot < span.end(); ++slot) {
      if (listed[static_cast<std::size_t>(slot)] == 0) continue;
      text += class_word(table.class_of(slot));
      text += ' ';
      text += table.name(slot);
      text += '\n';
    }
  }
  // The design's names, which a pattern looks for: the plain list stays
  // the circuit's own signals, one line each.
  if (!pattern.empty())
    for (const bus& b : circuit_buses(table, options)) {
      if (!in_class(b.group) || !bus_matches(pattern, b)) continue;
      text += class_word(static_cast<signal_class>(b.group));
      text += ' ';
      text += b.name();
      text += '\n';
    }
  std::cout << text << std::flush;
  if (!std::cout) fail_standard_output();
}

// The printed columns: the outputs, or the signals and buses --show names.
std::vector<shown_column> printed_columns(const signal_table& table, const std::vector<bus>& buses,
                                          const run_options& options) {
  if (options.show.empty()) return output_columns(table);
  std::string unmatched;
  std::vector<shown_column> columns = shown_columns(table, buses, split_patterns(options.show), unmatched);
  if (!unmatched.empty()) run_failure("--show: no signal matches " + shown_word(unmatched));
  return columns;
}

// The signals the waveform records; a pattern of --vcd-signals that matches
// nothing ends the run.
std::vector<recorded_signal> recorded_signals(const signal_table& table, const std::vector<bus>& buses,
                                              const run_options& options) {
  std::string unmatched;
  std::vector<recorded_signal> signals =
      waveform_signals(table, buses, options, options.vcd_signals, unmatched);
  if (!unmatched.empty()) run_failure("--vcd-signals: no signal matches " + unmatched);
  return signals;
}

// The optional output files of a batch run, created before the circuit is
// read so that their temporaries go away if anything after them fails.
struct run_outputs {
  waveform vcd;
  staged_file chrono;
  staged_file reset_report;
  staged_file coverage;

  void open(const run_options& options) {
    for (auto [file, name] :
         {std::pair{&reset_report, options.reset_report_file}, std::pair{&coverage, options.coverage_file}})
      if (!name.empty())
        if (const std::string error = file->open(name); !error.empty()) run_failure(error);
    if (!options.vcd_file.empty()) {
      const std::string error = vcd.open(options.vcd_file);
      if (!error.empty()) run_failure(error);
    }
    if (!options.chrono_file.empty()) {
      const std::string error = chrono.open(options.chrono_file);
      if (!error.empty()) run_failure(error);
    }
  }
};

// The reaction that ends the reset: the one --reset-report names, or the
// first after the last --hold.
std::int64_t reset_end(const run_options& options) {
  if (options.reset_report_at > 0) return options.reset_report_at;
  std::int64_t held = 0;
  for (const input_setting& s : options.settings) held = std::max(held, s.reactions);
  return held + 1;
}

// The --set and --hold settings; a refused one ends the run.
input_settings read_settings(const signal_table& table, const std::vector<bus>& buses,
                             const run_options& options) {
  input_settings settings;
  const std::string refused = settings.read(table, buses, options.settings);
  if (!refused.empty()) run_failure(refused);
  return settings;
}

// The reactions of a batch run, one output line each, from random inputs
// or from the vector lines, checked against the values those expect, and
// recorded in the waveform and the reaction log (--chrono) when asked.
class batch_run {
 public:
  batch_run(const run_options& options, const checked_circuit& circuit, const signal_table& table,
            run_outputs& files)
      : options_(options),
        circuit_(circuit),
        table_(table),
        files_(files),
        l_(table.layout()),
        waveform_on_(!options.vcd_file.empty()),
        buses_read_(!options.show.empty() || waveform_on_ || !options.settings.empty() ||
                    !options.inits.empty() || options.reset_report || !options.coverage_file.empty()),
        buses_(buses_read_ ? circuit_buses(table, options) : std::vector<bus>{}),
        columns_(printed_columns(table, buses_, options)),
        recorded_(waveform_on_ ? recorded_signals(table, buses_, options) : std::vector<recorded_signal>{}),
        column_slots_(first_slots(columns_)),
        signals_end_(signal_runs(columns_)),
        settings_(read_settings(table, buses_, options)),
        checked_bits_(column_bits(columns_)),
        vectors_(open_vectors()),
        clocks_(circuit_clock_waves(*circuit.automaton, options)),
        answer_each_line_(!options.random && !input_.regular),
        check_(table, checked_bits_, input_.name, std::cerr),
        printed_(lines_printed(options)),
        unknown_(options.unknown_as_2 ? unknown_notation::two : unknown_notation::x) {
    check_.report_columns(columns_, options.bus_radix);
  }
  batch_run(const batch_run&) = delete;
  batch_run& operator=(const batch_run&) = delete;

  // Returns the exit status: 0, all_kept_status when every reaction kept
  // its state, or mismatch_status when some reaction differed from its
  // expected values.
  int run() {
    begin_outputs();
    reaction_driver sim(*circuit_.automaton);
    sim.carry_unknowns(options_.carry_unknowns);
    if (!options_.inits.empty()) {
      bool has_map = false;
      const std::string map = map_text(options_, has_map);
      const std::string refused = apply_initial_values(sim, table_, buses_, has_map, map, options_.inits);
      if (!refused.empty()) run_failure(refused);
    }
    std::unique_ptr<reset_report> report;
    if (options_.reset_report) {
      report = std::make_unique<reset_report>(circuit_, table_, buses_, reset_end(options_));
      report->after(0, sim.state(), nullptr);
    }
    std::unique_ptr<toggle_coverage> coverage;
    if (!options_.coverage_file.empty()) coverage = std::make_unique<toggle_coverage>(table_, buses_);
    kept_states kept(circuit_);
    random_inputs random(options_.seed);
    std::vector<unsigned char> bits(static_cast<std::size_t>(std::max(l_.inputs().count, 1)));
    line_.reserve(2 * checked_bits_.size() + 32);
    progress_line progress(options_.random ? options_.random_reactions : input_.count);
    bool stopped = false;
    for (std::int64_t r = 0; !stopped; ++r) {
      const unsigned char* given = nullptr;
      if (!next_inputs(r, random, bits, given)) break;
      for (int i = 0; i < l_.inputs().count; ++i) sim.set_input(i, given[i]);
      const bool computed = sim.react();
      const int* picture = sim.after_last_reaction();
      print_line(computed, picture);
      if (!computed) report_kept(kept, r, picture, progress);
      stopped = compare_expected(r, picture, progress);
      record(sim, computed, picture);
      if (report) report->after(r + 1, sim.state(), picture);
      if (coverage) coverage->record(picture);
      progress.done(r + 1);
    }
    progress.erase();
    const int status = finish(sim, kept);
    if (coverage) {
      const std::string closing = coverage->write(files_.coverage.stream());
      if (const std::string error = files_.coverage.commit(); !error.empty()) run_failure(error);
      std::cerr << "quillet-run: " << closing << '\n' << std::flush;
    }
    if (!report) return status;
    report->write(std::cerr, options_.reset_report_file.empty() ? nullptr : &files_.reset_report.stream());
    std::cerr << std::flush;
    if (!options_.reset_report_file.empty())
      if (const std::string error = files_.reset_report.commit(); !error.empty()) run_failure(error);
    return status == 0 && report->left_unknown() ? reset_unknown_status : status;
  }

 private:
  const run_options& options_;
  const checked_circuit& circuit_;
  const signal_table& table_;
  run_outputs& files_;
  const state_layout l_;
  // Only what names signals needs the buses: --show and the waveform.
  const bool waveform_on_;
  // A vector file names inputs only if its first line says so: a plain
  // file reads no map, so it meets none of a map's warnings either.
  bool buses_read_;
  std::vector<bus> buses_;
  const std::vector<shown_column> columns_;
  const std::vector<recorded_signal> recorded_;  // in the waveform
  // Each column's first slot, in one array: a line reads them all. And
  // per column, where the columns of single signals that start there end.
  const std::vector<int> column_slots_;
  const std::vector<std::size_t> signals_end_;
  const input_settings settings_;
  // Expected values are given bit by bit, a bus's high bit first; a named
  // file gives one value per column.
  const std::vector<int> checked_bits_;
  vector_names names_;
  vector_input input_;
  std::unique_ptr<vector_source> vectors_;  // null for random inputs
  // The clocks of a timed circuit, then, from the first vector line on,
  // those the vectors leave to the run.
  std::vector<clock_wave> clocks_;
  // Each answer to a vector that came through a pipe or a terminal goes out
  // at once: whoever wrote the vector may be waiting for it.
  const bool answer_each_line_;
  expectation_check check_;
  std::ostream& out_ = std::cout;
  const bool printed_;
  const unknown_notation unknown_;
  std::vector<std::string> output_names_;
  std::string line_;
  std::vector<int> bus_bits_;

  static std::vector<int> first_slots(const std::vector<shown_column>& columns) {
    std::vector<int> slots;
    for (const shown_column& c : columns) slots.push_back(c.slots.empty() ? -1 : c.slots[0]);
    return slots;
  }

  static std::vector<std::size_t> signal_runs(const std::vector<shown_column>& columns) {
    std::vector<std::size_t> ends(columns.size());
    for (std::size_t c = columns.size(); c-- > 0;)
      ends[c] =
          columns[c].is_bus ? c : (c + 1 < columns.size() && !columns[c + 1].is_bus ? ends[c + 1] : c + 1);
    return ends;
  }

  // Opens the vector lines, unless the inputs are random.
  std::unique_ptr<vector_source> open_vectors() {
    if (options_.random) return nullptr;
    names_.find_input = [this](const std::string& name, named_column& column) {
      if (!buses_read_) buses_ = circuit_buses(table_, options_);
      buses_read_ = true;
      return find_input_column(table_, buses_, name, column);
    };
    names_.printed = printed_named_columns(columns_);
    // Whoever types the vectors sees why nothing happens, and how to end.
    if (vectors_from_terminal(options_))
      std::cerr << "quillet-run: reading input vectors from the terminal, one reaction per line "
                   "(quillet-run --help shows the format); Ctrl-D at the start of a line ends them"
                << std::endl;
    const int width = l_.inputs().count;
    const int checked_count = static_cast<int>(checked_bits_.size());
    const std::string refused =
        input_.open(vectors_from_file(options_) ? options_.vectors_file : "", width, checked_count, &names_);
    if (!refused.empty()) run_failure(refused);
    return std::make_unique<vector_source>(*input_.in, input_.name, width, checked_count, &names_);
  }

  // Leaves out the clocks the vectors give: all of them when the lines give
  // every input, those a named file names otherwise.
  void leave_clocks_to_vectors() {
    if (!vectors_->named()) return clocks_.clear();
    for (const named_column& column : vectors_->columns())
      clocks_.erase(std::remove_if(clocks_.begin(), clocks_.end(),
                                   [&column](const clock_wave& w) {
                                     return std::find(column.bits.begin(), column.bits.end(), w.input) !=
                                            column.bits.end();
                                   }),
                    clocks_.end());
  }

  // The header line (--header), the waveform's header.
  void begin_outputs() {
    if (options_.header && printed_) {
      std::string header = "#";
      for (const shown_column& c : columns_) header += " " + c.heading;
      header += '\n';
      out_ << header;
    }
    if (waveform_on_)
      files_.vcd.begin(recorded_, circuit_.model, waveform_clock(*circuit_.automaton, options_),
                       std::string("quillet-run ") + quillet_version);
    for (int i = 0; i < l_.outputs().count; ++i) output_names_.push_back(circuit_.automaton->outputs[i]);
  }

  // Points given at the inputs of reaction r under the settings (for a
  // circuit without inputs, possibly null); false when there are no more
  // reactions.
  bool next_inputs(std::int64_t r, random_inputs& random, std::vector<unsigned char>& bits,
                   const unsigned char*& given) {
    given = bits.data();
    if (options_.random) {
      if (r == options_.random_reactions) return false;
      random.next(bits.data(), l_.inputs().count);
    } else {
      if (!vectors_->next()) return false;
      given = vectors_->values();
      if (r == 0) leave_clocks_to_vectors();
    }
    if (!clocks_.empty()) {
      if (given != bits.data()) std::copy(given, given + l_.inputs().count, bits.begin());
      for (const clock_wave& wave : clocks_)
        bits[static_cast<std::size_t>(wave.input)] = clock_value(wave, r);
      given = bits.data();
    }
    if (!settings_.empty()) {
      if (given != bits.data()) std::copy(given, given + l_.inputs().count, bits.begin());
      settings_.apply(r, bits.data());
      given = bits.data();
    }
    return true;
  }

  // The reaction's line: the printed columns' values (picture: every slot).
  void print_line(bool computed, const int* picture) {
    line_.clear();
    // A signal's character as value_character gives it, without a branch:
    // the values are random.
    const char characters[3] = {'0', '1', static_cast<char>(unknown_)};
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const shown_column& column = columns_[c];
      if (!column.is_bus) {
        // The signals up to the next bus, written in place.
        const std::size_t end = signals_end_[c];
        const std::size_t at = line_.size();
        line_.resize(at + 2 * (end - c) - (c == 0 ? 1 : 0));
        char* out = &line_[at];
        for (std::size_t k = c; k < end; ++k) {
          if (k != 0) *out++ = ' ';
          *out++ = characters[std::min(static_cast<unsigned>(picture[column_slots_[k]]), 2u)];
        }
        c = end - 1;
        continue;
      }
      if (c != 0) line_.push_back(' ');
      bus_bits_.clear();
      for (int slot : column.slots) bus_bits_.push_back(bus_bit_value(slot, picture));
      const std::size_t at = line_.size();
      line_ += bus_value(bus_bits_.data(), static_cast<int>(bus_bits_.size()), options_.bus_radix);
      // One character a bit takes the old digit too; in hex and dec 2 is a digit.
      if (unknown_ == unknown_notation::two && options_.bus_radix == radix::bin)
        std::replace(line_.begin() + static_cast<std::ptrdiff_t>(at), line_.end(), 'x', '2');
    }
    if (!computed) line_ += columns_.empty() ? "# unknown: state kept" : " # unknown: state kept";
    line_.push_back('\n');
    if (printed_) {
      out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
      if (answer_each_line_) out_.flush();
    }
    if (!out_) fail_standard_output();
  }

  // A reaction that kept its state: the first one is explained.
  void report_kept(kept_states& kept, std::int64_t r, const int* picture, progress_line& progress) {
    const std::string why = kept.kept(r + 1, picture);
    if (why.empty()) return;
    progress.erase();
    out_.flush();
    std::cerr << why << std::flush;
  }

  // Checks the values the vector line expects, if it gives any; true when
  // the run stops at this reaction.
  bool compare_expected(std::int64_t r, const int* picture, progress_line& progress) {
    if (options_.random || !vectors_->checks()) return false;
    progress.erase();
    out_.flush();
    return !check_.compare(*vectors_, r, picture) && options_.stop_at_first_mismatch;
  }

  // The reaction in the waveform and the reaction log.
  void record(const reaction_driver& sim, bool computed, const int* picture) {
    if (waveform_on_) files_.vcd.record(sim);
    // A full disk stops the run at once: the outputs could not be complete.
    if (!files_.vcd.error().empty()) run_failure(files_.vcd.error());
    if (files_.chrono.error() != 0) run_failure(files_.chrono.error_text());
    if (computed && !options_.chrono_file.empty())
      write_result_block(files_.chrono.stream(), output_names_, picture + l_.outputs().first);
  }

  // Completes the outputs and writes the closing lines; returns the status.
  int finish(const reaction_driver& sim, const kept_states& kept) {
    out_.flush();
    if (!out_) fail_standard_output();
    // A bad line of a stream is met only now; the outputs stay as they were.
    if (vectors_ && !vectors_->error().empty()) run_failure(vectors_->error());
    if (waveform_on_) {
      const std::string error = files_.vcd.finish(sim);
      if (!error.empty()) run_failure(error);
    }
    if (!options_.chrono_file.empty()) {
      const std::string error = files_.chrono.commit();
      if (!error.empty()) run_failure(error);
    }
    if (vectors_ && vectors_->has_expectations()) std::cerr << "quillet-run: " << check_.summary() << '\n';
    std::cerr << kept.closing_line(sim.reactions()) << std::flush;
    if (sim.reactions() > 0 && kept.count() == sim.reactions()) return all_kept_status;
    return check_.any_differed() ? mismatch_status : 0;
  }
};

}  // namespace

int run_headless(const run_options& options) {
  refuse_verilog_circuit(options);
  check_file_names(options);
  run_outputs files;
  // The session opens its waveform itself, when it starts.
  if (!options.list_signals && !options.interactive) files.open(options);
  const checked_circuit circuit = read_checked_circuit(options);
  const signal_table table(*circuit.automaton);
  if (options.list_signals) {
    list_signals(table, options);
    return 0;
  }
  if (options.interactive) return run_session(options, circuit, table);
  batch_run run(options, circuit, table, files);
  return run.run();
}
