// Value Change Dump of a run, laid out for a waveform viewer: a header with
// a clock wire and then one wire per signal in one scope, and one time step
// per reaction holding the values that changed (every value at the first
// step, inside $dumpvars). Values 0 and 1 are written as such, anything
// else as x. A circuit whose reaction is a step of time (its clocks are
// inputs) has no clock wire of ours: reaction N is at N ns, nothing
// between.
//
// Reaction N lasts from N ns to N+1 ns, so that a viewer's time reads as the
// reaction number: its values and the clock's rise at N ns, the clock's fall
// at N ns + 500 ps. Dump times are whole numbers of the timescale, whose
// figure can only be 1, 10 or 100: 100 ps is the coarsest that holds the
// half, so reaction N is written at #10N. The registers change with the
// rise, as a register clocked on that edge does in a simulated design.
// Wires of several bits (buses) follow the one-bit wires, their values
// written "b01x0 ID".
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
  // Time units (of the timescale) per reaction.
  static constexpr std::int64_t units_per_reaction = 10;

  // Writes the header: the clock wire (none when clock is ""), then the
  // given wires in that order, the vectors last.
  void begin(std::ostream& out, const std::string& scope, const std::string& clock,
             const std::vector<std::string>& names, const std::string& date, const std::string& version,
             const std::vector<vcd_vector>& vectors = {});
  // Writes reaction number reaction: the clock's rise with the values (one
  // per one-bit wire, in wire order, then the bits of each vector, high
  // first), then its fall half a reaction later.
  void step(std::int64_t reaction, const int* values);
  // Writes the clock's last rise at the start of reaction number reaction,
  // with the values it would start from; no step may follow.
  void last(std::int64_t reaction, const int* values);

 private:
  void rise(std::int64_t reaction, const int* values);

  std::ostream* out_ = nullptr;
  std::vector<std::string> ids_;  // the clock's first, if any
  bool clocked_ = true;
  std::vector<char> last_;
  std::vector<vcd_vector> vectors_;
  std::vector<std::string> vector_ids_, vector_last_;
  bool dumped_ = false;
};
