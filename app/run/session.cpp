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
#include <vector>

#include "app/run/checked_circuit.h"
#include "app/run/expected_values.h"
#include "app/run/headless_run.h"
#include "app/run/input_names.h"
#include "app/run/kept_states.h"
#include "app/run/line_editor.h"
#include "app/run/session_commands.h"
#include "app/run/signal_table.h"
#include "app/run/staged_file.h"
#include "app/run/shown_columns.h"
#include "app/run/value_notation.h"
#include "app/run/vector_reader.h"
#include "app/run/waveform.h"
#include "automaton/b_automaton.h"
#include "automaton/reaction_driver.h"
#include "util/bounded_lines.h"
#include "util/file_identity.h"
#include "util/program_text.h"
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
      : options_(options), circuit_(circuit), table_(table), sim_(*circuit.automaton), kept_(circuit) {
    // Inputs start at 0, as the window's unchecked boxes do, so that a first
    // step computes a reaction.
    for (int i = 0; i < table.layout().inputs().count; ++i) sim_.set_input(i, 0);
    // The name indexes are built now, with the load, rather than in the first
    // answer that looks a name up (a noticeable pause over a million names).
    table.find("");
    table.by_name().sort();
    // Every command may name a bus: they are found once, at the start, and
    // a map's warnings come before the first answer.
    buses_ = circuit_buses(table, options);
    if (!options.show.empty()) {
      std::string unmatched;
      watched_ = shown_columns(table, buses_, split_patterns(options.show), unmatched);
      if (!unmatched.empty()) run_failure("--show: no signal matches " + unmatched);
    } else {
      watched_ = output_columns(table);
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
  void step(const std::vector<std::string>& words);
  void show(const std::vector<std::string>& words);
  void watch(const std::vector<std::string>& words, bool add);
  void find(const std::vector<std::string>& words);
  void vcd(const std::vector<std::string>& words);
  void run(const std::vector<std::string>& words);

  const run_options& options_;
  const checked_circuit& circuit_;
  const signal_table& table_;
  std::vector<bus> buses_;
  reaction_driver sim_;
  kept_states kept_;
  std::vector<shown_column> watched_;  // in the order they were asked for
  std::vector<int> bus_bits_;
  std::unique_ptr<waveform> recording_;
  std::string recording_name_;
  bool any_differed_ = false;
  bool recording_failed_ = false;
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
  error("no signal matches " + unmatched);
  return false;
}

std::string session::value_text(const shown_column& column, const int* values) {
  if (!column.is_bus) return std::string(1, value_character(values[column.slots[0]]));
  bus_bits_.clear();
  for (int slot : column.slots) bus_bits_.push_back(bus_bit_value(slot, values));
  return bus_value(bus_bits_.data(), static_cast<int>(bus_bits_.size()), options_.bus_radix);
}

bool session::react(bool print) {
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
  // Every word is checked before any input changes.
  std::vector<std::pair<int, int>> changes;
  const slot_span inputs = table_.layout().inputs();
  for (std::size_t w = 1; w < words.size(); ++w) {
    const std::string& word = words[w];
    // Values hold no '=': a name may.
    const std::size_t eq = word.rfind('=');
    if (eq == std::string::npos || eq == 0) return error("set needs NAME=V, not " + word);
    const std::string given = word.substr(0, eq);
    const std::string text = word.substr(eq + 1);
    // "i:en" is en, which only an input may be here.
    int only = -1;
    const std::string name = without_class(given, only);
    if (only >= 0 && only != static_cast<int>(signal_class::input)) return error(given + " is not an input");
    named_column column;
    if (find_input_column(table_, buses_, name, column)) {
      if (!column.is_bus) {
        // One input, by any of its names.
        const int value = value_of(text);
        if (value < 0) return error("bad value " + text + " for " + given + " (0, 1 or x)");
        if (column.bits[0] >= 0) changes.emplace_back(column.bits[0], value);
        continue;
      }
      std::vector<unsigned char> bits;
      const std::string reason = parse_value_notation(text, static_cast<int>(column.bits.size()), true, bits);
      if (!reason.empty()) return error("bad value for " + given + ": " + reason);
      for (std::size_t b = 0; b < bits.size(); ++b)
        if (column.bits[b] >= 0) changes.emplace_back(column.bits[b], bits[b]);
      continue;
    }
    std::vector<int> slots = slots_of(name);
    slots.erase(std::remove_if(slots.begin(), slots.end(), [&](int s) { return !inputs.contains(s); }),
                slots.end());
    if (slots.empty()) {
      if (is_pattern(name)) return error("no input matches " + given);
      const bool bus_named = std::any_of(buses_.begin(), buses_.end(),
                                         [&](const bus& b) { return b.base == name || b.name() == name; });
      if (table_.find(name) < 0 && !bus_named) return error("no signal named " + given);
      return error(given + " is not an input");
    }
    const int value = value_of(text);
    if (value < 0) return error("bad value " + text + " for " + given + " (0, 1 or x)");
    for (int slot : slots) changes.emplace_back(slot - inputs.first, value);
  }
  for (const auto& [input, value] : changes) sim_.set_input(input, value);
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
    if (!digits) return error("step takes a number of reactions and quiet, not " + word);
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
    if (!unmatched.empty()) return error("no signal matches " + unmatched);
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
  const std::string circuit = circuit_file_name(options_);
  return {{"the circuit", circuit, identify_file(circuit)},
          {"standard input", "", identify_descriptor(STDIN_FILENO)}};
}

std::vector<file_role> session::outputs() const {
  std::vector<file_role> files = {{"standard output", "", identify_descriptor(STDOUT_FILENO)},
                                  {"standard error", "", identify_descriptor(STDERR_FILENO)}};
  if (!options_.trace_file.empty())
    files.push_back({"--trace", options_.trace_file, identify_output(options_.trace_file)});
  return files;
}

void session::vcd(const std::vector<std::string>& words) {
  if (words.size() != 2) return error("vcd needs a file name, or off");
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
  // A recording under way is completed first: one file per "vcd FILE".
  if (recording_) stop_recording(true);
  auto next = std::make_unique<waveform>();
  const std::string failure = next->open(name);
  if (!failure.empty()) return error(failure);
  next->begin(*circuit_.automaton, circuit_.model, waveform_clock(options_),
              std::string("quillet-run ") + quillet_version, buses_);
  recording_ = std::move(next);
  recording_name_ = name;
  answer_ += "recording " + name + "\n";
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
  check.report_columns(watched_, options_.bus_radix);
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
          if (i >= 0) sim_.set_input(i, given[i]);
    } else {
      for (int i = 0; i < vectors.width(); ++i) sim_.set_input(i, given[i]);
    }
    react(true);
    const bool agreed = check.compare(vectors, r, sim_.after_last_reaction());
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
      sim_.init(true);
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
  } else if (command == "help") {
    answer_ += session_commands_text();
  } else if (command == "quit") {
    return false;
  } else {
    error("unknown command " + command + " (help lists the commands)");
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
      going = s.execute(line);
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
      going = got == bounded_lines::line && s.execute(line);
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
