/*
 * Turns a flattened circuit's top model into text in the restricted BLIF subset, along with the
 * name maps, warnings and lists the caller needs. write_subset makes one subset_builder per call.
 * Its build runs four steps in a fixed order: the clock leaves the inputs, drivers and outputs are
 * checked, missing initial values are filled in, and only then are all names rewritten and the
 * text written. The builder keeps its own copies of the inputs, outputs and latches, which the
 * earlier steps edit, while covers are read straight from the circuit. Every refusal leaves by
 * exception, so a partial text is never returned.
 */
#include "blif/import/subset_writer.h"

#include <algorithm>
#include <map>
#include <set>

#include "blif/import/few_names.h"
#include "blif/import/import_error.h"
#include "blif/import/name_rewriting.h"

namespace {

// A .inputs or .outputs line, whole on one line however long: a
// declaration spread over lines must end its last line with a backslash for
// quillet's scanner, and other BLIF readers then join the next directive to
// it; one line reads the same in all of them.
void write_declaration(std::string& out, const char* directive, const std::vector<std::string>& names) {
  // An empty list writes no directive line at all, so a circuit without inputs has no .inputs
  // line.
  if (names.empty()) return;
  out += directive;
  for (const std::string& name : names) {
    out += ' ';
    out += name;
  }
  out += '\n';
}

class subset_builder {
 public:
  subset_builder(const flat_circuit& circuit, const std::string& file, const subset_options& options)
      : c_(circuit.top), generated_(circuit.generated), file_(file), options_(options) {}

  // The order matters: outputs_ is empty until check_drivers fills it, and latches_ is empty until
  // give_initial_values fills it. all_names reads both, so the name rewriting can only be built
  // after them.
  subset_text build() {
    take_out_clock();
    check_drivers();
    give_initial_values();
    name_rewriting names(all_names(), generated_);
    return write(names);
  }

 private:
  // Both throw, one an import_error and the other a clocking_error, so callers need no return
  // after them.
  [[noreturn]] void refuse(long line, const std::string& what) const {
    throw import_error(file_, line, what);
  }
  [[noreturn]] void refuse_clocking(long line, const std::string& what) const {
    throw clocking_error(file_, line, what);
  }

  // One clock, one edge: the control of every typed latch. It leaves the
  // inputs, and may drive nothing else.
  void take_out_clock() {
    // first is the first latch that has a control, and every later latch with a control must match
    // its control and type. Level-sensitive and asynchronous types are refused before the control
    // is looked at. Example: latch a is re on clk and latch b is fe on clk, so b is refused as
    // "falling" against a's "rising".
    const latch* first = nullptr;
    for (const latch& l : c_.latches) {
      if (l.type == "ah" || l.type == "al")
        refuse_clocking(
            l.line, "register " + l.q + " is a level-sensitive latch (" + l.type +
                        "): only registers clocked on an edge can be simulated one clock edge per reaction");
      if (l.type == "as")
        refuse_clocking(l.line,
                        "register " + l.q +
                            " is asynchronous (as): a reaction is one clock edge, with nothing in between; "
                            "run yosys's async2sync to make it synchronous");
      if (l.control.empty()) continue;
      if (first == nullptr) {
        first = &l;
      } else if (l.control != first->control) {
        refuse_clocking(l.line, "register " + l.q + " is clocked by " + l.control + ", register " + first->q +
                                    " by " + first->control +
                                    ": a reaction is one edge of one clock; use one clock for the "
                                    "whole design (or two edges of one as separate designs)");
      } else if (l.type != first->type) {
        refuse_clocking(l.line, "register " + l.q + " is clocked on the " + edge(l.type) + " edge of " +
                                    l.control + ", register " + first->q + " on the " + edge(first->type) +
                                    " edge: a reaction is one edge of one clock");
      }
    }
    if (first == nullptr) return;
    clock_ = first->control;
    // The clock must be a declared input. Erasing it keeps it out of .inputs, out of the driver
    // check and out of the signals list, and the loops below then make sure nothing reads it.
    const auto at = std::find(inputs_.begin(), inputs_.end(), clock_);
    if (at == inputs_.end())
      refuse_clocking(first->line,
                      "register " + first->q + " is clocked by " + clock_ +
                          ", which is not an input of the circuit: a derived or gated clock cannot be "
                          "simulated one edge per reaction; clock every register from one input");
    inputs_.erase(at);
    // A cover naming the clock in any column, input or output, is refused.
    for (const cover& k : c_.covers)
      for (const std::string& n : k.names)
        if (n == clock_)
          refuse_clocking(k.line, "the clock " + clock_ +
                                      " also drives logic: a reaction is a clock edge, "
                                      "so the clock has no value to read");
    for (const latch& l : c_.latches)
      if (l.d == clock_)
        refuse_clocking(l.line, "the clock " + clock_ + " is also the data of register " + l.q);
    // This reads c_.outputs, because outputs_ is not built until check_drivers.
    for (const std::string& o : c_.outputs)
      if (o == clock_) refuse_clocking(c_.outputs_line, "the clock " + clock_ + " is also an output");
  }

  // Any type other than "fe" is described as rising.
  static const char* edge(const std::string& type) { return type == "fe" ? "falling" : "rising"; }

  // Every signal has at most one driver: an input, a register, a cover.
  void check_drivers() {
    std::map<std::string, long> driver;
    auto drive = [&](const std::string& name, long line) {
      const auto [at, added] = driver.emplace(name, line);
      if (!added)
        refuse(line,
               "the signal " + name + " is driven twice (also at line " + std::to_string(at->second) + ")");
    };
    for (const std::string& i : inputs_) drive(i, c_.inputs_line);
    for (const latch& l : c_.latches) drive(l.q, l.line);
    // A cover's last name is its output.
    for (const cover& k : c_.covers) drive(k.names.back(), k.line);
    std::set<std::string> inputs(inputs_.begin(), inputs_.end());
    std::set<std::string> seen;
    // A name repeated in .outputs is kept once, in order of first appearance. inputs no longer
    // holds the clock here.
    for (const std::string& o : c_.outputs) {
      if (inputs.count(o) != 0)
        refuse(c_.outputs_line, "the output " + o +
                                    " is also an input: inputs and outputs are kept apart; "
                                    "give the output a name of its own");
      if (seen.insert(o).second) outputs_.push_back(o);
    }
  }

  void give_initial_values() {
    std::vector<std::string> given;
    // x: 0 in the circuit, the register marked unknown in the map.
    const char value = options_.init == 'x' ? '0' : options_.init;
    for (const latch& l : c_.latches) {
      latch copy = l;
      // Any init other than '0' or '1' takes the option's value.
      if (copy.init != '0' && copy.init != '1') {
        copy.init = value;
        given.push_back(l.q);
      }
      latches_.push_back(copy);
    }
    uninitialised_ = given;
    const bool one = given.size() == 1;
    if (given.empty()) return;
    if (options_.init == 'x')
      warnings_.push_back(
          file_ + ": " + std::to_string(given.size()) + (one ? " register has" : " registers have") +
          " no initial value of 0 or 1: 0 in the circuit, unknown with quillet-run --init x: " +
          few_names(given));
    else
      warnings_.push_back(file_ + ": " + std::to_string(given.size()) +
                          (one ? " register has" : " registers have") + " no initial value of 0 or 1 and " +
                          (one ? "starts" : "start") + " at " + std::string(1, value) +
                          ", the value of --init (0 unless given; quillet-run --init x starts " +
                          (one ? "it" : "them") + " unknown): " + few_names(given));
  }

  // Names may repeat; callers deduplicate. Order: inputs, outputs, each latch's q then d, then
  // each cover's columns.
  std::vector<std::string> all_names() const {
    std::vector<std::string> names(inputs_);
    names.insert(names.end(), outputs_.begin(), outputs_.end());
    for (const latch& l : latches_) {
      names.push_back(l.q);
      names.push_back(l.d);
    }
    for (const cover& k : c_.covers) names.insert(names.end(), k.names.begin(), k.names.end());
    return names;
  }

  subset_text write(name_rewriting& names) {
    // The next state of a register is a signal of its own, defined by a
    // cover: an input, an output, a register, a signal nothing defines or
    // one shared with another register gets a buffer in between.
    std::set<std::string> cover_driven, taken;
    // taken starts with every name a latch's next state must not reuse: inputs, outputs and
    // registers.
    for (const cover& k : c_.covers) cover_driven.insert(k.names.back());
    for (const std::string& n : inputs_) taken.insert(n);
    for (const std::string& n : outputs_) taken.insert(n);
    for (const latch& l : latches_) taken.insert(l.q);
    std::vector<cover> buffers;
    std::vector<std::string> next_states;
    for (const latch& l : latches_) {
      std::string next = names(l.d);
      // A next state gets a buffer when no cover drives it, or when it is already taken. Example:
      // two registers with d = n, where a cover drives n: the first claims n, the second gets a
      // buffer.
      if (cover_driven.count(l.d) == 0 || !taken.insert(l.d).second) {
        // The buffer's names come from the rewriter already in rewritten form, which is why
        // buffers are written without renaming.
        const std::string own = names.fresh(names(l.q) + "_next");
        // Row "11" makes the buffer a copy of its input.
        buffers.push_back(cover{{next, own}, {"11"}, l.line});
        next = own;
      }
      next_states.push_back(next);
    }

    subset_text result;
    std::set<std::string> made;
    std::set<std::string> listed;
    // Generated names go to made and the others to signals as (rewritten, original), each once.
    for (const std::string& n : all_names()) {
      if (generated_.count(n) != 0) {
        if (made.insert(n).second) result.made.push_back(names(n));
      } else if (listed.insert(n).second) {
        result.signals.emplace_back(names(n), n);
      }
    }
    for (const cover& k : buffers) result.made.push_back(k.names.back());
    for (const std::string& n : uninitialised_) result.uninitialised.push_back(names(n));
    result.renamed = names.rewritten();
    result.warnings = warnings_;
    result.clock = clock_;
    std::string& out = result.text;
    out += "# written by quillet-import: " + std::to_string(result.renamed.size()) +
           (result.renamed.size() == 1 ? " name" : " names") + " rewritten\n";
    // An empty model name falls back to "top" before its characters are filtered.
    out += ".model " + name_characters_only(c_.name.empty() ? "top" : c_.name) + "\n";
    std::vector<std::string> renamed;
    for (const std::string& n : inputs_) renamed.push_back(names(n));
    write_declaration(out, ".inputs", renamed);
    renamed.clear();
    for (const std::string& n : outputs_) renamed.push_back(names(n));
    write_declaration(out, ".outputs", renamed);
    // next_states was filled in step with latches_, so index i pairs each register with its own
    // next state.
    for (std::size_t i = 0; i < latches_.size(); ++i)
      out += ".latch " + next_states[i] + " " + names(latches_[i].q) + " " + latches_[i].init + "\n";
    // Buffers come before the circuit's covers, with identity naming since their names are already
    // rewritten.
    for (const cover& k : buffers) write_cover(out, k, [](const std::string& n) { return n; });
    for (const cover& k : c_.covers) write_cover(out, k, [&names](const std::string& n) { return names(n); });
    out += ".end\n";
    return result;
  }

  // A .names block; a row is its input columns, a blank, its output value.
  template <class rename>
  static void write_cover(std::string& out, const cover& k, rename name_of) {
    out += ".names";
    for (const std::string& n : k.names) out += " " + name_of(n);
    out += "\n";
    for (const std::string& row : k.rows) {
      // The row's last character is the output and the rest are the input columns. "01-1" becomes
      // "01- 1", and a one-character row such as "1" (no inputs) stays "1".
      if (row.size() > 1) out += row.substr(0, row.size() - 1) + " ";
      out += row.back();
      out += "\n";
    }
  }

  // These refer to the caller's objects, which must outlive the builder.
  const model& c_;
  const std::set<std::string>& generated_;
  const std::string& file_;
  const subset_options& options_;
  std::string clock_;
  // Copied from c_ at construction; this relies on c_ being declared, and so initialised, before
  // it.
  std::vector<std::string> inputs_ = c_.inputs;
  std::vector<std::string> outputs_;
  std::vector<latch> latches_;
  std::vector<std::string> uninitialised_;  // registers the source gave no initial value
  std::vector<std::string> warnings_;
};

}  // namespace

subset_text write_subset(const flat_circuit& circuit, const std::string& file,
                         const subset_options& options) {
  // A temporary builder: its state lasts one call.
  return subset_builder(circuit, file, options).build();
}
