// A Value Change Dump being recorded: the file (written under a temporary
// name and renamed when complete), the wires (a clock, then the signals
// recorded, as waveform_signals chooses them) and where each wire's value
// is read. Reaction N
// is written at the time of reaction N, whenever the recording started: its
// inputs, the registers it started from, and the outputs and locals it
// computed.
#pragma once
#include <string>
#include <vector>

#include "app/run/staged_file.h"
#include "app/run/vcd_writer.h"
#include "app/run/waveform_signals.h"

class reaction_driver;

class waveform {
 public:
  // Creates the file's temporary; "" or the reason it cannot be.
  std::string open(const std::string& path);
  // Writes the header: a top scope named model holding the signals. The
  // clock wire is named clock, or when a signal of the top scope has that
  // name, clock followed by as many '_' as it takes to be a name none has.
  void begin(const std::vector<recorded_signal>& signals, const std::string& model, const std::string& clock,
             const std::string& version);
  // Records the reaction the driver has just computed.
  void record(const reaction_driver& s);
  // A last step, at the time of the next reaction, with the registers the
  // recording ended in, then the file is made complete; "" or the reason it
  // could not be.
  std::string finish(const reaction_driver& s);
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
};
