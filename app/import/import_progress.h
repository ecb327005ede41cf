// What the importer tells while it works: on a terminal, one line redrawn
// in place with the stage under way (the yosys pass, from its log) and the
// time spent, erased before any message and at the end; and, on a terminal
// or when asked for, how long each stage took. Off a terminal nothing is
// drawn, so standard error holds the messages alone.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class import_progress {
 public:
  // line: draw the line (standard error is a terminal); timed: the
  // summary will be asked for.
  import_progress(bool line, bool timed) : line_(line), timed_(timed), stage_start_(clock::now()) {}
  ~import_progress() { erase(); }
  import_progress(const import_progress&) = delete;
  import_progress& operator=(const import_progress&) = delete;

  // Whether yosys's passes are wanted: its log is only worth reading then.
  bool wants_passes() const { return line_ || timed_; }
  // A new stage ("yosys", "import"); the one before it ends now.
  void stage(const std::string& name);
  // A header of yosys's log: the pass under way ("2.6.2. Executing
  // OPT_MERGE pass (detect identical cells)."). ABC's passes are timed on
  // their own.
  void pass(const std::string& header);
  // Redraws the line when the time shown has changed.
  void tick();
  // A message line for standard error, written with the line out of its way.
  void message(const std::string& text);
  // Takes the line away; the next tick draws it again.
  void erase();
  // "yosys 8.1 s (ABC 3.2 s of it), import 0.4 s": the stages so far, the
  // one under way ended now.
  std::string summary();

 private:
  using clock = std::chrono::steady_clock;
  void draw();
  double seconds_since(clock::time_point t) const;

  bool line_;
  bool timed_;
  bool shown_ = false;
  std::string stage_;
  std::string pass_;
  clock::time_point stage_start_;
  clock::time_point last_draw_{};
  std::vector<std::pair<std::string, double>> stages_;  // ended, in order
  // ABC: the time inside its passes, and the number of the pass under way
  // ("2.9."; empty when none) with its start.
  double abc_seconds_ = 0;
  std::string abc_number_;
  clock::time_point abc_start_;
};
