/*
 * Removes the covers and latches that no top output depends on. It maps each driven signal to its
 * drivers and walks breadth first from the outputs, through cover inputs and latch data, marking
 * what it meets as live. It then compacts both vectors in place, keeping their order. The warnings
 * count what was dropped, leaving out yosys's unused constant drivers, and list the reached
 * signals that are neither driven nor inputs.
 */
#include "blif/import/dead_logic.h"

#include <unordered_map>
#include <unordered_set>

#include "blif/import/few_names.h"

namespace {

// counted(1, "register", "registers") gives "1 register", and 3 gives "3 registers".
std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

template <class item>
std::size_t keep_marked(std::vector<item>& items, const std::vector<bool>& live) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!live[i]) continue;
    if (kept != i) items[kept] = std::move(items[i]);  // never onto itself
    ++kept;
  }
  const std::size_t dropped = items.size() - kept;
  items.resize(kept);
  return dropped;
}

// yosys's constant drivers ($false, $true, $undef), written into every
// netlist whether used or not: nothing of the design, so never counted.
bool is_tool_constant(const cover& c) {
  // A constant driver is a cover of its output alone, with no input columns.
  if (c.names.size() != 1) return false;
  const std::string& n = c.names[0];
  return n == "$false" || n == "$true" || n == "$undef";
}

}  // namespace

std::vector<std::string> drop_dead_logic(model& top, const std::string& file) {
  std::vector<std::string> warnings;
  if (top.outputs.empty()) return warnings;

  // Drivers by signal: a cover as its index, a latch as -1 - its index. A
  // signal driven twice keeps both, for the writer to refuse.
  std::unordered_multimap<std::string, long> drivers;
  // The last name is the cover's defined signal. Latches are encoded as negatives: latch 0 becomes
  // -1 and latch 2 becomes -3, decoded at the latch branch.
  for (std::size_t i = 0; i < top.covers.size(); ++i) drivers.emplace(top.covers[i].names.back(), long(i));
  for (std::size_t i = 0; i < top.latches.size(); ++i) drivers.emplace(top.latches[i].q, -1 - long(i));
  const std::unordered_set<std::string> inputs(top.inputs.begin(), top.inputs.end());

  std::vector<bool> live_cover(top.covers.size()), live_latch(top.latches.size());
  std::unordered_set<std::string> reached;
  // Breadth first from the outputs: the signals undriven are named nearest
  // the outputs first.
  std::vector<std::string> pending, undriven;
  auto reach = [&](const std::string& signal) {
    // insert succeeds only the first time, so each signal is queued once, even around a register
    // loop.
    if (reached.insert(signal).second) pending.push_back(signal);
  };
  for (const std::string& o : top.outputs) reach(o);
  for (std::size_t next = 0; next < pending.size(); ++next) {
    // Copied, and indexed rather than iterated, because reach may grow pending and move its
    // strings.
    const std::string signal = pending[next];
    const auto [from, to] = drivers.equal_range(signal);
    if (from == to && inputs.count(signal) == 0) undriven.push_back(signal);
    for (auto d = from; d != to; ++d) {
      if (d->second >= 0) {
        const cover& c = top.covers[std::size_t(d->second)];
        live_cover[std::size_t(d->second)] = true;
        // The last name, the output itself, is skipped.
        for (std::size_t k = 0; k + 1 < c.names.size(); ++k) reach(c.names[k]);
      } else {
        const std::size_t l = std::size_t(-1 - d->second);
        live_latch[l] = true;
        // Only the data is reached: a clock alone keeps nothing alive.
        reach(top.latches[l].d);
      }
    }
  }

  std::size_t constants = 0;
  // Counted before keep_marked, which discards the dead covers. Every counted constant is among
  // the dropped covers, so the subtraction below cannot wrap.
  for (std::size_t i = 0; i < top.covers.size(); ++i)
    if (!live_cover[i] && is_tool_constant(top.covers[i])) ++constants;
  const std::size_t covers = keep_marked(top.covers, live_cover) - constants;
  const std::size_t latches = keep_marked(top.latches, live_latch);
  if (covers + latches > 0) {
    std::string what;
    if (covers > 0) what = counted(covers, ".names block", ".names blocks");
    if (covers > 0 && latches > 0) what += " and ";
    if (latches > 0) what += counted(latches, "register", "registers");
    warnings.push_back(file + ": dropped, reaching no output: " + what);
  }
  if (!undriven.empty())
    warnings.push_back(
        file + ": " + counted(undriven.size(), "signal", "signals") +
        " reaching an output but driven by nothing (of unknown value): " + few_names(undriven));
  return warnings;
}
