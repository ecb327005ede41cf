// What a reset leaves unknown: the registers still unknown when a chosen
// reaction starts (by default the first after the reset's --hold), each
// with the reaction after which it was first known, or never, and why it
// is unknown then. A run shows it the state after every reaction, and the
// initial state as reaction 0, and writes the report at its end.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/run/buses.h"

struct checked_circuit;
class signal_table;

class reset_report {
 public:
  // at: the reaction (from 1) whose starting state is reported.
  reset_report(const checked_circuit& circuit, const signal_table& table, const std::vector<bus>& buses,
               std::int64_t at);

  // After reaction number reaction (from 1; 0 for the initial state, with
  // values null): state the registers it left, values every slot's value
  // after it.
  void after(std::int64_t reaction, const int* state, const int* values);

  // Whether the reset's end was reached and some register was unknown then.
  bool left_unknown() const { return reached_ && !unknown_at_end_.empty(); }
  // The report: a count, the unknown registers (buses as words) at most
  // listed, each with its first known reaction and why; every unknown
  // register's name one a line into file when one is given.
  void write(std::ostream& out, std::ostream* file, std::size_t listed = 20) const;

 private:
  const checked_circuit& circuit_;
  const signal_table& table_;
  const std::vector<bus>& buses_;
  const std::int64_t at_;
  bool reached_ = false;
  std::vector<std::int64_t> first_known_;  // per register, -1 while never
  std::vector<int> unknown_at_end_;        // registers (in register order)
  std::vector<std::string> why_;           // for each of unknown_at_end_
  std::int64_t known_at_end_ = 0;
};
