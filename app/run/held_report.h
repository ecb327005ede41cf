// What the reader and the checks write on standard error while quillet-run
// loads a circuit: the window program's texts, where a refusal comes with
// the grammar's token names or the loop's dump of every equation. The run
// says first where the fault is, in the located lines, and gives that
// report only on request (--verbose) and at the end of the trace log.
//
// The report stands in for std::cerr's buffer while the circuit loads. It
// lives until the program ends: a refusal ends the program from inside
// the reader, with the report still in place.
#pragma once
#include <ostream>
#include <streambuf>
#include <string>

class held_report : public std::streambuf {
 public:
  // Takes std::cerr's buffer, holding what is written there. verbose: the
  // report of a refusal goes to standard error as well.
  explicit held_report(bool verbose);
  held_report(const held_report&) = delete;
  held_report& operator=(const held_report&) = delete;

  // Standard error itself, past the report: the located lines and the
  // reader's progress lines go there as they come.
  std::ostream& standard_error() { return standard_error_; }

  // The circuit was read: what was held (the reader's warnings) goes to
  // standard error, and so does what follows, as it comes.
  void pass();
  // From here on, hold again (the checks' report of a loop).
  void hold();
  // The load is refused: what was held, and what follows until the program
  // ends, is its report, written to standard error with --verbose and to
  // trace_log when there is one. Several refusals may end one reading: the
  // first one decides.
  void refused(std::ostream* trace_log);
  // A report that ends nothing (the list of signals nothing defines):
  // written to standard error with --verbose, else dropped.
  void note(const std::string& text);
  // The load is over: std::cerr gets its own buffer back, and what was
  // held, if anything, goes to standard error.
  void restore();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  enum class mode { holding, passing, reporting };
  void send(const char* s, std::streamsize n);
  // At a stop with nothing located (a fault of the scanner, say), what is
  // held is all that tells why: it goes to standard error.
  static void show_held(void* report);

  std::streambuf* const error_buffer_;  // std::cerr's own
  std::ostream standard_error_;
  const bool verbose_;
  mode mode_ = mode::holding;
  std::string held_;
  std::ostream* trace_log_ = nullptr;
  bool trace_line_due_ = false;
};
