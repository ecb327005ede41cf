// A Value Change Dump being recorded: the file (written under a temporary
// name and renamed when complete), the wires (inputs, outputs, registers,
// locals, each name once; then the buses of those classes, each name once)
// and where each wire's value is read. Time t is
// reaction t counted from the start of the recording: its inputs, the
// registers it started from, and the outputs and locals it computed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/run/buses.h"
#include "app/run/staged_file.h"
#include "app/run/vcd_writer.h"

class b_automaton;
class simulation;

class waveform {
 public:
  // Creates the file's temporary; "" or the reason it cannot be.
  std::string open(const std::string& path);
  // Writes the header: one scope named model. buses belong to the
  // automaton's signals, their group being the class (signal_class).
  void begin(const b_automaton& automaton, const std::string& model, const std::string& version,
             const std::vector<bus>& buses = {});
  // Records the reaction the simulation has just computed.
  void record(const simulation& s);
  // A last step with the registers the recording ended in, then the file is
  // made complete; "" or the reason it could not be.
  std::string finish(const simulation& s);
  void abandon() { file_.abandon(); }
  // The first failed write, as "cannot write PATH: reason", or "".
  std::string error() const { return file_.error() != 0 ? file_.error_text() : std::string(); }

 private:
  // A bit of a wire: a one-bit wire, or one bit of a bus (slot -1 for a
  // bit the circuit lacks, always unknown).
  struct wire {
    int slot;
    bool is_register;
  };
  staged_file file_;
  vcd_writer vcd_;
  std::vector<wire> wires_;
  std::vector<int> sample_;
  std::int64_t time_ = 0;
};
