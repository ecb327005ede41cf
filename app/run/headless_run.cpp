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
// those whose names match the pattern when one is given.
void list_signals(const signal_table& table, const std::string& pattern) {
  const state_layout& l = table.layout();
  std::vector<char> listed;
  if (!pattern.empty()) {
    listed.assign(static_cast<std::size_t>(table.size()), 0);
    for (int slot : table.match(pattern)) listed[static_cast<std::size_t>(slot)] = 1;
  }
  std::string text;
  for (const slot_span span : {l.inputs(), l.outputs(), l.registers(), l.locals()}) {
    for (int slot = span.first; slot < span.end(); ++slot) {
      if (!listed.empty() && listed[static_cast<std::size_t>(slot)] == 0) continue;
      text += class_word(table.class_of(slot));
      text += ' ';
      text += table.name(slot);
      text += '\n';
    }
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

// The reactions of a batch run, one output line each. Returns the exit
// status: 0, all_kept_status when every reaction kept its state, or
// mismatch_status when some reaction differed from its expected values.
// NOLINTNEXTLINE(readability-function-size): to be split when one driver owns the state arrays.
int run_reactions(const run_options& options, const checked_circuit& circuit, const signal_table& table,
                  run_outputs& files) {
  b_automaton& automaton = *circuit.automaton;
  const state_layout l = table.layout();
  // Only what names signals needs the buses: --show and the waveform.
  const bool waveform_on = !options.vcd_file.empty();
  // A vector file names inputs only if its first line says so: a plain
  // file reads no map, so it meets none of a map's warnings either.
  bool buses_read = !options.show.empty() || waveform_on || !options.settings.empty();
  std::vector<bus> buses = buses_read ? circuit_buses(table, options) : std::vector<bus>{};
  const std::vector<shown_column> columns = printed_columns(table, buses, options);
  input_settings settings;
  const std::string refused_setting = settings.read(table, buses, options.settings);
  if (!refused_setting.empty()) run_failure(refused_setting);
  // Expected values are given bit by bit, a bus's high bit first; a named
  // file gives one value per column.
  const std::vector<int> checked_bits = column_bits(columns);
  const int checked_count = static_cast<int>(checked_bits.size());
  vector_names names;
  names.find_input = [&](const std::string& name, named_column& column) {
    if (!buses_read) buses = circuit_buses(table, options);
    buses_read = true;
    return find_input_column(table, buses, name, column);
  };
  names.printed = printed_named_columns(columns);
  vector_input input;
  std::unique_ptr<vector_source> vectors;
  if (!options.random) {
    const std::string refused = input.open(vectors_from_file(options) ? options.vectors_file : "",
                                           l.inputs().count, checked_count, &names);
    if (!refused.empty()) run_failure(refused);
    vectors = std::make_unique<vector_source>(*input.in, input.name, l.inputs().count, checked_count, &names);
  }
  // Each answer to a vector that came through a pipe or a terminal goes out
  // at once: whoever wrote the vector may be waiting for it.
  const bool answer_each_line = !options.random && !input.regular;
  expectation_check check(table, checked_bits, input.name, std::cerr);
  check.report_columns(columns, options.bus_radix);

  std::ostream& out = std::cout;
  const bool printed = lines_printed(options);
  const unknown_notation unknown = options.unknown_as_2 ? unknown_notation::two : unknown_notation::x;
  if (options.header && printed) {
    std::string header = "#";
    for (const shown_column& c : columns) header += " " + c.heading;
    header += '\n';
    out << header;
  }
  if (waveform_on)
    files.vcd.begin(automaton, circuit.model, waveform_clock(options),
                    std::string("quillet-run ") + quillet_version, buses);
  std::vector<std::string> output_names;
  for (int i = 0; i < l.outputs().count; ++i) output_names.push_back(automaton.outputs[i]);

  reaction_driver sim(automaton);
  kept_states kept(circuit);
  random_inputs random(options.seed);
  std::vector<unsigned char> bits(static_cast<std::size_t>(std::max(l.inputs().count, 1)));
  std::string line;
  line.reserve(2 * checked_bits.size() + 32);
  std::vector<int> bus_bits;
  progress_line progress(options.random ? options.random_reactions : input.count);
  bool stopped = false;
  for (std::int64_t r = 0; !stopped; ++r) {
    const unsigned char* given = bits.data();
    if (options.random) {
      if (r == options.random_reactions) break;
      random.next(bits.data(), l.inputs().count);
    } else {
      if (!vectors->next()) break;
      given = vectors->values();
    }
    if (!settings.empty()) {
      if (given != bits.data()) std::copy(given, given + l.inputs().count, bits.begin());
      settings.apply(r, bits.data());
      given = bits.data();
    }
    for (int i = 0; i < l.inputs().count; ++i) sim.set_input(i, given[i]);
    const bool computed = sim.react();
    const int* picture = sim.after_last_reaction();

    line.clear();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c != 0) line.push_back(' ');
      const shown_column& column = columns[c];
      if (!column.is_bus) {
        line.push_back(value_character(picture[column.slots[0]], unknown));
        continue;
      }
      bus_bits.clear();
      for (int slot : column.slots) bus_bits.push_back(slot >= 0 ? picture[slot] : 2);
      const std::size_t at = line.size();
      line += bus_value(bus_bits.data(), static_cast<int>(bus_bits.size()), options.bus_radix);
      // One character a bit takes the old digit too; in hex and dec 2 is a digit.
      if (unknown == unknown_notation::two && options.bus_radix == radix::bin)
        std::replace(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(), 'x', '2');
    }
    if (!computed) line += columns.empty() ? "# unknown: state kept" : " # unknown: state kept";
    line.push_back('\n');
    if (printed) {
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
      if (answer_each_line) out.flush();
    }
    if (!out) fail_standard_output();
    if (!computed) {
      const std::string why = kept.kept(r + 1, picture);
      if (!why.empty()) {
        progress.erase();
        out.flush();
        std::cerr << why << std::flush;
      }
    }
    if (!options.random && vectors->checks()) {
      progress.erase();
      out.flush();
      if (!check.compare(*vectors, r, picture) && options.stop_at_first_mismatch) stopped = true;
    }

    if (waveform_on) files.vcd.record(sim);
    // A full disk stops the run at once: the outputs could not be complete.
    if (!files.vcd.error().empty()) run_failure(files.vcd.error());
    if (files.chrono.error() != 0) run_failure(files.chrono.error_text());
    if (computed && !options.chrono_file.empty())
      write_result_block(files.chrono.stream(), output_names, picture + l.outputs().first);
    progress.done(r + 1);
  }
  progress.erase();
  out.flush();
  if (!out) fail_standard_output();
  // A bad line of a stream is met only now; the outputs stay as they were.
  if (vectors && !vectors->error().empty()) run_failure(vectors->error());

  if (waveform_on) {
    const std::string error = files.vcd.finish(sim);
    if (!error.empty()) run_failure(error);
  }
  if (!options.chrono_file.empty()) {
    const std::string error = files.chrono.commit();
    if (!error.empty()) run_failure(error);
  }
  if (vectors && vectors->has_expectations()) std::cerr << "quillet-run: " << check.summary() << '\n';
  std::cerr << kept.closing_line(sim.reactions()) << std::flush;
  if (sim.reactions() > 0 && kept.count() == sim.reactions()) return all_kept_status;
  return check.any_differed() ? mismatch_status : 0;
}

}  // namespace

int run_headless(const run_options& options) {
  check_file_names(options);
  run_outputs files;
  // The session opens its waveform itself, when it starts.
  if (!options.list_signals && !options.interactive) files.open(options);
  const checked_circuit circuit = read_checked_circuit(options);
  const signal_table table(*circuit.automaton);
  if (options.list_signals) {
    list_signals(table, options.list_pattern);
    return 0;
  }
  if (options.interactive) return run_session(options, circuit, table);
  return run_reactions(options, circuit, table, files);
}
