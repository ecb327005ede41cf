// The clocks of a circuit imported --timed, driven for the user. In such a
// circuit a reaction is one step of time and every clock an input; each
// clock the name map names (".clock NAME" of an input) gets a square wave
// counted in reactions: low for the first half of each period (rounded
// up), high for the rest, the whole wave delayed by its phase. Period 2,
// phase 0: low in reaction 1, high in reaction 2 (a rising edge), and so
// on. A value given for the clock (a column of the vectors, --set, --hold,
// the session's set) wins for that reaction.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct clock_wave {
  int input = 0;  // the input's index
  std::int64_t period = 2;
  std::int64_t phase = 0;
};

// --clock NAME=PERIOD[:PHASE] as written.
struct clock_setting {
  std::string name;
  std::int64_t period = 2;
  std::int64_t phase = 0;
};

// "" or why text is no NAME=PERIOD[:PHASE] (a period of 2 or more, a
// phase of 0 or more).
std::string parse_clock_setting(const std::string& text, clock_setting& setting);

// The value of a clock in reaction number reaction (from 0).
inline unsigned char clock_value(const clock_wave& wave, std::int64_t reaction) {
  std::int64_t at = (reaction - wave.phase) % wave.period;
  if (at < 0) at += wave.period;
  return at >= (wave.period + 1) / 2 ? 1 : 0;
}

// The inputs (inputs[i] the name of input i) that the map's ".clock" lines
// name (map_text), each with its wave: period 2 and phase 0 unless a
// setting names it. "" or why a setting is refused (a name that is no
// clock input).
std::string clock_waves(const std::vector<std::string>& inputs, const std::string& map_text,
                        const std::vector<clock_setting>& settings, std::vector<clock_wave>& waves);
