// The clocks quillet-run drives in a timed circuit: the waves, the
// --clock settings, and which inputs the map's .clock lines make clocks.
#include "app/run/clock_waves.h"

#include <gtest/gtest.h>

// Per the expected strings, each wave is low for period minus period/2 reactions, then high,
// delayed by phase: period 7, phase 2 gives 1100001110.
TEST(ClockWaves, SquareWavesInReactions) {
  struct wave_case {
    std::int64_t period, phase;
    const char* first_reactions;  // from reaction 0
  };
  const wave_case cases[] = {
      {2, 0, "0101010101"}, {2, 1, "1010101010"}, {3, 0, "0010010010"},
      {4, 0, "0011001100"}, {4, 3, "0110011001"}, {7, 2, "1100001110"},
  };
  for (const wave_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.period) + ":" + std::to_string(c.phase));
    std::string got;
    for (std::int64_t r = 0; r < 10; ++r)
      got += static_cast<char>('0' + clock_value({0, c.period, c.phase}, r));
    EXPECT_EQ(got, c.first_reactions);
  }
}

TEST(ClockWaves, SettingsAreReadAndChecked) {
  struct setting_case {
    const char* text;
    bool accepted;
    std::int64_t period, phase;
  };
  // A setting needs a name, a period of at least 2 and, after a colon, a phase that is not
  // negative; a period too large for the integer is refused.
  const setting_case cases[] = {
      {"clk=2", true, 2, 0},   {"wclk=14:3", true, 14, 3},
      {"clk=1", false, 0, 0},  {"clk=", false, 0, 0},
      {"=4", false, 0, 0},     {"clk=4:-1", false, 0, 0},
      {"clk=4:", false, 0, 0}, {"clk", false, 0, 0},
      {"clk=x", false, 0, 0},  {"clk=99999999999999999999", false, 0, 0},
  };
  for (const setting_case& c : cases) {
    SCOPED_TRACE(c.text);
    clock_setting s;
    const std::string refused = parse_clock_setting(c.text, s);
    // An empty message means the setting was accepted; otherwise the message is printed when the
    // expectation fails.
    EXPECT_EQ(refused.empty(), c.accepted) << refused;
    if (!c.accepted) continue;
    EXPECT_EQ(s.period, c.period);
    EXPECT_EQ(s.phase, c.phase);
  }
}

TEST(ClockWaves, TheMapsClockInputsAreDriven) {
  const std::vector<std::string> inputs = {"a", "rclk", "wclk"};
  std::vector<clock_wave> waves;
  // A clock the one-clock import took out is no input: it is not driven.
  EXPECT_EQ(clock_waves(inputs, "# map\n.clock wclk\n.clock clk\n.clock rclk\n", {{"rclk", 6, 1}}, waves),
            "");
  // clk is no input, so only wclk and rclk are driven, in the map's order; wclk, with no setting,
  // takes period 2, and rclk takes its 6:1.
  ASSERT_EQ(waves.size(), 2u);
  EXPECT_EQ(waves[0].input, 2);
  EXPECT_EQ(waves[0].period, 2);
  EXPECT_EQ(waves[1].input, 1);
  EXPECT_EQ(waves[1].period, 6);
  EXPECT_EQ(waves[1].phase, 1);
  // A setting for an input that no .clock line names is refused.
  EXPECT_NE(clock_waves(inputs, ".clock wclk\n", {{"a", 4, 0}}, waves).find("no clock of the circuit"),
            std::string::npos);
  // With no .clock lines at all, the refusal points to --timed.
  EXPECT_NE(clock_waves(inputs, "", {{"a", 4, 0}}, waves).find("--timed"), std::string::npos);
}
