/*
 * Accumulates, per slot, four flags from successive state pictures passed to record. Then it
 * writes bus summaries, one line per signal, and a closing share. The flags live in seen_ and the
 * previous values in last_; record must be called after each reaction, before write.
 */
#include "app/run/toggle_coverage.h"

#include <cstdio>

#include "app/run/signal_table.h"

// last_ starts at 2, unknown, so no edge is seen from before the first record.
toggle_coverage::toggle_coverage(const signal_table& table, const std::vector<bus>& buses)
    : table_(table),
      buses_(buses),
      seen_(static_cast<std::size_t>(table.size()), 0),
      last_(static_cast<std::size_t>(table.size()), 2) {}

void toggle_coverage::record(const int* values) {
  for (std::size_t k = 0; k < seen_.size(); ++k) {
    const int v = values[k];
    unsigned char s = seen_[k];
    // A value of 2 sets no flag and, stored in last_, prevents an edge into the next reaction.
    if (v == 0) s |= seen0;
    if (v == 1) s |= seen1;
    // An edge needs a previous recorded value.
    if (!first_ && last_[k] == 0 && v == 1) s |= rose;
    if (!first_ && last_[k] == 1 && v == 0) s |= fell;
    seen_[k] = s;
    last_[k] = v;
  }
  first_ = false;
}

std::string toggle_coverage::write(std::ostream& out) const {
  out << "# quillet-run toggle coverage: signal, then seen 0, seen 1, rose, fell (a bus: how many of its "
         "bits)\n";
  const slot_span registers = table_.layout().registers(), outputs = table_.layout().outputs();
  for (const bus& b : buses_) {
    int counts[4] = {0, 0, 0, 0};
    for (int slot : b.slots)
      for (int f = 0; f < 4; ++f)
        if (slot >= 0 && (seen_[static_cast<std::size_t>(slot)] & (1 << f)) != 0) ++counts[f];
    out << class_word(static_cast<signal_class>(b.group)) << ' ' << b.name();
    for (int c : counts) out << ' ' << c << '/' << b.width();
    out << '\n';
  }
  std::int64_t bits = 0, toggled = 0;
  for (int slot = 0; slot < table_.size(); ++slot) {
    const unsigned char s = seen_[static_cast<std::size_t>(slot)];
    const signal_class c = table_.class_of(slot);
    if (c == signal_class::next_state) continue;
    out << class_word(c) << ' ' << table_.name(slot);
    for (unsigned char f : {seen0, seen1, rose, fell}) out << ((s & f) != 0 ? " yes" : " no");
    out << '\n';
    // Only register and output slots enter the share, and one counts as toggled only with both
    // rose and fell.
    if (registers.contains(slot) || outputs.contains(slot)) {
      ++bits;
      if ((s & (rose | fell)) == (rose | fell)) ++toggled;
    }
  }
  char share[32];
  std::snprintf(share, sizeof share, "%.1f%%",
                bits == 0 ? 100.0 : 100.0 * static_cast<double>(toggled) / static_cast<double>(bits));
  std::string closing = "toggle coverage: " + std::to_string(toggled) + " of " + std::to_string(bits) +
                        " register and output bits rose and fell (" + share + ")";
  out << "# " << closing << '\n';
  return closing;
}
