// Buses: the signals that were the bits base[i] of one vector in the
// original design, grouped so that a person reads them as one value, most
// significant bit first. The groups come from the importer's name map when
// there is one (its ".bus base[hi:lo] ours..." lines), otherwise from names
// of the form base_i_. Only signals of one class form a bus: an output and
// a register that share their names make two buses. A bit keeps its own
// name and slot; grouping adds names, it takes none away. The map's
// ".alias" lines, and its lines for renamed signals, give one-bit
// signals further names: they are kept as buses of one bit marked single.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a bus's slot may be besides a slot of the circuit.
constexpr int missing_bit = -1, constant_0 = -2, constant_1 = -3;

// The value of a bus's bit: values[slot], a constant, or 2 (unknown).
inline int bus_bit_value(int slot, const int* values) {
  return slot >= 0 ? values[slot] : slot == constant_0 ? 0 : slot == constant_1 ? 1 : 2;
}

struct bus {
  std::string base;
  // Indices of the original design: high that of the most significant bit,
  // below low in a vector declared [0:7].
  long high = 0, low = 0;
  int group = 0;  // the class its bits belong to
  // One slot per index from high down to low; missing_bit for a bit the
  // circuit lacks (the map's "-", or a gap in the indices), always
  // unknown; constant_0 or constant_1 for a bit that is a constant.
  std::vector<int> slots;
  // A further name of one signal ("msb" for the register dout_7_), not a
  // vector: named without indices.
  bool single = false;

  int width() const { return static_cast<int>(slots.size()); }
  // "q[7:0]", as headings and the waveform name it; base alone if single.
  std::string name() const;
  // The slot of the bit base[index], or false when the bus has no such
  // index (a single one has none).
  bool bit_at(long index, int& slot) const;
};

// The signals a bus may be built from: names[slot], and group[slot] the
// class of the slot (slots of different groups never share a bus). The
// views must outlive nothing: the builders copy what they keep.
struct bus_signals {
  std::vector<std::string_view> names;
  std::vector<int> groups;
  // Per slot, when a bit of a bus has no signal of the bus's group, one of
  // the same timing stands for it (a register and its next state carry the
  // value after the clock edge, the other classes the value during the
  // reaction). Empty: groups only.
  std::vector<int> timings;
};

// A name of a map's ".bus" line that no signal has, and the line that
// first names it.
struct unknown_map_name {
  long line;
  std::string name;
};

// The buses of a name map's text, in the order of its ".bus" lines, one
// per group holding any of the line's bits (a bit that names several
// signals takes the first of the group, else the first of the group's
// timing; a bit none of whose names has either is missing; two groups
// that come to the same slots make one bus). Then the one-bit names of its
// ".alias" lines and of its lines for renamed signals, in the same way.
// Names that a tool invented make no bus. Every other line is left alone;
// a ".bus" line that cannot be read, or that gives a base an earlier line
// gave, is reported in bad_lines ("LINE: reason") and skipped. The names of
// bits that no signal has ("-" and constants excepted) are put in unknown,
// each once; the bits that the map itself gives as "-" are added to
// unsignalled as base[index].
std::vector<bus> buses_from_map(std::string_view map_text, const bus_signals& signals,
                                std::vector<std::string>& bad_lines, std::vector<unknown_map_name>& unknown,
                                std::vector<std::string>* unsignalled = nullptr);

// The buses formed by names base_i_ (i a decimal index without leading
// zeros), per group and base, in order of their first slot. A bus needs
// two bits at least, since a lone name_0_ is as likely a plain name; it
// spans its lowest to its highest index, a gap in between being missing
// bits, unless the gaps outnumber the bits (then the names are no bus).
std::vector<bus> buses_from_names(const bus_signals& signals);

// The name of a map's ".clock NAME" line, the design's clock; "" when
// there is none.
std::string clock_from_map(std::string_view map_text);
// Every ".clock NAME" line's name, in order.
std::vector<std::string> clocks_from_map(std::string_view map_text);

enum class radix { hex, bin, dec, sdec };

// "hex", "bin", "dec" or "sdec"; false for anything else.
bool parse_radix(const std::string& text, radix& r);
// Its name, as parse_radix reads it.
const char* radix_name(radix r);

// A bus's value, values[i] being the bit of slot i of the bus (high bit
// first; 0, 1, anything else unknown): bin one character a bit, hex one
// digit per four bits from the low end ('x' for a digit with any unknown
// bit), dec the unsigned number, sdec the two's-complement one ("-1" for
// all ones); either "x" when any bit is unknown.
std::string bus_value(const int* values, int width, radix r);
