#include "app/run/headless_run.h"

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
#include "app/run/input_names.h"
#include "app/run/kept_states.h"
#include "app/run/progress_line.h"
#include "app/run/run_options.h"
#include "app/run/session.h"
#include "app/run/shown_columns.h"
#include "app/run/signal_table.h"
#include "app/run/staged_file.h"
#include "app/run/vector_reader.h"
#include "app/run/waveform.h"
#include "automaton/b_automaton.h"
#include "automaton/reaction_driver.h"
#include "blif/import/invented_names.h"
#include "util/file_identity.h"
#include "util/program_text.h"
#include "util/reaction_log.h"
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
  const std::string circuit = circuit_file_name(options);
  std::vector<file_role> inputs = {{"the circuit", circuit, identify_file(circuit)}};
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
  const std::string clash = find_file_clash(inputs, outputs);
  if (!clash.empty()) run_failure(clash);
  for (const auto& name : {options.trace_file, options.vcd_file, options.chrono_file}) {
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
  if (!unmatched.empty()) run_failure("--show: no signal matches " + unmatched);
  return columns;
}

// The optional output files of a batch run, created before the circuit is
// read so that their temporaries go away if anything after them fails.
struct run_outputs {
  waveform vcd;
  staged_file chrono;

  void open(const run_options& options) {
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
        buses_read_(!options.show.empty() || waveform_on_ || !options.settings.empty()),
        buses_(buses_read_ ? circuit_buses(table, options) : std::vector<bus>{}),
        columns_(printed_columns(table, buses_, options)),
        column_slots_(first_slots(columns_)),
        signals_end_(signal_runs(columns_)),
        settings_(read_settings(table, buses_, options)),
        checked_bits_(column_bits(columns_)),
        vectors_(open_vectors()),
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
      progress.done(r + 1);
    }
    progress.erase();
    return finish(sim, kept);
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
    const int width = l_.inputs().count;
    const int checked_count = static_cast<int>(checked_bits_.size());
    const std::string refused =
        input_.open(vectors_from_file(options_) ? options_.vectors_file : "", width, checked_count, &names_);
    if (!refused.empty()) run_failure(refused);
    return std::make_unique<vector_source>(*input_.in, input_.name, width, checked_count, &names_);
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
      files_.vcd.begin(*circuit_.automaton, circuit_.model, waveform_clock(options_),
                       std::string("quillet-run ") + quillet_version, buses_);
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
