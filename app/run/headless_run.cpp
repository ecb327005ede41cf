#include "app/run/headless_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <list>
#include <set>
#include <vector>

#include "app/circuit_checks.h"
#include "app/texts.h"
#include "app/run/batched_log.h"
#include "app/run/located_errors.h"
#include "app/run/file_identity.h"
#include "app/run/run_options.h"
#include "app/run/staged_file.h"
#include "app/run/vcd_writer.h"
#include "app/run/vector_reader.h"
#include "automaton/b_automaton.h"
#include "automaton/state_layout.h"
#include "blif/read_blif.h"
#include "util/Stringpp.h"
#include "util/fatal.h"
#include "util/reaction_log.h"

namespace {

constexpr const char* program = "quillet-run: ";

[[noreturn]] void fail(const std::string& message) {
  std::cerr << program << message << std::endl;
  fatal_exit(1);
}

// Called as soon as a write to standard output fails, while errno still
// tells why.
[[noreturn]] void fail_standard_output() {
  const int reason = errno;
  fail(std::string("cannot write the standard output: ") +
       (reason != 0 ? std::strerror(reason) : "write error"));
}

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string date_text() {
  const std::time_t now = std::time(nullptr);
  char buffer[64];
  std::tm parts{};
  gmtime_r(&now, &parts);
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return buffer;
}

void list_signals(b_automaton* a, const state_layout& l) {
  std::string text;
  for (int i = 0; i < l.inputs().count; ++i) text += "input " + std::string(a->nom_input(i)) + "\n";
  for (int i = 0; i < l.outputs().count; ++i) text += "output " + std::string(a->nom_output(i)) + "\n";
  for (int i = 0; i < l.registers().count; ++i) text += "register " + std::string(a->nom_state_var(i)) + "\n";
  for (int i = 0; i < l.locals().count; ++i) text += "local " + std::string(a->nom_local(i)) + "\n";
  std::cout << text << std::flush;
}

// The wires of the waveform: inputs, outputs, registers, locals, each name
// once; slot tells where the value is read in the state array.
struct wire {
  std::string name;
  int slot;
  bool is_register;
};

std::vector<wire> waveform_wires(b_automaton* a, const state_layout& l) {
  std::vector<wire> wires;
  // Names are distinct in a well-formed circuit; this only keeps a
  // repeated one from being declared twice.
  std::set<std::string> seen;
  auto add = [&](const std::string& name, int slot, bool reg) {
    if (seen.insert(name).second) wires.push_back({name, slot, reg});
  };
  for (int i = 0; i < l.inputs().count; ++i) add(a->nom_input(i), l.inputs()[i], false);
  for (int i = 0; i < l.outputs().count; ++i) add(a->nom_output(i), l.outputs()[i], false);
  for (int i = 0; i < l.registers().count; ++i) add(a->nom_state_var(i), i, true);
  for (int i = 0; i < l.locals().count; ++i) add(a->nom_local(i), l.locals()[i], false);
  return wires;
}

}  // namespace

int run_headless(const run_options& options) {
  const std::string base = supress_filename_extension(options.circuit);
  const std::string blif_file_name = base + ".blif";
  const std::string trace_log_name = options.trace_file.empty() ? base + ".log" : options.trace_file;
  const bool vectors_from_file =
      !options.random && !options.vectors_file.empty() && options.vectors_file != "-";
  const bool writes_outputs = !options.list_signals;

  // Nothing is opened before every name is known to be safe to write.
  {
    std::vector<file_role> inputs = {{"the circuit", blif_file_name, identify_file(blif_file_name)}};
    if (vectors_from_file)
      inputs.push_back({"--vectors", options.vectors_file, identify_file(options.vectors_file)});
    else if (!options.random && writes_outputs)
      inputs.push_back({"standard input", "", identify_descriptor(STDIN_FILENO)});
    std::vector<file_role> outputs = {{options.trace_file.empty() ? "the trace log" : "--trace",
                                       trace_log_name, identify_file(trace_log_name)},
                                      {"standard output", "", identify_descriptor(STDOUT_FILENO)}};
    if (!options.vcd_file.empty())
      outputs.push_back({"--vcd", options.vcd_file, identify_file(options.vcd_file)});
    if (!options.chrono_file.empty())
      outputs.push_back({"--chrono", options.chrono_file, identify_file(options.chrono_file)});
    const std::string clash = find_file_clash(inputs, outputs);
    if (!clash.empty()) fail(clash);
    for (const auto& name : {trace_log_name, options.vcd_file, options.chrono_file}) {
      if (name.empty()) continue;
      const output_target target = find_output_target(name);
      if (target.kind == output_target::refused) fail(target.error);
    }
  }

  // The waveform and the reaction log first: their temporaries go away if
  // anything after them fails.
  staged_file vcd_file;
  staged_file chrono_file;
  if (writes_outputs && !options.vcd_file.empty()) {
    const std::string error = vcd_file.open(options.vcd_file);
    if (!error.empty()) fail(error);
  }
  if (writes_outputs && !options.chrono_file.empty()) {
    const std::string error = chrono_file.open(options.chrono_file);
    if (!error.empty()) fail(error);
  }

  // The same streams, order and messages as the window program, with the
  // message boxes' texts on standard error. The trace log's text is the
  // window program's; only its writing is batched, and a stop writes it out.
  auto* trace_log = new batched_ofstream();
  const output_target trace_target = find_output_target(trace_log_name);
  bool trace_open = false;
  if (trace_target.kind == output_target::in_place) {
    const int fd = open_in_place(trace_target.file);
    if (fd >= 0) trace_log->adopt(fd);
    trace_open = fd >= 0;
  } else {
    trace_open = trace_log->open(trace_log_name);
  }
  // A trace log asked for by name must be written; the usual one, like the
  // window program's, is left out when it cannot be created.
  if (!trace_open && !options.trace_file.empty())
    fail("cannot create " + trace_log_name + ": " + std::strerror(errno));
  trace_log->write_on_stop();

  auto* blif_stream = new std::ifstream(blif_file_name);
  if (!*blif_stream) {
    std::cerr << "file " << blif_file_name << " not found!" << std::endl;
    fatal_exit(1);
  }
  // The circuit lives until the program ends.
  const blif_read_result circuit_read =
      read_blif(blif_file_name, *blif_stream, *trace_log, 1, print_located_refusals(blif_file_name));
  if (circuit_read.status != 0) {
    std::cerr << circuit_read.failure << located_refusal(blif_file_name, circuit_read.refusal) << std::flush;
    fatal_exit(1);
  }
  b_automaton* automaton = circuit_read.circuit.automaton;
  print_constant_outputs(automaton);
  const std::list<long> loop = automaton->sort();
  if (!loop.empty()) {
    write_loop_report(std::cerr, automaton->wood_associee(), loop);
    std::cerr << located_loop(blif_file_name, automaton, circuit_read.circuit.lines, loop) << std::flush;
    fatal_exit(1);
  }
  const std::list<std::string> undefined = automaton->identify_undef_variables();
  if (!undefined.empty())
    std::cerr << undefined_signals_text(undefined)
              << located_undefined(blif_file_name, automaton, circuit_read.circuit.lines, undefined)
              << std::flush;
  if (!trace_log->close()) fail("cannot write " + trace_log_name + ": " + std::strerror(trace_log->error()));

  const state_layout l = automaton->layout();
  if (options.list_signals) {
    list_signals(automaton, l);
    return 0;
  }

  // Every vector is checked before the first reaction.
  input_vectors vectors;
  std::int64_t reactions = options.random_reactions;
  if (!options.random) {
    std::string error;
    if (options.vectors_file.empty() || options.vectors_file == "-") {
      error = vectors.read(std::cin, "standard input", l.inputs().count);
    } else {
      std::ifstream file(options.vectors_file);
      if (!file) fail("cannot read vector file " + options.vectors_file + ": " + std::strerror(errno));
      error = vectors.read(file, options.vectors_file, l.inputs().count);
    }
    if (!error.empty()) fail(error);
    reactions = vectors.count();
  }

  const bool waveform = !options.vcd_file.empty();
  std::vector<wire> wires;
  std::vector<int> sample;
  vcd_writer vcd;
  if (waveform) {
    wires = waveform_wires(automaton, l);
    std::vector<std::string> names;
    for (const auto& w : wires) names.push_back(w.name);
    std::string model = circuit_read.circuit.model;
    if (model.empty()) model = base_name(base);
    vcd.begin(vcd_file.stream(), model, names, date_text(), std::string("quillet-run ") + quillet_version);
    sample.resize(wires.size());
  }

  const auto size = static_cast<std::size_t>(std::max(l.size(), 1));
  std::vector<int> first(size), second(size);
  int* current = first.data();
  int* next = second.data();
  automaton->etat_init(current);

  std::vector<std::string> output_names;
  for (int i = 0; i < l.outputs().count; ++i) output_names.push_back(automaton->nom_output(i));
  random_inputs random(options.seed);
  std::vector<unsigned char> bits(static_cast<std::size_t>(std::max(l.inputs().count, 1)));
  std::string line;
  line.reserve(2 * static_cast<std::size_t>(l.outputs().count) + 32);
  std::ostream& out = std::cout;
  for (std::int64_t r = 0; r < reactions; ++r) {
    if (options.random) {
      random.next(bits.data(), l.inputs().count);
      for (int i = 0; i < l.inputs().count; ++i) current[l.inputs()[i]] = bits[static_cast<std::size_t>(i)];
    } else {
      const unsigned char* v = vectors.reaction(r);
      for (int i = 0; i < l.inputs().count; ++i) current[l.inputs()[i]] = v[i];
    }
    const int ok = automaton->evaluation_etat_suivant(current, 0, next);

    line.clear();
    for (int i = 0; i < l.outputs().count; ++i) {
      const int v = next[l.outputs()[i]];
      if (i != 0) line.push_back(' ');
      line.push_back(v == 0 ? '0' : v == 1 ? '1' : '2');
    }
    if (ok == 0) line += l.outputs().count == 0 ? "# unknown: state kept" : " # unknown: state kept";
    line.push_back('\n');
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    if (!out) fail_standard_output();

    if (waveform) {
      for (std::size_t w = 0; w < wires.size(); ++w)
        sample[w] = wires[w].is_register ? current[wires[w].slot] : next[wires[w].slot];
      vcd.step(r, sample.data());
    }
    // A full disk stops the run at once: the outputs could not be complete.
    if (vcd_file.error() != 0) fail(vcd_file.error_text());
    if (chrono_file.error() != 0) fail(chrono_file.error_text());
    if (ok != 0) {
      if (!options.chrono_file.empty())
        write_result_block(chrono_file.stream(), output_names, next + l.outputs().first);
      std::swap(current, next);
    }
  }
  out.flush();
  if (!out) fail_standard_output();

  if (waveform) {
    // A last step with the registers the run ended in.
    for (std::size_t w = 0; w < wires.size(); ++w)
      if (wires[w].is_register) sample[w] = current[wires[w].slot];
    vcd.step(reactions, sample.data());
    const std::string error = vcd_file.commit();
    if (!error.empty()) fail(error);
  }
  if (!options.chrono_file.empty()) {
    const std::string error = chrono_file.commit();
    if (!error.empty()) fail(error);
  }
  return 0;
}
