// Value Change Dump of a run, laid out for a waveform viewer: a header with
// a clock wire and then one wire per signal, in the top scope or in scopes
// nested inside it (the design's hierarchy), and one time step
// per reaction holding the values that changed (every value at the first
// step, inside $dumpvars). Values 0 and 1 are written as such, anything
// else as x.
//
// Reaction N lasts from N ns to N+1 ns, so that a viewer's time reads as the
// reaction number: its values and the clock's rise at N ns, the clock's fall
// at N ns + 500 ps. Dump times are whole numbers of the timescale, whose
// figure can only be 1, 10 or 100: 100 ps is the coarsest that holds the
// half, so reaction N is written at #10N. The registers change with the
// rise, as a register clocked on that edge does in a simulated design.
// Wires of several bits (buses) follow the one-bit wires, their values
// written "b01x0 ID". A circuit whose reaction is a step of time (its
// clocks are inputs) has no clock wire of ours: reaction N is at N ns,
// nothing between.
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

// A wire anywhere in the tree: in the scopes named, outermost first, below
// the top scope (none: in the top scope). A range makes it a vector, its
// values written "b01x0 ID", even with one bit.
struct vcd_variable {
  std::vector<std::string> scopes;
  std::string name;
  std::string range;  // "" for a one-bit wire
  int width = 1;
};

class vcd_writer {
 public:
  // Time units (of the timescale) per reaction.
  static constexpr std::int64_t units_per_reaction = 10;

  // Writes the header: the clock wire in the top scope (none when clock
  // is ""), then the given
  // wires. A scope holds its wires and inner scopes in the order of their
  // first appearance in the list, so that wires given apart in one scope
  // are declared together.
  void begin(std::ostream& out, const std::string& scope, const std::string& clock,
             const std::vector<vcd_variable>& variables, const std::string& date, const std::string& version);
  // The same in one scope: the one-bit wires named, then the vectors.
  void begin(std::ostream& out, const std::string& scope, const std::string& clock,
             const std::vector<std::string>& names, const std::string& date, const std::string& version,
             const std::vector<vcd_vector>& vectors = {});
  // Writes reaction number reaction: the clock's rise with the values (the
  // bits of each wire in the order given, a vector's high first), then its
  // fall half a reaction later.
  void step(std::int64_t reaction, const int* values);
  // Writes the clock's last rise at the start of reaction number reaction,
  // with the values it would start from; no step may follow.
  void last(std::int64_t reaction, const int* values);

 private:
  void rise(std::int64_t reaction, const int* values);

  void declare(const std::vector<vcd_variable>& variables);

  std::ostream* out_ = nullptr;
  std::string clock_id_;
  bool clocked_ = true;  // a clock wire of ours is written
  // Per wire: its identifier, its width, whether it is written as a vector,
  // and its last value written (a one-bit wire's as a character).
  struct wire {
    std::string id;
    int width;
    bool is_vector;
    char last_bit;
    std::string last;
  };
  std::vector<wire> wires_;
  bool dumped_ = false;
};
