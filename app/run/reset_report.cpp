/*
 * Follows the registers through a run to see what a reset leaves unknown, where a value of 2 means
 * unknown. after records the first reaction at which each register was known, and at reaction at_
 * - 1 it records which registers are still unknown and why. write then prints the count and the
 * list. Calls must come in reaction order, starting with the initial state as reaction 0, because
 * first_known_ keeps the first reaction seen and the end of the reset is matched only at at_ - 1.
 * Unknown bits of a bus of registers are merged into a single line under the bus's name.
 */
#include "app/run/reset_report.h"

#include <algorithm>

#include "app/run/checked_circuit.h"
#include "app/run/kept_states.h"
#include "app/run/signal_table.h"
#include "automaton/b_automaton.h"
#include "automaton/unknown_cause.h"

reset_report::reset_report(const checked_circuit& circuit, const signal_table& table,
                           const std::vector<bus>& buses, std::int64_t at)
    : circuit_(circuit),
      table_(table),
      buses_(buses),
      at_(at),
      first_known_(static_cast<std::size_t>(table.layout().registers().count), -1) {}

void reset_report::after(std::int64_t reaction, const int* state, const int* values) {
  const slot_span registers = table_.layout().registers();
  // Only the first reaction at which a register is not 2 is stored; later ones never overwrite it.
  for (int r = 0; r < registers.count; ++r)
    if (first_known_[static_cast<std::size_t>(r)] < 0 && state[registers[r]] != 2)
      first_known_[static_cast<std::size_t>(r)] = reaction;
  // The state after reaction at_ - 1 is the one reaction at_ starts from: with at = 3 it is judged
  // after reaction 2, and with at = 1 on the initial state, reaction 0.
  if (reaction != at_ - 1) return;
  reached_ = true;
  const slot_span next = table_.layout().next_registers();
  for (int r = 0; r < registers.count; ++r) {
    if (state[registers[r]] != 2) {
      ++known_at_end_;
      continue;
    }
    unknown_at_end_.push_back(r);
    // values is null only for the initial state, so the register was unknown from the start.
    if (values == nullptr) {
      why_.push_back("it starts unknown");
      continue;
    }
    // The register took its next value, unknown, or the reaction kept it.
    if (values[next[r]] != 2) {
      why_.push_back("the reactions kept the state (--unknowns carry computes them)");
      continue;
    }
    // The walk starts from the register's next-state slot, so the cause found is that of the value
    // it would have loaded.
    const unknown_cause cause = find_unknown_cause_from(*circuit_.automaton, values, next[r]);
    // "N is unknown because ...": said of the register's next value, not of
    // the node N that the walk met first.
    std::string why = unknown_explanation(circuit_, cause);
    // Only the " because ..." tail is kept and put after the register's own wording; with no "
    // because " in the text, the reason is the bare first part.
    const std::size_t because = why.find(" because ");
    why_.push_back("its next value is unknown" + (because == std::string::npos ? "" : why.substr(because)));
  }
}

void reset_report::write(std::ostream& out, std::ostream* file, std::size_t listed) const {
  const slot_span registers = table_.layout().registers();
  if (!reached_) {
    out << "quillet-run: reset report: the run ended before reaction " << at_ << " started\n";
    return;
  }
  out << "quillet-run: reset report: " << known_at_end_ << " of " << registers.count
      << " registers known when reaction " << at_ << " starts";
  if (unknown_at_end_.empty()) {
    out << ", none unknown\n";
    return;
  }
  out << "; " << unknown_at_end_.size() << " unknown:\n";
  // A bus of registers as one line, at its first unknown bit.
  std::vector<char> in_listed_bus(static_cast<std::size_t>(registers.count), 0);
  std::size_t lines = 0;
  for (std::size_t u = 0; u < unknown_at_end_.size(); ++u) {
    const int r = unknown_at_end_[u];
    if (in_listed_bus[static_cast<std::size_t>(r)] != 0) continue;
    std::string name = table_.name(registers[r]);
    std::int64_t latest = first_known_[static_cast<std::size_t>(r)];
    bool never = latest < 0;
    // Only the first bus of registers that holds this register is used, because of the break
    // below.
    for (const bus& b : buses_) {
      if (b.group != static_cast<int>(signal_class::register_) ||
          std::find(b.slots.begin(), b.slots.end(), registers[r]) == b.slots.end())
        continue;
      name = b.name();
      for (int slot : b.slots) {
        // A negative slot is a bit the circuit lacks, and it has no register to look at.
        if (slot < 0) continue;
        // Turns the slot into a register index, the same counting as unknown_at_end_ and
        // first_known_.
        const int bit = slot - registers.first;
        if (std::find(unknown_at_end_.begin(), unknown_at_end_.end(), bit) == unknown_at_end_.end()) continue;
        in_listed_bus[static_cast<std::size_t>(bit)] = 1;
        const std::int64_t k = first_known_[static_cast<std::size_t>(bit)];
        never = never || k < 0;
        // The bus counts as first known at the latest of its unknown bits, and as never known if
        // any one of them never was: bits first known after reactions 2 and 5 give 5.
        latest = std::max(latest, k);
      }
      break;
    }
    // The file receives every entry, even those past listed.
    if (file != nullptr) *file << name << '\n';
    // lines counts every entry, but only the first listed go to out: 25 entries with listed 20
    // print 20, then "and 5 more".
    if (lines++ >= listed) continue;
    out << "  " << name << ": "
        << (never         ? std::string("never known")
            : latest == 0 ? std::string("known at first")
                          : "first known after reaction " + std::to_string(latest))
        << "; " << why_[u] << '\n';
  }
  // The summary appears only when entries were left out, and it suggests the file only when none
  // was given.
  if (lines > listed)
    out << "  and " << (lines - listed) << " more"
        << (file == nullptr ? " (--reset-report-file FILE lists all)" : "") << '\n';
}
