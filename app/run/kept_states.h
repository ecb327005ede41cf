// The reactions that kept their state because some value stayed unknown.
// A run says once, on standard error, which signal's value blocked the
// first of them and why, so that a circuit never freezes in silence; the
// batch run also counts them in a closing line (and its status says when
// every reaction kept its state, headless_run.h).
#pragma once
#include <cstdint>
#include <string>

struct checked_circuit;
struct unknown_cause;

// "S is unknown because ...": what an unknown signal's value comes from.
std::string unknown_explanation(const checked_circuit& circuit, const unknown_cause& cause);

class kept_states {
 public:
  explicit kept_states(const checked_circuit& circuit) : circuit_(circuit) {}

  // Counts a reaction that kept its state (number `reaction`, from 1; values:
  // the state array it left). For the first one, returns the line that
  // explains it, "quillet-run: reaction N kept its state: ...\n"; "" after.
  std::string kept(std::int64_t reaction, const int* values);
  std::int64_t count() const { return count_; }
  // The closing line, "quillet-run: reactions that kept their state: K of
  // N\n", or "" when none did.
  std::string closing_line(std::int64_t reactions) const;

 private:
  const checked_circuit& circuit_;
  std::int64_t count_ = 0;
};
