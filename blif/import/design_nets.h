// The wires of a design as its source declares them, each bit a net. Wires
// that share a net are names of one signal (a port and the wire it feeds,
// the same wire seen from each level of the hierarchy, a register yosys
// merged into another), and a bit may be a constant. The importer learns
// them from yosys and writes them into the name map, so that every name the
// design gives a signal finds it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct design_wire {
  // What a bit may be besides a net number (0 and up).
  static constexpr long zero = -1, one = -2, undefined = -3;

  std::string name;        // as the design names it, dotted through the hierarchy: cpu.ctrl.pc
  long offset = 0;         // the declared index of the least significant bit when not upto
  bool upto = false;       // declared [0:7]: the lowest index is the most significant bit
  bool invented = false;   // named by the tool (yosys's hide_name), not by the designer
  std::vector<long> bits;  // least significant first

  // Whether it reads as a vector ("q[7:0]") rather than a plain signal.
  bool is_vector() const { return bits.size() != 1 || offset != 0 || upto; }
  // The declared index of bit k.
  long index(std::size_t k) const {
    const long width = static_cast<long>(bits.size());
    return upto ? offset + width - 1 - static_cast<long>(k) : offset + static_cast<long>(k);
  }
  // The name yosys's netlists give bit k: the name alone for a wire of one
  // bit, else name[index].
  std::string bit_name(std::size_t k) const {
    return bits.size() == 1 ? name : name + "[" + std::to_string(index(k)) + "]";
  }
};

struct design_nets {
  std::vector<design_wire> wires;
  // (a wire's bit, the netlist's name of a register it reads from behind
  // a multiplexer): a register whose asynchronous reset was made
  // synchronous, which carries the bit after the clock edge.
  std::vector<std::pair<std::string, std::string>> registers;
};
