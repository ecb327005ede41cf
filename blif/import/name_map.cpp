#include "blif/import/name_map.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "blif/import/invented_names.h"

namespace {

// "q[12]" as ("q", 12); false for a name that is no bit of a bus.
bool bus_bit(const std::string& name, std::string& base, long& index) {
  if (name.size() < 4 || name.back() != ']') return false;
  const auto open = name.rfind('[');
  if (open == std::string::npos || open == 0 || open + 2 == name.size()) return false;
  index = 0;
  for (std::size_t i = open + 1; i + 1 < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || index > 100000000) return false;
    index = index * 10 + (name[i] - '0');
  }
  base = name.substr(0, open);
  return true;
}

// The buses of a netlist that knows no more of its design than its names
// q[0], q[1]...: the renamed bits grouped by base.
std::string buses_from_renamed(const subset_text& circuit) {
  std::string out;
  std::vector<std::string> order;
  std::map<std::string, std::map<long, std::string>> buses;
  for (const auto& [ours, original] : circuit.renamed) {
    std::string base;
    long index = 0;
    if (!bus_bit(original, base, index) || is_invented_name(base)) continue;
    auto& bits = buses[base];
    if (bits.empty()) order.push_back(base);
    bits[index] = ours;
  }
  for (const std::string& base : order) {
    const auto& bits = buses[base];
    const long high = bits.rbegin()->first, low = bits.begin()->first;
    if (std::size_t(high - low) > 16 * bits.size())
      continue;  // a few bits of a huge range: no bus worth a line
    // Most significant bit first, as the design declares it: q[0:7] from 0.
    const bool ascending =
        std::find(circuit.ascending.begin(), circuit.ascending.end(), base) != circuit.ascending.end();
    const long first = ascending ? low : high, last = ascending ? high : low, step = ascending ? 1 : -1;
    out += ".bus " + base + "[" + std::to_string(first) + ":" + std::to_string(last) + "]";
    for (long i = first; i != last + step; i += step) {
      const auto bit = bits.find(i);
      out += " " + (bit != bits.end() ? bit->second : std::string("-"));
    }
    out += "\n";
  }
  return out;
}

// The design's own names for the circuit's signals: every wire the
// designer named, each bit as the signals that carry its net.
class design_lines {
 public:
  explicit design_lines(const subset_text& circuit) : circuit_(circuit) {
    // The netlist names the bits of wires, and several wires may share a
    // net: each name leads to its net, each net to the signals on it.
    std::unordered_map<std::string, long> net_of;
    for (const design_wire& w : circuit.design.wires)
      for (std::size_t k = 0; k < w.bits.size(); ++k)
        if (w.bits[k] >= 0) net_of.emplace(w.bit_name(k), w.bits[k]);
    for (const auto& [ours, netlist] : circuit.signals) {
      ours_of_.emplace(netlist, ours);
      const auto net = net_of.find(netlist);
      if (net != net_of.end()) on_net_[net->second].push_back(ours);
    }
    for (const auto& [bit, netlist] : circuit.design.registers)
      if (const auto ours = ours_of_.find(netlist); ours != ours_of_.end())
        register_of_.emplace(bit, ours->second);
  }

  std::string text() {
    std::string out;
    for (const design_wire& w : circuit_.design.wires) {
      if (w.invented || is_invented_name(w.name)) continue;
      std::vector<std::string> bits;  // most significant first
      std::size_t present = 0;
      for (std::size_t k = w.bits.size(); k-- > 0;) {
        bits.push_back(bit(w, k));
        if (bits.back() != "-") ++present;
      }
      if (present == 0) continue;  // nothing of it is left: no name to give
      // A vector of constants only (an output a parameter sets) is found
      // through the signals of its bits' own names, which carry them.
      if (std::all_of(bits.begin(), bits.end(), [](const std::string& b) { return b == "0" || b == "1"; }))
        for (std::size_t k = w.bits.size(); k-- > 0;)
          if (const auto own = ours_of_.find(w.bit_name(k)); own != ours_of_.end())
            bits[w.bits.size() - 1 - k] = own->second;
      if (present < bits.size())
        for (std::size_t k = w.bits.size(); k-- > 0;)
          if (bits[w.bits.size() - 1 - k] == "-") missing_.push_back(w.bit_name(k));
      if (!w.is_vector()) {
        // A name kept, or renamed on a line of its own, needs no more.
        const auto kept = ours_of_.find(w.name);
        if (kept != ours_of_.end() && bits[0].substr(0, bits[0].find(',')) == kept->second) continue;
        out += ".alias " + w.name + " " + bits[0] + "\n";
        continue;
      }
      const long width = static_cast<long>(w.bits.size());
      const long msb = w.upto ? w.offset : w.offset + width - 1,
                 lsb = w.upto ? w.offset + width - 1 : w.offset;
      out += ".bus " + w.name + "[" + std::to_string(msb) + ":" + std::to_string(lsb) + "]";
      for (const std::string& b : bits) out += " " + b;
      out += "\n";
    }
    return out;
  }

  const std::vector<std::string>& missing() const { return missing_; }

 private:
  // Bit k of w as the map writes it: the signals on its net, the one named
  // after the bit first; a constant; or "-".
  std::string bit(const design_wire& w, std::size_t k) const {
    const long net = w.bits[k];
    if (net == design_wire::zero) return "0";
    if (net == design_wire::one) return "1";
    static const std::vector<std::string> none;
    const auto on_it = net >= 0 ? on_net_.find(net) : on_net_.end();
    const std::vector<std::string>& on = on_it != on_net_.end() ? on_it->second : none;
    std::vector<std::string> names;
    const auto own = ours_of_.find(w.bit_name(k));
    const auto has = [&names](const std::string& n) {
      return std::find(names.begin(), names.end(), n) != names.end();
    };
    if (own != ours_of_.end() && std::count(on.begin(), on.end(), own->second) != 0)
      names.push_back(own->second);
    for (const std::string& ours : on)
      if (!has(ours)) names.push_back(ours);
    const auto reg = register_of_.find(w.bit_name(k));
    if (reg != register_of_.end() && !has(reg->second)) names.push_back(reg->second);
    if (names.empty()) return "-";
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ",") + n;
    return text;
  }

  const subset_text& circuit_;
  std::unordered_map<std::string, std::string> ours_of_;       // the netlist's name -> ours
  std::unordered_map<long, std::vector<std::string>> on_net_;  // in the circuit's order
  std::unordered_map<std::string, std::string> register_of_;   // a bit -> ours of its register
  std::vector<std::string> missing_;
};

}  // namespace

std::string name_map_text(const subset_text& circuit) {
  std::string out =
      "# quillet-import name map: \"ours original\", \".made ours\", \".bus base[hi:lo] bit...\", "
      "\".alias name bit\"; a bit is ours, ours,ours... carrying it, 0, 1 or -\n";
  for (const auto& [ours, original] : circuit.renamed) out += ours + " " + original + "\n";
  for (const std::string& made : circuit.made) out += ".made " + made + "\n";
  for (const std::string& r : circuit.uninitialised) out += ".uninit " + r + "\n";
  if (!circuit.clock.empty()) out += ".clock " + circuit.clock + "\n";
  for (const std::string& clock : circuit.clocks) out += ".clock " + clock + "\n";
  if (circuit.design.wires.empty()) return out + buses_from_renamed(circuit);
  return out + design_lines(circuit).text();
}

std::vector<std::string> design_bits_without_signal(const subset_text& circuit) {
  if (circuit.design.wires.empty()) return {};
  design_lines lines(circuit);
  lines.text();
  return lines.missing();
}
