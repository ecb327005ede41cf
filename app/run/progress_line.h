// The one-line progress indicator of a long run on a terminal: reactions
// done, reactions per second and the time left, redrawn in place a few
// times a second and erased at the end. It shows nothing unless standard
// error is a terminal that standard output does not also write to (the
// output lines would run through it), and nothing for a run that ends
// within about a second.
#pragma once
#include <chrono>
#include <cstdint>

class progress_line {
 public:
  // total: the reactions the run will make.
  explicit progress_line(std::int64_t total);
  ~progress_line() { erase(); }
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;

  // Called after every reaction; looks at the clock only now and then.
  void done(std::int64_t reactions) {
    if (enabled_ && --countdown_ <= 0) tick(reactions);
  }
  // Takes the line away (before other text goes to standard error, and at
  // the end); the next tick draws it again.
  void erase();

 private:
  void tick(std::int64_t reactions);

  using clock = std::chrono::steady_clock;
  bool enabled_ = false;
  bool shown_ = false;
  std::int64_t total_;
  std::int64_t countdown_ = 1;
  std::int64_t stride_ = 1;  // reactions between two looks at the clock
  clock::time_point start_;
  clock::time_point last_draw_;
};
