#include "app/run/session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/run/checked_circuit.h"
#include "app/run/default_watch.h"
#include "app/run/expected_values.h"
#include "app/run/headless_run.h"
#include "app/run/input_names.h"
#include "app/run/kept_states.h"
#include "app/run/line_editor.h"
#include "app/run/session_commands.h"
#include "app/run/signal_table.h"
#include "app/run/staged_file.h"
#include "app/run/initial_values.h"
#include "app/run/shown_columns.h"
#include "app/run/value_notation.h"
#include "app/run/vector_reader.h"
#include "app/run/waveform.h"
#include "automaton/b_automaton.h"
#include "automaton/reaction_driver.h"
#include "util/bounded_lines.h"
#include "util/file_identity.h"
#include "util/fatal.h"
#include "util/program_text.h"
#include "util/shown_word.h"
#include "util/stop_registry.h"
#include "util/value_text.h"

namespace {

// More candidates than this are not listed: the word is only extended to
// the prefix they share.
constexpr std::size_t listed_completions = 200;

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// "0", "1", "x" as a value; -1 otherwise. A person types x for unknown: a
// 2 is far more likely a slip than the vector files' code for it.
int value_of(const std::string& text) {
  if (text == "0") return 0;
  if (text == "1") return 1;
  if (text == "x" || text == "X") return 2;
  return -1;
}

// Writes an answer on standard output; a failed write ends the program.
void write_answer(const std::string& text);

class session {
 public:
  session(const run_options& options, const checked_circuit& circuit, const signal_table& table)
      : options_(options),
        circuit_(circuit),
        table_(table),
        sim_(*circuit.automaton),
        kept_(circuit),
        radix_(options.bus_radix) {
    // Inputs start at 0, as the window's unchecked boxes do, so that a first
    // step computes a reaction.
    for (int i = 0; i < table.layout().inputs().count; ++i) sim_.set_input(i, 0);
    sim_.carry_unknowns(options.carry_unknowns);
    // The name indexes are built now, with the load, rather than in the first
    // answer that looks a name up (a noticeable pause over a million names).
    table.find("");
    table.by_name().sort();
    // Every command may name a bus: they are found once, at the start, and
    // a map's warnings come before the first answer.
    buses_ = circuit_buses(table, options);
    clocks_ = circuit_clock_waves(*circuit.automaton, options);
    given_.assign(static_cast<std::size_t>(table.layout().inputs().count), 0);
    initial_values();
    if (!options.show.empty()) {
      std::string unmatched;
      watched_ = shown_columns(table, buses_, split_patterns(options.show), unmatched);
      if (!unmatched.empty()) run_failure("--show: no signal matches " + shown_word(unmatched));
    } else {
      watch_outputs();
    }
    if (!options.vcd_signals.empty()) {
      // Refused at the start, as --show is, rather than at the first "vcd".
      std::string unmatched;
      waveform_signals(table, buses_, options, options.vcd_signals, unmatched);
      if (!unmatched.empty()) run_failure("--vcd-signals: no signal matches " + unmatched);
    }
    if (!options.vcd_file.empty()) {
      vcd({"vcd", options.vcd_file});
      if (!answer_.empty() && answer_.compare(0, 7, "error: ") == 0)
        run_failure(answer_.substr(7, answer_.size() - 8));
      answer_.clear();
    }
  }

  // Answers one line (its text goes to answer_); false once the session
  // ends.
  bool execute(const std::string& line);
  // Completes the recording, if any; the exit status.
  int close();
  // Ends the session on a stop signal: the recording completed up to the
  // last whole reaction and said so, then the program ended by sig.
  [[noreturn]] void end_by_signal(int sig);
  // Ends the session when memory ran out in a command, as a signal does,
  // but with status 1: the recording completed up to the last whole
  // reaction, and said so.
  [[noreturn]] void end_out_of_memory();
  const std::string& answer() const { return answer_; }
  void clear_answer() { answer_.clear(); }
  std::int64_t next_reaction() const { return sim_.reactions() + 1; }
  completion complete(const std::string& line, const std::string& word) const;

 private:
  void error(const std::string& text) { answer_ += "error: " + text + "\n"; }
  // The signal a name means, or those a pattern matches: a name of the
  // circuit means itself even when it holds '[' or '*'.
  std::vector<int> slots_of(const std::string& pattern) const;
  // The words from the second on as patterns, a word that is a name of the
  // circuit made a pattern matching that name alone.
  std::vector<std::string> patterns_of(const std::vector<std::string>& words) const;
  // The columns the patterns show, as --show shows them, or an error naming
  // the first pattern that matches nothing.
  bool select(const std::vector<std::string>& patterns, std::vector<shown_column>& columns);
  // A column's value, bit by bit from values (indexed by slot); a bus in
  // the radix asked.
  std::string value_text(const shown_column& column, const int* values);
  // The class of a column's bits.
  signal_class class_of(const shown_column& column) const;
  // Watches the outputs as they are declared, a screen's line of them, and
  // says on standard error how many more there are.
  void watch_outputs();
  // Watches one more column, each signal once.
  void add_watched(shown_column column);
  // One reaction with the inputs as they stand; printed unless quiet and
  // computed.
  bool react(bool print);
  // The "reaction N: ..." line of the reaction just computed.
  void print_reaction(bool computed);
  void stop_recording(bool report);
  // The files a command's file is compared with, as in a batch run: the
  // inputs (the circuit, the commands) and the outputs (the trace log, the
  // answers, the messages).
  std::vector<file_role> inputs() const;
  std::vector<file_role> outputs() const;

  void set(const std::vector<std::string>& words);
  // An input given a value for the next reaction: a clock so given is not
  // driven by its wave in that reaction.
  void set_input(int input, int value) {
    sim_.set_input(input, value);
    given_[static_cast<std::size_t>(input)] = 1;
  }
  // The registers --init names take their values (at the start and init).
  void initial_values() {
    if (options_.inits.empty()) return;
    bool has_map = false;
    const std::string map = map_text(options_, has_map);
    const std::string refused = apply_initial_values(sim_, table_, buses_, has_map, map, options_.inits);
    if (!refused.empty()) run_failure(refused);
  }
  void step(const std::vector<std::string>& words);
  void show(const std::vector<std::string>& words);
  void watch(const std::vector<std::string>& words, bool add);
  void find(const std::vector<std::string>& words);
  void vcd(const std::vector<std::string>& words);
  // The patterns of "vcd FILE PATTERN ...", as one comma-separated list;
  // without any, those of --vcd-signals.
  std::string recording_patterns(const std::vector<std::string>& words) const;
  void run(const std::vector<std::string>& words);
  void set_radix(const std::vector<std::string>& words);

  const run_options& options_;
  const checked_circuit& circuit_;
  const signal_table& table_;
  std::vector<bus> buses_;
  // A timed circuit's clocks, driven in every reaction but where the
  // user gave the clock a value for it (given_, per input).
  std::vector<clock_wave> clocks_;
  std::vector<char> given_;
  reaction_driver sim_;
  kept_states kept_;
  std::vector<shown_column> watched_;  // in the order they were asked for
  std::vector<int> bus_bits_;
  radix radix_;  // --radix, until the radix command changes it
  std::unique_ptr<waveform> recording_;
  std::string recording_name_;
  bool any_differed_ = false;
  bool recording_failed_ = false;
  // Between the start of a reaction and the end of its recording: neither
  // the state nor the waveform is whole then.
  bool reacting_ = false;
  std::string answer_;
};

std::vector<int> session::slots_of(const std::string& pattern) const {
  const int slot = table_.find(pattern);
  if (slot >= 0) return {slot};
  return table_.match(pattern);
}

std::vector<std::string> session::patterns_of(const std::vector<std::string>& words) const {
  std::vector<std::string> patterns;
  for (std::size_t w = 1; w < words.size(); ++w) {
    const std::string& word = words[w];
    if (!is_pattern(word) || table_.find(word) < 0) {
      patterns.push_back(word);
      continue;
    }
    std::string literal;
    for (char c : word) {
      if (c == '*' || c == '?' || c == '[' || c == '\\') literal.push_back('\\');
      literal.push_back(c);
    }
    patterns.push_back(std::move(literal));
  }
  return patterns;
}

bool session::select(const std::vector<std::string>& patterns, std::vector<shown_column>& columns) {
  std::string unmatched;
  columns = shown_columns(table_, buses_, patterns, unmatched);
  if (unmatched.empty()) return true;
  // A word made a pattern names a signal, so it always matches.
  error("no signal matches " + shown_word(unmatched));
  return false;
}

std::string session::value_text(const shown_column& column, const int* values) {
  if (!column.is_bus) return std::string(1, value_character(values[column.slots[0]]));
  bus_bits_.clear();
  for (int slot : column.slots) bus_bits_.push_back(bus_bit_value(slot, values));
  return bus_value(bus_bits_.data(), static_cast<int>(bus_bits_.size()), radix_);
}

bool session::react(bool print) {
  reacting_ = true;
  for (const clock_wave& wave : clocks_)
    if (given_[static_cast<std::size_t>(wave.input)] == 0)
      sim_.set_input(wave.input, clock_value(wave, sim_.reactions()));
  std::fill(given_.begin(), given_.end(), 0);
  const bool computed = sim_.react();
  if (recording_) {
    recording_->record(sim_);
    if (!recording_->error().empty()) {
      error(recording_->error() + "; recording stopped, the file is not written");
      recording_->abandon();
      recording_.reset();
      recording_failed_ = true;
    }
  }
  reacting_ = false;
  if (print || !computed) print_reaction(computed);
  if (!computed) {
    const std::string why = kept_.kept(sim_.reactions(), sim_.after_last_reaction());
    if (!why.empty()) {
      // Once per session, on standard error: the answers keep their form.
      // The answer so far goes first, so that a terminal shows the
      // reaction's line before it.
      write_answer(answer_);
      answer_.clear();
      std::cerr << why << std::flush;
    }
  }
  return computed;
}

void session::print_reaction(bool computed) {
  const int* picture = sim_.after_last_reaction();
  answer_ += "reaction " + std::to_string(sim_.reactions());
  if (!watched_.empty()) answer_ += ':';
  for (const shown_column& column : watched_) {
    answer_ += ' ';
    answer_ += column.heading;
    answer_ += '=';
    answer_ += value_text(column, picture);
  }
  if (!computed) answer_ += " # unknown: state kept";
  answer_ += '\n';
}

void session::set(const std::vector<std::string>& words) {
  if (words.size() < 2) return error("set needs NAME=V");
  // Every word is checked before any input changes: the values go to
  // pending first, and to the inputs once all is well. A name given several
  // times is looked up once to check it and applied once, at its last word:
  // a later word overrides an earlier one bit by bit, so applying the last
  // word of each name in turn sets every input as applying every word
  // would, with memory for the inputs and the names rather than for every
  // word times the inputs it names.
  struct name_use {
    std::size_t last = 0;  // the word that sets it
    bool checked = false;
    bool found = false;  // a bus of inputs or one input by one of its names
    named_column column;
  };
  const auto name_of = [&](std::size_t w) {
    const std::string_view word = words[w];
    return word.substr(0, word.rfind('='));
  };
  std::unordered_map<std::string_view, name_use> uses;
  for (std::size_t w = 1; w < words.size(); ++w) uses[name_of(w)].last = w;
  const slot_span inputs = table_.layout().inputs();
  const auto matched_inputs = [&](const std::string& name) {
    std::vector<int> slots = slots_of(name);
    slots.erase(std::remove_if(slots.begin(), slots.end(), [&](int s) { return !inputs.contains(s); }),
                slots.end());
    return slots;
  };
  std::vector<signed char> pending(static_cast<std::size_t>(inputs.count), -1);
  std::vector<unsigned char> bits;
  for (std::size_t w = 1; w < words.size(); ++w) {
    // Many patterns, each matching many inputs, take a while: a stop
    // signal ends the command before anything is set.
    if (stop_registry::pending_stop() != 0) return error("interrupted: nothing is set");
    const std::string_view word = words[w];
    // Values hold no '=': a name may.
    const std::size_t eq = word.rfind('=');
    if (eq == std::string::npos || eq == 0) return error("set needs NAME=V, not " + shown_word(word));
    const std::string_view given = word.substr(0, eq);
    const std::string_view text = word.substr(eq + 1);
    name_use& use = uses[given];
    // "i:en" is en, which only an input may be here.
    int only = -1;
    const std::string name = without_class(std::string(given), only);
    std::vector<int> slots;
    if (!use.checked) {
      use.checked = true;
      if (only >= 0 && only != static_cast<int>(signal_class::input))
        return error(shown_word(given) + " is not an input");
      use.found = find_input_column(table_, buses_, name, use.column);
      if (!use.found) {
        slots = matched_inputs(name);
        if (slots.empty()) {
          if (is_pattern(name)) return error("no input matches " + shown_word(given));
          const bool bus_named = std::any_of(
              buses_.begin(), buses_.end(), [&](const bus& b) { return b.base == name || b.name() == name; });
          if (table_.find(name) < 0 && !bus_named) return error("no signal named " + shown_word(given));
          return error(shown_word(given) + " is not an input");
        }
      }
    }
    if (use.found && use.column.is_bus) {
      const std::string reason =
          parse_value_notation(text, static_cast<int>(use.column.bits.size()), true, bits);
      if (!reason.empty()) return error("bad value for " + shown_word(given) + ": " + reason);
      if (use.last == w)
        for (std::size_t b = 0; b < bits.size(); ++b)
          if (use.column.bits[b] >= 0)
            pending[static_cast<std::size_t>(use.column.bits[b])] = static_cast<signed char>(bits[b]);
      continue;
    }
    const int value = value_of(std::string(text));
    if (value < 0)
      return error("bad value " + shown_word(text) + " for " + shown_word(given) + " (0, 1 or x)");
    if (use.last != w) continue;
    if (use.found) {
      // One input, by any of its names.
      if (use.column.bits[0] >= 0)
        pending[static_cast<std::size_t>(use.column.bits[0])] = static_cast<signed char>(value);
      continue;
    }
    if (slots.empty()) slots = matched_inputs(name);
    for (int slot : slots)
      pending[static_cast<std::size_t>(slot - inputs.first)] = static_cast<signed char>(value);
  }
  for (std::size_t i = 0; i < pending.size(); ++i)
    if (pending[i] >= 0) set_input(static_cast<int>(i), pending[i]);
}

void session::step(const std::vector<std::string>& words) {
  std::int64_t count = 1;
  bool quiet = false;
  bool counted = false;
  for (std::size_t w = 1; w < words.size(); ++w) {
    const std::string& word = words[w];
    if (word == "quiet" && !quiet) {
      quiet = true;
      continue;
    }
    const bool digits = !counted && !word.empty() && word.size() <= 18 &&
                        word.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) return error("step takes a number of reactions and quiet, not " + shown_word(word));
    count = std::stoll(word);
    counted = true;
  }
  bool computed = true;
  for (std::int64_t r = 0; r < count; ++r) {
    // A stop signal ends the command between two reactions: the state and
    // the waveform are those of the last whole one.
    if (stop_registry::pending_stop() != 0) {
      if (quiet && computed && r > 0) print_reaction(computed);
      answer_ += "interrupted after " + std::to_string(r) + " of " + std::to_string(count) + " reactions\n";
      return;
    }
    computed = react(!quiet || r == count - 1);
    // A long quiet run still hands its answer out in pieces.
    if (answer_.size() > (1 << 16)) {
      std::cout << answer_;
      answer_.clear();
    }
  }
}

void session::show(const std::vector<std::string>& words) {
  if (words.size() < 2) return error("show needs a pattern");
  std::vector<shown_column> columns;
  if (!select(patterns_of(words), columns)) return;
  // An input shows the value the next reaction takes, set or not.
  const slot_span inputs = table_.layout().inputs();
  std::vector<int> values(static_cast<std::size_t>(table_.size()), 2);
  for (const shown_column& column : columns) {
    for (int slot : column.slots)
      if (slot >= 0)
        values[static_cast<std::size_t>(slot)] =
            inputs.contains(slot) ? sim_.state()[slot] : sim_.after_last_reaction()[slot];
    answer_ += class_word(class_of(column));
    answer_ += ' ';
    answer_ += column.name;
    answer_ += '=';
    answer_ += value_text(column, values.data());
    answer_ += '\n';
  }
}

void session::watch(const std::vector<std::string>& words, bool add) {
  if (words.size() < 2) return error(words[0] + " needs a pattern");
  const std::vector<std::string> patterns = patterns_of(words);
  if (add) {
    std::vector<shown_column> columns;
    if (!select(patterns, columns)) return;
    for (shown_column& column : columns) add_watched(std::move(column));
  } else {
    // A column goes when the patterns find what it shows, by any of its
    // names: a bus by its base, or a single signal; the bits of a bus
    // watched whole stay in it.
    std::string unmatched;
    const std::vector<shown_column> named = shown_columns(table_, buses_, patterns, unmatched, true);
    if (!unmatched.empty()) return error("no signal matches " + shown_word(unmatched));
    const auto unwatched = [&](const shown_column& column) {
      return std::any_of(named.begin(), named.end(), [&](const shown_column& c) {
        return c.slots == column.slots && (c.is_bus == column.is_bus || c.slots.size() == 1);
      });
    };
    watched_.erase(std::remove_if(watched_.begin(), watched_.end(), unwatched), watched_.end());
  }
  answer_ +=
      "watching " + std::to_string(watched_.size()) + (watched_.size() == 1 ? " signal\n" : " signals\n");
}

void session::find(const std::vector<std::string>& words) {
  if (words.size() != 2) return error("find needs one pattern");
  std::string unmatched;
  const std::vector<shown_column> columns =
      shown_columns(table_, buses_, patterns_of(words), unmatched, true);
  for (const shown_column& column : columns) {
    answer_ += class_word(class_of(column));
    answer_ += ' ';
    answer_ += column.name;
    answer_ += '\n';
  }
  answer_ += std::to_string(columns.size()) + (columns.size() == 1 ? " signal\n" : " signals\n");
}

signal_class session::class_of(const shown_column& column) const {
  for (int slot : column.slots)
    if (slot >= 0) return table_.class_of(slot);
  return signal_class::local;
}

void session::watch_outputs() {
  constexpr std::size_t most_columns = 20;
  default_watch start = default_watch_columns(table_, buses_, declared_outputs(circuit_file_name(options_)),
                                              most_columns, output_terminal_width(), options_.bus_radix);
  const std::string note = left_out_note(start);
  watched_ = std::move(start.columns);
  if (!note.empty()) std::cerr << "quillet-run: " << note << '\n' << std::flush;
}

void session::add_watched(shown_column column) {
  const auto same = [&](const shown_column& c) {
    return c.is_bus == column.is_bus && c.slots == column.slots;
  };
  if (std::any_of(watched_.begin(), watched_.end(), same)) return;
  const auto in_column = [](const shown_column& c, int slot) {
    return std::find(c.slots.begin(), c.slots.end(), slot) != c.slots.end();
  };
  if (!column.is_bus) {
    // A bit watched as part of a bus is not watched alone too.
    for (const shown_column& c : watched_)
      if (c.is_bus && in_column(c, column.slots[0])) return;
  } else {
    // A bus takes the place of its bits watched alone.
    watched_.erase(
        std::remove_if(watched_.begin(), watched_.end(),
                       [&](const shown_column& c) { return !c.is_bus && in_column(column, c.slots[0]); }),
        watched_.end());
  }
  watched_.push_back(std::move(column));
}

void session::stop_recording(bool report) {
  const std::string failure = recording_->finish(sim_);
  recording_.reset();
  if (!failure.empty()) {
    error(failure + "; the waveform is not complete");
    recording_failed_ = true;
  } else if (report) {
    answer_ += recording_name_ + " complete\n";
  }
}

std::vector<file_role> session::inputs() const {
  std::vector<file_role> files = circuit_input_files(options_);
  files.push_back({"standard input", "", identify_descriptor(STDIN_FILENO)});
  return files;
}

std::vector<file_role> session::outputs() const {
  std::vector<file_role> files = {{"standard output", "", identify_descriptor(STDOUT_FILENO)},
                                  {"standard error", "", identify_descriptor(STDERR_FILENO)}};
  if (!options_.trace_file.empty())
    files.push_back({"--trace", options_.trace_file, identify_output(options_.trace_file)});
  return files;
}

void session::vcd(const std::vector<std::string>& words) {
  if (words.size() < 2 || (words[1] == "off" && words.size() > 2))
    return error("vcd needs a file name, or off");
  if (words[1] == "off") {
    if (!recording_) return error("no waveform is being recorded");
    return stop_recording(true);
  }
  const std::string& name = words[1];
  std::vector<file_role> written = outputs();
  written.push_back({"vcd", name, identify_output(name)});
  const std::string clash = find_file_clash(inputs(), written);
  if (!clash.empty()) return error(clash);
  const output_target target = find_output_target(name);
  if (target.kind == output_target::refused) return error(target.error);
  std::string unmatched;
  const std::vector<recorded_signal> signals =
      waveform_signals(table_, buses_, options_, recording_patterns(words), unmatched);
  if (!unmatched.empty()) return error("no signal matches " + unmatched);
  // A recording under way is completed first: one file per "vcd FILE".
  if (recording_) stop_recording(true);
  auto next = std::make_unique<waveform>();
  const std::string failure = next->open(name);
  if (!failure.empty()) return error(failure);
  next->begin(signals, circuit_.model, waveform_clock(*circuit_.automaton, options_),
              std::string("quillet-run ") + quillet_version);
  recording_ = std::move(next);
  recording_name_ = name;
  answer_ += "recording " + name + "\n";
}

std::string session::recording_patterns(const std::vector<std::string>& words) const {
  if (words.size() == 2) return options_.vcd_signals;
  // The words after the file, each a name or a list of patterns, as
  // "watch" takes them.
  std::string patterns;
  for (const std::string& word : patterns_of(std::vector<std::string>(words.begin() + 1, words.end())))
    patterns += word + ',';
  return patterns;
}

void session::run(const std::vector<std::string>& words) {
  if (words.size() != 2) return error("run needs one vector file");
  const std::string& name = words[1];
  std::vector<file_role> written = outputs();
  // The recording under way would replace the file being read.
  if (recording_) written.push_back({"vcd", recording_name_, identify_output(recording_name_)});
  const std::string clash = find_file_clash({{"run", name, identify_file(name)}}, written);
  if (!clash.empty()) return error(clash);
  // Expected values as in a batch run: bit by bit in a plain file, one per
  // watched column in a named one.
  const std::vector<int> checked_bits = column_bits(watched_);
  const int checked_count = static_cast<int>(checked_bits.size());
  vector_names names;
  names.find_input = [this](const std::string& input_name, named_column& column) {
    return find_input_column(table_, buses_, input_name, column);
  };
  names.printed = printed_named_columns(watched_);
  vector_input input;
  const int width = table_.layout().inputs().count;
  const std::string refused = input.open(name, width, checked_count, &names);
  if (!refused.empty()) return error(refused);
  vector_source vectors(*input.in, name, width, checked_count, &names);
  std::ostringstream reports;
  expectation_check check(table_, checked_bits, name, reports);
  check.report_columns(watched_, radix_);
  std::int64_t r = 0;
  bool interrupted = false;
  for (;; ++r) {
    if (stop_registry::pending_stop() != 0) {
      interrupted = true;
      break;
    }
    if (!vectors.next()) break;
    const unsigned char* given = vectors.values();
    if (vectors.named()) {
      // The inputs a named file leaves out keep the values they were set to.
      for (const named_column& column : vectors.columns())
        for (int i : column.bits)
          if (i >= 0) set_input(i, given[i]);
    } else {
      for (int i = 0; i < vectors.width(); ++i) set_input(i, given[i]);
    }
    react(true);
    // Reported under the number its "reaction N:" line has just given it:
    // one numbering for the whole session; FILE:LINE says where in the file.
    const bool agreed = check.compare(vectors, sim_.reactions() - 1, sim_.after_last_reaction());
    answer_ += reports.str();
    reports.str("");
    if (!agreed && options_.stop_at_first_mismatch) {
      ++r;
      break;
    }
  }
  // A bad line of a stream is met after the reactions before it.
  if (!vectors.error().empty()) error(vectors.error());
  any_differed_ = any_differed_ || check.any_differed();
  answer_ += "run " + name + ": " + std::to_string(r) + (r == 1 ? " reaction" : " reactions");
  if (interrupted) answer_ += " (interrupted)";
  if (vectors.has_expectations()) answer_ += "; " + check.summary();
  answer_ += '\n';
}

void session::set_radix(const std::vector<std::string>& words) {
  if (words.size() == 1) {
    answer_ += std::string("radix ") + radix_name(radix_) + "\n";
    return;
  }
  if (words.size() != 2 || !parse_radix(words[1], radix_))
    return error("radix takes hex, bin, dec or sdec, not " + shown_word(words.back()));
}

bool session::execute(const std::string& line) {
  const std::vector<std::string> words = words_of(line);
  if (words.empty() || words[0][0] == '#') return true;
  const std::string& command = words[0];
  if (command == "set") {
    set(words);
  } else if (command == "step") {
    step(words);
  } else if (command == "init") {
    if (words.size() != 1)
      error("init takes nothing");
    else
      sim_.init(true), initial_values();
  } else if (command == "show") {
    show(words);
  } else if (command == "watch" || command == "unwatch") {
    watch(words, command == "watch");
  } else if (command == "find") {
    find(words);
  } else if (command == "vcd") {
    vcd(words);
  } else if (command == "run") {
    run(words);
  } else if (command == "radix") {
    set_radix(words);
  } else if (command == "help") {
    answer_ += session_commands_text();
  } else if (command == "quit") {
    return false;
  } else {
    error("unknown command " + shown_word(command) + " (help lists the commands)");
  }
  return true;
}

int session::close() {
  if (recording_) stop_recording(true);
  if (recording_failed_) return 1;
  return any_differed_ ? mismatch_status : 0;
}

void session::end_by_signal(int sig) {
  std::string said = std::string("quillet-run: ") + strsignal(sig) + ": the session ends";
  if (recording_) {
    const std::string name = recording_name_;
    const std::string failure = recording_->finish(sim_);
    recording_.reset();
    said += failure.empty() ? "; " + name + " is complete up to reaction " + std::to_string(sim_.reactions())
                            : "; " + failure + ", the waveform is not complete";
  }
  // What the interrupted command had to say, as far as it can still be
  // said: the waveform is already safe, and a reader gone (SIGHUP often
  // comes with one) must not change the status the program ends with.
  signal(SIGPIPE, SIG_IGN);
  std::cout << answer_ << std::flush;
  std::cerr << said << std::endl;
  stop_registry::end_by_signal(sig);
}

void session::end_out_of_memory() {
  // What the command was building is gone with it; its answer so far is
  // given, as a signal gives it.
  std::string said = "quillet-run: out of memory: the session ends";
  if (recording_ && reacting_) {
    // In the middle of a reaction the state may be half computed and the
    // waveform's last step half written: the file is not made complete.
    recording_->abandon();
    recording_.reset();
    said += "; " + recording_name_ + " is not written: memory ran out in the middle of a reaction";
  }
  if (recording_) {
    std::string failure;
    try {
      failure = recording_->finish(sim_);
    } catch (const std::bad_alloc&) {
      failure = "out of memory";
    }
    said += failure.empty()
                ? "; " + recording_name_ + " is complete up to reaction " + std::to_string(sim_.reactions())
                : "; " + failure + ", the waveform is not complete";
    recording_.reset();
  }
  signal(SIGPIPE, SIG_IGN);
  std::cout << answer_ << std::flush;
  std::cerr << said << std::endl;
  fatal_exit(1);
}

completion session::complete(const std::string& line, const std::string& word) const {
  completion c;
  const std::vector<std::string> before = words_of(line);
  if (before.empty()) {
    for (const auto& command : session_commands())
      if (std::string_view(command.name).substr(0, word.size()) == word) c.candidates.push_back(command.name);
    return c;
  }
  const auto& commands = session_commands();
  const auto command = std::find_if(commands.begin(), commands.end(),
                                    [&](const session_command& sc) { return before[0] == sc.name; });
  if (command == commands.end() || !command->takes_signals) return c;
  // After "set NAME=" comes a value, not a name.
  if (before[0] == "set" && !line.empty() && line.back() == '=') {
    c.candidates = {"0", "1", "x"};
    c.candidates.erase(
        std::remove_if(c.candidates.begin(), c.candidates.end(),
                       [&](const std::string& v) { return v.compare(0, word.size(), word) != 0; }),
        c.candidates.end());
    return c;
  }
  const sorted_names& index = table_.by_name();
  const sorted_names::range found = index.with_prefix(word);
  if (found.size() > listed_completions) {
    c.candidates = {common_prefix(index, found)};
    c.word_ends = false;
    return c;
  }
  for (const int* slot = found.first; slot != found.last; ++slot) {
    std::string candidate(index.name(*slot));
    if (c.candidates.empty() || c.candidates.back() != candidate)
      c.candidates.push_back(std::move(candidate));
  }
  // The bases of buses, among the names.
  const std::size_t names = c.candidates.size();
  for (const bus& b : buses_)
    if (b.base.compare(0, word.size(), word) == 0) c.candidates.push_back(b.base);
  if (c.candidates.size() > names) {
    std::sort(c.candidates.begin(), c.candidates.end());
    c.candidates.erase(std::unique(c.candidates.begin(), c.candidates.end()), c.candidates.end());
  }
  // "set en" goes on with "=".
  if (before[0] == "set" && c.candidates.size() == 1) {
    c.candidates[0] += '=';
    c.word_ends = false;
  }
  return c;
}

void write_answer(const std::string& text) {
  std::cout << text << std::flush;
  if (!std::cout) {
    const int reason = errno;
    run_failure(std::string("cannot write the standard output: ") +
                (reason != 0 ? std::strerror(reason) : "write error"));
  }
}

// A command that runs out of memory ends the session; everything it had
// taken is released by then.
bool execute_or_end(session& s, const std::string& line) {
  try {
    return s.execute(line);
  } catch (const std::bad_alloc&) {
    s.end_out_of_memory();
  }
}

}  // namespace

int run_session(const run_options& options, const checked_circuit& circuit, const signal_table& table) {
  session s(options, circuit, table);
  const bool terminal = isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
  // From here on a stop signal ends a command between two reactions and a
  // wait for a line, never in the middle of either. At a terminal SIGINT
  // (Ctrl-C) is an interrupt: the line typed is dropped, a command stops,
  // and the session goes on. Any other stop, and SIGINT from a script or a
  // pipe, ends the session with its waveform complete.
  stop_registry::defer_stops();
  // True when an interrupt was taken; any other stop ends here.
  const auto end_if_stopped = [&s, terminal] {
    const int sig = stop_registry::pending_stop();
    if (sig == 0) return false;
    if (!terminal || sig != SIGINT) s.end_by_signal(sig);
    const int taken = stop_registry::take_stop();  // a SIGTERM may have come since
    if (taken != SIGINT && taken != 0) s.end_by_signal(taken);
    return true;
  };
  std::string refused;
  if (terminal) {
    line_editor editor(
        [&s](const std::string& line, const std::string& word) { return s.complete(line, word); });
    std::string line;
    bool going = true;
    while (going) {
      const bool read = editor.read("quillet-run [" + std::to_string(s.next_reaction()) + "]> ", line);
      if (end_if_stopped()) {
        write_answer("\n");
        continue;
      }
      if (!read) {
        write_answer("\n");
        break;
      }
      going = execute_or_end(s, line);
      write_answer(s.answer());
      s.clear_answer();
      end_if_stopped();  // a Ctrl-C met by the command has been answered
    }
  } else {
    // Every line gets an answer ending with ".", the last one (quit or the
    // end of input) included, whatever the session had to say.
    std::string line;
    bool going = true;
    bounded_lines commands(std::cin);
    while (going) {
      // A wait on the pipe that a stop ends (the stream's own read would go
      // back to waiting).
      if (std::cin.rdbuf()->in_avail() <= 0) stop_registry::wait_readable(STDIN_FILENO);
      end_if_stopped();
      bounded_lines::result got = bounded_lines::end;
      try {
        got = commands.next(line);
      } catch (const std::bad_alloc&) {
        line = std::string();
        refused = "out of memory while reading standard input";
      }
      if (got == bounded_lines::too_long || got == bounded_lines::read_error)
        refused = located_line_failure("standard input", commands);
      going = got == bounded_lines::line && execute_or_end(s, line);
      end_if_stopped();
      if (going) {
        write_answer(s.answer() + ".\n");
        s.clear_answer();
      }
    }
  }
  // A command line past the bounds ends the session as its end would, the
  // waveform completed, and then fails it.
  const int status = s.close();
  write_answer(s.answer() + (terminal ? "" : ".\n"));
  if (!refused.empty()) run_failure(refused);
  return status;
}
