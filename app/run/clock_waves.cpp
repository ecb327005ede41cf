/*
 * Parses --clock settings and builds the clock waves of a timed circuit. clock_waves takes the
 * names from the map's .clock lines, keeps each name that is an input and has not already been
 * taken, and gives it period 2 and phase 0. Each setting then overrides its clock's period and
 * phase, or the whole call is refused with a message. Settings are expected to have passed
 * parse_clock_setting first, so their periods are 2 or more and their phases 0 or more.
 */
#include "app/run/clock_waves.h"

#include <algorithm>
#include <charconv>

#include "app/run/buses.h"

namespace {

// from_chars must consume the whole text, so "4x" is refused, and so is empty text. A leading
// minus parses, and the callers' range checks catch it.
bool read_count(const std::string& text, std::int64_t& value) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end && !text.empty();
}

}  // namespace

std::string parse_clock_setting(const std::string& text, clock_setting& setting) {
  const std::size_t equals = text.find('=');
  const std::string refused = "--clock takes NAME=PERIOD[:PHASE] (in reactions, a period of 2 or more), not ";
  // equals == 0 refuses an empty name, as in "=4".
  if (equals == std::string::npos || equals == 0) return refused + text;
  setting.name = text.substr(0, equals);
  const std::string wave = text.substr(equals + 1);
  const std::size_t colon = wave.find(':');
  // The phase is cleared so that a setting without ":PHASE" gets 0 even if it held an earlier
  // value; with no colon, substr(0, npos) takes the whole wave.
  setting.phase = 0;
  // "clk=4:1" gives name "clk", period 4 and phase 1; "clk=1" is refused because its period is
  // below 2.
  if (!read_count(wave.substr(0, colon), setting.period) || setting.period < 2) return refused + text;
  if (colon != std::string::npos && (!read_count(wave.substr(colon + 1), setting.phase) || setting.phase < 0))
    return refused + text;
  return "";
}

std::string clock_waves(const std::vector<std::string>& inputs, const std::string& map_text,
                        const std::vector<clock_setting>& settings, std::vector<clock_wave>& waves) {
  waves.clear();
  std::vector<std::string> names;
  for (const std::string& name : clocks_from_map(map_text)) {
    const auto input = std::find(inputs.begin(), inputs.end(), name);
    // names and waves grow together, so names[k] is always the clock of waves[k].
    if (input == inputs.end() || std::find(names.begin(), names.end(), name) != names.end()) continue;
    waves.push_back({static_cast<int>(input - inputs.begin()), 2, 0});
    names.push_back(name);
  }
  for (const clock_setting& s : settings) {
    std::size_t k = 0;
    while (k < names.size() && names[k] != s.name) ++k;
    if (k == names.size())
      return "--clock " + s.name + ": " +
             (names.empty() ? std::string("the circuit has no clock input (quillet-import --timed makes one)")
                            : "no clock of the circuit has this name");
    // A second setting for the same clock overwrites the first.
    waves[k].period = s.period;
    waves[k].phase = s.phase;
  }
  return "";
}
