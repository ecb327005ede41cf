// Value Change Dump of a run: a header with one wire per signal in one
// scope, then one time step per reaction holding the values that changed
// (every value at the first step, inside $dumpvars). Values 0 and 1 are
// written as such, anything else as x.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The short identifier code of signal number index: printable characters
// '!' to '~', in base 94, least significant first.
std::string vcd_identifier(std::size_t index);

class vcd_writer {
 public:
  // Writes the header for the given wires, in that order.
  void begin(std::ostream& out, const std::string& scope, const std::vector<std::string>& names,
             const std::string& date, const std::string& version);
  // Writes time step t; values holds one value per wire, in wire order.
  void step(std::int64_t time, const int* values);

 private:
  std::ostream* out_ = nullptr;
  std::vector<std::string> ids_;
  std::vector<char> last_;
  bool dumped_ = false;
};
