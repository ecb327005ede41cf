#include "app/run/waveform.h"

#include <ctime>
#include <set>

#include "app/run/signal_table.h"
#include "automaton/b_automaton.h"
#include "automaton/reaction_driver.h"

namespace {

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

void waveform::begin(const b_automaton& a, const std::string& model, const std::string& clock,
                     const std::string& version, const std::vector<bus>& buses) {
  const state_layout l = a.layout();
  std::vector<std::string> names;
  // Names are distinct in a well-formed circuit; this only keeps a
  // repeated one from being declared twice.
  std::set<std::string> seen;
  auto add = [&](const std::string& name, int slot, bool is_register) {
    if (!seen.insert(name).second) return;
    names.push_back(name);
    wires_.push_back({slot, is_register});
  };
  for (int i = 0; i < l.inputs().count; ++i) add(a.inputs[i], l.inputs()[i], false);
  for (int i = 0; i < l.outputs().count; ++i) add(a.outputs[i], l.outputs()[i], false);
  for (int i = 0; i < l.registers().count; ++i) add(a.state_vars[i], l.registers()[i], true);
  for (int i = 0; i < l.locals().count; ++i) add(a.locals[i], l.locals()[i], false);
  // The buses in the same order of classes; a bus named as one of an
  // earlier class is left out, as a repeated bit is.
  std::vector<vcd_vector> vectors;
  std::set<std::string> seen_buses;
  // A bus with the bits of one recorded already is another name of it.
  std::set<std::vector<int>> seen_bits;
  for (const signal_class c :
       {signal_class::input, signal_class::output, signal_class::register_, signal_class::local}) {
    for (const bus& b : buses) {
      if (b.group != static_cast<int>(c) || b.single || !seen_buses.insert(b.name()).second ||
          !seen_bits.insert(b.slots).second)
        continue;
      vectors.push_back(
          {b.base, "[" + std::to_string(b.high) + ":" + std::to_string(b.low) + "]", b.width()});
      for (int slot : b.slots) wires_.push_back({slot, c == signal_class::register_});
    }
  }
  std::string clock_wire = clock;
  while (seen.count(clock_wire) != 0) clock_wire += '_';
  vcd_.begin(file_.stream(), model, clock_wire, names, date_text(), version, vectors);
  sample_.resize(wires_.size());
}

void waveform::record(const reaction_driver& s) {
  for (std::size_t w = 0; w < wires_.size(); ++w) {
    const wire& bit = wires_[w];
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
  vcd_.last(s.reactions() + 1, sample_.data());
  return file_.commit();
}
