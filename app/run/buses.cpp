/*
 * Turns a name map's text, or signal names of the form base_i_, into buses, and formats a bus's
 * bits as text. bus_maker indexes every signal name to its slots and, for each map line, splits
 * the named bits into one bus per class they touch. buses_from_map reads the map line by line,
 * takes vectors from ".bus" lines at once, and holds the one-bit names until every line has been
 * read. buses_from_names groups the underscore names by class and base instead. The radix
 * functions and bus_value render a bus's values for display.
 */
#include "app/run/buses.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "app/run/wide_decimal.h"
#include "blif/import/invented_names.h"

std::string bus::name() const {
  return single ? base : base + "[" + std::to_string(high) + ":" + std::to_string(low) + "]";
}

// slots runs from high down to low, so a descending bus uses high - index and an ascending one
// uses index - high: for q[7:0] index 5 is slots[2]; for a bus declared [0:7] (high 0, low 7) it
// is slots[5].
bool bus::bit_at(long index, int& slot) const {
  if (single || index > std::max(high, low) || index < std::min(high, low)) return false;
  slot = slots[static_cast<std::size_t>(high >= low ? high - index : index - high)];
  return true;
}

namespace {

// A decimal index without sign or leading zeros, small enough that a
// range of them stays a reasonable size.
bool read_index(std::string_view text, long& index) {
  // At most nine digits keeps the index below 10^9, so the running product cannot overflow a long,
  // and any range width stays small; "0" alone is accepted, "07" is not.
  if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return false;
  index = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    index = index * 10 + (c - '0');
  }
  return true;
}

// "base_12_" as ("base", 12).
bool underscore_bit(std::string_view name, std::string_view& base, long& index) {
  if (name.size() < 4 || name.back() != '_') return false;
  // The search starts at size - 2 to step past the closing underscore: in "dout_7_" it finds the
  // '_' at 4, reads "7" and leaves base "dout"; open == 0 would leave an empty base.
  const std::size_t open = name.rfind('_', name.size() - 2);
  if (open == std::string_view::npos || open == 0) return false;
  if (!read_index(name.substr(open + 1, name.size() - open - 2), index)) return false;
  base = name.substr(0, open);
  return true;
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// "base[hi:lo]", or "base[lo:hi]" for a vector declared [0:7].
bool read_range(std::string_view word, std::string& base, long& high, long& low) {
  const std::size_t open = word.rfind('[');
  const std::size_t colon = word.rfind(':');
  // colon < open means the last colon lies before the bracket, so there is no "hi:lo" inside it.
  // For "q[7:0]" open is 1 and colon is 3, which reads high 7 and low 0.
  if (open == std::string_view::npos || open == 0 || word.back() != ']' || colon == std::string_view::npos ||
      colon < open)
    return false;
  if (!read_index(word.substr(open + 1, colon - open - 1), high) ||
      !read_index(word.substr(colon + 1, word.size() - colon - 2), low))
    return false;
  base = std::string(word.substr(0, open));
  return true;
}

}  // namespace

namespace {

// The buses one map line makes from its bits (each "-", "0", "1" or
// names separated by ','), as buses_from_map says.
class bus_maker {
 public:
  // The keys are views into signals.names, so the signals must outlive the maker.
  explicit bus_maker(const bus_signals& signals) : signals_(signals) {
    for (std::size_t slot = 0; slot < signals.names.size(); ++slot)
      slots_of_[signals.names[slot]].push_back(static_cast<int>(slot));
  }

  void add(const bus& shape, const std::vector<std::string_view>& bits, std::vector<bus>& buses) const {
    // One bus per group that holds any bit, in the order the groups first
    // appear among the bits.
    std::vector<std::pair<int, int>> groups;  // (group, its timing)
    // The first pass only finds the classes; each class keeps the timing of the slot that first
    // brought it in, which slot_in later uses as the fallback.
    for (std::string_view bit : bits)
      for_each_name(bit, [&](int slot) {
        const int g = signals_.groups[static_cast<std::size_t>(slot)];
        if (std::none_of(groups.begin(), groups.end(), [g](const auto& known) { return known.first == g; }))
          groups.emplace_back(g, timing(slot));
      });
    const std::size_t first = buses.size();
    for (const auto& [g, g_timing] : groups) {
      bus b = shape;
      b.group = g;
      b.slots.clear();
      for (std::string_view bit : bits) b.slots.push_back(slot_in(bit, g, g_timing));
      // Only buses added by this call are compared, so two classes whose bits resolve to the same
      // slots (such as through timing fallbacks) give one bus, while an equal bus from another
      // line is kept.
      const bool again = std::any_of(buses.begin() + static_cast<std::ptrdiff_t>(first), buses.end(),
                                     [&](const bus& other) { return other.slots == b.slots; });
      if (!again) buses.push_back(std::move(b));
    }
  }

  // The names among bits that no signal has, each put in unknown once
  // (reported holds those put so far).
  void note_unknown(const std::vector<std::string_view>& bits, long line,
                    std::unordered_set<std::string_view>& reported,
                    std::vector<unknown_map_name>& unknown) const {
    for (std::string_view bit : bits) {
      if (bit == "-" || bit == "0" || bit == "1") continue;
      std::size_t start = 0;
      // Using <= lets the piece after the last comma be checked; end becomes bit.size() there, so
      // start passes the size and the loop ends.
      while (start <= bit.size()) {
        const std::size_t end = std::min(bit.find(',', start), bit.size());
        const std::string_view name = bit.substr(start, end - start);
        // reported holds views into the map text; the copy put in unknown outlives it.
        if (slots_of_.find(name) == slots_of_.end() && reported.insert(name).second)
          unknown.push_back({line, std::string(name)});
        start = end + 1;
      }
    }
  }

 private:
  template <class visit>
  void for_each_name(std::string_view bit, visit v) const {
    if (bit == "-" || bit == "0" || bit == "1") return;
    std::size_t start = 0;
    while (start <= bit.size()) {
      const std::size_t end = std::min(bit.find(',', start), bit.size());
      const auto it = slots_of_.find(bit.substr(start, end - start));
      if (it != slots_of_.end())
        for (int slot : it->second) v(slot);
      start = end + 1;
    }
  }

  int timing(int slot) const {
    // Without timings each class is its own timing, so the fallback in slot_in finds the same slot
    // as the class match.
    return signals_.timings.empty() ? signals_.groups[static_cast<std::size_t>(slot)]
                                    : signals_.timings[static_cast<std::size_t>(slot)];
  }

  // The bit's slot in group g: its first name of the group, else its first
  // of the group's timing.
  int slot_in(std::string_view bit, int g, int group_timing) const {
    if (bit == "0") return constant_0;
    if (bit == "1") return constant_1;
    // "-", or a bit none of whose names has the class or its timing, stays missing_bit; a name in
    // the class wins over an earlier name that only shares the timing.
    int own = missing_bit, timed = missing_bit;
    for_each_name(bit, [&](int slot) {
      if (own == missing_bit && signals_.groups[static_cast<std::size_t>(slot)] == g) own = slot;
      if (timed == missing_bit && timing(slot) == group_timing) timed = slot;
    });
    return own != missing_bit ? own : timed;
  }

  const bus_signals& signals_;
  // Name to slots: a name may stand in several classes.
  std::unordered_map<std::string_view, std::vector<int>> slots_of_;
};

}  // namespace

std::vector<bus> buses_from_map(std::string_view text, const bus_signals& signals,
                                std::vector<std::string>& bad_lines, std::vector<unknown_map_name>& unknown,
                                std::vector<std::string>* unsignalled) {
  const bus_maker maker(signals);
  std::vector<bus> buses;
  std::unordered_map<std::string, long> base_line;  // a bus's base, its first line
  std::unordered_set<std::string_view> reported;
  // (name, bit) of the one-bit names, made into buses after the vectors so
  // that a vector's bit is found as such first.
  std::vector<std::pair<std::string_view, std::string_view>> singles;
  std::size_t start = 0;
  // start moves past the newline, so a last line without one is still read and a final newline
  // adds no empty line.
  for (int line_number = 1; start < text.size(); ++line_number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> words = words_of(text.substr(start, end - start));
    start = end + 1;
    if (words.empty() || words[0][0] == '#') continue;
    if (words[0] == ".alias" && words.size() == 3) {
      // In ".alias NAME BIT" the further name is words[1] and the signal words[2]; in a
      // renamed-signal line the order is reversed (our name first, the original second).
      if (!is_invented_name(words[1])) singles.emplace_back(words[1], words[2]);
      continue;
    }
    // "OURS ORIGINAL": the original name of a renamed signal, unless it is
    // a bit of a vector (found through the vector) or a tool's own.
    if (words[0][0] != '.' && words.size() == 2) {
      if (words[1].back() != ']' && !is_invented_name(words[1])) singles.emplace_back(words[1], words[0]);
      continue;
    }
    if (words[0] != ".bus") continue;
    bus shape;
    if (words.size() < 2 || !read_range(words[1], shape.base, shape.high, shape.low)) {
      bad_lines.push_back(std::to_string(line_number) + ": a .bus line needs BASE[HI:LO]");
      continue;
    }
    // For q[7:0] the width is 8, so the line needs ten words: ".bus", the range and eight bits.
    const auto width = static_cast<std::size_t>(std::abs(shape.high - shape.low) + 1);
    if (words.size() != width + 2) {
      bad_lines.push_back(std::to_string(line_number) + ": " + std::to_string(words.size() - 2) +
                          (words.size() == 3 ? " bit named where " : " bits named where ") +
                          std::string(words[1]) + " has " + std::to_string(width));
      continue;
    }
    // The base is claimed here, before the invented-name check, so a later line reusing an
    // invented base is still reported as given again.
    if (const auto [first, added] = base_line.try_emplace(shape.base, line_number); !added) {
      bad_lines.push_back(std::to_string(line_number) + ": bus " + shape.base +
                          " given again (first on line " + std::to_string(first->second) + ")");
      continue;
    }
    const std::vector<std::string_view> bits(words.begin() + 2, words.end());
    // Unknown names are noted even on a line whose base was invented and that makes no bus.
    maker.note_unknown(bits, line_number, reported, unknown);
    if (is_invented_name(shape.base)) continue;
    if (unsignalled != nullptr)
      for (std::size_t i = 0; i < width; ++i)
        if (bits[i] == "-")
          unsignalled->push_back(
              shape.base + "[" +
              std::to_string(shape.high >= shape.low ? shape.high - long(i) : shape.high + long(i)) + "]");
    maker.add(shape, bits, buses);
  }
  // Singles are added last, so a name whose signal is already a vector's bit still gets its own
  // one-bit bus, after all vectors.
  for (const auto& [name, bit] : singles) {
    bus shape;
    shape.base = std::string(name);
    shape.single = true;
    maker.add(shape, {bit}, buses);
  }
  return buses;
}

std::vector<std::string> clocks_from_map(std::string_view text) {
  std::vector<std::string> clocks;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> words = words_of(text.substr(start, end - start));
    start = end + 1;
    if (words.size() == 2 && words[0] == ".clock") clocks.emplace_back(words[1]);
  }
  return clocks;
}

std::string clock_from_map(std::string_view text) {
  const std::vector<std::string> clocks = clocks_from_map(text);
  return clocks.empty() ? "" : clocks.front();
}

std::vector<bus> buses_from_names(const bus_signals& signals) {
  struct bits {
    int first_slot;
    std::map<long, int> slot_at;  // index to slot
  };
  std::map<std::pair<int, std::string_view>, bits> found;
  for (std::size_t slot = 0; slot < signals.names.size(); ++slot) {
    std::string_view base;
    long index = 0;
    if (!underscore_bit(signals.names[slot], base, index) || is_invented_name(base)) continue;
    // try_emplace sets first_slot only for the first name of a (class, base); emplace keeps the
    // first slot when an index repeats.
    const auto it = found.try_emplace({signals.groups[slot], base}, bits{static_cast<int>(slot), {}}).first;
    it->second.slot_at.emplace(index, static_cast<int>(slot));
  }
  std::vector<std::pair<int, bus>> ordered;
  for (const auto& [key, b] : found) {
    if (b.slot_at.size() < 2) continue;
    const long high = b.slot_at.rbegin()->first, low = b.slot_at.begin()->first;
    const auto span = static_cast<std::size_t>(high - low + 1);
    // span - size counts the gaps: indices 0, 1 and 5 give span 6 with 3 gaps, kept with three
    // missing bits; 0 and 9 give 8 gaps against 2 bits, and are dropped.
    if (span - b.slot_at.size() > b.slot_at.size()) continue;
    bus made;
    made.base = std::string(key.second);
    made.high = high;
    made.low = low;
    made.group = key.first;
    made.slots.assign(span, -1);
    for (const auto& [index, slot] : b.slot_at) made.slots[static_cast<std::size_t>(high - index)] = slot;
    ordered.emplace_back(b.first_slot, std::move(made));
  }
  // Each slot joins at most one key, so first slots differ and the unstable sort still gives one
  // order.
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<bus> buses;
  for (auto& [first, b] : ordered) buses.push_back(std::move(b));
  return buses;
}

bool parse_radix(const std::string& text, radix& r) {
  if (text == "hex")
    r = radix::hex;
  else if (text == "bin")
    r = radix::bin;
  else if (text == "dec")
    r = radix::dec;
  else if (text == "sdec")
    r = radix::sdec;
  else
    return false;
  return true;
}

const char* radix_name(radix r) {
  switch (r) {
    case radix::hex:
      return "hex";
    case radix::bin:
      return "bin";
    case radix::dec:
      return "dec";
    case radix::sdec:
      return "sdec";
  }
  // Reached only for a value outside the enumerators.
  return "hex";
}

std::string bus_value(const int* values, int width, radix r) {
  auto known = [&](int i) { return values[i] == 0 || values[i] == 1; };
  std::string text;
  switch (r) {
    case radix::bin:
      for (int i = 0; i < width; ++i) text.push_back(!known(i) ? 'x' : values[i] == 1 ? '1' : '0');
      return text;
    case radix::hex:
      // Digits from the low end, the top one holding what is left.
      for (int end = width; end > 0; end -= 4) {
        int digit = 0;
        bool unknown = false;
        for (int i = std::max(end - 4, 0); i < end; ++i) {
          unknown = unknown || !known(i);
          digit = digit * 2 + (values[i] == 1 ? 1 : 0);
        }
        text.push_back(unknown ? 'x' : "0123456789abcdef"[digit]);
      }
      std::reverse(text.begin(), text.end());
      return text;
    case radix::dec:
    case radix::sdec:
      break;
  }
  // dec and sdec give one "x" for the whole value as soon as any bit is unknown, since no digit
  // could be trusted.
  for (int i = 0; i < width; ++i)
    if (!known(i)) return "x";
  return decimal_text(values, width, r == radix::sdec);
}
