#include "blif/import/name_map.h"

#include <algorithm>
#include <map>
#include <vector>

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

}  // namespace

std::string name_map_text(const subset_text& circuit) {
  std::string out =
      "# quillet-import name map: \"ours original\", \".made ours\", \".bus base[hi:lo] ours...\"\n";
  std::vector<std::string> order;
  std::map<std::string, std::map<long, std::string>> buses;
  for (const auto& [ours, original] : circuit.renamed) {
    out += ours + " " + original + "\n";
    std::string base;
    long index = 0;
    if (!bus_bit(original, base, index)) continue;
    auto& bits = buses[base];
    if (bits.empty()) order.push_back(base);
    bits[index] = ours;
  }
  for (const std::string& made : circuit.made) out += ".made " + made + "\n";
  for (const std::string& r : circuit.uninitialised) out += ".uninit " + r + "\n";
  if (!circuit.clock.empty()) out += ".clock " + circuit.clock + "\n";
  for (const std::string& clock : circuit.clocks) out += ".clock " + clock + "\n";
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
