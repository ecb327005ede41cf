/*
 * Records a run as a Value Change Dump. begin turns the chosen signals into VCD variables and a
 * flat list of bits, record samples each bit from the driver after every reaction, and finish
 * writes the final state and commits the staged file. wires_ and sample_ are built in begin and
 * share one order with one entry per bit, so begin must come before record and finish.
 */
#include "app/run/waveform.h"

#include <ctime>
#include <set>

#include "automaton/reaction_driver.h"

namespace {

// The header date is taken in UTC through gmtime_r, so it does not depend on the local time zone.
std::string date_text() {
  const std::time_t now = std::time(nullptr);
  char buffer[64];
  std::tm parts{};
  gmtime_r(&now, &parts);
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return buffer;
}

}  // namespace

std::string waveform::open(const std::string& path) { return file_.open(path); }

void waveform::begin(const std::vector<recorded_signal>& signals, const std::string& model,
                     const std::string& clock, const std::string& version) {
  std::vector<vcd_variable> variables;
  variables.reserve(signals.size());
  std::set<std::string> top_names;
  wires_.clear();
  for (const recorded_signal& r : signals) {
    variables.push_back(r.wire);
    if (r.wire.scopes.empty()) top_names.insert(r.wire.name);
    // Adds one entry per slot, in each signal's slot order, so that sample_ follows the order of
    // the declared wires' bits.
    for (int slot : r.slots) wires_.push_back({slot, r.is_register});
  }
  std::string clock_wire = clock;
  while (!clock_wire.empty() && top_names.count(clock_wire) != 0) clock_wire += '_';
  vcd_.begin(file_.stream(), model, clock_wire, variables, date_text(), version);
  sample_.resize(wires_.size());
}

void waveform::record(const reaction_driver& s) {
  for (std::size_t w = 0; w < wires_.size(); ++w) {
    const wire& bit = wires_[w];
    // Registers are read from the state the reaction started from, everything else from its
    // results. Negative slots go to bus_bit_value with no state.
    sample_[w] = bit.slot < 0      ? bus_bit_value(bit.slot, nullptr)
                 : bit.is_register ? s.before_last_reaction()[bit.slot]
                                   : s.after_last_reaction()[bit.slot];
  }
  vcd_.step(s.reactions(), sample_.data());
}

std::string waveform::finish(const reaction_driver& s) {
  // The registers the recording ended in: the state the next reaction
  // would start from.
  for (std::size_t w = 0; w < wires_.size(); ++w)
    if (wires_[w].is_register && wires_[w].slot >= 0) sample_[w] = s.state()[wires_[w].slot];
  // Written one reaction after the last recorded one.
  vcd_.last(s.reactions() + 1, sample_.data());
  return file_.commit();
}
