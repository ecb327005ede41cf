// Value Change Dump of a run: a header with one wire per signal in one
// scope, then one time step per reaction holding the values that changed
// (every value at the first step, inside $dumpvars). Values 0 and 1 are
// written as such, anything else as x. Wires of several bits (buses)
// follow the one-bit wires, their values written "b01x0 ID".
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The short identifier code of signal number index: printable characters
// '!' to '~', in base 94, least significant first.
std::string vcd_identifier(std::size_t index);

// A wire of several bits: "q" and "[7:0]" for an eight-bit q.
struct vcd_vector {
  std::string name;
  std::string range;
  int width = 0;
};

class vcd_writer {
 public:
  // Writes the header for the given wires, in that order, the vectors last.
  void begin(std::ostream& out, const std::string& scope, const std::vector<std::string>& names,
             const std::string& date, const std::string& version, const std::vector<vcd_vector>& vectors = {});
  // Writes time step t; values holds one value per one-bit wire, in wire
  // order, then the bits of each vector, high first.
  void step(std::int64_t time, const int* values);

 private:
  std::ostream* out_ = nullptr;
  std::vector<std::string> ids_;
  std::vector<char> last_;
  std::vector<vcd_vector> vectors_;
  std::vector<std::string> vector_ids_, vector_last_;
  bool dumped_ = false;
};
